#pragma once

// Notices that parts of the program without a view of their own (a page's model, a task) ask
// the window to show, such as an address no browser could be opened for.

#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw

namespace nubex::workspace {

struct Notice {
    QString id; // a notice with the id of one still shown replaces it
    QString title;
    QString message;
    QString copy_text; // offered by a "Copy address" button when not empty
};

// The window's notice board: the root view installs one (`NoticeBoardHandle`) and shows what is
// posted to it until the user closes it. UI thread only.
class NoticeBoard final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void post(const Notice& notice) { Q_EMIT posted(notice); }
    // Takes the notice with this id away, when it is still shown.
    void withdraw(const QString& id) { Q_EMIT withdrawn(id); }

Q_SIGNALS:
    void posted(const nubex::workspace::Notice& notice);
    void withdrawn(const QString& id);
};

// App-global: the installed board; a notice goes nowhere while there is none.
struct NoticeBoardHandle {
    QPointer<NoticeBoard> board;
    static void post(const fw::GlobalStores& stores, const Notice& notice);
};

inline constexpr const char* BROWSER_NOTICE_ID = "browser-not-opened";

// Opens `url` in the system browser. When that fails, posts a notice naming the address so the
// user can open it by hand, and returns false.
bool open_in_browser(const fw::GlobalStores& stores, fw::PlatformServices& platform,
                     const std::string& url);

} // namespace nubex::workspace
