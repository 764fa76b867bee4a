#include "terminal/terminal_widget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/theme.h"
#include "terminal/terminal_element.h"
#include "terminal/terminal_view.h"

namespace nubex::terminal {

TerminalWidget::TerminalWidget(TerminalView& view, QWidget* parent)
    : QWidget(parent), view_(view), element_(new TerminalElement(view, this)), status_(new QLabel(this)) {
    setObjectName(QStringLiteral("terminal-scaffold"));
    status_->setObjectName(QStringLiteral("terminal-status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(element_, 1);
    layout->addWidget(status_);
    setFocusProxy(element_);
    connect(&view_, &TerminalView::changed, this, &TerminalWidget::sync);
    connect(&kit::theme(), &kit::Theme::changed, this, &TerminalWidget::sync);
    sync();
}

void TerminalWidget::sync() {
    const auto text = view_.status_text();
    status_->setVisible(text.has_value());
    status_->setText(text ? fw::to_qstring(*text) : QString());
    const kit::ThemeColors& c = kit::theme().colors();
    const kit::Hsla color = view_.status() ? c.danger : c.muted_foreground;
    status_->setStyleSheet(QStringLiteral("QLabel { padding: 4px 8px; background: %1; color: %2; }")
                               .arg(c.sidebar.css(), color.css()));
}

} // namespace nubex::terminal
