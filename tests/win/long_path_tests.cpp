// Paths deeper than MAX_PATH in the short form the system takes for a process's program and
// working folder, and short names read back in their long form.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/long_path_win32.h"
#include "core/wide_win32.h"

namespace tarn {
namespace {

// A folder of two long names in the temporary folder, deeper than MAX_PATH, with one file;
// made and removed through the "\\?\" form, which takes any length.
class DeepFolder : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(length, 0u);
    top_ = std::wstring(temp, length) + L"tarn-deep-" + std::to_wstring(GetCurrentProcessId());
    middle_ = top_ + L"\\" + std::wstring(140, L'm') + L" папка";
    deep_ = middle_ + L"\\" + std::wstring(140, L'd');
    file_ = deep_ + L"\\httpd.exe";
    for (const std::wstring* folder : {&top_, &middle_, &deep_})
      ASSERT_TRUE(CreateDirectoryW(Long(*folder).c_str(), nullptr)) << GetLastError();
    HANDLE file = CreateFileW(Long(file_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(file);
    ASSERT_GE(deep_.size(), static_cast<size_t>(MAX_PATH));
  }
  void TearDown() override {
    DeleteFileW(Long(file_).c_str());
    for (const std::wstring* folder : {&deep_, &middle_, &top_})
      RemoveDirectoryW(Long(*folder).c_str());
  }
  static std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

  std::wstring top_, middle_, deep_, file_;
};

TEST_F(DeepFolder, ProgramAndFolderAreTakenInAShortFormOfTheSamePlace) {
  const std::wstring folder = LaunchableFolder(deep_);
  const std::wstring file = LaunchableFile(file_);
  EXPECT_LT(folder.size(), static_cast<size_t>(MAX_PATH)) << Utf8(folder);
  EXPECT_LT(file.size(), static_cast<size_t>(MAX_PATH)) << Utf8(file);
  EXPECT_EQ(file, folder + L"\\httpd.exe") << "the program keeps its own name";
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << GetLastError();
  // Read back, both name the places they stand for.
  EXPECT_EQ(LongFormOf(Utf8(folder)), Utf8(deep_));
  EXPECT_EQ(LongFormOf(Utf8(file)), Utf8(file_));
}

TEST_F(DeepFolder, PathsThatNeedNoShortFormStayAsTheyAre) {
  EXPECT_EQ(LaunchableFolder(top_), top_);
  EXPECT_EQ(LaunchableFile(top_ + L"\\x.exe"), top_ + L"\\x.exe");
  // Nothing on disk to shorten: the path goes on as it is, and the system's refusal names it.
  const std::wstring missing = deep_ + L"\\нет\\" + std::wstring(100, L'x');
  EXPECT_EQ(LaunchableFolder(missing), missing);
  EXPECT_EQ(LaunchableFile(missing + L"\\a.exe"), missing + L"\\a.exe");
  // No short name in it, or one that names nothing: read back as it is.
  EXPECT_EQ(LongFormOf(Utf8(file_)), Utf8(file_));
  EXPECT_EQ(LongFormOf("C:\\NOSUCH~1\\httpd.exe"), "C:\\NOSUCH~1\\httpd.exe");
}

}  // namespace
}  // namespace tarn
