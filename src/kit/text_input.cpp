/*
 * Puts a single-line or a multi-line Qt editor behind one interface and adds an icon, a spinner, a
 * clear button and, when needed, a shared frame. The constructor creates either line_ or area_ by
 * the mode, and the other methods branch on which one is set. Text changes from the editor reach
 * on_text_changed, which updates the clear button and the row count before it reports them. The
 * editor's keys and focus changes pass through eventFilter first, where actions get the first
 * chance at Escape, Enter and the plain up and down arrows.
 */
#include "kit/text_input.h"

#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/icons.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/wheel.h"

#include "framework/dispatch.h"
#include "kit/input_actions.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace nubex::kit {

TextInput::TextInput(InputMode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), spinner_(new Spinner(this)), clear_(new Button({}, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (mode == InputMode::SingleLine) {
        line_ = new QLineEdit(this);
        line_->setObjectName(QStringLiteral("text-input-editor"));
        show_as_typed(*line_);
        line_->installEventFilter(this);
        connect(line_, &QLineEdit::textChanged, this, [this] { on_text_changed(); });
        layout->addWidget(line_, 1);
        // Giving focus to the input as a whole puts it in the editor.
        setFocusProxy(line_);
    } else {
        area_ = new QPlainTextEdit(this);
        area_->setObjectName(QStringLiteral("text-input-editor"));
        show_as_typed(*area_);
        // Tab leaves the field instead of typing a tab character.
        area_->setTabChangesFocus(true);
        area_->installEventFilter(this);
        keep_wheel_at_limits(*area_);
        connect(area_, &QPlainTextEdit::textChanged, this, [this] { on_text_changed(); });
        layout->addWidget(area_, 1);
        setFocusProxy(area_);
        set_rows(3);
    }
    spinner_->setObjectName(QStringLiteral("text-input-spinner"));
    spinner_->hide();
    layout->addWidget(spinner_);
    clear_->setObjectName(QStringLiteral("text-input-clear"));
    clear_->set_icon_path(QStringLiteral("icons/x.svg"));
    clear_->set_variant(ButtonVariant::Ghost);
    clear_->set_button_size(ButtonSize::XSmall);
    clear_->set_tooltip(QStringLiteral("Clear"));
    clear_->hide();
    connect(clear_, &Button::clicked, this, [this] {
        // Goes through replace_text_in_range, not set_text, so that owners hear of the cleared
        // text through `changed`.
        replace_text_in_range(0, static_cast<int>(text().size()), {});
        focus_input();
    });
    layout->addWidget(clear_);
}

QString TextInput::text() const { return line_ ? line_->text() : area_->toPlainText(); }

void TextInput::set_text(const QString& text) {
    // The editor sends textChanged from inside the call below, so the flag must be up before it
    // and down after it. on_text_changed still updates the button and the rows, but does not emit
    // `changed`. Both Qt setters also reset the undo history.
    setting_text_ = true;
    if (line_) {
        line_->setText(text);
    } else {
        area_->setPlainText(text);
    }
    setting_text_ = false;
    sync_clear_button();
}

void TextInput::replace_text_in_range(int start, int end, const QString& replacement) {
    const int size = static_cast<int>(text().size());
    // Out-of-range positions are pulled in, and an end before the start becomes an empty range: in
    // a text of 5, start 8 and end 2 both become 5, so the replacement is appended.
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    if (line_) {
        QString t = line_->text();
        t.replace(start, end - start, replacement);
        // Setting the whole text resets the line editor's undo history; the multi-line branch
        // edits through a cursor, which keeps the change undoable. Both leave the caret after the
        // replacement.
        line_->setText(t);
        line_->setCursorPosition(start + static_cast<int>(replacement.size()));
    } else {
        QTextCursor cursor(area_->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(replacement);
        area_->setTextCursor(cursor);
    }
}

void TextInput::set_placeholder(const QString& placeholder) {
    if (line_) {
        line_->setPlaceholderText(placeholder);
    } else {
        area_->setPlaceholderText(placeholder);
    }
}

void TextInput::set_rows(int rows) {
    if (!area_) return;
    rows_ = std::max(1, rows);
    const QFontMetrics fm(area_->font());
    // The lines, the document's margin above and below, and the theme's border and padding.
    const int margins = 2 * static_cast<int>(area_->document()->documentMargin()) + 8;
    // With a line spacing of 18 and a document margin of 4, three rows take 54 + 16 = 70 pixels.
    area_->setFixedHeight(fm.lineSpacing() * rows_ + margins);
}

void TextInput::set_auto_grow(int min_rows, int max_rows) {
    if (!area_) return;
    // A minimum of at least 1 also turns growing on, since fit_rows takes 0 as off. A maximum
    // below the minimum is raised to it: 4 and 2 become 4 and 4.
    min_rows_ = std::max(1, min_rows);
    max_rows_ = std::max(min_rows_, max_rows);
    fit_rows();
}

void TextInput::fit_rows() {
    if (!area_ || min_rows_ == 0) return;
    // The plain-text layout measures its document in lines, wrapped lines included.
    const int lines = static_cast<int>(area_->document()->size().height());
    // With limits of 2 and 6, one line gives 2 rows and nine lines give 6 rows and a scroll bar.
    const int rows = std::clamp(lines, min_rows_, max_rows_);
    // A new height sends the editor a resize event, which leads back here through eventFilter. The
    // row count is then equal, and that ends the cycle.
    if (rows != rows_) set_rows(rows);
    // Below the largest size every line is in view: no scroll bar takes room from the text.
    area_->setVerticalScrollBarPolicy(lines > max_rows_ ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
}

void TextInput::set_leading_icon(const QString& path) {
    if (path.isEmpty()) {
        if (leading_icon_) leading_icon_->hide();
        sync_frame();
        return;
    }
    // The icon is made on first use and kept when an empty path hides it, so a later path reuses
    // it.
    if (!leading_icon_) {
        leading_icon_ = new Icon(path, this);
        leading_icon_->setObjectName(QStringLiteral("text-input-icon"));
        // Applies a control size chosen before the icon existed; set_control_size covers the
        // opposite order.
        if (size_) leading_icon_->set_icon_size(control_icon_px(*size_));
        leading_icon_->set_color_role(&ThemeColors::muted_foreground);
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, leading_icon_);
    }
    leading_icon_->set_path(path);
    // Must come before sync_frame, which decides on the frame by isHidden. That tests the icon's
    // own state, so it works before the window is on screen.
    leading_icon_->show();
    sync_frame();
}

void TextInput::set_frameless(bool frameless) {
    frameless_ = frameless;
    sync_frame();
}

void TextInput::sync_frame() {
    // A single-line input with an icon is framed as one: the icon sits inside the frame, before
    // the text. The editor keeps its height (its padding above and below) within that frame.
    const bool around = !frameless_ && line_ && leading_icon_ && !leading_icon_->isHidden();
    // Kept for paintEvent and the focus events, which have a frame to draw only in this state.
    frame_around_ = around;
    QString sheet;
    if (frameless_)
        sheet = QStringLiteral("QLineEdit, QPlainTextEdit { border: none; background: transparent; padding: 0; }");
    else if (around)
        sheet = QStringLiteral("QLineEdit { border: none; background: transparent; padding: 2px 0; }");
    set_style_sheet(*editor(), sheet);
    const auto& theme = Theme::global();
    // Room for the one-pixel border plus the inner padding: 0.375 rem at 6 pixels gives 7 on each
    // side.
    const int side = around ? 1 + theme.rem_px(0.375) : 0;
    layout()->setContentsMargins(side, around ? 1 : 0, side, around ? 1 : 0);
    update();
}

void TextInput::paintEvent(QPaintEvent* event) {
    if (!frame_around_) return QWidget::paintEvent(event);
    // The frame the style sheet gives a line editor: the input colour, the ring colour while
    // the text has the keyboard.
    const auto& colors = Theme::global().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // line_ is set here, because frame_around_ is true only for a single-line input.
    p.setPen(QPen((line_->hasFocus() ? colors.ring : colors.input).to_qcolor(), 1));
    p.setBrush(colors.background.to_qcolor());
    const double r = Theme::global().radius();
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void TextInput::set_control_size(ControlSize size) {
    size_ = size;
    // A multi-line input takes its height from set_rows, so only its icon and spinner follow the
    // step.
    if (line_) {
        // The editor, its frame included, fills the step's height.
        setFixedHeight(control_height_px(size));
        // A line editor does not stretch vertically by default and would stay at its own height
        // inside the fixed one.
        line_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    const int icon = control_icon_px(size);
    if (leading_icon_) leading_icon_->set_icon_size(icon);
    spinner_->set_spinner_size(icon);
}

void TextInput::set_loading(bool loading) {
    loading_ = loading;
    spinner_->setVisible(loading);
}

void TextInput::set_clearable(bool clearable) {
    clearable_ = clearable;
    sync_clear_button();
}

void TextInput::set_read_only(bool read_only) {
    if (line_) {
        line_->setReadOnly(read_only);
    } else {
        area_->setReadOnly(read_only);
    }
}

void TextInput::focus_input() { editor()->setFocus(Qt::OtherFocusReason); }

bool TextInput::has_input_focus() const { return editor()->hasFocus(); }

QWidget* TextInput::editor() const {
    if (line_) return line_;
    return area_;
}

void TextInput::on_text_changed() {
    sync_clear_button();
    fit_rows();
    // Comes last, so listeners find the clear button and the height already up to date.
    if (!setting_text_) Q_EMIT changed(text());
}

void TextInput::sync_clear_button() { clear_->setVisible(clearable_ && !text().isEmpty()); }

bool TextInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys on the numeric pad carry a modifier of their own, which must not make them count as
        // modified.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (key->key() == Qt::Key_Escape) {
            if (fw::dispatch_action(this, input::Escape{})) return true;
            Q_EMIT escape_pressed();
            // Not handled here: Escape goes on to the enclosing dialog, popover or sheet.
            return false;
        }
        // The desktop's redo keys, whichever the platform's text fields know: Ctrl+Y and
        // Ctrl+Shift+Z.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        // The modifiers must match exactly: Ctrl+Shift+Y, for one, passes on to the editor.
        if ((key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
            (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
            if (line_) line_->redo();
            else area_->redo();
            return true;
        }
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && plain) {
            // When no action takes the key the result is false, and the editor moves its caret as
            // usual. Arrows with Shift or Ctrl skip this branch, so selecting by keyboard still
            // works.
            if (key->key() == Qt::Key_Up) return fw::dispatch_action(this, input::MoveUp{});
            return fw::dispatch_action(this, input::MoveDown{});
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) break;
        // Only Ctrl makes Enter secondary; Shift+Enter counts as plain and breaks the line in a
        // multi-line input.
        const bool secondary = key->modifiers().testFlag(Qt::ControlModifier);
        // An action that takes Enter suppresses both the line break and the `entered` signal.
        if (fw::dispatch_action(this, input::Enter{secondary})) return true;
        if (area_ && !secondary) {
            // A plain Enter in a multi-line input is a line break first, then reported.
            area_->insertPlainText(QStringLiteral("\n"));
            // The insertion has already emitted `changed`, so listeners get the new text before
            // `entered`.
            Q_EMIT entered(false);
            return true;
        }
        // Reached by any Enter in a single-line input and by Ctrl+Enter in a multi-line one; the
        // text stays as it is.
        Q_EMIT entered(secondary);
        return true;
    }
    case QEvent::Resize:
        // A new width wraps the text into a different number of lines.
        fit_rows();
        break;
    case QEvent::FocusIn:
        // The ring colour is painted by this widget, while the focus change happens in the editor,
        // so the repaint has to be asked for.
        if (frame_around_) update();
        Q_EMIT focused();
        break;
    case QEvent::FocusOut:
        if (frame_around_) update();
        Q_EMIT blurred();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nubex::kit
