// One panel per bundle. The first panel started from a folder holds a named mutex in the
// session's namespace and announces its main window; a later start from the same folder finds
// the mutex taken, brings that window to the front and ends without starting anything. Panels
// of two different bundles have different names and run side by side.
#pragma once
#include <windows.h>

#include <string>

#include "core/win32_handle.h"

namespace panel {

// "Local\Tarnwick.Panel." followed by a hash of appDir with A..Z lowered, in hex: the folder's
// letter case does not matter, and the name holds no backslash of the path.
std::string InstanceName(const std::string& appDir);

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
