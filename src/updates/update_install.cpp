/*
 * Installs the update that PendingUpdate holds. After the trusted-caller guard, it takes the
 * update out under the slot's lock, then downloads it, installs it and restarts as the installed
 * program. Every updater failure becomes the one user-facing message.
 */
#include "src/updates/update_install.h"

#include "src/base/caller_guards.h"
#include "src/updates/pending_update.h"

namespace zanto {

fw::Result<fw::Json> update_install(const fw::CallingWindow& window, const fw::AppHandle& app) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  std::optional<fw::Update> update;
  {
    auto slot = app.state<PendingUpdate>().lock();
    if (!slot)
      return fw::fail(slot.error());
    update = (*slot)->take();
  }
  if (!update)
    return fw::fail(std::string(kNoUpdateIsReady));
  // The updater's own error texts are for developers; the user gets one message for all of them.
  auto package = update->download();
  if (!package)
    return fw::fail(std::string(kUpdateCouldNotBeInstalled));
  auto installed = update->install(*package);
  if (!installed)
    return fw::fail(std::string(kUpdateCouldNotBeInstalled));
  if (auto restarted = app.restart(installed->program); !restarted)
    return fw::fail(std::string(kUpdateCouldNotBeInstalled));
  return fw::Json(nullptr);
}

} // namespace zanto
