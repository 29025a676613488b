#include "support/in_bundle.h"

#include <windows.h>

#include "core/text.h"

namespace tarn::test {

void InBundle::SetUp() {
  char buf[MAX_PATH * 2];
  previousDir_.assign(buf, GetCurrentDirectoryA(sizeof buf, buf));
  ASSERT_TRUE(SetCurrentDirectoryA(bundle_.Dir().c_str()));
}

// Out of the bundle's folder first, so that the folder can be deleted once its processes end.
void InBundle::TearDown() {
  SetCurrentDirectoryA(previousDir_.c_str());
  bundle_.KillAll();
}

std::optional<StandinRecord> InBundle::StartOf(const std::string& relativeExe) const {
  for (const StandinRecord& r : RecordsOf(bundle_.ReadLog(), "start"))
    if (SamePath(r.exe, bundle_.Path(relativeExe))) return r;
  return std::nullopt;
}

}  // namespace tarn::test
