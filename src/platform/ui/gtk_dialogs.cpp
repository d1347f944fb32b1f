// The GTK back end of the dialogs: a window with a fixed layout that puts every control at its
// place from the template.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/text/sjis.h"
#include "platform/ui/gtk_common.h"

namespace plat::ui::detail {
namespace {

// Builds a GTK window from a dialog template and translates between its widgets and the program's
// Win32-style dialog. The constructor makes a widget and a view for each control. From then on GTK
// signals reach static handlers that turn them into notifications and messages, while the
// program's calls go through the views to the widgets. Text is UTF-8 on the GTK side and Shift-JIS
// on the program's. Run shows the window and loops until the dialog has ended; with a responder, a
// driver feeds synthesised input to the same widgets, so its answers take the same path as a
// user's.
RECT ItemPixels(const DialogItemTemplate& item) {
  // The far edges are converted from the summed units, not from a converted width, so items that
  // touch in the template also touch in pixels, however the conversion rounds.
  return RECT{DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y), DialogUnitsToPixelsX(item.x + item.cx),
              DialogUnitsToPixelsY(item.y + item.cy)};
}

// Programmatic changes of check states send no BN_CLICKED.
struct Quiet {
  // Counts instead of setting a flag, so that when scopes nest, the end of the inner one does not
  // lift the silence of the outer one.
  explicit Quiet(int& n) : n_(n) { ++n_; }
  ~Quiet() { --n_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
  int& n_;
};

class GtkDialogView;

// One control's widget, as the Dialog code sees it. The signal handlers get a raw pointer to this
// object, so they must be disconnected before it dies; ~GtkDialogView does that.
class GtkControlView : public ControlView {
 public:
  GtkControlView(Control& c, const DialogItemTemplate& item, GtkDialogView& owner, GtkWidget* widget, GtkWidget* fixed)
      : c_(c), owner_(owner), widget_(widget), fixed_(fixed), text_(item.strText), rect_(ItemPixels(item)) {}

  std::string Text() const override;
  void SetText(const std::string& sjis) override;
  void GetSel(int& start, int& end) const override;
  void SetSel(int start, int end) override;
  // Check boxes and radio buttons are both toggle buttons in GTK; a control of another kind reads
  // as 0.
  int Check() const override {
    return GTK_IS_TOGGLE_BUTTON(widget_) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget_)) ? 1 : 0;
  }
  void SetCheck(int check) override;
  void SetEnabled(bool enabled) override { gtk_widget_set_sensitive(widget_, enabled); }
  bool IsEnabled() const override { return gtk_widget_get_sensitive(widget_); }
  void SetVisible(bool visible) override { gtk_widget_set_visible(widget_, visible); }
  void ApplyScroll() override;
  std::string Composition() const override { return preedit_; }
  RECT Rect() const override;
  void Move(const RECT& rect) override {
    // Kept because Rect answers with it until the widget is realized.
    rect_ = rect;
    gtk_fixed_move(GTK_FIXED(fixed_), widget_, rect.left, rect.top);
    gtk_widget_set_size_request(widget_, rect.Width(), rect.Height());
  }

  GtkWidget* Widget() const { return widget_; }
  // The text as the widget shows it.
  std::string ShownText() const {
    // The strings belong to the widgets and are not freed here. A check box or radio button counts
    // as a button. A widget of another kind, or a frame without a label, leaves null, which
    // becomes an empty text.
    const gchar* text = nullptr;
    if (GTK_IS_ENTRY(widget_)) {
      text = gtk_entry_get_text(GTK_ENTRY(widget_));
    } else if (GTK_IS_FRAME(widget_)) {
      text = gtk_frame_get_label(GTK_FRAME(widget_));
    } else if (GTK_IS_BUTTON(widget_)) {
      text = gtk_button_get_label(GTK_BUTTON(widget_));
    } else if (GTK_IS_LABEL(widget_)) {
      text = gtk_label_get_text(GTK_LABEL(widget_));
    }
    return Utf8ToSjisLossy(text ? text : "");
  }
  Control& Owner() const { return c_; }
  // Goes up with every "changed" signal of an edit box; Paste compares two readings to see that
  // its text has arrived.
  int Changes() const { return changes_; }
  void SetNoneRadio(GtkWidget* none) { none_ = none; }

