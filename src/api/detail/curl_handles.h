#pragma once

// Owning handles of libcurl objects: only src/api includes this.
#include <curl/curl.h>

#include <memory>

namespace nubex::api::detail {

template <auto Free> struct CurlDeleter {
    template <typename T> void operator()(T* p) const noexcept { Free(p); }
};
using EasyPtr = std::unique_ptr<CURL, CurlDeleter<curl_easy_cleanup>>;
using SlistPtr = std::unique_ptr<curl_slist, CurlDeleter<curl_slist_free_all>>;
using SharePtr = std::unique_ptr<CURLSH, CurlDeleter<curl_share_cleanup>>;

} // namespace nubex::api::detail
