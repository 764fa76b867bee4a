/*
 * Swaps the two tool bar extension arrows for icons rendered at paint time, and leaves other
 * requests to the base style. standardIcon hands a new engine to a QIcon, which then owns it. The
 * engine stores just a path, so colour, size and pixel ratio are read afresh on each paint.
 */
#include "kit/style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPaintDevice>

#include "kit/icons.h"
#include "kit/theme.h"

namespace nubex::kit {

namespace {

// An icon of the kit's set, drawn when it is painted, so it follows the theme of that moment.
class KitIconEngine final : public QIconEngine {
public:
    explicit KitIconEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const ThemeColors& c = theme().colors();
        const Hsla color = mode == QIcon::Disabled ? c.muted_foreground : c.foreground;
        // The largest square that fits, centred below: a 20 by 12 rectangle gives a 12-pixel icon,
        // 4 pixels in from the left.
        const int size = std::min(rect.width(), rect.height());
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = render_icon(path_, color.to_qcolor(), size, ratio);
        if (pixmap.isNull()) return;
        painter->drawPixmap(rect.x() + (rect.width() - size) / 2,
                            rect.y() + (rect.height() - size) / 2, pixmap);
    }

    // QIcon calls this when a shared icon detaches; the path is the engine's whole state.
    QIconEngine* clone() const override { return new KitIconEngine(path_); }

private:
    QString path_;
};

} // namespace

Style::Style() : QProxyStyle() {}

QIcon Style::standardIcon(StandardPixmap standard_icon, const QStyleOption* option,
                          const QWidget* widget) const {
    switch (standard_icon) {
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(new KitIconEngine(QStringLiteral("icons/chevron-right.svg")));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(new KitIconEngine(QStringLiteral("icons/chevron-down.svg")));
    default:
        return QProxyStyle::standardIcon(standard_icon, option, widget);
    }
}

} // namespace nubex::kit
