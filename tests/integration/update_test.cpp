// Self-update in the running program: update checks from every starter, PendingUpdate, the
// "zanto:update-ready" event and update_install, against a local HTTPS release server with
// packages signed by Debian's minisign.
#include "framework/backends/headless/headless.h"
#include "framework/os/version_swap.h"
#include "framework/plugins/updater/platform.h"
#include "src/base/web_app_origin.h"
#include "src/updates/pending_update.h"
#include "src/updates/spawn_update_check.h"
#include "src/updates/update_check.h"
#include "src/updates/update_install.h"
#include "tests/integration/support/running_app.h"
#include "tests/support/file_contents.h"
#include "tests/unit/updater/base64_support.h"
#include "tests/unit/updater/minisign_tool.h"
#include "tests/unit/updater/release_fixture.h"
#include "tests/unit/updater/zip_builder.h"

#include <condition_variable>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zanto::testing {
namespace {

namespace fs = std::filesystem;
using test::file_contents;
using fw::updater::testing::encode_base64;
using fw::updater::testing::make_minisign_key_pair;
using fw::updater::testing::make_zip;
using fw::updater::testing::minisign_sign;
using fw::updater::testing::MinisignKeyPair;
using fw::updater::testing::program_package;
using fw::updater::testing::ReleaseFixture;
using fw::updater::testing::SignatureForm;

const std::string kCouldNotInstall(kUpdateCouldNotBeInstalled);

// The periodic check's waits, held for the test to end when it likes.
class RecordedWaits {
public:
  // Hands out a callback that records each requested delay and its continuation instead of
  // sleeping. It captures this, so waits_ must outlive every program using the hook; TearDown
  // clears the hook for that reason.
  UpdateWait wait() {
    return [this](std::chrono::seconds delay, std::function<void()> next) {
      std::lock_guard lock(mutex_);
      delays_.push_back(delay);
      next_.push_back(std::move(next));
      changed_.notify_all();
    };
  }
  // Blocks until `count` waits have begun (bounded).
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Returns false after 20 seconds without reaching `count`. Counting continuations is the same
    // as counting delays, since both grow together under the lock.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return next_.size() >= count; });
  }
  std::vector<std::chrono::seconds> delays() {
    std::lock_guard lock(mutex_);
    return delays_;
  }
  // Ends wait `index` now, on the calling thread.
  void elapse(std::size_t index) {
    // The continuation is copied out and run after the lock is released. It may start the next
    // check, whose wait can call back into the recorder and lock mutex_ again; that would deadlock
    // if the lock were still held. An index past the recorded waits throws std::out_of_range from
    // at().
    std::function<void()> next;
    {
      std::lock_guard lock(mutex_);
      next = next_.at(index);
    }
    next();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::chrono::seconds> delays_;
  std::vector<std::function<void()>> next_;
};

class UpdateFlow : public ::testing::Test {
protected:
  // Each test gets a fresh release server, a trusted key pair and a second key pair whose
  // signatures the program must refuse. The updater environment points any program started later
  // at that server and the trusted key.
  void SetUp() override {
    auto release = ReleaseFixture::start();
    ASSERT_TRUE(release) << release.error();
    release_.emplace(std::move(*release));
    auto keys = make_minisign_key_pair(release_->folder(), "release");
    ASSERT_TRUE(keys) << keys.error();
    keys_ = std::move(*keys);
    auto other = make_minisign_key_pair(release_->folder(), "other");
    ASSERT_TRUE(other) << other.error();
    other_keys_ = std::move(*other);
    fs::create_directories(release_->folder() / "zips");
    for (const auto& [name, value] : release_->updater_environment(keys_))
      ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("FW_TEST_UPDATER_INSTALL_ROOT");
    // FW_TEST_UPDATER_INSTALL_ROOT is cleared, so a plain UpdateFlow program has no install root
    // and its installations fail at the install step; UpdateInstalled sets it after this. The
    // periodic check's waits go to waits_ instead of a clock.
    set_update_wait_for_tests(waits_.wait());
  }
  void TearDown() override {
    // The program stops first. Then the hook, which points at this fixture's waits_, is cleared so
    // nothing calls into the recorder after the fixture is gone.
    running_.reset();
    set_update_wait_for_tests({});
  }

