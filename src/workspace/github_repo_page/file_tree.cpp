#include "workspace/github_repo_page/file_tree.h"

#include <algorithm>

#include "api/records/repositories.h"
#include "core/text_case.h"
#include "core/utf8.h"

namespace nubex::workspace::github_repo_page {

std::vector<std::string> RepoFileTree::file_paths_of(const api::GithubRepositoryTree& tree) {
    std::vector<std::string> paths;
    paths.reserve(tree.tree.size());
    for (const auto& entry : tree.tree) {
        if (text_case::equal_ignoring_ascii_case(entry.type_, "blob")) paths.push_back(entry.path);
    }
    return paths;
}

std::shared_ptr<const RepoFileTree> RepoFileTree::build(const std::vector<std::string>& file_paths,
                                                        bool truncated) {
    auto tree = std::make_shared<RepoFileTree>();
    tree->truncated_ = truncated;
    tree->nodes_.emplace_back();
    tree->by_path_.reserve(file_paths.size() + file_paths.size() / 4);
    tree->files_.reserve(file_paths.size());
    for (const std::string& path : file_paths) {
        std::uint32_t parent = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t slash = path.find('/', start);
            const std::size_t end = slash == std::string::npos ? path.size() : slash;
            const std::string_view prefix = std::string_view(path).substr(0, end);
            auto found = tree->by_path_.find(prefix);
            std::uint32_t index;
            if (found == tree->by_path_.end()) {
                index = static_cast<std::uint32_t>(tree->nodes_.size());
                Node& created = tree->nodes_.emplace_back();
                created.path = std::string(prefix);
                created.name_at = static_cast<std::uint32_t>(start);
                tree->nodes_[parent].children.push_back(index);
                tree->by_path_.emplace(created.path, index);
            } else {
                index = found->second;
            }
            parent = index;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        Node& file = tree->nodes_[parent];
        if (!file.is_file) {
            file.is_file = true;
            tree->files_.push_back(path);
        }
    }
    // Folders before files, each group by name in byte order.
    for (Node& node : tree->nodes_) {
        std::sort(node.children.begin(), node.children.end(), [&](std::uint32_t a, std::uint32_t b) {
            const Node& x = tree->nodes_[a];
            const Node& y = tree->nodes_[b];
            const bool x_folder = !x.children.empty();
            const bool y_folder = !y.children.empty();
            if (x_folder != y_folder) return x_folder;
            return x.name() < y.name();
        });
    }
    return tree;
}

const RepoFileTree::Node* RepoFileTree::node(std::string_view path) const {
    const auto found = by_path_.find(path);
    return found == by_path_.end() ? nullptr : &nodes_[found->second];
}

bool RepoFileTree::contains_file(std::string_view path) const {
    const Node* n = node(path);
    return n && n->is_file;
}

bool RepoFileTree::is_folder(std::string_view path) const {
    const Node* n = node(path);
    return n && !n->children.empty();
}

std::optional<std::string> RepoFileTree::resolve(std::string_view path) const {
    std::string_view cleaned = utf8::trim_whitespace(path);
    while (cleaned.starts_with('/')) cleaned.remove_prefix(1);
    while (cleaned.ends_with('/')) cleaned.remove_suffix(1);
    if (cleaned.empty() || files_.empty()) return std::nullopt;
    if (contains_file(cleaned)) return std::string(cleaned);
    for (const char* readme : {"/README.md", "/readme.md"}) {
        std::string candidate = std::string(cleaned) + readme;
        if (contains_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<kit::TreeItem> RepoFileTree::items_of(const Node& parent) const {
    std::vector<kit::TreeItem> items;
    items.reserve(parent.children.size());
    for (const std::uint32_t index : parent.children) {
        const Node& child = nodes_[index];
        kit::TreeItem item;
        item.id = child.path;
        item.label = std::string(child.name());
        item.lazy_children = !child.children.empty();
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<kit::TreeItem> RepoFileTree::top_items() const { return items_of(nodes_.front()); }

std::vector<kit::TreeItem> RepoFileTree::child_items(std::string_view folder) const {
    const Node* n = node(folder);
    return n ? items_of(*n) : std::vector<kit::TreeItem>{};
}

std::vector<std::string> RepoFileTree::ancestors_of(std::string_view path) {
    std::vector<std::string> out;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
        out.emplace_back(path.substr(0, slash));
    return out;
}

} // namespace nubex::workspace::github_repo_page
