#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/wide_win32.h"
#include "support/driver.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

constexpr char kProbeClass[] = "TarnDriverProbe";
constexpr wchar_t kProbeClassWide[] = L"TarnDriverProbe";
constexpr int kApplyId = 101;
constexpr int kBoxId = 102;
constexpr int kStatusId = 103;
// Three different channel values, so a mix-up of red and blue cannot pass the pixel checks.
const COLORREF kBackground = RGB(0, 128, 255);

// A small window of our own on a thread of its own, so that the driver meets it as it meets
// another program's: through messages that cross threads.
class ProbeWindow {
 public:
  ProbeWindow() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &ProbeWindow::Run, this, 0, nullptr);
    // hwnd is read only after the wait succeeds: the window's thread writes it before it signals
    // the event.
    if (!thread_ || WaitForSingleObject(ready_, 10000) != WAIT_OBJECT_0 || !hwnd)
      throw std::runtime_error("the probe window was not created");
  }
  ~ProbeWindow() {
    // DestroyWindow works only on the thread that created the window, so the closing is posted and
    // Proc does it there.
    if (hwnd) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (hidden) PostMessageW(hidden, WM_CLOSE, 0, 0);
    if (thread_) {
      // The thread uses this object and its brush, so both have to outlast it.
      WaitForSingleObject(thread_, 10000);
      CloseHandle(thread_);
    }
    CloseHandle(ready_);
    DeleteObject(brush_);
  }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;

  HWND hwnd = nullptr;
  HWND hidden = nullptr;
  std::atomic<int> clicks{0};
  std::atomic<int> boxResult{0};

 private:
  static DWORD WINAPI Run(LPVOID self) {
    static_cast<ProbeWindow*>(self)->Loop();
    return 0;
  }

  void Loop() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ProbeWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kProbeClassWide;
    // The class stays registered for the whole process, so from the second probe on this call
    // fails and the earlier registration, with the same Proc, serves.
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, kProbeClassWide, L"Проба", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                           100, 320, 200, nullptr, nullptr, wc.hInstance, this);
    hidden = CreateWindowExW(0, kProbeClassWide, L"Скрытое 開発 ə 🚀", WS_OVERLAPPEDWINDOW, 0, 0,
                             100, 100, nullptr, nullptr, wc.hInstance, this);
    if (hwnd) {
      CreateWindowExW(0, L"STATIC", L"Статус: готов", WS_CHILD | WS_VISIBLE, 8, 100, 200, 16, hwnd,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), wc.hInstance,
                      nullptr);
      CreateWindowExW(0, L"BUTTON", L"Применить", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8, 130, 89,
                      22, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kApplyId)),
                      wc.hInstance, nullptr);
      CreateWindowExW(0, L"BUTTON", L"Спросить", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 108, 130, 89,
                      22, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxId)), wc.hInstance,
                      nullptr);
    }
    // Signalled even when creation failed, so the constructor sees the null hwnd at once rather
    // than after ten seconds.
    SetEvent(ready_);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO; those get the
    // default handling.
    auto* self = reinterpret_cast<ProbeWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!self) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, self->brush_);
        // Nonzero says the background is done. The class has no brush of its own, so the default
        // handling would paint nothing.
        return 1;
      }
      case WM_COMMAND:
        if (LOWORD(wp) == kApplyId) {
          ++self->clicks;
          SetDlgItemTextW(w, kStatusId, L"Нажато");
        } else if (LOWORD(wp) == kBoxId) {
          // MessageBoxW runs its own message loop and returns only once answered, so this
          // WM_COMMAND, and a click that waits for it, is held until then.
          self->boxResult = MessageBoxW(w, L"Файл C:\\srv\\php\\php.ini не найден.", L"Ошибка",
                                        MB_YESNO | MB_ICONQUESTION);
        }
        return 0;
      case WM_CLOSE:
        DestroyWindow(w);
        return 0;
      case WM_DESTROY:
        // Both windows share this procedure; closing the hidden one must not end the loop that
        // serves the other.
        if (w == self->hwnd) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
  }

  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  HBRUSH brush_ = CreateSolidBrush(kBackground);
};

class DriverTest : public ::testing::Test {
 protected:
  const uint32_t pid = GetCurrentProcessId();
  ProbeWindow probe;
};

TEST_F(DriverTest, FindsWindowsAndControlsAndReadsTheirTexts) {
  EXPECT_EQ(FindWindowOf(pid, kProbeClass, "Проба", 5000), probe.hwnd);
  // Texts cross as UTF-16 and come back as UTF-8 exactly, beyond the BMP too.
  EXPECT_EQ(FindWindowOf(pid, kProbeClass, "Скрытое 開発 ə 🚀", 200), nullptr);
  // Only the last argument differs from the call above: it is what admits hidden windows.
  EXPECT_EQ(FindWindowOf(pid, kProbeClass, "Скрытое 開発 ə 🚀", 200, true), probe.hidden);
  EXPECT_EQ(FindWindowOf(pid + 4, kProbeClass, nullptr, 200, true), nullptr);
  EXPECT_TRUE(IsVisible(probe.hwnd));
  EXPECT_FALSE(IsVisible(probe.hidden));

  HWND apply = FindChild(probe.hwnd, "Button", "Применить");
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(GetDlgCtrlID(apply), kApplyId);
  EXPECT_EQ(FindChild(probe.hwnd, "Button", "Нет такой"), nullptr);
  HWND status = FindChildById(probe.hwnd, kStatusId);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(GetText(status), "Статус: готов");
  EXPECT_EQ(GetText(probe.hwnd), "Проба");
  const auto children = ChildrenOf(probe.hwnd);
  EXPECT_EQ(children.size(), 3u);
  EXPECT_NE(std::find(children.begin(), children.end(), status), children.end());

  const RECT r = ClientRectOnScreen(probe.hwnd);
  RECT window;
  GetWindowRect(probe.hwnd, &window);
  EXPECT_GE(r.left, window.left);
  EXPECT_LE(r.right, window.right);
  // An empty rectangle could satisfy the two checks above.
  EXPECT_GT(r.right - r.left, 0);
}

