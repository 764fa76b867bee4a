#pragma once

#include <QAbstractButton>

namespace nubex::kit {

// A check box with its label: a small rounded box, ticked when on, and the label after it,
// drawn from the theme. A click on the box or the label, or Space, flips it and emits
// `toggled`; owners that mirror a value use `set_on`, which stays silent.
class Checkbox : public QAbstractButton {
    Q_OBJECT
public:
    explicit Checkbox(const QString& label = {}, QWidget* parent = nullptr);

    bool is_on() const { return isChecked(); }
    // Shows `on` without reporting a change.
    void set_on(bool on);
    QString label() const { return text(); }
    void set_label(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole row (box and label) takes the click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    int box_px() const;
};

} // namespace nubex::kit
