// The scripted back end: controls kept in memory, changed by the responder as a user would.
#include <algorithm>
#include "platform/input/keyboard.h"
#include "platform/text/sjis.h"
#include "platform/ui/ui_internal.h"

namespace plat::ui::detail {
namespace {

// Converts the far edges, not the sizes. An item with x 10 and cx 20 gets its right edge from 30,
// the same value a neighbour at x 30 gets for its left, so rounding opens no gap between them.
RECT ItemPixels(const DialogItemTemplate& item) {
  return RECT{DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y), DialogUnitsToPixelsX(item.x + item.cx),
              DialogUnitsToPixelsY(item.y + item.cy)};
}

// Keeps a control's state in memory. anchor_ and caret_ are byte offsets into text_ that must stay
// on character starts or at its end, because ReplaceSelection cuts there without looking for
// double-byte characters.
class ModelControlView : public ControlView {
 public:
  ModelControlView(Control& c, const DialogItemTemplate& item)
      : c_(c), text_(item.strText), rect_(ItemPixels(item)), enabled_(!(item.style & WS_DISABLED)) {}

  std::string Text() const override { return text_; }
  // An equal text returns early, keeping the selection and sending nothing, so an EN_UPDATE
  // handler that writes back the text it just read does not call itself forever.
  void SetText(const std::string& sjis) override {
    if (sjis == text_) return;
    text_ = sjis;
    anchor_ = caret_ = 0;
    if (c_.IsEdit()) c_.dialog->Notify(c_, EN_UPDATE);
  }
  // The anchor may lie after the caret: SetSel(5, 2) on a single-byte text of at least five bytes
  // reads back as 2 to 5.
  void GetSel(int& start, int& end) const override {
    start = std::min(anchor_, caret_);
    end = std::max(anchor_, caret_);
  }
  void SetSel(int start, int end) override {
    // An offset inside a double-byte character moves back to its first byte: with one such
    // character as the text, 1 becomes 0.
    anchor_ = SjisFloorBoundary(text_, start);
    caret_ = SjisFloorBoundary(text_, end);
  }
  int Check() const override { return check_; }
  void SetCheck(int check) override { check_ = check; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() const override { return enabled_; }
  void SetVisible(bool) override {}
  void ApplyScroll() override {}
  std::string Composition() const override { return composition_; }
  RECT Rect() const override { return rect_; }
  void Move(const RECT& rect) override { rect_ = rect; }

  // What the user does to an edit box; each change of the text notifies once.
  void ReplaceSelection(const std::string& sjis) {
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // With "abcd", 1 to 3 selected and "X" put in, the text becomes "aXd" and the caret 2. Both
    // are settled before EN_UPDATE goes out, since its handler may read or change this control.
    text_ = text_.substr(0, static_cast<std::size_t>(start)) + sjis + text_.substr(static_cast<std::size_t>(end));
    anchor_ = caret_ = start + static_cast<int>(sjis.size());
    c_.dialog->Notify(c_, EN_UPDATE);
  }
  // Without a selection, the character before the caret is selected first and then replaced by
  // nothing. With the caret at 2 after a double-byte character, the boundary at or before 1 is 0,
  // so both bytes go. At the start of the text nothing is notified.
  void DeleteBack() {
    if (anchor_ == caret_) {
      if (caret_ == 0) return;
      anchor_ = SjisFloorBoundary(text_, caret_ - 1);
    }
    ReplaceSelection({});
  }
  void DeleteForward() {
    if (anchor_ == caret_) {
      // The list ends with the text's length, so the last character has an end to find: "ab" gives
      // 0, 1, 2, and a caret at 1 deletes up to 2. A caret at 2 finds nothing beyond it.
      const std::vector<int> starts = SjisCharStarts(text_);
      const auto it = std::upper_bound(starts.begin(), starts.end(), caret_);
      if (it == starts.end()) return;
      anchor_ = *it;
    }
    ReplaceSelection({});
  }
  void MoveCaret(int vk) {
    const std::vector<int> starts = SjisCharStarts(text_);
    int pos = caret_;
    if (vk == VK_HOME || vk == VK_UP) pos = 0;
    if (vk == VK_END || vk == VK_DOWN) pos = static_cast<int>(text_.size());
    // Stepping back one entry is valid because pos is above 0, the first start. With starts 0, 2,
    // 3 a caret at 2 goes to 0.
    if (vk == VK_LEFT && pos > 0) pos = *(std::lower_bound(starts.begin(), starts.end(), pos) - 1);
    if (vk == VK_RIGHT) {
      const auto it = std::upper_bound(starts.begin(), starts.end(), pos);
      if (it != starts.end()) pos = *it;
    }
    anchor_ = caret_ = pos;
  }
  void SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(text_.size());
  }
  std::string& Composing() { return composition_; }

