/*
 * Starts GTK, runs modal loops beside the thread's own message queue and feeds windows made-up
 * input that GTK handles like real input. Events are built by NewEvent and handed over by
 * Dispatch; typing, clicking, closing and focusing then call SettleGtk to work off what they set
 * in motion, while SendKey and TapKey leave that to the caller. The rest translates key codes and
 * measures the screen. GtkInit has to succeed before the calls that touch widgets or the display.
 */
#include "platform/ui/gtk_common.h"

#include <clocale>
#include <cstdio>
#include <utility>
#include "platform/input/keyboard.h"
#include "platform/text/sjis.h"

namespace plat::ui::detail {
namespace {

// The dialogs' look: the 9-point Gothic face of the templates (IPA PGothic stands in for it) and
// controls no larger than their places.
constexpr const char* kDialogCss =
    ".qm-dialog, .qm-dialog * { font-family: \"IPAPGothic\", \"IPA PGothic\", sans-serif; font-size: 9pt; }\n"
    ".qm-dialog entry { min-height: 0; min-width: 0; padding: 0 2px; }\n"
    ".qm-dialog button { min-height: 0; min-width: 0; padding: 0 2px; }\n"
    ".qm-dialog checkbutton, .qm-dialog radiobutton { min-height: 0; padding: 0; }\n"
    ".qm-dialog check, .qm-dialog radio { min-height: 12px; min-width: 12px; margin: 0 4px 0 0; }\n"
    ".qm-dialog scrollbar slider { min-width: 6px; min-height: 6px; }\n";

// Has no work of its own; its firing is what makes the blocking iteration in RunGtkModal return.
gboolean Tick(gpointer) { return G_SOURCE_CONTINUE; }

GdkDevice* Keyboard() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_keyboard(seat) : nullptr;
}

GdkDevice* Pointer() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// The event holds its own reference to the window, which gdk_event_free gives back in Dispatch.
GdkEvent* NewEvent(GdkEventType type, GdkWindow* window, GdkDevice* device) {
  GdkEvent* ev = gdk_event_new(type);
  reinterpret_cast<GdkEventAny*>(ev)->window = GDK_WINDOW(g_object_ref(window));
  reinterpret_cast<GdkEventAny*>(ev)->send_event = TRUE;
  if (device) gdk_event_set_device(ev, device);
  return ev;
}

// Takes over the event. The handlers run before this returns, so widgets may have changed or gone
// by then.
void Dispatch(GdkEvent* ev) {
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

}  // namespace

bool GtkInit() {
  // Only the character type (which input methods need) and the toolkit's own messages follow the
  // user's locale; numbers, times and the rest of the program stay in the C locale.
  gtk_disable_setlocale();
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kDialogCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  return true;
}

std::string ToUtf8(const std::string& sjis) { return SjisToUtf8Lossy(sjis); }

bool RunGtkModal(const std::function<bool()>& done) {
  // Wakes the loop often enough to serve the thread's messages, which GTK does not see.
  const guint tick = g_timeout_add(2, Tick, nullptr);
  bool ok = true;
  while (!done()) {
    // Blocks until a source is ready, which the timer keeps to about 2 ms.
    g_main_context_iteration(nullptr, TRUE);
    // Asked again before the pump, so that a box answered in this iteration does not go on to
    // handle messages.
    if (done()) break;
    if (!PumpThreadMessages()) {
      ok = false;
      break;
    }
    RunModalPump();
  }
  g_source_remove(tick);
  return ok;
}

void SettleGtk() {
  // The count stops a source that is always ready from holding the caller here; no round blocks,
  // and work left after 200 of them waits for the main loop.
  for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  PumpThreadMessages();
}

// Runs fn once from the main loop, never from this constructor: a mapped window needs only an idle
// call, another one is first waited for. The object must stay alive until then, and its destructor
// withdraws whatever is still pending.
AfterMap::AfterMap(GtkWidget* window, std::function<void()> fn) : m_pWindow(window), m_fn(std::move(fn)) {
  if (gtk_widget_get_mapped(window)) {
    m_nIdle = g_idle_add(OnIdle, this);
  } else {
    m_nHandler = g_signal_connect(window, "map-event", G_CALLBACK(OnMap), this);
  }
}

AfterMap::~AfterMap() {
  if (m_nHandler) g_signal_handler_disconnect(m_pWindow, m_nHandler);
  if (m_nIdle) g_source_remove(m_nIdle);
}

gboolean AfterMap::OnMap(GtkWidget*, GdkEvent*, gpointer self) {
  auto* me = static_cast<AfterMap*>(self);
  g_signal_handler_disconnect(me->m_pWindow, me->m_nHandler);
  me->m_nHandler = 0;
  if (!me->m_nIdle) me->m_nIdle = g_idle_add(OnIdle, me);
  return FALSE;
}

gboolean AfterMap::OnIdle(gpointer self) {
  auto* me = static_cast<AfterMap*>(self);
  // Cleared first because returning G_SOURCE_REMOVE drops this source, and the destructor must not
  // remove the same id again.
  me->m_nIdle = 0;
  // Let the window get its size and focus first.
  SettleGtk();
  // m_fn is emptied before the call, so a nested loop inside it finds nothing to run twice, and
  // the object is not used afterwards.
  if (me->m_fn) std::exchange(me->m_fn, {})();
  return G_SOURCE_REMOVE;
}

// Both cases of a letter give one code: GDK_KEY_c and GDK_KEY_C give 'A' + 2, which is 'C'. The
// keypad keys listed share the code of their main key, and 0 means no counterpart here.
int VkFromKeyval(guint keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return static_cast<int>('A' + (keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return static_cast<int>('A' + (keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<int>('0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return static_cast<int>(VK_F1 + (keyval - GDK_KEY_F1));
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return VK_RETURN;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return VK_SPACE;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return VK_INSERT;
    default: return 0;
  }
}

// Goes back to the unshifted key: 'C' gives GDK_KEY_c, and Shift has to be told through the
// modifier state. A code outside the table gives GDK_KEY_VoidSymbol.
guint KeyvalFromVk(int vk) {
  if (vk >= 'A' && vk <= 'Z') return GDK_KEY_a + static_cast<guint>(vk - 'A');
  if (vk >= '0' && vk <= '9') return GDK_KEY_0 + static_cast<guint>(vk - '0');
  if (vk >= VK_F1 && vk < VK_F1 + 12) return GDK_KEY_F1 + static_cast<guint>(vk - VK_F1);
  switch (vk) {
    case VK_RETURN: return GDK_KEY_Return;
    case VK_TAB: return GDK_KEY_Tab;
    case VK_BACK: return GDK_KEY_BackSpace;
    case VK_ESCAPE: return GDK_KEY_Escape;
    case VK_SPACE: return GDK_KEY_space;
    case VK_LEFT: return GDK_KEY_Left;
    case VK_UP: return GDK_KEY_Up;
    case VK_RIGHT: return GDK_KEY_Right;
    case VK_DOWN: return GDK_KEY_Down;
    case VK_HOME: return GDK_KEY_Home;
    case VK_END: return GDK_KEY_End;
    case VK_PRIOR: return GDK_KEY_Page_Up;
    case VK_NEXT: return GDK_KEY_Page_Down;
    case VK_DELETE: return GDK_KEY_Delete;
    case VK_INSERT: return GDK_KEY_Insert;
    default: return GDK_KEY_VoidSymbol;
  }
}

// Sends one press or release to the toplevel, which passes it on to the focused widget. The state
// holds the modifiers down before this event. A window not yet realized gets nothing.
void SendKey(GtkWidget* toplevel, guint keyval, GdkModifierType state, bool press) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window) return;
  GdkEvent* ev = NewEvent(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE, window, Keyboard());
  GdkEventKey& key = ev->key;
  key.time = GDK_CURRENT_TIME;
  key.state = state;
  key.keyval = keyval;
  // On the heap because gdk_event_free frees it with the event.
  key.string = g_strdup("");
  key.length = 0;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  // Takes the first key listed for the symbol in the keymap; when there is none, keycode and group
  // stay 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) && n > 0) {
    key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  Dispatch(ev);
}

void TapKey(GtkWidget* toplevel, guint keyval, GdkModifierType state) {
  SendKey(toplevel, keyval, state, true);
  SendKey(toplevel, keyval, state, false);
}

// Uses GTK's Unicode entry, Ctrl+Shift+U and then the code in hex: U+3042 is typed as 3, 0, 4, 2.
// The composition is left open, so the caller decides whether to confirm it.
void ComposeCharacter(GtkWidget* toplevel, gunichar c) {
  const auto ctrl = GDK_CONTROL_MASK;
  const auto both = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  SendKey(toplevel, GDK_KEY_Control_L, static_cast<GdkModifierType>(0), true);
  SendKey(toplevel, GDK_KEY_Shift_L, ctrl, true);
  TapKey(toplevel, GDK_KEY_U, both);
  SendKey(toplevel, GDK_KEY_Shift_L, both, false);
  SendKey(toplevel, GDK_KEY_Control_L, ctrl, false);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c));
  for (const char* p = hex; *p; ++p) TapKey(toplevel, gdk_unicode_to_keyval(static_cast<guint32>(*p)), static_cast<GdkModifierType>(0));
}

void TypeText(GtkWidget* toplevel, const std::string& utf8) {
  for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c >= 0x20 && c < 0x7F) {
      const bool upper = c >= 'A' && c <= 'Z';
      const guint keyval = gdk_unicode_to_keyval(c);
      if (upper) SendKey(toplevel, GDK_KEY_Shift_L, static_cast<GdkModifierType>(0), true);
      TapKey(toplevel, keyval, upper ? GDK_SHIFT_MASK : static_cast<GdkModifierType>(0));
      if (upper) SendKey(toplevel, GDK_KEY_Shift_L, GDK_SHIFT_MASK, false);
    } else {
      ComposeCharacter(toplevel, c);
      TapKey(toplevel, GDK_KEY_Return, static_cast<GdkModifierType>(0));
    }
    SettleGtk();
  }
}

