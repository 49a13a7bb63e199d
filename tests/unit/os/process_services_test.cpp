// Threads with a chosen stack, the system's error text, the process's own command line, restarts
// and the per-user folders.
#include "framework/os/restart.h"
#include "framework/os/system_error.h"
#include "framework/os/thread_with_stack.h"
#include "framework/os/user_folders.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fw::os {
namespace {

namespace fs = std::filesystem;

TEST(SystemErrorText, NamesTheReasonAndTheNumber) {
  // The text is the system's reason for the error number, followed by that number; EAGAIN is 11 on
  // Linux.
  EXPECT_EQ(system_error_text(EAGAIN), "Resource temporarily unavailable (os error 11)");
}

TEST(ThreadWithStack, RunsTheJobOnANewThreadWithTheStackAskedFor) {
  constexpr std::size_t kStack = 8 * 1024 * 1024;
  std::optional<std::thread::id> ran_on;
  std::size_t stack = 0;
  std::string name;
  // The locals written by the job are checked as soon as the call returns, so the call must wait
  // for the job to finish.
  auto ran = run_on_thread_with_stack(kStack, "a-rather-long-thread-name", [&] {
    ran_on = std::this_thread::get_id();
    pthread_attr_t attributes;
    // pthread_getattr_np reports the attributes of the running thread, including its real stack
    // size.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // Linux thread names hold at most 15 characters plus the terminating NUL, so the name asked
    // for is cut to "a-rather-long-t".
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
  });
  ASSERT_TRUE(ran) << ran.error().message;
  ASSERT_TRUE(ran_on);
  EXPECT_NE(*ran_on, std::this_thread::get_id());
  // At least, not equal: the system may round a stack size up.
  EXPECT_GE(stack, kStack);
  EXPECT_EQ(name, "a-rather-long-t");
}

TEST(ThreadWithStack, AnExceptionFromTheJobIsAnswered) {
  auto ran = run_on_thread_with_stack(1024 * 1024, "thrower",
                                      [] { throw std::runtime_error("the job broke"); });
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().kind, ThreadError::Kind::Threw);
  EXPECT_EQ(ran.error().message, "the job broke");
}

TEST(ThreadWithStack, AStackTheSystemRefusesIsNotStarted) {
  // Smaller than the system's minimum stack.
  auto ran = run_on_thread_with_stack(1, "tiny", [] {});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().kind, ThreadError::Kind::NotStarted);
  // The refusal carries the system's error text in the same "(os error N)" form as
  // system_error_text.
  EXPECT_NE(ran.error().message.find("(os error "), std::string::npos);
}

TEST(CurrentCommandLine, StartsWithThisProgram) {
  auto args = current_command_line();
  ASSERT_TRUE(args) << args.error();
  ASSERT_FALSE(args->empty());
  // The first argument is this test binary's own path.
  EXPECT_EQ(fs::path(args->front()).filename(), "fw_os_tests");
}

// A restart hands the new process its standard streams and nothing the old one opened.
TEST(RestartAs, PassesOnOnlyTheStandardStreams) {
  auto folder = zanto::test::TempDir::create();
  ASSERT_TRUE(folder) << folder.error();
  // Started with this test's arguments, which it ignores; reports which of the descriptors the
  // old process left open (7: a file, 8: a pipe's write end) it holds.
  const fs::path program = folder->path() / "report-descriptors";
  std::ofstream(program) << "#!/bin/sh\n"
                            "for fd in 7 8; do [ -e /proc/self/fd/$fd ] && echo \"open $fd\"; done\n"
                            "echo done\n";
  fs::permissions(program, fs::perms::owner_all);
  int output[2];
  // O_CLOEXEC makes the original pipe ends close across exec; dup2 onto standard output makes a
  // copy without that flag, so only standard output reaches the script.
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int held[2];
    // Descriptors 7 and 8 are made by dup2 and so lack close-on-exec; they survive only if
    // restart_as does not close them. Exit 120 marks a failed setup.
    if (::pipe(held) != 0 || ::dup2(held[1], 8) < 0 || ::dup2(::open("/dev/null", O_RDONLY), 7) < 0 ||
        ::dup2(output[1], STDOUT_FILENO) < 0)
      ::_exit(120);
    (void)restart_as(program.string());
    ::_exit(121);
  }
  ::close(output[1]);
  std::string said;
  char buffer[256];
  // Reading ends at end-of-file once the script, the last holder of the write end, exits; the
  // parent closed its own copy just before.
  for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  ::close(output[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Only "done" means that neither descriptor 7 nor descriptor 8 was open in the new process.
  EXPECT_EQ(said, "done\n");
}

// What a restarted process finds: a child of its earlier self that ends with nobody waiting.
TEST(ReapChildrenOfEarlierSelf, LeavesNoZombie) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    ::_exit(0);
  reap_children_of_earlier_self();
  // A zombie keeps its /proc entry until it is reaped, so the entry disappearing shows that the
  // child was reaped.
  const fs::path entry = "/proc/" + std::to_string(child);
  // The loop gives the reaping up to 30 seconds to happen after the call returns.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fs::exists(entry) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(entry)) << "the child stayed as a zombie";
}

// Sets (or, with nullptr, unsets) one variable for a scope.
class ScopedEnv {
public:
  // Only the pointer to name is kept, so name must outlive the object; string literals do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // old_ is empty when the variable was unset, and then the destructor unsets it again.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFolders, OnlyAbsoluteValuesCount) {
  struct Case {
    const char* value;
    std::optional<fs::path> folder;
  };
  // Only an absolute value counts: a relative value, an empty value, and an unset variable all
  // give no folder.
  for (const Case& c : {Case{"/home/u/cfg", fs::path("/home/u/cfg")}, Case{"relative/cfg", {}},
                        Case{"", {}}, Case{nullptr, {}}}) {
    ScopedEnv config("XDG_CONFIG_HOME", c.value);
    EXPECT_EQ(folder_from_environment("XDG_CONFIG_HOME"), c.folder) << (c.value ? c.value : "unset");
  }
}

TEST(UserFolders, FollowTheBaseDirectoryRules) {
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  ScopedEnv data("XDG_DATA_HOME", "relative");
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/7");
  ScopedEnv cache("XDG_CACHE_HOME", "cache");
  // Absolute config and runtime values are used as given; the relative data and cache values fall
  // back to their defaults under home.
  const auto with_home = user_folders(fs::path("/home/u"));
  EXPECT_EQ(with_home.config, fs::path("/cfg"));
  EXPECT_EQ(with_home.data, fs::path("/home/u/.local/share"));
  EXPECT_EQ(with_home.cache, fs::path("/home/u/.cache"));
  EXPECT_EQ(with_home.runtime, fs::path("/run/user/7"));
  // Without a home there are no defaults.
  EXPECT_EQ(user_folders(std::nullopt).data, std::nullopt);
  {
    ScopedEnv no_config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(user_folders(fs::path("/home/u")).config, fs::path("/home/u/.config"));
  }
  {
    ScopedEnv relative_home("HOME", "home/u");
    // A relative HOME counts as no home at all.
    EXPECT_EQ(home_folder(), std::nullopt);
  }
}

} // namespace
} // namespace fw::os