 private:
  Control& c_;
  std::string text_;
  RECT rect_;
  bool enabled_;
  // The fixed end of the selection; nothing is selected while it equals caret_.
  int anchor_ = 0;
  int caret_ = 0;
  int check_ = 0;
  std::string composition_;
};

// The cast is unchecked. It holds because MakeScriptedDialogView gives every control of a scripted
// dialog this kind of view.
ModelControlView& ModelOf(const Control& c) { return static_cast<ModelControlView&>(*c.view); }

class ScriptedDialogDriver;

class ScriptedDialogView : public DialogView {
 public:
  explicit ScriptedDialogView(Dialog& d) : d_(d) {
    x_ = (kScriptedWorkArea.left + kScriptedWorkArea.right - d.width) / 2;
    y_ = (kScriptedWorkArea.top + kScriptedWorkArea.bottom - d.height) / 2;
  }
  void SetCaption(const std::string&) override {}
  void Move(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void Position(int& x, int& y) const override {
    x = x_;
    y = y_;
  }
  Control* FocusControl() const override { return focus_; }
  void SetFocusControl(Control* c) override {
    if (c == focus_) return;
    // The focus changes before the old edit box is notified, so an EN_KILLFOCUS handler that asks
    // for the focus already gets the new control.
    Control* old = std::exchange(focus_, c);
    if (c && c->IsEdit()) ModelOf(*c).SelectAll();
    if (old && old->IsEdit()) d_.Notify(*old, EN_KILLFOCUS);
  }
  void Run(const Responder& responder) override;

 private:
  Dialog& d_;
  int x_ = 0;
  int y_ = 0;
  Control* focus_ = nullptr;
};

class ScriptedDialogDriver : public DialogDriver {
 public:
  explicit ScriptedDialogDriver(Dialog& d) : d_(d) {}

  ModalKind Kind() const override { return ModalKind::Dialog; }
  std::string Caption() const override { return d_.caption; }
  HWND DialogWindow() const override { return d_.hwnd; }

  void Click(int id) override {
    Control* c = d_.Find(id);
    if (!c || d_.ended || !c->view->IsEnabled() || c->cls != DialogItemClass::Button) return;
    if (c->ButtonKind() == BS_GROUPBOX) return;
    // The focus moves first, so an edit box being left gets EN_KILLFOCUS before the button's
    // BN_CLICKED. The check state is also changed before that, and the handler reads the new one.
    d_.view->SetFocusControl(c);
    if (c->IsCheckBox()) c->view->SetCheck(c->view->Check() ? 0 : 1);
    if (c->IsRadio()) {
      c->view->SetCheck(1);
      d_.ClearGroupExcept(*c);
    }
    d_.Notify(*c, BN_CLICKED);
    // Handles what the click caused to be posted before the responder goes on to look at the
    // dialog.
    PumpThreadMessages();
  }
  void Close() override {
    d_.Close();
    PumpThreadMessages();
  }
  void Key(int vk) override {
    if (d_.ended) return;
    if (!KeyThroughHook(vk, true)) Apply(vk);
    // The release is sent even when the hook swallowed the press or the press ended the dialog, so
    // each press has its release.
    KeyThroughHook(vk, false);
    PumpThreadMessages();
  }
  void Type(std::string_view sjis) override {
    const std::string text(sjis);
    const std::vector<int> starts = SjisCharStarts(text);
    // The last entry is the text's length, not a character, hence the i + 1.
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      const std::string ch = text.substr(static_cast<std::size_t>(starts[i]),
                                         static_cast<std::size_t>(starts[i + 1] - starts[i]));
      if (ch.size() == 2) {  // through the input method: composed, then confirmed with Enter
        Compose(ch);
        Key(VK_RETURN);
        continue;
      }
      const unsigned char c = static_cast<unsigned char>(ch[0]);
      // Letters of either case give the upper-case key code and digits their own; other characters
      // give 0 and skip the hook.
      const int vk = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
      if (vk) KeyThroughHook(vk, true);
      if (Control* e = FocusedEdit()) ModelOf(*e).ReplaceSelection(ch);
      if (vk) KeyThroughHook(vk, false);
      PumpThreadMessages();
    }
  }
  void Compose(std::string_view sjis) override {
    if (Control* e = FocusedEdit()) ModelOf(*e).Composing() += std::string(sjis);
  }
  void Paste(std::string_view sjis) override {
    // The whole text goes in as one change, with one EN_UPDATE and no key passing the hook.
    if (Control* e = FocusedEdit()) ModelOf(*e).ReplaceSelection(std::string(sjis));
    PumpThreadMessages();
  }

