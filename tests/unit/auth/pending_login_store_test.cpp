// The pending-login store over the headless backend's in-memory credential store and real guard
// files in a temporary folder.
#include "framework/backends/headless/memory_credential_store.h"
#include "src/auth/service/credential_entry.h"
#include "src/auth/service/pending_login_store.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>

namespace zanto::auth {
namespace {

namespace fs = std::filesystem;
using fw::CredentialFailure;

// Every test uses this one service and entry pair, so the guard file always sits at
// guards()/kService/kEntry.
const std::string kService = "io.zanto.desktop.abcdef123456";
// Copied into a std::string so it can be passed where a const std::string& is taken and joined
// into paths.
const std::string kEntry(kPendingLoginEntry);

// Three 43-character fields, the length random_token produces. created_at has a fixed default so
// equal calls compare equal, and tests pass other values to tell two saves apart.
PendingLogin sample_login(std::uint64_t created_at = 1800000000) {
  return {.state = std::string(43, 's'),
          .nonce = std::string(43, 'n'),
          .verifier = std::string(43, 'v'),
          .created_at = created_at};
}

// A pending login whose JSON is exactly `bytes` long.
PendingLogin login_of_json_size(std::size_t bytes) {
  // The JSON is first measured with an empty state. It is then padded with that many 's'
  // characters, assuming each adds one byte. bytes must be at least the empty-state size.
  PendingLogin login{.state = "", .nonce = "n", .verifier = "v", .created_at = 7};
  login.state.assign(bytes - write_pending_login_json(login)->size(), 's');
  return login;
}

// Byte-for-byte copy into the form the credential store holds, so stored() can be compared
// directly.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// The in-memory store with a hook that runs when a secret is written: the moment between a save's
// guard write and its guard removal, which no real part lets a test reach.
class HookedStore final : public fw::CredentialStore {
public:
  std::expected<std::vector<std::uint8_t>, fw::CredentialError>
  get(const std::string& service, const std::string& name) override {
    // Reads are counted so a test can show whether load reached the store or was stopped earlier
    // by a guard.
    ++gets;
    return memory.get(service, name);
  }
  std::expected<void, fw::CredentialError> set(const std::string& service, const std::string& name,
                                               const std::vector<std::uint8_t>& secret) override {
    // The hook runs after the write lands and before set returns. It sees the new secret stored
    // while the save still has its guard in place.
    auto written = memory.set(service, name, secret);
    if (on_set)
      on_set();
    // The store's own result is returned, so a hook cannot turn a failed set into success.
    return written;
  }
  std::expected<void, fw::CredentialError> remove(const std::string& service,
                                                  const std::string& name) override {
    return memory.remove(service, name);
  }

  // From now on every operation fails with this kind; nullopt ends that.
  void fail_with(std::optional<CredentialFailure> failure) {
    // Failure and entries belong to the in-memory store and are shared with its operations, so its
    // own mutex guards them.
    std::lock_guard lock(memory.mutex);
    memory.failure = failure;
  }
  // What the store holds, seen without going through the operations.
  std::optional<std::vector<std::uint8_t>> entry(const std::string& service,
                                                 const std::string& name) {
    std::lock_guard lock(memory.mutex);
    // The entry is looked up by (service, name) directly. This skips injected failures and the
    // gets counter, so checks after a refusing store or a guarded load stay unaffected.
    const auto it = memory.entries.find({service, name});
    return it == memory.entries.end() ? std::nullopt : std::make_optional(it->second);
  }

  // Public so tests can seed entries through memory.set without the hook or the counter.
  fw::headless::MemoryCredentialStore memory;
  // Empty unless a test needs to act in the middle of a save.
  std::function<void()> on_set;
  int gets = 0;
};

// Each test gets a fresh temporary folder and credential store, so no guard or entry carries over.
class PendingLoginStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto folder = test::TempDir::create();
    ASSERT_TRUE(folder) << folder.error();
    // folder_ is filled only after create succeeds. The ASSERT stops the test before an empty
    // folder_ could be used.
    folder_.emplace(std::move(*folder));
  }

  // Nothing here creates the guards folder; only the store's own operations do.
  [[nodiscard]] fs::path guards() const { return folder_->path() / "credential-guards"; }
  [[nodiscard]] fs::path guard_file() const { return guards() / kService / kEntry; }
  // A new PendingLoginStore is made on each call over the same credentials and folder. Anything
  // that lasts between calls must live in the credential store or on disk.
  [[nodiscard]] PendingLoginStore store() { return PendingLoginStore(credentials_, guards()); }
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> stored() {
    return credentials_.entry(kService, kEntry);
  }

