// The dialogs on GTK, driven by GTK events (keys through the input method, button presses, the
// close box) as a user's would be.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include "base/logs.h"
#include "base/scratch_folder.h"
#include "data/boot_data.h"
#include "data/option_data.h"
#include "data/system_data.h"
#include "platform/fs/files.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolkit.h"
#include "scene/scene.h"
#include "ui/boot_dialog.h"
#include "ui/dialog_resources.h"
#include "ui/file_dialogs.h"
#include "ui/gtk_session.h"
#include "ui/name_dialog.h"

namespace {

using plat::ui::DialogDriver;
using plat::ui::ModalKind;
using plat::ui::ScopedResponder;

// Empties the name box with keys. Other clients of a shared display may take the selection the
// dialog starts with, so typing tests do not count on it.
void ClearName(DialogDriver& d) {
  // End drops any selection and puts the caret behind the text, so each Back removes one
  // character. Three are enough because the box shows at most three characters, as with the stored
  // "aaa".
  d.Key(plat::VK_END);
  for (int i = 0; i < 3; ++i) d.Key(plat::VK_BACK);
  EXPECT_EQ(d.Text(IDC_NAME), "");
}

// The dialog reads and writes g_OptionData.m_strRankName, a global, so it is set to "aaa" before
// and after each test. Otherwise a name stored by one test would be the starting text of the next.
class NameDialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QM_REQUIRE_GTK();
    g_nTitleChoice = 5;
    g_OptionData.m_strRankName = "aaa";
    owner.m_nX = 100;
    owner.m_nY = 50;
  }
  void TearDown() override {
    g_nTitleChoice = 0;
    g_OptionData.m_strRankName = "aaa";
  }
  // DoModal returns only when the dialog has ended, so the script runs inside it, from the
  // responder. The result is 1 when the script ended the dialog with Enter and 0 when it was
  // closed, whether by the script or by the Close here.
  plat::INT_PTR Run(const std::function<void(DialogDriver&)>& script) {
    // The responder has to be in place before DoModal and outlive it. A script that has already
    // ended the dialog leaves a Kind other than Dialog, and the Close is skipped.
    const ScopedResponder responder([&](DialogDriver& d) {
      script(d);
      if (d.Kind() == ModalKind::Dialog) d.Close();  // never left waiting for a user
    });
    cNameDialog dialog(&owner, &group, true);
    return dialog.DoModal(0);
  }
  cWindow owner;
  cWindowGroup group;
};

// The limit counts characters, not bytes: three double-byte characters fit although they take six
// bytes.
TEST_F(NameDialogWindowTest, DoubleByteNameTypedThroughTheInputMethodIsStoredOnlyOnOk) {
  const auto result = Run([](DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_NAME), "aaa");
    EXPECT_EQ(d.FocusId(), IDC_NAME);
    ClearName(d);
    d.Type("あいう");
    EXPECT_EQ(d.Text(IDC_NAME), "あいう");
    // One double-byte and one single-byte character are tried, since a limit kept in bytes could
    // treat them differently.
    d.Type("え");
    d.Type("b");
    EXPECT_EQ(d.Text(IDC_NAME), "あいう");  // a fourth character is refused
    // The typed name is in the box only; the stored one changes when Enter ends the dialog.
    EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
    d.Key(plat::VK_RETURN);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "あいう");
  // Three characters of two bytes each.
  EXPECT_EQ(g_OptionData.m_strRankName.size(), 6u);
}

