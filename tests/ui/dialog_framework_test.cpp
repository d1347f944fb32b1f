// The dialog base, its command routing and the bound controls, with the scripted responder.
#include <gtest/gtest.h>

#include <vector>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolkit.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_resources.h"

namespace {

using plat::ui::DialogDriver;
using plat::ui::ScopedResponder;

// A control that records what the routing gives it.
class cRecordingControl : public cControl {
 public:
  // The type decides which notifications the routing will hand over, so each test picks it to
  // match or to mismatch the control in the template.
  explicit cRecordingControl(int nType) { m_nType = nType; }
  void OnChange() override { ++nChanges; }
  void OnKillFocus() override { ++nKillFocus; }
  int nChanges = 0;
  int nKillFocus = 0;
};

// Template 102 with controls of the test's choosing.
class cTestDialog : public cDialog {
 public:
  // DlgProc is static and finds its object through s_pInstance, so only one cTestDialog may exist
  // at a time, and the pointer must be set before the dialog runs.
  cTestDialog() {
    Init(IDD_NAMEENTRY, plat::HWND{}, nullptr);
    s_pInstance = this;
    m_pfnProc = DlgProc;
    SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0);
  }
  ~cTestDialog() override { s_pInstance = nullptr; }
  // Binding happens at each initialisation, because ending the dialog empties m_Controls; a second
  // run therefore gets its controls again. The pointers in bound are not owned and must outlive
  // the run.
  void OnInitDialog() override {
    cDialog::OnInitDialog();
    for (cControl* c : bound) {
      c->Attach(this, c->m_nId);
      m_Controls.push_back(c);
    }
  }
  void OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override {
    ++nCommands;
    cDialog::OnCommand(wParam, lParam);
    // SendMessage is synchronous, so this command arrives while the outer one is still being
    // handled. A result of 0 can be told from "never sent" because nNestedResult starts at -1.
    if (bSendNested) nNestedResult = plat::SendMessage(m_hWnd, plat::WM_COMMAND, plat::MAKEWPARAM(IDC_OK, 0), 0);
    // With bSendNested set, OK does not end the dialog, so the script has to close it in another
    // way.
    if (plat::LOWORD(wParam) == IDC_OK && !bSendNested) EndDialogWith(7);
  }
  std::vector<cControl*> bound;
  int nCommands = 0;
  bool bSendNested = false;
  plat::LRESULT nNestedResult = -1;

 private:
  static plat::LRESULT DlgProc(plat::HWND h, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) {
    return s_pInstance ? s_pInstance->WindowProc(h, msg, w, l) : 0;
  }
  static cTestDialog* s_pInstance;
};
cTestDialog* cTestDialog::s_pInstance = nullptr;

TEST(DialogFramework, NotificationGoesToTheFirstControlOfThatIdWhoseTypeReacts) {
  cTestDialog dialog;
  cRecordingControl check(CONTROL_CHECKBOX);
  cRecordingControl edit(CONTROL_EDIT);
  cRecordingControl second(CONTROL_EDIT);
  for (cRecordingControl* c : {&check, &edit, &second}) {
    // All three share one id, so only their type and their order in the list can decide who gets
    // the notification.
    c->m_nId = IDC_NAME;
    dialog.bound.push_back(c);
  }
  const ScopedResponder responder([&](DialogDriver& d) {
    d.Key(plat::VK_TAB);  // to the edit box
    d.Type("ab");         // two EN_UPDATE
    d.Key(plat::VK_TAB);  // EN_KILLFOCUS
    d.Click(IDC_OK);
  });
  EXPECT_EQ(dialog.DoModal(0), 7);
  // The check box comes first but does not react to edit notifications, so it is passed over; the
  // second edit control gets nothing because the first one already took them.
  EXPECT_EQ(check.nChanges + check.nKillFocus, 0);
  EXPECT_EQ(edit.nChanges, 2);
  EXPECT_EQ(edit.nKillFocus, 1);
  EXPECT_EQ(second.nChanges + second.nKillFocus, 0);
  EXPECT_TRUE(dialog.m_Controls.empty());  // emptied by EndDialogWith
}

TEST(DialogFramework, CommandSentWhileOneIsHandledIsDropped) {
  cTestDialog dialog;
  dialog.bSendNested = true;
  const ScopedResponder responder([&](DialogDriver& d) {
    d.Click(IDC_OK);
    // Closing ends the run with 0, and it is not counted as a command.
    d.Close();
  });
  EXPECT_EQ(dialog.DoModal(0), 0);
  // Only the outer click is counted; if the nested command were routed, this would be 2.
  EXPECT_EQ(dialog.nCommands, 1);
  EXPECT_EQ(dialog.nNestedResult, 0);
}

