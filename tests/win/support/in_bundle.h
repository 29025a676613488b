// A test fixture that runs in a temporary bundle's folder, as the panel runs in its own.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_env.h"

namespace tarn::test {

class InBundle : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The start record of the stand-in at relativeExe, once it has logged one.
  std::optional<StandinRecord> StartOf(const std::string& relativeExe) const;

  TempBundle bundle_;

 private:
  std::string previousDir_;
};

}  // namespace tarn::test
