#include "support/in_bundle.h"

#include <windows.h>

#include "core/text.h"
#include "core/wide_win32.h"

namespace tarn::test {

void InBundle::SetUp() {
  wchar_t buf[32768];
  previousDir_ = Utf8(std::wstring_view(buf, GetCurrentDirectoryW(ARRAYSIZE(buf), buf)));
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(bundle_.Dir()).c_str()));
}

// Out of the bundle's folder first, so that the folder can be deleted once its processes end.
void InBundle::TearDown() {
  SetCurrentDirectoryW(Wide(previousDir_).c_str());
  bundle_.KillAll();
}

std::optional<StandinRecord> InBundle::StartOf(const std::string& relativeExe) const {
  for (const StandinRecord& r : RecordsOf(bundle_.ReadLog(), "start"))
    if (SamePath(r.exe, bundle_.Path(relativeExe))) return r;
  return std::nullopt;
}

}  // namespace tarn::test
