#include "support/test_env.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <stdexcept>

#include "core/system_library_win32.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"
#include "support/temp_dir.h"

namespace tarn::test {

namespace {

constexpr char kLogVariable[] = "TARN_STANDIN_LOG";

std::string WithBackslash(std::string dir) {
  // An empty name stays empty; a lone backslash would mean the root of the current drive.
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

std::string Env(const char* name) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(Wide(name).c_str(), buf, ARRAYSIZE(buf));
  // A result as large as the buffer is the size needed, not a length. Unset, empty and oversized
  // variables all come back as an empty string.
  if (n == 0 || n >= ARRAYSIZE(buf)) return {};
  return Utf8(std::wstring_view(buf, n));
}

// The folder of this test program: where the programs of this build are when TARN_BIN is unset
// (a test started by hand).
std::string OwnFolder() {
  wchar_t buf[32768];
  DWORD n = GetModuleFileNameW(nullptr, buf, ARRAYSIZE(buf));
  return ExtractFileDir(Utf8(std::wstring_view(buf, n)));
}

// The message of a failed call; the error code is taken before anything else can change it.
std::string Fail(const std::string& what, DWORD error = GetLastError()) {
  return what + " (error " + std::to_string(error) + ")";
}

using Handle = tarn::UniqueHandle;

// Creates the folders above the last backslash and leaves the final name alone, so a file's path
// can be passed: for "C:\a\b\f.exe" it makes "C:\a" and then "C:\a\b".
void CreateFolders(const std::string& path) {
  // Skip the drive root: "C:\" or "\\host\share\" exist or cannot be made.
  size_t start = 3;
  if (path.rfind("\\\\", 0) == 0) {
    start = path.find('\\', 2);
    start = start == std::string::npos ? path.size() : path.find('\\', start + 1);
    if (start == std::string::npos) return;
  }
  for (size_t i = path.find('\\', start); i != std::string::npos; i = path.find('\\', i + 1)) {
    std::string part = path.substr(0, i);
    // A folder that exists already is fine, which lets several files be placed in the same folder.
    if (!CreateDirectoryW(Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error(Fail("cannot create folder " + part));
  }
}

std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // "%09" becomes a tab. A percent sign with fewer than two characters after it is copied as it
    // stands, while two characters that are not hexadecimal make std::stoi throw.
    if (field[i] == '%' && i + 2 < field.size()) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Empty fields are kept, so "a", two tabs and "b" give three fields. ReadLog relies on this when
// it counts the fields of a line.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The environment block of this process without the stand-ins' log variable.
std::wstring EnvironmentWithoutLog() {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  // Windows ignores case in variable names, hence the lower case on both sides. The "=" keeps a
  // variable whose name merely begins the same way.
  const std::string prefix = LowerAscii(std::string(kLogVariable) + "=");
  for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
    const std::wstring entry = p;
    if (LowerAscii(Utf8(entry.substr(0, prefix.size()))) == prefix) continue;
    block += entry;
    block += L'\0';
  }
  FreeEnvironmentStringsW(env);
  // Each entry ends with a null and the block ends with one more; without it CreateProcessW would
  // read past the end.
  block += L'\0';
  return block;
}

}  // namespace

std::string BinDir() {
  std::string dir = Env("TARN_BIN");
  return WithBackslash(dir.empty() ? OwnFolder() : dir);
}

std::string BinDir32() {
  std::string dir = Env("TARN_BIN32");
  // Cutting the trailing backslash makes ExtractFileDir return the parent: "C:\out\win64\" becomes
  // "C:\out\win64", then "C:\out\", and the result is "C:\out\win32".
  if (dir.empty()) dir = ExtractFileDir(OwnFolder().substr(0, OwnFolder().size() - 1)) + "win32";
  return WithBackslash(dir);
}

std::string BinDir64() {
  std::string dir = Env("TARN_BIN64");
  if (dir.empty()) dir = ExtractFileDir(OwnFolder().substr(0, OwnFolder().size() - 1)) + "win64";
  return WithBackslash(dir);
}

std::string StandinPath() {
  return BinDir() + (sizeof(void*) == 8 ? "standin64.exe" : "standin.exe");
}
std::string StandinPath32() { return BinDir32() + "standin.exe"; }
std::string StandinPath64() { return BinDir64() + "standin64.exe"; }

bool CanRun32Bit() {
  const std::string exe = StandinPath32();
  if (GetFileAttributesW(Wide(exe).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // A probe that exits at once with a code of its own; kept out of any bundle's log.
  std::wstring cmd = Wide("\"" + exe + "\" --standin-exit=32");
  std::wstring env = EnvironmentWithoutLog();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The flag for a Unicode environment is required because the block is made of wide characters.
  // The command line is passed as a writable buffer, since CreateProcessW may modify it.
  if (!CreateProcessW(Wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &si,
                      &pi))
    return false;
  Handle process(pi.hProcess), thread(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    return false;
  }
  DWORD code = 0;
  // Starting is not enough: only the requested code 32 shows that the program ran and understood
  // its argument.
  return GetExitCodeProcess(pi.hProcess, &code) && code == 32;
}

TempBundle::TempBundle(const std::string& name) {
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(ARRAYSIZE(temp), temp);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error(Fail("GetTempPathW failed"));
  const std::string base = WithBackslash(Utf8(temp)) + "tarn-" + name + "-" +
                           std::to_string(GetCurrentProcessId()) + "-";
  // Creating the folder is also the test for a free name, so no other process can take it in
  // between. A second bundle with the same name in this process gets the suffix 1 while the first
  // still has 0.
  for (unsigned i = 0;; ++i) {
    std::string candidate = base + std::to_string(i);
    if (CreateDirectoryW(Wide(candidate).c_str(), nullptr)) {
      // The temp folder may be given in 8.3 form; processes report long paths.
      wchar_t longPath[32768];
      DWORD len = GetLongPathNameW(Wide(candidate).c_str(), longPath, ARRAYSIZE(longPath));
      dir_ = WithBackslash(len > 0 && len < ARRAYSIZE(longPath)
                               ? Utf8(std::wstring_view(longPath, len))
                               : candidate);
      break;
    }
    // Only a name already taken is worth another try; any other error would repeat for each
    // candidate.
    if (GetLastError() != ERROR_ALREADY_EXISTS || i > 10000)
      throw std::runtime_error(Fail("cannot create a folder under " + Utf8(temp)));
  }
  previousLog_ = Env(kLogVariable);
  // An empty earlier value counts as unset, so the destructor then removes the variable.
  hadLog_ = !previousLog_.empty();
  SetEnvironmentVariableW(Wide(kLogVariable).c_str(), Wide(LogPath()).c_str());
}

TempBundle::~TempBundle() {
  // Windows does not delete the image file of a running program, so the processes have to end
  // before the folder can go.
  KillAll();
  SetEnvironmentVariableW(Wide(kLogVariable).c_str(),
                          hadLog_ ? Wide(previousLog_).c_str() : nullptr);
  // A just-ended process may hold its image file a little longer.
  WaitUntil([&] { return DeleteTree(dir_) || GetFileAttributesW(Wide(dir_).c_str()) ==
                                                   INVALID_FILE_ATTRIBUTES; },
            10000, 100);
}

std::string TempBundle::PlaceStandin(const std::string& relative, const std::string& standin) {
  std::string target = Path(relative);
  CreateFolders(target);
  if (!CopyFileW(Wide(standin).c_str(), Wide(target).c_str(), FALSE))
    throw std::runtime_error(Fail("cannot copy " + standin + " to " + target));
  return target;
}

void TempBundle::SetStandinOptions(const std::string& relative,
                                   const std::vector<std::string>& options) {
  std::string file = relative;
  size_t dot = file.rfind('.');
  size_t slash = file.rfind('\\');
  // Replaces the extension only when the dot is in the file name: "bin\httpd.exe" gives
  // "bin\httpd.standin", while "v1.2\httpd" keeps its folder and gives "v1.2\httpd.standin".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.resize(dot);
  std::string text;
  for (const auto& o : options) text += o + "\r\n";
  WriteFile(file + ".standin", text);
}

void TempBundle::WriteFile(const std::string& relative, const std::string& bytes) {
  std::string target = Path(relative);
  CreateFolders(target);
  Handle f(CreateFileW(Wide(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // The leading :: is needed because the member of the same name would otherwise hide the Windows
  // function.
  if (!f || !::WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) ||
      written != bytes.size())
    throw std::runtime_error(Fail("cannot write " + target));
}

namespace {
std::string ReadWholeFile(const std::string& source) {
  Handle f(CreateFileW(Wide(source).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) throw std::runtime_error(Fail("cannot open " + source));
  std::string bytes;
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(f.Get(), buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  return bytes;
}
}  // namespace

std::string FileBytes(const std::string& path) {
  // Unlike ReadWholeFile, a file that cannot be opened gives an empty string instead of an
  // exception. Sharing only reads means that a file open for writing elsewhere counts as one of
  // these.
  Handle f(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string bytes;
  char buf[65536];
  for (DWORD got = 0; f && ::ReadFile(f.Get(), buf, sizeof buf, &got, nullptr) && got > 0;)
    bytes.append(buf, got);
  return bytes;
}

std::string TempBundle::ReadFile(const std::string& relative) const {
  return ReadWholeFile(Path(relative));
}

bool TempBundle::Exists(const std::string& relative) const {
  return GetFileAttributesW(Wide(Path(relative)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TempBundle::LogPath() const { return dir_ + "standin.log"; }

std::vector<StandinRecord> TempBundle::ReadLog() const {
  std::vector<StandinRecord> records;
  if (GetFileAttributesW(Wide(LogPath()).c_str()) == INVALID_FILE_ATTRIBUTES) return records;
  const std::string text = ReadWholeFile(LogPath());
  size_t start = 0;
  // A line is complete only with its CR LF; a stand-in may be writing the last one.
  for (size_t end = text.find("\r\n"); end != std::string::npos;
       start = end + 2, end = text.find("\r\n", start)) {
    // Split before unescaping: a tab inside a path is written as "%09" and must not be taken for a
    // separator.
    auto f = SplitTabs(text.substr(start, end - start));
    if (f.size() != 5) continue;
    StandinRecord r;
    r.event = Unescape(f[0]);
    r.pid = static_cast<uint32_t>(std::stoul(f[1]));
    r.exe = Unescape(f[2]);
    r.workDir = Unescape(f[3]);
    r.commandLine = Unescape(f[4]);
    records.push_back(std::move(r));
  }
  return records;
}

void TempBundle::KillAll() {
  // Processes are recognised by an image path that starts with this folder. The trailing backslash
  // in dir_ matters: without it the bundle ending in "-1" would also match the processes of the
  // one ending in "-10". The constructor's long form of the path is needed for the same
  // comparison.
  const std::string inside = LowerAscii(dir_);
  // An httpd stand-in may be starting its child while we look: repeat until a pass finds none.
  for (int pass = 0; pass < 20; ++pass) {
    Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return;
    PROCESSENTRY32W pe{};
    // Process32FirstW fails unless the size is filled in first.
    pe.dwSize = sizeof pe;
    int found = 0;
    for (BOOL ok = Process32FirstW(snap.Get(), &pe); ok; ok = Process32NextW(snap.Get(), &pe)) {
      if (pe.th32ProcessID == 0 || pe.th32ProcessID == GetCurrentProcessId()) continue;
      Handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE,
                           FALSE, pe.th32ProcessID));
      if (!p) continue;
      wchar_t path[32768];
      DWORD size = ARRAYSIZE(path);
      if (!QueryFullProcessImageNameW(p.Get(), 0, path, &size)) continue;
      if (LowerAscii(Utf8(std::wstring_view(path, size))).rfind(inside, 0) != 0) continue;
      // An ended process stays listed while someone holds a handle to it; counting it would keep
      // the passes going for nothing.
      if (WaitForSingleObject(p.Get(), 0) == WAIT_OBJECT_0) continue;  // already ended
      ++found;
      TerminateProcess(p.Get(), 1);
      // TerminateProcess only starts the ending, so the wait is what makes the process gone before
      // the next pass.
      WaitForSingleObject(p.Get(), 5000);
    }
    if (found == 0) return;
  }
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    // Tested before the clock, so the condition is tried at least once even with a timeout of 0,
    // and once more after the last sleep.
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(static_cast<DWORD>(stepMs));
  }
}

uint32_t OwnHandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
  // SystemHandleInformation: a count, then one entry per handle of the machine. The owner's id
  // is 32 bits in Wine's layout and 16 bits in Windows' (where the branch above answers).
  struct Entry {
    // Order and types of these fields must match what the system writes; with its padding an entry
    // is 24 bytes in a 64-bit build and 16 in a 32-bit one.
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
  };
  using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = LoadedSystemFunction<QueryFn>("ntdll.dll", "NtQuerySystemInformation");
  if (!query) return 0;
  std::vector<char> buf(1 << 20);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    LONG status = query(16, buf.data(), static_cast<ULONG>(buf.size()), &needed);
    if (status == 0) {
      ULONG n = *reinterpret_cast<ULONG*>(buf.data());
      // The entries are aligned for their pointer, so they begin 8 bytes in on 64-bit and 4 on
      // 32-bit, although the count itself is only 4 bytes.
      const Entry* entries = reinterpret_cast<const Entry*>(buf.data() + sizeof(ULONG_PTR));
      uint32_t mine = 0;
      for (ULONG i = 0; i < n; ++i) mine += entries[i].ownerPid == GetCurrentProcessId();
      return mine;
    }
    // Doubles the buffer, or goes straight to the reported size if that is no smaller: from 1 MiB
    // with 3 MiB needed it becomes 3 MiB plus 64 KiB. The extra leaves room for handles opened
    // before the next attempt.
    buf.resize(buf.size() * 2 > needed ? buf.size() * 2 : needed + 65536);
  }
  return 0;
}

bool ProcessAlive(uint32_t pid) {
  Handle p(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // Opening succeeds for an ended process as long as a handle to it remains, so the wait decides:
  // a timeout means it is still running.
  return p && WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT;
}

std::vector<StandinRecord> RecordsOf(const std::vector<StandinRecord>& log,
                                     const std::string& event) {
  std::vector<StandinRecord> out;
  for (const auto& r : log)
    if (r.event == event) out.push_back(r);
  return out;
}

std::vector<StandinRecord> TempBundle::Records(const std::string& event,
                                               const std::string& relative) const {
  std::vector<StandinRecord> out;
  for (const StandinRecord& r : RecordsOf(ReadLog(), event))
    if (SamePath(r.exe, Path(relative))) out.push_back(r);
  return out;
}

TestProcess::TestProcess(const std::string& exe, const std::string& commandLine) {
  std::wstring cmd = Wide(commandLine.empty() ? "\"" + exe + "\"" : commandLine);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // No console at all: under Wine a console of its own would add a console host process.
  if (!CreateProcessW(Wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                      nullptr, nullptr, &si, &pi)) {
    // A failed start does not throw; the object stays without a process, and WaitExit then returns
    // false and ExitCode returns ~0u.
    startError_ = GetLastError();
    return;
  }
  Handle thread(pi.hThread);
  process_.Reset(pi.hProcess);
  pid_ = pi.dwProcessId;
}

TestProcess::~TestProcess() { Terminate(); }

bool TestProcess::WaitExit(int timeoutMs) {
  return process_ &&
         WaitForSingleObject(process_.Get(), static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

uint32_t TestProcess::ExitCode() const {
  DWORD code = 0;
  // For a process that is still running the call succeeds and yields STILL_ACTIVE (259), so call
  // WaitExit first.
  if (!process_ || !GetExitCodeProcess(process_.Get(), &code)) return ~0u;
  return code;
}

void TestProcess::Terminate() {
  // A process that has ended by itself keeps its own exit code; one ended here reports 1.
  if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.Get(), 1);
    WaitForSingleObject(process_.Get(), 5000);
  }
}

}  // namespace tarn::test
