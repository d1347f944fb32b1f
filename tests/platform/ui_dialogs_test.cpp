// Dialogs from templates in scripted mode: notifications, control messages, groups, keys.
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <vector>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/toolkit.h"

namespace plat {
namespace {

using ui::DialogDriver;
using ui::ScopedResponder;

constexpr int kEdit = 10;
constexpr int kRadioA = 20;
constexpr int kRadioB = 21;
constexpr int kRadioC = 22;  // starts a group of its own
constexpr int kCheck = 30;
constexpr int kDefault = 40;
constexpr int kPlain = 41;
constexpr UINT kMsgPosted = WM_APP + 7;

// kRadioA and kRadioB form one group because the next WS_GROUP is on kRadioC. The group test
// depends on that flag and on the order of the items.
DialogTemplate TestTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 200;
  t.cy = 100;
  t.strCaption = "試験";
  t.items = {
      {DialogItemClass::Edit, kEdit, "初め", 5, 5, 60, 12, WS_BORDER | WS_TABSTOP},
      {DialogItemClass::Button, kRadioA, "A", 5, 20, 40, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},
      {DialogItemClass::Button, kRadioB, "B", 50, 20, 40, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},
      {DialogItemClass::Button, kRadioC, "C", 95, 20, 40, 10, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP},
      {DialogItemClass::Button, kCheck, "check", 5, 35, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
      {DialogItemClass::Button, kDefault, "OK", 5, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {DialogItemClass::Button, kPlain, "Other", 60, 60, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

// The defaulted comparison lets a test compare a whole vector of events, so order and number are
// checked along with the content.
struct Event {
  UINT msg;
  int id;
  int code;
  friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& e, std::ostream* os) { *os << "{msg " << e.msg << ", id " << e.id << ", code " << e.code << "}"; }

// The dialog procedure of the tests: records the notifications; the script runs in WM_INITDIALOG.
struct Recorder {
  std::vector<Event> events;
  // Runs inside WM_INITDIALOG, before the responder's script gets the dialog.
  std::function<void(HWND)> onInit;
  // When false, WM_CLOSE is recorded but does not end the dialog.
  bool endOnClose = true;
};
// A dialog procedure is a plain function without captures, so it reaches the test's recorder
// through this pointer. It is null outside the fixture's tests, and RecordingProc dereferences it
// without a check.
Recorder* g_pRecorder = nullptr;

// WM_COMMAND packs the control id in the low word and the notification code in the high word. No
// command ends the dialog, not even OK or IDCANCEL, so a script has to close or end it.
INT_PTR RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM) {
  Recorder& r = *g_pRecorder;
  switch (msg) {
    case WM_INITDIALOG:
      if (r.onInit) r.onInit(h);
      // FALSE tells the dialog code to leave the focus where onInit put it.
      return FALSE;
    case WM_COMMAND: r.events.push_back({msg, LOWORD(w), HIWORD(w)}); return TRUE;
    case WM_CLOSE:
      r.events.push_back({msg, 0, 0});
      if (r.endOnClose) EndDialog(h, 99);
      return TRUE;
    case kMsgPosted: r.events.push_back({msg, static_cast<int>(w), 0}); return TRUE;
    default: return FALSE;
  }
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { g_pRecorder = &recorder; }
  void TearDown() override { g_pRecorder = nullptr; }
  // The responder is registered before the modal call and lives until that call returns. The
  // result is the value given to EndDialog.
  INT_PTR Run(const std::function<void(DialogDriver&)>& script) {
    const ScopedResponder responder(script);
    return DialogBoxIndirectParam(TestTemplate(), HWND{}, RecordingProc, 0);
  }
  std::vector<Event> Commands(int id) const {
    std::vector<Event> out;
    for (const Event& e : recorder.events) {
      if (e.msg == WM_COMMAND && e.id == id) out.push_back(e);
    }
    return out;
  }
  Recorder recorder;
};

TEST_F(DialogsTest, EndDialogGivesItsResult) {
  // Posted rather than sent, so it goes through the queue. The script still finds it already
  // recorded, which shows that the queue is served before the responder is called.
  recorder.onInit = [](HWND h) { PostMessage(h, kMsgPosted, 5, 0); };
  const INT_PTR result = Run([&](DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "試験");
    // A message posted to the dialog is handled while it runs.
    EXPECT_EQ(recorder.events, (std::vector<Event>{{kMsgPosted, 5, 0}}));
    EndDialog(d.DialogWindow(), 42);
  });
  EXPECT_EQ(result, 42);
}

TEST_F(DialogsTest, EditTellsEveryChangeOfItsTextButNotAnUnchangedOne) {
  recorder.onInit = [](HWND h) {
    SetDlgItemText(h, kEdit, "初め");  // the same text
    SetDlgItemText(h, kEdit, "二番");
    // Getting the focus selects the whole text, which is why the typed "x" later replaces "二番"
    // instead of joining it.
    SetFocus(GetDlgItem(h, kEdit));
  };
  Run([&](DialogDriver& d) {
    EXPECT_EQ(Commands(kEdit).size(), 1u);
    d.Type("x");
    EXPECT_EQ(d.Text(kEdit), "x");  // typing replaced the selection that the focus gave
    d.Key(VK_TAB);
    // The first EN_UPDATE comes from setting "二番", the second from typing "x", and Tab moves the
    // focus away. Setting "初め" again added nothing.
    EXPECT_EQ(Commands(kEdit), (std::vector<Event>{{WM_COMMAND, kEdit, EN_UPDATE},
                                                   {WM_COMMAND, kEdit, EN_UPDATE},
                                                   {WM_COMMAND, kEdit, EN_KILLFOCUS}}));
    d.Close();
  });
}

TEST_F(DialogsTest, TextAndSelectionAreShiftJisBytesOnCharacterBoundaries) {
  // In Shift-JIS this is 6 bytes: a at 0, あ at 1 and 2, い at 3 and 4, b at 5. All positions below
  // are byte offsets into it.
  recorder.onInit = [](HWND h) { SetDlgItemText(h, kEdit, "aあいb"); };
  Run([&](DialogDriver& d) {
    const HWND edit = GetDlgItem(d.DialogWindow(), kEdit);
    char buffer[8];
    // A size of 5 leaves 4 bytes beside the terminator. a and あ take 3, and い would need 2 more.
    EXPECT_EQ(GetDlgItemText(d.DialogWindow(), kEdit, buffer, 5), 3u);  // "aあ": い does not fit whole
    EXPECT_STREQ(buffer, "aあ");
    // Both ends move back to the start of the character they cut: 2 becomes 1, and 4, inside い,
    // becomes 3.
    SendMessage(edit, EM_SETSEL, 2, 4);  // 2 is inside あ
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    // An end of -1 stands for the end of the text, here byte 6.
    SendMessage(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(d.Selection(kEdit), std::make_pair(0, 6));
    d.Close();
  });
}

TEST_F(DialogsTest, AutomaticRadioButtonsClearTheirGroupOnly) {
  recorder.onInit = [](HWND h) {
    SendMessage(GetDlgItem(h, kRadioA), BM_SETCHECK, BST_CHECKED, 0);
    // kRadioA and kRadioC can both be checked because they are in different groups.
    SendMessage(GetDlgItem(h, kRadioC), BM_SETCHECK, BST_CHECKED, 0);
  };
  Run([&](DialogDriver& d) {
    EXPECT_TRUE(recorder.events.empty());  // BM_SETCHECK tells nothing
    d.Click(kRadioB);
    EXPECT_FALSE(d.IsChecked(kRadioA));
    EXPECT_TRUE(d.IsChecked(kRadioB));
    EXPECT_TRUE(d.IsChecked(kRadioC));
    // Two clicks toggle the box on and off again. Each click sends its own notification, whatever
    // the resulting state.
    d.Click(kCheck);
    d.Click(kCheck);
    EXPECT_FALSE(d.IsChecked(kCheck));
    EXPECT_EQ(recorder.events, (std::vector<Event>{{WM_COMMAND, kRadioB, BN_CLICKED},
                                                   {WM_COMMAND, kCheck, BN_CLICKED},
                                                   {WM_COMMAND, kCheck, BN_CLICKED}}));
    d.Close();
  });
}

// With the focus in the edit, Enter goes to the default button. Moving the focus to kPlain records
// EN_KILLFOCUS, and Enter then presses kPlain instead. Escape arrives as IDCANCEL although the
// template has no such control.
TEST_F(DialogsTest, EnterPressesTheDefaultOrTheFocusedButtonAndEscapeCancels) {
  recorder.onInit = [](HWND h) { SetFocus(GetDlgItem(h, kEdit)); };
  Run([&](DialogDriver& d) {
    d.Key(VK_RETURN);
    SetFocus(GetDlgItem(d.DialogWindow(), kPlain));
    d.Key(VK_RETURN);
    d.Key(VK_ESCAPE);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{WM_COMMAND, kDefault, BN_CLICKED},
                                                   {WM_COMMAND, kEdit, EN_KILLFOCUS},
                                                   {WM_COMMAND, kPlain, BN_CLICKED},
                                                   {WM_COMMAND, IDCANCEL, BN_CLICKED}}));
    d.Close();
  });
}

TEST_F(DialogsTest, DisabledButtonCannotBeClicked) {
  recorder.onInit = [](HWND h) { EnableWindow(GetDlgItem(h, kPlain), FALSE); };
  Run([&](DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(kPlain));
    // The disabled state must also show in the style bits, for code that reads the style instead
    // of asking the driver.
    EXPECT_NE(GetWindowLong(GetDlgItem(d.DialogWindow(), kPlain), GWL_STYLE) & static_cast<LONG>(WS_DISABLED), 0);
    d.Click(kPlain);
    EXPECT_TRUE(recorder.events.empty());
    d.Close();
  });
}

TEST_F(DialogsTest, EveryWindowBelongsToTheProgramsModule) {
  const HINSTANCE hModule = GetModuleHandle(nullptr);
  EXPECT_TRUE(hModule);
  // The name of another module gives a null handle.
  EXPECT_FALSE(GetModuleHandle("other.dll"));
  Run([&](DialogDriver& d) {
    for (HWND h : {d.DialogWindow(), GetDlgItem(d.DialogWindow(), kPlain)})
      EXPECT_EQ(GetWindowLong(h, GWL_HINSTANCE), static_cast<LONG>(hModule.id));
    d.Close();
  });
  // A null window gives 0 instead of failing.
  EXPECT_EQ(GetWindowLong(HWND{}, GWL_HINSTANCE), 0);
}

TEST_F(DialogsTest, UnansweredDialogIsClosedAndEndedWhenItStays) {
  // A script that does nothing leaves the dialog open. It then gets WM_CLOSE, and RecordingProc
  // ends it with 99.
  EXPECT_EQ(Run([](DialogDriver&) {}), 99);  // the close box ended it
  recorder.events.clear();
  recorder.endOnClose = false;
  // WM_CLOSE is recorded once and ignored, and the dialog still ends, now with 0. Clearing the
  // events first keeps the earlier run's close out of the comparison.
  EXPECT_EQ(Run([](DialogDriver&) {}), 0);
  EXPECT_EQ(recorder.events, (std::vector<Event>{{WM_CLOSE, 0, 0}}));
}

TEST_F(DialogsTest, QuitEndsTheDialogAndGoesOn) {
  const INT_PTR result = Run([](DialogDriver&) { PostQuitMessage(3); });
  EXPECT_EQ(result, 0);
  MSG msg;
  // The dialog ends on the quit but leaves WM_QUIT for the caller's own loop, with the exit code
  // in wParam. Removing it here also keeps it away from the tests that follow.
  ASSERT_TRUE(PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DialogsTest, PropertiesAndSubclassingGoWithTheWindow) {
  // Both are static because the window procedure below cannot capture. nSeen is set to 0 again in
  // the body, since a static keeps its count when the test is repeated in one process.
  static int nSeen = 0;
  static WNDPROC previous = nullptr;
  nSeen = 0;
  recorder.onInit = [](HWND h) {
    int value = 7;
    EXPECT_TRUE(SetProp(h, "key", &value));
    EXPECT_EQ(GetProp(h, "key"), &value);
    // The property holds the address of a local variable, so it is removed before the lambda
    // returns.
    EXPECT_EQ(RemoveProp(h, "key"), &value);
    EXPECT_EQ(GetProp(h, "key"), nullptr);
    previous = SetWindowProc(h, [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m == kMsgPosted) ++nSeen;
      // Without this call RecordingProc would no longer see any message, and the posted one would
      // be missing from the events.
      return CallWindowProc(previous, w, m, wp, lp);
    });
    PostMessage(h, kMsgPosted, 1, 0);
  };
  Run([&](DialogDriver& d) {
    EXPECT_EQ(nSeen, 1);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{kMsgPosted, 1, 0}}));  // passed on
    d.Close();
  });
}

