#include "kit/notification.h"

#include "kit/button.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/theme.h"

#include "framework/executor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace nubex::kit {

namespace {

QString icon_for(NotificationKind kind) {
    switch (kind) {
    case NotificationKind::Info: return QStringLiteral("icons/info.svg");
    case NotificationKind::Success: return QStringLiteral("icons/circle-check.svg");
    case NotificationKind::Warning: return QStringLiteral("icons/triangle-alert.svg");
    case NotificationKind::Error: return QStringLiteral("icons/circle-x.svg");
    }
    return QStringLiteral("icons/info.svg");
}

// A role, not a colour: the icon follows a switch between light and dark.
Hsla ThemeColors::*color_role_for(NotificationKind kind) {
    switch (kind) {
    case NotificationKind::Info: return &ThemeColors::info;
    case NotificationKind::Success: return &ThemeColors::success;
    case NotificationKind::Warning: return &ThemeColors::warning;
    case NotificationKind::Error: return &ThemeColors::danger;
    }
    return &ThemeColors::info;
}

// The card's background and border, in the colours of the theme now.
void style_card(QFrame& view) {
    const auto& t = Theme::global();
    set_style_sheet(view, QStringLiteral("QFrame#notification { background: %1; border: 1px solid %2;"
                                         " border-radius: %3px; }")
                              .arg(t.colors().popover.css(), t.colors().border.css(),
                                   QString::number(t.radius_lg())));
}

// A click on a notification's buttons leaves the keyboard focus in the page, whose keys then
// still work; Tab still reaches them.
void keep_focus_on_click(QWidget* widget) {
    const auto buttons = widget->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) button->setFocusPolicy(Qt::TabFocus);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setFocusPolicy(Qt::TabFocus);
}

} // namespace

NotificationList::NotificationList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notification-list"));
    hide();
}

void NotificationList::set_area(const QRect& area) {
    area_ = area;
    relayout();
}

void NotificationList::set_keep_clear(std::function<std::vector<QRect>()> controls) {
    keep_clear_ = std::move(controls);
    relayout();
}

void NotificationList::place() {
    if (!items_.empty()) relayout();
}

QString NotificationList::push(Notification notification) {
    if (notification.id.isEmpty()) {
        notification.id = QStringLiteral("notification-%1").arg(next_id_++);
    }
    remove(notification.id);
    Item item{notification.id, build_view(notification)};
    if (notification.auto_hide) {
        // The view is the job's context: a notification replaced or closed before its time
        // takes its pending hide with it.
        QFrame* view = item.view;
        fw::executor().post_delayed(*notification.auto_hide, view, [this, view, id = item.id] {
            if (find(id) == view) remove(id);
        });
    }
    items_.push_back(std::move(item));
    relayout();
    Q_EMIT changed();
    return notification.id;
}

bool NotificationList::remove(const QString& id) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
    if (it == items_.end()) return false;
    QFrame* view = it->view;
    const QWidget* focus = QApplication::focusWidget();
    const bool had_focus = focus && (focus == view || view->isAncestorOf(focus));
    items_.erase(it);
    // The view may be the sender of the click that removes it: delete it later.
    view->hide();
    view->deleteLater();
    relayout();
    if (had_focus) Q_EMIT focus_released();
    Q_EMIT changed();
    return true;
}

void NotificationList::clear() {
    while (!items_.empty()) remove(items_.front().id);
}

QStringList NotificationList::ids() const {
    QStringList out;
    for (const auto& i : items_) out << i.id;
    return out;
}

QFrame* NotificationList::find(const QString& id) const {
    for (const auto& i : items_) {
        if (i.id == id) return i.view;
    }
    return nullptr;
}

QRect NotificationList::free_spot(const QRect& area, const QSize& size) const {
    const QRect corner(area.right() + 1 - size.width(), area.bottom() + 1 - size.height(), size.width(),
                       size.height());
    if (!keep_clear_) return corner;
    const std::vector<QRect> controls = keep_clear_();
    const auto is_free = [&](const QRect& spot) {
        return std::none_of(controls.begin(), controls.end(), [&](const QRect& c) { return c.intersects(spot); });
    };
    // Where it is now, when that is still free in the same area: a column does not jump about
    // under the reader. Another area (the window resized, a sheet opened or closed) places it
    // anew, from the corner, rather than leaving it where the corner used to be.
    if (isVisible() && placed_in_ == area && geometry().size() == size && is_free(geometry()))
        return geometry();
    const int step = Theme::global().rem_px(0.5);
    for (int y = corner.y(); y >= area.y(); y -= step) {
        for (int x = corner.x(); x >= area.x(); x -= step) {
            const QRect spot(QPoint(x, y), size);
            if (is_free(spot)) return spot;
        }
    }
    return corner;
}