  std::optional<test::TempDir> folder_;
  HookedStore credentials_;
};

// On first run, load checks for a guard without creating one. It reads once, finds no entry and
// reports an empty optional, not an error.
TEST_F(PendingLoginStoreTest, FirstRunLoadsNothingAfterFindingTheStoreEmpty) {
  const auto loaded = store().load(kService, kEntry);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_FALSE(*loaded);
  EXPECT_EQ(credentials_.gets, 1);
  EXPECT_FALSE(fs::exists(guards()));
}

TEST_F(PendingLoginStoreTest, SaveThenLoadGivesTheRecordBackAndLeavesNoGuard) {
  ASSERT_TRUE(store().save(kService, kEntry, sample_login()));

  // A successful save removes its guard file but leaves the service folder it made.
  EXPECT_FALSE(fs::exists(guard_file()));
  EXPECT_TRUE(fs::is_directory(guards() / kService));
  // The secret is exactly the JSON writer's output for the record.
  EXPECT_EQ(stored(), bytes_of(*write_pending_login_json(sample_login())));
  const auto loaded = store().load(kService, kEntry);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, sample_login());
}

TEST_F(PendingLoginStoreTest, ASecondSaveReplacesTheFirst) {
  ASSERT_TRUE(store().save(kService, kEntry, sample_login(1)));
  ASSERT_TRUE(store().save(kService, kEntry, sample_login(2)));
  EXPECT_EQ(store().load(kService, kEntry).value(), sample_login(2));
}

TEST_F(PendingLoginStoreTest, RemoveWritesTheGuardAndVoidsTheEntry) {
  ASSERT_TRUE(store().save(kService, kEntry, sample_login()));

  ASSERT_TRUE(store().remove(kService, kEntry));

  // Remove leaves an empty regular file as the guard and deletes the stored entry.
  EXPECT_TRUE(fs::is_regular_file(guard_file()));
  EXPECT_EQ(fs::file_size(guard_file()), 0u);
  EXPECT_FALSE(stored());
  // Nothing stored: still success, twice, and the guard stays.
  EXPECT_TRUE(store().remove(kService, kEntry));
  EXPECT_TRUE(store().remove(kService, kEntry));
  EXPECT_TRUE(fs::exists(guard_file()));
}

// The guard is made by hand after the save. Only its presence matters, not its content.
TEST_F(PendingLoginStoreTest, WithTheGuardPresentAStoredEntryIsNotEvenRead) {
  ASSERT_TRUE(store().save(kService, kEntry, sample_login()));
  fs::create_directories(guard_file().parent_path());
  std::ofstream(guard_file()).put('\n');
  // Taken before load so the later check shows load made no get at all.
  const int gets_before = credentials_.gets;

  const auto loaded = store().load(kService, kEntry);

  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_FALSE(*loaded);
  EXPECT_EQ(credentials_.gets, gets_before);
  // The guard hides the entry without deleting it.
  EXPECT_TRUE(stored());
}

// Remove truncates an existing guard to zero bytes rather than keeping what was in it.
TEST_F(PendingLoginStoreTest, AnEarlierGuardWithContentIsEmptied) {
  fs::create_directories(guard_file().parent_path());
  std::ofstream(guard_file()) << "left over";

  ASSERT_TRUE(store().remove(kService, kEntry));

  EXPECT_EQ(fs::file_size(guard_file()), 0u);
}

// 2560 bytes is the limit: equal is accepted, one byte more is refused.
TEST_F(PendingLoginStoreTest, JsonOfExactly2560BytesIsStoredAndOneByteMoreIsRefused) {
  ASSERT_EQ(write_pending_login_json(login_of_json_size(2560))->size(), 2560u);
  ASSERT_TRUE(store().save(kService, kEntry, login_of_json_size(2560)));
  EXPECT_EQ(store().load(kService, kEntry).value(), login_of_json_size(2560));

  const auto saved = store().save(kService, kEntry, login_of_json_size(2561));

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Sign-in credentials exceed the supported secure storage size");
  // The oversize save has already written its guard when it refuses.
  EXPECT_TRUE(fs::exists(guard_file()));
  // The earlier entry is still there, but void.
  EXPECT_TRUE(stored());
  EXPECT_FALSE(store().load(kService, kEntry).value());
}