TEST(DialogFramework, DoModalWhileTheDialogRunsGivesZero) {
  cTestDialog dialog;
  plat::INT_PTR nInner = -1;
  const ScopedResponder responder([&](DialogDriver& d) {
    // The inner call must return at once without disturbing the open dialog, which still ends with
    // 7 afterwards. Starting from -1 shows that the 0 was really returned.
    nInner = dialog.DoModal(0);
    d.Click(IDC_OK);
  });
  EXPECT_EQ(dialog.DoModal(0), 7);
  EXPECT_EQ(nInner, 0);
  EXPECT_FALSE(dialog.m_hWnd);
  // The object can run again.
  const ScopedResponder again([](DialogDriver& d) { d.Click(IDC_OK); });
  EXPECT_EQ(dialog.DoModal(0), 7);
}

TEST(DialogFramework, PlaceKeepsTheWindowInsideTheWorkArea) {
  struct Case {
    int reqX, reqY;
    int x, y;
  };
  // Outer size 100 x 50; the scripted work area is 1024 x 768.
  for (const Case& c : {Case{-1000, 5, 0, 0}, Case{-50, 30, 0, 30}, Case{924, 10, 924, 10}, Case{930, 10, 924, 10},
                        Case{10, 718, 10, 718}, Case{10, 717, 10, 717}, Case{10, 900, 10, 718}}) {
    cWindow w;
    w.SetGeometry(100, 50, 100, 50, 640, 480, 0, 0, 0, 0, 0);
    // Place reads the requested position and writes the corrected one to m_nX and m_nY.
    w.m_nReqX = c.reqX;
    w.m_nReqY = c.reqY;
    w.Place();
    EXPECT_EQ(w.m_nX, c.x) << c.reqX << "," << c.reqY;
    EXPECT_EQ(w.m_nY, c.y) << c.reqX << "," << c.reqY;
  }
}

// The initialisation's own sample: taken once the dialog is placed, and kept in m_PrevMouse
// whatever the later messages sample.
TEST(DialogFramework, InitialisationKeepsTheMouseAsItWasWhenTheDialogWasPlaced) {
  plat::input::ReleaseAllKeys();
  cMouseState().Update(7);  // no button held: the pressed latches clear
  // The button goes down after the latches were cleared, so the sample taken at initialisation
  // sees a fresh press: held and pressed are both 1.
  plat::input::SetKeyDown(plat::VK_LBUTTON, true);
  cTestDialog dialog;
  dialog.m_nReqX = 0;  // the cursor, unread without a game window, stays at the screen's (0, 0)
  dialog.m_nReqY = 0;
  const ScopedResponder responder([&](DialogDriver& d) {
    // Released before the click, so that later samples differ from the first and would show up if
    // they overwrote m_PrevMouse.
    plat::input::SetKeyDown(plat::VK_LBUTTON, false);
    d.Click(IDC_OK);
  });
  EXPECT_EQ(dialog.DoModal(0), 7);
  // Key state is global, so it is released again for the tests that follow.
  plat::input::ReleaseAllKeys();
  const cMouseState& prev = dialog.m_PrevMouse;
  EXPECT_EQ(prev.m_nX, 0);
  EXPECT_EQ(prev.m_nY, 0);
  EXPECT_EQ(prev.m_bLeft, 1);
  EXPECT_EQ(prev.m_bLeftPressed, 1);
  EXPECT_EQ(prev.m_bLeftReleased, 0);
  EXPECT_EQ(dialog.m_Mouse.m_bLeft, 0);  // the click's command sampled the released button
}

// Scroll bars: a template of its own through the platform's dialog call.
int g_nSpyCalls = 0;
plat::LRESULT SpyProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) {
  ++g_nSpyCalls;
  return 0;
}

