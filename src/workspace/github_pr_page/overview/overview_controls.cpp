/*
 * Builds the small widgets of the Overview's rows and updates them in place. The builders hand
 * back a widget or layout that the caller still has to place and connect. The update helpers
 * change a widget that already exists, so a sync can repeat them with the same value. The colours
 * are picked from the theme at each call, so a stored one does not follow a later theme change.
 */
#include "workspace/github_pr_page/overview/overview_controls.h"

#include "core/relative_time.h"
#include "framework/strings.h"
#include "kit/label.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QWidget>

#include <chrono>

namespace nubex::workspace::github_pr_page {

std::string age_label(std::string_view timestamp) {
    if (timestamp.empty()) return "-";
    return relative_time::format_relative_time(std::string(timestamp),
                                               std::chrono::system_clock::now());
}

markdown::MarkdownView* row_markdown(QWidget* parent) {
    constexpr int WHOLE_LAYOUT_LIMIT = 2000;
    auto* view = new markdown::MarkdownView(parent);
    view->set_whole_layout_limit(WHOLE_LAYOUT_LIMIT);
    return view;
}

kit::Label* small_label(const QString& text, QWidget* parent, double rem) {
    auto* l = new kit::Label(text, parent);
    l->set_text_size_rem(rem);
    l->setWordWrap(true);
    return l;
}

kit::Label* caption(const QString& text, QWidget* parent) {
    auto* l = new kit::Label(text, parent);
    l->set_text_size_rem(0.75);
    l->set_color_role(&kit::ThemeColors::muted_foreground);
    return l;
}

QHBoxLayout* row_layout(QWidget* parent) {
    // With a parent, the layout installs itself on that widget, which must not have one yet;
    // without, the caller must add it to another layout or set it on a widget.
    auto* row = parent ? new QHBoxLayout(parent) : new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return row;
}

kit::Label* heading(const QString& text, QWidget* parent) {
    auto* l = small_label(text, parent, 0.875);
    l->set_weight(500);
    return l;
}

kit::Button* button(const QString& id, const QString& label, QWidget* parent,
                    kit::ButtonVariant variant) {
    auto* b = new kit::Button(label, parent);
    b->setObjectName(id);
    b->set_variant(variant);
    b->set_button_size(kit::ButtonSize::Small);
    return b;
}

void show_error(kit::Label* label, const std::optional<std::string>& text) {
    // Presence alone decides: an empty string that is set still shows the line.
    label->setVisible(text.has_value());
    if (!text) return;
    label->setText(fw::to_qstring(*text));
    label->set_color_role(&kit::Theme::danger_text);
}

void set_text_if_changed(kit::TextInput* input, const std::string& text) {
    const QString q = fw::to_qstring(text);
    // Typed text that comes back from the model as the draft is equal here, which ends the round
    // trip.
    if (input->text() != q) input->set_text(q);
}

void clear_row(QWidget* row) {
    auto* layout = row->layout();
    // The row must already have a layout. Each take moves the rest down, so index 0 serves until
    // null comes back.
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) {
            // Out of sight at once: it may live on until the event loop deletes it.
            w->hide();
            w->deleteLater();
        }
        // takeAt gives up the item, and deleting it leaves its widget alive for deleteLater.
        delete item;
    }
}

kit::Hsla success_green() {
    return kit::theme().is_dark() ? kit::hsl_deg(135, 75, 55) : kit::hsl_deg(140, 70, 40);
}

kit::Hsla attention_amber() {
    return kit::theme().is_dark() ? kit::hsl_deg(48, 90, 62) : kit::hsl_deg(46, 90, 42);
}

kit::Hsla merged_purple() {
    return kit::theme().is_dark() ? kit::hsl_deg(270, 60, 58) : kit::hsl_deg(265, 60, 45);
}

// Hue here is a fraction of a turn, not degrees: 0.0833 is about 30 degrees.
kit::Hsla pending_orange() {
    return kit::theme().is_dark() ? kit::hsla(0.0833f, 0.85f, 0.58f)
                                  : kit::hsla(0.0778f, 0.9f, 0.45f);
}

} // namespace nubex::workspace::github_pr_page
