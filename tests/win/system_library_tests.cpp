// System DLLs bound by name: loaded from the system folder alone, and nothing bound where the
// DLL or the function is missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/system_library_win32.h"
#include "core/text.h"
#include "core/wide_win32.h"

namespace tarn {
namespace {

using GetExtendedTcpTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, int, ULONG);

// The folder of the module that holds a function, ending in a backslash.
std::string FolderOf(void* function) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const wchar_t*>(function), &module))
    return {};
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return ExtractFileDir(Utf8(std::wstring_view(path, length < MAX_PATH ? length : 0)));
}

std::string WithBackslash(const wchar_t* folder, UINT length) {
  return length > 0 && length < MAX_PATH ? Utf8(std::wstring_view(folder, length)) + "\\"
                                         : std::string();
}

TEST(SystemLibraryTest, LoadsFromTheSystemFolder) {
  const SystemLibrary ipHelper("iphlpapi.dll");
  ASSERT_TRUE(ipHelper);
  const auto query = ipHelper.Bind<GetExtendedTcpTableFn>("GetExtendedTcpTable");
  ASSERT_NE(query, nullptr);

  wchar_t folder[MAX_PATH];
  const std::string system = WithBackslash(folder, GetSystemDirectoryW(folder, MAX_PATH));
  // A 32-bit program on 64-bit Windows may see its DLLs in the 32-bit twin of the folder.
  const std::string twin = WithBackslash(folder, GetSystemWow64DirectoryW(folder, MAX_PATH));
  const std::string loadedFrom = FolderOf(reinterpret_cast<void*>(query));
  EXPECT_TRUE(SamePath(loadedFrom, system) || (!twin.empty() && SamePath(loadedFrom, twin)))
      << loadedFrom << " is neither " << system << " nor " << twin;
}

TEST(SystemLibraryTest, MissingDllOrFunctionBindsNothing) {
  const SystemLibrary missing("tarn-no-such-library.dll");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.Bind<GetExtendedTcpTableFn>("GetExtendedTcpTable"), nullptr);

  const SystemLibrary ipHelper("iphlpapi.dll");
  ASSERT_TRUE(ipHelper);
  EXPECT_EQ(ipHelper.Bind<GetExtendedTcpTableFn>("TarnNoSuchFunction"), nullptr);
}

TEST(SystemLibraryTest, LoadedSystemFunctionLoadsNothing) {
  using GetTickCountFn = DWORD(WINAPI*)();
  EXPECT_NE(LoadedSystemFunction<GetTickCountFn>("kernel32.dll", "GetTickCount"), nullptr);
  EXPECT_EQ(LoadedSystemFunction<GetTickCountFn>("kernel32.dll", "TarnNoSuchFunction"), nullptr);
  // A DLL this program does not import is not loaded for it.
  ASSERT_EQ(GetModuleHandleW(L"mapi32.dll"), nullptr) << "the test needs a DLL not loaded yet";
  EXPECT_EQ(LoadedSystemFunction<GetTickCountFn>("mapi32.dll", "MAPIInitialize"), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"mapi32.dll"), nullptr);
}

}  // namespace
}  // namespace tarn
