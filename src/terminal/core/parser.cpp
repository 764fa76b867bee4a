/*
 * Splits the terminal's output into printable text, controls and finished sequences, and reports
 * each to the handler as it is recognised. Runs of plain text take a short path in advance; the
 * other bytes go through byte, which decodes UTF-8 in the ground state and otherwise drives the
 * state machine. Parameters and intermediates gather in members until a final byte. The handler
 * gets views and references to short-lived data, so it must copy what it wants to keep past the
 * call.
 */
#include "terminal/core/parser.h"

namespace nubex::terminal {

namespace {

constexpr unsigned char ESC = 0x1b;
constexpr unsigned char BEL = 0x07;
constexpr unsigned char CAN = 0x18;
constexpr unsigned char SUB = 0x1a;
constexpr unsigned char DEL = 0x7f;

bool is_c0(unsigned char b) { return b < 0x20; }

} // namespace

void Parser::advance(ParserHandler& handler, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // A byte that arrives in the middle of a UTF-8 character has to go through byte even when
        // it is ASCII, or the broken character would get no replacement.
        if (state_ == State::Ground && utf8_missing_ == 0) {
            // Plain ASCII text is most of what a terminal sees: hand it over in runs.
            const auto* q = p;
            while (q < end && *q >= 0x20 && *q < DEL) ++q;
            if (q != p) {
                handler.print_ascii(std::string_view(reinterpret_cast<const char*>(p),
                                                     static_cast<std::size_t>(q - p)));
                p = q;
                continue;
            }
            // Line ends and the other plain controls.
            if (*p < 0x20 && *p != ESC && *p != CAN && *p != SUB) {
                handler.execute(*p++);
                continue;
            }
        }
        byte(handler, *p++);
    }
}

// Clears what an earlier sequence left behind. Moves within a sequence assign state_ directly
// instead, so that what was collected so far survives them.
void Parser::enter(State state) {
    state_ = state;
    switch (state) {
    case State::Escape:
    case State::CsiEntry:
    case State::DcsString:
        params_.clear();
        intermediate_count_ = 0;
        intermediates_overflow_ = false;
        break;
    case State::OscString:
        osc_.clear();
        osc_overflow_ = false;
        break;
    default:
        break;
    }
}

// An intermediate too many doesn't end the sequence: it is still read to its final byte, but not
// dispatched.
void Parser::collect(unsigned char b) {
    if (intermediate_count_ < intermediates_.size()) {
        intermediates_[intermediate_count_++] = static_cast<char>(b);
    } else {
        intermediates_overflow_ = true;
    }
}

void Parser::osc_end(ParserHandler& handler) {
    if (!osc_overflow_) handler.osc_dispatch(osc_);
    osc_.clear();
    // clear() keeps the capacity, so without this one huge string would go on holding its memory.
    if (osc_.capacity() > 4096) osc_.shrink_to_fit();
}

void Parser::utf8_byte(ParserHandler& handler, unsigned char b) {
    if (utf8_missing_ > 0) {
        if (b >= utf8_low_ && b <= utf8_high_) {
            // For C3 A9 the lead byte leaves 3, and 3 << 6 | 0x29 gives U+00E9.
            utf8_code_ = (utf8_code_ << 6) | (b & 0x3f);
            utf8_low_ = 0x80;
            utf8_high_ = 0xbf;
            if (--utf8_missing_ == 0) handler.print(utf8_code_);
            return;
        }
        // The character ended early: one replacement for what came so far, and the byte
        // starts over on its own.
        utf8_missing_ = 0;
        handler.print(U'\uFFFD');
        // utf8_missing_ is 0 by now, so the byte can't come back to this branch. C3 followed by
        // ESC prints one U+FFFD and then starts an escape sequence.
        byte(handler, b);
        return;
    }
    utf8_low_ = 0x80;
    utf8_high_ = 0xbf;
    // 0xc0 and 0xc1 could only start overlong forms, so they fall to the last branch along with
    // stray continuation bytes.
    if (b >= 0xc2 && b <= 0xdf) {
        utf8_missing_ = 1;
        utf8_code_ = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
        utf8_missing_ = 2;
        utf8_code_ = b & 0x0f;
        if (b == 0xe0) utf8_low_ = 0xa0;
        if (b == 0xed) utf8_high_ = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        utf8_missing_ = 3;
        utf8_code_ = b & 0x07;
        if (b == 0xf0) utf8_low_ = 0x90;
        if (b == 0xf4) utf8_high_ = 0x8f;
    } else {
        handler.print(U'\uFFFD');
    }
}