  // Starts the program with window "main" on the web application, listening for updates, once
  // the start-up check has ended.
  void start() {
    // The start-up check runs while the program starts, and its first recorded wait marks its end.
    // So the URL change and the listener below come after it, and any event it sent is never
    // counted.
    running_.emplace();
    ASSERT_TRUE(waits_.wait_for(1)) << "the start-up check did not end";
    page().force_url("main", app_origin().origin().serialize() + "/inbox");
    ASSERT_TRUE(page().listen("main", kUpdateReadyEvent).ok);
  }
  fw::headless::Controller& page() { return running_->page(); }
  fw::AppHandle app() { return running_->app(); }
  fw::headless::CallResult call(const std::string& command) {
    return page().call("main", command);
  }

  std::string url(std::string_view path) const { return release_->url(path); }
  void store(const std::string& name, const std::string& body, int status = 200) const {
    const auto stored = release_->store(name, body, status);
    ASSERT_TRUE(stored) << stored.error();
  }
  // ASSERT_* works only in functions returning void, so helpers that return a value throw instead;
  // gtest reports the exception as a failure of the test.
  int requests(const std::string& name) const {
    const auto count = release_->requests(name);
    if (!count)
      throw std::runtime_error(count.error());
    return *count;
  }
  std::string zip(const std::string& program, const std::string& data) const {
    // value() throws if the zip cannot be built, which fails the test the same way.
    return make_zip(release_->folder() / "zips", program_package(program, data)).value();
  }
  // Signs with the trusted keys unless `keys` is given; `form` and `comment` pass through to
  // minisign_sign. The result is the signature file's text.
  std::string sign(const std::string& package, SignatureForm form = SignatureForm::Prehashed,
                   const std::optional<std::string>& comment = std::nullopt,
                   const MinisignKeyPair* keys = nullptr) const {
    auto signature =
        minisign_sign(keys ? *keys : keys_, release_->folder(), package, form, comment);
    if (!signature)
      throw std::runtime_error(signature.error());
    return *signature;
  }
  std::string manifest(const std::string& version, const std::string& signature_file) const {
    return release_->manifest(version, signature_file);
  }
  void publish(const std::string& version, const std::string& package,
               const std::string& signature_file, int package_status = 200) const {
    const auto published = release_->publish(version, package, signature_file, package_status);
    ASSERT_TRUE(published) << published.error();
  }
  // Returns false both when the slot holds an update and when the PendingUpdate lock cannot be
  // had, so a broken state never reads as empty.
  bool slot_empty() {
    auto slot = app().state<PendingUpdate>().lock();
    return slot && (*slot)->empty();
  }
  // Counts every event window "main" has received since start() began listening.
  std::size_t update_events() { return page().events("main").size(); }
  // Takes the PendingUpdate lock and throws while holding it; the exception is swallowed here.
  // Later uses of the state then answer "Update state unavailable", as
  // ABrokenUpdateStateIsReportedAfterTheEvent expects.
  void break_pending_update() {
    try {
      auto slot = app().state<PendingUpdate>().lock();
      throw std::runtime_error("a holder fails midway");
    } catch (const std::runtime_error&) {
    }
  }