  static void OnChanged(GtkEditable*, gpointer self);
  static void OnActivate(GtkEntry*, gpointer self);
  static void OnPreedit(GtkEntry*, gchar* preedit, gpointer self);
  static gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static void OnInsertText(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer self);
  static void OnClicked(GtkButton*, gpointer self);
  static gboolean OnChangeValue(GtkRange*, GtkScrollType scroll, gdouble value, gpointer self);
  static gboolean OnButtonEvent(GtkWidget*, GdkEventButton* ev, gpointer self);

 private:
  Control& c_;
  GtkDialogView& owner_;
  GtkWidget* widget_;
  GtkWidget* fixed_;
  GtkWidget* none_ = nullptr;  // radio buttons: the hidden member that is on when none of the group is
  std::string text_;           // the texts of controls that are not edit boxes
  // the place last asked for, in pixels inside the fixed container
  RECT rect_;
  // the input method's open composition in Shift-JIS, empty when there is none
  std::string preedit_;
  int changes_ = 0;
  // edit boxes: the id of the OnInsertText connection, needed to block that filter while text is
  // inserted from here
  gulong insertHandler_ = 0;
  friend class GtkDialogView;
};

// Holds its own reference to the window and to the hidden radio buttons, and gives them back in
// the destructor. The control views belong to the Dialog's controls and are reached through d_.
class GtkDialogView : public DialogView {
 public:
  explicit GtkDialogView(Dialog& d);
  ~GtkDialogView() override;
  GtkDialogView(const GtkDialogView&) = delete;
  GtkDialogView& operator=(const GtkDialogView&) = delete;

  void SetCaption(const std::string& sjis) override { gtk_window_set_title(GTK_WINDOW(window_), ToUtf8(sjis).c_str()); }
  void Move(int x, int y) override {
    x_ = x;
    y_ = y;
    gtk_window_move(GTK_WINDOW(window_), x, y);
  }
  void Position(int& x, int& y) const override {
    x = x_;
    y = y_;
    // Until the window is mapped, the place last given to Move is the answer; after that the
    // window manager may have put it elsewhere, so GTK is asked.
    if (gtk_widget_get_mapped(window_)) gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  }
  // Finds the control by comparing widget pointers. Null means that nothing has the focus, or a
  // widget that is no control of the template.
  Control* FocusControl() const override {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    for (const auto& c : d_.controls) {
      if (static_cast<GtkControlView&>(*c->view).Widget() == focus) return c.get();
    }
    return nullptr;
  }
  void SetFocusControl(Control* c) override {
    if (c) {
      gtk_widget_grab_focus(static_cast<GtkControlView&>(*c->view).Widget());
    } else {
      gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
    }
  }
  void Run(const Responder& responder) override;

  Dialog& D() const { return d_; }
  GtkWidget* Window() const { return window_; }
  int& Quietness() { return quiet_; }

 private:
  static gboolean OnKey(GtkWidget*, GdkEventKey* ev, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus* ev, gpointer self);
  GtkWidget* MakeWidget(Control& c, const DialogItemTemplate& item, std::map<int, GtkWidget*>& groups);

  Dialog& d_;
  GtkWidget* window_;
  GtkWidget* fixed_;
  // in no container, so destroying the window does not reach them
  std::vector<GtkWidget*> noneRadios_;
  int x_ = 0;
  int y_ = 0;
  // above zero while the program itself changes a check state; OnClicked then stays silent
  int quiet_ = 0;
  bool driven_ = false;  // a responder answers: the display's own focus changes are ignored
};

