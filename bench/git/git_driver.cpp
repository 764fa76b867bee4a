// One read of the Git layer as a whole process, for timing against the git command that gives
// the same answer (start-up, repository opening and output included on both sides), and for
// comparing the answers themselves:
//
//   nubex_git_driver status REPO          like git status --porcelain -uall (one line a path)
//   nubex_git_driver history REPO N       like git log --topo-order -N --format='%H %P'
//   nubex_git_driver unpushed REPO        whether HEAD's branch has commits no remote branch holds
//   nubex_git_driver branch REPO          like git rev-list --left-right --count HEAD...@{upstream}
//   nubex_git_driver graph REPO none|default|levels   puts that commit-graph in place: none, the
//                                         one git writes by default, or topological levels only
//   nubex_git_driver build-large project|topics|scale   builds a cached benchmark repository,
//                                         prints its path

#include "git/branches.h"
#include "git/history.h"
#include "git/remote_repository.h"
#include "git/status.h"

#include "../common/large_repo_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace nubex;

const char* kind_name(git::ChangeKind kind) {
    switch (kind) {
    case git::ChangeKind::Added: return "added";
    case git::ChangeKind::Modified: return "modified";
    case git::ChangeKind::Deleted: return "deleted";
    case git::ChangeKind::Renamed: return "renamed";
    case git::ChangeKind::TypeChange: return "typechange";
    case git::ChangeKind::Untracked: return "untracked";
    case git::ChangeKind::Conflicted: return "conflicted";
    }
    return "?";
}

const char* stage_name(git::StageState stage) {
    switch (stage) {
    case git::StageState::Staged: return "staged";
    case git::StageState::Unstaged: return "unstaged";
    case git::StageState::Both: return "both";
    }
    return "?";
}

int failed(const Error& error) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return 1;
}

int usage() {
    std::fprintf(stderr, "usage: nubex_git_driver status|history|unpushed|branch REPO [N] | graph REPO "
                         "none|default|levels | build-large project|topics|scale\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string repo = argv[2];
    if (command == "status") {
        auto entries = git::list_status_entries(repo);
        if (!entries) return failed(entries.error());
        for (const auto& e : *entries) {
            std::printf("%s %s %s%s%s\n", stage_name(e.stage), kind_name(e.kind), e.path.c_str(),
                        e.old_path ? " <- " : "", e.old_path ? e.old_path->c_str() : "");
        }
        return 0;
    }
    if (command == "history" && argc == 4) {
        auto rows = git::list_history(repo, std::strtoull(argv[3], nullptr, 10));
        if (!rows) return failed(rows.error());
        for (const auto& row : *rows) {
            std::string line = row.id;
            for (const auto& parent : row.parents) line += " " + parent;
            std::printf("%s\n", line.c_str());
        }
        return 0;
    }
    if (command == "unpushed") {
        auto unpushed = git::has_unpushed_commits(repo);
        if (!unpushed) return failed(unpushed.error());
        std::printf("%s\n", *unpushed ? "true" : "false");
        return 0;
    }
    if (command == "branch") {
        auto head = git::head_branch_status(repo);
        if (!head) return failed(head.error());
        std::printf("%s %llu %llu %s\n", head->branch.c_str(), static_cast<unsigned long long>(head->ahead),
                    static_cast<unsigned long long>(head->behind), head->has_upstream ? "upstream" : "no-upstream");
        return 0;
    }
    if (command == "build-large") {
        // The benchmarks' shapes, by name, so a repository can be built before timing anything.
        std::optional<nubex::bench::LargeRepoShape> shape;
        if (repo == "project") shape = nubex::bench::project_repo_shape();
        if (repo == "topics") shape = nubex::bench::topics_repo_shape();
        if (repo == "scale") shape = nubex::bench::scale_repo_shape();
        if (!shape) return usage();
        std::printf("%s\n", nubex::bench::large_repo(*shape).c_str());
        return 0;
    }
    if (command == "graph" && argc == 4) {
        using nubex::bench::CommitGraphKind;
        const std::string kind = argv[3];
        std::optional<CommitGraphKind> graph;
        if (kind == "none") graph = CommitGraphKind::None;
        if (kind == "default") graph = CommitGraphKind::Default;
        if (kind == "levels") graph = CommitGraphKind::Levels;
        if (!graph) return usage();
        nubex::bench::use_commit_graph(repo, *graph);
        return 0;
    }
    return usage();
}
