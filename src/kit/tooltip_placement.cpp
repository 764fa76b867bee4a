#include "kit/tooltip_placement.h"

#include <QApplication>
#include <QCursor>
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
        QScreen* screen = QGuiApplication::screenAt(tip->frameGeometry().center());
        if (!screen) screen = tip->screen();
        if (!screen) return;
        const QRect area = tooltip_area(screen->availableGeometry(), window_of(tip));
        busy_ = true;
        if (auto* label = qobject_cast<QLabel*>(tip))
            fit_text(*label, area.width() - (tip->frameGeometry().width() - tip->width()));
        // Placed by its outer edges: `move` places the frame, where a platform draws one.
        const QRect outer = tip->frameGeometry();
        QRect placed = tooltip_rect_inside(outer, area);
        // Moved up over the pointer, it would hide what it describes and go as the pointer
        // enters it: it goes above the pointer instead.
        const QPoint pointer = QCursor::pos();
        if (placed != outer && placed.contains(pointer)) {
            placed.moveBottom(pointer.y() - 4);
            if (placed.top() < area.top()) placed.moveTop(area.top());
        }
        if (placed.topLeft() != outer.topLeft()) tip->move(placed.topLeft());
        busy_ = false;
    }

    // The text keeps one line while that fits in `room` (the platform wraps rich text, such as a
    // tooltip with its key, into a narrow block however short it is); wider, it wraps at `room`.
    static void fit_text(QLabel& label, int room) {
        label.setWordWrap(false);
        const QSize line = label.sizeHint();
        if (line.width() <= room) {
            if (label.size() != line) label.resize(line);
            return;
        }
        label.setWordWrap(true);
        const int height = label.heightForWidth(room);
        label.resize(room, height > 0 ? height : label.height());
    }

    // The window of the widget that shows the tooltip: the platform parents the tooltip to that
    // widget where it can; where it cannot, the tooltip belongs to the active window.
    static QRect window_of(const QWidget* tip) {
        const QWidget* owner = tip->parentWidget() ? tip->parentWidget()->window()
                                                   : QApplication::activeWindow();
        if (!owner || !owner->isVisible()) return {};
        return owner->geometry();
    }

    bool busy_ = false;
};

} // namespace

QRect tooltip_area(const QRect& screen, const QRect& window) {
    const QRect both = screen.intersected(window);
    return both.isEmpty() ? screen : both;
}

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
