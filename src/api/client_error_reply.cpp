#include "api/client.h"
#include "api/records/account.h"

namespace nubex::api {

Error error_from_response(const HttpResponse& response) {
    ApiError error{response.status, {}};
    // A body cut short by the time limit, or one that is not the error envelope, falls back
    // to the status; the reading error is dropped on purpose (the status was recorded).
    std::optional<std::string> text;
    if (response.body_complete) {
        if (auto envelope = json_read_document<ApiErrorResponse>(response.body))
            text = std::move(envelope->error);
    }
    error.message =
        text ? std::move(*text) : "unexpected status: " + std::to_string(response.status);
    return make_api_error(std::move(error));
}

} // namespace nubex::api
