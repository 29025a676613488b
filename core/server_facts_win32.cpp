#include "core/server_facts_win32.h"

#include <windows.h>

#include <string_view>

#include "core/system_library_win32.h"
#include "core/unique_resource.h"
#include "core/wide_win32.h"

namespace tarn {

namespace {

constexpr char kPhpExe[] = "php\\php.exe";
constexpr char kMysqldExe[] = "mysql\\bin\\mysqld.exe";

// RT_VERSION, RT_MANIFEST and resource 1 of each, as the wide functions take them whatever the
// UNICODE macro says.
const wchar_t* const kVersionType = MAKEINTRESOURCEW(16);
const wchar_t* const kManifestType = MAKEINTRESOURCEW(24);
const wchar_t* const kFirstResource = MAKEINTRESOURCEW(1);

using ModuleOfData = UniqueResource<HMODULE, &FreeLibrary>;

// The file mapped for its resources alone: its code is never run and its imports never loaded,
// so a program of the other word size serves as well.
ModuleOfData LoadAsData(const std::string& path) {
  return ModuleOfData(LoadLibraryExW(Wide(path).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// The bytes of one resource, valid while the module is loaded; empty when there is none.
std::string_view ResourceBytes(const ModuleOfData& module, const wchar_t* name,
                               const wchar_t* type) {
  if (!module) return {};
  HRSRC info = FindResourceW(module.Get(), name, type);
  if (!info) return {};
  HGLOBAL data = LoadResource(module.Get(), info);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return {};
  return std::string_view(static_cast<const char*>(bytes), SizeofResource(module.Get(), info));
}

}  // namespace

std::optional<FileVersion> ProgramFileVersion(const std::string& exePath) {
  const ModuleOfData module = LoadAsData(exePath);
  return FixedFileVersion(ResourceBytes(module, kFirstResource, kVersionType));
}

bool ProgramDeclaresUtf8CodePage(const std::string& exePath) {
  const ModuleOfData module = LoadAsData(exePath);
  return DeclaresUtf8CodePage(ResourceBytes(module, kFirstResource, kManifestType));
}

uint32_t WindowsBuildNumber() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto rtlGetVersion = LoadedSystemFunction<RtlGetVersionFunction>("ntdll.dll", "RtlGetVersion");
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!rtlGetVersion || rtlGetVersion(&info) != 0) return 0;
  return info.dwBuildNumber;
}

ServerFacts ReadServerFacts(const std::string& appDir) {
  ServerFacts facts;
  facts.phpVersion = ProgramFileVersion(appDir + kPhpExe);
  facts.mysqldDeclaresUtf8 = ProgramDeclaresUtf8CodePage(appDir + kMysqldExe);
  facts.windowsBuild = WindowsBuildNumber();
  return facts;
}

}  // namespace tarn
