#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

#include <memory>

#include "kit/control_size.h"

class QPainter;

namespace nubex::fw {
class Action;
}

namespace nubex::kit {

class Spinner;

enum class ButtonVariant { Primary, Secondary, Ghost, Danger, Outline };
using ButtonSize = ControlSize;

// The kit's button: an optional icon and a label, drawn from the theme. The label is plain text
// ("&" is shown, never a mnemonic). While loading it shows a spinner in place of the icon and
// ignores clicks; a selected button keeps the accent background.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    explicit Button(const QString& label = {}, QWidget* parent = nullptr);
    ~Button() override;

    QString label() const { return label_; }
    void set_label(const QString& label);
    QString icon_path() const { return icon_path_; }
    // An asset path such as "icons/check.svg"; empty for none.
    void set_icon_path(const QString& path);
    ButtonVariant variant() const { return variant_; }
    void set_variant(ButtonVariant variant);
    void set_button_size(ButtonSize size);

    bool is_loading() const { return loading_; }
    void set_loading(bool loading);
    bool is_selected() const { return selected_; }
    void set_selected(bool selected);
    // An icon after the label (a menu trigger's "icons/chevron-down.svg"); empty for none.
    QString trailing_icon_path() const { return trailing_icon_path_; }
    void set_trailing_icon_path(const QString& path);
    // Where a label too long for the button is cut (the end by default). A cut label shows
    // whole as the tooltip unless the button has one of its own.
    void set_label_elide_mode(Qt::TextElideMode mode);
    // The label as last drawn (cut where it did not fit); empty before the first paint.
    QString shown_label() const { return picture_text_; }
    // A small tag after the label (a tab's count, say); empty for none.
    QString trailing_tag() const { return trailing_tag_; }
    void set_trailing_tag(const QString& text);

    // The tooltip: a plain-text description and, when not empty, the keystroke that triggers
    // the same command in its display form ("Ctrl+K").
    void set_tooltip(const QString& text, const QString& keystroke = {});
    // The tooltip of a button that runs `action`: the keystroke shown is the one the keymap
    // binds to the action in this button's key contexts, looked up each time it is shown.
    void set_tooltip_action(const QString& text, const fw::Action& action);
    QString tooltip_text() const { return tooltip_text_; }
    QString tooltip_keystroke() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Paints the whole button, label and focus ring included, as an enabled one.
    void paint_face(QPainter& p);
    int height_px() const;
    int icon_px() const;
    int padding_x() const;
    void place_spinner();
    // The tooltip from its text and keystroke, in the theme's colours now.
    void apply_tooltip();

    int trailing_tag_width() const;
    int label_advance() const;
    const QPixmap& label_picture(int width, const QColor& color) const;

    QString label_;
    QString icon_path_;
    QString trailing_tag_;
    QString trailing_icon_path_;
    ButtonVariant variant_ = ButtonVariant::Secondary;
    ButtonSize size_ = ButtonSize::Medium;
    bool loading_ = false;
    bool selected_ = false;
    bool hovered_ = false;
    // The focus came with a click: the ring stays light, as the pointer shows where it is.
    bool focus_from_pointer_ = false;
    QString tooltip_text_;
    QString tooltip_keystroke_;
    std::unique_ptr<fw::Action> tooltip_action_;
    Spinner* spinner_ = nullptr;
    // Shaping a label costs far more than drawing a picture of it (colour emoji are decoded
    // from their font at every shaping), so the label's advance and its drawn picture are kept
    // until the text, font, colour, width or pixel ratio change.
    mutable QString advance_key_;
    mutable int advance_ = 0;
    mutable QString picture_key_;
    mutable QPixmap picture_;
    mutable int picture_advance_ = 0;
    mutable QString picture_text_; // the label as last drawn
    Qt::TextElideMode label_elide_ = Qt::ElideRight;
};

} // namespace nubex::kit
