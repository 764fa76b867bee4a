#include "api/client.h"

namespace nubex::api {

Error error_from_response(const HttpResponse& response) {
    return make_api_error({response.status, "unexpected status: " + status_display(response.status)});
}

} // namespace nubex::api
