#pragma once

// Writes of the program's own state: the settings database (the settings row, shortcut
// overrides, pins, the recent list, the saved tabs) and what the program keeps beside it (the
// downloaded update, the pending crash report, the desktop's link handler, the sign-in). None
// fails without a word: the window says once, in plain words, what could not be saved where and
// why; what was changed stays in effect for the run.

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

#include "core/error.h"
#include "workspace/services/notices.h"

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace {

// What a failed write was keeping; each has a notice of its own.
enum class OwnState {
    Changes,     // the settings database
    Update,      // the downloaded update package
    CrashReport, // removing the crash report that was sent or dismissed
    LinkHandler, // the desktop entry that hands the program's links to it
    SignIn,      // the session in the system's credential store
    SignOut,     // removing it from there
};

// The reason of a failed write in plain words: "the disk is full", "the folder is read-only",
// "Nubex may not write there", else the lowest cause's own text.
std::string unsaved_reason(const Error& error);

// The notice saying that `what` could not be written to `place` (a folder, or the system's
// keyring) and why.
Notice unsaved_notice(OwnState what, const std::string& place, const Error& error);

// The folder of the settings database, absolute.
std::string settings_folder();

// App-global (`OwnStateStore`). Writes of the settings database go through `save`: a write that
// fails is kept, and every later write first runs those kept (oldest first), so what could not
// be saved is saved by the first write that gets through; a newer write of the same thing
// replaces the kept one. Notices go to the window's board from the UI thread, whatever thread
// wrote: a burst of writes failing the same way says it once, a different failure says it
// again, and once nothing is left unsaved the notice is taken back.
class OwnStateWrites final : public std::enable_shared_from_this<OwnStateWrites> {
  public:
    // Runs `write` on the calling thread after the kept ones; `key` names what it stores
    // ("settings", "pin:owner/name"). Any thread; writes run one at a time.
    Status save(std::string key, std::function<Status()> write);
    // Runs the kept writes once more (when the program quits). Any thread.
    void save_unsaved();
    bool has_unsaved() const;

    // The outcome of a write that is not kept for later (a download, a removal, the keyring):
    // a failure is said, a success takes back what was said of `what`. Any thread.
    void report(OwnState what, const std::string& place, const Status& outcome);

    // UI thread: the board the notices go to, from the next turn of the event loop on; those
    // said before wait for it.
    void set_board(NoticeBoard* board);

  private:
    struct Kept {
        std::string key;
        std::function<Status()> write;
    };
    struct Event {
        OwnState what;
        std::optional<Notice> notice; // none: take back what was said of `what`
    };

    // Runs the kept writes in order until one fails; that one's failure, or none.
    std::optional<Error> run_kept();
    void settle(std::optional<Error> failure);
    void queue(Event event);
    void post_delivery();
    void deliver();

    mutable std::mutex writing_;
    std::deque<Kept> kept_;

    std::mutex events_mutex_;
    std::vector<Event> events_;

    std::atomic<bool> has_board_{false};
    // UI thread only.
    QPointer<NoticeBoard> board_;
    std::map<OwnState, QString> said_;
};

struct OwnStateStore {
    std::shared_ptr<OwnStateWrites> writes;

    // The program's writes, made on first use. UI thread.
    static std::shared_ptr<OwnStateWrites> of(fw::GlobalStores& stores);
};

// Puts `path` first in the recent list through `writes`.
Status record_recent_repository(OwnStateWrites& writes, std::string path);
// The same on the UI thread, through the program's writes.
void record_recent_repository(fw::GlobalStores& stores, std::string path);

// `OwnStateStore::of(stores)->save(...)` on the UI thread, for a caller that has nothing more
// to do with the outcome.
void save_own_state(fw::GlobalStores& stores, std::string key, std::function<Status()> write);

} // namespace nubex::workspace
