// One panel per bundle. The first panel started from a folder holds a named mutex in the
// session's namespace and announces its main window; a later start from the same folder finds
// the mutex taken, brings that window to the front and ends without starting anything. Panels
// of two different bundles have different names and run side by side.
#pragma once
#include <windows.h>

#include <string>

#include "core/platform.h"
#include "core/win32_handle.h"

namespace panel {

// "Local\Tarnwick.Panel." followed by a hash of appDir with A..Z lowered, in hex: the folder's
// letter case does not matter, and the name holds no backslash of the path.
std::string InstanceName(const std::string& appDir);

// The folder of a file inside the bundle as the system resolves it (its final path in the usual
// form: a substituted drive, an 8.3 name, a junction or a mapped drive followed), ending in a
// backslash; the folder as spelt where no final path can be had. Named by it, a bundle has one
// panel whatever path it was started by. A file, not the folder, is asked for: a folder opens
// only with backup semantics.
std::string BundleFolder(tarn::Platform& platform, const std::string& fileInside);

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& appDir);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another panel of this bundle was running when this object was made.
  bool First() const { return first_; }
  // Tells later starts which window to bring to the front (the first panel, once it has one).
  void Announce(HWND mainWindow);
  // Shows the running panel's main window and brings it to the front; false when it has not
  // announced one (yet).
  bool ActivateFirst() const;

 private:
  std::string name_;
  tarn::UniqueHandle mutex_;
  tarn::UniqueHandle announcement_;
  bool first_ = true;
};

}  // namespace panel
