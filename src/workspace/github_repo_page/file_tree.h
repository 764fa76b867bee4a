#pragma once

// The file tree of one ref of a repository, built once from the backend's flat list of file
// paths (off the UI thread: a large repository has 100 000 of them) and then only read. The
// tree view gets its rows lazily, one folder at a time, as the user expands folders.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/tree_item.h"

namespace nubex::api {
struct GithubRepositoryTree;
}

namespace nubex::workspace::github_repo_page {

class RepoFileTree {
public:
    // The files of a tree reply: the entries whose type is "blob" in any ASCII case, in reply
    // order (folders show only through the files below them; submodules are left out).
    static std::vector<std::string> file_paths_of(const api::GithubRepositoryTree& tree);

    // Splits every path at "/" into folders and a file. A path named twice is one file.
    // `truncated`: the backend cut the list short, so files may be missing.
    static std::shared_ptr<const RepoFileTree> build(const std::vector<std::string>& file_paths,
                                                     bool truncated = false);

    bool empty() const { return files_.empty(); }
    std::size_t file_count() const { return files_.size(); }
    bool truncated() const { return truncated_; }
    // Every file path once, in reply order.
    const std::vector<std::string_view>& files() const { return files_; }
    bool contains_file(std::string_view path) const;
    bool is_folder(std::string_view path) const;

    // A path of the tree after trimming white space and "/" at both ends: the file itself, else
    // the folder's "README.md", else its "readme.md" (exact case); none otherwise.
    std::optional<std::string> resolve(std::string_view path) const;

    // Rows of the tree view, all collapsed: folders first, then files, each group by name in
    // byte order; a folder's rows come from `child_items` when it is expanded.
    std::vector<kit::TreeItem> top_items() const;
    std::vector<kit::TreeItem> child_items(std::string_view folder) const;
    // The folders above `path`, outermost first ("a", "a/b" for "a/b/c.txt").
    static std::vector<std::string> ancestors_of(std::string_view path);

private:
    static constexpr std::uint32_t NO_NODE = 0xffffffffu;
    struct Node {
        std::string_view path;     // points into `text_`, which never moves
        std::uint32_t name_at = 0; // where the name starts in `path`
        std::uint32_t parent = 0;
        std::uint32_t children_begin = 0; // the node's range in `children_`
        std::uint32_t children_end = 0;
        bool is_file = false;
        std::string_view name() const { return path.substr(name_at); }
        bool is_folder() const { return children_end > children_begin; }
    };

    const Node* node(std::string_view path) const;
    std::uint32_t find_slot(std::string_view path) const;
    // The node of `path` under `parent`, made when there is none yet.
    std::uint32_t node_for(std::string_view path, std::uint32_t name_at, std::uint32_t parent);
    void grow_table();
    void link_children();
    std::vector<kit::TreeItem> items_of(const Node& parent) const;

    std::string text_; // every path, one after the other; reserved once, never moved
    std::vector<std::string_view> files_;
    std::vector<Node> nodes_; // [0] is the root
    // Every node's children, each node's run sorted: folders first, then by name.
    std::vector<std::uint32_t> children_;
    // Open addressing by path: node indices, NO_NODE for a free slot; at most half full.
    std::vector<std::uint32_t> table_;
    bool truncated_ = false;
};

} // namespace nubex::workspace::github_repo_page
