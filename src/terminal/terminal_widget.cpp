/*
 * Stacks the terminal grid above a status bar and keeps the bar in step with the view. Changes of
 * the view and of the theme both run sync, which reads the whole state again instead of tracking
 * what changed. The button asks the view for a new shell, and the view's notification then updates
 * the bar.
 */
#include "terminal/terminal_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/theme.h"
#include "terminal/terminal_element.h"
#include "terminal/terminal_view.h"

namespace nubex::terminal {

TerminalWidget::TerminalWidget(TerminalView& view, QWidget* parent)
    : QWidget(parent), view_(view), element_(new TerminalElement(view, this)),
      status_bar_(new QWidget(this)), status_(new QLabel(status_bar_)),
      restart_(new kit::Button(QStringLiteral("Start new shell"), status_bar_)) {
    setObjectName(QStringLiteral("terminal-scaffold"));
    status_bar_->setObjectName(QStringLiteral("terminal-status-bar"));
    // Lets the bar paint the background that sync() sets in its style sheet.
    status_bar_->setAttribute(Qt::WA_StyledBackground);
    status_->setObjectName(QStringLiteral("terminal-status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // After `exit` nothing else brings a shell back short of another repository: this does,
    // in the same folder.
    restart_->setObjectName(QStringLiteral("terminal-restart"));
    restart_->set_button_size(kit::ButtonSize::Small);
    connect(restart_, &QAbstractButton::clicked, this, [this] {
        view_.start_new_shell();
        // Gives the keyboard back to the grid, so the user can type into the new shell without
        // clicking it.
        element_->setFocus(Qt::OtherFocusReason);
    });
    auto* bar = new QHBoxLayout(status_bar_);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addWidget(status_, 1);
    bar->addWidget(restart_, 0, Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(element_, 1);
    layout->addWidget(status_bar_);
    // Focus given to this widget goes on to the grid, which handles the keys.
    setFocusProxy(element_);
    connect(&view_, &TerminalView::changed, this, &TerminalWidget::sync);
    connect(&kit::theme(), &kit::Theme::changed, this, &TerminalWidget::sync);
    // The signals tell only of later changes, so the first state is applied here.
    sync();
}

void TerminalWidget::sync() {
    const auto text = view_.status_text();
    status_bar_->setVisible(text.has_value());
    status_->setText(text ? fw::to_qstring(*text) : QString());
    // Shown only after a shell has ended; a failed start leaves no session, so the bar then has
    // text but no button.
    restart_->setVisible(view_.shell_exited());
    const kit::ThemeColors& c = kit::theme().colors();
    // status() is set only by a failed start, so an ordinary exit message gets the muted colour.
    const kit::Hsla color = view_.status() ? c.danger : c.muted_foreground;
    status_bar_->setStyleSheet(QStringLiteral("#terminal-status-bar { background: %1; }").arg(c.sidebar.css()));
    status_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.css()));
}

} // namespace nubex::terminal
