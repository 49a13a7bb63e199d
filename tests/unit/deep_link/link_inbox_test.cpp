/*
 * LinkInbox filters command lines through a SchemeFilter. The arguments it is built with become
 * its start-up links, which are remembered but never delivered. Each later handle_args call that
 * yields at least one link hands that batch to the callback once, in order.
 */
#include "framework/plugins/deep_link/link_inbox.h"

#include <gtest/gtest.h>

namespace fw::deep_link {
namespace {

using Links = std::vector<std::string>;

class LinkInboxTest : public ::testing::Test {
protected:
  LinkInbox make(const Links& start_arguments) {
    return LinkInbox(SchemeFilter({"zanto-desktop"}), start_arguments,
                     [this](const Links& batch) { delivered_.push_back(batch); });
  }
  std::vector<Links> delivered_;
};

TEST_F(LinkInboxTest, RemembersTheStartUpLinksWithoutDeliveringThem) {
  auto inbox = make({"/usr/bin/app", "ZANTO-DESKTOP://auth/callback?code=1"});
  EXPECT_EQ(inbox.start_links(), Links{"zanto-desktop://auth/callback?code=1"});
  EXPECT_TRUE(delivered_.empty());

  // With no link among the start arguments the answer is nullopt, not an empty list.
  EXPECT_EQ(make({"/usr/bin/app", "--hidden"}).start_links(), std::nullopt);
}

TEST_F(LinkInboxTest, DeliversEachCommandLineWithLinksOnceAndSkipsTheOthers) {
  auto inbox = make({"/usr/bin/app"});
  // The second and third command lines yield no link, so they produce no batch.
  const std::vector<Links> command_lines = {
      {"/usr/bin/app", "zanto-desktop://a", "zanto-desktop://b"},
      {"/usr/bin/app", "https://example.com/"},
      {},
      {"/usr/bin/app", "zanto-desktop://c"},
  };
  for (const auto& command_line : command_lines)
    inbox.handle_args(command_line);

  EXPECT_EQ(delivered_, (std::vector<Links>{{"zanto-desktop://a", "zanto-desktop://b"},
                                            {"zanto-desktop://c"}}));
  EXPECT_EQ(inbox.start_links(), std::nullopt) << "later links do not change the start-up ones";
}

} // namespace
} // namespace fw::deep_link