void ClickButton(GtkWidget* button) {
  if (!GTK_IS_BUTTON(button)) return;
  GdkWindow* window = gtk_button_get_event_window(GTK_BUTTON(button));
  if (!window) return;
  // The enter event comes first since a button counts a release as a click only with the pointer
  // inside it.
  GdkEvent* enter = NewEvent(GDK_ENTER_NOTIFY, window, Pointer());
  enter->crossing.time = GDK_CURRENT_TIME;
  enter->crossing.x = 2;
  enter->crossing.y = 2;
  enter->crossing.mode = GDK_CROSSING_NORMAL;
  enter->crossing.detail = GDK_NOTIFY_ANCESTOR;
  Dispatch(enter);
  for (const bool press : {true, false}) {
    GdkEvent* ev = NewEvent(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE, window, Pointer());
    ev->button.time = GDK_CURRENT_TIME;
    ev->button.x = 2;
    ev->button.y = 2;
    ev->button.button = 1;
    // The state describes the time before the event: no button at the press, button 1 held at the
    // release.
    ev->button.state = press ? static_cast<GdkModifierType>(0) : GDK_BUTTON1_MASK;
    Dispatch(ev);
  }
  SettleGtk();
}

// Asks as the close box would: a delete-event handler that returns TRUE keeps the window,
// otherwise GTK destroys it.
void SendDelete(GtkWidget* toplevel) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window) return;
  Dispatch(NewEvent(GDK_DELETE, window, nullptr));
  SettleGtk();
}

void SendFocusIn(GtkWidget* toplevel) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window) return;
  GdkEvent* ev = NewEvent(GDK_FOCUS_CHANGE, window, Keyboard());
  ev->focus_change.in = TRUE;
  Dispatch(ev);
  SettleGtk();
}

void GtkWarpPointer(int x, int y) {
  if (GdkDevice* pointer = Pointer()) gdk_device_warp(pointer, gdk_screen_get_default(), x, y);
}

bool GtkWorkArea(RECT* rect) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return false;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  *rect = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
  return true;
}

int GtkScrollBarWidth() {
  // Measured once from a throwaway bar and kept for later calls, so a theme changed afterwards has
  // no effect.
  static int width = [] {
    GtkWidget* bar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
    // Sinking turns the floating reference into one owned here, so the bar outlives
    // gtk_widget_destroy until the unref.
    g_object_ref_sink(bar);
    gint minimum = 0;
    gint natural = 0;
    gtk_widget_get_preferred_width(bar, &minimum, &natural);
    gtk_widget_destroy(bar);
    g_object_unref(bar);
    return natural > 0 ? natural : 17;
  }();
  return width;
}

}  // namespace plat::ui::detail