void Parser::byte(ParserHandler& handler, unsigned char b) {
    // Outside Ground nothing is decoded: an OSC string keeps its UTF-8 bytes as they came.
    if (state_ == State::Ground && (utf8_missing_ > 0 || b >= 0x80)) {
        utf8_byte(handler, b);
        return;
    }
    // Transitions from any state.
    if (b == CAN || b == SUB) {
        handler.execute(b);
        enter(State::Ground);
        return;
    }
    if (b == ESC) {
        // ESC ends an OSC string without waiting for the rest of ESC \; the backslash then arrives
        // in Escape and is dispatched as a sequence of its own.
        if (state_ == State::OscString) osc_end(handler);
        enter(State::Escape);
        return;
    }

    switch (state_) {
    case State::Ground:
        if (is_c0(b)) {
            handler.execute(b);
        } else if (b != DEL) {
            const char c = static_cast<char>(b);
            handler.print_ascii(std::string_view(&c, 1));
        }
        return;

    case State::Escape:
        if (is_c0(b)) {
            handler.execute(b);
        } else if (b >= 0x20 && b <= 0x2f) {
            collect(b);
            state_ = State::EscapeIntermediate;
        } else if (b == '[') {
            enter(State::CsiEntry);
        } else if (b == ']') {
            enter(State::OscString);
        } else if (b == 'P') {
            enter(State::DcsString);
        } else if (b == 'X' || b == '^' || b == '_') {
            enter(State::IgnoredString);
        } else if (b >= 0x30 && b <= 0x7e) {
            handler.esc_dispatch({}, static_cast<char>(b));
            enter(State::Ground);
        }
        return;

    case State::EscapeIntermediate:
        if (is_c0(b)) {
            handler.execute(b);
        } else if (b >= 0x20 && b <= 0x2f) {
            collect(b);
        } else if (b >= 0x30 && b <= 0x7e) {
            if (!intermediates_overflow_) {
                handler.esc_dispatch(std::string_view(intermediates_.data(), intermediate_count_),
                                     static_cast<char>(b));
            }
            enter(State::Ground);
        }
        return;

    case State::CsiEntry:
    case State::CsiParam:
    case State::CsiIntermediate:
        if (is_c0(b)) {
            handler.execute(b);
        } else if (b >= 0x40 && b <= 0x7e) {
            // The last value has no separator to end it: in 1;31m the ';' stored 1 and this stores
            // 31. With no parameters at all the list stays empty.
            params_.finish();
            if (!intermediates_overflow_) {
                handler.csi_dispatch(params_,
                                     std::string_view(intermediates_.data(), intermediate_count_),
                                     static_cast<char>(b));
            }
            enter(State::Ground);
        } else if (b >= 0x20 && b <= 0x2f) {
            collect(b);
            state_ = State::CsiIntermediate;
        } else if (state_ == State::CsiIntermediate && b >= 0x30 && b <= 0x3f) {
            state_ = State::CsiIgnore;
        } else if (b >= '0' && b <= '9') {
            params_.add_digit(b - '0');
            state_ = State::CsiParam;
        } else if (b == ';' || b == ':') {
            params_.next(b == ':');
            state_ = State::CsiParam;
        } else if (b >= 0x3c && b <= 0x3f) {
            // A private marker only opens the sequence.
            if (state_ == State::CsiEntry) {
                // The marker shares the intermediates: ESC [ ? 25 h is dispatched as "?" with the
                // parameter 25. Leaving CsiEntry makes a second marker spoil the sequence.
                collect(b);
                state_ = State::CsiParam;
            } else {
                state_ = State::CsiIgnore;
            }
        }
        return;

    case State::CsiIgnore:
        if (is_c0(b)) {
            handler.execute(b);
        } else if (b >= 0x40 && b <= 0x7e) {
            enter(State::Ground);
        }
        return;

    case State::OscString:
        if (b == BEL) {
            osc_end(handler);
            enter(State::Ground);
        } else if (!is_c0(b)) {
            if (osc_.size() < MAX_OSC_BYTES) {
                osc_.push_back(static_cast<char>(b));
            } else {
                // Reading goes on to the terminator, so the rest of an oversized string isn't
                // printed as text.
                osc_overflow_ = true;
            }
        }
        return;

    // BEL doesn't end these strings: ESC, CAN and SUB leave them, through the checks above the
    // switch.
    case State::DcsString:
    case State::IgnoredString:
        // Skipped up to the ESC of its terminator.
        return;
    }
}

} // namespace nubex::terminal
