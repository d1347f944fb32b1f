/*
 * Runs modal dialogs behind Win32-style calls. DialogBoxIndirectParam registers a handle for the
 * dialog and for each control, builds the toolkit's view, sends WM_INITDIALOG, runs the view and
 * tears everything down. The other window calls find their Dialog or Control through the handle
 * table; text, checks and focus are held by the views, while styles, scroll data and the caption
 * are kept in the objects as well. The table, the list of running dialogs and the hook have no
 * lock, and both starting a dialog and setting a hook are refused off the dialog thread.
 */
#include "platform/ui/dialogs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/ui_internal.h"

namespace plat {
namespace ui::detail {
namespace {

// Keyed by handle id. A map keeps its elements in place when others are added, so a WindowEntry
// pointer survives the opening of a nested dialog.
std::map<std::uint32_t, WindowEntry>& Entries() {
  static std::map<std::uint32_t, WindowEntry> entries;
  return entries;
}

HOOKPROC g_pHook = nullptr;
std::uint32_t g_nHookId = 0;
// Counts up from 1, since 0 means no hook, and gives a later hook another id than an earlier one.
std::uint32_t g_nNextHookId = 1;

// Every dialog and control handle is created with this procedure. It looks up the current one for
// each message, so a change by SetWindowProc takes effect with the next message.
LRESULT UiWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WindowEntry* entry = FindEntry(h);
  return entry && entry->proc ? entry->proc(h, msg, wParam, lParam) : 0;
}

// The dialog manager: the dialog's procedure runs its DLGPROC.
LRESULT DialogManagerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // There is no default handling behind the DLGPROC: its return value is the answer, and a
  // WM_CLOSE it ignores leaves the dialog open.
  const Dialog* dialog = FindDialog(h);
  return dialog && dialog->proc ? dialog->proc(h, msg, wParam, lParam) : 0;
}

// In bytes, so a two-byte character counts as 2 in the selection limits.
int TextLength(const Control& c) { return static_cast<int>(c.view->Text().size()); }

LRESULT ControlProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  Control* c = FindControl(h);
  if (!c) return 0;
  switch (msg) {
    case EM_GETSEL: {
      if (!c->IsEdit()) return 0;
      int start = 0;
      int end = 0;
      c->view->GetSel(start, end);
      // Both pointers are optional and receive the full values, even where the packed result
      // cannot hold them.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The result has 16 bits for each end: 3 and 10 give 0x000A0003, and a position above 65535
      // gives -1.
      return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case EM_SETSEL: {
      if (!c->IsEdit()) return 0;
      const int len = TextLength(*c);
      // WPARAM is unsigned; going through the signed type turns an all-ones value back into -1.
      int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
      int end = static_cast<int>(lParam);
      if (start == -1) {  // no selection: the caret stays
        int s = 0;
        c->view->GetSel(s, end);
        start = end;
      }
      // A negative end means the end of the text, so 0 and -1 select everything. With 5 bytes of
      // text, 2 and 99 become 2 and 5.
      if (end < 0) end = len;
      start = std::clamp(start, 0, len);
      end = std::clamp(end, 0, len);
      c->view->SetSel(start, end);
      return 0;
    }
    case BM_GETCHECK: return c->cls == DialogItemClass::Button ? c->view->Check() : 0;
    case BM_SETCHECK:
      // Any value other than BST_CHECKED clears the check.
      if (c->cls == DialogItemClass::Button) c->view->SetCheck(wParam == BST_CHECKED ? 1 : 0);
      return 0;
    default: return 0;
  }
}

// The first in template order. It needs the views in place, because TakesFocus is false for a
// control without one.
Control* FirstTabStop(const Dialog& d) {
  for (const auto& c : d.controls) {
    if (c->TakesFocus()) return c.get();
  }
  return nullptr;
}

// Creates the controls and their handles in template order, before the dialog's view is made from
// them.
void RegisterControls(Dialog& d) {
  int group = 0;
  const Control* previous = nullptr;
  for (const DialogItemTemplate& item : d.tpl.items) {
    auto c = std::make_unique<Control>();
    c->hwnd = CreateWindowHandle(UiWindowProc);
    c->dialog = &d;
    c->id = item.id;
    c->cls = item.cls;
    c->style = item.style;
    if (c->IsRadio()) {
      // A group starts at a radio button that follows another kind of control or carries WS_GROUP.
      // Radio, radio, static, radio, radio with WS_GROUP get the groups 1, 1, none, 2 and 3.
      if (!previous || !previous->IsRadio() || (item.style & WS_GROUP)) ++group;
      c->group = group;
    }
    if (c->IsScrollBar()) {
      c->scroll.nMin = 0;
      c->scroll.nMax = 100;
    }
    // The entry holds a plain pointer to the Control. It stays good after the move below, which
    // hands over ownership without moving the object.
    Entries()[c->hwnd.id] = WindowEntry{ControlProc, nullptr, c.get(), {}};
    previous = c.get();
    d.controls.push_back(std::move(c));
  }
}

// Undoes the set-up in an order that matters. The closing flag goes up first to silence
// notifications from controls being taken apart, and the table entries go last so that handles can
// still be looked up until then.
void TearDown(Dialog& d) {
  d.closing = true;
  auto& running = RunningDialogs();
  // Removed by address, so the dialog need not be the last in the list.
  running.erase(std::remove(running.begin(), running.end(), &d), running.end());
  DestroyWindow(d.hwnd);
  for (const auto& c : d.controls) DestroyWindow(c->hwnd);
  d.view.reset();  // the toolkit's window first: it still needs the control views to let go of them
  for (const auto& c : d.controls) c->view.reset();
  Entries().erase(d.hwnd.id);
  for (const auto& c : d.controls) Entries().erase(c->hwnd.id);
}

}  // namespace

