/*
 * Turns the API's pull request records into the plain values the Changes tab works with. Changed
 * files become shared records keyed by path, which the lookup, the comment counts and the tree
 * listing take as input. Review comments are indexed by id, and thread roots and diff anchors are
 * found by following reply links through that index. For the tree, paths are gathered, filtered
 * and then nested, each step taking the kind of list the one before returns. Functions share no
 * state between calls, and only path_inside_clone touches the file system.
 */
#include "workspace/github_pr_page/changes_types.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/relative_time.h"
#include "core/text_case.h"
#include "core/utf8.h"

namespace nubex::workspace::github_pr_page {

namespace fs = std::filesystem;

GithubPrFileStatus parse_file_status(std::string_view status) {
    const std::string s = text_case::to_lower_ascii(utf8::trim_whitespace(status));
    if (s == "added") return GithubPrFileStatus::Added;
    if (s == "removed" || s == "deleted") return GithubPrFileStatus::Removed;
    if (s == "renamed") return GithubPrFileStatus::Renamed;
    // An unlisted status such as "copied" ends here, so file_read_paths reads both versions at the
    // same path.
    return GithubPrFileStatus::Modified;
}

std::string changed_file_path(const api::GithubPullRequestFile& record) {
    return record.filename.empty() ? "unknown" : record.filename;
}

ChangedFiles
changed_files_from(const std::map<std::string, api::GithubPullRequestFile, std::less<>>& files) {
    ChangedFiles out;
    out.reserve(files.size());
    for (const auto& [key, record] : files) {
        auto file = std::make_shared<GithubPrChangedFile>();
        file->path = changed_file_path(record);
        file->status = parse_file_status(record.status);
        // An old name on a record that is not a rename is dropped, so file_entry_by_path cannot
        // match the file by it.
        if (file->status == GithubPrFileStatus::Renamed) file->previous_path = record.previous_filename;
        std::string path = file->path;
        // The key is the record's own path, not the input's key. The input is walked in key order,
        // so when two records give the same path, the one with the greater key stays.
        out.insert_or_assign(std::move(path), std::move(file));
    }
    return out;
}

ChangedFile file_entry_by_path(const ChangedFiles& files, std::string_view path) {
    if (const auto it = files.find(std::string(path)); it != files.end()) return it->second;
    // Reached only when no current path matches, so a file now at this path beats one renamed away
    // from it. The map has no fixed order: if two files share an old name, either may be returned.
    // A file without a previous path never matches, not even an empty `path`.
    for (const auto& [key, file] : files)
        if (file->previous_path == path) return file;
    return nullptr;
}

std::optional<GithubPrFileSources>
file_source_refs(const std::optional<api::GithubPullRequestDetails>& details,
                 const std::optional<std::string>& selected_commit, const CommitsBySha& commits) {
    if (!details) return std::nullopt;
    const auto trimmed = [](std::string_view s) { return std::string(utf8::trim_whitespace(s)); };
    const api::GithubRepository& base_repo = details->repository;
    // value_or returns a new object here, and binding it to a const reference keeps it alive until
    // the function returns.
    const api::GithubRepository& head_repo = details->head_repository.value_or(base_repo);
    GithubPrFileSources s;
    const auto commit =
        selected_commit ? commits.find(*selected_commit) : commits.end();
    // A selected sha that is not in `commits` also lands here, so the result is the sources for
    // all changes, not none.
    if (commit == commits.end()) {
        s.base_owner = base_repo.owner;
        s.base_repo = base_repo.repo;
        s.base_ref = trimmed(details->merge_base_sha);
        // Trimming comes first, so a merge base of only blanks counts as missing and gives way to
        // base_sha.
        if (s.base_ref.empty()) s.base_ref = trimmed(details->base_sha);
        s.head_ref = trimmed(details->head_sha);
    } else {
        s.base_owner = head_repo.owner;
        s.base_repo = head_repo.repo;
        s.base_ref = trimmed(commit->second.parent_sha.value_or(""));
        if (s.base_ref.empty()) s.base_ref = trimmed(details->base_sha);
        s.head_ref = trimmed(commit->second.sha);
    }
    s.head_owner = head_repo.owner;
    s.head_repo = head_repo.repo;
    if (s.base_ref.empty() || s.head_ref.empty()) return std::nullopt;
    return s;
}

FileReadPaths file_read_paths(const GithubPrChangedFile& file) {
    switch (file.status) {
    case GithubPrFileStatus::Added:
        return {std::nullopt, file.path};
    case GithubPrFileStatus::Removed:
        return {file.path, std::nullopt};
    case GithubPrFileStatus::Renamed:
        // A rename whose old name was not given reads the new path on the base side too.
        return {file.previous_path.value_or(file.path), file.path};
    case GithubPrFileStatus::Modified:
        // Leaves the switch for the shared return below, which also gives the function a result
        // for a value outside the enumerators.
        break;
    }
    return {file.path, file.path};
}

// ---- review threads ---------------------------------------------------------------------------

CommentsById comments_by_id(std::span<const ReviewComment> comments) {
    // The map holds pointers into the span's storage, so the comments must stay alive and unmoved
    // for as long as the map is used.
    CommentsById out;
    out.reserve(comments.size());
    for (const auto& c : comments)
        out.insert_or_assign(c.id, &c);
    return out;
}

std::uint64_t thread_root_id(const ReviewComment& comment, const CommentsById& by_id) {
    if (by_id.empty()) return comment.id;
    const ReviewComment* current = &comment;
    // The limit is what ends a cycle: if 1 answers 2 and 2 answers 1, a start at 1 is back on 1
    // after 64 steps. In a chain longer than that, the result is the 64th ancestor and not the
    // true root.
    for (int steps = 0; steps < 64 && current->in_reply_to_id; ++steps) {
        const std::uint64_t parent = *current->in_reply_to_id;
        if (parent == current->id) break;
        const auto it = by_id.find(parent);
        if (it == by_id.end()) return comment.id; // a broken chain: the start is its own root
        current = it->second;
    }
    return by_id.contains(current->id) ? current->id : comment.id;
}

std::optional<ReviewCommentAnchor> review_comment_anchor(const ReviewComment& comment,
                                                         const CommentsById& by_id) {
    std::optional<std::int64_t> line = comment.line ? comment.line : comment.start_line;
    std::optional<std::string> side = comment.side ? comment.side : comment.start_side;
    const ReviewComment* current = &comment;
    for (int steps = 0; !by_id.empty() && steps < 32 && (!line || !side); ++steps) {
        if (!current->in_reply_to_id) break;
        const auto it = by_id.find(*current->in_reply_to_id);
        // Unlike in thread_root_id, a broken chain keeps what was found so far, and the line alone
        // decides whether there is an anchor.
        if (it == by_id.end()) break;
        current = it->second;
        if (!line) line = current->line ? current->line : current->start_line;
        if (!side) side = current->side ? current->side : current->start_side;
    }
    if (!line || *line < 1) return std::nullopt;
    // A missing side means the new side, and the comparison is exact, so "left" would too.
    return ReviewCommentAnchor{static_cast<std::uint64_t>(*line - 1), !(side && *side == "LEFT"),
                               *line};
}

std::optional<editor::InlineReviewComment>
inline_review_comment(const CommentsById& by_id, const ReviewComment& comment,
                      std::chrono::system_clock::time_point now) {
    const auto anchor = review_comment_anchor(comment, by_id);
    if (!anchor) return std::nullopt;
    editor::InlineReviewComment c;
    c.in_reply_to_id = comment.in_reply_to_id;
    c.author_login = comment.user.login;
    c.body = comment.body;
    c.created_label = relative_time::format_relative_time(comment.created_at, now);
    c.id = comment.id;
    c.line = anchor->line_index;
    if (comment.user.avatar_url) c.author_avatar_url = git::SharedText(*comment.user.avatar_url);
    std::string label;
    // The comment's own lines come first, so 12 to 15 gives "L12-15" and 15 to 15 gives "L15".
    // Only a comment with neither line shows the one inherited through its anchor.
    if (comment.start_line && comment.line && *comment.start_line != *comment.line)
        label = "L" + std::to_string(*comment.start_line) + "-" + std::to_string(*comment.line);
    else
        label = "L" + std::to_string(comment.line     ? *comment.line
                                     : comment.start_line ? *comment.start_line
                                                          : anchor->line);
    c.line_label = git::SharedText(std::move(label));
    c.side = anchor->on_new_side ? editor::CommentSide::Right : editor::CommentSide::Left;
    return c;
}

std::vector<std::uint64_t> viewer_review_comment_ids(std::span<const ReviewComment> comments,
                                                     const std::optional<std::string>& login) {
    std::vector<std::uint64_t> ids;
    if (!login) return ids;
    for (const auto& c : comments)
        if (text_case::equal_ignoring_ascii_case(c.user.login, *login)) ids.push_back(c.id);
    return ids;
}

std::unordered_map<std::string, std::size_t>
review_comment_counts(std::span<const ReviewComment> comments, const ChangedFiles& files) {
    std::unordered_map<std::string, std::size_t> counts;
    if (comments.empty() || files.empty()) return counts;
    // Anchors inherit along replies on the same path, as the diff draws them.
    std::unordered_map<std::string, CommentsById> by_path;
    // The index has to be complete before any anchor is sought, as a reply may stand before its
    // parent in the list.
    for (const auto& c : comments)
        by_path[c.path].insert_or_assign(c.id, &c);
    for (const auto& c : comments) {
        const ChangedFile file = file_entry_by_path(files, c.path);
        // The count goes to the file's current path, so a comment made on a renamed file's old
        // name is counted under the new one.
        if (file && review_comment_anchor(c, by_path[c.path])) ++counts[file->path];
    }
    return counts;
}

// ---- file tree --------------------------------------------------------------------------------

std::vector<std::string> file_tree_entries(const ChangedFiles& files,
                                           const std::unordered_set<std::string>* local) {
    std::vector<std::string> out;
    out.reserve(files.size() + (local ? local->size() : 0));
    for (const auto& [path, file] : files)
        out.push_back(path);
    if (local) {
        // Both containers hold unique paths, so skipping those already in `files` is enough to
        // keep the list free of duplicates.
        for (const auto& path : *local)
            if (!files.contains(path)) out.push_back(path);
    }
    // Both sources are hash containers without a fixed order; sorting gives the same list for the
    // same files.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string>
visible_file_tree_entries(std::vector<std::string> entries, std::string_view search_text,
                          const std::optional<std::unordered_set<std::string>>& matches) {
    // Absent matches and an empty set differ: the first leaves the list whole, the second removes
    // every entry.
    if (utf8::trim_whitespace(search_text).empty() || !matches) return entries;
    std::erase_if(entries, [&](const std::string& path) { return !matches->contains(path); });
    return entries;
}

namespace {

// One path component while the tree is being built. is_file is set only on the node where an entry
// ends, so it stays false for a pure folder, and a node with children may have it set as well.
struct TreeNode {
    std::string name;
    std::string path;
    std::map<std::string, TreeNode, std::less<>> children; // byte order
    bool is_file = false;
};

// Places one component per call and recurses for the rest. "src/a.cpp" finds or adds "src" here,
// then adds "a.cpp" with the path "src/a.cpp" among its children. Existing nodes are reused, so
// entries in the same folder share one node.
void insert_path(std::map<std::string, TreeNode, std::less<>>& level,
                 std::span<const std::string_view> components,
                 const std::optional<std::string_view>& parent) {
    if (components.empty()) return;
    const std::string_view name = components.front();
    auto it = level.find(name);
    if (it == level.end()) {
        TreeNode node;
        node.name = std::string(name);
        // An absent parent is not the same as an empty one. "/a" starts with an empty component
        // whose path is "", and its child still needs the slash to become "/a".
        node.path = parent ? std::string(*parent) + "/" + node.name : node.name;
        it = level.emplace(node.name, std::move(node)).first;
    }
    if (components.size() == 1)
        it->second.is_file = true;
    else
        insert_path(it->second.children, components.subspan(1), it->second.path);
}

void convert(const std::map<std::string, TreeNode, std::less<>>& level,
             const std::set<std::string, std::less<>>* expanded, std::vector<kit::TreeItem>& out,
             std::optional<std::string>& first_file) {
    std::vector<const TreeNode*> nodes;
    nodes.reserve(level.size());
    for (const auto& [name, node] : level)
        nodes.push_back(&node);
    // The partition must be stable to keep the map's byte order within both groups: a.txt, src/
    // and zlib/ come out as src, zlib, a.txt.
    std::stable_partition(nodes.begin(), nodes.end(),
                          [](const TreeNode* n) { return !n->children.empty(); });
    out.reserve(nodes.size());
    for (const TreeNode* node : nodes) {
        kit::TreeItem item;
        item.id = node->path;
        item.label = node->name;
        // first_file is one variable shared by the whole recursion, and this test runs before the
        // descent. A file inside the first folder therefore beats a top-level file, and a node
        // that is both file and folder beats its own children.
        if (node->is_file && !first_file) first_file = node->path;
        if (!node->children.empty()) {
            item.expanded = !expanded || expanded->contains(node->path);
            convert(node->children, expanded, item.children, first_file);
        }
        out.push_back(std::move(item));
    }
}

} // namespace

FileTreeNodes build_file_tree_nodes(std::span<const std::string> entries,
                                    const std::set<std::string, std::less<>>* expanded) {
    std::map<std::string, TreeNode, std::less<>> top;
    std::vector<std::string_view> parts;
    for (const auto& entry : entries) {
        // The parts are views into `entry` and the vector is reused, so they hold only for this
        // round; insert_path copies what it keeps.
        parts.clear();
        std::string_view rest = entry;
        for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
            parts.push_back(rest.substr(0, slash));
            rest.remove_prefix(slash + 1);
        }
        // What follows the last slash is pushed even when empty, so "a//b" gives "a", "" and "b",
        // and an entry without a slash gives one part. insert_path thus always gets at least one.
        parts.push_back(rest);
        insert_path(top, parts, std::nullopt);
    }
    FileTreeNodes tree;
    convert(top, expanded, tree.items, tree.first_file);
    return tree;
}

std::set<std::string, std::less<>> changed_file_ancestors(const ChangedFiles& files) {
    std::set<std::string, std::less<>> out;
    for (const auto& [path, file] : files) {
        // Each prefix ends just before a slash, which is how build_file_tree_nodes forms folder
        // ids, so the result can serve as its `expanded` set. Files in the same folder add it
        // once.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            out.insert(path.substr(0, slash));
    }
    return out;
}

// ---- the local clone --------------------------------------------------------------------------

bool needs_local_branch_work(const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
                             const std::optional<api::GithubPullRequestChecksSummary>& checks) {
    if (readiness) {
        const std::string state =
            text_case::to_lower_ascii(utf8::trim_whitespace(readiness->mergeable_state.value_or("")));
        // Tested before the blocked status below, so a branch that is "behind" needs work even
        // when the readiness is blocked.
        if (state == "dirty" || state == "behind") return true;
    }
    return checks && checks->requires_up_to_date_branch &&
           (!readiness || readiness->status != api::GithubPullRequestMergeReadinessStatus::Blocked);
}

std::optional<std::string> path_inside_clone(const std::string& root, std::string_view relative) {
    // A backslash is refused outright because the loop below splits only at "/": "a\..\b" would
    // pass it as one part, yet Windows reads it as three.
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string_view::npos)
        return std::nullopt;
    // Running up to and including the size catches a trailing slash: for "a/" the second round
    // starts at 2, finds an empty part and refuses the path.
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        start = end + 1;
    }
    std::error_code ec;
    const fs::path real_root = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    // Unlike canonical, weakly_canonical accepts a target that does not exist yet, resolving links
    // in the part that does. A missing file can therefore still get a path.
    const fs::path target = fs::weakly_canonical(real_root / fs::path(std::string(relative)), ec);
    if (ec) return std::nullopt;
    // Inside means below the root, component by component: a link may not lead out.
    auto r = real_root.begin();
    auto t = target.begin();
    // Comparing components rather than text matters for neighbours: with the root /w/app, a link
    // leading to /w/app2/x shares the leading characters but fails at "app2".
    for (; r != real_root.end(); ++r, ++t)
        if (t == target.end() || *r != *t) return std::nullopt;
    if (t == target.end()) return std::nullopt; // the root itself
    // This is the resolved location, the one just compared with the root, and not the root joined
    // with `relative`.
    return target.string();
}

} // namespace nubex::workspace::github_pr_page
