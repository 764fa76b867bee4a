#include "git/detail/worktrees.h"

#include "git/detail/util.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace nubex::git::detail {

namespace fs = std::filesystem;

namespace {

// The first line of a file, without its line end; empty when it cannot be read.
std::string first_line(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

struct OtherWorkTree {
    fs::path git_dir; // its own folder of HEAD, index and operation state
    std::string path; // the work tree, as the user knows it
};

// The work trees of the repository other than the one `repo` opened.
std::vector<OtherWorkTree> other_work_trees(git_repository* repo) {
    std::vector<OtherWorkTree> out;
    const char* own = git_repository_path(repo);
    const char* common_text = git_repository_commondir(repo);
    if (!own || !common_text) return out;
    const fs::path common(common_text);
    // The main work tree, unless the repository is bare: the folder that holds .git, or the
    // configured one.
    if (!same_folder(common, own)) {
        git_repository* raw = nullptr;
        if (git_repository_open_bare(&raw, common.c_str()) == 0) {
            RepositoryPtr main(raw);
            git_config* raw_config = nullptr;
            int bare = 0;
            if (git_repository_config_snapshot(&raw_config, main.get()) == 0) {
                ConfigPtr config(raw_config);
                const char* worktree = nullptr;
                if (git_config_get_bool(&bare, config.get(), "core.bare") < 0) bare = 0;
                std::string path = without_trailing_slashes(common.string());
                if (git_config_get_string(&worktree, config.get(), "core.worktree") == 0 &&
                    worktree)
                    path = fs::absolute(common / worktree).lexically_normal().string();
                else if (path.ends_with("/.git"))
                    path.resize(path.size() - 5);
                if (!bare) out.push_back({common, without_trailing_slashes(path)});
            }
        }
        git_error_clear();
    }
    std::error_code ec;
    for (fs::directory_iterator it(common / "worktrees", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const fs::path dir = it->path();
        if (same_folder(dir, own)) continue;
        // "gitdir" names the linked work tree's .git file.
        const fs::path dot_git = first_line(dir / "gitdir");
        if (dot_git.empty()) continue;
        out.push_back({dir, without_trailing_slashes(dot_git.parent_path().string())});
    }
    return out;
}

} // namespace

std::optional<Error> branch_in_use_elsewhere(git_repository* repo, const std::string& ref_name) {
    constexpr std::string_view HEADS = "refs/heads/";
    if (!ref_name.starts_with(HEADS)) return std::nullopt;
    const std::string name = ref_name.substr(HEADS.size());
    for (const OtherWorkTree& tree : other_work_trees(repo)) {
        if (first_line(tree.git_dir / "HEAD") == "ref: " + ref_name)
            return Error(name + " is already checked out in the worktree at " + tree.path);
        for (const char* state : {"rebase-merge", "rebase-apply"})
            if (first_line(tree.git_dir / state / "head-name") == ref_name)
                return Error(name + " is being rebased in the worktree at " + tree.path);
        if (first_line(tree.git_dir / "BISECT_START") == name)
            return Error(name + " is being bisected in the worktree at " + tree.path);
    }
    return std::nullopt;
}

} // namespace nubex::git::detail
