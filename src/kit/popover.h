#pragma once

#include <QFrame>
#include <QPointer>

namespace nubex::kit {

// The popover's corner that touches its trigger: a top corner hangs the popover below the
// trigger, a bottom corner stands it above; the left or right edges of both line up.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// A panel shown over the window next to a trigger widget. It lives inside the window (on the
// root's overlay, not as a native popup) and closes on a click outside it and on Escape.
// Its parent is the trigger's root (or the trigger's window), which owns it; it is deleted with
// its trigger. On the focus path it sits below its trigger, so key contexts and action
// listeners of the trigger's view apply inside it.
class Popover : public QFrame {
    Q_OBJECT
public:
    explicit Popover(QWidget* trigger, Corner anchor = Corner::TopLeft, QWidget* parent = nullptr);
    ~Popover() override;

    QWidget* trigger() const { return trigger_; }
    Corner anchor() const { return anchor_; }
    void set_anchor(Corner anchor);
    // Takes ownership of `content`, replacing (and deleting) earlier content.
    void set_content(QWidget* content);
    QWidget* content() const { return content_; }

    bool is_open() const { return open_; }
    void open();
    void close_popover();
    void toggle();
    // Places the popover at its trigger again (after the trigger moved or resized).
    void reposition();

Q_SIGNALS:
    void open_changed(bool open);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab cycle through the popover's controls while it is open.
    bool focusNextPrevChild(bool next) override;

private:
    void apply_theme();

    QPointer<QWidget> trigger_;
    QPointer<QWidget> focus_before_;
    Corner anchor_;
    QWidget* content_ = nullptr;
    bool open_ = false;
    bool repositioning_ = false;
    // Made without a parent: it belongs in the root of its trigger's window.
    bool follows_trigger_window_ = false;
};

} // namespace nubex::kit
