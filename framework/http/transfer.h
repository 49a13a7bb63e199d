#pragma once

// Internal to fw_http.

#include "framework/http/curl_handles.h"
#include "framework/http/failure.h"
#include "framework/http/request.h"
#include "framework/http/response.h"
#include "framework/http/response_head_parser.h"
#include "framework/http/settings.h"

#include <cstdint>
#include <curl/curl.h>
#include <exception>
#include <expected>
#include <optional>
#include <string>

namespace fw::http::detail {

// One request on its own easy handle. It owns everything libcurl points into until perform()
// returns, so it is neither copied nor moved. The request must outlive it.
// Thread contract: used by one thread, start to end.
class Transfer {
public:
  explicit Transfer(const Request& request) : request_(request) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  [[nodiscard]] std::expected<void, Failure> configure(const ClientSettings& settings);
#ifdef FW_TEST_BUILD
  [[nodiscard]] std::expected<void, Failure> apply(const TransportOverrides& overrides);
#endif
  [[nodiscard]] std::expected<Response, Failure> perform();

private:
  // Why one of our callbacks stopped the transfer; libcurl itself only sees "write error" or
  // "aborted by callback".
  enum class Interruption {
    None,
    BodySkipped, // the caller's head check chose not to read the body: an answer, not a failure
    BodyTooLarge,
    OutOfMemory,
    HeadCheckFailed,
    ProgressCallbackFailed,
    Stopped, // the thread's owner asked it to stop: the program is ending
  };

  static std::size_t on_header(char* data, std::size_t size, std::size_t count,
                               void* self) noexcept;
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept;
  static int on_progress(void* self, curl_off_t download_total, curl_off_t download_now,
                         curl_off_t upload_total, curl_off_t upload_now) noexcept;

  [[nodiscard]] std::expected<void, Failure> set_method_and_headers();
  // Runs when a head has ended: false stops the transfer (interruption_ says why).
  [[nodiscard]] bool on_head_end(long status);
  [[nodiscard]] Response answer();
  [[nodiscard]] Failure interruption_failure() const;

  const Request& request_;
  EasyHandle easy_;
  StringList header_list_;
#ifdef FW_TEST_BUILD
  StringList connect_to_list_;
#endif
  ResponseHeadParser head_;
  std::string body_;
  std::optional<std::size_t> max_body_bytes_;
  bool follows_redirects_ = false;
  // The final answer's status, once its head is in; a failure after that is a body failure.
  std::optional<long> final_status_;
  std::optional<Progress> last_progress_;
  Interruption interruption_ = Interruption::None;
  std::exception_ptr callback_error_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

} // namespace fw::http::detail
