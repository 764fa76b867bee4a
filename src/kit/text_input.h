#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "kit/control_size.h"

class QLineEdit;
class QPlainTextEdit;

namespace nubex::kit {

class Button;
class Icon;
class Spinner;

enum class InputMode { SingleLine, MultiLine };


// A text input, one line or several. It reports the user's edits (`changed`), Enter with the
// secondary flag (Ctrl held; a multi-line input inserts a line break on a plain Enter and
// reports it too), focus and blur. Programmatic `set_text` does not report a change. Enter,
// Up, Down and Escape are first offered as `input::` actions (kit/input_actions.h) to the
// enclosing widgets.
class TextInput : public QWidget {
    Q_OBJECT
public:
    explicit TextInput(InputMode mode = InputMode::SingleLine, QWidget* parent = nullptr);

    InputMode mode() const { return mode_; }
    QString text() const;
    void set_text(const QString& text);
    // Replaces the UTF-16 range [start, end) (clamped to the text) and reports the change.
    void replace_text_in_range(int start, int end, const QString& replacement);
    void set_placeholder(const QString& placeholder);
    // Visible rows of a multi-line input.
    void set_rows(int rows);
    // A multi-line input that grows with its content from `min_rows` to `max_rows` visible
    // rows (wrapped lines count) and scrolls beyond.
    void set_auto_grow(int min_rows, int max_rows);
    int visible_rows() const { return rows_; }
    bool is_loading() const { return loading_; }
    // Shows a spinner at the end of the input; typing stays possible.
    void set_loading(bool loading);
    // Shows a clear button while the text is not empty.
    void set_clearable(bool clearable);
    void set_read_only(bool read_only);
    // An icon before the text (an asset path such as "icons/search.svg") in the theme's muted
    // foreground colour, inside the input's frame; empty for none.
    void set_leading_icon(const QString& path);
    // Without its own border, background and inner spacing, for a container that frames the
    // input and spaces it itself.
    void set_frameless(bool frameless);
    bool is_frameless() const { return frameless_; }
    // A size step of the kit: a single-line input takes the step's height (that of a button of
    // the same step) and its icons the step's size. An input given no step keeps the height its
    // text and the style sheet give it.
    void set_control_size(ControlSize size);
    std::optional<ControlSize> control_size() const { return size_; }

    void focus_input();
    bool has_input_focus() const;
    // The inner editor (a QLineEdit or a QPlainTextEdit), e.g. to send key events to it.
    QWidget* editor() const;

Q_SIGNALS:
    void changed(const QString& text);
    void entered(bool secondary);
    void focused();
    void blurred();
    void escape_pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void on_text_changed();
    void fit_rows();
    void sync_clear_button();
    void sync_frame();

    InputMode mode_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* area_ = nullptr;
    Spinner* spinner_;
    Button* clear_;
    Icon* leading_icon_ = nullptr;
    std::optional<ControlSize> size_;
    bool frameless_ = false;
    // The input draws the frame around its icon and its editor, instead of the editor's own.
    bool frame_around_ = false;
    bool loading_ = false;
    bool clearable_ = false;
    bool setting_text_ = false;
    int rows_ = 1;
    int min_rows_ = 0; // 0: no growing
    int max_rows_ = 0;
};

} // namespace nubex::kit