TEST(DialogFramework, BoundScrollBarTakesItsRangeAndIgnoresTheRightButton) {
  plat::DialogTemplate tpl;
  tpl.cx = 100;
  tpl.cy = 60;
  tpl.items = {{plat::DialogItemClass::ScrollBar, 1200, "", 5, 5, 80, 10, plat::SBS_HORZ}};
  // Static, so that the lambda below can use them without a capture.
  static cWindow host;
  static cScrollBar bar;
  static bool bChecked = false;
  const auto proc = [](plat::HWND h, plat::UINT msg, plat::WPARAM, plat::LPARAM) -> plat::INT_PTR {
    if (msg != plat::WM_INITDIALOG) return 0;
    host.m_hWnd = h;
    const plat::HWND hBar = plat::GetDlgItem(h, 1200);
    // The spy goes in before Create, so that the control's own procedure is laid over it and
    // whatever that passes on is counted here.
    plat::SetWindowProc(hBar, SpyProc);
    bar.Create(&host, SCROLLBARDESC{1200, plat::HWND{}, plat::SB_CTL, 0, 50, 10, 1});
    plat::SCROLLINFO si;
    si.fMask = plat::SIF_ALL;
    plat::GetScrollInfo(hBar, plat::SB_CTL, &si);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 50);
    EXPECT_EQ(si.nPage, 10u);
    // Messages from the set-up above may have reached the spy, so counting starts afresh.
    g_nSpyCalls = 0;
    EXPECT_EQ(plat::SendMessage(hBar, plat::WM_RBUTTONUP, 0, 0), 0);
    EXPECT_EQ(g_nSpyCalls, 0);  // swallowed
    plat::SendMessage(hBar, plat::WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(g_nSpyCalls, 1);  // passed on
    // Sent by hand while the window still exists, so that the clean-up can be observed: the
    // property is gone and the spy is installed again.
    plat::SendMessage(hBar, plat::WM_DESTROY, 0, 0);
    EXPECT_EQ(plat::GetProp(hBar, "CTRL_SCROLL_CLASS"), nullptr);
    // SetWindowProc returns the procedure it replaces, which makes it a way to ask which one was
    // installed.
    EXPECT_EQ(plat::SetWindowProc(hBar, SpyProc), &SpyProc);  // the previous procedure is back
    bChecked = true;
    // The 1 comes back from the dialog call, and bChecked confirms that the checks in the lambda
    // ran to the end.
    plat::EndDialog(h, 1);
    return 0;
  };
  EXPECT_EQ(plat::DialogBoxIndirectParam(tpl, plat::HWND{}, proc, 0), 1);
  EXPECT_TRUE(bChecked);
}

// A dialog with own scroll bars, taken from its template: horizontal 1201, vertical 1202, each
// 0..50 with a page of 10 (the highest position 41).
class cOwnBarsDialog : public cDialog {
 public:
  cOwnBarsDialog() {
    s_pInstance = this;
    m_pfnProc = DlgProc;
    SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 3);
  }
  ~cOwnBarsDialog() override { s_pInstance = nullptr; }
  // The bars exist as template items by now, so they can be bound by their ids, each with the
  // range and page described above.
  void OnInitDialog() override {
    cDialog::OnInitDialog();
    m_HScroll.Create(this, SCROLLBARDESC{1201, plat::HWND{}, plat::SB_CTL, 0, 50, 10, 1});
    m_VScroll.Create(this, SCROLLBARDESC{1202, plat::HWND{}, plat::SB_CTL, 0, 50, 10, 1});
  }
  // Counts repaints instead of drawing, which lets the tests tell a bar that moved from one that
  // stayed.
  void OnPaint() override { ++nPaints; }
  // Runs the dialog from a template built here rather than through DoModal, with DlgProc handed
  // over directly.
  plat::INT_PTR Run() {
    plat::DialogTemplate tpl;
    tpl.cx = 100;
    tpl.cy = 60;
    tpl.items = {{plat::DialogItemClass::ScrollBar, 1201, "", 0, 0, 10, 10, plat::SBS_HORZ},
                 {plat::DialogItemClass::ScrollBar, 1202, "", 0, 0, 10, 10, plat::SBS_VERT}};
    return plat::DialogBoxIndirectParam(tpl, plat::HWND{}, DlgProc, 0);
  }
  // Asks the system's bar for its position alone, so the tests compare what the control really
  // shows.
  int Pos(const cScrollBar& bar) const {
    plat::SCROLLINFO si;
    si.fMask = plat::SIF_POS;
    plat::GetScrollInfo(bar.m_hWnd, plat::SB_CTL, &si);
    return si.nPos;
  }
  int nPaints = 0;

 private:
  static plat::INT_PTR DlgProc(plat::HWND h, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) {
    return s_pInstance ? s_pInstance->WindowProc(h, msg, w, l) : 0;
  }
  static cOwnBarsDialog* s_pInstance;
};
cOwnBarsDialog* cOwnBarsDialog::s_pInstance = nullptr;

TEST(DialogFramework, OwnScrollBarsGoBelowAndRightOfTheViewOnResize) {
  cOwnBarsDialog dialog;
  const int nBarH = plat::GetSystemMetrics(plat::SM_CYHSCROLL);
  const int nBarW = plat::GetSystemMetrics(plat::SM_CXVSCROLL);
  const ScopedResponder responder([&](DialogDriver& d) {
    // The message carries a size of 0 x 0, so the expected layout has to come from the window's
    // real size, not from lParam.
    plat::SendMessage(d.DialogWindow(), plat::WM_SIZE, 0, 0);
    const int w = plat::DialogUnitsToPixelsX(100) - nBarW;  // the view
    const int h = plat::DialogUnitsToPixelsY(60) - nBarH;
    EXPECT_EQ(dialog.m_rcView, (plat::RECT{0, 0, w, h}));
    // The horizontal bar is as wide as the view and the vertical one as high, which leaves the
    // corner where they would meet uncovered.
    EXPECT_EQ(d.ItemRect(1201), (plat::RECT{0, h, w, h + nBarH}));
    EXPECT_EQ(d.ItemRect(1202), (plat::RECT{w, 0, w + nBarW, h}));
    d.Close();
  });
  dialog.Run();
}

