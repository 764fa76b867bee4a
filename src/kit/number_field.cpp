/*
 * Keeps one number, `value_`, and redraws the text and both buttons from it in `sync`. What the
 * user does, by button, arrow key or typed text, ends in `change_to`, which normalizes the value,
 * redraws and reports a real change. The owner's setters take the silent path through `set_value`,
 * with the same normalizing and redraw.
 */
#include "kit/number_field.h"

#include "core/number_text.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace nubex::kit {

namespace {
// The field shows the value with at most this many decimals, trailing zeros left out.
constexpr int DECIMALS_SHOWN = 6;
} // namespace

NumberField::NumberField(QWidget* parent)
    : QWidget(parent), decrement_(new Button({}, this)), input_(new QLineEdit(this)),
      increment_(new Button({}, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::global().rem_px(0.25));
    decrement_->setObjectName(QStringLiteral("number-field-decrement"));
    decrement_->set_icon_path(QStringLiteral("icons/minus.svg"));
    decrement_->set_variant(ButtonVariant::Outline);
    decrement_->set_button_size(ButtonSize::Small);
    decrement_->set_tooltip(QStringLiteral("Decrease"));
    input_->setObjectName(QStringLiteral("number-field-input"));
    show_as_typed(*input_);
    input_->setAlignment(Qt::AlignCenter);
    input_->setFixedWidth(Theme::global().rem_px(3.5));
    input_->installEventFilter(this);
    increment_->setObjectName(QStringLiteral("number-field-increment"));
    increment_->set_icon_path(QStringLiteral("icons/plus.svg"));
    increment_->set_variant(ButtonVariant::Outline);
    increment_->set_button_size(ButtonSize::Small);
    increment_->set_tooltip(QStringLiteral("Increase"));
    row->addWidget(decrement_);
    row->addWidget(input_);
    row->addWidget(increment_);
    setFocusProxy(input_);

    connect(decrement_, &Button::clicked, this, [this] { change_to(value_ - step_); });
    connect(increment_, &Button::clicked, this, [this] { change_to(value_ + step_); });
    connect(input_, &QLineEdit::editingFinished, this, &NumberField::commit_text);
    sync();
}

void NumberField::set_value(double value) {
    value_ = normalized(value);
    sync();
}

// Swapped ends are put in order. A value the new range leaves outside moves to the nearer end
// without a signal, so an owner that mirrors it must read `value()` again.
void NumberField::set_range(double minimum, double maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    set_value(value_);
}

void NumberField::set_step(double step) {
    // `normalized` divides by the step, so zero, a negative or NaN becomes 1.
    step_ = step > 0 ? step : 1;
    set_value(value_);
}

double NumberField::normalized(double value) const {
    // Infinity and NaN fall back to the current value, which `change_to` then sees as no change.
    if (!std::isfinite(value)) return value_;
    // Steps count from the minimum, so a range of 12..24 with step 1 holds whole numbers.
    const double stepped = minimum_ + std::round((value - minimum_) / step_) * step_;
    // Clamping comes last because rounding can pass the end: with 0..10 and step 4, 10 rounds to
    // 12 and is cut to 10. The maximum can thus be reached off the step grid, and a step down from
    // it gives 6, rounded to 8.
    return std::clamp(stepped, minimum_, maximum_);
}

void NumberField::commit_text() {
    const auto typed = number_text::parse_decimal(fw::to_std(input_->text().trimmed()));
    if (!typed) {
        sync();
        return;
    }
    change_to(*typed);
}

void NumberField::change_to(double value) {
    const double next = normalized(value);
    const bool changed = next != value_;
    value_ = next;
    // Needed even when the value is the same: 150 typed over a value of 100 in 0..100 clamps to
    // 100, and the text must still be put back.
    sync();
    if (changed) Q_EMIT value_changed(value_);
}

void NumberField::sync() {
    const QString text =
        fw::to_qstring(number_text::format_decimal(value_, DECIMALS_SHOWN, number_text::Zeros::Drop));
    // Setting the text moves the cursor to the end and drops the undo history, so equal text is
    // left alone.
    if (input_->text() != text) input_->setText(text);
    decrement_->setEnabled(value_ > minimum_);
    increment_->setEnabled(value_ < maximum_);
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Text still being typed counts first: with 3 held, 7 typed and step 1, Up reports 7
            // and then 8. Without this the step would start from 3 and overwrite the typing.
            commit_text();
            change_to(value_ + (key->key() == Qt::Key_Up ? step_ : -step_));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nubex::kit