TEST_F(PendingLoginStoreTest, WithoutAGuardsFolderEveryOperationIsUnavailable) {
  // An empty path stands for no guards folder. Each operation refuses with the same message, and
  // no entry is written.
  const PendingLoginStore unset(credentials_, fs::path());
  const std::string message = "Local credential guard is unavailable";

  EXPECT_EQ(unset.save(kService, kEntry, sample_login()).error(), message);
  EXPECT_EQ(unset.load(kService, kEntry).error(), message);
  EXPECT_EQ(unset.remove(kService, kEntry).error(), message);
  EXPECT_FALSE(stored());
}

// Serialising comes before the guard check. Even the store without a guards folder reports the
// prepare error, and no guards folder is created.
TEST_F(PendingLoginStoreTest, TextThatCannotBeWrittenIsRefusedBeforeAnythingChanges) {
  const PendingLoginStore unset(credentials_, fs::path());
  PendingLogin login = sample_login();
  // A lone 0xFF byte is not valid UTF-8, so the record cannot be written as JSON.
  login.nonce = "\xFF";

  EXPECT_EQ(unset.save(kService, kEntry, login).error(),
            "Could not prepare protected sign-in data");
  EXPECT_EQ(store().save(kService, kEntry, login).error(),
            "Could not prepare protected sign-in data");
  EXPECT_FALSE(fs::exists(guards()));
}

// Both broken guard paths make save and remove fail before the credential store is touched. The
// first saved entry stays byte for byte.
TEST_F(PendingLoginStoreTest, AGuardThatCannotBeWrittenStopsSaveAndRemoveBeforeTheStore) {
  ASSERT_TRUE(store().save(kService, kEntry, sample_login(1)));
  // The service's guard folder cannot be made: a file stands where it should be.
  fs::remove_all(guards() / kService);
  std::ofstream(guards() / kService) << "not a folder";
  const std::string message = "Could not protect local sign-out state";

  EXPECT_EQ(store().save(kService, kEntry, sample_login(2)).error(), message);
  EXPECT_EQ(store().remove(kService, kEntry).error(), message);
  EXPECT_EQ(stored(), bytes_of(*write_pending_login_json(sample_login(1))));

  // The guard's own place is taken by a folder.
  fs::remove(guards() / kService);
  // A non-empty folder now occupies the guard file's own path.
  fs::create_directories(guard_file() / "inside");
  EXPECT_EQ(store().save(kService, kEntry, sample_login(2)).error(), message);
  EXPECT_EQ(store().remove(kService, kEntry).error(), message);
  EXPECT_EQ(stored(), bytes_of(*write_pending_login_json(sample_login(1))));
}

TEST_F(PendingLoginStoreTest, AGuardPlaceTakenByALinkIsReplacedNotFollowed) {
  // Writing the guard through a link would empty whatever file it points to.
  const fs::path victim = folder_->path() / "victim";
  std::ofstream(victim) << "keep me";
  fs::create_directories(guard_file().parent_path());
  fs::create_symlink(victim, guard_file());

  ASSERT_TRUE(store().remove(kService, kEntry));

  // 7 is the length of "keep me": the link's target was not truncated.
  EXPECT_EQ(fs::file_size(victim), 7u);
  // symlink_status inspects the path itself, not its target. This shows the link was replaced by a
  // regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(guard_file())));
}

TEST_F(PendingLoginStoreTest, AGuardThatCannotBeCheckedIsAnError) {
  // The service folder is a link to itself: looking inside it loops.
  fs::create_directories(guards());
  // The relative target kService resolves inside guards(), so the link points at itself.
  fs::create_symlink(kService, guards() / kService);

  const auto loaded = store().load(kService, kEntry);

  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Could not check local sign-out state");
}

TEST_F(PendingLoginStoreTest, AGuardThatCannotBeRemovedLeavesTheNewEntryVoid) {
  // The hook runs once the secret is stored. It swaps the guard for a non-empty folder, so the
  // save's final guard removal fails.
  credentials_.on_set = [this] {
    fs::remove(guard_file());
    fs::create_directories(guard_file() / "held");
  };

  const auto saved = store().save(kService, kEntry, sample_login());

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Could not clear local sign-out state");
  // The new entry is in the store but, with its guard left behind, load reports nothing pending.
  EXPECT_TRUE(stored());
  EXPECT_FALSE(store().load(kService, kEntry).value());
}