TEST(DialogFramework, PagingAndArrowKeysScrollTheOwnBarsAndRepaintWhenTheyMove) {
  struct Step {
    int nKey;
    int nH, nV;  // positions afterwards
    int nPaints;
  };
  // Page keys move the vertical bar by 10 and arrows by 1, while End and Home page the horizontal
  // bar. The last page step is cut short: from 40 it goes to 50 - 10 + 1 = 41, and a further one
  // neither moves nor repaints.
  const Step steps[] = {
      {plat::VK_NEXT, 0, 10, 1}, {plat::VK_DOWN, 0, 11, 2},  {plat::VK_UP, 0, 10, 3},
      {plat::VK_PRIOR, 0, 0, 4}, {plat::VK_PRIOR, 0, 0, 4},  // already at the top: no repaint
      {plat::VK_END, 10, 0, 5},  {plat::VK_RIGHT, 11, 0, 6}, {plat::VK_LEFT, 10, 0, 7},
      {plat::VK_HOME, 0, 0, 8},  {plat::VK_NEXT, 0, 10, 9},  {plat::VK_NEXT, 0, 20, 10},
      {plat::VK_NEXT, 0, 30, 11}, {plat::VK_NEXT, 0, 40, 12}, {plat::VK_NEXT, 0, 41, 13},
      {plat::VK_NEXT, 0, 41, 13},  // at the highest position
  };
  cOwnBarsDialog dialog;
  const ScopedResponder responder([&](DialogDriver& d) {
    for (const Step& s : steps) {
      d.Key(s.nKey);
      EXPECT_EQ(dialog.Pos(dialog.m_HScroll), s.nH) << s.nKey;
      EXPECT_EQ(dialog.Pos(dialog.m_VScroll), s.nV) << s.nKey;
      // The count runs on over all steps, so each row holds the total so far, not the repaints of
      // its own key.
      EXPECT_EQ(dialog.nPaints, s.nPaints) << s.nKey;
    }
    d.Close();
  });
  dialog.Run();
}

TEST(DialogFramework, OnlyTheOwnBarsRequestsMoveIt) {
  struct Case {
    plat::UINT msg;
    plat::WORD nCode;
    bool bOwnBar;
    int nV;  // from 20
  };
  // From 20, a line down gives 21, a page up 10 and the bottom 41. The end-of-scroll code, a
  // request without a bar handle and a horizontal request for the vertical bar all leave 20.
  const Case cases[] = {
      {plat::WM_VSCROLL, plat::SB_TOP, true, 0},        {plat::WM_VSCROLL, plat::SB_BOTTOM, true, 41},
      {plat::WM_VSCROLL, plat::SB_LINEDOWN, true, 21},  {plat::WM_VSCROLL, plat::SB_PAGEUP, true, 10},
      {plat::WM_VSCROLL, plat::SB_ENDSCROLL, true, 20}, {plat::WM_VSCROLL, plat::SB_TOP, false, 20},
      {plat::WM_HSCROLL, plat::SB_TOP, true, 20},  // the horizontal request names the vertical bar
  };
  cOwnBarsDialog dialog;
  const ScopedResponder responder([&](DialogDriver& d) {
    for (const Case& c : cases) {
      plat::SCROLLINFO si;
      // Only the position is set, so range and page stay as Create left them and each case starts
      // from 20.
      si.fMask = plat::SIF_POS;
      si.nPos = 20;
      plat::SetScrollInfo(dialog.m_VScroll.m_hWnd, plat::SB_CTL, &si, plat::TRUE);
      // A scroll bar control puts its handle in lParam; 0 is what a window's built-in bar sends,
      // so such a request must not move this one.
      const plat::LPARAM bar = c.bOwnBar ? plat::LParamFromHwnd(dialog.m_VScroll.m_hWnd) : 0;
      plat::SendMessage(d.DialogWindow(), c.msg, c.nCode, bar);
      EXPECT_EQ(dialog.Pos(dialog.m_VScroll), c.nV) << c.msg << " " << c.nCode << " " << c.bOwnBar;
    }
    d.Close();
  });
  dialog.Run();
}

}  // namespace