TEST_F(NameDialogWindowTest, CloseBoxChangesNothing) {
  const auto result = Run([](DialogDriver& d) {
    ClearName(d);
    d.Type("xyz");
    EXPECT_EQ(d.Text(IDC_NAME), "xyz");
    d.Close();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
}

// While a composition is open, Enter belongs to the input method: the first one puts the text into
// the box, and the second one presses the default button and gives 1.
TEST_F(NameDialogWindowTest, EnterConfirmsTheCompositionNotTheDialog) {
  const auto result = Run([](DialogDriver& d) {
    ClearName(d);
    d.Compose("か");
    d.Key(plat::VK_RETURN);
    EXPECT_EQ(d.Text(IDC_NAME), "か");
    EXPECT_EQ(g_OptionData.m_strRankName, "aaa");  // the dialog still runs
    d.Key(plat::VK_RETURN);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "か");
}

// A paste is taken whole or not at all. With "ab" in the box there is room for one more character,
// yet "cdefgh" does not leave "abc": the box goes back to "ab".
TEST_F(NameDialogWindowTest, PasteThatDoesNotFitIsRefused) {
  Run([](DialogDriver& d) {
    ClearName(d);
    d.Paste("abcdef");
    EXPECT_EQ(d.Text(IDC_NAME), "");
    d.Type("ab");
    d.Paste("cdefgh");
    EXPECT_EQ(d.Text(IDC_NAME), "ab");
  });
  EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
}

// The cut is made for showing only. The dialog is closed without OK, so all six letters must still
// be stored.
TEST_F(NameDialogWindowTest, StoredLongNameShowsItsFirstThree) {
  g_OptionData.m_strRankName = "abcdef";
  Run([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_NAME), "abc"); });
  EXPECT_EQ(g_OptionData.m_strRankName, "abcdef");
}

// Item 0 stands for the window itself. By the rectangles, the name box is 42 by 22 and the button
// 87 by 29, inside a window of 193 by 106.
TEST_F(NameDialogWindowTest, ControlsStandAtTheirPlacesWithTheDefaultButton) {
  Run([](DialogDriver& d) {
    EXPECT_EQ(d.ItemRect(IDC_NAME), (plat::RECT{131, 20, 173, 42}));
    EXPECT_EQ(d.ItemRect(IDC_OK), (plat::RECT{53, 57, 140, 86}));
    EXPECT_EQ(d.Text(IDC_OK), "OK");
    EXPECT_EQ(d.DefaultId(), IDC_OK);
    const plat::RECT window = d.ItemRect(0);
    EXPECT_EQ(window.Width(), 193);
    EXPECT_EQ(window.Height(), 106);
  });
}

// The boot choice lives in two places, the global g_BootData and user_data/Boot.dat in the scratch
// folder. Both start fresh for each test, so a test that wants an earlier choice has to write the
// file or the global itself.
class BootDialogWindowTest : public apptest::InScratchFolder {
 protected:
  void SetUp() override {
    QM_REQUIRE_GTK();
    InScratchFolder::SetUp();
    scratch.MakeFolder("user_data");
    Reset();
    g_SystemData.m_strTitle = "テストゲーム";
  }
  void TearDown() override {
    Reset();
    InScratchFolder::TearDown();
  }
  static void Reset() {
    g_BootData.m_nRenderMode = RENDER_MODE_DIRECT3D;
    g_BootData.m_bNoDialog = 0;
  }
  // Reads the whole file as 32-bit words in the machine's byte order. A size that is no multiple
  // of four gives an empty vector, so 22 bytes cannot pass for five good words; a missing file
  // gives an empty one too.
  std::vector<std::int32_t> BootWords() const {
    std::ifstream in(scratch.Os("user_data/Boot.dat"), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return bytes.size() % 4 ? std::vector<std::int32_t>{} : words;
  }
  // Runs the choice with the script as the user and returns its result, 1 to go on and 0 to stop.
  // nShown counts the responder's calls, which tells a skipped dialog from an answered one. The
  // Close after the script also follows a pressed button, and the tests still expect that button's
  // result.
  int Start(int& nDirect3D, const std::function<void(DialogDriver&)>& script) {
    const ScopedResponder responder([&](DialogDriver& d) {
      ++nShown;
      script(d);
      d.Close();
    });
    return ChooseRenderMode(nDirect3D, &owner, &group);
  }
  cWindow owner;
  cWindowGroup group;
  int nShown = 0;
};

TEST_F(BootDialogWindowTest, StartWritesTheTwentyBytesAndATickedBoxSkipsTheNextStart) {
  // 2 is neither of the answers, so the 0 checked below must have been written by the call.
  int nDirect3D = 2;
  ASSERT_EQ(Start(nDirect3D, [](DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "テストゲーム");
    EXPECT_EQ(d.Text(IDC_OK), "ゲーム開始");
    EXPECT_TRUE(d.IsChecked(IDC_DIRECT3D));
    EXPECT_FALSE(d.IsChecked(IDC_NO_DIALOG));
    d.Click(IDC_DIRECTDRAW);
    EXPECT_FALSE(d.IsChecked(IDC_DIRECT3D));
    EXPECT_TRUE(d.IsChecked(IDC_DIRECTDRAW));
    d.Click(IDC_NO_DIALOG);
    EXPECT_TRUE(d.IsChecked(IDC_NO_DIALOG));
    d.Click(IDC_OK);
  }), 1);
  EXPECT_EQ(nDirect3D, 0);
  EXPECT_EQ(std::filesystem::file_size(scratch.Os("user_data/Boot.dat")), 20u);
  // The third word is the render mode, 0 after the click on DirectDraw, and the fourth is the
  // ticked box.
  EXPECT_EQ(BootWords(), (std::vector<std::int32_t>{544, 2, 0, 1, 0}));

  // With the globals back at Direct3D and an unticked box, the second start can learn of
  // DirectDraw and the tick only from the file.
  Reset();
  nShown = 0;
  nDirect3D = 2;
  EXPECT_EQ(Start(nDirect3D, [](DialogDriver&) {}), 1);
  EXPECT_EQ(nShown, 0);
  EXPECT_EQ(nDirect3D, 0);
}

// Both controls are changed before the stop, so the test would notice a click that reached the
// file or g_BootData at once instead of on start.
TEST_F(BootDialogWindowTest, StopEndsTheStartAndLeavesTheFile) {
  const std::int32_t words[] = {544, 2, 1, 0, 0};
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the dialog reads it.
  std::ofstream(scratch.Os("user_data/Boot.dat"), std::ios::binary).write(reinterpret_cast<const char*>(words), sizeof words);
  int nDirect3D = 2;
  EXPECT_EQ(Start(nDirect3D, [](DialogDriver& d) {
    d.Click(IDC_DIRECTDRAW);
    d.Click(IDC_NO_DIALOG);
    d.Click(IDC_CANCEL_START);
  }), 0);
  EXPECT_EQ(BootWords(), (std::vector<std::int32_t>{544, 2, 1, 0, 0}));
  EXPECT_EQ(g_BootData.m_nRenderMode, RENDER_MODE_DIRECT3D);
  EXPECT_EQ(g_BootData.m_bNoDialog, 0);
}

// Mode 7 matches neither radio button. Enter keeps it: 7 goes into the file as it is, while
// nDirect3D becomes 0 because the mode is not Direct3D.
TEST_F(BootDialogWindowTest, EnterStartsWithTheShownChoiceAndAnOddModeChecksNeither) {
  g_BootData.m_nRenderMode = 7;
  std::ofstream(scratch.Os("user_data/Boot.dat"), std::ios::binary);  // empty: the values stay
  int nDirect3D = 2;
  EXPECT_EQ(Start(nDirect3D, [](DialogDriver& d) {
    EXPECT_FALSE(d.IsChecked(IDC_DIRECT3D));
    EXPECT_FALSE(d.IsChecked(IDC_DIRECTDRAW));
    d.Key(plat::VK_RETURN);
  }), 1);
  EXPECT_EQ(nDirect3D, 0);
  EXPECT_EQ(BootWords(), (std::vector<std::int32_t>{544, 2, 7, 0, 0}));
}

// The dialogs start in these two folders, stages in one and replays in the other, so both must
// exist before a dialog opens.
class FileDialogWindowTest : public apptest::InScratchFolder {
 protected:
  void SetUp() override {
    QM_REQUIRE_GTK();
    InScratchFolder::SetUp();
    scratch.MakeFolder("data/stg4");
    scratch.MakeFolder("user_data/rpl4");
  }
};

TEST_F(FileDialogWindowTest, CancelledDialogGivesAnEmptyPathAndKeepsTheWorkingFolder) {
  const auto before = std::filesystem::current_path();
  for (const bool bCloseBox : {false, true}) {
    // The old text shows that a cancelled open dialog empties the buffer and does not merely leave
    // it alone.
    char szPath[plat::MAX_PATH] = "left over";
    const ScopedResponder responder([&](DialogDriver& d) {
      EXPECT_EQ(d.Kind(), ModalKind::OpenFile);
      EXPECT_EQ(d.Caption(), "ステージファイルの選択");
      EXPECT_EQ(d.Folder(), scratch.Os("data/stg4"));
      if (bCloseBox) {
        d.Close();
      } else {
        d.Click(plat::IDCANCEL);
      }
    });
    EXPECT_EQ(OpenStageFileDialog(plat::HWND{}, szPath), 0);
    EXPECT_STREQ(szPath, "");
    EXPECT_EQ(std::filesystem::current_path(), before);
  }
}

// The path in the buffer is split: its last part becomes the offered name. The answer "mine" has
// no extension, so the one passed as the last argument is added, giving mine.rpl4_544.
TEST_F(FileDialogWindowTest, SaveOffersTheKeptNameAndReturnsTheProgramPath) {
  char szPath[plat::MAX_PATH] = "user_data\\rpl4\\stage_000.rpl4_544";
  const auto before = std::filesystem::current_path();
  const ScopedResponder responder([&](DialogDriver& d) {
    EXPECT_EQ(d.Kind(), ModalKind::SaveFile);
    EXPECT_EQ(d.OfferedName(), "stage_000.rpl4_544");
    EXPECT_EQ(d.Folder(), scratch.Os("user_data/rpl4"));
    d.Choose(scratch.Os("user_data/rpl4/mine"));
  });
  EXPECT_EQ(SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544"), 1);
  EXPECT_EQ(std::string(szPath), *plat::FromOsPath(scratch.Os("user_data/rpl4/mine.rpl4_544")));
  EXPECT_EQ(std::filesystem::current_path(), before);
}

// The dialog is answered with a path of the operating system, but the caller gets the program's
// form of it, the one FromOsPath gives.
TEST_F(FileDialogWindowTest, OpenReturnsTheChosenFile) {
  scratch.MakeFile("data/stg4/first.stg4_544");
  char szPath[plat::MAX_PATH];
  const ScopedResponder responder([&](DialogDriver& d) { d.Choose(scratch.Os("data/stg4/first.stg4_544")); });
  EXPECT_EQ(OpenStageFileDialog(plat::HWND{}, szPath), 1);
  EXPECT_EQ(std::string(szPath), *plat::FromOsPath(scratch.Os("data/stg4/first.stg4_544")));
}

// The percent sign sits in the argument, not in the format. It must come out unchanged, which
// shows that the finished text is not formatted a second time. The call returns the id of the
// pressed button.
TEST(ErrorBoxWindowTest, ErrorBoxIsShownThroughTheToolkit) {
  QM_REQUIRE_GTK();
  std::string caption;
  std::string text;
  const ScopedResponder responder([&](DialogDriver& d) {
    EXPECT_EQ(d.Kind(), ModalKind::MessageBox);
    caption = d.Caption();
    text = d.BoxText();
    d.Click(plat::IDOK);
  });
  EXPECT_EQ(ErrorBoxF("%s 読み込み失敗！", "100%.bmp"), plat::IDOK);
  EXPECT_EQ(caption, "エラー");
  EXPECT_EQ(text, "100%.bmp 読み込み失敗！");
}

}  // namespace
