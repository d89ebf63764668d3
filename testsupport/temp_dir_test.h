// The fixture of a test that needs a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace testsupport {

// scratch_ is a fresh directory, removed with what the test left in it. A
// fixture built on this one starts its own SetUp with
// ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp()).
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [dir, err] = TempDir::Create("vrn-test");
    ASSERT_FALSE(err) << err.text();
    scratch_ = std::move(dir);
  }

  TempDir scratch_;
};

}  // namespace testsupport
