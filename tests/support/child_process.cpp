/*
 * Runs helper programs for tests as child processes through posix_spawnp, each in a process group
 * of its own, with a merged environment and optional pipes for its standard streams. spawn builds
 * the arguments, environment and pipes, hands the parent's pipe ends to a ChildProcess and closes
 * the rest. The ChildProcess then reads lines or all remaining output under time limits and writes
 * lines; wait() reaps the child and caches its status. terminate(), run by the destructor and by
 * move assignment, closes the pipes and, for an unreaped child, sends SIGTERM to its group, waits
 * up to ten seconds, then sends SIGKILL.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// The process's own environment, which merged_environment copies from.
extern char** environ;

namespace zanto::test {
namespace {

// How long a child has to end after SIGTERM before its group gets SIGKILL.
constexpr auto kTermGrace = std::chrono::seconds(10);

// Takes the error number as an argument, so it also serves posix_spawnp, which returns its error
// instead of setting errno.
std::string errno_text(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Setting fd to -1 after closing means a second call, from a destructor or terminate, closes
// nothing.
void close_fd(int& fd) noexcept {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Both ends close on exec; posix_spawn's dup2 clears the flag on the child's copy only, so a child
// started concurrently by another thread never inherits this pair.
std::expected<std::pair<int, int>, std::string> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return std::unexpected(errno_text("pipe2", errno));
  }
  return std::pair{ends[0], ends[1]};
}

// Pairs init with destroy, so every return from spawn releases the file actions.
class SpawnFileActions {
public:
  SpawnFileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

private:
  posix_spawnattr_t attributes_;
};

// The parent's and the child's ends of the pipes, closed unless released.
struct PipeEnds {
  int parent_stdin = -1;
  int parent_stdout = -1;
  int parent_stderr = -1;
  int child_stdin = -1;
  int child_stdout = -1;
  int child_stderr = -1;
  // On success spawn moves the parent's ends out and leaves -1, so only the child's ends close
  // here. With none of them held by the parent, it sees end of file once the child closes its own.
  ~PipeEnds() {
    for (int* fd : {&parent_stdin, &parent_stdout, &parent_stderr, &child_stdin, &child_stdout,
                    &child_stderr}) {
      close_fd(*fd);
    }
  }
};

// Opens a pipe whose `child_end` (0: read, 1: write) the child gets.
std::expected<void, std::string> open_pipe(int& parent, int& child, int child_end) {
  auto ends = make_pipe();
  if (!ends) {
    return std::unexpected(ends.error());
  }
  // For child_end 0 the child reads: it gets ends.first, the read end, and the parent keeps
  // ends.second to write. For 1 the roles swap.
  parent = child_end == 0 ? ends->second : ends->first;
  child = child_end == 0 ? ends->first : ends->second;
  return {};
}

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Drops every inherited variable named in changes. The name is the text before the first '=',
    // or the whole text when there is none.
    if (!changes.contains(std::string(text.substr(0, text.find('='))))) {
      entries.emplace_back(text);
    }
  }
  for (const auto& [name, value] : changes) {
    // An empty value leaves the name out altogether, so changes {"HOME": ""} removes HOME from the
    // child's environment.
    if (!value.empty()) {
      entries.push_back(name + "=" + value);
    }
  }
  return entries;
}

// The pointers point into texts, so texts must not change or be destroyed before posix_spawnp has
// used them. The trailing null ends the array, as argv and envp require.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// A normal exit gives its exit code and a signal gives 128 plus its number, so SIGKILL (9) gives
// 137. Any other status gives -1.
int exit_status(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return -1;
}

} // namespace

std::expected<ChildProcess, std::string> ChildProcess::spawn(const std::vector<std::string>& argv,
                                                             const ChildOptions& options) {
  if (argv.empty()) {
    return std::unexpected("spawn: empty command");
  }
  // Copied because posix_spawnp takes arrays of non-const char*, which pointers_to takes from
  // mutable strings.
  std::vector<std::string> arguments = argv;
  auto argument_pointers = pointers_to(arguments);
  std::vector<std::string> environment = merged_environment(options.environment);
  auto environment_pointers = pointers_to(environment);

  SpawnFileActions actions;
  PipeEnds pipes;
  // StdinAndStdout pipes stdin and stdout, and StdoutAndStderr pipes stdout and stderr. Any other
  // value except Inherit pipes stdout alone.
  const bool pipe_stdin = options.pipes == ChildPipes::StdinAndStdout;
  const bool pipe_stdout = options.pipes != ChildPipes::Inherit;
  const bool pipe_stderr = options.pipes == ChildPipes::StdoutAndStderr;
  if (pipe_stdin) {
    // An early return here leaves PipeEnds to close whatever pipes were already opened.
    if (auto made = open_pipe(pipes.parent_stdin, pipes.child_stdin, 0); !made) {
      return std::unexpected(made.error());
    }
    ::posix_spawn_file_actions_adddup2(actions.get(), pipes.child_stdin, STDIN_FILENO);
  }
  if (pipe_stdout) {
    if (auto made = open_pipe(pipes.parent_stdout, pipes.child_stdout, 1); !made) {
      return std::unexpected(made.error());
    }
    ::posix_spawn_file_actions_adddup2(actions.get(), pipes.child_stdout, STDOUT_FILENO);
  }
  if (pipe_stderr) {
    if (auto made = open_pipe(pipes.parent_stderr, pipes.child_stderr, 1); !made) {
      return std::unexpected(made.error());
    }
    ::posix_spawn_file_actions_adddup2(actions.get(), pipes.child_stderr, STDERR_FILENO);
  }
  // The child changes into the folder before its exec; the parent's working folder stays as it
  // was.
  if (!options.working_directory.empty()) {
    ::posix_spawn_file_actions_addchdir_np(actions.get(), options.working_directory.c_str());
  }
  // A group of its own, so the destructor reaches whatever the child starts in turn.
  SpawnAttributes attributes;
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(attributes.get(), 0);

  pid_t pid = -1;
  // posix_spawnp searches PATH for argv[0]. It returns an error number rather than -1 with errno.
  const int error = ::posix_spawnp(&pid, arguments[0].c_str(), actions.get(), attributes.get(),
                                   argument_pointers.data(), environment_pointers.data());
  if (error != 0) {
    return std::unexpected(errno_text("posix_spawnp " + argv[0], error));
  }
  // std::exchange leaves -1 in PipeEnds, so its destructor closes only the child's ends.
  return ChildProcess(pid, std::exchange(pipes.parent_stdin, -1),
                      std::exchange(pipes.parent_stdout, -1),
                      std::exchange(pipes.parent_stderr, -1));
}

ChildProcess::ChildProcess(pid_t pid, int stdin_fd, int stdout_fd, int stderr_fd) noexcept
    : pid_(pid), stdin_fd_(stdin_fd), stdout_fd_(stdout_fd), stderr_fd_(stderr_fd) {}

// The moved-from object gets pid -1 and no descriptors, so its destructor neither signals nor
// closes anything.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)), reaped_(other.reaped_),
      status_(other.status_), pending_output_(std::move(other.pending_output_)) {}

// The child this object held is ended before the other's child is taken over.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    terminate();
    pid_ = std::exchange(other.pid_, -1);
    stdin_fd_ = std::exchange(other.stdin_fd_, -1);
    stdout_fd_ = std::exchange(other.stdout_fd_, -1);
    stderr_fd_ = std::exchange(other.stderr_fd_, -1);
    reaped_ = other.reaped_;
    status_ = other.status_;
    pending_output_ = std::move(other.pending_output_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  terminate();
}

void ChildProcess::terminate() noexcept {
  // Closing stdin first gives the child end of input before it is signalled.
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
  close_fd(stderr_fd_);
  if (pid_ <= 0) {
    return;
  }
  // Only an unreaped child is signalled. The negative pid addresses the whole group that spawn set
  // up.
  if (!reaped_) {
    ::kill(-pid_, SIGTERM);
    // A bounded reap: a child that ignores SIGTERM must not hang the test.
    const auto give_up = std::chrono::steady_clock::now() + kTermGrace;
    int status = 0;
    pid_t reaped = 0;
    // Polls every 10 ms without blocking, until the child is reaped or kTermGrace passes.
    while ((reaped = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // If the child is still running after the grace, the group is killed. The child is then reaped
    // with a blocking wait, retried on EINTR.
    if (reaped == 0) {
      ::kill(-pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    end_stragglers();
  }
  // With pid -1, later calls of terminate and kill_now do nothing. wait answers "no child" unless
  // it had already reaped the child.
  pid_ = -1;
}

// Serves lines from pending_output_ first and reads more only when no full line is buffered. The
// newline is dropped, and any text after it stays for the next call.
std::expected<std::string, std::string> ChildProcess::read_line(std::chrono::milliseconds limit) {
  if (stdout_fd_ < 0) {
    return std::unexpected("read_line: the child's stdout is not a pipe");
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (const auto newline = pending_output_.find('\n'); newline != std::string::npos) {
      std::string line = pending_output_.substr(0, newline);
      pending_output_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed on each turn, so interrupted polls and partial reads still end
    // by the one deadline.
    if (left.count() <= 0) {
      return std::unexpected("read_line: no full line from the child in time");
    }
    pollfd readable{.fd = stdout_fd_, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      return std::unexpected(errno_text("poll", errno));
    }
    if (ready <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(stdout_fd_, buffer, sizeof buffer);
    if (got < 0 && errno != EINTR) {
      return std::unexpected(errno_text("read", errno));
    }
    // End of file is an error even when a partial line is buffered. That text stays in
    // pending_output_, and read_to_end returns it.
    if (got == 0) {
      return std::unexpected("read_line: the child closed its stdout");
    }
    if (got > 0) {
      pending_output_.append(buffer, static_cast<size_t>(got));
    }
  }
}

// Writes the line plus a newline, looping over partial writes. Returns false when stdin is not a
// pipe or was closed, or when a write fails or writes nothing.
bool ChildProcess::write_line(const std::string& line) {
  if (stdin_fd_ < 0) {
    return false;
  }
  const std::string text = line + "\n";
  std::string_view left = text;
  while (!left.empty()) {
    const ssize_t written = ::write(stdin_fd_, left.data(), left.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    left.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::expected<void, std::string> ChildProcess::read_to_end(std::chrono::milliseconds limit,
                                                           Output& output) {
  // Output that read_line buffered comes first, so nothing already read is lost.
  output.standard_output = std::exchange(pending_output_, {});
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Runs until both streams reach end of file. A stream that was never piped starts at -1 and
  // counts as done.
  while (stdout_fd_ >= 0 || stderr_fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::unexpected("the child did not finish its output in time");
    }
    // poll ignores entries whose fd is negative, so a closed stream can stay in the array.
    pollfd streams[2] = {{.fd = stdout_fd_, .events = POLLIN, .revents = 0},
                         {.fd = stderr_fd_, .events = POLLIN, .revents = 0}};
    const int ready = ::poll(streams, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      return std::unexpected(errno_text("poll", errno));
    }
    if (ready <= 0) {
      continue;
    }
    std::pair<int*, std::string*> targets[2] = {{&stdout_fd_, &output.standard_output},
                                                {&stderr_fd_, &output.standard_error}};
    for (std::size_t i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = ::read(*targets[i].first, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      // End of file or a read error closes that stream, which is how the loop ends.
      if (got <= 0) {
        close_fd(*targets[i].first);
        continue;
      }
      targets[i].second->append(buffer, static_cast<size_t>(got));
    }
  }
  return {};
}

void ChildProcess::close_input() noexcept {
  close_fd(stdin_fd_);
}

// Right after the reap, while the group's id cannot yet name another process's group.
void ChildProcess::end_stragglers() noexcept {
  ::kill(-pid_, SIGKILL);
}

// Sends SIGKILL to the group without reaping; wait or terminate reaps the child afterwards.
void ChildProcess::kill_now() noexcept {
  if (pid_ > 0 && !reaped_) {
    ::kill(-pid_, SIGKILL);
  }
}

// The status is cached after the first reap, so a second wait returns the same value.
std::expected<int, std::string> ChildProcess::wait() {
  if (reaped_) {
    return status_;
  }
  if (pid_ <= 0) {
    return std::unexpected("wait: no child");
  }
  // Closing stdin first keeps a child that reads to end of input from blocking forever while the
  // parent waits.
  close_fd(stdin_fd_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      return std::unexpected(errno_text("waitpid", errno));
    }
  }
  reaped_ = true;
  status_ = exit_status(status);
  end_stragglers();
  return status_;
}

} // namespace zanto::test