// Plays the user for a responder. Input goes in as synthesised events and answers are read back
// from the widgets. An id that no control has does nothing and reads as empty, false or zero.
class GtkDialogDriver : public DialogDriver {
 public:
  explicit GtkDialogDriver(GtkDialogView& view) : v_(view) {}
  ModalKind Kind() const override { return ModalKind::Dialog; }
  // What GTK shows, in Shift-JIS.
  std::string Caption() const override {
    const gchar* title = gtk_window_get_title(GTK_WINDOW(v_.Window()));
    return Utf8ToSjisLossy(title ? title : "");
  }
  HWND DialogWindow() const override { return v_.D().hwnd; }
  void Click(int id) override {
    if (const GtkControlView* c = View(id)) ClickButton(c->Widget());
  }
  void Close() override { SendDelete(v_.Window()); }
  void Key(int vk) override {
    TapKey(v_.Window(), KeyvalFromVk(vk), static_cast<GdkModifierType>(0));
    // Lets the effects of the key, posted messages included, happen before the responder goes on.
    SettleGtk();
  }
  void Type(std::string_view sjis) override { TypeText(v_.Window(), ToUtf8(std::string(sjis))); }
  void Compose(std::string_view sjis) override {
    const std::string utf8 = ToUtf8(std::string(sjis));
    // One composition holds one character, so the rest of a longer text is not used.
    if (!utf8.empty()) ComposeCharacter(v_.Window(), g_utf8_get_char(utf8.c_str()));
    SettleGtk();
  }
  void Paste(std::string_view sjis) override;
  std::string Text(int id) const override { return View(id) ? View(id)->ShownText() : std::string(); }
  bool IsChecked(int id) const override { return View(id) && View(id)->Check() != 0; }
  bool IsEnabled(int id) const override { return View(id) && View(id)->IsEnabled(); }
  int FocusId() const override {
    const Control* c = v_.FocusControl();
    return c ? c->id : 0;
  }
  std::pair<int, int> Selection(int id) const override {
    int start = 0;
    int end = 0;
    if (const GtkControlView* c = View(id)) c->GetSel(start, end);
    return {start, end};
  }
  int DefaultId() const override {
    GtkWidget* def = gtk_window_get_default_widget(GTK_WINDOW(v_.Window()));
    for (const auto& c : v_.D().controls) {
      if (static_cast<GtkControlView&>(*c->view).Widget() == def) return c->id;
    }
    return 0;
  }
  RECT ItemRect(int id) const override {
    // Id 0 stands for the dialog itself. Its rectangle comes from GetWindowRect, while a control's
    // is relative to the fixed container.
    if (id == 0) {
      RECT r;
      GetWindowRect(v_.D().hwnd, &r);
      return r;
    }
    return View(id) ? View(id)->Rect() : RECT{};
  }

 private:
  GtkControlView* View(int id) const {
    const Control* c = v_.D().Find(id);
    // The cast holds because the constructor of GtkDialogView gives each control a GtkControlView.
    return c ? static_cast<GtkControlView*>(c->view.get()) : nullptr;
  }
  GtkDialogView& v_;
};

// GtkControlView

std::string GtkControlView::Text() const {
  // The user can change an edit box, so its widget has the current text. Other controls change
  // through SetText alone, and text_ returns their Shift-JIS without a trip through UTF-8.
  if (c_.IsEdit()) return Utf8ToSjisLossy(gtk_entry_get_text(GTK_ENTRY(widget_)));
  return text_;
}

void GtkControlView::SetText(const std::string& sjis) {
  if (c_.IsEdit()) {
    const std::string utf8 = ToUtf8(sjis);
    // Setting the same text again does nothing: no EN_UPDATE goes out and the cursor stays where
    // it is.
    if (utf8 != gtk_entry_get_text(GTK_ENTRY(widget_))) {
      // The program's text is not filtered as typed text is. "changed" stays connected, so the
      // dialog still gets EN_UPDATE.
      g_signal_handler_block(widget_, insertHandler_);
      gtk_entry_set_text(GTK_ENTRY(widget_), utf8.c_str());
      g_signal_handler_unblock(widget_, insertHandler_);
    }
    return;
  }
  text_ = sjis;
  const std::string utf8 = ToUtf8(sjis);
  if (GTK_IS_FRAME(widget_)) {
    gtk_frame_set_label(GTK_FRAME(widget_), utf8.c_str());
  } else if (GTK_IS_BUTTON(widget_)) {
    gtk_button_set_label(GTK_BUTTON(widget_), utf8.c_str());
  } else if (GTK_IS_LABEL(widget_)) {
    gtk_label_set_text(GTK_LABEL(widget_), utf8.c_str());
  }
}

