#include "kit/dialog.h"

#include <algorithm>

#include "kit/label.h"
#include "kit/root.h"
#include "kit/scroll_area.h"
#include "kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace nubex::kit {

namespace {

// A scroll area as tall as its content wants, at the width it is given: the dialog grows with
// the text until the window stops it, and then the text scrolls. Qt's own asks its content for
// at most 24 lines and none at all for the height a width gives.
class ContentScroll final : public ScrollArea {
public:
    explicit ContentScroll(QWidget* parent) : ScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        viewport()->setAutoFillBackground(false);
        // No Tab stop of its own: Page Up and Page Down scroll it from the dialog's answers.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        if (!widget()) return QScrollArea::minimumSizeHint();
        // A few lines, the rest scrolls.
        const int lines = 3 * fontMetrics().height();
        return {widget()->minimumSizeHint().width(), std::min(lines, sizeHint().height())};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QWidget* content = widget();
        if (!content) return 0;
        return content->hasHeightForWidth() ? content->heightForWidth(width)
                                            : content->sizeHint().height();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Content that changed size (an error line that appeared) asks the dialog to be placed
        // again, as it does outside a scroll area.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return ScrollArea::eventFilter(watched, event);
    }
};

} // namespace

Dialog::Dialog(QWidget* parent)
    : QFrame(parent), layout_(new QVBoxLayout(this)), header_(new QHBoxLayout()),
      title_(new Label({}, this)), close_button_(new Button({}, this)) {
    setObjectName(QStringLiteral("dialog"));
    // The frame takes the keyboard only when nothing inside can (Escape then reaches it); a
    // click on its text leaves the focus on the answer that has it.
    setFocusPolicy(Qt::TabFocus);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    const auto& t = Theme::global();
    apply_theme();
    connect(&Theme::global(), &Theme::changed, this, [this] { apply_theme(); });
    const int pad = t.rem_px(1);
    layout_->setContentsMargins(pad, pad, pad, pad);
    layout_->setSpacing(t.rem_px(0.75));

    title_->setObjectName(QStringLiteral("dialog-title"));
    title_->set_bold(true);
    title_->setWordWrap(true);
    title_->hide();
    header_->addWidget(title_, 1);
    // Keeps the close button at the right edge while there is no title.
    header_->addStretch(0);
    close_button_->setObjectName(QStringLiteral("dialog-close"));
    close_button_->set_icon_path(QStringLiteral("icons/close.svg"));
    close_button_->set_variant(ButtonVariant::Ghost);
    close_button_->set_button_size(ButtonSize::Small);
    close_button_->set_tooltip(QStringLiteral("Close"));
    close_button_->setFocusPolicy(Qt::NoFocus);
    connect(close_button_, &Button::clicked, this, [this] { cancel(); });
    header_->addWidget(close_button_, 0, Qt::AlignTop);
    layout_->addLayout(header_);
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
    title_text_ = title;
    title_->setText(breakable_anywhere(title));
    title_->setVisible(!title.isEmpty());
}

void Dialog::set_body(QWidget* body) {
    delete body_;
    body_ = body;
    if (body_) {
        QWidget* holder = content_ ? content_ : this;
        body_->setParent(holder);
        (content_ ? content_layout_ : layout_)->insertWidget(1, body_, 1);
        body_->show();
    }
}

void Dialog::enable_content_scrolling() {
    if (scroll_) return;
    scroll_ = new ContentScroll(this);
    scroll_->setObjectName(QStringLiteral("dialog-scroll"));
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("dialog-content"));
    content_layout_ = new QVBoxLayout(content_);
    content_layout_->setContentsMargins(0, 0, 0, 0);
    content_layout_->setSpacing(layout_->spacing());
    // The title row and the body go into the scrolled content, the footer stays.
    layout_->removeItem(header_);
    header_->setParent(nullptr); // a layout joins another only without a parent
    content_layout_->addLayout(header_);
    if (body_) {
        layout_->removeWidget(body_);
        body_->setParent(content_);
        content_layout_->addWidget(body_, 1);
        body_->show();
    }
    scroll_->setWidget(content_);
    // The scroll area paints the content's background otherwise: the dialog's own shows through.
    content_->setAutoFillBackground(false);
    layout_->insertWidget(0, scroll_, 1);
    // The keyboard's way through the dialog brings what it reaches into view.
    connect(qApp, &QApplication::focusChanged, scroll_, [this](QWidget*, QWidget* now) {
        if (now && content_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now);
    });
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
    safe_answer_ = cancel_button ? cancel_button : confirm_button;
    confirm_button->setObjectName(QStringLiteral("dialog-confirm"));
    confirm_button->set_variant(props.confirm_variant);
    connect(confirm_button, &Button::clicked, this, [this] { confirm(); });
    row->addWidget(confirm_button);
    layout_->addWidget(footer_);
}

Button* Dialog::safe_answer() const { return safe_answer_; }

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
    // Page Up, Page Down, Home and End that no control took move through a text that scrolls.
    if (scroll_ && scroll_by_key(*scroll_, *event)) {
        event->accept();
        return;
    }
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
