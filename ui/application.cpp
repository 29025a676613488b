/*
 * Runs the thread's message loop and ties the forms, the optional owner window and the message
 * boxes to one object, reached through a file-level pointer that the constructor sets.
 * HandleMessage and ProcessMessages both pass what they take from the queue to Dispatch, which
 * offers keystrokes to the form concerned before normal dispatching. The two loops share
 * terminated_: Terminate or a WM_QUIT sets it, and Run tests it before each wait. A std::exception
 * from an event handler stops in RunHandler and becomes an error box.
 */
#include "ui/application.h"

#include <commctrl.h>

#include <algorithm>

#include "core/text.h"
#include "core/wide_win32.h"
#include "ui/form.h"
#include "ui/window_class.h"

namespace ui {
namespace {

// The program's one application object, as each form is its one instance.
Application* current = nullptr;

constexpr char kOwnerClass[] = "TarnApplication";
// Marks a box that has been centred, so a later activation leaves it where the user has dragged
// it.
constexpr wchar_t kCentredProp[] = L"TarnCentred";

// Centres the message dialog on the screen the first time it is activated.
LRESULT CALLBACK CentreDialogHook(int code, WPARAM wParam, LPARAM lParam) {
  // A property has to come off before its window is gone. The hook sees other windows of the
  // thread too; for those without the property the removal does nothing.
  if (code == HCBT_DESTROYWND) {
    RemovePropW(reinterpret_cast<HWND>(wParam), kCentredProp);
  } else if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t cls[16] = {};
    GetClassNameW(box, cls, ARRAYSIZE(cls));
    // #32770 is the system's dialog class. Other windows activated while the hook is set stay
    // where they are.
    if (lstrcmpW(cls, L"#32770") == 0 && !GetPropW(box, kCentredProp)) {
      SetPropW(box, kCentredProp, box);
      RECT r{};
      GetWindowRect(box, &r);
      int w = r.right - r.left, h = r.bottom - r.top;
      // Half the space left over on the primary screen: a 400 by 200 box on 1920 by 1080 goes to
      // (760, 440).
      SetWindowPos(box, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // The result must be passed back: a nonzero answer from a CBT hook forbids the activation or
  // destruction.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK TakeFirstName(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* icon = reinterpret_cast<HICON*>(param);
  *icon = static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 0, 0,
                                        LR_DEFAULTSIZE | LR_SHARED));
  // Stops the enumeration at the first name. EnumResourceNamesW then reports FALSE, so Icon()
  // judges success by the handle alone.
  return FALSE;
}

// A window of this thread that may own a box: the active one, else none (then task-modal).
HWND BoxOwner() {
  HWND active = GetActiveWindow();
  return active && IsWindowVisible(active) ? active : nullptr;
}

}  // namespace

Application::Application(TaskbarEntry taskbarEntry)
    : instance_(GetModuleHandleW(nullptr)), taskbarEntry_(taskbarEntry) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  if (taskbarEntry_ == TaskbarEntry::OwnerWindow) {
    // Registration may throw, so it comes before the window and before current is set.
    RegisterWindowClass(kOwnerClass, OwnerProc, Icon());
    // A zero-sized window in the middle of the screen: visible, it is the taskbar entry. Without
    // it the forms simply have no owner.
    CreateWindowExW(0, tarn::Wide(kOwnerClass).c_str(), tarn::Wide(title_).c_str(),
                    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                    GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                    nullptr, nullptr, instance_, this);
  }
  // Set last, so that a constructor that throws leaves Current() as it was.
  current = this;
}

Application::~Application() {
  DestroyBoundWindow(owner_);
  // Clears the pointer only if it is still this object's own.
  if (current == this) current = nullptr;
}

Application* Application::Current() { return current; }

HICON Application::Icon() const {
  HICON icon = nullptr;
  // RT_GROUP_ICON is a number, in MAKEINTRESOURCE's form of either width.
  EnumResourceNamesW(instance_, reinterpret_cast<LPCWSTR>(RT_GROUP_ICON), TakeFirstName,
                     reinterpret_cast<LONG_PTR>(&icon));
  return icon ? icon : SystemIcon(IDI_APPLICATION);
}

void Application::SetTitle(const std::string& title) {
  title_ = title;
  if (owner_) SetWindowTextW(owner_, tarn::Wide(title_).c_str());
}

void Application::CreateForm(Form& form) {
  // Set before Create, so that code run during the form's creation already finds its main form.
  if (!mainForm_) mainForm_ = &form;
  form.Create();
}

void Application::SetTaskbarEntryVisible(bool visible) {
  taskbarEntryVisible_ = visible;
  UpdateTaskbarEntry();
}

