#pragma once

// One item of a `TreeView`: plain data, so models build trees without widget headers.

#include <string>
#include <vector>

namespace nubex::kit {

struct TreeItem {
    std::string id;
    std::string label;
    std::vector<TreeItem> children;
    bool expanded = false;
    // The item has children that were not handed over yet: the view asks its children provider
    // for them when the item is first expanded, so a huge tree is built one folder at a time.
    bool lazy_children = false;
};

// A folder row: children handed over or still to come.
inline bool has_children(const TreeItem& item) { return !item.children.empty() || item.lazy_children; }

} // namespace nubex::kit
