// The name-entry dialog, answered by the scripted responder.
#include "ui/name_dialog.h"

#include <gtest/gtest.h>

#include <vector>
#include "data/option_data.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolkit.h"
#include "scene/scene.h"
#include "ui/dialog_resources.h"

namespace {

using plat::ui::DialogDriver;
using plat::ui::ScopedResponder;

// Every test starts from the same globals, since they decide which string the dialog edits: choice
// 5 binds it to the options name, 3 with the stage pointers set binds it to the stage name, and 0
// with null pointers binds it to nothing.
class NameDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nTitleChoice = 5;
    g_OptionData.m_strRankName = "aaa";
    g_pStageScene = nullptr;
    g_pStageRankName = nullptr;
    owner.m_nX = 100;
    owner.m_nY = 50;
  }
  void TearDown() override {
    g_nTitleChoice = 0;
    g_OptionData.m_strRankName = "aaa";
  }

  // Runs the dialog with this responder; the dialog's result.
  plat::INT_PTR Run(const std::function<void(DialogDriver&)>& script, bool bWindowed = true) {
    // DoModal returns only when the dialog has been answered, so the responder has to be in place
    // before it and the script runs inside that call. Expectations in a script therefore see the
    // dialog while it is open.
    const ScopedResponder responder([&](DialogDriver& d) {
      ++nShown;
      script(d);
    });
    cNameDialog dialog(&owner, &group, bWindowed);
    return dialog.DoModal(0);
  }

  cWindow owner;
  cWindowGroup group;
  int nShown = 0;
};

TEST_F(NameDialogTest, OptionsNameShownSelectedAndTypingReplacesIt) {
  const auto result = Run([](DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_NAME), "aaa");
    EXPECT_EQ(d.FocusId(), IDC_NAME);
    // The selection spans all three characters, which is why the first typed letter replaces the
    // name instead of being refused as a fourth.
    EXPECT_EQ(d.Selection(IDC_NAME), std::make_pair(0, 3));
    EXPECT_EQ(d.DefaultId(), IDC_OK);
    d.Type("b");
    EXPECT_EQ(d.Text(IDC_NAME), "b");
    d.Type("cde");
    EXPECT_EQ(d.Text(IDC_NAME), "bcd");  // the fourth character is refused
    d.Click(IDC_OK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "bcd");
}

