/*
 * Carries page calls into command bodies: a Responder wraps a one-shot settle callback, a
 * CallingWindow records the caller's window and document URL beside a weak link to the
 * application, and the read_*_arg helpers pull typed values out of a call's JSON arguments with
 * error text in one fixed shape. A body reads its arguments first, then settles its Invocation's
 * responder once; any later settle finds nothing to call.
 */
#include "framework/core/invoke.h"

#include "framework/core/app.h"
#include "framework/core/private/app_core.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fw {

Responder& Responder::operator=(Responder&& other) noexcept {
  // Self-move does nothing; otherwise a call this responder still owns is rejected before it takes
  // over the other's.
  if (this != &other) {
    if (settle_)
      settle_(false, Json("command dropped without an answer"));
    settle_ = std::move(other.settle_);
    // A moved-from std::function is not guaranteed empty, so the source is cleared explicitly;
    // otherwise its destructor could settle the same call a second time.
    other.settle_ = {};
  }
  return *this;
}

Responder::~Responder() {
  if (settle_)
    settle_(false, Json("command dropped without an answer"));
}

void Responder::resolve(Json value) {
  // std::exchange empties settle_ before the callback runs, so a later resolve, reject or the
  // destructor finds nothing to settle.
  if (auto settle = std::exchange(settle_, {}))
    settle(true, std::move(value));
}

void Responder::reject(std::string_view message) {
  if (auto settle = std::exchange(settle_, {}))
    settle(false, Json(std::string(message)));
}

void Responder::respond(const Result<Json>& answer) {
  if (answer)
    resolve(*answer);
  else
    reject(answer.error().message);
}

void Responder::respond(const Result<>& done) {
  if (done)
    resolve(nullptr);
  else
    reject(done.error().message);
}

CallingWindow::CallingWindow(const AppHandle& app, std::string label,
                             std::optional<std::string> document_url)
    : core_(app.core_), label_(std::move(label)), document_url_(std::move(document_url)) {}

namespace {
AppHandle living_app(const std::weak_ptr<AppCore>& weak) {
  auto core = weak.lock();
  if (!core) {
    // A command body runs only while its application lives; anything else is a framework bug.
    std::fprintf(stderr, "a command ran after its application had ended\n");
    // Aborting instead of returning means an AppHandle made here always holds a live core.
    std::abort();
  }
  return AppHandle(std::move(core));
}
} // namespace

AppHandle CallingWindow::app() const {
  return living_app(core_);
}

AppHandle Invocation::app() const {
  return living_app(window.core_);
}

namespace {

std::string describe(const Json& value) {
  switch (value.type()) {
  case Json::value_t::null:
    return "null";
  case Json::value_t::boolean:
    // Wording follows the value: "boolean `true`", "integer `5`", "string "abc"" (dump adds the
    // quotes), and only the kind for arrays and objects.
    return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  case Json::value_t::number_integer:
  case Json::value_t::number_unsigned:
    return "integer `" + value.dump() + "`";
  case Json::value_t::number_float:
    return "floating point `" + value.dump() + "`";
  case Json::value_t::string:
    return "string " + value.dump();
  case Json::value_t::array:
    return "sequence";
  case Json::value_t::object:
    return "map";
  default:
    return "value";
  }
}

std::unexpected<Error> arg_error(const Invocation& call, std::string_view key,
                                 const std::string& reason) {
  // For a missing key "x" on command "open" the text reads "invalid args `x` for command `open`:
  // command open missing required key x".
  return fail("invalid args `" + std::string(key) + "` for command `" + call.command +
              "`: " + reason);
}

std::unexpected<Error> missing(const Invocation& call, std::string_view key) {
  return arg_error(call, key,
                   "command " + call.command + " missing required key " + std::string(key));
}

std::unexpected<Error> mismatch(const Invocation& call, std::string_view key, const Json& value,
                                std::string_view expected) {
  return arg_error(call, key,
                   "invalid type: " + describe(value) + ", expected " + std::string(expected));
}

// The value under `key`, or nullptr when the key is absent. Arguments that are not a JSON
// object carry no keys at all.
const Json* find_key(const Invocation& call, std::string_view key) {
  if (!call.args.is_object())
    return nullptr;
  auto it = call.args.find(std::string(key));
  return it == call.args.end() ? nullptr : &*it;
}

} // namespace

Result<std::string> read_string_arg(const Invocation& call, std::string_view key) {
  const Json* value = find_key(call, key);
  if (!value)
    return missing(call, key);
  if (!value->is_string())
    return mismatch(call, key, *value, "a string");
  return value->get<std::string>();
}

Result<std::optional<std::string>> read_optional_string_arg(const Invocation& call,
                                                            std::string_view key) {
  const Json* value = find_key(call, key);
  // An absent key and an explicit null both read as no value; any other non-string is a type
  // error.
  if (!value || value->is_null())
    return std::optional<std::string>{};
  if (!value->is_string())
    return mismatch(call, key, *value, "a string or null");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::uint32_t> read_u32_arg(const Invocation& call, std::string_view key) {
  const Json* value = find_key(call, key);
  if (!value)
    return missing(call, key);
  // Parsed JSON keeps non-negative integers unsigned, but values built in code may be signed.
  if (value->is_number_integer()) {
    // The signed branch needs the lower bound: -1 and 4294967296 both fail with "invalid value",
    // while 0 and 4294967295 pass.
    bool in_range = value->is_number_unsigned() ? value->get<std::uint64_t>() <= 0xFFFFFFFFull
                                                : value->get<std::int64_t>() >= 0 &&
                                                      value->get<std::int64_t>() <= 0xFFFFFFFFll;
    if (in_range)
      return static_cast<std::uint32_t>(value->get<std::uint64_t>());
    return arg_error(call, key, "invalid value: integer `" + value->dump() + "`, expected u32");
  }
  // Floats such as 3.0 are not JSON integers and fall through to a type mismatch described as
  // "floating point".
  return mismatch(call, key, *value, "u32");
}

Result<double> read_number_arg(const Invocation& call, std::string_view key) {
  const Json* value = find_key(call, key);
  if (!value)
    return missing(call, key);
  // Integers are accepted as well and converted to double, which can round 64-bit values above
  // 2^53.
  if (!value->is_number())
    return mismatch(call, key, *value, "f64");
  return value->get<double>();
}

Result<bool> read_bool_arg(const Invocation& call, std::string_view key) {
  const Json* value = find_key(call, key);
  if (!value)
    return missing(call, key);
  if (!value->is_boolean())
    return mismatch(call, key, *value, "a boolean");
  return value->get<bool>();
}

} // namespace fw
