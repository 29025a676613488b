// The services that tell who holds a port, read from the real service control manager: those of
// one process, and those that need a given service.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform_win32.h"
#include "core/wide_win32.h"

namespace tarn {
namespace {

// One running service as this test itself reads it, kept apart from the platform's own answers so
// that the two can be compared. The strings are UTF-8 copies and outlive the buffers they were
// read from.
struct Listed {
  std::string name;
  DWORD pid = 0;
  std::vector<std::string> dependencies;
};

// Compares in UTF-16 and ignores case, since Windows treats service names that way: a dependency
// may be spelled in another case than the service's own name.
bool Has(const std::vector<RunningService>& services, const std::string& name) {
  for (const RunningService& service : services)
    if (_wcsicmp(Wide(service.name).c_str(), Wide(name).c_str()) == 0) return true;
  return false;
}

// The running Win32 services as this test reads them, with what each depends on.
std::vector<Listed> RunningServices() {
  std::vector<Listed> listed;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return listed;
  DWORD needed = 0, count = 0, resume = 0;
  // With no buffer this call only reports in needed how many bytes the list takes. The extra 4096
  // bytes below leave room for services that start before the second call.
  EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, nullptr, 0,
                        &needed, &count, &resume, nullptr);
  std::vector<BYTE> buffer(needed + 4096);
  // Back to 0, so that the second call lists from the first service on.
  resume = 0;
  if (EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE,
                            buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count,
                            &resume, nullptr)) {
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (entries[i].ServiceStatusProcess.dwCurrentState != SERVICE_RUNNING) continue;
      Listed service{Utf8(entries[i].lpServiceName), entries[i].ServiceStatusProcess.dwProcessId,
                     {}};
      // A service that cannot be opened is still listed, just without dependencies.
      if (SC_HANDLE handle =
              OpenServiceW(manager, entries[i].lpServiceName, SERVICE_QUERY_CONFIG)) {
        DWORD size = 0;
        QueryServiceConfigW(handle, nullptr, 0, &size);
        std::vector<BYTE> config(size + 64);
        auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data());
        // The dependencies are strings laid end to end, closed by an empty one: for "A\0B\0\0" d
        // steps two characters to B, then two more to the empty string, which ends the loop. Names
        // starting with the group mark are load-order groups, not services, and are left out.
        if (QueryServiceConfigW(handle, info, static_cast<DWORD>(config.size()), &size) &&
            info->lpDependencies)
          for (const wchar_t* d = info->lpDependencies; *d; d += wcslen(d) + 1)
            if (*d != SC_GROUP_IDENTIFIERW) service.dependencies.push_back(Utf8(d));
        CloseServiceHandle(handle);
      }
      listed.push_back(std::move(service));
    }
  }
  CloseServiceHandle(manager);
  return listed;
}

TEST(ServicesTest, OfAProcessAreTheServicesRunningInIt) {
  const std::vector<Listed> running = RunningServices();
  Win32Platform platform;
  bool checked = false;
  for (const Listed& service : running) {
    if (service.pid == 0) continue;
    const std::vector<RunningService> found = platform.ServicesInProcess(service.pid);
    EXPECT_TRUE(Has(found, service.name)) << service.name << " in " << service.pid;
    // The reverse check: whatever the platform reports must also be in the test's own list under
    // the same process id.
    for (const RunningService& other : found) {
      EXPECT_FALSE(other.displayName.empty()) << other.name;
      bool sameProcess = false;
      for (const Listed& s : running)
        sameProcess = sameProcess || (s.name == other.name && s.pid == service.pid);
      EXPECT_TRUE(sameProcess) << other.name << " is not in " << service.pid;
    }
    checked = true;
  }
  if (!checked) GTEST_SKIP() << "no service runs in a process of its own here";
  // The test program is no service, so its own process must give an empty list.
  EXPECT_TRUE(platform.ServicesInProcess(GetCurrentProcessId()).empty());
}

TEST(ServicesTest, DependentsAreTheRunningServicesThatNeedTheService) {
  Win32Platform platform;
  // A name that is not installed gives an empty list.
  EXPECT_TRUE(platform.RunningDependents("TarnNoSuchService").empty());
  bool checked = false;
  for (const Listed& service : RunningServices())
    for (const std::string& dependency : service.dependencies) {
      // Each dependency is asked from the other end: if A lists B, the running dependents of B
      // must include A.
      EXPECT_TRUE(Has(platform.RunningDependents(dependency), service.name))
          << service.name << " needs " << dependency;
      checked = true;
    }
  if (!checked) GTEST_SKIP() << "no running service depends on another here";
}

}  // namespace
}  // namespace tarn
