/*
 * Wraps the Win32 STATIC, BUTTON and EDIT classes, and one window class registered here, as the
 * controls of a form. Each Create chooses a style and a layer and goes through CreateWindowOf,
 * which enters the control in the form's list, makes the window and subclasses it. From then on
 * the window's own messages pass through SubclassProc to ControlMessage, while what a control
 * tells its parent comes back through Command, CtlColor and DrawItem. Positions are held in layout
 * pixels and scaled when a window is placed; labels and pictures may then size themselves in
 * screen pixels. Event callbacks run through RunHandler.
 */
#include "ui/controls.h"

#include <commctrl.h>

#include <algorithm>

#include "core/error.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/form.h"
#include "ui/window_class.h"

namespace ui {
namespace {

// The system knows a subclass by its procedure and id together, so removal must name the same pair
// as installation.
constexpr UINT_PTR kSubclassId = 1;
constexpr char kPanelClass[] = "TarnPanel";

// The reported length may be larger than the text, so the string is cut to the count really
// copied. "Apply" gives length 5, a buffer of 6 with the terminator, and a result of 5 characters.
// A null window gives an empty string.
std::string WindowText(HWND hwnd) {
  if (!hwnd) return std::string();
  int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(hwnd, &text[0], length + 1)));
  return text;
}

// An icon's own size; fallback when the system cannot tell.
SIZE IconSize(HICON icon, SIZE fallback) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return fallback;
  // GetIconInfo hands over copies of the icon's bitmaps.
  const Bitmap color(info.hbmColor), mask(info.hbmMask);
  BITMAP bm{};
  // The size is read from the colour bitmap when there is one. A monochrome icon with a 32 by 64
  // mask comes out as 32 by 32.
  if (!GetObjectA(color ? color.Get() : mask.Get(), sizeof bm, &bm)) return fallback;
  // Without colour bitmap the mask holds the AND and XOR halves one above the other.
  return SIZE{bm.bmWidth, color ? bm.bmHeight : bm.bmHeight / 2};
}

// The window's rectangle in the client coordinates of host. The RECT is passed as two points, its
// top left and bottom right corners, which is why the count is 2.
RECT WindowRectIn(HWND hwnd, HWND host) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

// ---- Control

Control::~Control() {
  // Detach runs before DestroyWindow so that the messages sent during destruction no longer reach
  // an object whose derived parts are already gone. It clears hwnd_, hence the copy. When the
  // window went first, together with its parent, hwnd_ is already null and nothing is left to do.
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  Detach();
  DestroyWindow(hwnd);
}

// Reached from the destructor and from WM_NCDESTROY, whichever comes first; the cleared handle
// turns a second call into a no-op. The form must still exist here, because the control takes
// itself off the form's list.
void Control::Detach() {
  if (!hwnd_) return;
  RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
  if (form_) form_->RemoveControl(*this);
  hwnd_ = nullptr;
}