TEST_F(DriverTest, ClickReturnsAfterTheHandlerRan) {
  // Nothing waits between the click and the checks, so a Click that merely posted its message
  // could fail here.
  ASSERT_TRUE(Click(FindChildById(probe.hwnd, kApplyId)));
  EXPECT_EQ(probe.clicks, 1);
  EXPECT_EQ(GetText(FindChildById(probe.hwnd, kStatusId)), "Нажато");
}

TEST_F(DriverTest, BoxOpenedByAnAsyncClickIsReadAndAnswered) {
  ClickAsync(FindChildById(probe.hwnd, kBoxId));
  const MessageBoxInfo box = WaitForMessageBox(pid, 5000);
  ASSERT_NE(box.hwnd, nullptr);
  EXPECT_EQ(box.title, "Ошибка");
  EXPECT_EQ(box.text, "Файл C:\\srv\\php\\php.ini не найден.");
  EXPECT_FALSE(Answer(box, IDOK, 500)) << "a Yes/No box has no OK button";
  EXPECT_TRUE(IsWindow(box.hwnd));
  EXPECT_TRUE(Answer(box, IDNO));
  // boxResult is stored on the probe's thread after MessageBoxW returns, which may be later than
  // Answer does. It starts at 0, which is no button's id.
  EXPECT_TRUE(WaitUntil([&] { return probe.boxResult == IDNO; }, 5000));
  EXPECT_TRUE(NoMessageBox(pid, 300));
}

TEST_F(DriverTest, PixelColourAndScreenshotShowTheWindowsBackground) {
  // The point (5, 5) lies clear of the child controls, which start at x = 8 and y = 100.
  EXPECT_EQ(PixelColour(probe.hwnd, 5, 5), kBackground);
  EXPECT_EQ(PixelColour(probe.hidden, 5, 5), CLR_INVALID);

  wchar_t folder[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(ARRAYSIZE(folder), folder), 0u);
  const std::string path = Utf8(folder) + "tarn-driver-" + std::to_string(pid) + ".bmp";
  ASSERT_TRUE(SaveScreenshot(path));
  FILE* f = _wfopen(Wide(path).c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  // Deleted before the assertions below, since a failed ASSERT leaves the function at once.
  DeleteFileW(Wide(path).c_str());

  ASSERT_GT(bytes.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
  memcpy(&file, bytes.data(), sizeof file);
  memcpy(&info, bytes.data() + sizeof file, sizeof info);
  EXPECT_EQ(file.bfType, 0x4D42);
  EXPECT_EQ(file.bfSize, bytes.size());
  EXPECT_EQ(info.biBitCount, 24);
  // Fatal, unlike the checks above, because the offsets below are computed from these sizes.
  ASSERT_EQ(info.biWidth, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  ASSERT_EQ(info.biHeight, GetSystemMetrics(SM_CYVIRTUALSCREEN));

  POINT p{5, 5};
  ClientToScreen(probe.hwnd, &p);
  // Bitmap rows are padded to a multiple of four bytes: a width of 1366 gives 4098 bytes of pixels
  // and a stride of 4100.
  const size_t stride = (static_cast<size_t>(info.biWidth) * 3 + 3) & ~size_t{3};
  // A positive height means the bottom row is stored first: with height 768 and a virtual top of
  // 0, screen y 135 is row 632.
  const size_t row =
      static_cast<size_t>(info.biHeight - 1 - (p.y - GetSystemMetrics(SM_YVIRTUALSCREEN)));
  // The virtual screen's origin is negative when a monitor lies left of the primary one: with
  // origin -1920, screen x 105 is column 2025.
  const size_t at = file.bfOffBits + row * stride +
                    static_cast<size_t>(p.x - GetSystemMetrics(SM_XVIRTUALSCREEN)) * 3;
  ASSERT_LT(at + 2, bytes.size());
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  EXPECT_EQ(RGB(byte(at + 2), byte(at + 1), byte(at)), kBackground);  // stored as B, G, R
}

TEST(RunningProgramTest, ReportsTheExitCode) {
  RunningProgram program(StandinPath(), "--standin-exit=3");
  ASSERT_TRUE(program.WaitForExit(20000));
  EXPECT_FALSE(program.Running());
  EXPECT_EQ(program.ExitCode(), 3u);
}

TEST(RunningProgramTest, EndsAProgramThatStillRuns) {
  // Kept outside the block, so that the process can still be looked up after its wrapper is
  // destroyed.
  uint32_t pid = 0;
  {
    // The wait is far longer than the test, so the program's end must come from the wrapper's
    // destructor.
    RunningProgram program(StandinPath(), "--standin-wait=120000");
    pid = program.Pid();
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(program.ExitCode(), static_cast<DWORD>(STILL_ACTIVE));
  }
  EXPECT_FALSE(ProcessAlive(pid));
}

TEST(RunningProgramTest, MissingProgramThrows) {
  EXPECT_THROW(RunningProgram(BinDir() + "no-such-program.exe"), std::runtime_error);
}

}  // namespace
}  // namespace tarn::test