bool Control::TakesFocus() const {
  if (!(style & WS_TABSTOP) || !view || !view->IsEnabled()) return false;
  // A group box has the button class but is only a frame, so it is ruled out by kind.
  return cls != DialogItemClass::Static && !(cls == DialogItemClass::Button && ButtonKind() == BS_GROUPBOX);
}

// With duplicate ids the first in template order wins, as for controls left at the default
// IDC_STATIC.
Control* Dialog::Find(int id) const {
  for (const auto& c : controls) {
    if (c->id == id) return c.get();
  }
  return nullptr;
}

Control* Dialog::Find(HWND h) const {
  for (const auto& c : controls) {
    if (c->hwnd == h) return c.get();
  }
  return nullptr;
}

// IDOK is the answer even when the dialog has no button with that id; PressEnter copes with that
// case.
int Dialog::DefaultId() const {
  for (const auto& c : controls) {
    if (c->cls == DialogItemClass::Button && c->ButtonKind() == BS_DEFPUSHBUTTON) return c->id;
  }
  return IDOK;
}

// Reports a control's event to the dialog as WM_COMMAND, with the id in the low word, the code in
// the high word and the control's handle in lParam.
void Dialog::Notify(const Control& control, WORD code) {
  if (closing) return;
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code), LParamFromHwnd(control.hwnd));
}

// A focused push button gets the click; otherwise the default button does.
void Dialog::PressEnter() {
  if (closing || ended) return;
  const Control* focus = view ? view->FocusControl() : nullptr;
  if (focus && focus->IsPushButton()) {
    Notify(*focus, BN_CLICKED);
    return;
  }
  const int id = DefaultId();
  const Control* button = Find(id);
  // A disabled default button swallows the key. If no control has the id, the command is still
  // sent, with a zero lParam.
  if (button && !button->view->IsEnabled()) return;
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
              button ? LParamFromHwnd(button->hwnd) : 0);
}

// IDCANCEL is sent even when the dialog has no such button, then with a zero lParam.
void Dialog::PressEscape() {
  if (closing || ended) return;
  const Control* button = Find(IDCANCEL);
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), button ? LParamFromHwnd(button->hwnd) : 0);
}

// Only asks: the dialog ends when its procedure answers WM_CLOSE with EndDialog.
void Dialog::Close() {
  if (closing || ended) return;
  SendMessage(hwnd, WM_CLOSE, 0, 0);
}

// Leaves the chosen button itself alone; setting its check is up to the caller.
void Dialog::ClearGroupExcept(const Control& chosen) {
  for (const auto& c : controls) {
    if (c.get() != &chosen && c->IsRadio() && c->group == chosen.group) c->view->SetCheck(0);
  }
}

// The pointer holds until TearDown erases the entry.
WindowEntry* FindEntry(HWND h) {
  const auto it = Entries().find(h.id);
  return it == Entries().end() ? nullptr : &it->second;
}

Dialog* FindDialog(HWND h) {
  const WindowEntry* e = FindEntry(h);
  return e ? e->dialog : nullptr;
}

