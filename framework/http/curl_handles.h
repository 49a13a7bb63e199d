#pragma once

// Owning wrappers for the libcurl handles this module uses. Internal to fw_http.

#include <curl/curl.h>
#include <memory>

namespace fw::http::detail {

struct EasyHandleDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

struct StringListDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using StringList = std::unique_ptr<curl_slist, StringListDeleter>;

// Appends a copy of `text`; false when libcurl runs out of memory (the list stays as it was).
[[nodiscard]] inline bool append(StringList& list, const char* text) noexcept {
  curl_slist* grown = curl_slist_append(list.get(), text);
  if (grown == nullptr) {
    return false;
  }
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

} // namespace fw::http::detail
