#pragma once

// A desktop session bus of one fault case's own, with the services the case asks for, so a case
// can lock, stop or leave out a service without touching the session the other tests share.

#include "tests/support/child_process.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zanto::test {

enum class Keyring { None, Unlocked, Locked };

struct DesktopServices {
  Keyring keyring = Keyring::Unlocked;
  bool notifications = true;
  bool tray_host = true;
};

// Thread contract: one test thread. The destructor resumes whatever was frozen, then ends every
// process it started.
class PrivateDesktop {
public:
  // A dbus-daemon listening in `folder` that activates only the keyring's unlock prompter, and
  // the chosen services on it, each waited for (bounded) on the bus. Throws when one cannot
  // start.
  PrivateDesktop(const std::filesystem::path& folder, const DesktopServices& services);
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;
  ~PrivateDesktop();

  const std::string& address() const { return address_; }

  // Stops the process (SIGSTOP): it keeps its sockets and bus names and answers nothing until
  // thawed. The keyring must have been started.
  void freeze_bus() { freeze(bus_); }
  void freeze_keyring() { freeze(*keyring_); }
  // The notification daemon must have been started.
  void freeze_notifications() { freeze(*notifications_); }
  void thaw();

private:
  void freeze(ChildProcess& process);
  void wait_for_name(const std::string& name) const;
  ChildProcess start_service(const std::vector<std::string>& argv) const;

  std::string address_;
  ChildProcess bus_;
  std::optional<ChildProcess> keyring_;
  std::optional<ChildProcess> notifications_;
  std::optional<ChildProcess> tray_host_;
  std::vector<pid_t> frozen_;
};

// A stand-in for a session bus that has stopped: a socket that takes connections (the kernel
// queues them) and never says a word. Closed on destruction.
class StalledBus {
public:
  explicit StalledBus(const std::filesystem::path& socket_path);
  StalledBus(const StalledBus&) = delete;
  StalledBus& operator=(const StalledBus&) = delete;
  ~StalledBus();
  std::string address() const { return "unix:path=" + path_.string(); }

private:
  std::filesystem::path path_;
  int fd_ = -1;
};

} // namespace zanto::test