Control* FindControl(HWND h) {
  const WindowEntry* e = FindEntry(h);
  return e ? e->control : nullptr;
}

// Accepts the dialog's own handle as well as that of one of its controls.
Dialog* DialogOf(HWND h) {
  const WindowEntry* e = FindEntry(h);
  if (!e) return nullptr;
  return e->dialog ? e->dialog : e->control ? e->control->dialog : nullptr;
}

// In order of opening, so the last is the innermost dialog, the one GetFocus and GetActiveWindow
// answer for.
std::vector<Dialog*>& RunningDialogs() {
  static std::vector<Dialog*> running;
  return running;
}

// True when the hook has taken the key and it should go no further. The key state is recorded
// first, so it is already current when the hook runs.
bool KeyThroughHook(int vk, bool down) {
  input::SetKeyDown(vk, down);
  if (!g_pHook) return false;
  // Bits 30 and 31 mark a key that was down and is being released. With the repeat count of 1, a
  // release gives 0xC0000001 and a press 1.
  constexpr LPARAM kRelease = static_cast<LPARAM>(0xC0000000u);
  const LPARAM keyData = down ? 1 : (1 | kRelease);
  return g_pHook(HC_ACTION, static_cast<WPARAM>(vk), keyData) != 0;
}

}  // namespace ui::detail

using namespace ui::detail;

// Returns the result given to EndDialog, or -1 when called off the dialog thread or without a
// procedure.
INT_PTR DialogBoxIndirectParam(const DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (!ui::IsDialogThread() || !proc) return -1;
  auto d = std::make_unique<Dialog>();
  d->owner = owner;
  d->proc = proc;
  d->tpl = tpl;
  d->caption = tpl.strCaption;
  d->style = tpl.style;
  d->width = DialogUnitsToPixelsX(tpl.cx);
  d->height = DialogUnitsToPixelsY(tpl.cy);
  d->hwnd = CreateWindowHandle(UiWindowProc);
  Entries()[d->hwnd.id] = WindowEntry{DialogManagerProc, d.get(), nullptr, {}};
  RegisterControls(*d);
  d->view = ui::CurrentToolkit() == ui::Toolkit::Gtk ? MakeGtkDialogView(*d) : MakeScriptedDialogView(*d);
  // Listed before WM_INITDIALOG, so that GetFocus and GetActiveWindow already answer for this
  // dialog inside the handler.
  RunningDialogs().push_back(d.get());

  // Declared after d and so destroyed before it: TearDown works on a live Dialog on every way out,
  // exceptions included.
  struct TearDownGuard {
    Dialog& d;
    ~TearDownGuard() { TearDown(d); }
  } guard{*d};
  Control* first = FirstTabStop(*d);
  const WPARAM focusParam = first ? static_cast<WPARAM>(first->hwnd.id) : 0;
  // A nonzero answer asks for the focus to go to the first tab stop; zero means the procedure has
  // placed it itself.
  if (SendMessage(d->hwnd, WM_INITDIALOG, focusParam, initParam) && first && !d->ended)
    d->view->SetFocusControl(first);
  // EndDialog may already have been called during WM_INITDIALOG; the view is then not run at all.
  if (!d->ended) d->view->Run(CurrentResponder());
  // A key pressed in the dialog may be released after it has gone, and would otherwise stay
  // recorded as down.
  if (ui::CurrentToolkit() == ui::Toolkit::Gtk) input::ReleaseAllKeys();
  return d->result;
}

// Only marks the dialog as ended; the tear-down follows in DialogBoxIndirectParam. The first
// result stands: IDOK followed by IDCANCEL still gives IDOK, though both calls return TRUE.
BOOL EndDialog(HWND hDlg, INT_PTR result) {
  Dialog* d = FindDialog(hDlg);
  if (!d) return FALSE;
  if (!d->ended) {
    d->ended = true;
    d->result = result;
  }
  return TRUE;
}

HWND GetDlgItem(HWND hDlg, int id) {
  const Dialog* d = FindDialog(hDlg);
  const Control* c = d ? d->Find(id) : nullptr;
  return c ? c->hwnd : HWND{};
}

int GetDlgCtrlID(HWND hCtrl) {
  const Control* c = FindControl(hCtrl);
  return c ? c->id : 0;
}

