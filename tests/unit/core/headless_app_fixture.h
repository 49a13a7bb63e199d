#pragma once

// An application on a fresh headless platform, its loop running on a thread of the test.
#include "framework/backends/headless/headless.h"
#include "framework/core/app.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace fw {

class HeadlessAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::controller().reset_environment();
    auto app = Builder(headless::create_platform()).build(Context{});
    ASSERT_TRUE(app) << app.error().message;
    app_.emplace(std::move(*app));
    loop_ = std::thread([this] { EXPECT_TRUE(app_->run()); });
    ASSERT_TRUE(headless::controller().wait_until_ready());
  }
  void TearDown() override {
    if (loop_.joinable()) {
      headless::controller().quit(0);
      loop_.join();
    }
  }
  AppHandle handle() { return app_->handle(); }

  std::optional<App> app_;
  std::thread loop_;
};

} // namespace fw
