#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubex::terminal {

// The numeric parameters of a control sequence. Each value may carry sub-parameters (after ':'),
// as in SGR 38:2::255:0:0 or 4:3. A missing parameter reads as 0.
class Params {
public:
    static constexpr std::size_t MAX = 32;

    std::size_t size() const { return count_; }
    std::uint16_t operator[](std::size_t i) const { return i < count_ ? values_[i] : 0; }
    // True when the value at `i` follows a ':' (it belongs to the value before it).
    bool is_sub(std::size_t i) const { return i < count_ && sub_[i]; }
    // The parameter at `i` or `fallback` when it is 0 or missing.
    std::uint16_t get_or(std::size_t i, std::uint16_t fallback) const {
        const std::uint16_t v = (*this)[i];
        return v == 0 ? fallback : v;
    }

    void clear() {
        count_ = 0;
        current_ = 0;
        has_current_ = false;
        next_is_sub_ = false;
    }
    void add_digit(unsigned digit) {
        current_ = current_ * 10 + digit;
        if (current_ > 0xffff) current_ = 0xffff;
        has_current_ = true;
    }
    // Ends the value under way; `sub_next` when a ':' ended it.
    void next(bool sub_next) {
        push();
        next_is_sub_ = sub_next;
    }
    void finish() {
        if (has_current_ || count_ > 0 || next_is_sub_) push();
    }

private:
    void push() {
        if (count_ < MAX) {
            values_[count_] = static_cast<std::uint16_t>(current_);
            sub_[count_] = next_is_sub_;
            ++count_;
        }
        current_ = 0;
        has_current_ = false;
    }

    std::array<std::uint16_t, MAX> values_{};
    std::array<bool, MAX> sub_{};
    std::size_t count_ = 0;
    std::uint32_t current_ = 0;
    bool has_current_ = false;
    bool next_is_sub_ = false;
};

// What the parser found, in order. Printable ASCII comes in runs; other characters one by one,
// already decoded from UTF-8.
class ParserHandler {
public:
    virtual void print_ascii(std::string_view run) = 0;
    virtual void print(char32_t c) = 0;
    virtual void execute(unsigned char control) = 0;
    // `intermediates` holds the private marker ('?', '>', '<', '=') first when there is one.
    virtual void csi_dispatch(const Params& params, std::string_view intermediates, char final) = 0;
    virtual void esc_dispatch(std::string_view intermediates, char final) = 0;
    // The text between OSC and its terminator.
    virtual void osc_dispatch(std::string_view payload) = 0;

protected:
    ~ParserHandler() = default;
};

// A VT500-style escape-sequence state machine with a UTF-8 decoder. Input may be split anywhere,
// also inside a UTF-8 character or an escape sequence: all state is kept between feeds. CAN and
// SUB abort a sequence. An OSC string longer than MAX_OSC_BYTES is dropped whole; DCS, SOS, PM
// and APC strings are skipped to their terminator.
class Parser {
public:
    static constexpr std::size_t MAX_OSC_BYTES = 2u << 20;

    void advance(ParserHandler& handler, std::string_view bytes);

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsString,
        OscString,
        IgnoredString,
    };

    void byte(ParserHandler& handler, unsigned char b);
    void utf8_byte(ParserHandler& handler, unsigned char b);
    void enter(State state);
    void collect(unsigned char b);
    void osc_end(ParserHandler& handler);

    State state_ = State::Ground;
    Params params_;
    std::array<char, 4> intermediates_{};
    std::size_t intermediate_count_ = 0;
    bool intermediates_overflow_ = false;
    std::string osc_;
    bool osc_overflow_ = false;
    // UTF-8 character under way: code point so far, bytes still missing, and the range the next
    // byte must fall in (it rules out overlong forms, surrogates and values past U+10FFFF).
    char32_t utf8_code_ = 0;
    int utf8_missing_ = 0;
    unsigned char utf8_low_ = 0x80;
    unsigned char utf8_high_ = 0xbf;
};

} // namespace nubex::terminal