  // Optional, so SetUp constructs the fixture only after ReleaseFixture::start succeeds. running_
  // likewise holds a program only from start() until TearDown.
  std::optional<ReleaseFixture> release_;
  MinisignKeyPair keys_;
  MinisignKeyPair other_keys_;
  RecordedWaits waits_;
  std::optional<RunningApp> running_;
};

// Sends update_install for a release that installs, and waits (bounded) for the program's loop to
// end the way a restart ends it; true when the page got an answer on the way, which it must not:
// the page that asked goes away with the process.
bool successful_install_answered(fw::headless::Controller& page) {
  // invoke returns a future. The loop below polls every 10 ms, for up to 60 s, until the headless
  // backend records an exit code.
  auto install = page.invoke("main", "update_install");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!page.exit_code() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // No exit in time also gives false, so callers still check the exit code and the recorded
  // restarts themselves. A ready future holds either a real answer or a dropped promise, and get()
  // tells the two apart.
  if (!page.exit_code() || install.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return false;
  try {
    install.get();
    return true;
  } catch (const std::future_error&) {
    return false; // dropped unanswered
  }
}

TEST_F(UpdateFlow, TheCheckAnswersEveryKindOfManifest) {
  // The two per-platform cases address the manifest's platforms entry by the first and the second
  // of this build's platform keys.
  const auto keys = fw::updater::platform_keys(fw::updater::build_platform());
  auto per_platform = [&](const std::string& key, const std::string& version) {
    return fw::Json{{"version", version},
                    {"platforms", {{key, {{"url", "u"}, {"signature", "s"}}}}}}
        .dump();
  };
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string answer; // JSON, or the failure message
    bool ok;
  };
  const std::string unavailable = R"({"available":false,"version":null})";
  // The 6-character prefix plus 58 gives exactly 64, the longest installable version. The case
  // below adds 8 more, giving 72.
  const std::string kLongest = "2.0.0-" + std::string(58, 'a');
  const std::vector<Case> cases = {
      {"flat newer", manifest("1.2.0", "sig"), 200, R"({"available":true,"version":"1.2.0"})",
       true},
      {"this build's full key", per_platform(keys.at(0), "1.3.0"), 200,
       R"({"available":true,"version":"1.3.0"})", true},
      {"the key without the kind", per_platform(keys.at(1), "1.4.0-beta.1"), 200,
       R"({"available":true,"version":"1.4.0-beta.1"})", true},
      {"same version", manifest("1.0.0", "sig"), 200, unavailable, true},
      {"older version", manifest("0.9.0", "sig"), 200, unavailable, true},
      {"pre-release of this version", manifest("1.0.0-rc.1", "sig"), 200, unavailable, true},
      {"no content", "", 204, unavailable, true},
      {"another platform only", per_platform("windows-x86_64-nsis", "0.1.0"), 200,
       "Could not check for updates", false},
      {"missing signature", R"({"version":"1.2.0","url":"u"})", 200, "Could not check for updates",
       false},
      {"missing version", R"({"url":"u","signature":"s"})", 200, "Could not check for updates",
       false},
      {"invalid JSON", "{\"version\":", 200, "Could not check for updates", false},
      {"redirect", manifest("1.2.0", "sig"), 302, "Could not check for updates", false},
      {"not found", manifest("1.2.0", "sig"), 404, "Could not check for updates", false},
      {"server error", manifest("1.2.0", "sig"), 500, "Could not check for updates", false},
      {"huge body", std::string(1024 * 1024 + 1, ' '), 200, "Could not check for updates", false},
      // The installation names a folder after the version: 64 characters at most.
      {"longest installable version", manifest(kLongest, "sig"), 200,
       R"({"available":true,"version":")" + kLongest + "\"}", true},
      {"version too long to install", manifest(kLongest + "aaaaaaaa", "sig"), 200,
       "Could not check for updates", false},
  };
  start();
  // found counts the answers that were available, four in this table. After each case exactly that
  // many events must have arrived in total, so a case that finds nothing or fails adds none.
  std::size_t found = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces latest.json's body and status before one update_check. All cases run in
    // order against the same started program.
    store("latest.json", c.body, c.status);
    const auto answer = call("update_check");
    EXPECT_EQ(answer.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(answer.value.dump(), c.answer);
      if (answer.value.at("available") == true)
        ++found;
    } else {
      // A failing answer's value is the message string itself, not a JSON object.
      EXPECT_EQ(answer.value, c.answer);
    }
    EXPECT_EQ(page().wait_for_events("main", found).size(), found)
        << "one event per finding check";
  }
}

TEST_F(UpdateFlow, ANewerReleaseIsAnnouncedAndKeptOncePerFindingCheck) {
  start();
  store("latest.json", manifest("1.2.0", "sig"));
  EXPECT_EQ(call("update_check").value.dump(), R"({"available":true,"version":"1.2.0"})");
  EXPECT_EQ(call("update_check").value.dump(), R"({"available":true,"version":"1.2.0"})");
  // Both finding checks send an event, even though the second finds the same version already
  // waiting.
  const auto events = page().wait_for_events("main", 2);
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_EQ(event.at("event"), kUpdateReadyEvent);
    EXPECT_EQ(event.at("payload"), (fw::Json{{"version", "1.2.0"}}));
  }
  // One update in the slot, whatever the number of finds.
  {
    // Taking the update shows exactly one is stored. Putting it back leaves the slot as it was for
    // the rest of the test.
    auto slot = app().state<PendingUpdate>().lock();
    ASSERT_TRUE(slot);
    auto update = (*slot)->take();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version(), "1.2.0");
    EXPECT_TRUE((*slot)->empty());
    (*slot)->put(std::move(*update));
  }
  // A later check that finds nothing, or fails, leaves it there.
  store("latest.json", "", 204);
  // The event count stays at the two sent by the finding checks.
  EXPECT_EQ(call("update_check").value.dump(), R"({"available":false,"version":null})");
  store("latest.json", "", 500);
  EXPECT_EQ(call("update_check").value, "Could not check for updates");
  EXPECT_FALSE(slot_empty());
  EXPECT_EQ(update_events(), 2u);
}

