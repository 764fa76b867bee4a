#pragma once

// Binds records to the JSON reader and writer from a table of fields. Included only by the
// records' own .cpp files.

#include "api/records/json_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace nubex::api::detail {

// Required: an absent key fails. Optional: an absent key or null gives none (an array form
// still needs the element). Defaulted: an absent key or element keeps the record's default.
enum class Presence : unsigned char { Required, Optional, Defaulted };

template <typename T, typename M> struct Field {
    std::string_view key;
    M T::*member;
    Presence presence;
    bool size_word = false; // read with the size reader ("usize" in messages)
};

template <typename M> inline constexpr bool is_optional_v = false;
template <typename U> inline constexpr bool is_optional_v<std::optional<U>> = true;

// A field is required, or optional when its type is std::optional.
template <typename T, typename M> constexpr Field<T, M> field(std::string_view key, M T::*m) {
    return {key, m, is_optional_v<M> ? Presence::Optional : Presence::Required};
}

// A field whose absence keeps the default given by the record's member initializer.
template <typename T, typename M> constexpr Field<T, M> defaulted(std::string_view key, M T::*m) {
    return {key, m, Presence::Defaulted};
}

template <typename T>
constexpr Field<T, std::optional<std::uint64_t>> optional_size(std::string_view key,
                                                               std::optional<std::uint64_t> T::*m) {
    return {key, m, Presence::Optional, true};
}

template <typename T, typename... F> struct Record {
    std::string_view name;
    std::tuple<F...> fields;
    std::array<std::string_view, sizeof...(F)> keys;
    std::array<Presence, sizeof...(F)> presence;
};

template <typename T, typename... M>
constexpr Record<T, Field<T, M>...> record(std::string_view name, Field<T, M>... fields) {
    return {name, {fields...}, {fields.key...}, {fields.presence...}};
}

template <typename T, typename M>
[[nodiscard]] bool read_field(JsonReader& r, T& out, const Field<T, M>& f) {
    if constexpr (std::is_same_v<M, std::optional<std::uint64_t>>) {
        if (f.size_word) {
            bool is_null = false;
            if (!r.read_null(is_null)) return false;
            if (is_null) return true;
            return r.read_size((out.*f.member).emplace());
        }
    }
    return read_json_value(r, out.*f.member);
}

template <typename T, typename Fields, std::size_t... I>
[[nodiscard]] bool read_field_at(JsonReader& r, T& out, const Fields& fields, std::size_t index,
                                 std::index_sequence<I...>) {
    bool ok = true;
    static_cast<void>(
        ((index == I ? (ok = read_field(r, out, std::get<I>(fields)), true) : false) || ...));
    return ok;
}

// Reads one record, as an object by key or as an array by position, into `out`, which holds
// the record's defaults. On failure the caller drops the whole document.
template <typename T, typename... F>
[[nodiscard]] bool read_record(JsonReader& r, T& out, const Record<T, F...>& rec) {
    constexpr std::size_t N = sizeof...(F);
    JsonReader::Form form{};
    if (!r.begin_record(rec.name, form)) return false;
    if (form == JsonReader::Form::Object) {
        std::array<bool, N> seen{};
        bool first = true;
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!r.next_key(first, has, key)) return false;
            if (!has) break;
            std::size_t index = N;
            for (std::size_t i = 0; i < N; ++i) {
                if (rec.keys[i] == key) {
                    index = i;
                    break;
                }
            }
            if (index == N) {
                if (!r.skip_member_value()) return false;
                continue;
            }
            if (seen[index]) return r.fail_duplicate_field(rec.keys[index]);
            seen[index] = true;
            if (!r.member_colon()) return false;
            if (!read_field_at(r, out, rec.fields, index, std::make_index_sequence<N>{}))
                return false;
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (!seen[i] && rec.presence[i] == Presence::Required)
                return r.fail_missing_field(rec.keys[i]);
        }
        r.end_object();
        return true;
    }

    bool first = true;
    const auto element = [&](std::size_t index, const auto& f) {
        bool has = false;
        if (!r.next_element(first, has)) return false;
        if (!has) {
            if (f.presence == Presence::Defaulted) return true;
            return r.fail_invalid_length(index, rec.name, N);
        }
        return read_field(r, out, f);
    };
    const bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (element(I, std::get<I>(rec.fields)) && ...);
    }
    (std::make_index_sequence<N>{});
    return ok && r.end_record_array();
}

// Writes every field in declaration order; a none optional is written as null.
template <typename T, typename... F>
void write_record(JsonWriter& w, const T& value, const Record<T, F...>& rec) {
    w.begin_object();
    std::apply(
        [&](const auto&... f) { ((w.key(f.key), json_write_value(w, value.*(f.member))), ...); },
        rec.fields);
    w.end_object();
}

} // namespace nubex::api::detail

// Defines the reader and key table that NUBEX_JSON_RECORD declared, from a Record table.
#define NUBEX_JSON_RECORD_DEFINE(Type, table)                                                      \
    bool read_json_value(JsonReader& reader, Type& out) {                                          \
        return detail::read_record(reader, out, table);                                            \
    }                                                                                              \
    JsonRecordInfo json_record_info(std::type_identity<Type>) {                                    \
        return {table.name, table.keys};                                                           \
    }

// Defines what NUBEX_JSON_ENUM declared, from the texts in variant order.
#define NUBEX_JSON_ENUM_DEFINE(Type, ...)                                                          \
    namespace {                                                                                    \
    constexpr std::string_view Type##_TEXTS[] = {__VA_ARGS__};                                     \
    }                                                                                              \
    bool read_json_value(JsonReader& reader, Type& out) {                                          \
        std::size_t index = 0;                                                                     \
        if (!reader.read_variant(Type##_TEXTS, index)) return false;                               \
        out = static_cast<Type>(index);                                                            \
        return true;                                                                               \
    }                                                                                              \
    std::span<const std::string_view> json_variant_texts(std::type_identity<Type>) {               \
        return Type##_TEXTS;                                                                       \
    }                                                                                              \
    std::string_view json_variant_text(Type value) {                                               \
        return Type##_TEXTS[static_cast<std::size_t>(value)];                                      \
    }                                                                                              \
    void json_write_value(JsonWriter& writer, Type value) {                                        \
        writer.value_text(json_variant_text(value));                                               \
    }
