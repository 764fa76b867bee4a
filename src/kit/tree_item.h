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
};

} // namespace nubex::kit
