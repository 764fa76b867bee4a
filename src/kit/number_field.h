#pragma once

#include <QWidget>

class QLineEdit;

namespace nubex::kit {

class Button;

// A number input with a minus and a plus button. The user types a value (taken on Enter or
// when the field loses the focus), steps with the buttons or the Up and Down keys; every
// value is clamped to the range and rounded to the step. Text that is not a number puts the
// current value back. `value_changed` reports the user's changes only.
class NumberField : public QWidget {
    Q_OBJECT
  public:
    explicit NumberField(QWidget* parent = nullptr);

    double value() const { return value_; }
    // Shows `value` (clamped and rounded) without reporting a change.
    void set_value(double value);
    void set_range(double minimum, double maximum);
    void set_step(double step);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double step() const { return step_; }

    QLineEdit* input() const { return input_; }

  Q_SIGNALS:
    void value_changed(double value);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    double normalized(double value) const;
    void commit_text();
    void change_to(double value);
    void sync();

    Button* decrement_;
    QLineEdit* input_;
    Button* increment_;
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 100;
    double step_ = 1;
};

} // namespace nubex::kit