void NotificationList::relayout() {
    if (items_.empty()) {
        hide();
        return;
    }
    const auto& t = Theme::global();
    const int width = t.rem_px(22);
    const int gap = t.rem_px(0.5);
    const int margin = t.rem_px(1);
    const QRect whole = parentWidget() ? parentWidget()->rect() : rect();
    QRect area = area_ ? *area_ : whole;
    // An area too narrow for the column (beside a sheet that leaves little of the window) gives
    // way to the whole window: the column shows whole, over the sheet, rather than cut at the
    // window's edge.
    if (area.width() < width + 2 * margin) area = whole;
    const int room = std::max(0, area.height() - 2 * margin);
    // The newest is nearest the corner; older ones stack above it while they fit whole, so a
    // text is never squeezed into fewer lines than it needs.
    std::vector<int> heights(items_.size(), 0);
    std::size_t first_shown = items_.size();
    int total = 0;
    for (std::size_t i = items_.size(); i-- > 0;) {
        QFrame* view = items_[i].view;
        view->ensurePolished();
        const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
        const int needed = total + (total > 0 ? gap : 0) + height;
        if (first_shown != items_.size() && needed > room) break;
        heights[i] = height;
        total = needed;
        first_shown = i;
    }
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    setGeometry(free_spot(inner, QSize(width, total)));
    placed_in_ = inner;
    int y = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QFrame* view = items_[i].view;
        if (i < first_shown) {
            view->hide();
            continue;
        }
        view->setGeometry(0, y, width, heights[i]);
        view->show();
        y += heights[i] + gap;
    }
    show();
    raise();
}

QFrame* NotificationList::build_view(const Notification& n) {
    const auto& t = Theme::global();
    auto* view = new QFrame(this);
    view->setObjectName(QStringLiteral("notification"));
    view->setProperty("notification_id", n.id);
    view->setFixedWidth(t.rem_px(22));
    // A notification may stay across a switch between light and dark: its card follows.
    style_card(*view);
    connect(&Theme::global(), &Theme::changed, view, [view] { style_card(*view); });
    auto* row = new QHBoxLayout(view);
    const int pad = t.rem_px(0.75);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(t.rem_px(0.5));
    auto* icon = new Icon(icon_for(n.kind), view);
    icon->setObjectName(QStringLiteral("notification-icon"));
    icon->set_color_role(color_role_for(n.kind));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(t.rem_px(0.25));
    if (!n.title.isEmpty()) {
        // A long name in the text (a file that failed to stage) wraps instead of being cut.
        auto* title = new Label(breakable_anywhere(n.title), view);
        title->setObjectName(QStringLiteral("notification-title"));
        title->set_bold(true);
        title->set_color_role(&ThemeColors::popover_foreground);
        title->setWordWrap(true);
        column->addWidget(title);
    }
    if (!n.message.isEmpty()) {
        auto* message = new Label(breakable_anywhere(n.message), view);
        message->setObjectName(QStringLiteral("notification-message"));
        message->setWordWrap(true);
        message->set_color_role(&ThemeColors::muted_foreground);
        column->addWidget(message);
    }
    if (n.content) {
        if (QWidget* extra = n.content(view)) {
            extra->setParent(view);
            // Aligned, a control of fixed width (a button) keeps its own width without capping
            // the column's, which the text beside the icon needs whole.
            column->addWidget(extra, 0, Qt::AlignLeft);
            keep_focus_on_click(extra);
        }
    }
    row->addLayout(column, 1);
    auto* close = new Button({}, view);
    close->setObjectName(QStringLiteral("notification-close"));
    close->set_icon_path(QStringLiteral("icons/x.svg"));
    close->set_variant(ButtonVariant::Ghost);
    close->set_button_size(ButtonSize::XSmall);
    close->set_tooltip(QStringLiteral("Close"));
    keep_focus_on_click(close);
    connect(close, &Button::clicked, this, [this, id = n.id] { remove(id); });
    row->addWidget(close, 0, Qt::AlignTop);
    return view;
}

} // namespace nubex::kit