// GTK counts characters, the program counts Shift-JIS bytes. In "aあb" the characters start at
// bytes 0, 1 and 3, so the GTK selection 1 to 2, which is あ, is returned as 1 to 3.
void GtkControlView::GetSel(int& start, int& end) const {
  start = end = 0;
  if (!c_.IsEdit()) return;
  gint s = 0;
  gint e = 0;
  // Without a selection both ends are the cursor's position.
  if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(widget_), &s, &e)) s = e = gtk_editable_get_position(GTK_EDITABLE(widget_));
  const std::vector<int> starts = SjisCharStarts(Text());
  // A position past the table takes its last entry; the table must not be empty.
  const auto at = [&](gint i) { return starts[static_cast<std::size_t>(std::clamp<gint>(i, 0, static_cast<gint>(starts.size()) - 1))]; };
  start = at(std::min(s, e));
  end = at(std::max(s, e));
}

void GtkControlView::SetSel(int start, int end) {
  if (!c_.IsEdit()) return;
  const std::vector<int> starts = SjisCharStarts(Text());
  // Finds the last character that starts at or before the offset. With starts 0, 1 and 3, offset 2
  // lies inside the second character: upper_bound stops at index 2, and one less gives 1.
  const auto index = [&](int offset) {
    return static_cast<gint>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  };
  // A negative offset gives index -1. It is raised to 0 because GTK takes a negative end as the
  // end of the text.
  gtk_editable_select_region(GTK_EDITABLE(widget_), std::max(index(start), 0), std::max(index(end), 0));
}

void GtkControlView::SetCheck(int check) {
  if (!GTK_IS_TOGGLE_BUTTON(widget_)) return;
  // GTK emits "clicked" for a change made by gtk_toggle_button_set_active too; this keeps
  // OnClicked from reporting it.
  const Quiet quiet(owner_.Quietness());
  if (check) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget_), TRUE);
  } else if (none_) {
    // The active member of a GTK radio group cannot simply be turned off, another one has to go
    // on: the hidden one. If this button is already off nothing is done, as turning the hidden one
    // on would clear whichever member is on.
    if (Check()) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(none_), TRUE);
  } else {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget_), FALSE);
  }
}

void GtkControlView::ApplyScroll() {
  if (!GTK_IS_RANGE(widget_)) return;
  const SCROLLINFO& s = c_.scroll;
  GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(widget_));
  // nMax is the last position, while GTK's upper bound lies behind the last page. A range of 0 to
  // 99 with a page of 10 gives an upper bound of 100 and a highest value of 100 - 10 = 90. The
  // page step is at least 1, also when nPage is 0.
  gtk_adjustment_configure(adj, s.nPos, s.nMin, s.nMax + 1, 1, std::max<UINT>(s.nPage, 1), s.nPage);
}

RECT GtkControlView::Rect() const {
  // There is no allocation to measure before the widget is realized. Afterwards the real size
  // counts, which can exceed the requested one when GTK needs more room.
  if (!gtk_widget_get_realized(widget_)) return rect_;
  gint x = 0;
  gint y = 0;
  if (!gtk_widget_translate_coordinates(widget_, fixed_, 0, 0, &x, &y)) return rect_;
  return RECT{x, y, x + gtk_widget_get_allocated_width(widget_), y + gtk_widget_get_allocated_height(widget_)};
}

void GtkControlView::OnChanged(GtkEditable*, gpointer self) {
  auto* me = static_cast<GtkControlView*>(self);
  // Counted before the notification, so the program's handler already runs with the new count.
  // SetText ends up here as well as typing.
  ++me->changes_;
  me->c_.dialog->Notify(me->c_, EN_UPDATE);
}

