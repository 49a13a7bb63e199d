#include "framework/http/transfer.h"

#include "framework/http/curl_failure.h"
#include "framework/http/request_validation.h"
#include "framework/os/thread_stop.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace fw::http::detail {
namespace {

constexpr long kMaxRedirects = 10;

// Keeps the first failing curl_easy_setopt result, so a run of options is checked once.
class OptionErrors {
public:
  void operator()(CURLcode code) noexcept {
    if (first_ == CURLE_OK) {
      first_ = code;
    }
  }
  [[nodiscard]] std::expected<void, Failure> result() const {
    if (first_ == CURLE_OK) {
      return {};
    }
    return std::unexpected(
        Failure{FailureKind::Other,
                std::string("could not set up the request: ") + curl_easy_strerror(first_)});
  }

private:
  CURLcode first_ = CURLE_OK;
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool has_header(const Request& request, std::string_view name) {
  return std::ranges::any_of(request.headers, [name](const auto& field) {
    return equals_ignoring_ascii_case(field.first, name);
  });
}

std::unexpected<Failure> out_of_memory() {
  return std::unexpected(Failure{FailureKind::Other, "out of memory while setting up the request"});
}

} // namespace

std::expected<void, Failure> Transfer::configure(const ClientSettings& settings) {
  if (auto valid = validate(request_); !valid) {
    return valid;
  }
  easy_.reset(curl_easy_init());
  if (!easy_) {
    return std::unexpected(Failure{FailureKind::Other, "could not create a libcurl handle"});
  }
  CURL* easy = easy_.get();
  OptionErrors check;
  check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer_));
  check(curl_easy_setopt(easy, CURLOPT_URL, request_.url.c_str()));
  check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  // Signals would reach arbitrary threads of the pool; the asynchronous resolver makes them
  // unnecessary for time-outs.
  check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(settings.total_timeout.count())));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  check(curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
  check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header));
  check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
  check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body));
  check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));

  follows_redirects_ = settings.redirects == Redirects::Follow;
  // A proxy's CONNECT answer is no head of ours.
  check(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  if (follows_redirects_) {
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    check(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects));
    // Never let a redirect take an https request down to plain http.
    const bool https = starts_with_ignoring_case(request_.url, "https:");
    check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https"));
  } else {
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
  }
  if (!settings.user_agent.empty()) {
    check(curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent.c_str()));
  }

  // An announced Content-Length beyond the cap is refused once the head is in (on_head_end), after
  // the caller's head check: a body it skips is never judged.
  max_body_bytes_ = settings.max_body_bytes;
  // Always on: besides reporting progress, it ends the transfer when the thread's owner asks it
  // to stop (framework/os/thread_stop.h). libcurl calls it about once a second even when the
  // peer sends nothing, so a silent server cannot hold up the program's end.
  check(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
  check(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress));
  check(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this));
  if (auto options = check.result(); !options) {
    return options;
  }
  return set_method_and_headers();
}

std::expected<void, Failure> Transfer::set_method_and_headers() {
  CURL* easy = easy_.get();
  OptionErrors check;
  const bool sends_body = request_.method != "GET" && request_.method != "HEAD";
  if (request_.method == "GET") {
    check(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  } else if (request_.method == "HEAD") {
    check(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
  } else {
    // The body is sent straight from the request, which outlives the transfer.
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body.data()));
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(request_.body.size())));
    if (request_.method != "POST") {
      check(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request_.method.c_str()));
    }
  }

  for (const auto& [name, value] : request_.headers) {
    // "Name;" is libcurl's way to send a field with an empty value; "Name:" would remove it.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    if (!append(header_list_, line.c_str())) {
      return out_of_memory();
    }
  }
  if (sends_body) {
    // libcurl would label the body as a form; the caller's Content-Type or none is right.
    if (!has_header(request_, "Content-Type") && !append(header_list_, "Content-Type:")) {
      return out_of_memory();
    }
    // Waiting for 100 Continue costs a round trip, or a second with servers that never send it.
    if (!has_header(request_, "Expect") && !append(header_list_, "Expect:")) {
      return out_of_memory();
    }
  }
  if (header_list_) {
    check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list_.get()));
  }
  return check.result();
}

#ifdef FW_TEST_BUILD
std::expected<void, Failure> Transfer::apply(const TransportOverrides& overrides) {
  CURL* easy = easy_.get();
  OptionErrors check;
  for (const auto& mapping : overrides.host_mappings) {
    // HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT; empty ports mean "any" and "the same".
    const std::string entry = mapping.host + "::" + mapping.address + ":";
    if (!append(connect_to_list_, entry.c_str())) {
      return out_of_memory();
    }
  }
  for (const auto& mapping : overrides.host_port_mappings) {
    const std::string entry =
        mapping.host + "::" + mapping.address + ":" + std::to_string(mapping.port);
    if (!append(connect_to_list_, entry.c_str())) {
      return out_of_memory();
    }
  }
  if (connect_to_list_) {
    check(curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to_list_.get()));
  }
  if (overrides.extra_ca_file) {
    check(curl_easy_setopt(easy, CURLOPT_CAINFO, overrides.extra_ca_file->c_str()));
  }
  return check.result();
}
#endif

