/*
 * Turns an emulator's contents into plain strings that tests can compare. Row text is the base: it
 * is gathered for the visible screen alone or together with the history, and the fullest form adds
 * styles, cursor, mode, colours and recorded events. The emulator is only read, so a test can call
 * these at any point.
 */
#include "screen.h"

#include "core/utf8.h"

namespace nubex::terminal::testing {

std::string line_text(const Emulator& emulator, int line) {
    const Row& row = emulator.grid().row(line);
    std::string text;
    for (std::size_t c = 0; c < emulator.columns(); ++c) {
        const Cell& cell = row.cell(c);
        // A wide character takes two cells, and spacers only fill space, so skipping them keeps it
        // from being followed by a stray blank.
        if (cell.flags & (flags::WIDE_CHAR_SPACER | flags::LEADING_WIDE_CHAR_SPACER)) continue;
        utf8::append(text, cell.ch);
    }
    // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> screen(const Emulator& emulator) {
    std::vector<std::string> lines;
    for (int l = 0; l < emulator.lines(); ++l) lines.push_back(line_text(emulator, l));
    return lines;
}

std::string dump(const Emulator& emulator) {
    std::string out;
    // History rows have negative numbers, with the oldest first and -1 just above the screen. The
    // cast comes before the minus because the size is unsigned.
    const int first = -static_cast<int>(emulator.history_size());
    for (int l = first; l < emulator.lines(); ++l) {
        out += line_text(emulator, l);
        // Tells one long wrapped line from two separate lines with the same text.
        if (emulator.grid().row(l).wrapped) out += '>';
        out += '\n';
    }
    return out;
}

} // namespace nubex::terminal::testing

namespace nubex::terminal::testing {

namespace {

std::string color_text(Color c) {
    switch (c.kind()) {
    // The prefix keeps named colour 1, "n1", apart from indexed colour 1, "i1".
    case Color::Kind::Named:
        return "n" + std::to_string(c.index());
    case Color::Kind::Indexed:
        return "i" + std::to_string(c.index());
    case Color::Kind::Direct:
        return "#" + std::to_string(c.rgb_value().r) + "," + std::to_string(c.rgb_value().g) + "," +
               std::to_string(c.rgb_value().b);
    }
    return {};
}

} // namespace

std::string state(const RecordingEmulator& t) {
    const Emulator& e = t.emulator;
    std::string out = dump(e);
    const int first = -static_cast<int>(e.history_size());
    for (int l = first; l < e.lines(); ++l) {
        const Row& row = e.grid().row(l);
        for (std::size_t c = 0; c < e.columns(); ++c) {
            const Cell& cell = row.cell(c);
            // The cell holds only a key into its row's styles. The resolved style is written
            // instead, so rows that number equal styles differently still compare equal.
            const Style& s = row.style(cell.style);
            out += std::to_string(cell.flags) + "/" + std::to_string(s.flags) + "/" + color_text(s.fg) +
                   "/" + color_text(s.bg) + "/" +
                   (s.underline_color ? color_text(*s.underline_color) : "-") + "/" +
                   (s.hyperlink ? *s.hyperlink : "") + " ";
        }
        out += '\n';
    }
    out += "cursor " + std::to_string(e.cursor_line()) + "," + std::to_string(e.cursor_column()) +
           " mode " + std::to_string(e.mode()) + " shape " +
           std::to_string(static_cast<int>(e.cursor_shape())) + "\n";
    for (std::size_t i = 0; i < e.colors().size(); ++i) {
        // Only colours that are set are written, each with its index.
        if (const auto& c = e.colors()[i]) out += std::to_string(i) + "=" + color_text(Color::rgb(*c)) + " ";
    }
    for (const auto& ev : t.events) out += "\nevent " + std::to_string(static_cast<int>(ev.kind)) + " " + ev.text;
    return out;
}

} // namespace nubex::terminal::testing
