#pragma once

#include "framework/core/error.h"
#include "framework/core/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class AppHandle;

// Settles one page call exactly once. Move-only; may be moved into a task and settled on any
// thread. Dropping it unsettled rejects the call, so no page waits forever.
class Responder {
public:
  using Settle = std::function<void(bool ok, Json value)>;
  Responder() = default;
  explicit Responder(Settle settle) : settle_(std::move(settle)) {}
  Responder(Responder&& other) noexcept : settle_(std::move(other.settle_)) { other.settle_ = {}; }
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(Json value);
  // Rejects with the message as a JSON string, word for word.
  void reject(std::string_view message);
  // Settles with a command body's answer.
  void respond(const Result<Json>& answer);
  // Settles with null on success.
  void respond(const Result<>& done);
  // Never answers: for a call whose page goes away with the process (a restart), which must not
  // see an answer on its way out.
  void withhold() { settle_ = {}; }
  bool settled() const { return !settle_; }

private:
  Settle settle_;
};

// The window whose page sent a call, and the URL of that page (the document that sent it, as the
// backend tagged the call): what a command checks its caller by. Both are fixed when the call
// is sent, so a navigation after it changes nothing, and reading them waits for nothing. It does
// not keep the application alive, so a call waiting in the run time's queue holds none; while a
// command body runs, the application is there (the run time ends every task before the
// application goes).
class CallingWindow {
public:
  CallingWindow() = default;
  // `document_url`: nullopt when the backend could not tell the sending document's URL.
  CallingWindow(const AppHandle& app, std::string label, std::optional<std::string> document_url);
  const std::string& label() const { return label_; }
  const std::optional<std::string>& document_url() const { return document_url_; }
  // The application the window belongs to.
  AppHandle app() const;

private:
  friend struct Invocation;
  std::weak_ptr<class AppCore> core_;
  std::string label_;
  std::optional<std::string> document_url_;
};

struct Invocation {
  std::string command;
  Json args;
  CallingWindow window;
  Responder responder;
  // The document that sent the call.
  std::uint64_t document_id = 0;

  AppHandle app() const;
};

// The program's command hook: answers true when it took the call (it then owns the responder),
// false for a name it does not know (the framework answers "Command NAME not found").
using CommandHandler = std::function<bool(Invocation&)>;

// Argument readers. Errors read "invalid args `KEY` for command `COMMAND`: …", with the reason.
[[nodiscard]] Result<std::string> read_string_arg(const Invocation& call, std::string_view key);
[[nodiscard]] Result<std::optional<std::string>> read_optional_string_arg(const Invocation& call,
                                                                          std::string_view key);
[[nodiscard]] Result<std::uint32_t> read_u32_arg(const Invocation& call, std::string_view key);
[[nodiscard]] Result<double> read_number_arg(const Invocation& call, std::string_view key);
[[nodiscard]] Result<bool> read_bool_arg(const Invocation& call, std::string_view key);

} // namespace fw
