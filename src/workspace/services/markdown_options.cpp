#include "workspace/services/markdown_options.h"

#include "api/github_shared_assets.h"
#include "framework/stores.h"
#include "ui/github_url.h"
#include "workspace/services/page_commands.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace {

markdown::LinkHandler in_program_link_handler(fw::GlobalStores& stores) {
    return [&stores](const std::string& url) {
        const auto target = ui::parse_github_url(url);
        if (!target) return false;
        navigation::open_github_target(stores, *target);
        return true;
    };
}

markdown::MarkdownViewOptions
page_markdown_options(fw::GlobalStores& stores, fw::PlatformServices& platform,
                      std::optional<std::pair<std::string, std::string>> repository) {
    markdown::MarkdownViewOptions options;
    options.platform = &platform;
    options.on_link_click = in_program_link_handler(stores);
    options.repository = std::move(repository);
    if (const auto api = stores.get<WorkspaceApi>()) {
        options.asset_resolver = api::github_shared::asset_resolver(api->client);
    }
    return options;
}

} // namespace nubex::workspace
