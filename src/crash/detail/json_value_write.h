#pragma once

#include "crash/detail/json_out.h"
#include "crash/json_value.h"

#include <cmath>
#include <cstdio>

namespace nubex::crash::detail {

template <class Out> void write_value(JsonWriter<Out>& w, const JsonValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) w.null();
            else if constexpr (std::is_same_v<T, bool>) w.boolean(x);
            else if constexpr (std::is_same_v<T, std::int64_t>) w.int64(x);
            else if constexpr (std::is_same_v<T, std::uint64_t>) w.uint(x);
            else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(x)) {
                    w.null();  // JSON has no NaN or infinity
                } else {
                    char buf[32];
                    const int n = std::snprintf(buf, sizeof buf, "%.17g", x);
                    w.raw_value(std::string_view(buf, static_cast<std::size_t>(n)));
                }
            } else if constexpr (std::is_same_v<T, std::string>) w.string(x);
            else if constexpr (std::is_same_v<T, JsonArray>) {
                w.begin_array();
                for (const auto& e : x) write_value(w, e);
                w.end_array();
            } else {
                w.begin_object();
                for (const auto& [k, e] : x) {
                    w.key(k);
                    write_value(w, e);
                }
                w.end_object();
            }
        },
        v.value);
}

} // namespace nubex::crash::detail
