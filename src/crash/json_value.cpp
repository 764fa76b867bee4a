#include "crash/json_value.h"

#include "crash/detail/json_value_write.h"

namespace nubex::crash {

std::string to_json(const JsonValue& value) {
    std::string s;
    detail::StringOut out(s);
    detail::JsonWriter<detail::StringOut> w(out, false);
    detail::write_value(w, value);
    return s;
}

} // namespace nubex::crash
