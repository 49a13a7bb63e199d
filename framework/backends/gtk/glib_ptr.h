#pragma once

#include <glib-object.h>
#include <memory>
#include <utility>

// Owning wrappers for GLib and GObject handles used by the GTK backend. Every C handle this
// backend holds lives in one of these, so ownership is visible in the type.
namespace fw::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one strong reference to a GObject.
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Adopts a reference the caller already owns (a "transfer full" return value).
template <class T> GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Takes a new reference (for "transfer none" values that must outlive the call), sinking a
// floating one so the wrapper owns it outright.
template <class T> GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Out-parameter helper: `GErrorSlot error; f(..., error.out()); if (error) ...`.
class GErrorSlot {
public:
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  const char* message() const { return error_ ? error_->message : ""; }
  const GError* get() const { return error_; }
  ~GErrorSlot() {
    if (error_)
      g_error_free(error_);
  }

private:
  GError* error_ = nullptr;
};

// One signal connection, disconnected when the owner goes, so no handler outlives the object
// whose pointer it was given. The instance must outlive this object or be destroyed with it.
class SignalConnection {
public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::exchange(other.instance_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (instance_ && id_ && g_signal_handler_is_connected(instance_, id_))
      g_signal_handler_disconnect(instance_, id_);
    instance_ = nullptr;
    id_ = 0;
  }

private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// Connects a plain function pointer handler; `data` must outlive the returned connection.
template <class Handler>
[[nodiscard]] SignalConnection connect_signal(gpointer instance, const char* signal,
                                              Handler handler, gpointer data) {
  return SignalConnection(instance, g_signal_connect(instance, signal, G_CALLBACK(handler), data));
}

} // namespace fw::gtk
