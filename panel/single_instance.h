// One panel per bundle. The first panel started from a folder holds a named mutex in the
// session's namespace and announces its main window; a later start from the same folder finds
// the mutex taken, brings that window to the front and ends without starting anything. Panels
// of two different bundles have different names and run side by side.
//
// Either panel may run as administrator and the other not: the announcement is readable at
// every integrity level, and the main window takes the activation message from below. Where
// the later start still cannot reach the first panel, it says so in a box before it ends.
#pragma once
#include <windows.h>

#include <string>

#include "core/platform.h"
#include "core/win32_handle.h"

namespace panel {

// "Local\Tarnwick.Panel." followed by a hash of appDir with A..Z lowered, in hex: the folder's
// letter case does not matter, and the name holds no backslash of the path.
std::string InstanceName(const std::string& appDir);
// text followed by that hash of appDir (16 hex digits).
std::string WithFolderHash(std::string text, const std::string& appDir);

// The folder of a file inside the bundle as the system resolves it (its final path in the usual
// form: a substituted drive, an 8.3 name, a junction or a mapped drive followed), ending in a
// backslash; the folder as spelt where no final path can be had. Named by it, a bundle has one
// panel whatever path it was started by. A file, not the folder, is asked for: a folder opens
// only with backup semantics.
std::string BundleFolder(tarn::Platform& platform, const std::string& fileInside);

// How a later start fared with the running panel.
enum class Activation {
  Activated,  // its main window was told to come forward
  NoWindow,   // it has announced no main window (yet), or the announcement is gone
  Refused,    // the system denied the announcement or the message: it runs at another
              // integrity level, as administrator in practice
};

// The text of the box a later start shows when it could not bring the running panel forward.
std::string AlreadyRunningText(Activation why);
// Shows that box (no window of this start exists yet).
void ShowAlreadyRunning(Activation why);

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& appDir);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The message a later start posts to the announced main window; registered, so that only it
  // and no command of the window's is let through from lower integrity.
  static UINT ActivationMessage();

  // False when another panel of this bundle was running when this object was made.
  bool First() const { return first_; }
  // Tells later starts which window to bring to the front (the first panel, once it has one),
  // and lets the activation message reach it from every integrity level.
  void Announce(HWND mainWindow);
  // Whether the system took the message filter change for the announced window.
  bool ActivationAllowed() const { return activationAllowed_; }
  // Shows the running panel's main window and brings it to the front. The announced handle
  // counts only while it names a window of mainWindowClass: a handle outlives its window and
  // may name another's by now.
  Activation ActivateFirst(const std::string& mainWindowClass) const;

 private:
  std::string name_;
  tarn::UniqueHandle mutex_;
  tarn::UniqueHandle announcement_;
  HWND announced_ = nullptr;
  bool activationAllowed_ = false;
  bool first_ = true;
};

}  // namespace panel
