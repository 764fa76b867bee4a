#include "workspace/services/failure_view.h"

#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/label.h"
#include "kit/theme.h"

namespace nubex::workspace {

FailureView::FailureView(const QString& id, QWidget* parent) : QWidget(parent) {
    setObjectName(id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::theme().rem_px(0.125));
    sentence_ = new kit::Label(QString(), this);
    sentence_->setObjectName(id + QStringLiteral("-sentence"));
    sentence_->setWordWrap(true);
    sentence_->set_color_role(&kit::Theme::danger_text);
    column->addWidget(sentence_);
    detail_ = new kit::Label(QString(), this);
    detail_->setObjectName(id + QStringLiteral("-detail"));
    detail_->set_color_role(&kit::ThemeColors::muted_foreground);
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(detail_);
    set_text_size_rem(0.875);
    hide();
}

void FailureView::set_failure(const std::optional<FailureText>& failure) {
    setVisible(failure.has_value());
    if (!failure) return;
    sentence_->setText(fw::to_qstring(failure->text));
    detail_->setText(fw::to_qstring(failure->detail));
    detail_->setVisible(!failure->detail.empty());
}

void FailureView::set_text_size_rem(double rem) {
    sentence_->set_text_size_rem(rem);
    detail_->set_text_size_rem(rem - 0.125);
}

void FailureView::set_alignment(Qt::Alignment alignment) {
    sentence_->setAlignment(alignment);
    detail_->setAlignment(alignment);
}

QString FailureView::text() const { return sentence_->text(); }

QString FailureView::detail() const { return detail_->text(); }

} // namespace nubex::workspace
