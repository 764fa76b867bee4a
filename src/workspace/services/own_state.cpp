#include "workspace/services/own_state.h"

#include <system_error>

#include "core/storage_error.h"
#include "framework/executor.h"
#include "framework/stores.h"
#include "framework/strings.h"
#include "workspace/config/config.h"

namespace nubex::workspace {

namespace {

struct Wording {
    const char* id;
    const char* title;
    const char* verb;  // "save … in" or "remove … from", before the place
    const char* after; // what it means for the user
};

Wording wording(OwnState what) {
    switch (what) {
    case OwnState::Changes:
        return {"unsaved-changes", "Changes not saved", "save your changes in",
                "They stay in effect until you quit; Nubex tries again with your next change "
                "and when you quit."};
    case OwnState::Update:
        return {"unsaved-update", "Update not downloaded", "save the update in",
                "Download it again once Nubex can write there."};
    case OwnState::CrashReport:
        return {"unsaved-crash-report", "Crash report not removed", "remove the crash report from",
                "It will be offered again at the next start."};
    case OwnState::LinkHandler:
        return {"unsaved-link-handler", "Links not set up", "save the link handler in",
                "Sign-in and other links from the browser may not open Nubex."};
    case OwnState::SignIn:
        return {"unsaved-sign-in", "Sign-in not saved", "save your sign-in in",
                "You stay signed in until you quit."};
    case OwnState::SignOut:
        return {"unsaved-sign-out", "Sign-in not removed", "remove your sign-in from",
                "The next start may sign you in again."};
    }
    return wording(OwnState::Changes);
}

QString notice_id(OwnState what) {
    return QString::fromLatin1(wording(what).id);
}

} // namespace

std::string unsaved_reason(const Error& error) {
    if (error.has_kind(storage_error::DISK_FULL_KIND)) return "the disk is full";
    if (error.has_kind(storage_error::READ_ONLY_KIND)) return "the folder is read-only";
    if (error.has_kind(storage_error::NOT_PERMITTED_KIND)) return "Nubex may not write there";
    const Error* lowest = &error;
    while (lowest->cause())
        lowest = lowest->cause();
    return lowest->message();
}

Notice unsaved_notice(OwnState what, const std::string& place, const Error& error) {
    const Wording w = wording(what);
    std::string message = std::string("Couldn't ") + w.verb + " " + place + ": " +
                          unsaved_reason(error) + ". " + w.after;
    return {notice_id(what), QString::fromUtf8(w.title), fw::to_qstring(message), {}};
}

std::string settings_folder() {
    std::error_code ec;
    auto file = std::filesystem::absolute(config::database_path(), ec);
    if (ec) file = config::database_path();
    return file.parent_path().string();
}

Status OwnStateWrites::save(std::string key, std::function<Status()> write) {
    std::lock_guard lock(writing_);
    std::erase_if(kept_, [&key](const Kept& kept) { return kept.key == key; });
    // The writes kept from before go first, so each thing's newest write is still the last.
    std::optional<Error> failure = run_kept();
    Status done = write();
    if (!done) {
        failure = done.error();
        kept_.push_back({std::move(key), std::move(write)});
    }
    settle(std::move(failure));
    return done;
}

void OwnStateWrites::save_unsaved() {
    std::lock_guard lock(writing_);
    if (kept_.empty()) return;
    settle(run_kept());
}

bool OwnStateWrites::has_unsaved() const {
    std::lock_guard lock(writing_);
    return !kept_.empty();
}

std::optional<Error> OwnStateWrites::run_kept() {
    while (!kept_.empty()) {
        Status again = kept_.front().write();
        // The place still refuses: the rest wait for the next write.
        if (!again) return std::move(again).error();
        kept_.pop_front();
    }
    return std::nullopt;
}

void OwnStateWrites::settle(std::optional<Error> failure) {
    if (failure) {
        queue({OwnState::Changes, unsaved_notice(OwnState::Changes, settings_folder(), *failure)});
    } else if (kept_.empty()) {
        queue({OwnState::Changes, std::nullopt});
    }
}

void OwnStateWrites::report(OwnState what, const std::string& place, const Status& outcome) {
    if (outcome)
        queue({what, std::nullopt});
    else
        queue({what, unsaved_notice(what, place, outcome.error())});
}

void OwnStateWrites::queue(Event event) {
    {
        std::lock_guard lock(events_mutex_);
        events_.push_back(std::move(event));
    }
    // Nothing is posted before there is a board: a write made while the program starts, before
    // the application object exists, leaves its notice for the window.
    if (has_board_) post_delivery();
}

void OwnStateWrites::post_delivery() {
    // On the UI thread, which alone touches the board, after the update now running: a board
    // set while the window is being built has its view connected by then.
    fw::executor().post(nullptr, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->deliver();
    });
}

void OwnStateWrites::set_board(NoticeBoard* board) {
    board_ = board;
    has_board_ = board != nullptr;
    post_delivery();
}

void OwnStateWrites::deliver() {
    if (!board_) return; // they wait for the board
    std::vector<Event> events;
    {
        std::lock_guard lock(events_mutex_);
        events.swap(events_);
    }
    for (auto& event : events) {
        if (!event.notice) {
            if (said_.erase(event.what) > 0) board_->withdraw(notice_id(event.what));
            continue;
        }
        // Said already, and nothing has been saved since: a burst of failures says it once.
        auto it = said_.find(event.what);
        if (it != said_.end() && it->second == event.notice->message) continue;
        said_[event.what] = event.notice->message;
        board_->post(*event.notice);
    }
}

std::shared_ptr<OwnStateWrites> OwnStateStore::of(fw::GlobalStores& stores) {
    if (auto store = stores.get<OwnStateStore>(); store && store->writes) return store->writes;
    auto writes = std::make_shared<OwnStateWrites>();
    stores.set(OwnStateStore{writes});
    return writes;
}

Status record_recent_repository(OwnStateWrites& writes, std::string path) {
    std::string key = "recent:" + path;
    return writes.save(std::move(key),
                       [path = std::move(path)] { return config::record_recent_repository(path); });
}

void record_recent_repository(fw::GlobalStores& stores, std::string path) {
    (void)record_recent_repository(*OwnStateStore::of(stores), std::move(path));
}

void save_own_state(fw::GlobalStores& stores, std::string key, std::function<Status()> write) {
    (void)OwnStateStore::of(stores)->save(std::move(key), std::move(write));
}

} // namespace nubex::workspace
