#pragma once

#include "api/client.h"

namespace nubex::workspace {

// App-global: the backend client every page copies for its requests.
struct WorkspaceApi {
    api::ApiClient client;
};

} // namespace nubex::workspace
