#include "workspace/github_pr_page/page_helpers.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_pr_page/github_pr_types.h"

namespace nubex::workspace::github_pr_page {

std::string path_key(std::string_view path) {
    return text_case::to_lower_ascii(utf8::trim_whitespace(path));
}

std::string join_tree_path(std::string_view parent, std::string_view name) {
    if (parent.empty()) return std::string(name);
    std::string out;
    out.reserve(parent.size() + 1 + name.size());
    out.append(parent).append("/").append(name);
    return out;
}

namespace {

// A folder while it is being filled: its sub-folders by name and its files in input order.
struct Folder {
    std::map<std::string, std::unique_ptr<Folder>, std::less<>> folders;
    std::vector<std::string> files;
};

void place(const Folder& folder, const std::string& path,
           const std::set<std::string, std::less<>>* expanded, std::vector<kit::TreeItem>& out,
           FileTreeNodes& result) {
    // std::map orders the folder names byte by byte already.
    for (const auto& [name, child] : folder.folders) {
        kit::TreeItem item;
        item.id = join_tree_path(path, name);
        item.label = name;
        item.expanded = !expanded || expanded->contains(item.id);
        result.paths.push_back(item.id);
        place(*child, item.id, expanded, item.children, result);
        out.push_back(std::move(item));
    }
    std::vector<std::string> files = folder.files;
    std::stable_sort(files.begin(), files.end());
    for (auto& name : files) {
        kit::TreeItem item;
        item.id = join_tree_path(path, name);
        item.label = std::move(name);
        if (!result.first_file) result.first_file = result.paths.size();
        result.paths.push_back(item.id);
        out.push_back(std::move(item));
    }
}

} // namespace

FileTreeNodes build_file_tree_nodes(std::span<const std::string> file_paths,
                                    const std::set<std::string, std::less<>>* expanded) {
    Folder root;
    for (const auto& path : file_paths) {
        Folder* folder = &root;
        std::string_view rest = path;
        for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
            const std::string_view name = rest.substr(0, slash);
            rest.remove_prefix(slash + 1);
            auto it = folder->folders.find(name);
            if (it == folder->folders.end())
                it = folder->folders.emplace(std::string(name), std::make_unique<Folder>()).first;
            folder = it->second.get();
        }
        folder->files.emplace_back(rest);
    }
    FileTreeNodes result;
    result.paths.reserve(file_paths.size() * 2);
    place(root, {}, expanded, result.items, result);
    return result;
}

std::string thread_permalink(std::string_view owner, std::string_view repo, std::string_view sha,
                             std::string_view path, std::uint64_t start_line,
                             std::uint64_t end_line) {
    std::string url = github_web_origin() + "/";
    url.append(owner).append("/").append(repo).append("/blob/").append(sha).append("/").append(path);
    url += "#L" + std::to_string(start_line);
    if (start_line != end_line) url += "-L" + std::to_string(end_line);
    return url;
}

void upsert_label(std::vector<api::GithubPullRequestLabel>& labels, api::GithubPullRequestLabel label) {
    for (auto& existing : labels) {
        if (text_case::equal_ignoring_ascii_case(existing.name, label.name)) {
            existing = std::move(label);
            return;
        }
    }
    labels.push_back(std::move(label));
}

void upsert_review(std::vector<api::GithubPullRequestReview>& reviews, api::GithubPullRequestReview review) {
    for (auto& existing : reviews) {
        if (existing.id != review.id) continue;
        if (review.node_id.empty()) review.node_id = std::move(existing.node_id);
        if (review.reactions.empty()) review.reactions = std::move(existing.reactions);
        existing = std::move(review);
        return;
    }
    reviews.push_back(std::move(review));
}

std::string file_search_item(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path)
        if (c != '\r' && c != '\n') out.push_back(c);
    return out;
}

} // namespace nubex::workspace::github_pr_page