TEST_F(UpdateFlow, TheMenuAndTrayStarterAnnouncesWhatItFinds) {
  start();
  store("latest.json", manifest("2.0.0", "sig"));
  // spawn_update_check starts a check from outside any page call; the event is what the test can
  // observe.
  spawn_update_check(app());
  const auto events = page().wait_for_events("main", 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("payload"), (fw::Json{{"version", "2.0.0"}}));
}

TEST_F(UpdateFlow, AnUpdateWhoseEventReachesNoWindowIsStillKept) {
  start();
  store("latest.json", manifest("1.2.0", "sig"));
  // With "main" destroyed the event has no receiver, yet check_for_update still succeeds and fills
  // the slot.
  ASSERT_TRUE(app().window("main").destroy());
  const auto result = check_for_update(app());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(result->available);
  EXPECT_FALSE(slot_empty());
}

TEST_F(UpdateFlow, ABrokenUpdateStateIsReportedAfterTheEvent) {
  start();
  store("latest.json", manifest("1.2.0", "sig"));
  break_pending_update();
  const auto answer = call("update_check");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Update state unavailable");
  EXPECT_EQ(page().wait_for_events("main", 1).size(), 1u) << "the event went out first";
  const auto install = call("update_install");
  EXPECT_EQ(install.value, "Update state unavailable");
  // Install meets the same broken state before any download, so the package is never requested.
  EXPECT_EQ(requests("package.zip"), 0);
}

TEST_F(UpdateFlow, CallersTheGuardRefusesSendNoRequestAndTouchNothing) {
  start();
  const auto package = zip("new", "data");
  publish("1.2.0", package, sign(package));
  ASSERT_EQ(call("update_check").value.at("available"), true);
  // The counters are read after the accepted check, so the refused calls below can be shown to add
  // nothing.
  const int manifest_requests = requests("latest.json");
  const std::size_t events = update_events();
  // kLoader is a page the guard refuses, and window "main" shows it for both commands.
  page().force_url("main", kLoader);
  for (const char* command : {"update_check", "update_install"}) {
    SCOPED_TRACE(command);
    const auto answer = call(command);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Native commands are available only to Zanto");
  }
  EXPECT_EQ(requests("latest.json"), manifest_requests);
  EXPECT_EQ(requests("package.zip"), 0);
  EXPECT_EQ(update_events(), events);
  EXPECT_FALSE(slot_empty()) << "the waiting update is still there";
}

