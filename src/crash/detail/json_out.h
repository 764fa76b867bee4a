#pragma once

// Output sinks and a streaming JSON writer shared by the normal code paths (growing strings) and
// the crash path (fixed buffers filled without allocating). Only src/crash includes this.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace nubex::crash::detail {

// Appends to a std::string.
class StringOut {
public:
    explicit StringOut(std::string& s) : s_(s) {}
    void put(char c) { s_.push_back(c); }
    void append(std::string_view v) { s_.append(v); }

private:
    std::string& s_;
};

// Appends to a caller-owned fixed buffer; never allocates. What does not fit is dropped and
// `overflowed()` turns true, so the caller can tell a cut-off document from a whole one.
class FixedOut {
public:
    FixedOut(char* buf, std::size_t cap) : buf_(buf), cap_(cap) {}
    void put(char c) {
        if (len_ < cap_) buf_[len_++] = c;
        else overflowed_ = true;
    }
    void append(std::string_view v) {
        std::size_t n = v.size();
        if (n > cap_ - len_) {
            n = cap_ - len_;
            overflowed_ = true;
        }
        if (n) std::memcpy(buf_ + len_, v.data(), n);
        len_ += n;
    }
    std::string_view view() const { return {buf_, len_}; }
    std::size_t size() const { return len_; }
    bool overflowed() const { return overflowed_; }
    void clear() {
        len_ = 0;
        overflowed_ = false;
    }

private:
    char* buf_;
    std::size_t cap_;
    std::size_t len_ = 0;
    bool overflowed_ = false;
};

template <class Out> void append_uint(Out& out, std::uint64_t v) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out.put(digits[--n]);
}

template <class Out> void append_int(Out& out, std::int64_t v) {
    if (v < 0) {
        out.put('-');
        append_uint(out, ~static_cast<std::uint64_t>(v) + 1);
    } else {
        append_uint(out, static_cast<std::uint64_t>(v));
    }
}

// Zero-padded decimal of exactly `width` digits.
template <class Out> void append_padded(Out& out, std::uint64_t v, int width) {
    char digits[20];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.append(std::string_view(digits, static_cast<std::size_t>(width)));
}

template <class Out> void append_hex(Out& out, std::uint64_t v) {
    static constexpr char hex[] = "0123456789abcdef";
    out.append("0x");
    char digits[16];
    int n = 0;
    do {
        digits[n++] = hex[v & 0xf];
        v >>= 4;
    } while (v);
    while (n) out.put(digits[--n]);
}

// Length of the well-formed UTF-8 sequence starting at s[i] (lead byte >= 0x80), or 0 with
// `skip` set to the length of the maximal ill-formed part to replace by one U+FFFD.
inline std::size_t utf8_sequence_length(std::string_view s, std::size_t i, std::size_t& skip) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    skip = 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        need = 1;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        need = 2;
        if (b0 == 0xe0) lo = 0xa0;
        if (b0 == 0xed) hi = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        need = 3;
        if (b0 == 0xf0) lo = 0x90;
        if (b0 == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xbf)) return 0;
        skip = k + 1;
    }
    return need + 1;
}

// A JSON string: quote and backslash escaped, the five short escapes, other control characters
// as \u00XX with lower-case hex; everything else (including "/" and non-ASCII) as it is.
// Ill-formed UTF-8 becomes U+FFFD, so the document always reads back.
template <class Out> void append_json_string(Out& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.put('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t skip = 0;
            const std::size_t len = utf8_sequence_length(s, i, skip);
            if (len) {
                i += len - 1;
                continue;
            }
            out.append(s.substr(run, i - run));
            out.append("\xEF\xBF\xBD");
            i += skip - 1;
            run = i + 1;
            continue;
        }
        const char* esc = nullptr;
        switch (c) {
        case '"': esc = "\\\""; break;
        case '\\': esc = "\\\\"; break;
        case '\b': esc = "\\b"; break;
        case '\t': esc = "\\t"; break;
        case '\n': esc = "\\n"; break;
        case '\f': esc = "\\f"; break;
        case '\r': esc = "\\r"; break;
        default: break;
        }
        if (!esc && c >= 0x20) continue;
        out.append(s.substr(run, i - run));
        run = i + 1;
        if (esc) {
            out.append(esc);
        } else {
            const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            out.append(std::string_view(u, 6));
        }
    }
    out.append(s.substr(run));
    out.put('"');
}

// Streaming writer. Compact: no whitespace. Pretty: one member per line, two spaces per level,
// "key": value, nested containers open on the key's line, no line break after the last brace.
template <class Out> class JsonWriter {
public:
    // `depth` and `first` let a writer continue inside an object that another writer opened,
    // so a pre-rendered run of members can be spliced into a document.
    JsonWriter(Out& out, bool pretty, int depth = 0, bool first = true)
        : out_(out), pretty_(pretty), depth_(depth), first_(first) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    void key(std::string_view k) {
        before_value();
        append_json_string(out_, k);
        out_.put(':');
        if (pretty_) out_.put(' ');
        after_key_ = true;
    }
    void string(std::string_view v) {
        before_value();
        append_json_string(out_, v);
    }
    void null() {
        before_value();
        out_.append("null");
    }
    void boolean(bool v) {
        before_value();
        out_.append(v ? "true" : "false");
    }
    void uint(std::uint64_t v) {
        before_value();
        append_uint(out_, v);
    }
    void int64(std::int64_t v) {
        before_value();
        append_int(out_, v);
    }
    // Pre-formatted JSON text written as one value.
    void raw_value(std::string_view text) {
        before_value();
        out_.append(text);
    }

    void member(std::string_view k, std::string_view v) {
        key(k);
        string(v);
    }
    template <class Opt> void optional_string_member(std::string_view k, const Opt& v) {
        key(k);
        if (v) string(*v);
        else null();
    }

private:
    void newline_indent(int depth) {
        out_.put('\n');
        for (int i = 0; i < depth; ++i) out_.append("  ");
    }
    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (depth_ > 0) {
            if (!first_) out_.put(',');
            if (pretty_) newline_indent(depth_);
        }
        first_ = false;
    }
    void open(char c) {
        before_value();
        out_.put(c);
        ++depth_;
        first_ = true;
    }
    void close(char c) {
        --depth_;
        if (!first_ && pretty_) newline_indent(depth_);
        out_.put(c);
        first_ = false;
    }

    Out& out_;
    bool pretty_;
    int depth_;
    bool first_;
    bool after_key_ = false;
};

} // namespace nubex::crash::detail
