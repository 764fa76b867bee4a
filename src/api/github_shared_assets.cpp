/*
 * Resolves asset URLs through the client; a failed request's error is dropped, leaving the caller
 * either none or the unchanged URL.
 */
#include "api/github_shared_assets.h"

namespace nubex::api::github_shared {

AssetResolver asset_resolver(ApiClient client) {
    // Copies of the resolver share this one function and its captured client, which live until the
    // last copy is gone.
    return std::make_shared<const std::function<std::optional<std::string>(const std::string&)>>(
        [client = std::move(client)](const std::string& url) -> std::optional<std::string> {
            auto resolved = client.resolve_asset_url(url);
            if (!resolved) return std::nullopt;
            return std::move(*resolved);
        });
}

std::string attachment_link_target(const ApiClient& client, std::string_view url) {
    auto resolved = client.resolve_asset_url(url);
    return resolved ? std::move(*resolved) : std::string(url);
}

} // namespace nubex::api::github_shared
