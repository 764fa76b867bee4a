#include "markdown/core/alerts.h"

#include "markdown/core/detail/text.h"

#include <array>
#include <string>

namespace nubex::markdown {
namespace {

constexpr std::array<AlertKind, 5> ALL_KINDS = {AlertKind::Note, AlertKind::Tip,
                                                AlertKind::Important, AlertKind::Warning,
                                                AlertKind::Caution};

} // namespace

std::string_view alert_marker(AlertKind kind) {
    switch (kind) {
    case AlertKind::Note:
        return "[!NOTE]";
    case AlertKind::Tip:
        return "[!TIP]";
    case AlertKind::Important:
        return "[!IMPORTANT]";
    case AlertKind::Warning:
        return "[!WARNING]";
    case AlertKind::Caution:
        return "[!CAUTION]";
    }
    return {};
}

std::string_view alert_title(AlertKind kind) {
    switch (kind) {
    case AlertKind::Note:
        return "Note";
    case AlertKind::Tip:
        return "Tip";
    case AlertKind::Important:
        return "Important";
    case AlertKind::Warning:
        return "Warning";
    case AlertKind::Caution:
        return "Caution";
    }
    return {};
}

std::optional<Alert> detect_alert(const MarkdownBlock::BlockQuote& quote) {
    if (quote.blocks.empty()) return std::nullopt;
    const auto* paragraph = quote.blocks.front().get<MarkdownBlock::Paragraph>();
    if (!paragraph || paragraph->inlines.empty()) return std::nullopt;
    const auto* first = paragraph->inlines.front().get<MarkdownInline::Text>();
    if (!first) return std::nullopt;
    const std::string_view text = detail::trim_start(first->text);
    for (const AlertKind kind : ALL_KINDS) {
        const std::string_view marker = alert_marker(kind);
        if (!text.starts_with(marker)) continue;
        Alert alert{kind, quote.blocks};
        Inlines& inlines = alert.body.front().get<MarkdownBlock::Paragraph>()->inlines;
        std::string rest(text.substr(marker.size()));
        if (!rest.empty()) {
            inlines.front() = text_inline(std::move(rest));
        } else {
            inlines.erase(inlines.begin());
            if (!inlines.empty() && inlines.front().kind() == InlineKind::SoftBreak)
                inlines.erase(inlines.begin());
        }
        return alert;
    }
    return std::nullopt;
}

} // namespace nubex::markdown
