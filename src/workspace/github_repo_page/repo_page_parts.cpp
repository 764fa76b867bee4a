/*
 * Supplies small building blocks for the repository page: theme-following styles, markdown options
 * tied to the page, a centred message, a clickable row and a picture view. The widgets hold little
 * state, and the row and picture setters store a value and ask for a repaint, with the drawing
 * left to paintEvent. Callbacks that may outlast the page hold a guarded pointer to it.
 */
#include "workspace/github_repo_page/repo_page_parts.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/services/markdown_options.h"

namespace nubex::workspace::github_repo_page {

// Either colour may be null, and its rule is then left out. The style is bound to the widget's
// object name so that children do not inherit it: a widget named "bar" with just a border gets
// "#bar { border-bottom: 1px solid ...; }". The name must therefore be set before the callback
// runs.
void paint_with_theme(QWidget* widget, kit::Hsla kit::ThemeColors::*background,
                      kit::Hsla kit::ThemeColors::*bottom_border) {
    widget->setAttribute(Qt::WA_StyledBackground);
    kit::follow_theme(*widget, [widget, background, bottom_border] {
        const auto& colors = kit::theme().colors();
        QString css;
        if (background) css += QStringLiteral("background: ") + (colors.*background).css() + QStringLiteral("; ");
        if (bottom_border) css += QStringLiteral("border-bottom: 1px solid ") + (colors.*bottom_border).css() + QStringLiteral("; ");
        widget->setStyleSheet(QStringLiteral("#") + widget->objectName() + QStringLiteral(" { ") + css + QStringLiteral("}"));
    });
}

// Without a platform the options start from their defaults, but base URL, highlight cache and link
// handler are set in both cases.
markdown::MarkdownViewOptions repository_markdown_options(GithubRepoPage& page, std::optional<std::string> base_url) {
    markdown::MarkdownViewOptions options =
        page.platform() ? page_markdown_options(page.stores(), *page.platform(), std::make_pair(page.owner(), page.repo()))
                        : markdown::MarkdownViewOptions{};
    options.base_url = std::move(base_url);
    options.highlight_cache = page.markdown_highlight_cache();
    // After the page is gone a click returns false, as it does when the page does not open the
    // link.
    options.on_link_click = [page = QPointer<GithubRepoPage>(&page)](const std::string& url, bool control_held) {
        return page && page->open_url_or_path(url, control_held);
    };
    return options;
}

CentredMessage::CentredMessage(const QString& id, bool spinner, QWidget* parent) : QWidget(parent) {
    setObjectName(id);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(kit::theme().rem_px(0.5));
    // This stretch and the one at the end share the spare height, which centres the content
    // vertically.
    column->addStretch(1);
    if (spinner) column->addWidget(new kit::Spinner(this), 0, Qt::AlignHCenter);
    label_ = new kit::Label(QString(), this);
    label_->setObjectName(id + QStringLiteral("-text"));
    label_->set_text_size_rem(0.875);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    // The full width, centred by its own alignment: a wrapped text placed at its size hint's
    // width would be given too few lines' height and cut.
    column->addWidget(label_);
    detail_ = new kit::Label(QString(), this);
    detail_->setObjectName(id + QStringLiteral("-detail"));
    detail_->set_text_size_rem(0.75);
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->set_color_role(&kit::ThemeColors::muted_foreground);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(detail_);
    column->addStretch(1);
    // Gives the label its muted colour and hides the detail line, so an unused message starts out
    // clean.
    set_text(QString());
}

// Also hides the detail, so the text of an earlier failure does not stay under a new message.
void CentredMessage::set_text(const QString& text, bool error) {
    label_->setText(text);
    if (error) label_->set_color_role(&kit::Theme::danger_text);
    else label_->set_color_role(&kit::ThemeColors::muted_foreground);
    detail_->hide();
}

// set_text comes first because it hides the detail line, which is then shown again if there is a
// detail.
void CentredMessage::set_failure(const FailureText& failure) {
    set_text(fw::to_qstring(failure.text), true);
    detail_->setText(fw::to_qstring(failure.detail));
    detail_->setVisible(!failure.detail.empty());
}

QString CentredMessage::text() const { return label_->text(); }

ClickableRow::ClickableRow(const QString& id, QWidget* parent) : QWidget(parent) {
    setObjectName(id);
    setCursor(Qt::PointingHandCursor);
}

void ClickableRow::set_clickable(bool clickable) {
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// The hover fill is the accent at 55% of its own alpha: an alpha of 1 becomes 0.55.
void ClickableRow::paintEvent(QPaintEvent*) {
    if (!hovered_ || !clickable_ || !hover_background_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::Hsla color = kit::theme().colors().accent;
    color.a *= 0.55f;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.to_qcolor());
    const qreal radius = kit::theme().radius();
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// Recorded even while the row is not clickable, so a row that becomes clickable under the pointer
// shows its hover at once.
void ClickableRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void ClickableRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void ClickableRow::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the row, so dragging off it before letting go cancels the
    // click.
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // The picture's size has no say in the layout; the view takes the space it is given.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PictureView::set_image(QImage image) {
    image_ = std::move(image);
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The box is capped at the picture's own size, so a picture is shrunk but not enlarged. In a
    // 400x400 view, 800x600 is drawn as 400x300 starting at y 50, while 100x50 keeps its size and
    // starts at 150,175.
    const QSize size = image_.size().scaled(image_.size().boundedTo(this->size()), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, image_);
}

} // namespace nubex::workspace::github_repo_page
