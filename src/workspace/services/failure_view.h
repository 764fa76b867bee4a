#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "workspace/services/failure_text.h"

namespace nubex::kit {
class Label;
}

namespace nubex::workspace {

// A failed load or write where its content would be: the sentence in the theme's danger colour
// and, beneath it, the detail in the muted colour (selectable, for a report). Hidden while there
// is no failure. The labels are named `id` + "-sentence" and `id` + "-detail".
class FailureView final : public QWidget {
    Q_OBJECT
public:
    explicit FailureView(const QString& id, QWidget* parent = nullptr);
    void set_failure(const std::optional<FailureText>& failure);
    // The sentence's size; the detail is a step smaller.
    void set_text_size_rem(double rem);
    void set_alignment(Qt::Alignment alignment);
    QString text() const;
    QString detail() const;

private:
    kit::Label* sentence_;
    kit::Label* detail_;
};

} // namespace nubex::workspace
