/*
 * Reads and writes two app-global values, the active repository and the unread count, each in a
 * shared block behind a mutex. A setter changes the block under the lock and then puts the store
 * back into the global stores. Copies of a store share one block, so a copy taken earlier sees the
 * new value too.
 */
#include "workspace/services/stores.h"

#include "framework/stores.h"

namespace nubex::workspace {

std::optional<ActiveLocalRepo> ActiveLocalRepoStore::get(const fw::GlobalStores& stores) {
    const auto store = stores.get<ActiveLocalRepoStore>();
    if (!store) return std::nullopt;
    std::lock_guard lock(store->shared->mutex);
    return store->shared->repo;
}

void ActiveLocalRepoStore::set(fw::GlobalStores& stores, std::optional<ActiveLocalRepo> repo) {
    ActiveLocalRepoStore store = stores.get_or_default<ActiveLocalRepoStore>();
    {
        std::lock_guard lock(store.shared->mutex);
        store.shared->repo = std::move(repo);
    }
    // Done after the lock is released: an observer that reads the value during this call would
    // otherwise block on the same mutex.
    stores.set(std::move(store));
}

std::uint64_t NotificationCountStore::get(const fw::GlobalStores& stores) {
    const auto store = stores.get<NotificationCountStore>();
    if (!store) return 0;
    std::lock_guard lock(store->shared->mutex);
    return store->shared->count;
}

void NotificationCountStore::set(fw::GlobalStores& stores, std::uint64_t count) {
    NotificationCountStore store = stores.get_or_default<NotificationCountStore>();
    {
        std::lock_guard lock(store.shared->mutex);
        store.shared->count = count;
    }
    stores.set(std::move(store));
}

void notification_count::apply_notifications_result(
    fw::GlobalStores& stores, const Result<std::vector<api::GithubNotification>>& result) {
    if (!result) return;
    // Three notifications with two unread store 2; an empty list stores 0.
    std::uint64_t unread = 0;
    for (const auto& n : *result) unread += n.unread ? 1 : 0;
    NotificationCountStore::set(stores, unread);
}

} // namespace nubex::workspace
