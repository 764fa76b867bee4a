#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/records/notifications.h"
#include "core/error.h"

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace {

// What the Git page tells other pages about the repository it shows.
struct ActiveLocalRepo {
    std::string repo_path;
    std::optional<std::string> branch;
    std::optional<std::string> github_owner;
    std::optional<std::string> github_repo;
    std::optional<std::string> head_sha;
    bool has_changes = false;
    bool operator==(const ActiveLocalRepo&) const = default;
};

// App-global: the active local repository, shared behind a lock so pool work can read it.
struct ActiveLocalRepoStore {
    struct Shared {
        std::mutex mutex;
        std::optional<ActiveLocalRepo> repo;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    static std::optional<ActiveLocalRepo> get(const fw::GlobalStores& stores);
    static void set(fw::GlobalStores& stores, std::optional<ActiveLocalRepo> repo);
};

// App-global: the unread notification count shown in the title bar.
struct NotificationCountStore {
    struct Shared {
        std::mutex mutex;
        std::uint64_t count = 0;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    static std::uint64_t get(const fw::GlobalStores& stores);
    // Stores the count and re-installs the store so the title bar redraws.
    static void set(fw::GlobalStores& stores, std::uint64_t count);
};

namespace notification_count {
// A list of notifications sets the count to its unread entries; an error changes nothing.
void apply_notifications_result(fw::GlobalStores& stores,
                                const Result<std::vector<api::GithubNotification>>& result);
} // namespace notification_count

} // namespace nubex::workspace