TEST_F(PendingLoginStoreTest, ARefusingStoreIsToldApartFromAMissingEntry) {
  ASSERT_TRUE(store().save(kService, kEntry, sample_login()));

  // While the store reports Unavailable, each operation maps that to its own message.
  credentials_.fail_with(CredentialFailure::Unavailable);
  EXPECT_EQ(store().load(kService, kEntry).error(),
            "Allow Zanto to access its OS credential store, then try again");
  EXPECT_EQ(store().save(kService, kEntry, sample_login(2)).error(),
            "Could not save sign-in in the OS credential store");
  // That failed save left its guard: nothing is pending now, and the store is not asked.
  EXPECT_FALSE(store().load(kService, kEntry).value());
  EXPECT_EQ(store().remove(kService, kEntry).error(),
            "Could not remove saved sign-in from the OS credential store");
  EXPECT_TRUE(fs::exists(guard_file()));

  // On remove, NoEntry counts as success, since nothing is stored.
  credentials_.fail_with(CredentialFailure::NoEntry);
  EXPECT_TRUE(store().remove(kService, kEntry));
  // With the guard deleted by hand, load reaches the store. The store's NoEntry then reads as
  // nothing pending.
  fs::remove(guard_file());
  EXPECT_FALSE(store().load(kService, kEntry).value());
}

TEST_F(PendingLoginStoreTest, AnUnreadableEntryIsReportedAndLeftInPlace) {
  const std::string valid = *write_pending_login_json(sample_login());
  // Each text is paired with whether load accepts it. Trailing whitespace and unknown members are
  // accepted. Trailing garbage, a missing member, a repeated key, a negative or fractional
  // created_at and non-JSON bytes are refused.
  const std::vector<std::pair<std::string, bool>> entries = {
      {valid + " \n\t", true},
      {valid + "x", false},
      {R"({"state":"s","nonce":"n","verifier":"v"})", false},
      {R"({"state":"s","state":"s","nonce":"n","verifier":"v","created_at":1})", false},
      {R"({"state":"s","nonce":"n","verifier":"v","created_at":-1})", false},
      {R"({"state":"s","nonce":"n","verifier":"v","created_at":1.5})", false},
      {R"({"state":"s","nonce":"n","verifier":"v","created_at":1,"more":true})", true},
      {std::string("\0\1\2", 3), false},
  };
  for (const auto& [text, readable] : entries) {
    // Seeded through memory directly, skipping the hook. No guard exists, so load reads the entry.
    ASSERT_TRUE(credentials_.memory.set(kService, kEntry, bytes_of(text)));
    const auto loaded = store().load(kService, kEntry);
    if (readable) {
      EXPECT_TRUE(loaded && *loaded) << text;
    } else {
      ASSERT_FALSE(loaded) << text;
      EXPECT_EQ(loaded.error(), "Stored sign-in data could not be read") << text;
      // A refused entry is reported but not deleted.
      EXPECT_EQ(stored(), bytes_of(text));
    }
  }
}

TEST_F(PendingLoginStoreTest, NamesThatCannotAddressOneEntryAreRefused) {
  // A NUL would end the store's attribute early; "/" or ".." would leave the guards folder.
  const std::string with_nul("svc\0x", 5);
  // open_credential_entry refuses a service with a NUL and an empty entry name with the
  // store-unavailable message.
  EXPECT_EQ(open_credential_entry(credentials_, with_nul, kEntry).error(),
            "OS credential store is unavailable");
  EXPECT_EQ(open_credential_entry(credentials_, kService, "").error(),
            "OS credential store is unavailable");
  // Through the pending-login store, such names fail at the guard path. Load reports a check
  // error; save and remove report a protect error.
  EXPECT_EQ(store().load(with_nul, kEntry).error(), "Could not check local sign-out state");
  EXPECT_EQ(store().save("..", kEntry, sample_login()).error(),
            "Could not protect local sign-out state");
  EXPECT_EQ(store().load("a/b", kEntry).error(), "Could not check local sign-out state");
  EXPECT_EQ(store().remove(kService, "../x").error(), "Could not protect local sign-out state");
  EXPECT_FALSE(fs::exists(folder_->path() / "x"));
}

} // namespace
} // namespace zanto::auth