// Every worker of the run time busy until release(), so a task spawned meanwhile waits in the
// queue: what lies between a call and the moment its task runs.
class WorkersHeld {
public:
  // Spawns one blocking task per possible worker. Each task counts itself as started, then sleeps
  // on the shared condition until released, so later spawns queue behind them.
  explicit WorkersHeld(fw::Runtime& runtime) {
    for (std::size_t i = 0; i < fw::Runtime::kDefaultMaxThreads; ++i)
      runtime.spawn([state = state_] {
        std::unique_lock lock(state->mutex);
        ++state->started;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
      });
  }
  // Releasing on destruction frees the workers even when a failed ASSERT returns from the test
  // early.
  ~WorkersHeld() { release(); }
  // Whether every worker has taken its held task (bounded).
  bool all_held() {
    std::unique_lock lock(state_->mutex);
    // Returns false if not every task has started within 30 seconds.
    return state_->changed.wait_for(lock, std::chrono::seconds(30), [&] {
      return state_->started == fw::Runtime::kDefaultMaxThreads;
    });
  }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// update_check runs its guard inside its task. The page that sent the call is what the guard
// judges, even when window "main" has moved on by the time the task runs: the loader's call is
// refused although the web app shows by then, and the web app's call is answered although the
// loader shows by then.
TEST_F(UpdateFlow, ACallIsJudgedByTheDocumentThatSentItNotByTheOneShownWhenItsTaskRuns) {
  start();
  const auto package = zip("new", "data");
  publish("1.2.0", package, sign(package));
  const std::string web_app = app_origin().origin().serialize() + "/inbox";
  const struct {
    std::string sender;
    std::string shown_when_the_task_runs;
    fw::Json answer;
  } cases[] = {
      {kLoader, web_app, "Native commands are available only to Zanto"},
      {web_app, kLoader, {{"available", true}, {"version", "1.2.0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender);
    // The order of steps matters. The sender's URL is set, every worker is held, and the call is
    // sent and queues; then the URL changes before release() lets the task run and its guard
    // decide.
    page().force_url("main", c.sender);
    WorkersHeld held(app().runtime());
    ASSERT_TRUE(held.all_held());
    auto sent = page().invoke("main", "update_check");
    page().force_url("main", c.shown_when_the_task_runs);
    held.release();
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(sent.get().value, c.answer);
  }
}

TEST_F(UpdateFlow, ThePeriodicCheckWaitsSixHoursAfterEachCheckEnds) {
  // latest.json is stored before start(), so the start-up check already finds 1.2.0.
  store("latest.json", manifest("1.2.0", "sig"));
  start();
  // The first check ran at once, during start-up, and had ended when its wait began.
  EXPECT_EQ(requests("latest.json"), 1);
  EXPECT_FALSE(slot_empty());
  EXPECT_EQ(waits_.delays(), std::vector{kUpdateCheckInterval});
  EXPECT_EQ(kUpdateCheckInterval, std::chrono::seconds(21600));
  // Six hours pass: the second check runs, then the next wait begins.
  store("latest.json", manifest("1.3.0", "sig"));
  // elapse runs the wait's continuation on this thread, so the request is already counted when it
  // returns. The next wait is awaited separately with wait_for(2).
  waits_.elapse(0);
  EXPECT_EQ(requests("latest.json"), 2);
  ASSERT_TRUE(waits_.wait_for(2));
  EXPECT_EQ(waits_.delays(), (std::vector{kUpdateCheckInterval, kUpdateCheckInterval}));
  // The start-up event came before start() listened, so the first event "main" sees is this 1.3.0
  // one.
  EXPECT_EQ(page().wait_for_events("main", 1).at(0).at("payload"),
            (fw::Json{{"version", "1.3.0"}}));
  // A failing check does not stop the loop.
  store("latest.json", "", 500);
  waits_.elapse(1);
  EXPECT_EQ(requests("latest.json"), 3);
  // A third wait beginning after the 500 answer shows the loop scheduled itself again.
  EXPECT_TRUE(waits_.wait_for(3));
}

TEST_F(UpdateFlow, InstallWithAnEmptySlotSendsNoRequest) {
  start();
  const auto answer = call("update_install");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, std::string(kNoUpdateIsReady));
  EXPECT_EQ(requests("package.zip"), 0);
}

TEST_F(UpdateFlow, EveryFailedInstallationKeepsTheProgramAndEmptiesTheSlot) {
  const auto package = zip("new", "data");
  const auto good = sign(package);
  // Overwrites the byte at offset 10 with 0x7f, so the signature made over the untouched package
  // no longer matches.
  const auto tampered = std::string(package).replace(10, 1, "\x7f");
  std::string not_minisign = "untrusted comment: x\nnot a signature\n";
  struct Case {
    const char* name;
    std::string package;
    std::string signature_file; // base64-encoded into the manifest
    int status;
    std::string manifest_version = "1.2.0";
    std::optional<std::string> raw_signature{}; // the manifest's "signature" as it stands
  };
  // Each case fails at a different point: the download's status, the package bytes, the key, or
  // the trusted comment's version against the manifest's 1.2.0. The rest fail at the signature's
  // text, its encoding, or the install step.
  const std::vector<Case> cases = {
      {"package not found", package, good, 404},
      {"package server error", package, good, 500},
      {"package redirected", package, good, 302},
      {"tampered package", tampered, good, 200},
      {"another key", package, sign(package, SignatureForm::Prehashed, std::nullopt, &other_keys_),
       200},
      {"another signed version", package,
       sign(package, SignatureForm::Prehashed, "timestamp:1\tversion:1.3.0"), 200},
      {"signature text not minisign", package, not_minisign, 200},
      {"signature text not base64", package, good, 200, "1.2.0", "%%% not base64 %%%"},
      // The test process was not installed by the install step, so it cannot replace itself.
      {"install step fails", package, good, 200},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store("package.zip", c.package, c.status);
    // The manifest is built from the case's signature file. Its signature field is then replaced
    // when raw_signature is set, so that the base64 decoding itself fails.
    auto manifest_json = fw::Json::parse(manifest(c.manifest_version, c.signature_file));
    if (c.raw_signature)
      manifest_json["signature"] = *c.raw_signature;
    store("latest.json", manifest_json.dump());
    // Each case begins with a finding check, since the previous case's failed install emptied the
    // slot.
    ASSERT_EQ(call("update_check").value.at("available"), true);
    const auto answer = call("update_install");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, kCouldNotInstall);
    EXPECT_TRUE(slot_empty());
    // A second install finds the slot already emptied by the failure.
    EXPECT_EQ(call("update_install").value, std::string(kNoUpdateIsReady));
    EXPECT_TRUE(page().restarts().empty());
  }
  EXPECT_FALSE(page().exit_code()) << "the program keeps running";
}

TEST_F(UpdateFlow, AKeyThatDoesNotReadFailsOnlyTheInstallation) {
  // A mistyped key that slipped past the build's check: the program starts, its checks still
  // find and announce the release, and only the installation fails, after the download.
  ::setenv("FW_TEST_UPDATER_PUBKEY", "mistyped-key", 1);
  // The environment change comes after SetUp and before start(), so this program reads
  // "mistyped-key" as its public key.
  start();
  const auto package = zip("new", "data");
  publish("1.2.0", package, sign(package));
  EXPECT_EQ(call("update_check").value.dump(), R"({"available":true,"version":"1.2.0"})");
  EXPECT_EQ(page().wait_for_events("main", 1).size(), 1u);
  const auto answer = call("update_install");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, kCouldNotInstall);
  EXPECT_TRUE(slot_empty());
  EXPECT_TRUE(page().restarts().empty());
  EXPECT_FALSE(page().exit_code()) << "the program keeps running";
}

TEST_F(UpdateFlow, ADownloadCutOffMidwayFails) {
  start();
  // The manifest is written by hand. Its package URL is the fixture's /cut path with the query
  // shown, and its signature is a well-formed one over the unrelated text "x".
  store("latest.json", fw::Json{{"version", "1.2.0"},
                                {"url", url("/cut?length=100000&bytes=5000")},
                                {"signature", encode_base64(sign("x"))}}
                           .dump());
  ASSERT_EQ(call("update_check").value.at("available"), true);
  EXPECT_EQ(call("update_install").value, kCouldNotInstall);
  EXPECT_TRUE(slot_empty());
}

class UpdateInstalled : public UpdateFlow {
protected:
  // Lays out version 1.0.0 under root_, with an old program and data file, then points the
  // updater's install root there. Everything from UpdateFlow::SetUp still applies.
  void SetUp() override {
    UpdateFlow::SetUp();
    root_ = release_->folder() / "prefix/lib/zanto-desktop";
    auto installed = fw::os::install_version(root_, "1.0.0", [](const fs::path& folder) {
      fs::create_directories(folder / "bin");
      fs::create_directories(folder / "lib");
      std::ofstream(folder / "bin/zanto-desktop") << "old program";
      std::ofstream(folder / "lib/data.txt") << "old data";
      return fw::Result<>{};
    });
    ASSERT_TRUE(installed) << installed.error().message;
    ::setenv("FW_TEST_UPDATER_INSTALL_ROOT", root_.c_str(), 1);
  }
  // Variables set with setenv stay for the whole process, so the install root is removed before
  // the next test.
  void TearDown() override {
    ::unsetenv("FW_TEST_UPDATER_INSTALL_ROOT");
    UpdateFlow::TearDown();
  }
  fs::path root_;
};

TEST_F(UpdateInstalled, ASignedPackageIsInstalledAndTheNewVersionStarted) {
  start();
  const auto package = zip("new program", "new data");
  // The trusted comment names the version "v1.2.0". The install still succeeds, so the leading "v"
  // is accepted against the manifest's 1.2.0.
  publish("1.2.0", package, sign(package, SignatureForm::Prehashed, "timestamp:1\tversion:v1.2.0"));
  ASSERT_EQ(call("update_check").value.at("available"), true);
  // The headless backend records the restart and ends its loop the way the replaced process ends.
  EXPECT_FALSE(successful_install_answered(page()));
  // stop() gives the exit code the loop ended with, 0 here.
  EXPECT_EQ(running_->stop(), 0);
  ASSERT_EQ(page().restarts().size(), 1u);
  // The restart targets the program under the current link, which now points at 1.2.0.
  EXPECT_EQ(page().restarts()[0], root_ / "current/bin/zanto-desktop");
  EXPECT_EQ(fs::read_symlink(root_ / "current"), "1.2.0");
  EXPECT_EQ(file_contents(root_ / "current/bin/zanto-desktop"), "new program");
  EXPECT_EQ(file_contents(root_ / "current/lib/data.txt"), "new data");
  EXPECT_FALSE(fs::exists(root_ / "1.0.0")) << "the old version's files are gone";
}

TEST_F(UpdateInstalled, AFailedInstallationCanBeRetriedAfterTheNextCheck) {
  start();
  const auto package = zip("new program", "new data");
  // This time the signature uses the legacy form and the package answers 503, so the first install
  // fails at the download.
  publish("1.2.0", package, sign(package, SignatureForm::Legacy), 503);
  ASSERT_EQ(call("update_check").value.at("available"), true);
  EXPECT_EQ(call("update_install").value, kCouldNotInstall);
  EXPECT_EQ(call("update_install").value, std::string(kNoUpdateIsReady));
  // The failure leaves the installed version and its current link untouched.
  EXPECT_EQ(fs::read_symlink(root_ / "current"), "1.0.0");
  // The server mends the package; the next check finds the release again.
  store("package.zip", package);
  ASSERT_EQ(call("update_check").value.at("available"), true);
  EXPECT_FALSE(successful_install_answered(page()));
  EXPECT_EQ(running_->stop(), 0);
  EXPECT_EQ(page().restarts().size(), 1u);
  EXPECT_EQ(file_contents(root_ / "current/bin/zanto-desktop"), "new program");
}

// An application without the program's setup: a configuration of the test's choosing and
// PendingUpdate, nothing else.
class BareApp {
public:
  // Resets the shared headless controller and builds an app that manages only PendingUpdate, with
  // version 1.0.0 and the updater entry, if any. run() blocks, so it gets a thread of its own.
  explicit BareApp(std::optional<fw::Json> updater_entry) {
    fw::headless::controller().reset_environment();
    fw::Builder builder(fw::headless::create_platform());
    builder.manage(std::make_shared<PendingUpdate>());
    fw::Context context;
    context.config.version = "1.0.0";
    if (updater_entry)
      context.config.plugins["updater"] = *updater_entry;
    auto app = builder.build(std::move(context));
    if (!app)
      throw std::runtime_error(app.error().message);
    app_.emplace(std::move(*app));
    loop_ = std::thread([this] { (void)app_->run(); });
    if (!fw::headless::controller().wait_until_ready())
      throw std::runtime_error("the loop did not start");
  }
  ~BareApp() {
    // quit(0) ends run() on the loop thread so join can return. Members are destroyed in reverse
    // order, so the app goes only after the thread has finished.
    fw::headless::controller().quit(0);
    loop_.join();
  }
  fw::AppHandle app() const { return app_->handle(); }

private:
  std::optional<fw::App> app_;
  std::thread loop_;
};

TEST_F(UpdateFlow, WithoutTheUpdaterNothingIsAskedAndNothingFound) {
  store("latest.json", manifest("1.2.0", "sig"));
  // The "no plug-in" case uses this complete entry, naming the release server and the trusted key,
  // to show it does nothing without the plug-in.
  const fw::Json entry = {{"endpoints", {url("/files/latest.json")}},
                          {"pubkey", encode_base64(keys_.public_key_file_text)}};
  struct Case {
    const char* name;
    std::optional<fw::Json> entry;
  };
  // No "updater" entry; an entry but no plug-in, so no updater can be built.
  for (const auto& c : {Case{"no entry", std::nullopt}, Case{"no plug-in", entry}}) {
    SCOPED_TRACE(c.name);
    BareApp bare(c.entry);
    // check_for_update succeeds with nothing available rather than failing.
    const auto result = check_for_update(bare.app());
    ASSERT_TRUE(result);
    EXPECT_EQ(serialize_update_check_result(*result), R"({"available":false,"version":null})");
    auto slot = bare.app().state<PendingUpdate>().lock();
    ASSERT_TRUE(slot);
    EXPECT_TRUE((*slot)->empty());
  }
  // Neither app asked the server, although latest.json offered 1.2.0.
  EXPECT_EQ(requests("latest.json"), 0);
}

} // namespace
} // namespace zanto::testing
