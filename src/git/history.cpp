#include "git/history.h"

#include "git/detail/pack_objects.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/topo_walk.h"
#include "git/repository.h"

#include <algorithm>

namespace nubex::git {

using namespace detail;

std::optional<std::pair<std::string, std::string>> head_label(git_repository* repo) {
    auto head = head_reference(repo);
    if (!head) return std::nullopt;
    std::string id;
    if (const git_oid* target = git_reference_target(head->get())) {
        id = oid_hex(target);
    } else {
        git_object* raw = nullptr;
        const int rc = git_reference_peel(&raw, head->get(), GIT_OBJECT_COMMIT);
        ObjectPtr obj(raw);
        if (rc < 0) {
            git_error_clear();
            return std::nullopt;
        }
        id = oid_hex(git_object_id(obj.get()));
    }
    std::string label = "HEAD";
    if (git_reference_is_branch(head->get())) {
        auto name = utf8_or_none(git_reference_shorthand(head->get()));
        if (name && !name->empty()) label = "HEAD -> " + *name;
    }
    return std::make_pair(std::move(id), std::move(label));
}

Result<BranchTips> branch_tips(git_repository* repo) {
    BranchTips tips;
    // Local and remote branches in one pass over the references.
    auto walked = detail::for_each_branch(repo, GIT_BRANCH_ALL, [&](const detail::BranchVisit& b) {
        if (!b.name || b.name->empty()) return detail::Visit::Continue;
        if (b.name->size() > 4 && b.name->ends_with("/HEAD")) return detail::Visit::Continue;
        if (const git_oid* target = git_reference_target(b.ref)) tips[oid_hex(target)].push_back(*b.name);
        return detail::Visit::Continue;
    });
    if (!walked) return std::unexpected(walked.error());
    return tips;
}

Result<BranchTips> branch_tips(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    return branch_tips(repo->get());
}

namespace {

// A row's text fields from a commit's summary and author, either of which may be missing or
// not read in the commit's encoding (null when it names none).
void fill_row_text(HistoryCommit& row, const char* summary, const char* author, const char* encoding) {
    auto summary_text = summary ? commit_text(summary, encoding) : std::nullopt;
    row.summary = summary_text ? std::move(*summary_text) : "No commit message";
    auto author_name = author ? commit_text(author, encoding) : std::nullopt;
    row.author = author_name ? std::move(*author_name) : "Unknown";
}

HistoryCommit row_for(const git_oid& id) {
    HistoryCommit row;
    row.id = oid_hex(&id);
    row.short_id = take_chars(row.id, 7);
    return row;
}

// The row of a commit in the plain form, read from the packs; none when libgit2 must read it.
std::optional<HistoryCommit> pack_row(PackObjects& packs, const git_oid& id) {
    auto raw = packs.read_commit(id);
    if (!raw) return std::nullopt;
    auto read = parse_commit_row(*raw);
    if (!read) return std::nullopt;
    HistoryCommit row = row_for(id);
    fill_row_text(row, read->summary.c_str(), read->author.c_str(), read->encoding ? read->encoding->c_str() : nullptr);
    row.parents.reserve(read->parents.size());
    for (const git_oid& parent : read->parents) row.parents.push_back(oid_hex(&parent));
    return row;
}

// The row of a commit through libgit2; none when it cannot be read.
std::optional<HistoryCommit> libgit2_row(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    const int rc = git_commit_lookup(&raw, repo, &id);
    CommitPtr commit(raw);
    if (rc < 0) {
        git_error_clear();
        return std::nullopt;
    }
    HistoryCommit row = row_for(id);
    const git_signature* signature = git_commit_author(commit.get());
    fill_row_text(row, git_commit_summary(commit.get()), signature ? signature->name : nullptr,
                  git_commit_message_encoding(commit.get()));
    const unsigned parents = git_commit_parentcount(commit.get());
    for (unsigned p = 0; p < parents; ++p) row.parents.push_back(oid_hex(git_commit_parent_id(commit.get(), p)));
    return row;
}

// The rows of the first `limit` commits the walk gives, read from the packs where they can be
// (see pack_objects.h), through libgit2 otherwise. A commit that cannot be read has no row but
// is one of the `limit`, so the rows never reach further back than `limit` commits.
Result<std::vector<HistoryCommit>> read_rows(git_repository* repo, TopoWalk& walk, const BranchTips& tips,
                                             uint64_t limit) {
    std::vector<HistoryCommit> rows;
    PackObjects packs(std::filesystem::path(git_repository_commondir(repo)) / "objects");
    rows.reserve(static_cast<size_t>(std::min<uint64_t>(limit, 4096)));
    for (uint64_t walked = 0; walked < limit; ++walked) {
        auto next = walk.next();
        if (!next) return std::unexpected(next.error());
        if (!*next) break;
        std::optional<HistoryCommit> row = pack_row(packs, **next);
        if (!row) row = libgit2_row(repo, **next);
        if (!row) continue;
        if (auto it = tips.find(row->id); it != tips.end()) {
            row->labels = it->second;
            std::sort(row->labels.begin(), row->labels.end());
            row->labels.erase(std::unique(row->labels.begin(), row->labels.end()), row->labels.end());
        }
        rows.push_back(std::move(*row));
    }
    return rows;
}

} // namespace

Result<std::vector<HistoryCommit>> list_history(const std::string& repo_path, uint64_t limit) {
    std::vector<HistoryCommit> rows;
    if (limit == 0) return rows;
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto tips = branch_tips(repo->get());
    if (!tips) return std::unexpected(tips.error());
    auto head = head_label(repo->get());
    if (!head) return rows;
    git_oid head_id;
    if (git_oid_fromstr(&head_id, head->first.c_str()) < 0) {
        git_error_clear();
        return rows;
    }
    // A HEAD whose commit cannot be read is a failure, not an empty history; commits missing
    // further down (a shallow clone's boundary) only end the walk there.
    if (auto commit = lookup_commit(repo->get(), &head_id); !commit)
        return std::unexpected(commit.error().context("read HEAD commit"));
    // HEAD's label joins the labels of its commit; the branch it names keeps its own label too,
    // so a branch's label is on its tip whether HEAD is there or not.
    (*tips)[head->first].push_back(head->second);

    return with_commit_graph(repo->get(), [&](std::optional<CommitGraph> graph) -> Result<std::vector<HistoryCommit>> {
        TopoWalk walk(repo->get(), std::move(graph));
        if (auto started = walk.start(head_id); !started) return std::unexpected(started.error());
        return read_rows(repo->get(), walk, *tips, limit);
    });
}

Result<HistoryRefLabels> history_ref_labels(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    HistoryRefLabels out;
    if (auto head = head_label(repo->get())) {
        out.head_id = head->first;
        out.head_label = head->second;
    }
    auto tips = branch_tips(repo->get());
    if (!tips) return std::unexpected(tips.error());
    for (const auto& [id, names] : *tips)
        out.branch_names.insert(out.branch_names.end(), names.begin(), names.end());
    std::sort(out.branch_names.begin(), out.branch_names.end());
    out.branch_names.erase(std::unique(out.branch_names.begin(), out.branch_names.end()),
                           out.branch_names.end());
    return out;
}

} // namespace nubex::git
