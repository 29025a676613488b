// The run-time seam between the server control core and the operating system. The panel uses
// the Win32 implementation; the native tests use a scripted fake that records every call in
// order.
//
// What goes through it: processes (launch, table, hold, terminate, hook commands), window
// messages, time (pauses, wait slices, the tick count), ports (the listening sockets), events,
// message boxes, and the facts the servers' encodings rest on. These make up the control
// sequences, whose order is what the tests check, and a real machine cannot be told to play a
// given case (a process that ends after two slices, a port taken by another program, a Windows
// that honours a manifest's UTF-8 code page). Every member is pure: a platform that lacks one
// does not build, rather than quietly switching a feature off.
//
// What does not: files and logs (core/fileio.h, core/log_tail.h). They are reached through the
// link-time split instead, *_win32.cpp on Windows and *_posix.cpp natively, because a
// temporary folder is a real case of its own: the native tests run the same file code on real
// files rather than on a script. A new call belongs here when a test must script its answer
// or see it in order among the others; in the split when real files or folders can play it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/process_table.h"
#include "core/server_encodings.h"

namespace tarn {

// Message box flags and answers, with the values of the Win32 API.
enum : unsigned {
  kMbOk = 0x0,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

// A process held open from the moment it was found: it is waited on and terminated through
// the same handle, so an id that the system gives to a new process after this one has ended
// never reaches the new one.
class HeldProcess {
 public:
  virtual ~HeldProcess() = default;
  // Whether the held process has not ended yet.
  virtual bool Running() = 0;
  // Terminates the held process; 0, or the system's error code (also when it has ended).
  virtual int32_t Terminate() = 0;
  // The held process's executable as the system reports it (the form the process table
  // gives); nothing when it cannot be read. Read from the held handle, so it names the process
  // that will be waited on and terminated, whatever the id names by now.
  virtual std::optional<std::string> ImagePath() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Launches an executable hidden (a console program in a console without a window), no PATH
  // search; params is the child's whole command line.
  // No workFolder: the child starts in the current folder. A non-empty outputFile is made
  // anew and takes the child's standard output and error (its input is the NUL device); the
  // child then inherits those handles and no other. Where they cannot be given (the file cannot
  // be made), the child starts as with none. Returns the
  // process id or -1.
  virtual int32_t RunProcess(const std::string& exePath,
                             const std::optional<std::string>& workFolder,
                             const std::string& params, const std::string& outputFile) = 0;

  // Runs a command line hidden in a console of its own without a window and waits for it in
  // 100 ms slices, dispatching window messages after each. Once Terminated(), the command gets exitBoundMs
  // more to end by itself and is then terminated with every process it started (alone where the
  // system cannot group them). True when it was started and ended by itself with exit code 0.
  virtual bool RunCommandAndWait(const std::string& commandLine, unsigned exitBoundMs) = 0;
  // Runs a program of the user's own (its windows shown as it shows them) and waits for it to
  // end, dispatching window messages as RunCommandAndWait does; also once Terminated(), since
  // its windows wait for the user. True when it was started and ended with exit code 0.
  virtual bool RunShownAndWait(const std::string& commandLine) = 0;

  // FullPath true, but only for processes whose file name is one of exeNames (A..Z folded): the
  // others cannot be servers and keep their file name.
  virtual TLpModuleInfoArray GetProcessList(const std::vector<std::string>& exeNames) = 0;

  // Sets the named event when it exists and may be modified; false when it cannot be opened.
  virtual bool SignalEvent(const std::string& name) = 0;

  // Blocks for ms milliseconds without dispatching any window message.
  virtual void Pause(unsigned ms) = 0;
  // Waits ms milliseconds, then dispatches every waiting window message (one wait slice).
  virtual void WaitSlice(unsigned ms) = 0;

  // A message box owned by the main window; returns the button pressed.
  virtual int ShowMessageBox(const std::string& text, const std::string& title,
                             unsigned flags) = 0;

  // Dispatches every waiting window message, as the main loop would.
  virtual void ProcessMessages() = 0;
  // Whether the application has been told to terminate (its main window closed for good).
  virtual bool Terminated() const = 0;

  // Opens a process by its id to wait on and terminate it; nullptr when it cannot be opened.
  virtual std::unique_ptr<HeldProcess> HoldProcess(uint32_t processId) = 0;
  // The absolute form of a path (GetFullPathNameW): "." and ".." resolved, slashes made
  // backslashes; the path unchanged when that fails.
  virtual std::string FullPathName(const std::string& path) = 0;
  // The path of an existing file as the system resolves it (substituted and mapped drives
  // followed), in the form GetFinalPathNameByHandleW gives with VOLUME_NAME_DOS ("\\?\C:\..."
  // or "\\?\UNC\host\share\..."); nothing when the file cannot be opened or the function
  // is missing.
  virtual std::optional<std::string> FinalPathName(const std::string& path) = 0;
  // The same for a path that may lie on a share that is gone, where the system may take half a
  // minute to give up: nothing as well when no answer came within boundMs.
  virtual std::optional<std::string> FinalPathNameWithin(const std::string& path,
                                                         unsigned boundMs) = 0;
  // The machine's listening TCP sockets, IPv4 and IPv6, with the ids of their owners; empty
  // where the system cannot tell, which holds no launch back.
  virtual std::vector<PortListener> TcpListeners() = 0;
  // Milliseconds since the system started; wraps after 49 days, so compare differences only.
  virtual uint32_t TickCount() = 0;
  // What decides the encodings the servers of the bundle in appDir read their files in.
  virtual ServerFacts ServerFactsOf(const std::string& appDir) = 0;
  // Whether a new file can be made in folder (one is made and deleted at once): false for a
  // missing folder, and for one that exists but refuses, under Program Files or on a
  // read-only share.
  virtual bool CanCreateFilesIn(const std::string& folder) = 0;
  // The user's temporary folder, ending in a backslash; nothing when the system gives none.
  virtual std::optional<std::string> UserTempFolder() = 0;
  // The running services that depend on the service `name`, directly or through others; empty
  // when they cannot be read.
  virtual std::vector<RunningService> RunningDependents(const std::string& name) = 0;
  // The running services of one process (a svchost.exe shares it among several); empty when
  // they cannot be read.
  virtual std::vector<RunningService> ServicesInProcess(uint32_t processId) = 0;
};

}  // namespace tarn
