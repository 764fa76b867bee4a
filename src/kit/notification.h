#pragma once

#include <QFrame>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace nubex::kit {

enum class NotificationKind { Info, Success, Warning, Error };

// What a page pushes into a window. Notifications are addressed by identity: pushing one with
// the identity of a notification still shown replaces it.
struct Notification {
    static constexpr std::chrono::milliseconds DEFAULT_AUTO_HIDE{5000};

    // Empty: the list gives it a fresh identity of its own.
    QString id;
    NotificationKind kind = NotificationKind::Info;
    QString title;
    QString message;
    // Builds extra content (buttons, say) under the message; the list owns what it returns.
    std::function<QWidget*(QWidget* parent)> content;
    // Hides the notification after this long; nothing keeps it until closed.
    std::optional<std::chrono::milliseconds> auto_hide = DEFAULT_AUTO_HIDE;
};

// The notification layer: a column over the area the root gives it, in its bottom-right corner
// unless that would cover a control the owner names (`set_keep_clear`); then in the free spot
// nearest the bottom edge, and nearest the right edge along it. Each notification shows its
// whole text; when the column would grow taller than the area, the oldest wait hidden until
// there is room again. A click on a notification's buttons leaves the keyboard focus where it
// was, and a notification that goes while it holds the focus hands it back (`focus_released`).
// Auto-hide runs on the framework's executor, so tests drive it with the manual executor's
// clock.
class NotificationList : public QWidget {
    Q_OBJECT
public:
    explicit NotificationList(QWidget* parent = nullptr);

    // Where the column may go, in the parent's coordinates (the parent's whole area until set).
    void set_area(const QRect& area);
    // The rectangles (in the parent's coordinates) the column should not cover, asked for each
    // time it is placed.
    void set_keep_clear(std::function<std::vector<QRect>()> controls);
    // Places the column again; it stays where it is while that covers none of the controls and
    // the area is the same.
    void place();

    // Shows `notification` (replacing one with the same identity) and returns its identity.
    QString push(Notification notification);
    // Removes the notification with this identity; false when none is shown.
    bool remove(const QString& id);
    void clear();
    int count() const { return static_cast<int>(items_.size()); }
    // Identities, oldest first.
    QStringList ids() const;
    // The widget showing the notification, or null.
    QFrame* find(const QString& id) const;

Q_SIGNALS:
    void changed();
    // A notification went while the keyboard focus was in it.
    void focus_released();

private:
    struct Item {
        QString id;
        QFrame* view;
    };

    QFrame* build_view(const Notification& n);
    void relayout();
    // Where a column of `size` goes in `area`: see the class comment.
    QRect free_spot(const QRect& area, const QSize& size) const;

    std::vector<Item> items_;
    std::optional<QRect> area_;
    // The area the column was last placed in.
    std::optional<QRect> placed_in_;
    std::function<std::vector<QRect>()> keep_clear_;
    quint64 next_id_ = 1;
};

} // namespace nubex::kit