// Enter in an edit box arrives here and not through OnKey, so the input method can first use the
// key to confirm a composition.
void GtkControlView::OnActivate(GtkEntry*, gpointer self) { static_cast<GtkControlView*>(self)->c_.dialog->PressEnter(); }

void GtkControlView::OnPreedit(GtkEntry*, gchar* preedit, gpointer self) {
  static_cast<GtkControlView*>(self)->preedit_ = Utf8ToSjisLossy(preedit ? preedit : "");
}

gboolean GtkControlView::OnFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  auto* me = static_cast<GtkControlView*>(self);
  me->c_.dialog->Notify(me->c_, EN_KILLFOCUS);
  // GTK's own handling of the lost focus must still run.
  return FALSE;
}

// Characters that Shift-JIS cannot write never enter the text.
void GtkControlView::OnInsertText(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer self) {
  auto* me = static_cast<GtkControlView*>(self);
  // A negative length means that the text ends at its zero byte; otherwise the length counts
  // bytes, not characters.
  const std::string in(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
  std::string kept;
  for (const char* p = in.c_str(); *p; p = g_utf8_next_char(p)) {
    const std::string one(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    // Control characters go too, such as the line breaks of a pasted text.
    if (static_cast<unsigned char>(one[0]) >= 0x20 && Utf8ToSjis(one)) kept += one;
  }
  // Nothing was dropped, so GTK inserts the text itself.
  if (kept == in) return;
  // The insertion below emits the same signal again; without the block this handler would call
  // itself. The call also moves *position behind the kept text.
  g_signal_handler_block(editable, me->insertHandler_);
  if (!kept.empty()) gtk_editable_insert_text(editable, kept.c_str(), static_cast<gint>(kept.size()), position);
  g_signal_handler_unblock(editable, me->insertHandler_);
  // Ends the original insertion. Without this the unfiltered text would go in after the kept one.
  g_signal_stop_emission_by_name(editable, "insert-text");
}

void GtkControlView::OnClicked(GtkButton*, gpointer self) {
  auto* me = static_cast<GtkControlView*>(self);
  if (me->owner_.Quietness() > 0) return;
  if (me->c_.IsRadio() && !me->Check()) return;  // the member of the group that went off
  me->c_.dialog->Notify(me->c_, BN_CLICKED);
}

gboolean GtkControlView::OnChangeValue(GtkRange*, GtkScrollType scroll, gdouble value, gpointer self) {
  auto* me = static_cast<GtkControlView*>(self);
  WORD code = SB_ENDSCROLL;
  switch (scroll) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT: code = SB_LINEUP; break;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT: code = SB_LINEDOWN; break;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT: code = SB_PAGEUP; break;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT: code = SB_PAGEDOWN; break;
    case GTK_SCROLL_START: code = SB_TOP; break;
    case GTK_SCROLL_END: code = SB_BOTTOM; break;
    case GTK_SCROLL_JUMP: code = SB_THUMBTRACK; break;
    default: break;
  }
  // Scroll types without a Win32 code are swallowed and send nothing.
  if (code == SB_ENDSCROLL) return TRUE;
  const int pos = static_cast<int>(value);
  // The full position is stored before the message goes out, because the message has just 16 bits
  // for it: 70000 would arrive there as 4464.
  me->c_.scroll.nTrackPos = pos;
  const UINT msg = (me->c_.style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  const WORD thumb = code == SB_THUMBTRACK ? static_cast<WORD>(pos) : 0;
  // Sent to the dialog, with the bar's handle telling which bar it was. The program's handler runs
  // before this returns.
  SendMessage(me->c_.dialog->hwnd, msg, MAKEWPARAM(code, thumb), LParamFromHwnd(me->c_.hwnd));
  return TRUE;  // the bar moves only when the program sets its position
}

gboolean GtkControlView::OnButtonEvent(GtkWidget*, GdkEventButton* ev, gpointer self) {
  // Other buttons are left to GTK, which turns them into drags and steps of the bar.
  if (ev->button != 3) return FALSE;
  auto* me = static_cast<GtkControlView*>(self);
  const UINT msg = ev->type == GDK_BUTTON_RELEASE ? WM_RBUTTONUP : WM_RBUTTONDOWN;
  const LPARAM at = MAKELPARAM(static_cast<WORD>(ev->x), static_cast<WORD>(ev->y));
  SendMessage(me->c_.hwnd, msg, 0, at);
  return TRUE;
}

// GtkDialogView

GtkDialogView::GtkDialogView(Dialog& d) : d_(d) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // With a reference of its own the pointer stays valid even after gtk_widget_destroy, until the
  // destructor drops it.
  g_object_ref_sink(window_);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_style_context_add_class(gtk_widget_get_style_context(window_), "qm-dialog");
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_modal(w, TRUE);
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_keep_above(w, TRUE);
  // WS_CAPTION consists of two bits. Comparing with the whole mask keeps a window that has just
  // one of them, such as WS_BORDER, without a title bar.
  gtk_window_set_decorated(w, (d.style & WS_CAPTION) == WS_CAPTION);
  if (GtkWindow* parent = TopDialogWindow()) gtk_window_set_transient_for(w, parent);
  gtk_window_set_title(w, ToUtf8(d.caption).c_str());
  fixed_ = gtk_fixed_new();
  gtk_widget_set_size_request(fixed_, d.width, d.height);
  gtk_container_add(GTK_CONTAINER(window_), fixed_);

  // The hidden radio button of each group, by group number; MakeWidget fills it, and it is needed
  // during construction only.
  std::map<int, GtkWidget*> groups;
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    Control& c = *d.controls[i];
    // Controls and template items run in parallel, so index i must mean the same control in both.
    const DialogItemTemplate& item = d.tpl.items[i];
    GtkWidget* widget = MakeWidget(c, item, groups);
    const RECT r = ItemPixels(item);
    gtk_widget_set_size_request(widget, r.Width(), r.Height());
    gtk_fixed_put(GTK_FIXED(fixed_), widget, r.left, r.top);
    if (item.style & WS_DISABLED) gtk_widget_set_sensitive(widget, FALSE);
    auto view = std::make_unique<GtkControlView>(c, item, *this, widget, fixed_);
    GtkControlView* v = view.get();
    // The handlers are connected after MakeWidget has set the first text, so that text is not
    // filtered and sends no EN_UPDATE.
    if (c.IsEdit()) {
      g_signal_connect(widget, "changed", G_CALLBACK(GtkControlView::OnChanged), v);
      g_signal_connect(widget, "activate", G_CALLBACK(GtkControlView::OnActivate), v);
      g_signal_connect(widget, "preedit-changed", G_CALLBACK(GtkControlView::OnPreedit), v);
      g_signal_connect(widget, "focus-out-event", G_CALLBACK(GtkControlView::OnFocusOut), v);
      v->insertHandler_ = g_signal_connect(widget, "insert-text", G_CALLBACK(GtkControlView::OnInsertText), v);
    } else if (c.IsPushButton() || c.IsCheckBox() || c.IsRadio()) {
      g_signal_connect(widget, "clicked", G_CALLBACK(GtkControlView::OnClicked), v);
      // MakeWidget has just filled this entry for the button's group.
      if (c.IsRadio()) v->SetNoneRadio(groups[c.group]);
    } else if (c.IsScrollBar()) {
      g_signal_connect(widget, "change-value", G_CALLBACK(GtkControlView::OnChangeValue), v);
      g_signal_connect(widget, "button-press-event", G_CALLBACK(GtkControlView::OnButtonEvent), v);
      g_signal_connect(widget, "button-release-event", G_CALLBACK(GtkControlView::OnButtonEvent), v);
    }
    // The object itself does not move, so the pointer v given to the handlers stays valid.
    c.view = std::move(view);
    if (c.IsScrollBar()) c.view->ApplyScroll();
  }
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(OnFocusOut), this);

  RECT area;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
  // Centres the dialog in the work area, which need not start at 0. From 0 to 1920 with a width of
  // 400, x is (0 + 1920 - 400) / 2 = 760.
  Move((area.left + area.right - d.width) / 2, (area.top + area.bottom - d.height) / 2);
}

