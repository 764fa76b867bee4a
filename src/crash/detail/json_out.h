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

// A JSON string: quote and backslash escaped, the five short escapes, other control characters
// as \u00XX with lower-case hex; everything else (including "/" and non-ASCII) as it is.
template <class Out> void append_json_string(Out& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.put('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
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
