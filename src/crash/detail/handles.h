#pragma once

#include "core/c_handle.h"

// Owning types for the C handles of src/crash. Only src/crash includes this.

#include <curl/curl.h>

#include <memory>

namespace nubex::crash::detail {

template <auto Free> using Deleter = CDeleter<Free>;
using CurlPtr = std::unique_ptr<CURL, Deleter<curl_easy_cleanup>>;
using SlistPtr = std::unique_ptr<curl_slist, Deleter<curl_slist_free_all>>;

} // namespace nubex::crash::detail