GtkDialogView::~GtkDialogView() {
  // Handlers go first: destroying the window can emit signals, and these would reach an object
  // that is being taken down.
  g_signal_handlers_disconnect_by_data(window_, this);
  for (const auto& c : d_.controls) {
    if (c->view) g_signal_handlers_disconnect_by_data(static_cast<GtkControlView&>(*c->view).Widget(), c->view.get());
  }
  // Destroys the widgets inside the window as well; the line after it returns the reference taken
  // in the constructor.
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  for (GtkWidget* none : noneRadios_) {
    gtk_widget_destroy(none);
    g_object_unref(none);
  }
}

GtkWidget* GtkDialogView::MakeWidget(Control& c, const DialogItemTemplate& item, std::map<int, GtkWidget*>& groups) {
  const std::string text = ToUtf8(item.strText);
  switch (item.cls) {
    case DialogItemClass::Edit: {
      GtkWidget* entry = gtk_entry_new();
      // An entry's default width would otherwise be a lower bound, and a narrow box could not have
      // the size its template gives.
      gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
      gtk_entry_set_has_frame(GTK_ENTRY(entry), (item.style & WS_BORDER) != 0);
      gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
      return entry;
    }
    case DialogItemClass::ScrollBar: {
      const bool vertical = (item.style & SBS_VERT) != 0;
      return gtk_scrollbar_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
    }
    case DialogItemClass::Static: {
      // The drawing area shows no text; the item's text lives on in text_ alone.
      if ((item.style & SS_TYPEMASK) == SS_BITMAP) return gtk_drawing_area_new();
      GtkWidget* label = gtk_label_new(text.c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
      gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
      gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
      gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
      return label;
    }
    case DialogItemClass::Button: break;
  }
  switch (c.ButtonKind()) {
    case BS_GROUPBOX: return gtk_frame_new(text.c_str());
    case BS_AUTOCHECKBOX: {
      GtkWidget* check = gtk_check_button_new_with_label(text.c_str());
      gtk_widget_set_can_focus(check, (item.style & WS_TABSTOP) != 0);
      return check;
    }
    case BS_AUTORADIOBUTTON: {
      // A reference into the map, so the button made below is also what the constructor hands to
      // SetNoneRadio.
      GtkWidget*& none = groups[c.group];
      if (!none) {  // first of its group: the hidden member starts on, so no visible one is
        none = gtk_radio_button_new(nullptr);
        g_object_ref_sink(none);
        noneRadios_.push_back(none);
      }
      // Joins the hidden button's group, which makes GTK keep exactly one member on, and joins it
      // switched off.
      GtkWidget* radio = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none), text.c_str());
      gtk_widget_set_can_focus(radio, (item.style & WS_TABSTOP) != 0);
      return radio;
    }
    default: {
      GtkWidget* button = gtk_button_new_with_label(text.c_str());
      gtk_widget_set_can_focus(button, (item.style & WS_TABSTOP) != 0);
      if (c.ButtonKind() == BS_DEFPUSHBUTTON) {
        // GTK accepts just a widget with this flag as the window's default, so it has to be set
        // first.
        gtk_widget_set_can_default(button, TRUE);
        gtk_window_set_default(GTK_WINDOW(window_), button);
      }
      return button;
    }
  }
}

