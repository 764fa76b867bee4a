#pragma once

// Small builders the Overview's rows share: labels, buttons, error lines, inputs that mirror a
// draft, and rows of widgets rebuilt when their content changes.

#include <QString>

#include <optional>
#include <string>

#include "kit/button.h"

class QWidget;

namespace nubex::kit {
class Label;
class TextInput;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

kit::Label* small_label(const QString& text, QWidget* parent, double rem = 0.8125);
// A section heading: small, bold, muted.
kit::Label* heading(const QString& text, QWidget* parent);
kit::Button* button(const QString& id, const QString& label, QWidget* parent,
                    kit::ButtonVariant variant = kit::ButtonVariant::Secondary);
// Shows `text` in the error colour, or hides the line.
void show_error(kit::Label* label, const std::optional<std::string>& text);
// Sets the input's text only when it differs, so the cursor stays where the user typed.
void set_text_if_changed(kit::TextInput* input, const std::string& text);
// Empties a row of widgets. They go with deleteLater: a button may be inside its own click.
void clear_row(QWidget* row);

} // namespace nubex::workspace::github_pr_page
