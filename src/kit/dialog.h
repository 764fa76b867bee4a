#pragma once

#include "kit/button.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace nubex::kit {

class Label;
class ScrollArea;

// The captions and styles of a dialog's two footer buttons.
struct DialogButtonProps {
    QString confirm_label = QStringLiteral("OK");
    QString cancel_label = QStringLiteral("Cancel");
    ButtonVariant confirm_variant = ButtonVariant::Primary;
    ButtonVariant cancel_variant = ButtonVariant::Outline;
    bool show_cancel = true;
    // Enter with no footer button focused presses the cancel button instead of the confirm
    // one: a question whose confirmation deletes or discards keeps the safe answer on Enter.
    bool cancel_is_default = false;
};

// A modal dialog on the root's dialog layer: a title, a body, optional confirm and cancel
// buttons and a close button. The confirm and cancel handlers answer whether the dialog may
// close; without a handler it closes. Escape, a click outside it and the close button take the
// cancel path; Enter presses the focused footer button, else the default one (the confirm
// button unless the buttons say cancel is the default). A question (answers and no field to
// type in) opens with the keyboard on its safe answer; Tab goes through the answers, never to
// the close button, which is for the pointer (Escape does what it does). Dialogs are
// made by `Root::open_dialog`, which owns them.
class Dialog : public QFrame {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;

    explicit Dialog(QWidget* parent = nullptr);

    // The title wraps, breaking long words where it must.
    void set_title(const QString& title);
    QString title() const { return title_text_; }
    // Takes ownership of `body`, replacing (and deleting) an earlier body.
    void set_body(QWidget* body);
    QWidget* body() const { return body_; }
    // Title and body scroll together, between the top and the footer, when the window is too
    // low for all of them; the footer's buttons stay in view. For questions, whose text is
    // whatever it names (a path of thousands of bytes).
    void enable_content_scrolling();
    // The area that scrolls them; none unless `enable_content_scrolling` turned it on.
    ScrollArea* content_scroll() const { return scroll_; }
    void set_width(int px);
    // Space between the dialog's edge and its content on all four sides (1 rem by default).
    void set_padding(int px);
    // The border's width on all four sides (1 px by default).
    void set_border_width(int px);
    void set_minimum_height(int px) { setMinimumHeight(px); }
    // A share of the height of the area the dialog is placed in; none: as tall as its content.
    void set_relative_height(std::optional<double> share) { relative_height_ = share; }
    std::optional<double> relative_height() const { return relative_height_; }
    // Settings that depend on the area the dialog is placed in: the root applies `frame` again
    // every time it places the dialog (the window resized, the content changed size).
    using Frame = std::function<void(Dialog&, const QSize& area)>;
    void set_frame(Frame frame) { frame_ = std::move(frame); }
    void apply_frame(const QSize& area) {
        if (frame_) frame_(*this, area);
    }

    void set_close_button_visible(bool visible);
    void set_close_on_click_outside(bool close) { close_on_click_outside_ = close; }
    bool closes_on_click_outside() const { return close_on_click_outside_; }
    void set_close_on_escape(bool close) { close_on_escape_ = close; }
    bool closes_on_escape() const { return close_on_escape_; }

    // Shows the footer with the two buttons.
    void set_buttons(const DialogButtonProps& props);
    void set_on_confirm(Handler handler) { on_confirm_ = std::move(handler); }
    // The answer that leaves everything as it was: the cancel button, else the confirm button
    // of a dialog that has only that one; none without buttons.
    Button* safe_answer() const;
    void set_on_cancel(Handler handler) { on_cancel_ = std::move(handler); }

    // The confirm button's path: runs the handler and closes when it agrees.
    void confirm();
    // The cancel path (cancel and close buttons, Escape, a click outside).
    void cancel();
    // Closes without asking a handler.
    void close_dialog();
    bool is_closed() const { return closed_; }

Q_SIGNALS:
    // Emitted once, when the dialog closes; the root then deletes it.
    void closed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply_theme();

    QVBoxLayout* layout_;
    QHBoxLayout* header_;
    // While the content scrolls, the title row and the body move into `content_`, the widget
    // that `scroll_` scrolls.
    ScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* content_layout_ = nullptr;
    QString title_text_;
    Label* title_;
    Button* close_button_;
    QWidget* body_ = nullptr;
    QWidget* footer_ = nullptr;
    QPointer<Button> default_button_;
    QPointer<Button> safe_answer_;
    Handler on_confirm_;
    Handler on_cancel_;
    Frame frame_;
    std::optional<double> relative_height_;
    int border_width_ = 1;
    bool close_on_click_outside_ = true;
    bool close_on_escape_ = true;
    bool closed_ = false;
};

} // namespace nubex::kit
