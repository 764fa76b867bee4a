#pragma once

// Reading 2xx reply bodies into records; used by the endpoint functions.
#include "api/client_errors.h"
#include "api/http_client.h"
#include "api/json_reader.h"

namespace nubex::api {

// The whole body read as one T; a body that is not T gives the decoding error, with the
// reader's positioned message as its cause.
template <typename T> [[nodiscard]] Result<T> read_reply(const HttpResponse& reply) {
    auto value = json_read_document<T>(reply.body);
    if (!value) return std::unexpected(decode_error(value.error().display()));
    return std::move(*value);
}

} // namespace nubex::api
