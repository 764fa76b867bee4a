#pragma once

#include "api/client.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The bridges between rendered Markdown and the backend. Both block on a request: call them on
// the pool, never on the UI thread.
namespace nubex::api::github_shared {

// URL in, resolved URL out; none when the resolve request fails in any way.
using AssetResolver =
    std::shared_ptr<const std::function<std::optional<std::string>(const std::string&)>>;

// A resolver holding its own copy of the client (which shares the token slot), so copies of
// it may be kept and called on any thread.
AssetResolver asset_resolver(ApiClient client);

// The URL to open for a user-attachment link: the resolved URL, or the link itself when the
// resolve request fails. The caller decides which links are attachments and opens the
// result in the browser from the task's continuation.
std::string attachment_link_target(const ApiClient& client, std::string_view url);

} // namespace nubex::api::github_shared
