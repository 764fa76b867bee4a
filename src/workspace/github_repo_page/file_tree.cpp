/*
 * Turns a flat list of file paths into a folder tree that can be searched by path and listed one
 * level at a time. build stores all path text in one buffer, adds a node per folder and file,
 * indexes the nodes in an open-addressing hash table, and links the children last. Nodes refer to
 * each other by index, and their paths are views into the buffer. The finished tree is handed out
 * as const, and the lookups and item lists work from those arrays.
 */
#include "workspace/github_repo_page/file_tree.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "api/records/repositories.h"
#include "core/text_case.h"
#include "core/utf8.h"

namespace nubex::workspace::github_repo_page {

std::vector<std::string> RepoFileTree::file_paths_of(const api::GithubRepositoryTree& tree) {
    std::vector<std::string> paths;
    paths.reserve(tree.tree.size());
    for (const auto& entry : tree.tree) {
        // Other entry types are dropped; build derives the folders from the slashes in the file
        // paths, so a folder without files does not appear.
        if (text_case::equal_ignoring_ascii_case(entry.type_, "blob")) paths.push_back(entry.path);
    }
    return paths;
}

std::shared_ptr<const RepoFileTree> RepoFileTree::build(const std::vector<std::string>& file_paths,
                                                        bool truncated) {
    auto tree = std::make_shared<RepoFileTree>();
    tree->truncated_ = truncated;
    // One buffer for every path, reserved once: the nodes and `files_` view into it.
    std::size_t bytes = 0;
    for (const std::string& path : file_paths) bytes += path.size();
    // The sum is an upper bound on what is appended, so the buffer does not reallocate and the
    // views into it stay valid.
    tree->text_.reserve(bytes);
    tree->files_.reserve(file_paths.size());
    tree->nodes_.reserve(file_paths.size() + file_paths.size() / 4 + 1);
    // The root is node 0. It is not entered in the table, so no path lookup returns it, and parent
    // 0 marks a top-level node.
    tree->nodes_.push_back(Node{});
    // The size must be a power of two because find_slot masks the hash with size - 1. For 5 files,
    // 20 is rounded up to 32.
    tree->table_.assign(std::bit_ceil(std::max<std::size_t>(16, file_paths.size() * 4)), NO_NODE);
    std::vector<std::size_t> slashes;
    for (const std::string& text : file_paths) {
        const std::size_t at = tree->text_.size();
        tree->text_ += text;
        const std::string_view path = std::string_view(tree->text_).substr(at, text.size());
        slashes.clear();
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
            slashes.push_back(slash);
        // Most files share their folder with a file before them: look for the deepest folder
        // that exists, then make the ones below it.
        std::size_t known = slashes.size();
        std::uint32_t parent = 0;
        while (known > 0) {
            const std::uint32_t index = tree->table_[tree->find_slot(path.substr(0, slashes[known - 1]))];
            if (index != NO_NODE) {
                parent = index;
                break;
            }
            --known;
        }
        // For "a/b/c.txt" the slashes are at 1 and 3. If only "a" exists, known is 1: level 1
        // makes "a/b" with its name at 2, level 2 makes the file with its name at 4. The last
        // level runs even when all folders exist, so parent ends as the file's own node.
        for (std::size_t level = known; level <= slashes.size(); ++level) {
            const std::size_t begin = level == 0 ? 0 : slashes[level - 1] + 1;
            const std::size_t end = level == slashes.size() ? path.size() : slashes[level];
            parent = tree->node_for(path.substr(0, end), static_cast<std::uint32_t>(begin), parent);
        }
        // Taken only after the last node_for call, since adding a node may reallocate nodes_ and
        // invalidate the reference.
        Node& file = tree->nodes_[parent];
        if (file.is_file) {
            // Named before: every part of it exists already, so nothing views this copy.
            tree->text_.resize(at);
        } else {
            file.is_file = true;
            tree->files_.push_back(path);
        }
    }
    tree->link_children();
    return tree;
}

std::uint32_t RepoFileTree::node_for(std::string_view path, std::uint32_t name_at, std::uint32_t parent) {
    std::uint32_t& slot = table_[find_slot(path)];
    if (slot != NO_NODE) return slot;
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    slot = index;
    nodes_.push_back(Node{path, name_at, parent, 0, 0, false});
    // Growing reads the new node through its slot, so both are written first. It also invalidates
    // slot, hence the return of index. A table of 16 doubles when the ninth node, root included,
    // is added.
    if (nodes_.size() * 2 > table_.size()) grow_table();
    return index;
}

// Linear probing: returns the slot holding the path, or the empty slot where it belongs. The table
// must not be empty, and it is kept at most half full so that the search ends.
std::uint32_t RepoFileTree::find_slot(std::string_view path) const {
    const std::size_t mask = table_.size() - 1;
    std::size_t at = std::hash<std::string_view>{}(path) & mask;
    while (table_[at] != NO_NODE && nodes_[table_[at]].path != path) at = (at + 1) & mask;
    return static_cast<std::uint32_t>(at);
}

void RepoFileTree::grow_table() {
    std::vector<std::uint32_t> old = std::move(table_);
    table_.assign(old.size() * 2, NO_NODE);
    for (const std::uint32_t index : old) {
        // The mask has changed, so each entry is placed afresh; node indexes stay the same.
        if (index != NO_NODE) table_[find_slot(nodes_[index].path)] = index;
    }
}

void RepoFileTree::link_children() {
    // Counted, then filled in one array: no list per node.
    for (std::size_t i = 1; i < nodes_.size(); ++i) ++nodes_[nodes_[i].parent].children_end;
    std::uint32_t next = 0;
    // children_end first holds the child count, then becomes the write position, and ends as the
    // real end. If the first two nodes have 2 and 3 children, they get the ranges 0 to 2 and 2 to
    // 5.
    for (Node& n : nodes_) {
        n.children_begin = next;
        next += n.children_end;
        n.children_end = n.children_begin;
    }
    children_.resize(next);
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
        Node& parent = nodes_[nodes_[i].parent];
        children_[parent.children_end++] = static_cast<std::uint32_t>(i);
    }
    for (const Node& n : nodes_) {
        std::sort(children_.begin() + n.children_begin, children_.begin() + n.children_end,
                  [this](std::uint32_t a, std::uint32_t b) {
                      const Node& x = nodes_[a];
                      const Node& y = nodes_[b];
                      if (x.is_folder() != y.is_folder()) return x.is_folder();
                      // Names compare by byte, so "Zeta" comes before "alpha".
                      return x.name() < y.name();
                  });
    }
}