gboolean GtkDialogView::OnKey(GtkWidget*, GdkEventKey* ev, gpointer self) {
  auto* me = static_cast<GtkDialogView*>(self);
  const int vk = VkFromKeyval(ev->keyval);
  const bool down = ev->type == GDK_KEY_PRESS;
  // The hook sees presses and releases before anything else, even when an edit box has the focus.
  // A key it takes goes no further; one without a virtual key code skips it.
  if (vk && KeyThroughHook(vk, down)) return TRUE;
  // Releases do nothing more here, and a dialog that has ended takes no further commands.
  if (!down || me->d_.ended) return FALSE;
  const Control* focus = me->FocusControl();
  if (focus && focus->IsEdit()) return FALSE;  // the edit box and its input method; Enter: OnActivate
  if (vk == VK_RETURN) {
    me->d_.PressEnter();
    return TRUE;
  }
  if (vk == VK_ESCAPE) {
    me->d_.PressEscape();
    return TRUE;
  }
  // Tab, the space bar, arrows and the rest are left to GTK.
  return FALSE;
}

// While a responder drives the dialog, other clients of the display (which move the pointer and
// with it the keyboard focus) do not take the focus away from it.
gboolean GtkDialogView::OnFocusOut(GtkWidget*, GdkEventFocus* ev, gpointer self) {
  // TRUE stops GTK's handler, so the window still counts as focused. Events marked send_event do
  // not come from the display and pass.
  return static_cast<GtkDialogView*>(self)->driven_ && !ev->send_event;
}

