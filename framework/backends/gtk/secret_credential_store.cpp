/*
 * Stores, reads and deletes byte secrets through libsecret's synchronous password calls, each item
 * keyed by a service and an account attribute under one schema. Each public method copies its
 * arguments into a lambda and hands it to within_limit. within_limit runs the lambda on the
 * keyring worker with a shared cancellable and turns a missing answer into Unavailable. Inside
 * each lambda, a GError means the keyring failed and is reported as Unavailable. A quiet empty
 * result means nothing matched and is reported as NoEntry.
 */
#include "framework/backends/gtk/secret_credential_store.h"

#include "framework/backends/gtk/glib_ptr.h"

#include <functional>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <memory>

namespace fw::gtk {
namespace {

// Items are found by these two attributes; the schema name keeps them apart from other programs'.
const SecretSchema* credential_schema() {
  // Built once on first call and returned by address, since every libsecret call below is handed
  // the schema. The entry with a null name ends the attribute list, and with SECRET_SCHEMA_NONE
  // lookups also match on the schema name.
  static const SecretSchema schema = {"org.fw.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Keeps GLib's message after a fixed prefix, as in "Could not read from secure storage: " followed
// by that message.
CredentialError unavailable(const char* what, const GErrorSlot& error) {
  return CredentialError{CredentialFailure::Unavailable,
                         std::string(what) + ": " + error.message()};
}

CredentialError no_entry() {
  return CredentialError{CredentialFailure::NoEntry, "No matching entry found in secure storage"};
}

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Runs one libsecret call on the keyring thread; a call still under way at the limit is cancelled
// (which also dismisses an unlock prompt) and answered Unavailable. The call may outlive this
// function, so it owns its arguments.
template <class Value>
std::expected<Value, CredentialError>
within_limit(os::SerialCallWorker& keyring, std::chrono::milliseconds limit,
             std::function<std::expected<Value, CredentialError>(GCancellable*)> call) {
  // Both the call and the cancel action hold this pointer, so whichever runs last still has a live
  // cancellable.
  std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), GObjectUnref{});
  auto answer = keyring.answer<std::expected<Value, CredentialError>>(
      [cancellable, call = std::move(call)] { return call(cancellable.get()); }, limit,
      [cancellable] { g_cancellable_cancel(cancellable.get()); });
  // An empty answer means the limit passed; a call still running then has its late result left
  // unread here.
  if (!answer)
    return std::unexpected(
        CredentialError{CredentialFailure::Unavailable, "The keyring did not answer in time"});
  return std::move(*answer);
}

} // namespace

std::expected<std::vector<std::uint8_t>, CredentialError>
SecretCredentialStore::get(const std::string& service, const std::string& name) {
  return within_limit<std::vector<std::uint8_t>>(
      keyring_, limit_,
      [service, name](GCancellable* cancellable)
          -> std::expected<std::vector<std::uint8_t>, CredentialError> {
        GErrorSlot error;
        // service and name are the lambda's own copies, so the lookup stays valid if it runs past
        // the limit after get has returned.
        SecretValuePtr value(secret_password_lookup_binary_sync(
            credential_schema(), cancellable, error.out(), "service", service.c_str(), "account",
            name.c_str(), nullptr));
        if (error)
          return std::unexpected(unavailable("Could not read from secure storage", error));
        // No error and no value means no item matched both attributes.
        if (!value)
          return std::unexpected(no_entry());
        // The bytes are copied out before value releases them at the end of the lambda; a zero
        // length gives an empty vector.
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes),
                                         reinterpret_cast<const std::uint8_t*>(bytes) + length);
      });
}

std::expected<void, CredentialError>
SecretCredentialStore::set(const std::string& service, const std::string& name,
                           const std::vector<std::uint8_t>& secret) {
  return within_limit<void>(
      keyring_, limit_,
      [service, name, secret](GCancellable* cancellable) -> std::expected<void, CredentialError> {
        // The secret vector is the lambda's own copy, and its size is passed explicitly, so zero
        // bytes inside it are kept.
        SecretValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                              static_cast<gssize>(secret.size()),
                                              "application/octet-stream"));
        // The label is what keyring tools display: name "alice" with service "mail" gives "alice
        // (mail)".
        const std::string label = name + " (" + service + ")";
        GErrorSlot error;
        if (!secret_password_store_binary_sync(credential_schema(), SECRET_COLLECTION_DEFAULT,
                                               label.c_str(), value.get(), cancellable,
                                               error.out(), "service", service.c_str(), "account",
                                               name.c_str(), nullptr))
          return std::unexpected(unavailable("Could not write to secure storage", error));
        return {};
      });
}

std::expected<void, CredentialError> SecretCredentialStore::remove(const std::string& service,
                                                                   const std::string& name) {
  return within_limit<void>(
      keyring_, limit_, [service, name](GCancellable* cancellable) -> std::expected<void, CredentialError> {
        GErrorSlot error;
        // A false result with no error means no item matched, which is reported as NoEntry rather
        // than as success.
        const gboolean removed =
            secret_password_clear_sync(credential_schema(), cancellable, error.out(), "service",
                                       service.c_str(), "account", name.c_str(), nullptr);
        if (error)
          return std::unexpected(unavailable("Could not delete from secure storage", error));
        if (!removed)
          return std::unexpected(no_entry());
        return {};
      });
}

} // namespace fw::gtk
