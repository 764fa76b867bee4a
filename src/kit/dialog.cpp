#include "kit/dialog.h"

#include "kit/label.h"
#include "kit/root.h"
#include "kit/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace nubex::kit {

Dialog::Dialog(QWidget* parent)
    : QFrame(parent), layout_(new QVBoxLayout(this)), title_(new Label({}, this)),
      close_button_(new Button({}, this)) {
    setObjectName(QStringLiteral("dialog"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    const auto& t = Theme::global();
    apply_theme();
    connect(&Theme::global(), &Theme::changed, this, [this] { apply_theme(); });
    const int pad = t.rem_px(1);
    layout_->setContentsMargins(pad, pad, pad, pad);
    layout_->setSpacing(t.rem_px(0.75));

    auto* header = new QHBoxLayout();
    title_->setObjectName(QStringLiteral("dialog-title"));
    title_->set_bold(true);
    title_->hide();
    header->addWidget(title_, 1);
    // Keeps the close button at the right edge while there is no title.
    header->addStretch(0);
    close_button_->setObjectName(QStringLiteral("dialog-close"));
    close_button_->set_icon_path(QStringLiteral("icons/close.svg"));
    close_button_->set_variant(ButtonVariant::Ghost);
    close_button_->set_button_size(ButtonSize::Small);
    close_button_->set_tooltip(QStringLiteral("Close"));
    connect(close_button_, &Button::clicked, this, [this] { cancel(); });
    header->addWidget(close_button_, 0, Qt::AlignTop);
    layout_->addLayout(header);
    set_width(t.rem_px(28));
}

void Dialog::apply_theme() {
    const auto& t = Theme::global();
    setStyleSheet(QStringLiteral("nubex--kit--Dialog { background: %1; border: %4px solid %2;"
                                 " border-radius: %3px; }")
                      .arg(t.colors().popover.css(), t.colors().border.css(),
                           QString::number(t.radius_lg()), QString::number(border_width_)));
}

void Dialog::set_padding(int px) { layout_->setContentsMargins(px, px, px, px); }

void Dialog::set_border_width(int px) {
    border_width_ = px;
    setFrameShape(px > 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    apply_theme();
}

void Dialog::set_title(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

QString Dialog::title() const { return title_->text(); }

void Dialog::set_body(QWidget* body) {
    delete body_;
    body_ = body;
    if (body_) {
        body_->setParent(this);
        layout_->insertWidget(1, body_, 1);
        body_->show();
    }
}

void Dialog::set_width(int px) { setFixedWidth(px); }

void Dialog::set_close_button_visible(bool visible) { close_button_->setVisible(visible); }

void Dialog::set_buttons(const DialogButtonProps& props) {
    delete footer_;
    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("dialog-footer"));
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    Button* cancel_button = nullptr;
    if (props.show_cancel) {
        cancel_button = new Button(props.cancel_label, footer_);
        cancel_button->setObjectName(QStringLiteral("dialog-cancel"));
        cancel_button->set_variant(props.cancel_variant);
        connect(cancel_button, &Button::clicked, this, [this] { cancel(); });
        row->addWidget(cancel_button);
    }
    auto* confirm_button = new Button(props.confirm_label, footer_);
    default_button_ = props.cancel_is_default && cancel_button ? cancel_button : confirm_button;
    confirm_button->setObjectName(QStringLiteral("dialog-confirm"));
    confirm_button->set_variant(props.confirm_variant);
    connect(confirm_button, &Button::clicked, this, [this] { confirm(); });
    row->addWidget(confirm_button);
    layout_->addWidget(footer_);
}

void Dialog::confirm() {
    if (closed_) return;
    if (on_confirm_ && !on_confirm_()) return;
    close_dialog();
}

void Dialog::cancel() {
    if (closed_) return;
    if (on_cancel_ && !on_cancel_()) return;
    close_dialog();
}

void Dialog::close_dialog() {
    if (closed_) return;
    closed_ = true;
    Q_EMIT closed();
}

bool Dialog::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // Content that changed size (an error line that appeared, say) resizes the dialog.
    if (event->type() == QEvent::LayoutRequest && !closed_) {
        if (Root* root = Root::of(this)) root->update_overlay_geometry();
    }
    return handled;
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The root decides what Escape closes first (a popover above this dialog, say).
        if (Root* root = Root::of(this)) {
            root->handle_escape();
        } else if (close_on_escape_) {
            cancel();
        }
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && footer_) {
        // Enter presses the focused button of the dialog, else the default one. Inputs take
        // their own Enter before it gets here.
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QAbstractButton* target = focused && isAncestorOf(focused) ? focused : default_button_.data();
        if (target && target->isEnabled()) target->click();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace nubex::kit