TEST_F(NameDialogTest, ThreeDoubleByteCharactersStoredAsSixBytesOnlyOnOk) {
  const auto result = Run([](DialogDriver& d) {
    d.Type("あいう");
    EXPECT_EQ(d.Text(IDC_NAME), "あいう");
    d.Type("え");
    EXPECT_EQ(d.Text(IDC_NAME), "あいう");
    EXPECT_EQ(g_OptionData.m_strRankName, "aaa");  // nothing stored before OK
    d.Key(plat::VK_RETURN);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "あいう");
  // Two bytes for each kana make 3 * 2 = 6; the same text in UTF-8 would take 9.
  EXPECT_EQ(g_OptionData.m_strRankName.size(), 6u);
}

TEST_F(NameDialogTest, CloseLeavesTheNameAsItWas) {
  const auto result = Run([](DialogDriver& d) {
    d.Type("xyz");
    d.Close();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
}

TEST_F(NameDialogTest, PastesThatDoNotFitAreRefused) {
  Run([](DialogDriver& d) {
    d.Key(plat::VK_DELETE);
    EXPECT_EQ(d.Text(IDC_NAME), "");
    d.Paste("abcdef");
    EXPECT_EQ(d.Text(IDC_NAME), "");
    d.Type("ab");
    // Unlike typing, a paste goes in whole or not at all: 2 + 6 characters exceed three, so not
    // even the c that would fit is taken.
    d.Paste("cdefgh");
    EXPECT_EQ(d.Text(IDC_NAME), "ab");
    d.Paste("c");
    EXPECT_EQ(d.Text(IDC_NAME), "abc");
    d.Close();
  });
}

TEST_F(NameDialogTest, LongStoredNameShownCutAndStoredCutOnlyOnOk) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // The limit is three characters, not a number of bytes: the six bytes of abcdef are cut to
  // three, while the mixed name keeps five, one for a and two for each kana.
  for (const Case& c : {Case{"abcdef", "abc"}, Case{"あいうえ", "あいう"}, Case{"aあいう", "aあい"}}) {
    g_OptionData.m_strRankName = c.stored;
    Run([&](DialogDriver& d) {
      EXPECT_EQ(d.Text(IDC_NAME), c.shown) << c.stored;
      d.Close();
    });
    EXPECT_EQ(g_OptionData.m_strRankName, c.stored);
    Run([](DialogDriver& d) { d.Click(IDC_OK); });
    EXPECT_EQ(g_OptionData.m_strRankName, c.shown);
  }
}

TEST_F(NameDialogTest, EnterDuringACompositionOnlyConfirmsIt) {
  const auto result = Run([](DialogDriver& d) {
    d.Compose("か");
    // This Return is used up by the open composition; the dialog stays open and the next Return
    // reaches the default button.
    d.Key(plat::VK_RETURN);
    EXPECT_EQ(d.Text(IDC_NAME), "か");
    EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
    d.Key(plat::VK_RETURN);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "か");
}

TEST_F(NameDialogTest, EditsTheStageRankingNameWhenStagePlayRuns) {
  g_nTitleChoice = 3;
  int fakeScene = 0;
  // The int only lends a non-null address. There is no cStageContext behind it, so nothing this
  // test reaches may read through the pointer.
  g_pStageScene = reinterpret_cast<cStageContext*>(&fakeScene);
  std::string strEntryName = "zz";
  g_pStageRankName = &strEntryName;
  Run([](DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_NAME), "zz");
    d.Type("qrs");
    d.Click(IDC_OK);
  });
  EXPECT_EQ(strEntryName, "qrs");
  EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
  // strEntryName is a local, so the global must not keep its address after the test; TearDown does
  // not clear the stage pointers.
  g_pStageScene = nullptr;
  g_pStageRankName = nullptr;
}

TEST_F(NameDialogTest, WithoutAnEditedTextOkChangesNothing) {
  g_nTitleChoice = 0;
  const auto result = Run([](DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_NAME), "");
    EXPECT_EQ(d.FocusId(), 0);
    // Nothing has the focus at the start here, so Tab has to move it to the box before typing can
    // arrive.
    d.Key(plat::VK_TAB);
    d.Type("abcdef");  // an unbound box has no limits
    EXPECT_EQ(d.Text(IDC_NAME), "abcdef");
    d.Click(IDC_OK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
}

// The dialog is asked for 240 right of and 220 below the owner, or for 240, 220 itself when not
// windowed, and is then clamped. For an owner at 900, 700 that is 1140, 920, which becomes 1024 -
// 193 = 831 and 768 - 106 = 662.
TEST_F(NameDialogTest, PlacedFromTheMainWindowInsideTheWorkArea) {
  struct Case {
    bool windowed;
    int ownerX, ownerY;
    int x, y;
  };
  // The scripted screen's work area is 1024 x 768; the dialog is 193 x 106 pixels.
  for (const Case& c : {Case{true, 100, 50, 340, 270}, Case{false, 100, 50, 240, 220}, Case{true, 900, 700, 831, 662},
                        Case{true, -300, -300, 0, 0}}) {
    owner.m_nX = c.ownerX;
    owner.m_nY = c.ownerY;
    plat::RECT rect;
    Run([&](DialogDriver& d) {
      rect = d.ItemRect(0);
      d.Close();
    }, c.windowed);
    EXPECT_EQ(rect.left, c.x) << c.ownerX;
    EXPECT_EQ(rect.top, c.y) << c.ownerY;
    EXPECT_EQ(rect.Width(), 193);
    EXPECT_EQ(rect.Height(), 106);
    // The cursor goes 80 and 65 pixels inside the requested place.
    const int reqX = c.windowed ? c.ownerX + 240 : 240;
    const int reqY = c.windowed ? c.ownerY + 220 : 220;
    // The cursor follows the place before clamping, so the third case expects 1220, 985 although
    // that lies outside the work area.
    EXPECT_EQ(plat::ui::ScriptedCursorPos(), (plat::POINT{reqX + 80, reqY + 65}));
  }
}

TEST_F(NameDialogTest, ControlsStandAtTheirTemplatePlaces) {
  Run([](DialogDriver& d) {
    EXPECT_EQ(d.ItemRect(IDC_NAME), (plat::RECT{131, 20, 173, 42}));
    EXPECT_EQ(d.ItemRect(IDC_OK), (plat::RECT{53, 57, 140, 86}));
    d.Close();
  });
}

// The dialog's own messages, to see what the keyboard hook copies to it.
class cProbeNameDialog : public cNameDialog {
 public:
  using cNameDialog::cNameDialog;
  // Recorded before the base class runs, because handling UM_HOOKKEY sends WM_KEYDOWN from within;
  // recording afterwards would list the inner message first.
  int ProcessMessage(plat::HWND h, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) override {
    if (msg == plat::WM_KEYDOWN || msg == plat::WM_KEYUP || msg == UM_HOOKKEY) seen.push_back({msg, w});
    return cNameDialog::ProcessMessage(h, msg, w, l);
  }
  struct Seen {
    plat::UINT msg;
    plat::WPARAM key;
    friend bool operator==(const Seen&, const Seen&) = default;
  };
  std::vector<Seen> seen;
};

TEST_F(NameDialogTest, HookCopiesKeysToTheDialogButNeverTakesThem) {
  using Seen = cProbeNameDialog::Seen;
  cProbeNameDialog dialog(&owner, &group, true);
  const ScopedResponder responder([&](DialogDriver& d) {
    d.Key(plat::VK_END);
    d.Key(plat::VK_LEFT);  // copied as 2024, which the dialog sends itself as WM_KEYDOWN
    EXPECT_EQ(d.Selection(IDC_NAME), std::make_pair(2, 2));  // and the caret still moved
    EXPECT_EQ(dialog.seen, (std::vector<Seen>{{plat::WM_KEYDOWN, plat::VK_END},
                                              {plat::WM_KEYUP, plat::VK_END},
                                              {UM_HOOKKEY, plat::VK_LEFT},
                                              {plat::WM_KEYDOWN, plat::VK_LEFT},
                                              {plat::WM_KEYUP, plat::VK_LEFT}}));
    dialog.seen.clear();
    d.Key(plat::VK_TAB);
    // The press of Tab is not copied, only its release.
    EXPECT_EQ(dialog.seen, (std::vector<Seen>{{plat::WM_KEYUP, plat::VK_TAB}}));
    d.Key(plat::VK_TAB);  // back to the edit box
    dialog.seen.clear();
    d.Compose("か");
    d.Key(plat::VK_RETURN);  // confirms the composition: no copy of its press
    EXPECT_EQ(dialog.seen, (std::vector<Seen>{{plat::WM_KEYUP, plat::VK_RETURN}}));
    d.Close();
  });
  EXPECT_EQ(dialog.DoModal(0), 0);
}

}  // namespace
