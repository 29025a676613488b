// Replacing a file in place while another program holds it open, as virus scanners and editors
// do on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "core/fileio.h"
#include "core/win32_handle.h"
#include "support/test_env.h"

namespace tarn {
namespace {

using test::TempBundle;

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override { bundle_.WriteFile("php.ini", "old"); }

  // Open for reading without delete sharing: the rename behind a replacement is refused.
  UniqueHandle Hold() const {
    return UniqueHandle(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  // Our own temporary files ("trn*.tmp"); Wine's ReplaceFile leaves its own "rf*.tmp" behind
  // after a refusal, which Windows does not.
  int OwnTemporaryFiles() const {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(bundle_.Path("trn*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileA(search, &found));
    FindClose(search);
    return n;
  }

  TempBundle bundle_{"replace"};
  const std::string path_ = bundle_.Path("php.ini");
};

TEST_F(FileReplaceTest, HolderThatLetsGoWithinMomentsIsWaitedFor) {
  UniqueHandle held = Hold();
  ASSERT_TRUE(held);
  std::thread release([&held] {
    Sleep(600);
    held.Reset();
  });
  const FileResult result = ReplaceFileContents(path_, "new");
  release.join();
  EXPECT_TRUE(result) << result.errorCode << " " << result.message;
  EXPECT_EQ(bundle_.ReadFile("php.ini"), "new");
  EXPECT_EQ(OwnTemporaryFiles(), 0);
}

TEST_F(FileReplaceTest, HolderThatKeepsItGetsAnErrorAndTheFileStaysWhole) {
  UniqueHandle held = Hold();
  ASSERT_TRUE(held);
  const FileResult result = ReplaceFileContents(path_, "new");
  EXPECT_FALSE(result);
  EXPECT_TRUE(result.errorCode == ERROR_SHARING_VIOLATION ||
              result.errorCode == ERROR_ACCESS_DENIED)
      << result.errorCode;
  EXPECT_FALSE(result.message.empty());
  held.Reset();
  EXPECT_EQ(bundle_.ReadFile("php.ini"), "old");
  EXPECT_EQ(OwnTemporaryFiles(), 0);
  EXPECT_TRUE(ReplaceFileContents(path_, "new")) << "the file stayed locked";
  EXPECT_EQ(bundle_.ReadFile("php.ini"), "new");
}

}  // namespace
}  // namespace tarn
