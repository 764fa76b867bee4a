#include "markdown/text_piece.h"

#include "core/bidi.h"
#include "framework/strings.h"
#include "kit/code_shaping.h"
#include "syntax/highlight_palette.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace nubex::markdown {

TextPiece::TextPiece() = default;
TextPiece::~TextPiece() = default;
TextPiece::TextPiece(TextPiece&&) noexcept = default;
TextPiece& TextPiece::operator=(TextPiece&&) noexcept = default;

namespace {

constexpr qreal CODE_BACKGROUND_OUTSET = 5;
constexpr qreal CODE_BACKGROUND_INSET = 3;
constexpr qreal DOT_MIN_DISTANCE = 5;

QColor syntax_color(syntax::HighlightClass style, bool dark) {
    const auto color = syntax::highlight_color(style, dark);
    if (!color) return {};
    return QColor::fromHslF(color->hue_degrees / 360.0f, color->saturation, color->lightness);
}

// UTF-16 offsets of the runs of a text converted run by run, so a run's offsets are exact
// whatever the bytes hold.
struct Converted {
    QString text;
    std::vector<int> starts; // per run
    std::vector<int> ends;
    // Offsets of the characters that isolate code spans from the text around them.
    std::vector<int> isolates;
    // Every run is code: the text is laid out left to right.
    bool all_code = false;
};

// QTextLayout breaks lines only at U+2028; the text keeps its offsets with it in place of "\n".
void mark_line_breaks(QString& text) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Bytes [start, end) of a run as the piece shows them: code writes its bidirectional controls
// as marks, so they reorder nothing.
QString run_text(const InlineText& source, const StyleRun& run, std::size_t start,
                 std::size_t end) {
    const std::string_view bytes = std::string_view(source.text).substr(start, end - start);
    return run.style.code ? fw::to_qstring(utf8::mark_bidi_controls(bytes)) : fw::to_qstring(bytes);
}

Converted convert(const InlineText& source) {
    Converted out;
    if (source.runs.empty()) {
        out.text = fw::to_qstring(source.text);
        mark_line_breaks(out.text);
        return out;
    }
    const auto& runs = source.runs;
    out.all_code =
        std::all_of(runs.begin(), runs.end(), [](const StyleRun& r) { return r.style.code; });
    out.starts.reserve(runs.size());
    out.ends.reserve(runs.size());
    // A code span among other text is laid out left to right on its own (between U+2066 and
    // U+2069), whatever the direction of the text around it.
    const auto isolate = [&](QChar c) {
        out.isolates.push_back(static_cast<int>(out.text.size()));
        out.text += c;
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const StyleRun& run = runs[i];
        const bool code_span = run.style.code && !out.all_code;
        if (code_span && (i == 0 || !runs[i - 1].style.code)) isolate(QChar(0x2066));
        out.starts.push_back(static_cast<int>(out.text.size()));
        out.text += run_text(source, run, run.start, run.end);
        out.ends.push_back(static_cast<int>(out.text.size()));
        if (code_span && (i + 1 == runs.size() || !runs[i + 1].style.code)) isolate(QChar(0x2069));
    }
    mark_line_breaks(out.text);
    return out;
}

// The UTF-16 offset of byte `offset`, which lies inside or at an end of a run.
int utf16_offset(const InlineText& source, const Converted& converted, std::size_t offset) {
    const auto& runs = source.runs;
    if (runs.empty())
        return static_cast<int>(
            fw::to_qstring(std::string_view(source.text).substr(0, offset)).size());
    auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                               [](std::size_t o, const StyleRun& r) { return o < r.start; });
    if (it == runs.begin()) return 0;
    const auto index = static_cast<std::size_t>(std::distance(runs.begin(), it) - 1);
    const StyleRun& run = runs[index];
    if (offset >= run.end) return converted.ends[index];
    return converted.starts[index] +
           static_cast<int>(run_text(source, run, run.start, offset).size());
}

