/*
 * Builds the buses the fault tier runs the program against: a private dbus-daemon with only the
 * requested services, and a socket that accepts connections but never replies. PrivateDesktop
 * starts the bus in its initializer, then each chosen service, blocking until its name appears,
 * using gdbus as a separate client. Frozen pids are recorded so thaw, which the destructor also
 * calls, resumes them before the ChildProcess members go away.
 */
#include "tests/e2e/faults/private_desktop.h"

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zanto::test {
namespace {

namespace fs = std::filesystem;

// Copied into the private service folder so a locked keyring can still activate its prompter;
// start_bus throws when it is absent.
const fs::path kPrompterService = "/usr/share/dbus-1/services/org.gnome.keyring.SystemPrompter.service";

// A session bus with the standard policy but no standard service folders: nothing is started
// behind a case's back (no keyring or notification daemon by activation), except the keyring's
// unlock prompter, which a locked keyring needs to ask the user.
ChildProcess start_bus(const fs::path& folder, const std::string& address) {
  const fs::path services = folder / "bus-services";
  fs::create_directories(services);
  if (!fs::exists(kPrompterService))
    throw std::runtime_error(kPrompterService.string() + " is missing (package gcr)");
  fs::copy_file(kPrompterService, services / kPrompterService.filename(),
                fs::copy_options::overwrite_existing);
  // The policy allows any send, eavesdrop and name ownership, so neither the services nor the
  // program meet a refusal.
  const fs::path config = folder / "bus.conf";
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>)" << address << R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)" << services.string() << R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  // --nofork keeps the daemon itself as the child, so SIGSTOP reaches it; --print-address makes it
  // write one line once it listens, which is waited for up to 20 s.
  auto bus = ChildProcess::spawn(
      {"dbus-daemon", "--nofork", "--print-address", "--config-file=" + config.string()},
      ChildPipes::StdinAndStdout);
  if (!bus)
    throw std::runtime_error("dbus-daemon: " + bus.error());
  // The address line says the bus listens.
  if (auto line = bus->read_line(std::chrono::seconds(20)); !line)
    throw std::runtime_error("dbus-daemon did not start: " + line.error());
  return std::move(*bus);
}

// Returns the client's exit status, or -1 when it cannot start or its status cannot be read; its
// output is read and dropped for at most 30 s.
int run_on_bus(const std::string& address, const std::vector<std::string>& argv) {
  auto child = ChildProcess::spawn(
      argv, ChildOptions{.pipes = ChildPipes::StdoutAndStderr,
                         .environment = {{"DBUS_SESSION_BUS_ADDRESS", address}}});
  if (!child)
    return -1;
  ChildProcess::Output ignored;
  (void)child->read_to_end(std::chrono::seconds(30), ignored);
  return child->wait().value_or(-1);
}

} // namespace

// address_ is declared before bus_, so it is set when start_bus uses it here.
PrivateDesktop::PrivateDesktop(const fs::path& folder, const DesktopServices& services)
    : address_("unix:path=" + (folder / "bus").string()), bus_(start_bus(folder, address_)) {
  if (services.keyring != Keyring::None) {
    // The password only protects a keyring inside the case's folder.
    auto keyring = ChildProcess::spawn(
        {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
        ChildOptions{.pipes = ChildPipes::StdinAndStdout,
                     .environment = {{"DBUS_SESSION_BUS_ADDRESS", address_}}});
    if (!keyring)
      throw std::runtime_error("gnome-keyring-daemon: " + keyring.error());
    // A locked keyring with an empty password would open without asking.
    keyring->write_line("fw-fault-keyring");
    keyring->close_input();
    keyring_.emplace(std::move(*keyring));
    wait_for_name("org.freedesktop.secrets");
    // Locking happens only after the secrets name is on the bus; a non-zero gdbus status aborts
    // the case.
    if (services.keyring == Keyring::Locked &&
        run_on_bus(address_, {"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets",
                              "--object-path", "/org/freedesktop/secrets", "--method",
                              "org.freedesktop.Secret.Service.Lock",
                              "['/org/freedesktop/secrets/collection/login']"}) != 0)
      throw std::runtime_error("the keyring could not be locked");
  }
  if (services.notifications) {
    notifications_.emplace(start_service({"dunst"}));
    wait_for_name("org.freedesktop.Notifications");
  }
  if (services.tray_host) {
    tray_host_.emplace(start_service({"status-notifier-watcher"}));
    wait_for_name("org.kde.StatusNotifierWatcher");
  }
}

PrivateDesktop::~PrivateDesktop() {
  thaw();
}

// SIGSTOP cannot be caught, so the process keeps its sockets and names but answers nothing.
void PrivateDesktop::freeze(ChildProcess& process) {
  ::kill(process.pid(), SIGSTOP);
  frozen_.push_back(process.pid());
}

// The list is cleared, so a second call, such as the destructor's after a test already thawed,
// sends nothing.
void PrivateDesktop::thaw() {
  for (pid_t pid : frozen_)
    ::kill(pid, SIGCONT);
  frozen_.clear();
}

ChildProcess PrivateDesktop::start_service(const std::vector<std::string>& argv) const {
  auto service = ChildProcess::spawn(
      argv, ChildOptions{.pipes = ChildPipes::Inherit,
                         .environment = {{"DBUS_SESSION_BUS_ADDRESS", address_}}});
  if (!service)
    throw std::runtime_error(argv[0] + ": " + service.error());
  return std::move(*service);
}

// gdbus gives up after 20 s; a non-zero status becomes an exception naming the service.
void PrivateDesktop::wait_for_name(const std::string& name) const {
  if (run_on_bus(address_, {"gdbus", "wait", "--session", "--timeout", "20", name}) != 0)
    throw std::runtime_error(name + " did not appear on the case's bus");
}

// The socket is bound and listened on but never accepted from: the kernel queues connections up to
// the backlog of 64, and clients wait for replies that never come.
StalledBus::StalledBus(const fs::path& socket_path)
    : path_(socket_path), fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = path_.string();
  // The zeroed address supplies the terminating zero; a path that does not fit is rejected below
  // rather than cut short.
  if (path.size() < sizeof address.sun_path)
    path.copy(address.sun_path, path.size());
  if (fd_ < 0 || path.size() >= sizeof address.sun_path ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 64) != 0) {
    if (fd_ >= 0)
      ::close(fd_);
    throw std::runtime_error("the stalled bus cannot listen at " + path);
  }
}

StalledBus::~StalledBus() {
  ::close(fd_);
  std::error_code ignored;
  fs::remove(path_, ignored);
}

} // namespace zanto::test