  std::string Text(int id) const override {
    const Control* c = d_.Find(id);
    return c ? c->view->Text() : std::string();
  }
  bool IsChecked(int id) const override {
    const Control* c = d_.Find(id);
    return c && c->view->Check() != 0;
  }
  bool IsEnabled(int id) const override {
    const Control* c = d_.Find(id);
    return c && c->view->IsEnabled();
  }
  int FocusId() const override {
    const Control* c = d_.view->FocusControl();
    return c ? c->id : 0;
  }
  std::pair<int, int> Selection(int id) const override {
    const Control* c = d_.Find(id);
    int start = 0;
    int end = 0;
    if (c) c->view->GetSel(start, end);
    return {start, end};
  }
  int DefaultId() const override { return d_.DefaultId(); }
  RECT ItemRect(int id) const override {
    if (id == 0) {
      RECT r;
      GetWindowRect(d_.hwnd, &r);
      return r;
    }
    const Control* c = d_.Find(id);
    return c ? c->view->Rect() : RECT{};
  }

 private:
  Control* FocusedEdit() const {
    Control* c = d_.view->FocusControl();
    return c && c->IsEdit() ? c : nullptr;
  }
  Control* NextTabStop() const {
    const auto& cs = d_.controls;
    const Control* focus = d_.view->FocusControl();
    auto it = std::find_if(cs.begin(), cs.end(), [&](const auto& c) { return c.get() == focus; });
    // Looks at each control at most once, wrapping at the end and trying the focused one last, so
    // the search stops even when none takes the focus. Without a focus it begins at the first
    // control.
    for (std::size_t n = 0; n < cs.size(); ++n) {
      it = (it == cs.end() || it + 1 == cs.end()) ? cs.begin() : it + 1;
      if ((*it)->TakesFocus()) return it->get();
    }
    return nullptr;
  }
  void Apply(int vk) {
    Control* focus = d_.view->FocusControl();
    Control* edit = FocusedEdit();
    std::string* composition = edit ? &ModelOf(*edit).Composing() : nullptr;
    if (composition && !composition->empty()) {  // the input method takes the key
      // The composition is emptied before the text changes, so the EN_UPDATE handler finds none
      // open.
      if (vk == VK_RETURN) ModelOf(*edit).ReplaceSelection(std::exchange(*composition, std::string()));
      if (vk == VK_ESCAPE) composition->clear();
      // Removes a whole character: two double-byte ones take 4 bytes, and the boundary at or
      // before 3 is 2.
      if (vk == VK_BACK) composition->resize(static_cast<std::size_t>(SjisFloorBoundary(*composition, static_cast<int>(composition->size()) - 1)));
      // Other keys are dropped too, so Tab cannot leave the edit box while a composition is open.
      return;
    }
    switch (vk) {
      case VK_RETURN: d_.PressEnter(); break;
      case VK_ESCAPE: d_.PressEscape(); break;
      case VK_TAB:
        if (Control* next = NextTabStop()) d_.view->SetFocusControl(next);
        break;
      case VK_SPACE:
        if (edit) {
          ModelOf(*edit).ReplaceSelection(" ");
        } else if (focus && focus->cls == DialogItemClass::Button) {
          Click(focus->id);
        }
        break;
      case VK_BACK:
        if (edit) ModelOf(*edit).DeleteBack();
        break;
      case VK_DELETE:
        if (edit) ModelOf(*edit).DeleteForward();
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
      case VK_HOME:
      case VK_END:
        if (edit) ModelOf(*edit).MoveCaret(vk);
        break;
      default:
        // No Shift is considered: 'A' types "a", while '7', whose code is below 'A', types itself.
        if (edit && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
          ModelOf(*edit).ReplaceSelection(std::string(1, static_cast<char>(vk >= 'A' ? vk - 'A' + 'a' : vk)));
        break;
    }
  }

  Dialog& d_;
};

void ScriptedDialogView::Run(const Responder& responder) {
  ScriptedDialogDriver driver(d_);
  // What was posted during the dialog's set-up comes first, as in a running message loop.
  if (!PumpThreadMessages()) {
    // A quit taken during set-up ends the dialog before the responder is called.
    EndDialog(d_.hwnd, 0);
    return;
  }
  if (responder) {
    responder(driver);
  } else {
    driver.Key(VK_RETURN);
  }
  // Messages the responder left posted run before the close, as they may end the dialog with a
  // result of their own.
  if (!d_.ended && !PumpThreadMessages()) EndDialog(d_.hwnd, 0);
  if (!d_.ended) driver.Close();
  // The dialog procedure may let the close pass without ending the dialog; this makes sure it has
  // ended when Run returns.
  if (!d_.ended) EndDialog(d_.hwnd, 0);
}

}  // namespace

// Controls and template items are paired by index, so both lists must have the same order. Each
// view keeps a reference to its Control, which must outlive it.
std::unique_ptr<DialogView> MakeScriptedDialogView(Dialog& d) {
  for (std::size_t i = 0; i < d.controls.size(); ++i)
    d.controls[i]->view = std::make_unique<ModelControlView>(*d.controls[i], d.tpl.items[i]);
  return std::make_unique<ScriptedDialogView>(d);
}

// One cursor for the whole process, starting at 0, 0. Callers move it by writing through the
// reference, and it keeps its place from one dialog to the next.
POINT& ScriptedCursor() {
  static POINT cursor;
  return cursor;
}

}  // namespace plat::ui::detail