UINT GetDlgItemText(HWND hDlg, int id, char* buffer, int max) {
  if (!buffer || max <= 0) return 0;
  const Dialog* d = FindDialog(hDlg);
  const Control* c = d ? d->Find(id) : nullptr;
  if (!c) {
    // An unknown control still leaves the caller a valid empty string.
    buffer[0] = '\0';
    return 0;
  }
  const std::string text = c->view->Text();
  // One byte is kept for the terminator, and the cut moves back off the middle of a two-byte
  // character. With max 4 and two such characters the limit is 3, and 2 bytes are copied.
  const int n = SjisFloorBoundary(text, std::min(static_cast<int>(text.size()), max - 1));
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL SetDlgItemText(HWND hDlg, int id, const char* text) {
  const Dialog* d = FindDialog(hDlg);
  Control* c = d ? d->Find(id) : nullptr;
  if (!c) return FALSE;
  c->view->SetText(text ? text : "");
  return TRUE;
}

BOOL SetWindowText(HWND hWnd, const char* text) {
  text = text ? text : "";
  if (Dialog* d = FindDialog(hWnd)) {
    // The caption is kept in the Dialog too, alongside the one shown by the view.
    d->caption = text;
    d->view->SetCaption(d->caption);
    return TRUE;
  }
  if (Control* c = FindControl(hWnd)) {
    c->view->SetText(text);
    return TRUE;
  }
  return FALSE;
}

HWND SetFocus(HWND hCtrl) {
  Control* c = FindControl(hCtrl);
  // While a dialog is closing its view may already be gone though its handles are still found.
  if (!c || c->dialog->closing) return HWND{};
  const Control* previous = c->dialog->view->FocusControl();
  c->dialog->view->SetFocusControl(c);
  return previous ? previous->hwnd : HWND{};
}

HWND GetFocus() {
  if (RunningDialogs().empty()) return HWND{};
  const Control* c = RunningDialogs().back()->view->FocusControl();
  return c ? c->hwnd : HWND{};
}

HWND GetActiveWindow() { return RunningDialogs().empty() ? HWND{} : RunningDialogs().back()->hwnd; }

// Works on controls only. The result tells whether the control was disabled before, not whether
// the call succeeded.
BOOL EnableWindow(HWND hWnd, BOOL enable) {
  Control* c = FindControl(hWnd);
  if (!c) return FALSE;
  const bool wasDisabled = !c->view->IsEnabled();
  c->view->SetEnabled(enable != FALSE);
  // The style bit follows the view, because SetWindowLong compares against it to find what
  // changed.
  c->style = enable ? (c->style & ~WS_DISABLED) : (c->style | WS_DISABLED);
  return wasDisabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int cmd) {
  Control* c = FindControl(hWnd);
  if (!c) return FALSE;
  // The earlier state comes from the style bit, so the bit has to be updated with every change of
  // visibility.
  const bool wasVisible = (c->style & WS_VISIBLE) != 0;
  const bool show = cmd != SW_HIDE;
  c->view->SetVisible(show);
  c->style = show ? (c->style | WS_VISIBLE) : (c->style & ~WS_VISIBLE);
  return wasVisible ? TRUE : FALSE;
}

// Only the program itself has a module handle; a call with any name gets a null one.
HINSTANCE GetModuleHandle(const char* name) {
  constexpr std::uint32_t kProgramModule = 0x00400000;
  return name ? HINSTANCE{} : HINSTANCE{kProgramModule};
}

LONG GetWindowLong(HWND hWnd, int index) {
  if (index == GWL_HINSTANCE) return IsWindow(hWnd) ? static_cast<LONG>(GetModuleHandle(nullptr).id) : 0;
  if (index != GWL_STYLE) return 0;
  if (const Dialog* d = FindDialog(hWnd)) return static_cast<LONG>(d->style);
  if (const Control* c = FindControl(hWnd)) return static_cast<LONG>(c->style);
  return 0;
}

LONG SetWindowLong(HWND hWnd, int index, LONG value) {
  if (index != GWL_STYLE) return 0;
  const DWORD style = static_cast<DWORD>(value);
  // A dialog's style is only stored; nothing is passed on to its view.
  if (Dialog* d = FindDialog(hWnd)) return static_cast<LONG>(std::exchange(d->style, style));
  Control* c = FindControl(hWnd);
  if (!c) return 0;
  const DWORD previous = std::exchange(c->style, style);
  // Only bits that differ reach the view. WS_DISABLED has the opposite sense to SetEnabled, hence
  // the negation.
  if ((previous ^ style) & WS_DISABLED) c->view->SetEnabled(!(style & WS_DISABLED));
  if ((previous ^ style) & WS_VISIBLE) c->view->SetVisible((style & WS_VISIBLE) != 0);
  return static_cast<LONG>(previous);
}

// Returns the procedure it replaces. The new one must pass on what it does not handle through
// CallWindowProc, or ControlProc's and DialogManagerProc's handling is lost.
WNDPROC SetWindowProc(HWND hWnd, WNDPROC proc) {
  WindowEntry* e = FindEntry(hWnd);
  if (!e || !proc) return nullptr;
  return std::exchange(e->proc, proc);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hWnd, msg, wParam, lParam) : 0;
}