std::expected<Response, Failure> Transfer::perform() {
  const CURLcode code = curl_easy_perform(easy_.get());
  if (interruption_ == Interruption::BodySkipped) {
    return answer();
  }
  if (interruption_ != Interruption::None || code != CURLE_OK) {
    Failure failure = interruption_ != Interruption::None ? interruption_failure()
                                                          : failure_from_curl(code, error_buffer_);
    // Whatever went wrong after the head arrived went wrong with the body.
    failure.answered_status = final_status_;
    return std::unexpected(std::move(failure));
  }
  return answer();
}

Response Transfer::answer() {
  Response response;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &response.status);
  if (response.status == 0 && final_status_) {
    response.status = *final_status_;
  }
  const char* effective_url = nullptr;
  if (curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &effective_url) == CURLE_OK &&
      effective_url != nullptr) {
    response.effective_url = effective_url;
  }
  response.headers = head_.take();
  response.body = std::move(body_);
  return response;
}

bool Transfer::on_head_end(long status) {
  // Interim answers, and redirects libcurl is about to follow, are not the answer.
  const bool interim = status >= 100 && status <= 199;
  const bool followed =
      follows_redirects_ && status >= 300 && status <= 399 && head_.peek().contains("Location");
  if (interim || followed) {
    return true;
  }
  final_status_ = status;
  if (request_.on_head) {
    try {
      if (request_.on_head(status) == BodyChoice::Skip) {
        interruption_ = Interruption::BodySkipped;
        return false;
      }
    } catch (...) {
      interruption_ = Interruption::HeadCheckFailed;
      callback_error_ = std::current_exception();
      return false;
    }
  }
  if (max_body_bytes_ && request_.method != "HEAD") {
    // Refuses an announced length beyond the cap before any of the body is read.
    const Headers fields = head_.peek();
    const auto length = fields.find("Content-Length");
    std::uintmax_t announced = 0;
    if (length &&
        std::from_chars(length->data(), length->data() + length->size(), announced).ec ==
            std::errc{} &&
        announced > *max_body_bytes_) {
      interruption_ = Interruption::BodyTooLarge;
      return false;
    }
  }
  return true;
}

Failure Transfer::interruption_failure() const {
  switch (interruption_) {
  case Interruption::BodyTooLarge:
    return Failure{FailureKind::TooLarge, "the answer body is larger than " +
                                              std::to_string(max_body_bytes_.value_or(0)) +
                                              " bytes"};
  case Interruption::HeadCheckFailed:
  case Interruption::ProgressCallbackFailed: {
    const std::string which =
        interruption_ == Interruption::HeadCheckFailed ? "head check" : "progress callback";
    try {
      std::rethrow_exception(callback_error_);
    } catch (const std::exception& error) {
      return Failure{FailureKind::Other, which + " failed: " + error.what()};
    } catch (...) {
      return Failure{FailureKind::Other, which + " failed"};
    }
  }
  case Interruption::Stopped:
    return Failure{FailureKind::Other, "the request was stopped because the program is ending"};
  case Interruption::OutOfMemory:
  case Interruption::BodySkipped:
  case Interruption::None:
    break;
  }
  return Failure{FailureKind::Other, "out of memory while receiving the answer"};
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count,
                                void* self) noexcept {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::size_t length = size * count;
  try {
    const auto ended = transfer.head_.feed(std::string_view(data, length));
    if (ended && !transfer.on_head_end(*ended)) {
      return 0; // libcurl ends the transfer; interruption_ says why
    }
  } catch (...) {
    transfer.interruption_ = Interruption::OutOfMemory;
    return 0;
  }
  return length;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count,
                              void* self) noexcept {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::size_t length = size * count;
  if (transfer.max_body_bytes_ && length > *transfer.max_body_bytes_ - transfer.body_.size()) {
    // Covers bodies without Content-Length, which CURLOPT_MAXFILESIZE cannot judge up front.
    transfer.interruption_ = Interruption::BodyTooLarge;
    return 0;
  }
  try {
    transfer.body_.append(data, length);
  } catch (...) {
    transfer.interruption_ = Interruption::OutOfMemory;
    return 0;
  }
  return length;
}

int Transfer::on_progress(void* self, curl_off_t download_total, curl_off_t download_now,
                          curl_off_t /*upload_total*/, curl_off_t /*upload_now*/) noexcept {
  auto& transfer = *static_cast<Transfer*>(self);
  if (os::stop_requested_for_this_thread()) {
    transfer.interruption_ = Interruption::Stopped;
    return 1;
  }
  if (!transfer.request_.on_progress) {
    return 0;
  }
  Progress progress{.received_bytes = static_cast<std::uint64_t>(download_now),
                    .total_bytes = std::nullopt};
  if (download_total > 0) {
    progress.total_bytes = static_cast<std::uint64_t>(download_total);
  }
  // libcurl calls this often while waiting; report changes only.
  if (transfer.last_progress_ &&
      transfer.last_progress_->received_bytes == progress.received_bytes &&
      transfer.last_progress_->total_bytes == progress.total_bytes) {
    return 0;
  }
  transfer.last_progress_ = progress;
  try {
    transfer.request_.on_progress(progress);
  } catch (...) {
    transfer.interruption_ = Interruption::ProgressCallbackFailed;
    transfer.callback_error_ = std::current_exception();
    return 1;
  }
  return 0;
}

} // namespace fw::http::detail
