#pragma once

#include <QAbstractButton>

namespace nubex::kit {

// An on/off switch: a rounded track with a sliding thumb, drawn from the theme. A click or
// Space toggles it and emits `toggled`; `setChecked` from code does too, as for any checkable
// Qt button, so owners that mirror a value use `set_on`, which stays silent.
class Switch : public QAbstractButton {
    Q_OBJECT
  public:
    explicit Switch(QWidget* parent = nullptr);

    bool is_on() const { return isChecked(); }
    // Shows `on` without reporting a change.
    void set_on(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace nubex::kit
