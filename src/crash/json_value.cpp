/*
 * Writes a JsonValue or JsonMap as JSON by driving a single JsonWriter: plain values become one
 * writer call, while arrays and objects recurse through the two write_json_value overloads, which
 * call each other.
 */
#include "crash/json_value.h"

#include "api/json_writer.h"

#include <type_traits>

namespace nubex::crash {

void write_json_value(api::JsonWriter& w, const JsonValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                w.value_null();
            } else if constexpr (std::is_same_v<T, bool>) {
                w.value_bool(x);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                w.value_i64(x);
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                w.value_u64(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                w.value_text(x);
            } else if constexpr (std::is_same_v<T, JsonArray>) {
                w.begin_array();
                for (const auto& e : x) write_json_value(w, e);
                w.end_array();
            } else {
                // Only JsonMap remains here, and x has that exact type, so the map overload is
                // chosen. A new variant alternative needs its own branch above or it would land
                // here.
                write_json_value(w, x);
            }
        },
        v.value);
}

void write_json_value(api::JsonWriter& w, const JsonMap& map) {
    w.begin_object();
    for (const auto& [k, e] : map) {
        w.key(k);
        write_json_value(w, e);
    }
    w.end_object();
}

std::string to_json(const JsonValue& value) {
    api::JsonWriter w;
    write_json_value(w, value);
    return w.take();
}

} // namespace nubex::crash
