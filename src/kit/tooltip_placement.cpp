#include "kit/tooltip_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>

#include <algorithm>

namespace nubex::kit {

namespace {

// Watches the platform's tooltip windows (Qt's private QTipLabel) as they show, grow and move.
class TooltipKeeper final : public QObject {
public:
    explicit TooltipKeeper(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("kit-tooltip-keeper"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if ((type == QEvent::Show || type == QEvent::Resize || type == QEvent::Move) && watched->isWidgetType() &&
            watched->inherits("QTipLabel"))
            keep_inside(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void keep_inside(QWidget* tip) {
        if (busy_ || !tip->isVisible()) return;
        QScreen* screen = QGuiApplication::screenAt(tip->geometry().center());
        if (!screen) screen = tip->screen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        busy_ = true;
        // Wider than the screen: the text wraps at the screen's width.
        if (tip->width() > area.width()) {
            if (auto* label = qobject_cast<QLabel*>(tip)) {
                label->setWordWrap(true);
                const int height = label->heightForWidth(area.width());
                tip->resize(area.width(), height > 0 ? height : tip->height());
            }
        }
        const QRect placed = tooltip_rect_inside(tip->geometry(), area);
        if (placed.topLeft() != tip->geometry().topLeft()) tip->move(placed.topLeft());
        busy_ = false;
    }

    bool busy_ = false;
};

} // namespace

QRect tooltip_rect_inside(const QRect& tip, const QRect& area) {
    QRect out = tip;
    if (out.right() > area.right()) out.moveRight(area.right());
    if (out.bottom() > area.bottom()) out.moveBottom(area.bottom());
    if (out.left() < area.left()) out.moveLeft(area.left());
    if (out.top() < area.top()) out.moveTop(area.top());
    return out;
}

void keep_tooltips_on_screen(QApplication& app) {
    if (app.findChild<TooltipKeeper*>(QStringLiteral("kit-tooltip-keeper"), Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new TooltipKeeper(&app));
}

} // namespace nubex::kit
