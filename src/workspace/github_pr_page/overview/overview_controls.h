#pragma once

// Small builders the Overview's rows share: labels, buttons, error lines, inputs that mirror a
// draft, and rows of widgets rebuilt when their content changes.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "kit/button.h"
#include "kit/focus_order.h"
#include "kit/theme.h"

class QHBoxLayout;
class QWidget;

namespace nubex::kit {
class Label;
class TextInput;
} // namespace nubex::kit

namespace nubex::markdown {
class MarkdownView;
}

namespace nubex::workspace::github_pr_page {

// A Markdown body of a row, laid out whole when it is up to two screens long: the row's height
// is then its own from the first layout, and nothing under the pointer moves when a body
// scrolled into view replaces its estimate. Longer bodies are laid out as they come into view.
markdown::MarkdownView* row_markdown(QWidget* parent);

kit::Label* small_label(const QString& text, QWidget* parent, double rem = 0.8125);
// A caption before a value ("Created", "Source"): extra small and muted.
kit::Label* caption(const QString& text, QWidget* parent);
// A row of small items, left to right, centred vertically; on `parent` when given.
QHBoxLayout* row_layout(QWidget* parent = nullptr);
// A section heading: small text of medium weight.
kit::Label* heading(const QString& text, QWidget* parent);
kit::Button* button(const QString& id, const QString& label, QWidget* parent,
                    kit::ButtonVariant variant = kit::ButtonVariant::Secondary);
// Shows `text` in the error colour, or hides the line.
void show_error(kit::Label* label, const std::optional<std::string>& text);
using kit::set_enabled_keeping_focus;
// Sets the input's text only when it differs, so the cursor stays where the user typed.
void set_text_if_changed(kit::TextInput* input, const std::string& text);
// How long ago an RFC 3339 time was ("3 hours ago"); "-" for no time.
std::string age_label(std::string_view timestamp);
// Empties a row of widgets. They go with deleteLater: a button may be inside its own click.
void clear_row(QWidget* row);

// The Overview's state colours in the current theme: approvals, additions and passed checks;
// requests for attention (a pending review); merged; pending checks.
kit::Hsla success_green();
kit::Hsla attention_amber();
kit::Hsla merged_purple();
kit::Hsla pending_orange();

} // namespace nubex::workspace::github_pr_page