const RepoFileTree::Node* RepoFileTree::node(std::string_view path) const {
    // A tree not made by build has no table, and find_slot cannot probe an empty one.
    if (table_.empty()) return nullptr;
    const std::uint32_t index = table_[find_slot(path)];
    return index == NO_NODE ? nullptr : &nodes_[index];
}

bool RepoFileTree::contains_file(std::string_view path) const {
    const Node* n = node(path);
    return n && n->is_file;
}

bool RepoFileTree::is_folder(std::string_view path) const {
    const Node* n = node(path);
    return n && n->is_folder();
}

std::optional<std::string> RepoFileTree::resolve(std::string_view path) const {
    std::string_view cleaned = utf8::trim_whitespace(path);
    while (cleaned.starts_with('/')) cleaned.remove_prefix(1);
    while (cleaned.ends_with('/')) cleaned.remove_suffix(1);
    // A path of nothing but slashes ends here, so the root's own readme is not looked up.
    if (cleaned.empty() || files_.empty()) return std::nullopt;
    if (contains_file(cleaned)) return std::string(cleaned);
    // "/docs/" becomes "docs"; if that is no file, "docs/README.md" is tried, then
    // "docs/readme.md".
    for (const char* readme : {"/README.md", "/readme.md"}) {
        std::string candidate = std::string(cleaned) + readme;
        if (contains_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<kit::TreeItem> RepoFileTree::items_of(const Node& parent) const {
    std::vector<kit::TreeItem> items;
    items.reserve(parent.children_end - parent.children_begin);
    for (std::uint32_t i = parent.children_begin; i < parent.children_end; ++i) {
        const Node& child = nodes_[children_[i]];
        kit::TreeItem item;
        // The id is the full path, which is what child_items takes to list a folder marked lazy
        // here.
        item.id = std::string(child.path);
        item.label = std::string(child.name());
        item.lazy_children = child.is_folder();
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<kit::TreeItem> RepoFileTree::top_items() const {
    return nodes_.empty() ? std::vector<kit::TreeItem>{} : items_of(nodes_.front());
}

std::vector<kit::TreeItem> RepoFileTree::child_items(std::string_view folder) const {
    const Node* n = node(folder);
    return n ? items_of(*n) : std::vector<kit::TreeItem>{};
}

// Works on the text alone, outermost folder first and without the path itself: "a/b/c.txt" gives
// "a" and "a/b".
std::vector<std::string> RepoFileTree::ancestors_of(std::string_view path) {
    std::vector<std::string> out;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
        out.emplace_back(path.substr(0, slash));
    return out;
}

} // namespace nubex::workspace::github_repo_page
