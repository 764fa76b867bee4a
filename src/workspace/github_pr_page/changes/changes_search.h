#pragma once

// The content search's blocking part: which of the tree's files hold a text, from the texts
// fetched already, else one version fetched through the backend, and the clone's other files
// read at HEAD. Runs on the pool. No Qt here.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/client.h"
#include "workspace/github_pr_page/changes_types.h"

namespace nubex::workspace::github_pr_page {

struct ContentSearchInput {
    // The tree's entries in order: a changed file, or none for a file of the clone.
    std::vector<std::pair<std::string, std::optional<GithubPrChangedFile>>> entries;
    std::unordered_map<std::string, GithubPrFileContents> cached;
    std::optional<GithubPrFileSources> sources;
    std::optional<std::string> local_root;
    std::string lower_query; // lower-cased in full Unicode
};

struct ContentSearchOutput {
    std::optional<std::string> error;
    std::unordered_set<std::string> matches;
    // Whole pairs fetched for added and removed files (the other side is absent by nature).
    std::vector<std::pair<std::string, GithubPrFileContents>> fetched;
};

// `cancelled` is asked before every fetch and between the clone's files: a search nobody
// wants any more stops there, with what it found so far.
ContentSearchOutput search_file_contents_blocking(const api::ApiClient& api,
                                                  const ContentSearchInput& input,
                                                  const std::function<bool()>& cancelled);

} // namespace nubex::workspace::github_pr_page
