#pragma once

// What every page's Markdown views start from, so that links, copying and GitHub references
// behave the same on every page.

#include <optional>
#include <string>
#include <utility>

#include "markdown/links.h"
#include "markdown/view_options.h"

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw

namespace nubex::workspace {

// Opens GitHub web links to a pull request, an issue or a repository on the program's own
// pages and reports them handled; any other link is declined, so the viewer hands it to the
// platform services (web and mail links only).
markdown::LinkHandler in_program_link_handler(fw::GlobalStores& stores);

// Options for a Markdown view of a page: links open only through `platform`'s allow-list,
// selected text and code blocks copy through it, pull-request, issue and repository links are
// routed inside the program, and attachment addresses are resolved through the backend client
// of the workspace (when one is installed). `repository` (owner, name) turns "#123" into links
// to that repository's issues. Bodies and comments of GitHub objects want `hard_breaks`; a
// page with its own routing replaces `on_link_click`.
markdown::MarkdownViewOptions
page_markdown_options(fw::GlobalStores& stores, fw::PlatformServices& platform,
                      std::optional<std::pair<std::string, std::string>> repository = std::nullopt);

} // namespace nubex::workspace
