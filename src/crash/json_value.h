#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace nubex::api {
class JsonWriter;
}

namespace nubex::crash {

struct JsonValue;
// Sorted by key, so reports come out in a stable order.
using JsonMap = std::map<std::string, JsonValue>;
using JsonArray = std::vector<JsonValue>;

// A JSON value as breadcrumb data, contexts and extras carry it (texts, booleans, integers).
struct JsonValue {
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, std::string, JsonArray, JsonMap>
        value;

    JsonValue() : value(nullptr) {}
    JsonValue(std::nullptr_t) : value(nullptr) {}
    JsonValue(bool b) : value(b) {}
    JsonValue(int v) : value(static_cast<std::int64_t>(v)) {}
    JsonValue(std::int64_t v) : value(v) {}
    JsonValue(std::uint64_t v) : value(v) {}
    JsonValue(const char* s) : value(std::string(s)) {}
    JsonValue(std::string s) : value(std::move(s)) {}
    JsonValue(JsonArray a) : value(std::move(a)) {}
    JsonValue(JsonMap m) : value(std::move(m)) {}

    const std::string* as_string() const { return std::get_if<std::string>(&value); }
    bool operator==(const JsonValue&) const = default;
};

// Compact JSON text of a value.
std::string to_json(const JsonValue& value);
void write_json_value(api::JsonWriter& writer, const JsonValue& value);
void write_json_value(api::JsonWriter& writer, const JsonMap& map);

} // namespace nubex::crash
