#pragma once

// The Changes tab's shared looks: the change letters and their colours, and its message faces.

#include <QString>

#include "kit/theme.h"
#include "workspace/github_pr_page/changes_types.h"

class QWidget;

namespace nubex::kit {
class Label;
}

namespace nubex::workspace::github_pr_page {

// "A", "M", "D" or "R".
QString file_status_letter(GithubPrFileStatus status);
kit::Hsla file_status_color(GithubPrFileStatus status);
// The warning text of the clone's status: amber on either theme.
kit::Hsla amber_text();

// A centred column for loading, empty and error texts: an optional spinner above a small
// text. `text` is where the caller writes.
QWidget* message_face(bool spinner, kit::Label** text, QWidget* parent);
// Shows `message` in `text`, its long words breakable: the error colour, or muted.
void show_message(kit::Label* text, const QString& message, bool error);

} // namespace nubex::workspace::github_pr_page
