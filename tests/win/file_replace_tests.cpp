// Replacing a file in place while another program holds it open, as virus scanners and editors
// do on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "core/ansi.h"
#include "core/fileio.h"
#include "core/fileio_win32.h"
#include "core/log_tail.h"
#include "core/profile.h"
#include "core/unicode.h"
#include "core/wide_win32.h"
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
    return UniqueHandle(CreateFileW(Wide(path_).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  // Our own temporary and backup files ("trn*.tmp", "trn*.bak"); Wine's ReplaceFile leaves
  // its own "rf*.tmp" behind after a refusal, which Windows does not.
  int OwnTemporaryFiles() const {
    int n = 0;
    for (const char* pattern : {"trn*.tmp", "trn*.bak"}) {
      WIN32_FIND_DATAW found;
      const FindHandle search(FindFirstFileW(Wide(bundle_.Path(pattern)).c_str(), &found));
      if (!search) continue;
      do ++n;
      while (FindNextFileW(search.Get(), &found));
    }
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

// A replaced file keeps its attributes, and nothing of ours is left beside it.
TEST_F(FileReplaceTest, HiddenFileStaysHiddenAndNothingIsLeftBehind) {
  ASSERT_TRUE(SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(GetFileAttributesW(Wide(path_).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  const FileResult result = ReplaceFileContents(path_, "new");
  EXPECT_TRUE(result) << result.errorCode << " " << result.message;
  EXPECT_EQ(bundle_.ReadFile("php.ini"), "new");
  const DWORD attributes = GetFileAttributesW(Wide(path_).c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
  EXPECT_EQ(OwnTemporaryFiles(), 0);
}

// Replace calls that fail halfway, as ReplaceFileW can on Windows (Wine never does).
BOOL WINAPI OriginalGoneThen1176(LPCWSTR replaced, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  DeleteFileW(replaced);
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  return FALSE;
}
BOOL WINAPI OriginalToBackupThen1176(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID,
                                     LPVOID) {
  MoveFileW(replaced, backup);
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  return FALSE;
}
BOOL WINAPI NothingMovedThen1176(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  return FALSE;
}
BOOL WINAPI OriginalToBackupThen1177(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID,
                                     LPVOID) {
  MoveFileW(replaced, backup);
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  return FALSE;
}

struct HalfwayFailure {
  const char* name;
  ReplaceFileWFn replace;
  DWORD error;
  const char* text;  // what the file holds afterwards
};

class FileReplaceHalfway : public FileReplaceTest,
                           public ::testing::WithParamInterface<HalfwayFailure> {};

TEST_P(FileReplaceHalfway, LeavesTheFileWithItsOldOrNewTextAndReportsTheFailure) {
  const HalfwayFailure& c = GetParam();
  ASSERT_TRUE(SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_HIDDEN));
  const FileResult result = ReplaceFileContentsThrough(path_, "new", c.replace);
  EXPECT_FALSE(result);
  EXPECT_EQ(c.error, result.errorCode);
  EXPECT_FALSE(result.message.empty());
  ASSERT_TRUE(FileExists(path_)) << "the file is gone";
  EXPECT_EQ(bundle_.ReadFile("php.ini"), c.text);
  EXPECT_TRUE(GetFileAttributesW(Wide(path_).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(OwnTemporaryFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FileReplaceHalfway,
    ::testing::Values(
        HalfwayFailure{"OriginalGoneTheNewTextTakesItsPlace", OriginalGoneThen1176,
                       ERROR_UNABLE_TO_MOVE_REPLACEMENT, "new"},
        HalfwayFailure{"OriginalUnderTheBackupNameTheNewTextTakesItsPlace",
                       OriginalToBackupThen1176, ERROR_UNABLE_TO_MOVE_REPLACEMENT, "new"},
        HalfwayFailure{"OriginalStillInPlaceStays", NothingMovedThen1176,
                       ERROR_UNABLE_TO_MOVE_REPLACEMENT, "old"},
        HalfwayFailure{"OriginalOnlyUnderTheBackupNameComesBack", OriginalToBackupThen1177,
                       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file code in folders and files of any name: characters of no ANSI code page, one beyond
// the Basic Multilingual Plane (a surrogate pair), and Cyrillic of the ANSI code page. (An
// unpaired surrogate, which NTFS allows too, Wine cannot put in a host file name: such a name
// is checked through the path forms in detect_tests.)
struct AnyName {
  const char* what;
  std::string name;
  bool ansiFile;  // whether config.ini stays in the ANSI code page with a path of the name
};

void PrintTo(const AnyName& c, std::ostream* os) { *os << c.what; }

class FileOfAnyName : public ::testing::TestWithParam<AnyName> {};

TEST_P(FileOfAnyName, IsWrittenReplacedReadAndFound) {
  const std::string& name = GetParam().name;
  TempBundle bundle("names");
  bundle.WriteFile(name + "\\keep.txt", "");
  const std::string folder = bundle.Path(name + "\\");
  EXPECT_TRUE(DirectoryExists(folder));
  const std::string file = folder + name + ".ini";

  ASSERT_TRUE(ReplaceFileContents(file, "first"));  // a new file
  EXPECT_TRUE(FileExists(file));
  ASSERT_TRUE(ReplaceFileContents(file, "second"));  // in place of the old one
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(file, bytes));
  EXPECT_EQ(bytes, "second");

  // config.ini's values there: a path with the name is written in the ANSI code page where it
  // fits, or the file turns UTF-8 with its mark.
  ProfileFile ini(file);
  ini.WriteString("Files", "ApacheExe", folder + "httpd.exe");
  EXPECT_EQ(ini.ReadString("Files", "ApacheExe", ""), folder + "httpd.exe");
  const std::string text = "second\r\n\r\n[Files]\r\nApacheExe=" + folder + "httpd.exe\r\n";
  EXPECT_EQ(bundle.ReadFile(name + "\\" + name + ".ini"),
            GetParam().ansiFile ? AnsiFromUtf8(text).value_or("?")
                                : std::string(kUtf8Bom) + text);

  // The newest log of the folder, by the time of its last write.
  bundle.WriteFile(name + "\\old " + name + ".log", "old\n");
  bundle.WriteFile(name + "\\" + name + ".log", "Ошибка 開発\r\n");
  const std::string newest = folder + name + ".log";
  {
    UniqueHandle old(CreateFileW(Wide(folder + "old " + name + ".log").c_str(),
                                 FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(old);
    FILETIME early{};
    early.dwHighDateTime = 0x01000000;  // long before the other one
    ASSERT_TRUE(SetFileTime(old.Get(), nullptr, nullptr, &early));
  }
  EXPECT_EQ(NewestFileEndingIn(folder, ".LOG"), newest);
  EXPECT_EQ(LastLogLine(newest), "Ошибка 開発");
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileOfAnyName,
    ::testing::Values(AnyName{"NoCodePage", "開発 ə 🚀", false},
                      AnyName{"Cyrillic", "Сервер", true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tarn
