#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

#include "core/process_table_win32.h"
#include "core/text.h"
#include "core/win32_handle.h"

namespace tarn {

namespace {

constexpr DWORD kMaxProcesses = 4096;
constexpr DWORD kPathChars = 261;  // MAX_PATH and its NUL

// Bound by name so that the program starts on systems that lack either interface, and so that
// its import table does not name PSAPI.dll.
using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using GetModuleFileNameExAFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
using QueryFullProcessImageNameAFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
using CreateToolhelp32SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using Process32FirstFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
using Process32NextFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);

template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

struct Psapi {
  EnumProcessesFn enumProcesses = nullptr;
  EnumProcessModulesFn enumProcessModules = nullptr;
  GetModuleFileNameExAFn getModuleFileNameEx = nullptr;
  bool Complete() const { return enumProcesses && enumProcessModules && getModuleFileNameEx; }
};

struct ToolHelp {
  CreateToolhelp32SnapshotFn createSnapshot = nullptr;
  Process32FirstFn first = nullptr;
  Process32NextFn next = nullptr;
  bool Complete() const { return createSnapshot && first && next; }
};

// The run-time binding of the platform functions: made on first use, kept for the run. The
// only state this unit keeps between calls.
struct Bindings {
  bool psapiBound = false;
  Psapi psapi;
  bool kernelBound = false;
  ToolHelp toolHelp;
  QueryFullProcessImageNameAFn queryImageName = nullptr;
};

Bindings& Bound() {
  static Bindings bindings;
  return bindings;
}

const Psapi& BoundPsapi() {
  Bindings& b = Bound();
  if (!b.psapiBound) {
    b.psapiBound = true;
    // Loaded once and never freed: the pointers below live as long as the program.
    HMODULE dll = LoadLibraryA("PSAPI.dll");
    b.psapi.enumProcesses = Bind<EnumProcessesFn>(dll, "EnumProcesses");
    b.psapi.enumProcessModules = Bind<EnumProcessModulesFn>(dll, "EnumProcessModules");
    b.psapi.getModuleFileNameEx = Bind<GetModuleFileNameExAFn>(dll, "GetModuleFileNameExA");
  }
  return b.psapi;
}

void BindKernel() {
  Bindings& b = Bound();
  if (b.kernelBound) return;
  b.kernelBound = true;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  b.toolHelp.createSnapshot = Bind<CreateToolhelp32SnapshotFn>(kernel, "CreateToolhelp32Snapshot");
  b.toolHelp.first = Bind<Process32FirstFn>(kernel, "Process32First");
  b.toolHelp.next = Bind<Process32NextFn>(kernel, "Process32Next");
  b.queryImageName = Bind<QueryFullProcessImageNameAFn>(kernel, "QueryFullProcessImageNameA");
}

bool Windows9xFamily() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

std::string UpToNul(const char* text, size_t most) { return std::string(text, strnlen(text, most)); }

struct PathReaders {
  ProcessPathReader image;   // limited open + QueryFullProcessImageNameA; empty where missing
  ProcessPathReader module;  // PSAPI rights + the first module's file name
};

// Without the image-name query (PsapiOnly) every path comes from the module list.
PathReaders MakePathReaders(const Psapi& psapi, ProcessListMode mode) {
  BindKernel();
  PathReaders readers;
  if (mode != ProcessListMode::PsapiOnly && Bound().queryImageName) {
    const QueryFullProcessImageNameAFn query = Bound().queryImageName;
    // The limited right is granted for processes that refuse the PSAPI rights (other users',
    // protected ones) and reads 64-bit processes from a 32-bit one, where the module list
    // cannot be read.
    readers.image = [query](uint32_t id) -> std::optional<std::string> {
      UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
      if (!process) return std::nullopt;
      char path[kPathChars];
      DWORD size = kPathChars;
      if (!query(process.Get(), 0, path, &size) || size == 0) return std::nullopt;
      return UpToNul(path, size);
    };
  }
  // Each process is opened once. A second open with the PSAPI rights happens only when the
  // limited open or its query failed, or where the query function does not exist (systems
  // older than Vista, where the limited right does not exist either).
  if (psapi.Complete()) {
    readers.module = [&psapi](uint32_t id) -> std::optional<std::string> {
      UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
      if (!process) return std::nullopt;
      HMODULE first = nullptr;  // the executable's module comes first
      DWORD needed = 0;
      if (!psapi.enumProcessModules(process.Get(), &first, sizeof first, &needed) || needed == 0)
        return std::nullopt;
      char path[kPathChars];
      DWORD len = psapi.getModuleFileNameEx(process.Get(), first, path, kPathChars);
      if (len == 0) return std::nullopt;
      return UpToNul(path, len < kPathChars ? len : kPathChars);
    };
  }
  return readers;
}

void NtTable(ProcessNames names, ProcessListMode mode, TLpModuleInfoArray& table) {
  const Psapi& psapi = BoundPsapi();
  if (!psapi.Complete()) return;
  std::vector<DWORD> ids(kMaxProcesses);
  DWORD bytes = 0;
  // One call with room for 4096 ids; on a machine with more the rest are left out.
  if (!psapi.enumProcesses(ids.data(), kMaxProcesses * sizeof(DWORD), &bytes)) return;
  ids.resize(bytes / sizeof(DWORD));

  const PathReaders readers = MakePathReaders(psapi, mode);
  table.reserve(ids.size());
  for (DWORD id : ids)
    table.push_back({id, NtProcessName(id, names, readers.image, readers.module)});
}

// One walk of a snapshot; only the processes of the wanted file names are opened. False when no
// snapshot could be taken.
bool NtSnapshotTable(ProcessNames names, const std::vector<std::string>& exeNames,
                     TLpModuleInfoArray& table) {
  BindKernel();
  const ToolHelp& th = Bound().toolHelp;
  if (!th.Complete()) return false;
  UniqueHandle snapshot(th.createSnapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  const PathReaders readers = MakePathReaders(BoundPsapi(), ProcessListMode::Automatic);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  // As many processes as the module-list enumeration would give.
  for (BOOL ok = th.first(snapshot.Get(), &entry); ok && table.size() < kMaxProcesses;
       ok = th.next(snapshot.Get(), &entry)) {
    const uint32_t id = entry.th32ProcessID;
    table.push_back({id, SnapshotProcessName(id, UpToNul(entry.szExeFile, MAX_PATH), exeNames,
                                             names, readers.image, readers.module)});
  }
  return true;
}

void ToolHelpTable(ProcessNames names, TLpModuleInfoArray& table) {
  BindKernel();
  const ToolHelp& th = Bound().toolHelp;
  if (!th.Complete()) return;
  UniqueHandle snapshot(th.createSnapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  // The ANSI entry: 296 bytes in the 32-bit build, larger in the 64-bit one.
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  size_t count = 0;
  for (BOOL ok = th.first(snapshot.Get(), &entry); ok; ok = th.next(snapshot.Get(), &entry))
    ++count;
  table.resize(count);
  size_t filled = 0;
  entry = PROCESSENTRY32{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = th.first(snapshot.Get(), &entry); ok && filled < count;
       ok = th.next(snapshot.Get(), &entry)) {
    std::string path = UpToNul(entry.szExeFile, MAX_PATH);
    table[filled].ProcessID = entry.th32ProcessID;
    table[filled].FileName = names == ProcessNames::FullPath ? path : ExtractExeName(path);
    ++filled;
  }
  // A second walk that stops early leaves no blank entries behind.
  table.resize(filled);
}

}  // namespace

void GetProcessList(ProcessNames names, TLpModuleInfoArray& table, ProcessListMode mode) {
  table.clear();
  switch (mode) {
    case ProcessListMode::Automatic:
      if (Windows9xFamily())
        ToolHelpTable(names, table);
      else
        NtTable(names, mode, table);
      break;
    case ProcessListMode::ToolHelp:
      ToolHelpTable(names, table);
      break;
    case ProcessListMode::PsapiOnly:
      NtTable(names, mode, table);
      break;
  }
}

void GetProcessList(ProcessNames names, TLpModuleInfoArray& table,
                    const std::vector<std::string>& exeNames) {
  table.clear();
  if (Windows9xFamily()) {
    ToolHelpTable(names, table);
    return;
  }
  if (!NtSnapshotTable(names, exeNames, table)) {
    table.clear();
    NtTable(names, ProcessListMode::Automatic, table);
  }
}

int32_t KillProcess(int32_t ProcessID) {
  // Only the rights the two calls need, and a handle no child could inherit.
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                                   static_cast<DWORD>(ProcessID)));
  if (!process) return static_cast<int32_t>(GetLastError());
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.Get(), &exitCode)) return static_cast<int32_t>(GetLastError());
  // An ended process can still be opened while a handle to it, or Wine's bookkeeping, keeps it;
  // Windows refuses to terminate it again, Wine would report success. Answer as Windows does.
  if (exitCode != STILL_ACTIVE) return ERROR_ACCESS_DENIED;
  // Terminated with the code it reports while running (259), as a stopped server always has.
  if (!TerminateProcess(process.Get(), exitCode)) return static_cast<int32_t>(GetLastError());
  return 0;
}

}  // namespace tarn
