// The machine's running processes on Win32: a fresh table on each call.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "core/process_table.h"
#include "core/system_library_win32.h"

namespace tarn {

// Where the paths of a whole table come from. Automatic asks the image-name query first and
// reads the module list only where that fails; PsapiOnly reads every path from the module list,
// so that tests and the bench reach that route on a system that has the query.
enum class ProcessListMode { Automatic, PsapiOnly };

// The table's system functions, bound once when the object is made and valid while it lives.
// PSAPI is bound by name (loaded from the system folder) so that the programs' import tables do
// not name it; the kernel's functions so that the programs start where one is missing.
class ProcessTable {
 public:
  ProcessTable();
  ProcessTable(const ProcessTable&) = delete;
  ProcessTable& operator=(const ProcessTable&) = delete;

  // Every process with its path read.
  TLpModuleInfoArray Whole(ProcessNames names,
                           ProcessListMode mode = ProcessListMode::Automatic) const;

  // The table the panel polls: one process snapshot, with the path read only for processes
  // whose image file name is one of exeNames (A..Z folded); every other entry keeps its file
  // name (see SnapshotProcessName). Where no snapshot can be taken, the whole table.
  TLpModuleInfoArray Polled(ProcessNames names, const std::vector<std::string>& exeNames) const;

 private:
  using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
  using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
  using GetModuleFileNameExWFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);
  using QueryFullProcessImageNameWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
  using CreateToolhelp32SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
  using Process32Fn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);

  bool HasPsapi() const { return enumProcesses_ && enumProcessModules_ && getModuleFileName_; }
  bool HasSnapshot() const { return createSnapshot_ && firstProcess_ && nextProcess_; }
  // Empty where the function it needs is missing (or, for the image reader, PsapiOnly).
  ProcessPathReader ImagePathReader(ProcessListMode mode) const;
  ProcessPathReader ModulePathReader() const;
  // False when no snapshot could be taken.
  bool TakeSnapshot(ProcessNames names, const std::vector<std::string>& exeNames,
                    TLpModuleInfoArray& table) const;

  SystemLibrary psapi_;
  EnumProcessesFn enumProcesses_;
  EnumProcessModulesFn enumProcessModules_;
  GetModuleFileNameExWFn getModuleFileName_;
  QueryFullProcessImageNameWFn queryImageName_;
  CreateToolhelp32SnapshotFn createSnapshot_;
  Process32Fn firstProcess_;
  Process32Fn nextProcess_;
};

}  // namespace tarn
