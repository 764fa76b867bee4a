#pragma once

#include "api/json_reader.h"
#include "api/json_writer.h"
#include "core/error.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace nubex::api {

// What the readers know of a record: its name and its JSON keys in field order. A key's
// position is its field number; any other key maps to keys.size() and is skipped.
struct JsonRecordInfo {
    std::string_view name;
    std::span<const std::string_view> keys;
};

// Declares a record's reader and its key table, next to the record.
#define NUBEX_JSON_RECORD(Type)                                                                    \
    [[nodiscard]] bool read_json_value(JsonReader& reader, Type& out);                             \
    JsonRecordInfo json_record_info(std::type_identity<Type>)

// Declares an enumeration's reader, its texts in variant order and its writer.
#define NUBEX_JSON_ENUM(Type)                                                                      \
    [[nodiscard]] bool read_json_value(JsonReader& reader, Type& out);                             \
    std::span<const std::string_view> json_variant_texts(std::type_identity<Type>);                \
    std::string_view json_variant_text(Type value);                                                \
    void json_write_value(JsonWriter& writer, Type value)

// The key matcher of record T: the field number of `key` (exact, case-sensitive), or the
// number of keys when T does not declare it.
template <typename T> std::size_t json_match_key(std::string_view key) {
    const JsonRecordInfo info = json_record_info(std::type_identity<T>{});
    for (std::size_t i = 0; i < info.keys.size(); ++i) {
        if (info.keys[i] == key) return i;
    }
    return info.keys.size();
}

// "struct " and the record's name, as the readers' messages name it.
template <typename T> std::string json_record_name_text() {
    return "struct " + std::string(json_record_info(std::type_identity<T>{}).name);
}

// The variant matcher of enumeration E: the variant whose text equals `text` exactly, or the
// "unknown variant" error naming the text and every variant text.
template <typename E> Result<E> json_match_variant(std::string_view text) {
    const auto texts = json_variant_texts(std::type_identity<E>{});
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return static_cast<E>(i);
    }
    return fail(json_unknown_variant_message(text, texts));
}

} // namespace nubex::api
