/*
 * Parses a JSON text by recursive descent into a JsonValue tree and gives tests short accessors to
 * reach into it. parse_json() makes a one-shot JsonReader; value() picks a branch by the next
 * character and calls itself for members and elements, while string() and expect() consume the
 * pieces. They share the cursor i_, which is not reset, so a reader serves one parse. A test that
 * gets a value back knows that its whole text was consumed.
 */
#pragma once

// A small strict JSON reader for checking what the crash module writes and sends.

#include "crash/json_value.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nubex::crash::testing {

class JsonReader {
public:
    // Keeps a view, not a copy: the text has to outlive the reader.
    explicit JsonReader(std::string_view text) : s_(text) {}

    // Throws std::runtime_error on anything that is not exactly one JSON value.
    JsonValue parse_document() {
        JsonValue v = value();
        ws();
        if (i_ != s_.size()) throw std::runtime_error("trailing data");
        return v;
    }

private:
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
            ++i_;
    }
    // Skips blanks first, so callers need not do so before a punctuation mark or an opening quote.
    void expect(char c) {
        ws();
        if (i_ >= s_.size() || s_[i_] != c) throw std::runtime_error(std::string("expected ") + c);
        ++i_;
    }
    JsonValue value() {
        ws();
        if (i_ >= s_.size()) throw std::runtime_error("unexpected end");
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            JsonMap m;
            ws();
            if (s_[i_] == '}') {
                ++i_;
                return m;
            }
            for (;;) {
                ws();
                std::string k = string();
                // Checked before the member is stored, since the assignment below would silently
                // replace the earlier one: {"a":1,"a":2} throws at the second key.
                if (m.count(k)) throw std::runtime_error("duplicate key " + k);
                expect(':');
                m[k] = value();
                ws();
                if (s_[i_] == ',') {
                    ++i_;
                    // Going back to string() demands another key, so the trailing comma in
                    // {"a":1,} throws at the brace.
                    continue;
                }
                expect('}');
                return m;
            }
        }
        if (c == '[') {
            ++i_;
            JsonArray a;
            ws();
            if (s_[i_] == ']') {
                ++i_;
                return a;
            }
            for (;;) {
                a.push_back(value());
                ws();
                if (s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                expect(']');
                return a;
            }
        }
        if (c == '"') return string();
        if (s_.substr(i_, 4) == "null") {
            i_ += 4;
            return nullptr;
        }
        if (s_.substr(i_, 4) == "true") {
            i_ += 4;
            return true;
        }
        if (s_.substr(i_, 5) == "false") {
            i_ += 5;
            return false;
        }
        std::size_t end = i_;
        bool real = false;
        while (end < s_.size() && std::string_view("+-0123456789.eE").find(s_[end]) != std::string_view::npos) {
            real = real || s_[end] == '.' || s_[end] == 'e' || s_[end] == 'E';
            ++end;
        }
        if (end == i_) throw std::runtime_error("bad value");
        // strtoll and strtoull need a terminated string, which a view into the text is not.
        const std::string num(s_.substr(i_, end - i_));
        i_ = end;
        if (real) throw std::runtime_error("unexpected fraction: " + num);
        // The sign picks the stored type: -5 becomes a std::int64_t and 5 a std::uint64_t, so a
        // test has to ask for the matching one.
        if (num[0] == '-') return static_cast<std::int64_t>(std::strtoll(num.c_str(), nullptr, 10));
        return static_cast<std::uint64_t>(std::strtoull(num.c_str(), nullptr, 10));
    }
    std::string string() {
        expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            // char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative and
            // count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("raw control");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            c = s_[i_++];
            switch (c) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'u': {
                const unsigned cp = static_cast<unsigned>(std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16));
                i_ += 4;
                if (cp < 0x80) out.push_back(static_cast<char>(cp));
                else if (cp < 0x800) {
                    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
                    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
                } else {
                    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
                    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
                }
                break;
            }
            default: out.push_back(c);
            }
        }
        if (i_ >= s_.size()) throw std::runtime_error("unterminated string");
        ++i_;
        return out;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

inline JsonValue parse_json(std::string_view text) { return JsonReader(text).parse_document(); }

// These accessors throw std::bad_variant_access on another type and return a reference into v, so
// keep the parsed value in a variable while the result is used.
inline const JsonMap& as_map(const JsonValue& v) { return std::get<JsonMap>(v.value); }
inline const JsonArray& as_array(const JsonValue& v) { return std::get<JsonArray>(v.value); }
inline const std::string& as_string(const JsonValue& v) { return std::get<std::string>(v.value); }

// The member `key` of an object, or nullptr.
inline const JsonValue* member(const JsonValue& v, const std::string& key) {
    // A value that is not an object is treated like a missing key. A key that holds JSON null
    // still gives a pointer, so tests can tell null from absent.
    const auto* m = std::get_if<JsonMap>(&v.value);
    if (!m) return nullptr;
    const auto it = m->find(key);
    return it == m->end() ? nullptr : &it->second;
}

} // namespace nubex::crash::testing