TEST_F(DialogsTest, ScrollBarPositionStaysInItsRange) {
  DialogTemplate t = TestTemplate();
  // The shared template has no scroll bar, so this test adds one to its own copy and calls the
  // dialog function directly instead of through Run.
  t.items.push_back({DialogItemClass::ScrollBar, 50, "", 5, 80, 100, 8, SBS_HORZ});
  recorder.onInit = [](HWND h) {
    const HWND bar = GetDlgItem(h, 50);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 200;
    // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so 200 is cut to 90.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 90);
    si.fMask = SIF_POS;
    si.nPos = -5;
    // Only SIF_POS is set now, so the range from the first call still applies and -5 is raised to
    // 0.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 0);
    EXPECT_EQ(SetScrollInfo(GetDlgItem(h, kEdit), SB_CTL, &si, TRUE), 0);  // no scroll bar
    EndDialog(h, 1);
  };
  EXPECT_EQ(DialogBoxIndirectParam(t, HWND{}, RecordingProc, 0), 1);
}

TEST(DialogsPlain, DialogUnitsBecomePixels) {
  EXPECT_EQ(DialogUnitsToPixelsX(4), 7);
  EXPECT_EQ(DialogUnitsToPixelsY(8), 13);
  EXPECT_EQ(DialogUnitsToPixelsX(110), 193);  // 192.5 rounds up
  EXPECT_EQ(DialogUnitsToPixelsY(65), 106);   // 105.6
  EXPECT_EQ(DialogUnitsToPixelsX(-2), -4);    // -3.5
}

TEST(DialogsPlain, KeyboardHookIsOneAtATime) {
  const HOOKPROC proc = [](int, WPARAM, LPARAM) -> LRESULT { return 0; };
  const HHOOK hook = SetWindowsHookEx(WH_KEYBOARD, proc, 0);
  ASSERT_TRUE(hook);
  EXPECT_FALSE(SetWindowsHookEx(WH_KEYBOARD, proc, 0));
  EXPECT_FALSE(SetWindowsHookEx(WH_KEYBOARD + 1, proc, 0));
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  // The first call gave the hook up, so the same handle is refused the second time.
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

}  // namespace
}  // namespace plat