QList<QTextLayout::FormatRange> formats_for(const InlineText& source, const Converted& converted,
                                            const LayoutEnv& env) {
    QList<QTextLayout::FormatRange> formats;
    const QColor link = link_color(env.dark);
    for (std::size_t i = 0; i < source.runs.size(); ++i) {
        const StyleRun& run = source.runs[i];
        const bool styled = run.style.bold || run.style.italic || run.style.strikethrough ||
                            run.style.code || run.link ||
                            run.class_ != syntax::HighlightClass::None;
        if (!styled || converted.starts[i] >= converted.ends[i]) continue;
        QTextCharFormat format;
        if (run.style.bold) format.setFontWeight(QFont::Bold);
        if (run.style.italic) format.setFontItalic(true);
        if (run.style.strikethrough) format.setFontStrikeOut(true);
        if (run.style.code) {
            format.setFontFamilies(env.mono_font.families());
            format.setFontFixedPitch(true);
            format.setFontStyleStrategy(env.mono_font.styleStrategy()); // no ligatures in code
        }
        if (run.link) {
            format.setForeground(link);
            format.setFontUnderline(true);
            format.setUnderlineColor(link);
        } else if (const QColor c = syntax_color(run.class_, env.dark); c.isValid()) {
            format.setForeground(c);
        }
        formats.push_back({converted.starts[i], converted.ends[i] - converted.starts[i], format});
    }
    // Code's monospace font shapes nothing; writing that is only read shaped is shaped all the
    // same (after the runs' formats, whose style strategy these override).
    if (std::any_of(source.runs.begin(), source.runs.end(),
                    [](const StyleRun& r) { return r.style.code; }))
        formats.append(kit::shaped_script_formats(converted.text));
    // After the runs' formats, so their colour gives way.
    for (const auto& [start, end] : source.muted) {
        QTextCharFormat format;
        format.setForeground(env.muted_foreground);
        const int a = utf16_offset(source, converted, start);
        const int b = utf16_offset(source, converted, end);
        if (a < b) formats.push_back({a, b - a, format});
    }
    return formats;
}

qreal effective_line_height(const TextStyle& style) {
    return std::max(style.line_height, QFontMetricsF(style.font).height());
}

void lay_out_lines(TextPiece& piece, const TextStyle& style, qreal width, bool left_to_right) {
    QTextLayout& layout = *piece.layout;
    QTextOption option;
    if (left_to_right) option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    // A paragraph whose first strong letter is right-to-left reads from the right edge.
    const bool right_to_left =
        style.wrap && style.align == Qt::AlignLeft && piece.text.isRightToLeft();
    const Qt::Alignment align =
        right_to_left ? Qt::Alignment(Qt::AlignRight | Qt::AlignAbsolute) : style.align;
    option.setAlignment(align);
    option.setTabStopDistance(QFontMetricsF(style.font).horizontalAdvance(QLatin1Char(' ')) * 4);
    layout.setTextOption(option);
    layout.setFont(style.font);
    const qreal line_height = effective_line_height(style);
    const qreal line_width = style.wrap ? std::max<qreal>(width, 1) : 1e7;
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(line_width);
        const qreal box = std::max(line_height, line.height());
        line.setPosition(QPointF(0, y + (box - line.height()) / 2));
        y += box;
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    if (style.wrap && align != Qt::AlignLeft) widest = std::max<qreal>(width, widest);
    piece.size = QSizeF(std::ceil(widest), y);
}

// The box of the line holding `position`, as tall as the line's share of the layout.
QRectF line_box(const QTextLine& line, qreal line_height) {
    const qreal box = std::max(line_height, line.height());
    return QRectF(0, line.y() - (box - line.height()) / 2, 0, box);
}

void add_code_backgrounds(TextPiece& piece, const InlineText& source, const Converted& converted,
                          qreal line_height) {
    for (std::size_t i = 0; i < source.runs.size(); ++i) {
        if (!source.runs[i].style.code) continue;
        const int start = converted.starts[i];
        const int end = converted.ends[i];
        if (start >= end) continue;
        const QTextLine first = piece.layout->lineForTextPosition(start);
        const QTextLine last = piece.layout->lineForTextPosition(end - 1);
        if (!first.isValid() || !last.isValid() || first.lineNumber() != last.lineNumber())
            continue; // a span that wraps gets no box
        const qreal x1 = first.cursorToX(start);
        const qreal x2 = first.cursorToX(end);
        const QRectF box = line_box(first, line_height);
        piece.code_backgrounds.push_back(
            QRectF(QPointF(x1 - CODE_BACKGROUND_OUTSET, box.top() + CODE_BACKGROUND_INSET),
                   QPointF(x2 + CODE_BACKGROUND_OUTSET, box.bottom() - CODE_BACKGROUND_INSET)));
    }
}

// UTF-16 offsets of ascending byte offsets, converting each stretch of the text once.
class Utf16Cursor {
  public:
    Utf16Cursor(const InlineText& source, const Converted& converted)
        : source_(source), converted_(converted) {
        if (!source.runs.empty()) {
            byte_ = source.runs.front().start;
            unit_ = converted.starts.front();
        }
    }