void Control::CreateWindowOf(Form& form, const char* windowClass, DWORD style, DWORD exStyle,
                             const ControlArgs& args, Layer layer) {
  // A control that already has a window keeps it; a repeated call changes nothing here.
  if (hwnd_) return;
  form_ = &form;
  container_ = args.parent;
  graphic_ = layer == Layer::Graphic;
  left_ = args.left;
  top_ = args.top;
  width_ = args.width;
  height_ = args.height;
  // A RECT used as four plain numbers: right and bottom hold the width and height, not edges. It
  // stays as created while SetBounds and SetPixelSize change the current values, and ApplyDpi goes
  // back to it.
  designed_ = RECT{left_, top_, width_, height_};
  const FormArgs& formArgs = form.Args();
  fontFace_ = args.fontFace.empty() ? formArgs.fontFace : args.fontFace;
  fontHeight_ = args.fontHeight > 0 ? args.fontHeight : formArgs.fontHeight;
  bold_ = args.bold;
  // The container has to be created before anything is placed in it, since its host window and
  // offset are read at this point.
  HWND host = container_ ? container_->ChildHost() : form.Handle();
  POINT origin = container_ ? container_->ChildOrigin() : POINT{0, 0};
  // Edges scaled, not sizes, so that controls that touch at 96 dpi touch at every DPI.
  const int x0 = form.Scale(origin.x + args.left), y0 = form.Scale(origin.y + args.top);
  // At 144 dpi a control at left 5 and 5 wide gets the edges 8 and 15, so it is 7 pixels wide.
  // Scaling the width by itself would give 8 and run one pixel into a neighbour that starts at 10.
  const int x1 = form.Scale(origin.x + args.left + args.width);
  const int y1 = form.Scale(origin.y + args.top + args.height);
  // Overlapping siblings are expected, as graphic controls lie beneath windowed ones;
  // WS_CLIPSIBLINGS keeps a lower one from drawing over a higher one.
  style |= WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE;
  if (args.tabStop) style |= WS_TABSTOP;

  // The last windowed control of the same host: new controls go just below it, so windowed
  // ones keep their creation (tab) order above every graphic one, and a later graphic one lies
  // above the earlier graphic ones.
  HWND insertAfter = HWND_TOP;
  // This control is not in the list yet, so it cannot find itself. The last match wins; with no
  // windowed sibling the new control goes on top of its host's children.
  for (Control* other : form.Controls()) {
    if (!other->graphic_ && other->Handle() && GetParent(other->Handle()) == host) {
      insertAfter = other->Handle();
    }
  }
  // Registration comes first because it yields the id, which a child window receives through the
  // menu parameter. If the window cannot be made, the registration is taken back before the throw.
  id_ = form.AddControl(*this);
  hwnd_ = CreateWindowExA(exStyle, windowClass, args.caption.c_str(), style, x0, y0, x1 - x0,
                          y1 - y0, host,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                          GetModuleHandleA(nullptr), nullptr);
  if (!hwnd_) {
    form.RemoveControl(*this);
    throw tarn::AppError(std::string("Cannot create control of class ") + windowClass);
  }
  // Installed once the window exists, so ControlMessage does not see creation messages such as
  // WM_CREATE. The object's address is stored with the subclass, so a control must stay at the
  // same address while it has a window.
  SetWindowSubclass(hwnd_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(args)), FALSE);
  SetWindowPos(hwnd_, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR self) {
  auto* control = reinterpret_cast<Control*>(self);
  if (!control || control->hwnd_ != hwnd) return DefSubclassProc(hwnd, msg, wParam, lParam);
  // The last message a window receives. A parent that is destroyed takes its child windows along
  // before the control objects go, and without Detach here the destructor would later use a dead
  // handle.
  if (msg == WM_NCDESTROY) {
    control->Detach();
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  LRESULT result = 0;
  bool handled = false;
  // handled turns true only when ControlMessage returns true; otherwise the window class gets the
  // message. Afterwards only parameters and locals are used, not control, because a handler may
  // have destroyed it.
  RunHandler([&] { handled = control->ControlMessage(msg, wParam, lParam, result); });
  if (handled) return result;
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// Passes a message on to the next procedure in the subclass chain. It works only while a message
// of this window is being handled, that is, from within ControlMessage.
LRESULT Control::CallDefault(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(hwnd_, msg, wParam, lParam);
}

// Uses form_, so it can be called only once CreateWindowOf has set it. The fallbacks to the form's
// face and height must match those stored there, or Font would return another font after a DPI
// change.
HFONT Control::FontFor(const ControlArgs& args) {
  const FormArgs& formArgs = form_->Args();
  std::string face = args.fontFace.empty() ? formArgs.fontFace : args.fontFace;
  int height = args.fontHeight > 0 ? args.fontHeight : formArgs.fontHeight;
  return form_->GetFont(face, height, args.bold);
}

HFONT Control::Font() const { return form_ ? form_->GetFont(fontFace_, fontHeight_, bold_) : nullptr; }

// The layout size is worked back from the pixels: 45 pixels at 144 dpi make a Width() of 30.
// designed_ is left alone, so a control that fits itself to its content has to do so again after
// ApplyDpi.
void Control::SetPixelSize(int width, int height) {
  if (!hwnd_ || !form_) return;
  SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  width_ = Unscale(width, form_->Dpi());
  height_ = Unscale(height, form_->Dpi());
}

// Scales the edges as CreateWindowOf does and leaves the stacking, and with it the Tab order, as
// it is. Bounds set before the window exists are only stored, and creation then replaces them with
// those of its ControlArgs.
void Control::Place() {
  if (!hwnd_ || !form_) return;
  POINT origin = container_ ? container_->ChildOrigin() : POINT{0, 0};
  const int x0 = form_->Scale(origin.x + left_), y0 = form_->Scale(origin.y + top_);
  const int x1 = form_->Scale(origin.x + left_ + width_);
  const int y1 = form_->Scale(origin.y + top_ + height_);
  SetWindowPos(hwnd_, nullptr, x0, y0, x1 - x0, y1 - y0, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Starts from the bounds given at creation, not the current ones, so that rounding does not add up
// over several DPI changes. Bounds set since then are replaced.
void Control::ApplyDpi() {
  if (!hwnd_) return;
  left_ = designed_.left;
  top_ = designed_.top;
  width_ = designed_.right;
  height_ = designed_.bottom;
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  Place();
}

// Unless overridden, ChildBackground calls this on the container in turn, so the search moves
// outward until a container answers with its own colour or the form is reached.
COLORREF Control::BackgroundBehind() const {
  if (container_) return container_->ChildBackground();
  return form_ ? form_->BackgroundColor() : GetSysColor(COLOR_BTNFACE);
}

std::string Control::Caption() const { return WindowText(hwnd_); }

void Control::SetCaption(const std::string& caption) {
  if (hwnd_) SetWindowTextA(hwnd_, caption.c_str());
}

bool Control::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Control::SetEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled ? TRUE : FALSE);
}

// Reads the control's own style bit. IsWindowVisible would also be false while a parent is hidden,
// for instance before the form is shown.
bool Control::Visible() const {
  return hwnd_ && (GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::SetFocus() {
  if (hwnd_) ::SetFocus(hwnd_);
}

void Control::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Place();
}

void Control::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

HWND Control::ChildHost() const { return form_ ? form_->Handle() : nullptr; }

POINT Control::ChildOrigin() const { return POINT{0, 0}; }

COLORREF Control::ChildBackground() const { return BackgroundBehind(); }

// ---- HoverTracking

bool HoverTracking::Moved(HWND window) {
  // A leave request is good for one WM_MOUSELEAVE, and over_ records that one is pending. If the
  // request fails, over_ stays false and the next move tries again.
  if (over_) return false;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
  over_ = TrackMouseEvent(&track) != FALSE;
  return over_;
}

// ---- Label

void Label::Create(Form& form, const ControlArgs& args, const Options& options) {
  options_ = options;
  // SS_NOTIFY: the label takes its own clicks and mouse moves (link labels).
  DWORD style = SS_NOTIFY | SS_NOPREFIX | (options.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
  CreateWindowOf(form, "STATIC", style, 0, args, Layer::Graphic);
  // FontFor needs the form set by CreateWindowOf, and FitToText measures with font_, so these
  // three steps keep this order.
  font_ = FontFor(args);
  if (options_.autoSize) FitToText();
}

// The base puts back the created size and sends the window its new font. The label draws with
// font_ instead, so that is fetched again, and an automatic size is measured anew.
void Label::ApplyDpi() {
  Control::ApplyDpi();
  font_ = Font();
  if (options_.autoSize) FitToText();
}

// FitToText reads the text back from the window, so the caption has to be set first.
void Label::SetCaption(const std::string& caption) {
  Control::SetCaption(caption);
  if (options_.autoSize) FitToText();
  Invalidate();
}

void Label::SetFontColor(Color color) {
  options_.color = color;
  Invalidate();
}

void Label::FitToText() {
  if (!Handle()) return;
  WindowDC dc(Handle());
  Selection font(dc.Get(), font_);
  std::string text = Caption();
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only measures and draws nothing. An empty text measures no height, so the font's
  // line height below serves as the minimum and an empty label keeps the height of one line.
  DrawTextA(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE | DT_LEFT);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.Get(), &tm);
  int height = std::max<int>(r.bottom - r.top, tm.tmHeight);
  SetPixelSize(r.right - r.left, height);
}

void Label::PaintBackground(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  Form* form = Owner();
  HBRUSH background = form->BrushFor(BackgroundBehind());
  FillRect(dc, &client, background);
  if (!options_.transparent) return;
  // What lies beneath: the pictures of the same host created before this label.
  HWND host = GetParent(Handle());
  RECT mine = WindowRectIn(Handle(), host);
  for (Control* other : form->Controls()) {
    // Controls registered after this label lie above it, so the search ends at the label itself.
    if (other == this) break;
    auto* image = dynamic_cast<Image*>(other);
    if (!image || !image->Handle() || !image->Visible() || GetParent(image->Handle()) != host) {
      continue;
    }
    RECT theirs = WindowRectIn(image->Handle(), host);
    RECT overlap{};
    if (!IntersectRect(&overlap, &mine, &theirs)) continue;
    // PaintInto expects the wanted part in the picture's own coordinates. For a label at 50,20
    // sized 100 by 15 over a picture at 10,10 sized 60 by 60, the overlap becomes 40 to 60 across
    // and 10 to 25 down. The picture's origin in the label is then -40,-10, so the label's first
    // 20 columns are painted.
    OffsetRect(&overlap, -theirs.left, -theirs.top);
    image->PaintInto(dc, overlap, POINT{theirs.left - mine.left, theirs.top - mine.top});
  }
}

void Label::Paint(HDC dc) {
  PaintBackground(dc);
  RECT client{};
  GetClientRect(Handle(), &client);
  std::string text = Caption();
  Selection font(dc, font_);
  // The text must leave the pixels between its letters alone, or it would cover the pictures that
  // PaintBackground has just drawn.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Enabled() ? options_.color.Rgb() : GetSysColor(COLOR_GRAYTEXT));
  UINT format = DT_NOPREFIX | DT_LEFT | DT_EXPANDTABS;
  format |= options_.wordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
}

bool Label::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  (void)wParam;
  (void)lParam;
  if (PaintWhole(msg, result, [this](HDC dc) { Paint(dc); })) return true;
  switch (msg) {
    case WM_SETCURSOR:
      // System cursors are shared and need no release. Answering TRUE ends the handling, so the
      // cursor set here is not replaced by the parent or the class.
      SetCursor(LoadCursor(nullptr, options_.cursor == Cursor::Hand ? IDC_HAND : IDC_ARROW));
      result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      // Only a label that wants to know: tracking the leave costs a timer while the pointer
      // rests on the label (Wine checks the pointer every 10 ms).
      if (OnMouseLeave) hover_.Moved(Handle());
      if (OnMouseMove) RunHandler(OnMouseMove);
      return false;
    case WM_MOUSELEAVE:
      hover_.Left();
      if (OnMouseLeave) RunHandler(OnMouseLeave);
      return false;
  }
  return false;
}

void Label::Command(WORD notification) {
  if (notification == STN_CLICKED && OnClick) RunHandler(OnClick);
}

// The text background and the brush get the same colour, so no box shows around the text.
HBRUSH Label::CtlColor(HDC dc) {
  COLORREF color = BackgroundBehind();
  SetTextColor(dc, options_.color.Rgb());
  SetBkColor(dc, color);
  return Owner()->BrushFor(color);
}

// ---- Button

void Button::Create(Form& form, const ControlArgs& args) {
  // WS_GROUP ends the group of the controls before it, so the arrow keys of a radio group created
  // earlier do not run on into this button.
  CreateWindowOf(form, "BUTTON", BS_PUSHBUTTON | WS_GROUP, 0, args, Layer::Windowed);
}

void Button::Click() {
  if (OnClick) RunHandler(OnClick);
}

// Changes only the button's look, with an immediate redraw; what the Enter key does is not decided
// here.
void Button::SetDefault(bool isDefault) {
  if (Handle()) {
    SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void Button::Command(WORD notification) {
  if (notification == BN_CLICKED) Click();
}

void Button::ContextMenu(POINT screen) {
  if (OnRightClick) RunHandler([&] { OnRightClick(screen); });
}

// ---- CheckBox

void CheckBox::Create(Form& form, const ControlArgs& args, TextWrap wrap) {
  const DWORD lines = wrap == TextWrap::Words ? BS_MULTILINE : 0;
  // An automatic check box changes its mark before it sends BN_CLICKED, so OnClick already reads
  // the new state from Checked.
  CreateWindowOf(form, "BUTTON", BS_AUTOCHECKBOX | WS_GROUP | lines, 0, args, Layer::Windowed);
}

bool CheckBox::Checked() const {
  return Handle() && SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Setting the mark by message sends no BN_CLICKED, so OnClick does not run.
void CheckBox::SetChecked(bool checked) {
  if (Handle()) SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::Command(WORD notification) {
  if (notification == BN_CLICKED && OnClick) RunHandler(OnClick);
}

// ---- GroupBox

void GroupBox::Create(Form& form, const ControlArgs& args) {
  CreateWindowOf(form, "BUTTON", BS_GROUPBOX, 0, args, Layer::Graphic);
}

// Offsets add up through nested boxes: a box at 5,15 inside one at 10,20 gives its children the
// origin 15,35. The value is read when a child is placed, so moving the box alone does not move
// children already placed.
POINT GroupBox::ChildOrigin() const {
  POINT origin = Container() ? Container()->ChildOrigin() : POINT{0, 0};
  return POINT{origin.x + Left(), origin.y + Top()};
}

// A group box hosts no windows, so the question goes outward to a container that has a host of its
// own, or to the form.
HWND GroupBox::ChildHost() const {
  return Container() ? Container()->ChildHost() : Control::ChildHost();
}

COLORREF GroupBox::ChildBackground() const { return BackgroundBehind(); }

// ---- RadioGroup

void RadioGroup::Create(Form& form, const ControlArgs& args, const std::vector<std::string>& items,
                        int itemIndex) {
  ControlArgs frame = args;
  // The frame itself never takes the focus; the wish for a Tab stop is kept in tabStop_ and given
  // to one of the items.
  frame.tabStop = false;
  GroupBox::Create(form, frame);
  tabStop_ = args.tabStop;

  // Items share the height below the caption line; what is left over is split above and below.
  int textHeight = 13;
  {
    WindowDC dc(Handle());
    Selection font(dc.Get(), FontFor(args));
    TEXTMETRICA tm{};
    // In layout pixels, like the group's own size.
    if (GetTextMetricsA(dc.Get(), &tm)) textHeight = Unscale(tm.tmHeight, form.Dpi());
  }
  int count = static_cast<int>(items.size());
  // With a height of 105, text 13 high and five items, 87 pixels are usable: 17 for each item with
  // 2 left over, one of them above. The items start at 15, 32, 49, 66 and 83. An empty list skips
  // both divisions.
  int usable = args.height - textHeight - 5;
  int itemHeight = count > 0 ? usable / count : 0;
  int topMargin = textHeight + 1 + (count > 0 ? (usable % count) / 2 : 0);
  for (int i = 0; i < count; ++i) {
    ControlArgs itemArgs;
    itemArgs.left = 8;
    itemArgs.top = topMargin + i * itemHeight;
    itemArgs.width = args.width - 16;
    itemArgs.height = itemHeight;
    itemArgs.caption = items[static_cast<size_t>(i)];
    itemArgs.parent = this;
    itemArgs.fontFace = args.fontFace;
    itemArgs.fontHeight = args.fontHeight;
    itemArgs.bold = args.bold;
    // Each item is allocated separately so that its address stays the same when the vector grows;
    // its window's subclass holds that address.
    items_.push_back(std::make_unique<Item>());
    items_.back()->Create(form, itemArgs, *this, i);
  }
  SetItemIndex(itemIndex);
}

// An index out of range selects nothing and is stored as -1. The marks are set by message, so
// OnClick does not run.
void RadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  itemIndex_ = index;
  for (int i = 0; i < Count(); ++i) {
    SendMessageA(items_[static_cast<size_t>(i)]->Handle(), BM_SETCHECK,
                 i == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  UpdateTabStops();
}

HWND RadioGroup::ItemHandle(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)]->Handle();
}

// The radio button has already moved the mark itself. A notification from an unmarked item, or
// from the one already selected, is dropped, so OnClick runs only for a change. itemIndex_ is
// updated first so that the handler sees the new selection.
void RadioGroup::ItemClicked(int index) {
  HWND item = ItemHandle(index);
  if (!item || SendMessageA(item, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  UpdateTabStops();
  if (OnClick) RunHandler(OnClick);
}

void RadioGroup::UpdateTabStops() {
  // Tab enters the group at its selected item (the first when none is selected).
  int stop = itemIndex_ >= 0 ? itemIndex_ : 0;
  for (int i = 0; i < Count(); ++i) {
    HWND item = ItemHandle(i);
    // Only the Tab stop bit is changed and the other style bits are written back as read. When the
    // group was created without a Tab stop, the bit is cleared on every item.
    LONG_PTR style = GetWindowLongPtrA(item, GWL_STYLE);
    bool want = tabStop_ && i == stop;
    style = want ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrA(item, GWL_STYLE, style);
  }
}

// Only the first item has WS_GROUP, so the others belong to its group up to the next control that
// has it. Within that range the automatic radio buttons clear each other's marks, which relies on
// the items being stacked in creation order.
void RadioGroup::Item::Create(Form& form, const ControlArgs& args, RadioGroup& group, int index) {
  group_ = &group;
  index_ = index;
  // The first item starts the group that the arrow keys move in.
  CreateWindowOf(form, "BUTTON", BS_AUTORADIOBUTTON | (index == 0 ? WS_GROUP : 0), 0, args,
                 Layer::Windowed);
}

void RadioGroup::Item::Command(WORD notification) {
  if (notification == BN_CLICKED && group_) group_->ItemClicked(index_);
}

// ---- Edit

void Edit::Create(Form& form, const ControlArgs& args, EditMode mode) {
  readOnly_ = mode == EditMode::ReadOnly;
  const DWORD access = readOnly_ ? ES_READONLY : 0;
  CreateWindowOf(form, "EDIT", ES_AUTOHSCROLL | ES_LEFT | WS_GROUP | access, WS_EX_CLIENTEDGE, args,
                 Layer::Windowed);
}

// A read-only edit box asks for its colours as a static does and would turn grey. A disabled or
// writable one gets no answer here and keeps the usual colours. The system owns the returned
// brush, so it must not be deleted.
HBRUSH Edit::CtlColor(HDC dc) {
  if (!readOnly_ || !Enabled()) return nullptr;
  // A read-only box keeps the white of an edit box.
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_WINDOW);
}

// ---- Image

void Image::Create(Form& form, const ControlArgs& args, const Options& options) {
  options_ = options;
  // Without SS_NOTIFY a static lets mouse presses through to the window beneath it.
  DWORD style = SS_OWNERDRAW | (options.background ? 0 : SS_NOTIFY);
  // SS_OWNERDRAW makes the static ask its parent to draw it through WM_DRAWITEM, which ends in
  // DrawItem.
  CreateWindowOf(form, "STATIC", style, 0, args, Layer::Graphic);
}

void Image::SetBitmap(HBITMAP bitmap) {
  BITMAP info{};
  const bool known = bitmap && GetObjectA(bitmap, sizeof info, &info);
  SetPicture(bitmap, nullptr, known ? SIZE{info.bmWidth, info.bmHeight} : SIZE{0, 0});
}

void Image::SetIcon(HICON icon) {
  SetPicture(nullptr, icon, icon ? IconSize(icon, SIZE{0, 0}) : SIZE{0, 0});
}

// Fill, bitmap and icon exclude one another, so setting a picture ends a fill. The handles are
// stored as given and not copied here, so they must stay valid while shown. An unknown size
// arrives as 0 and leaves the control's size alone.
void Image::SetPicture(HBITMAP bitmap, HICON icon, SIZE size) {
  bitmap_ = bitmap;
  icon_ = icon;
  filled_ = false;
  if (options_.autoSize && size.cx > 0 && Handle()) SetPixelSize(size.cx, size.cy);
  Invalidate();
}

void Image::SetFill(Color color) {
  fill_ = color;
  filled_ = true;
  bitmap_ = nullptr;
  icon_ = nullptr;
  Invalidate();
}

// rect is in the picture's own coordinates and dcOrigin is where its top left corner falls in dc.
// The picture is drawn whole and the clip cuts it down; RestoreDC then removes the clip and the
// stretch mode, as the caller goes on using dc. Both DrawItem and a transparent label come through
// here.
void Image::PaintInto(HDC dc, const RECT& rect, POINT dcOrigin) const {
  RECT client{};
  GetClientRect(Handle(), &client);
  int saved = SaveDC(dc);
  // Only the part asked for, at its place in dc.
  IntersectClipRect(dc, dcOrigin.x + rect.left, dcOrigin.y + rect.top, dcOrigin.x + rect.right,
                    dcOrigin.y + rect.bottom);
  int w = client.right, h = client.bottom;
  if (filled_) {
    RECT area{dcOrigin.x, dcOrigin.y, dcOrigin.x + w, dcOrigin.y + h};
    Brush brush(CreateSolidBrush(fill_.Rgb()));
    FillRect(dc, &area, brush.Get());
  } else if (bitmap_) {
    BITMAP info{};
    GetObjectA(bitmap_, sizeof info, &info);
    MemoryDC source(dc);
    // A bitmap can be selected into only one device context at a time, so it must not be selected
    // elsewhere while it is painted.
    Selection selected(source.Get(), bitmap_);
    if (options_.mode == ImageMode::Stretch) {
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, dcOrigin.x, dcOrigin.y, w, h, source.Get(), 0, 0, info.bmWidth,
                 info.bmHeight, SRCCOPY);
    } else {
      // The picture is centred. One 100 wide in a control 60 wide starts at -20, and the clip
      // takes 20 columns off each side.
      BitBlt(dc, dcOrigin.x + (w - info.bmWidth) / 2, dcOrigin.y + (h - info.bmHeight) / 2,
             info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
    }
  } else if (icon_) {
    if (options_.mode == ImageMode::Stretch) {
      DrawIconEx(dc, dcOrigin.x, dcOrigin.y, icon_, w, h, 0, nullptr, DI_NORMAL);
    } else {
      const SIZE size =
          IconSize(icon_, SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)});
      DrawIconEx(dc, dcOrigin.x + (w - size.cx) / 2, dcOrigin.y + (h - size.cy) / 2, icon_,
                 size.cx, size.cy, 0, nullptr, DI_NORMAL);
    }
  }
  RestoreDC(dc, saved);
}

bool Image::DrawItem(const DRAWITEMSTRUCT& item) {
  RECT client{};
  GetClientRect(Handle(), &client);
  // The ground is filled first because a centred picture may not reach the edges and an icon has
  // transparent parts.
  FillRect(item.hDC, &client, Owner()->BrushFor(BackgroundBehind()));
  PaintInto(item.hDC, client, POINT{0, 0});
  return true;
}

void Image::Command(WORD notification) {
  if (notification == STN_CLICKED && OnClick) RunHandler(OnClick);
}

// ---- Bevel

void Bevel::Create(Form& form, const ControlArgs& args) {
  CreateWindowOf(form, "STATIC", SS_ETCHEDHORZ, 0, args, Layer::Graphic);
}

// ---- Panel

void Panel::Create(Form& form, const ControlArgs& args) {
  // The class only names the kind: the panel's messages are handled by ControlMessage.
  RegisterWindowClass(kPanelClass, DefWindowProcA);
  CreateWindowOf(form, kPanelClass, WS_GROUP, 0, args, Layer::Windowed);
  Invalidate();
}

bool Panel::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(Handle(), &r);
      // The background is laid down here, and WM_PAINT adds only the edge on top of it.
      FillRect(reinterpret_cast<HDC>(wParam), &r, Owner()->BrushFor(kColor));
      result = 1;
      return true;
    }
    case WM_PAINT: {
      PaintDC dc(Handle());
      RECT r{};
      GetClientRect(Handle(), &r);
      DrawEdge(dc.Get(), &r, BDR_SUNKENOUTER, BF_RECT);
      result = 0;
      return true;
    }
    // What the hosted controls tell their parent belongs to the form. A context menu is
    // passed on as it came: the system would name the panel instead of the control.
    case WM_CONTEXTMENU:
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM:
    case WM_NOTIFY:
      if (HWND form = Owner() ? Owner()->Handle() : nullptr) {
        // The parameters go on unchanged, as the ids in them were given out by the form. The
        // answer must go back too: for the colour messages it is the brush the child paints with.
        // Left to the default procedure, clicks in a panel would be lost.
        result = SendMessageA(form, msg, wParam, lParam);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace ui