// Stores the bare pointer and replaces an earlier one of the same name. The data stays the
// caller's: TearDown drops the entry without freeing it.
BOOL SetProp(HWND hWnd, const char* name, void* data) {
  WindowEntry* e = FindEntry(hWnd);
  if (!e || !name) return FALSE;
  e->props[name] = data;
  return TRUE;
}

void* GetProp(HWND hWnd, const char* name) {
  const WindowEntry* e = FindEntry(hWnd);
  if (!e || !name) return nullptr;
  const auto it = e->props.find(name);
  return it == e->props.end() ? nullptr : it->second;
}

// Hands the pointer back so that the caller can free what it refers to.
void* RemoveProp(HWND hWnd, const char* name) {
  WindowEntry* e = FindEntry(hWnd);
  if (!e || !name) return nullptr;
  const auto it = e->props.find(name);
  if (it == e->props.end()) return nullptr;
  void* data = it->second;
  e->props.erase(it);
  return data;
}

BOOL GetWindowRect(HWND hWnd, RECT* rect) {
  if (!rect) return FALSE;
  if (const Dialog* d = FindDialog(hWnd)) {
    int x = 0;
    int y = 0;
    d->view->Position(x, y);
    *rect = RECT{x, y, x + d->width, y + d->height};
    return TRUE;
  }
  if (const Control* c = FindControl(hWnd)) {
    int x = 0;
    int y = 0;
    // A control's rectangle is relative to its dialog. With the dialog at 100, 50, a control at
    // 10, 20 to 60, 40 gives 110, 70 to 160, 90.
    c->dialog->view->Position(x, y);
    const RECT r = c->view->Rect();
    *rect = RECT{x + r.left, y + r.top, x + r.right, y + r.bottom};
    return TRUE;
  }
  return FALSE;
}

BOOL GetClientRect(HWND hWnd, RECT* rect) {
  if (!rect) return FALSE;
  if (const Dialog* d = FindDialog(hWnd)) {
    *rect = RECT{0, 0, d->width, d->height};
    return TRUE;
  }
  if (const Control* c = FindControl(hWnd)) {
    const RECT r = c->view->Rect();
    *rect = RECT{0, 0, r.Width(), r.Height()};
    return TRUE;
  }
  return FALSE;
}

// A dialog only changes its position; the width and height passed in are ignored. A control takes
// both.
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL) {
  if (Dialog* d = FindDialog(hWnd)) {
    d->moved = true;
    d->view->Move(x, y);
    return TRUE;
  }
  if (Control* c = FindControl(hWnd)) {
    c->view->Move(RECT{x, y, x + width, y + height});
    return TRUE;
  }
  return FALSE;
}

// Each edge is converted by itself, so widths depend on the position: left 1 and right 3 become 2
// and 5, which is 3 pixels, while a width of 2 units alone converts to 4.
BOOL MapDialogRect(HWND hDlg, RECT* rect) {
  if (!rect || !FindDialog(hDlg)) return FALSE;
  *rect = RECT{DialogUnitsToPixelsX(rect->left), DialogUnitsToPixelsY(rect->top), DialogUnitsToPixelsX(rect->right),
               DialogUnitsToPixelsY(rect->bottom)};
  return TRUE;
}

