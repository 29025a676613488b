// The version resources of the two programs, read back the way Explorer and installers read
// them: GetFileVersionInfoW and VerQueryValueW, texts in UTF-16 whatever the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/wide_win32.h"
#include "support/test_env.h"
#include "tarn_version.h"

namespace tarn {
namespace {

class VersionInfo {
 public:
  explicit VersionInfo(const std::string& path) {
    DWORD ignored = 0;
    const std::wstring file = Wide(path);
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) data_.clear();
  }

  bool Loaded() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // Language and code page pairs, as "041904E3".
  std::vector<std::string> Translations() {
    std::vector<std::string> result;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length))
      return result;
    const WORD* pairs = static_cast<const WORD*>(value);
    for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
      char block[9];
      std::snprintf(block, sizeof block, "%04X%04X", pairs[i], pairs[i + 1]);
      result.push_back(block);
    }
    return result;
  }

  // A value of the string table of the given block; "(missing)" when there is none.
  std::string String(const std::string& block, const std::string& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = Wide("\\StringFileInfo\\" + block + "\\" + name);
    if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || !value)
      return "(missing)";
    return Utf8(static_cast<const wchar_t*>(value));
  }

 private:
  std::vector<char> data_;
};

struct Program {
  const char* file;
  const char* internalName;
  const char* description;  // Russian
};

const Program kPrograms[] = {
    {"tarnpanel.exe", "tarnpanel", "Панель управления Tarnwick"},
    {"ravelto.exe", "ravelto", "Автонастройка Tarnwick"},
};

// This build's programs, and those of the other word size where that build exists: the 32-bit
// ones are what ships, and reading a resource does not need to run the program.
std::vector<std::string> BuildFolders() {
  std::vector<std::string> folders{test::BinDir()};
  const std::string other = sizeof(void*) == 8 ? test::BinDir32() : test::BinDir64();
  const std::string probe = other + kPrograms[0].file;
  if (lstrcmpiW(Wide(other).c_str(), Wide(folders[0]).c_str()) != 0 &&
      GetFileAttributesW(Wide(probe).c_str()) != INVALID_FILE_ATTRIBUTES)
    folders.push_back(other);
  return folders;
}

TEST(VersionResource, BothProgramsNameThemselvesWithTheBuildsVersionInRussian) {
  const DWORD versionMS = MAKELONG(TARN_VERSION_MINOR, TARN_VERSION_MAJOR);
  const DWORD versionLS = MAKELONG(TARN_VERSION_BUILD, TARN_VERSION_PATCH);

  for (const std::string& folder : BuildFolders()) {
    for (const Program& program : kPrograms) {
      const std::string path = folder + program.file;
      SCOPED_TRACE(path);
      VersionInfo info(path);
      ASSERT_TRUE(info.Loaded()) << "no version resource, error " << GetLastError();

      const VS_FIXEDFILEINFO* fixed = info.Fixed();
      ASSERT_NE(fixed, nullptr);
      EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
      EXPECT_EQ(fixed->dwFileVersionMS, versionMS);
      EXPECT_EQ(fixed->dwFileVersionLS, versionLS);
      EXPECT_EQ(fixed->dwProductVersionMS, versionMS);
      EXPECT_EQ(fixed->dwProductVersionLS, versionLS);
      EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
      EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_DEBUG, 0u);

      // One string table, Russian, in the block of language 0419 and code page 1251, and the
      // translation that points at it.
      EXPECT_EQ(info.Translations(), std::vector<std::string>{"041904E3"});
      const std::string block = "041904E3";
      EXPECT_EQ(info.String(block, "FileDescription"), program.description);
      EXPECT_EQ(info.String(block, "ProductName"), "Tarnwick");
      EXPECT_EQ(info.String(block, "ProductVersion"), TARN_VERSION_TEXT);
      EXPECT_EQ(info.String(block, "FileVersion"), TARN_VERSION_FULL);
      EXPECT_EQ(info.String(block, "LegalCopyright"), "© Quorvel Team");
      EXPECT_EQ(info.String(block, "CompanyName"), "Quorvel Team");
      EXPECT_EQ(info.String(block, "InternalName"), program.internalName);
      EXPECT_EQ(info.String(block, "OriginalFilename"), program.file);
    }
  }
}

// Each program's manifest, as the loader reads it: deep folders allowed where Windows allows
// them, and the other settings it had before.
TEST(Manifest, BothProgramsAllowLongPathsAndKeepTheirSettings) {
  for (const std::string& folder : BuildFolders()) {
    for (const Program& program : kPrograms) {
      const std::string path = folder + program.file;
      SCOPED_TRACE(path);
      HMODULE module = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      ASSERT_NE(module, nullptr) << GetLastError();
      HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
      const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
      const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
      const std::string manifest = bytes ? std::string(bytes, SizeofResource(module, found)) : "";
      FreeLibrary(module);
      for (const char* wanted :
           {">true</longPathAware>", ">PerMonitorV2, System</dpiAwareness>",
            "Microsoft.Windows.Common-Controls", "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted << "\n" << manifest;
    }
  }
}

}  // namespace
}  // namespace tarn
