#pragma once

// What a page tells a Markdown view besides the text: bases for relative addresses, its link
// handler, the repository issue references belong to, and the shared caches and services.

#include "api/github_shared_assets.h"
#include "markdown/core/code_preview.h"
#include "markdown/core/model.h"
#include "markdown/links.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nubex::fw {
class PlatformServices;
}

namespace nubex::markdown {

class CodeBlockHighlightCache;

struct MarkdownViewOptions {
    // The base of relative picture addresses (a README's raw-file folder, ending in "/"), and
    // of relative links unless `link_base_url` is set.
    std::optional<std::string> base_url;
    // The base of relative links (a README's folder on the code host's web site).
    std::optional<std::string> link_base_url;
    // Called first for every clicked link; see LinkHandler.
    LinkHandler on_link_click;
    // File links below this folder (its file URL, ending in "/") are drawn as links and reach
    // only `on_link_click`: the platform never opens a file.
    std::optional<std::string> local_link_root;
    // Turns "#123" in plain text into links to this repository's issues (owner, name).
    std::optional<std::pair<std::string, std::string>> repository;
    // A soft line break shows as a line break (issue and pull-request bodies and comments).
    bool hard_breaks = false;
    // Highlighted code shared by the views of a page; the process-wide cache when unset.
    std::shared_ptr<CodeBlockHighlightCache> highlight_cache;
    // Exchanges user-attachment addresses for fetchable ones (the backend's resolver).
    api::github_shared::AssetResolver asset_resolver;
    // Fetched permalink snippets: a line that is exactly such a permalink shows a preview.
    std::shared_ptr<const CodeReferenceTable> code_references;
    // The parse of a text made beforehand (off the UI thread), or null: the view parses only
    // what this does not know.
    std::function<ParsedMarkdown(std::string_view text)> parsed_source;
    // Opens links in the user's programs and takes copied text; without it links only reach
    // `on_link_click` and nothing is copied.
    fw::PlatformServices* platform = nullptr;
};

} // namespace nubex::markdown