int SetScrollInfo(HWND hWnd, int bar, const SCROLLINFO* info, BOOL) {
  Control* c = FindControl(hWnd);
  if (!c || !c->IsScrollBar() || bar != SB_CTL || !info) return 0;
  SCROLLINFO& s = c->scroll;
  // The range comes first because it limits the page, and both limit the position. A maximum below
  // the minimum is raised to it.
  if (info->fMask & SIF_RANGE) {
    s.nMin = info->nMin;
    s.nMax = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) s.nPage = std::min<UINT>(info->nPage, static_cast<UINT>(s.nMax - s.nMin + 1));
  if (info->fMask & SIF_POS) s.nPos = info->nPos;
  // The last position still shows a full page: a range of 0 to 100 with a page of 10 ends at 91,
  // so 95 becomes 91.
  const int highest = s.nMax - std::max(static_cast<int>(s.nPage) - 1, 0);
  // A range that shrinks without a new page can put the highest position below the minimum: 0 to
  // 10 with an old page of 50 gives -39. The inner max keeps the clamp's bounds in order and the
  // position at 0.
  s.nPos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, highest));
  c->view->ApplyScroll();
  return s.nPos;
}

BOOL GetScrollInfo(HWND hWnd, int bar, SCROLLINFO* info) {
  const Control* c = FindControl(hWnd);
  if (!c || !c->IsScrollBar() || bar != SB_CTL || !info) return FALSE;
  // Fields outside the mask are left as the caller had them.
  const UINT mask = info->fMask;
  if (mask & SIF_RANGE) {
    info->nMin = c->scroll.nMin;
    info->nMax = c->scroll.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = c->scroll.nPage;
  if (mask & SIF_POS) info->nPos = c->scroll.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = c->scroll.nTrackPos;
  return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT, void* pv, UINT) {
  if (action != SPI_GETWORKAREA || !pv) return FALSE;
  RECT* rect = static_cast<RECT*>(pv);
  // When GTK gives no work area, the fixed one of the scripted toolkit is used.
  if (ui::CurrentToolkit() == ui::Toolkit::Gtk && GtkWorkArea(rect)) return TRUE;
  *rect = kScriptedWorkArea;
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      // The screen size is taken from the right and bottom edges of the work area.
      RECT area;
      SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
      return index == SM_CXSCREEN ? area.right : area.bottom;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return ui::CurrentToolkit() == ui::Toolkit::Gtk ? GtkScrollBarWidth() : 17;
    default: return 0;
  }
}

BOOL SetCursorPos(int x, int y) {
  if (ui::CurrentToolkit() == ui::Toolkit::Gtk) {
    GtkWarpPointer(x, y);
  } else {
    // Without GTK no pointer moves; the position is only recorded.
    ScriptedCursor() = POINT{x, y};
  }
  return TRUE;
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, DWORD threadId) {
  // There is room for one hook; another is refused until UnhookWindowsHookEx frees the place.
  if (idHook != WH_KEYBOARD || !proc || g_pHook || !ui::IsDialogThread()) return HHOOK{};
  if (threadId != 0 && threadId != GetCurrentThreadId()) return HHOOK{};
  g_pHook = proc;
  g_nHookId = g_nNextHookId++;
  return HHOOK{g_nHookId};
}

// With a single hook the chain ends here, and 0 lets KeyThroughHook pass the key on.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL UnhookWindowsHookEx(HHOOK hook) {
  // The null test matters: with no hook set, a null handle's id would equal g_nHookId.
  if (!hook || hook.id != g_nHookId) return FALSE;
  g_pHook = nullptr;
  g_nHookId = 0;
  return TRUE;
}

// The context is the dialog's handle id under another type, which ImmGetCompositionString turns
// back into a window handle.
HIMC ImmGetContext(HWND hWnd) {
  const Dialog* d = DialogOf(hWnd);
  return d && !d->closing ? HIMC{d->hwnd.id} : HIMC{};
}

LONG ImmGetCompositionString(HIMC himc, DWORD index, void* buffer, DWORD size) {
  const Dialog* d = FindDialog(HWND{himc.id});
  if (!d || index != GCS_COMPSTR) return 0;
  const Control* focus = d->view->FocusControl();
  const std::string comp = focus && focus->IsEdit() ? focus->view->Composition() : std::string();
  // Copies at most size bytes and adds no terminator. The result is the full length in bytes
  // either way, so a call with a null buffer asks for the size needed.
  if (buffer && size > 0) std::memcpy(buffer, comp.data(), std::min<std::size_t>(size, comp.size()));
  return static_cast<LONG>(comp.size());
}

// A context holds nothing of its own, so there is nothing to free.
BOOL ImmReleaseContext(HWND, HIMC himc) { return himc ? TRUE : FALSE; }

}  // namespace plat
