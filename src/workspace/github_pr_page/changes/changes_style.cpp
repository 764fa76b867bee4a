/*
 * Turns a file's status into its letter and colour, and builds and fills the centred message
 * column. Colours are worked out from the current theme on each call, so a stored result does not
 * follow a theme change. `message_face` makes the label empty and hands it out; `show_message` is
 * then called on that label for each new text.
 */
#include "workspace/github_pr_page/changes/changes_style.h"

#include <QVBoxLayout>

#include "kit/label.h"
#include "kit/spinner.h"

namespace nubex::workspace::github_pr_page {

QString file_status_letter(GithubPrFileStatus status) {
    switch (status) {
    case GithubPrFileStatus::Added:
        return QStringLiteral("A");
    case GithubPrFileStatus::Removed:
        return QStringLiteral("D");
    case GithubPrFileStatus::Renamed:
        return QStringLiteral("R");
    case GithubPrFileStatus::Modified:
        // Modified shares the return below the switch, so a value outside the listed cases would
        // also read "M".
        break;
    }
    return QStringLiteral("M");
}

kit::Hsla file_status_color(GithubPrFileStatus status) {
    const kit::Theme& theme = kit::theme();
    const bool dark = theme.is_dark();
    switch (status) {
    case GithubPrFileStatus::Added:
        // The hue is a fraction of a full turn: 135 / 360 gives 0.375. The light theme takes the
        // lower lightness, 0.40 against 0.55.
        return dark ? kit::hsla(135 / 360.0f, 0.75f, 0.55f) : kit::hsla(140 / 360.0f, 0.70f, 0.40f);
    case GithubPrFileStatus::Removed:
        return theme.danger_text();
    case GithubPrFileStatus::Renamed:
        return theme.colors().info;
    case GithubPrFileStatus::Modified:
        break;
    }
    return amber_text();
}

kit::Hsla amber_text() {
    return kit::theme().is_dark() ? kit::hsla(30 / 360.0f, 0.85f, 0.58f)
                                  : kit::hsla(28 / 360.0f, 0.90f, 0.45f);
}

QWidget* message_face(bool spinner, kit::Label** text, QWidget* parent) {
    auto* face = new QWidget(parent);
    auto* column = new QVBoxLayout(face);
    // This stretch and the one after the label split the spare height, which keeps the content in
    // the middle.
    column->addStretch();
    if (spinner) column->addWidget(new kit::Spinner(face), 0, Qt::AlignHCenter);
    // The label belongs to `face`, so the pointer handed out through `text` is valid only as long
    // as the face lives.
    auto* label = new kit::Label(QString(), face);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->set_text_size_rem(0.875);
    column->addWidget(label);
    column->addStretch();
    *text = label;
    return face;
}

void show_message(kit::Label* text, const QString& message, bool error) {
    text->setText(kit::breakable_anywhere(message));
    // Both branches set a role, so a label that showed an error goes back to muted with the next
    // plain message.
    if (error)
        text->set_color_role(&kit::Theme::danger_text);
    else
        text->set_color_role(&kit::ThemeColors::muted_foreground);
}

} // namespace nubex::workspace::github_pr_page
