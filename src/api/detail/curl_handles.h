#pragma once

// Owning handles of libcurl objects: only src/api includes this.
#include <curl/curl.h>

#include "core/c_handle.h"

#include <memory>

namespace nubex::api::detail {

template <auto Free> using CurlDeleter = CDeleter<Free>;
using EasyPtr = std::unique_ptr<CURL, CurlDeleter<curl_easy_cleanup>>;
using SlistPtr = std::unique_ptr<curl_slist, CurlDeleter<curl_slist_free_all>>;
using SharePtr = std::unique_ptr<CURLSH, CurlDeleter<curl_share_cleanup>>;

} // namespace nubex::api::detail