void Application::UpdateTaskbarEntry() {
  if (!owner_) return;
  bool want = taskbarEntryVisible_ && mainForm_ && mainForm_->Handle() && mainForm_->Visible();
  // Compares with the window's real state, so repeated calls cause no flicker or needless
  // messages.
  if (want == (IsWindowVisible(owner_) != FALSE)) return;
  // Shown without activation, so the focus stays in the form that has it.
  ShowWindow(owner_, want ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void Application::Minimize() {
  // Minimising an owner makes Windows hide the windows it owns, so one call takes all its forms
  // away.
  if (owner_) {
    ShowWindow(owner_, SW_MINIMIZE);
  } else if (mainForm_ && mainForm_->Handle()) {
    ShowWindow(mainForm_->Handle(), SW_MINIMIZE);
  }
  if (OnMinimize) RunHandler(OnMinimize);
}

void Application::Restore() {
  HWND window = owner_ ? owner_ : (mainForm_ ? mainForm_->Handle() : nullptr);
  // Only a minimised window is touched: SW_RESTORE would also shrink a maximised one to its normal
  // size.
  if (window && IsIconic(window)) ShowWindow(window, SW_RESTORE);
}

void Application::Run() {
  if (terminated_) return;
  if (showMainForm_ && mainForm_ && mainForm_->Handle()) mainForm_->Show();
  // The flag is tested first, so a Terminate() called while a message is handled ends the loop
  // without waiting for another.
  while (!terminated_ && HandleMessage()) {
  }
}

bool Application::HandleMessage() {
  MSG msg;
  // The answer has three values: 0 for WM_QUIT, -1 for a failed call, anything else for a message.
  // A failure ends the caller's loop but leaves terminated_ alone.
  BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0) {
    terminated_ = true;
    return false;
  }
  if (got == -1) return false;
  Dispatch(msg);
  return true;
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has already taken the WM_QUIT off the queue, so this flag is what tells the
      // outer loop to end.
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void Application::Terminate() {
  terminated_ = true;
  // Wakes a loop waiting in GetMessage; a WM_QUIT would end the next message box instead.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void Application::Dispatch(MSG& msg) {
  // Thread messages, such as the WM_NULL from Terminate, have no window and skip the form lookup.
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
    if (Form* form = FormOf(msg.hwnd)) {
      // True means the form has used the key; dispatching it as well would handle it twice.
      if (form->PreTranslate(msg)) return;
    }
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Application::ShowException(const std::exception& error) {
  // Called first because MessageBoxW does not return until the user closes the box.
  if (OnErrorBox) OnErrorBox(tarn::WithFullStop(error.what()));
  HWND owner = BoxOwner();
  MessageBoxW(owner, tarn::Wide(tarn::WithFullStop(error.what())).c_str(),
              tarn::Wide(title_).c_str(), MB_ICONERROR | MB_OK | (owner ? 0 : MB_TASKMODAL));
}

void Application::MessageDlg(const std::string& text) {
  HWND owner = BoxOwner();
  // The hook covers this thread only and lasts for this one box. If it cannot be set, the box
  // still appears, just not centred by us.
  HHOOK hook = SetWindowsHookExW(WH_CBT, CentreDialogHook, nullptr, GetCurrentThreadId());
  MessageBoxW(owner, tarn::Wide(text).c_str(), tarn::Wide(title_).c_str(),
              MB_OK | (owner ? 0 : MB_TASKMODAL));
  if (hook) UnhookWindowsHookEx(hook);
}

void Application::AddForm(Form& form) {
  if (std::find(forms_.begin(), forms_.end(), &form) == forms_.end()) forms_.push_back(&form);
}

void Application::RemoveForm(Form& form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
  // Keeps the pointer from outliving the form. The next form given to CreateForm then becomes the
  // main one.
  if (mainForm_ == &form) mainForm_ = nullptr;
}

Form* Application::FormOf(HWND hwnd) const {
  if (!hwnd) return nullptr;
  // GA_ROOT climbs parents, not owners: a button leads to its form, while a message box owned by a
  // form leads to itself and finds nothing.
  HWND root = GetAncestor(hwnd, GA_ROOT);
  for (Form* form : forms_) {
    if (form->Handle() && form->Handle() == root) return form;
  }
  return nullptr;
}

bool HighContrast() {
  const Application* app = Application::Current();
  if (app && app->HighContrastForTest() >= 0) return app->HighContrastForTest() != 0;
  HIGHCONTRASTW state{sizeof state, 0, nullptr};
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof state, &state, 0) &&
         (state.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

LRESULT CALLBACK Application::OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Application* app = BoundObject(hwnd, msg, lParam, &Application::owner_);
  // Until the window is bound to its application, messages get the default treatment.
  if (!app) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off: 0xF063
      // becomes 0xF060, SC_CLOSE.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          app->Minimize();
          return 0;
        case SC_RESTORE:
          app->Restore();
          return 0;
        case SC_CLOSE:
          // Closing the entry means closing the main form, which may have its own say; the default
          // would destroy the owner window instead.
          if (app->mainForm_) app->mainForm_->Close();
          return 0;
      }
      break;
    case WM_CLOSE:
      if (app->mainForm_) app->mainForm_->Close();
      return 0;
    case WM_ACTIVATE:
      // The entry itself takes no input: hand the activation on to a form that can.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        Form* target = nullptr;
        for (Form* form : app->forms_) {
          // A modal form wins over the main form whichever comes first in the list, and among
          // several usable modal forms the last wins. Hidden or disabled forms are passed over.
          if (form->Handle() && form->Visible() && IsWindowEnabled(form->Handle()) &&
              (form->Modal() || (!target && form == app->mainForm_))) {
            target = form;
          }
        }
        if (target) {
          SetActiveWindow(target->Handle());
          return 0;
        }
      }
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RunHandler(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

void ShowException(const std::exception& error) {
  if (Application* app = Application::Current()) {
    app->ShowException(error);
    return;
  }
  HWND owner = BoxOwner();
  MessageBoxW(owner, tarn::Wide(tarn::WithFullStop(error.what())).c_str(), nullptr,
              MB_ICONERROR | MB_OK | (owner ? 0 : MB_TASKMODAL));
}

UINT QuietSystemErrorBoxes() {
  const UINT mode = GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  SetErrorMode(mode);
  return mode;
}

}  // namespace ui
