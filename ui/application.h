// The program's application object: title, main form, message loop, the general error box and
// the plain message dialog. One instance per program, made by the entry before any form.
#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class Form;

// What stands for the program on the taskbar.
enum class TaskbarEntry {
  // The main form's own button (ravelto).
  MainForm,
  // A hidden owner window of the application, captioned with the title, that owns every form
  // and shows while the main form is shown (the panel).
  OwnerWindow,
};

class Application {
 public:
  // A window class that cannot be registered throws tarn::AppError.
  explicit Application(TaskbarEntry taskbarEntry);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The running program's application; nullptr before it is made and after it is gone.
  static Application* Current();

  HINSTANCE Instance() const { return instance_; }
  // The program's icon: the first icon group among its resources (shared, not to be freed), or
  // the system's application icon.
  HICON Icon() const;
  bool MainFormOnTaskbar() const { return taskbarEntry_ == TaskbarEntry::MainForm; }

  // Caption of the general error box and the message dialog, and the taskbar entry's text.
  void SetTitle(const std::string& title);

  // Creates the form's window (its FormCreate runs now). The first form created is the main
  // form: closing it for good ends Run().
  void CreateForm(Form& form);
  Form* MainForm() const { return mainForm_; }

  // Whether Run() shows the main form before it starts the loop (default true).
  void SetShowMainForm(bool show) { showMainForm_ = show; }

  // The owner window's taskbar entry (TaskbarEntry::OwnerWindow). It appears while the main
  // form is shown and this is true; false keeps it away for good, whatever the main form does.
  void SetTaskbarEntryVisible(bool visible);
  // The window that owns the forms, or nullptr with TaskbarEntry::MainForm.
  HWND OwnerWindow() const { return owner_; }

  // Runs when the application is minimised from its taskbar entry or the system (not from a
  // form's own minimise box when the main form has the taskbar button).
  std::function<void()> OnMinimize;
  // Told the text of each error box ShowException shows, just before it shows.
  std::function<void(const std::string&)> OnErrorBox;
  void Minimize();
  void Restore();

  // Shows the main form (unless told not to) and dispatches messages until Terminate() or the
  // main form's close ends the loop. Returns at once when Terminated() already.
  void Run();
  // Dispatches every waiting message exactly as Run() would; a WM_QUIT sets Terminated().
  void ProcessMessages();
  // Waits for one message and dispatches it (the loop of modal forms); false on WM_QUIT.
  bool HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The general error box: the failure's text with its full stop, the title as caption, an
  // error icon and OK, owned by the active window.
  void ShowException(const std::exception& error);
  // The plain message dialog: title as caption, no icon, one OK, centred on the screen, modal
  // to the program's windows.
  void MessageDlg(const std::string& text);

  // Keeps the form's keyboard interface (Tab, Enter, Esc) working: the loop hands messages for
  // the active form to IsDialogMessage. Forms register themselves.
  void AddForm(Form& form);
  void RemoveForm(Form& form);
  // Our form whose window is hwnd (or an ancestor of it), or nullptr.
  Form* FormOf(HWND hwnd) const;
  // Shows or hides the taskbar entry as the main form's visibility and the setting ask.
  void UpdateTaskbarEntry();

  // The answer of HighContrast() while this application runs, for a test where the system's
  // theme cannot be switched (Wine keeps it off); -1 asks the system again.
  void SetHighContrastForTest(int on) { highContrastForTest_ = on; }
  int HighContrastForTest() const { return highContrastForTest_; }

 private:
  void Dispatch(MSG& msg);
  static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  TaskbarEntry taskbarEntry_;
  std::string title_;
  HWND owner_ = nullptr;
  Form* mainForm_ = nullptr;
  std::vector<Form*> forms_;
  bool showMainForm_ = true;
  bool taskbarEntryVisible_ = true;
  bool terminated_ = false;
  int highContrastForTest_ = -1;  // -1: ask the system
};

// Whether the windows draw in the system's colours only: the user's high-contrast theme, asked
// at every use so that a change of theme is followed at the next painting.
bool HighContrast();

// Runs an event handler. A std::exception it throws (tarn::AppError included) ends there: the
// general error box shows it and the program goes on. Every event of the layer comes this way.
void RunHandler(const std::function<void()>& handler);

// Shows the general error box for error through the current application (or without a title
// when there is none).
void ShowException(const std::exception& error);

// The first call of either program: a path on an empty card reader or a drive gone raises no
// system "No Disk" box, and a file that cannot be opened no box of the system's; the call that
// met it fails and its own error is said. Bits set by whoever started the program stay.
// Returns the mode now in force.
UINT QuietSystemErrorBoxes();

}  // namespace ui
