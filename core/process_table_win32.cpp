#include "core/process_table_win32.h"

#include <cwchar>
#include <vector>

#include "core/long_path_win32.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace tarn {

namespace {

constexpr DWORD kMaxProcesses = 4096;
constexpr DWORD kPathChars = 261;  // MAX_PATH and its NUL: room for nearly every path
constexpr DWORD kLongPathChars = 32768;  // the longest path Windows has, for the rest

std::string UpToNul(const wchar_t* text, size_t most) {
  return Utf8(std::wstring_view(text, wcsnlen(text, most)));
}

}  // namespace

ProcessTable::ProcessTable()
    : psapi_("PSAPI.dll"),
      enumProcesses_(psapi_.Bind<EnumProcessesFn>("EnumProcesses")),
      enumProcessModules_(psapi_.Bind<EnumProcessModulesFn>("EnumProcessModules")),
      getModuleFileName_(psapi_.Bind<GetModuleFileNameExWFn>("GetModuleFileNameExW")),
      queryImageName_(LoadedSystemFunction<QueryFullProcessImageNameWFn>(
          "kernel32.dll", "QueryFullProcessImageNameW")),
      createSnapshot_(LoadedSystemFunction<CreateToolhelp32SnapshotFn>(
          "kernel32.dll", "CreateToolhelp32Snapshot")),
      firstProcess_(LoadedSystemFunction<Process32Fn>("kernel32.dll", "Process32FirstW")),
      nextProcess_(LoadedSystemFunction<Process32Fn>("kernel32.dll", "Process32NextW")) {}

ProcessPathReader ProcessTable::ImagePathReader(ProcessListMode mode) const {
  if (mode == ProcessListMode::PsapiOnly || !queryImageName_) return {};
  const QueryFullProcessImageNameWFn query = queryImageName_;
  // The limited right is granted for processes that refuse the PSAPI rights (other users',
  // protected ones) and reads 64-bit processes from a 32-bit one, where the module list
  // cannot be read.
  return [query](uint32_t id) -> std::optional<std::string> {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process) return std::nullopt;
    wchar_t path[kPathChars];
    DWORD size = kPathChars;
    if (query(process.Get(), 0, path, &size) && size != 0)
      return LongFormOf(UpToNul(path, size));
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    // A bundle in a folder deeper than MAX_PATH: asked again with room for any path.
    std::vector<wchar_t> longPath(kLongPathChars);
    size = kLongPathChars;
    if (!query(process.Get(), 0, longPath.data(), &size) || size == 0) return std::nullopt;
    return LongFormOf(UpToNul(longPath.data(), size));
  };
}

// Each process is opened once. A second open with the PSAPI rights happens only when the
// limited open or its query failed, or where the query function does not exist.
ProcessPathReader ProcessTable::ModulePathReader() const {
  if (!HasPsapi()) return {};
  return [this](uint32_t id) -> std::optional<std::string> {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    if (!process) return std::nullopt;
    HMODULE first = nullptr;  // the executable's module comes first
    DWORD needed = 0;
    if (!enumProcessModules_(process.Get(), &first, sizeof first, &needed) || needed == 0)
      return std::nullopt;
    wchar_t path[kPathChars];
    DWORD len = getModuleFileName_(process.Get(), first, path, kPathChars);
    if (len == 0) return std::nullopt;
    if (len < kPathChars - 1) return LongFormOf(UpToNul(path, len));
    // The name filled the buffer and may have been cut: read again with room for any path.
    std::vector<wchar_t> longPath(kLongPathChars);
    len = getModuleFileName_(process.Get(), first, longPath.data(), kLongPathChars);
    if (len == 0) return std::nullopt;
    return LongFormOf(UpToNul(longPath.data(), len));
  };
}

TLpModuleInfoArray ProcessTable::Whole(ProcessNames names, ProcessListMode mode) const {
  TLpModuleInfoArray table;
  if (!HasPsapi()) return table;
  std::vector<DWORD> ids(kMaxProcesses);
  DWORD bytes = 0;
  // One call with room for 4096 ids; on a machine with more the rest are left out.
  if (!enumProcesses_(ids.data(), kMaxProcesses * sizeof(DWORD), &bytes)) return table;
  ids.resize(bytes / sizeof(DWORD));

  const ProcessPathReader image = ImagePathReader(mode);
  const ProcessPathReader module = ModulePathReader();
  table.reserve(ids.size());
  for (DWORD id : ids) table.push_back({id, NtProcessName(id, names, image, module)});
  return table;
}

// One walk of a snapshot; only the processes of the wanted file names are opened.
bool ProcessTable::TakeSnapshot(ProcessNames names, const std::vector<std::string>& exeNames,
                                TLpModuleInfoArray& table) const {
  if (!HasSnapshot()) return false;
  UniqueHandle snapshot(createSnapshot_(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  const ProcessPathReader image = ImagePathReader(ProcessListMode::Automatic);
  const ProcessPathReader module = ModulePathReader();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  // As many processes as the module-list enumeration would give.
  for (BOOL ok = firstProcess_(snapshot.Get(), &entry); ok && table.size() < kMaxProcesses;
       ok = nextProcess_(snapshot.Get(), &entry)) {
    const uint32_t id = entry.th32ProcessID;
    table.push_back({id, SnapshotProcessName(id, UpToNul(entry.szExeFile, MAX_PATH), exeNames,
                                             names, image, module)});
  }
  return true;
}

TLpModuleInfoArray ProcessTable::Polled(ProcessNames names,
                                        const std::vector<std::string>& exeNames) const {
  TLpModuleInfoArray table;
  if (TakeSnapshot(names, exeNames, table)) return table;
  return Whole(names);
}

}  // namespace tarn
