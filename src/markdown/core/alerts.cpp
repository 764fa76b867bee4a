/*
 * Recognises block quotes that are alerts and gives each a kind and a body. One table ties a kind
 * to its marker and title: the lookups index it by enum value, while detection walks it until a
 * marker matches. Detection then takes the marker out of the alert's body.
 */
#include "markdown/core/alerts.h"

#include "markdown/core/detail/text.h"

#include <array>
#include <string>

namespace nubex::markdown {
namespace {

struct AlertText {
    AlertKind kind;
    std::string_view marker;
    std::string_view title;
};

// Rows stand in the order of AlertKind, because text_of uses the enum value as the index; a new
// kind needs its row at the same place.
constexpr std::array<AlertText, 5> ALERTS = {{
    {AlertKind::Note, "[!NOTE]", "Note"},
    {AlertKind::Tip, "[!TIP]", "Tip"},
    {AlertKind::Important, "[!IMPORTANT]", "Important"},
    {AlertKind::Warning, "[!WARNING]", "Warning"},
    {AlertKind::Caution, "[!CAUTION]", "Caution"},
}};

const AlertText& text_of(AlertKind kind) {
    return ALERTS[static_cast<std::size_t>(kind)];
}

} // namespace

std::string_view alert_marker(AlertKind kind) {
    return text_of(kind).marker;
}

std::string_view alert_title(AlertKind kind) {
    return text_of(kind).title;
}

std::optional<Alert> detect_alert(const MarkdownBlock::BlockQuote& quote) {
    if (quote.blocks.empty()) return std::nullopt;
    const auto* paragraph = quote.blocks.front().get<MarkdownBlock::Paragraph>();
    if (!paragraph || paragraph->inlines.empty()) return std::nullopt;
    const auto* first = paragraph->inlines.front().get<MarkdownInline::Text>();
    if (!first) return std::nullopt;
    const std::string_view text = detail::trim_start(first->text);
    for (const auto& [kind, marker, title] : ALERTS) {
        if (!text.starts_with(marker)) continue;
        Alert alert{kind, quote.blocks};
        Inlines& inlines = alert.body.front().get<MarkdownBlock::Paragraph>()->inlines;
        std::string rest(text.substr(marker.size()));
        // For "[!TIP] Use it" the rest is " Use it", space included, and replaces the first run.
        if (!rest.empty()) {
            inlines.front() = text_inline(std::move(rest));
        } else {
            // A marker with no text after it loses its whole run, then the soft break that would
            // otherwise open the body. A paragraph holding only the marker stays, without inlines.
            inlines.erase(inlines.begin());
            if (!inlines.empty() && inlines.front().kind() == InlineKind::SoftBreak)
                inlines.erase(inlines.begin());
        }
        return alert;
    }
    return std::nullopt;
}

} // namespace nubex::markdown
