#include "git/discover.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"
#include "git/repository.h"

namespace nubex::git {

std::optional<std::string> discover_work_tree(const std::string& start) {
    ensure_libgit2();
    detail::Buf found;
    const int rc = git_repository_discover(found.get(), start.c_str(), 0, nullptr);
    if (rc < 0) {
        git_error_clear();
        return std::nullopt;
    }
    auto repo = open_repository(std::string(found.get()->ptr, found.get()->size));
    if (!repo) return std::nullopt;
    const char* workdir = git_repository_workdir(repo->get());
    if (!workdir) return std::nullopt;
    std::string root(workdir);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

} // namespace nubex::git