gboolean GtkDialogView::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkDialogView*>(self)->d_.Close();
  // Keeps GTK from destroying the window; whether the dialog ends is up to Close.
  return TRUE;
}

void GtkDialogView::Run(const Responder& responder) {
  gtk_widget_show_all(window_);
  // Held in this scope because the call it schedules uses this view.
  std::unique_ptr<AfterMap> answer;
  if (responder) {
    answer = std::make_unique<AfterMap>(window_, [this, responder] {
      // Set before the responder starts, so a focus change by the display cannot get between its
      // keys.
      driven_ = true;
      SendFocusIn(window_);
      // The responder runs inside the loop below, called from GTK's main loop, so it can end the
      // dialog that is running.
      GtkDialogDriver driver(*this);
      responder(driver);
    });
  }
  // WM_QUIT ended the loop while the dialog was still open: it is ended with result 0.
  if (!RunGtkModal([this] { return d_.ended; })) EndDialog(d_.hwnd, 0);
  // Cancels the responder's call if the dialog ended before it was made.
  answer.reset();
  // Hidden, not destroyed: the texts and check states can still be read until the destructor runs.
  gtk_widget_hide(window_);
}

void GtkDialogDriver::Paste(std::string_view sjis) {
  const Control* focus = v_.FocusControl();
  // Without an edit box in focus no change would ever come, and the wait below would run to its
  // limit.
  if (!focus || !focus->IsEdit()) return;
  const auto& view = static_cast<const GtkControlView&>(*focus->view);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  const std::string utf8 = ToUtf8(std::string(sjis));
  gtk_clipboard_set_text(clipboard, utf8.c_str(), -1);
  // Read before the key is sent, so a change that comes during TapKey counts too.
  const int before = view.Changes();
  TapKey(v_.Window(), GDK_KEY_v, GDK_CONTROL_MASK);
  // The clipboard answers through the display: wait (boundedly) for the text to arrive.
  for (int i = 0; i < 1000 && view.Changes() == before; ++i) {
    SettleGtk();
    if (view.Changes() == before) g_usleep(1000);
  }
  // The text is in; this handles what its arrival has set off.
  SettleGtk();
}

}  // namespace

// The constructor reads the controls and the template items of `d`, so both must be filled by now.
std::unique_ptr<DialogView> MakeGtkDialogView(Dialog& d) { return std::make_unique<GtkDialogView>(d); }

GtkWindow* TopDialogWindow() {
  const std::vector<Dialog*>& running = RunningDialogs();
  // The innermost dialog is the last in the list. One without a view yet, or with a view of
  // another kind, fails the cast and is passed over.
  for (auto it = running.rbegin(); it != running.rend(); ++it) {
    if (auto* view = dynamic_cast<GtkDialogView*>((*it)->view.get())) return GTK_WINDOW(view->Window());
  }
  return nullptr;
}

}  // namespace plat::ui::detail