    int at(std::size_t offset) {
        const auto& runs = source_.runs;
        if (runs.empty()) {
            unit_ += static_cast<int>(
                fw::to_qstring(std::string_view(source_.text).substr(byte_, offset - byte_))
                    .size());
            byte_ = offset;
            return unit_;
        }
        while (run_ < runs.size() && offset >= runs[run_].end) {
            if (++run_ == runs.size()) return converted_.ends.back();
            byte_ = runs[run_].start;
            unit_ = converted_.starts[run_];
        }
        if (run_ == runs.size()) return converted_.ends.back();
        if (offset <= byte_) return unit_;
        unit_ += static_cast<int>(run_text(source_, runs[run_], byte_, offset).size());
        byte_ = offset;
        return unit_;
    }

  private:
    const InlineText& source_;
    const Converted& converted_;
    std::size_t run_ = 0;
    std::size_t byte_ = 0;
    int unit_ = 0;
};

// Dots on the spaces and arrows on the tabs that indent the lines, kept beside the text: the
// text itself keeps its spaces and tabs, so selecting and copying gives them back.
void add_indentation_marks(TextPiece& piece, const InlineText& source, const Converted& converted,
                           bool arrows, qreal line_height) {
    const IndentationPositions positions = indentation_positions(source.text);
    std::vector<std::pair<std::size_t, bool>> marks; // offset, is a tab
    marks.reserve(positions.spaces.size() + positions.tabs.size());
    for (const std::size_t offset : positions.spaces)
        marks.emplace_back(offset, false);
    if (arrows) {
        for (const std::size_t offset : positions.tabs)
            marks.emplace_back(offset, true);
        std::sort(marks.begin(), marks.end());
    }
    Utf16Cursor cursor(source, converted);
    constexpr std::size_t NO_DOT = std::numeric_limits<std::size_t>::max();
    std::size_t last_dot = NO_DOT;
    qreal last_x = 0;
    for (const auto& [offset, tab] : marks) {
        if (offset + 1 > source.text.size()) continue;
        const int at = cursor.at(offset);
        const int next = cursor.at(offset + 1);
        const QTextLine line = piece.layout->lineForTextPosition(at);
        if (!line.isValid()) continue;
        const qreal x1 = line.cursorToX(at);
        const qreal x2 = line.cursorToX(next);
        if (x2 <= x1) continue; // only characters whose next one lies to their right
        const QPointF centre((x1 + x2) / 2, line_box(line, line_height).center().y());
        if (tab) {
            piece.arrows.push_back(centre);
            continue;
        }
        // Dots closer than a few pixels are thinned: every other one of a tight run is left out.
        if (last_dot != NO_DOT && offset == last_dot + 1 &&
            centre.x() - last_x < DOT_MIN_DISTANCE) {
            last_dot = NO_DOT;
            continue;
        }
        piece.dots.push_back(centre);
        last_dot = offset;
        last_x = centre.x();
    }
}

TextPiece build(const InlineText& source, const TextStyle& style, qreal width,
                const LayoutEnv& env) {
    TextPiece piece;
    Converted converted = convert(source);
    piece.text = converted.text;
    piece.color = style.color;
    piece.selectable = style.selectable;
    piece.interactive = style.interactive;
    piece.layout = std::make_unique<QTextLayout>(piece.text);
    // Keeps the shaped glyphs after layout, so painting a frame does not shape the text again.
    piece.layout->setCacheEnabled(true);
    piece.layout->setFormats(formats_for(source, converted, env));
    lay_out_lines(piece, style, width, converted.all_code);
    for (const LinkRange& range : source.links) {
        piece.links.push_back({range.target, utf16_offset(source, converted, range.start),
                               utf16_offset(source, converted, range.end)});
    }
    for (const std::size_t offset : source.padding)
        piece.padding.push_back(utf16_offset(source, converted, offset));
    piece.padding.insert(piece.padding.end(), converted.isolates.begin(), converted.isolates.end());
    std::sort(piece.padding.begin(), piece.padding.end());
    const qreal line_height = effective_line_height(style);
    if (style.code_backgrounds) add_code_backgrounds(piece, source, converted, line_height);
    if (style.indentation_guides)
        add_indentation_marks(piece, source, converted, style.tab_arrows, line_height);
    return piece;
}

} // namespace

QFont sized_font(QFont font, qreal px, int weight) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QColor link_color(bool dark) {
    return dark ? QColor::fromHslF(212.0f / 360, 1.0f, 0.67f)
                : QColor::fromHslF(212.0f / 360, 0.92f, 0.45f);
}

TextPiece make_text_piece(const InlineText& text, const TextStyle& style, qreal width,
                          const LayoutEnv& env) {
    return build(text, style, width, env);
}

TextPiece make_plain_piece(const std::string& text, const TextStyle& style, qreal width,
                           const LayoutEnv& env) {
    InlineText plain;
    plain.text = text;
    return build(plain, style, width, env);
}

} // namespace nubex::markdown
