/*
 * Paints a rounded, blurred box shadow in a widget of its own beneath a sibling. The constructor
 * derives from the layers how far the shadow reaches, and an event filter on the target then calls
 * `follow` when the target moves, resizes, shows, hides, restacks or changes parent. Painting
 * draws a cached image, which `render` builds by filling each layer's shape, blurring it and
 * laying it over the earlier ones. `margin_` ties these together: it sizes the widget and places
 * the shape inside the image.
 */
#include "kit/drop_shadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nubex::kit {

namespace {

// A Gaussian blur of a one-channel coverage map of `width` × `height`, in place. `sigma` is
// half the blur reach, as a box shadow's blur is.
void gaussian_blur(std::vector<float>& coverage, int width, int height, float sigma) {
    if (sigma <= 0.0f) return;
    // Three sigma on either side hold nearly all of the Gaussian's weight: a blur of 15 px at
    // scale 1 gives sigma 7.5, a reach of 23 and 47 weights.
    const int reach = static_cast<int>(std::ceil(sigma * 3.0f));
    std::vector<float> kernel(static_cast<std::size_t>(2 * reach + 1));
    float sum = 0.0f;
    for (int i = -reach; i <= reach; ++i) {
        kernel[static_cast<std::size_t>(i + reach)] = std::exp(-0.5f * float(i * i) / (sigma * sigma));
        sum += kernel[static_cast<std::size_t>(i + reach)];
    }
    // With weights that add up to 1, the inside of a large shape keeps its full coverage.
    for (float& k : kernel) k /= sum;
    // Along rows, then along columns: a 2-D Gaussian is the two 1-D ones in turn.
    const auto pass = [&kernel, reach](const std::vector<float>& from, std::vector<float>& to, int lines,
                                       int length, std::size_t line_step, std::size_t step) {
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < length; ++i) {
                float v = 0.0f;
                // Samples beyond the map's edge are skipped without scaling up the other weights,
                // so the outside counts as uncovered.
                for (int k = std::max(-reach, -i); k <= reach && i + k < length; ++k)
                    v += from[static_cast<std::size_t>(line) * line_step + static_cast<std::size_t>(i + k) * step] *
                         kernel[static_cast<std::size_t>(k + reach)];
                to[static_cast<std::size_t>(line) * line_step + static_cast<std::size_t>(i) * step] = v;
            }
    };
    // A second buffer, because each result needs source neighbours that writing in place would
    // already have changed.
    std::vector<float> rows(coverage.size());
    pass(coverage, rows, height, width, static_cast<std::size_t>(width), 1);
    pass(rows, coverage, width, height, 1, static_cast<std::size_t>(width));
}

} // namespace

std::vector<ShadowLayer> medium_shadow() {
    const QColor black(0, 0, 0, 26); // 10 % opacity
    // Offset and negative spread push the shadow downwards: before the blur, the first shape ends
    // 4 - 1 = 3 px below the target's bottom and starts 4 + 1 = 5 px below its top.
    return {{0, 4, 6, -1, black}, {0, 2, 4, -2, black}};
}

std::vector<ShadowLayer> large_shadow() {
    const QColor black(0, 0, 0, 26); // 10 % opacity
    return {{0, 10, 15, -3, black}, {0, 4, 6, -4, black}};
}

DropShadow::DropShadow(QWidget* target, std::vector<ShadowLayer> layers, qreal radius)
    : QWidget(target->parentWidget()), target_(target), layers_(std::move(layers)), radius_(radius) {
    setObjectName(target->objectName() + QStringLiteral("-shadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    int reach = 0;
    for (const auto& layer : layers_)
        reach = std::max(reach, layer.blur + std::max(std::abs(layer.dx), std::abs(layer.dy)) +
                                    std::max(layer.spread, 0));
    // For `large_shadow` the first layer gives 15 + 10 + 0 = 25 and the second 6 + 4 + 0 = 10, so
    // the margin is 26. A negative spread counts as 0.
    margin_ = reach + 1;
    target->installEventFilter(this);
    connect(target, &QObject::destroyed, this, [this] { deleteLater(); });
    follow();
}

bool DropShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::ParentChange:
            // Qt hides a widget whose parent changes, so `follow` has to come after this to show
            // it again.
            setParent(target_->parentWidget());
            follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DropShadow::follow() {
    // Copying the geometry and stacking under the target work only between siblings, so without a
    // common parent the shadow stays hidden.
    if (!target_ || !parentWidget() || target_->parentWidget() != parentWidget()) {
        hide();
        return;
    }
    setGeometry(target_->geometry().adjusted(-margin_, -margin_, margin_, margin_));
    if (!target_->isVisible()) {
        hide();
        return;
    }
    show();
    stackUnder(target_);
}

void DropShadow::paintEvent(QPaintEvent*) {
    if (!target_) return;
    const qreal dpr = devicePixelRatioF();
    if (image_.isNull() || image_for_ != target_->size() || image_.devicePixelRatioF() != dpr) {
        image_for_ = target_->size();
        image_ = render(image_for_);
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image_);
}

QImage DropShadow::render(QSize target_size) const {
    const qreal dpr = devicePixelRatioF();
    const QSize logical = target_size + QSize(2 * margin_, 2 * margin_);
    const int width = static_cast<int>(std::ceil(logical.width() * dpr));
    const int height = static_cast<int>(std::ceil(logical.height() * dpr));
    // The layers are laid over each other as painted colours are: a over b.
    std::vector<float> alpha(static_cast<std::size_t>(width) * height, 0.0f);
    for (const auto& layer : layers_) {
        QImage shape(width, height, QImage::Format_Alpha8);
        shape.fill(0);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            const QRectF rect = QRectF(QPointF(margin_ + layer.dx, margin_ + layer.dy), QSizeF(target_size))
                                    .adjusted(-layer.spread, -layer.spread, layer.spread, layer.spread);
            QPainterPath path;
            const qreal r = std::max<qreal>(0, radius_ + layer.spread);
            path.addRoundedRect(rect, r, r);
            p.fillPath(path, QColor(0, 0, 0, 255));
        }
        std::vector<float> coverage(alpha.size());
        for (int y = 0; y < height; ++y) {
            // Read line by line, since QImage pads its lines to 4 bytes while `coverage` is
            // packed.
            const uchar* line = shape.constScanLine(y);
            for (int x = 0; x < width; ++x) coverage[static_cast<std::size_t>(y) * width + x] = line[x] / 255.0f;
        }
        gaussian_blur(coverage, width, height, static_cast<float>(layer.blur * dpr / 2.0));
        const float opacity = layer.color.alphaF();
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            const float a = coverage[i] * opacity;
            // Two fully covered layers of alpha 26 give 0.102 + 0.102 × 0.898 = 0.194, or 49 of
            // 255, rather than the plain sum of 52.
            alpha[i] = a + alpha[i] * (1.0f - a);
        }
    }
    // Every layer is drawn in the first layer's colour: the shadows of one panel share it.
    const QColor color = layers_.empty() ? QColor(Qt::black) : layers_.front().color;
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = std::clamp(static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y) * width + x] * 255.0f)), 0, 255);
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    // Lets `paintEvent` draw the image at its logical size, and is the scale that the cache check
    // there compares.
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace nubex::kit
