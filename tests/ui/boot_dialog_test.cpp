// The start-up dialog and the start-up choice, answered by the scripted responder.
#include "ui/boot_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include "base/scratch_folder.h"
#include "data/boot_data.h"
#include "data/system_data.h"
#include "platform/input/keyboard.h"
#include "platform/ui/toolkit.h"
#include "ui/dialog_resources.h"

namespace {

using plat::ui::DialogDriver;
using plat::ui::ScopedResponder;

// Copies the bytes into 32-bit words in the machine's own byte order. The division rounds down, so
// trailing bytes short of a full word are dropped: 20 bytes give 5 words.
std::vector<std::int32_t> Words(const std::vector<char>& bytes) {
  std::vector<std::int32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// g_BootData and g_SystemData are globals shared by the whole test program, so the boot settings
// are reset both before and after each test to keep one test's choice out of the next.
class BootDialogTest : public apptest::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    scratch.MakeFolder("user_data");
    ResetBootData();
    g_SystemData.m_strTitle = "テストゲーム";
    owner.m_nX = 100;
    owner.m_nY = 100;
  }
  void TearDown() override {
    ResetBootData();
    InScratchFolder::TearDown();
  }
  static void ResetBootData() {
    g_BootData.m_nRenderMode = RENDER_MODE_DIRECT3D;
    g_BootData.m_bNoDialog = 0;
  }

  // A missing file gives an empty vector, not an error, so a test that needs the content should
  // check the size first.
  std::vector<char> BootFile() const {
    std::ifstream in(scratch.Os("user_data/Boot.dat"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteBootFile(int nMode, int bNoDialog) const {
    const std::int32_t words[] = {544, 2, nMode, bNoDialog, 0};
    // The stream is a temporary and closes at the end of this statement, so the 20 bytes are on
    // disk before a later Start reads them.
    std::ofstream(scratch.Os("user_data/Boot.dat"), std::ios::binary).write(reinterpret_cast<const char*>(words), sizeof words);
  }

  // The start-up choice for a System.ini value of nDirect3D, the dialog answered by script.
  int Start(int& nDirect3D, const std::function<void(DialogDriver&)>& script) {
    // The responder lives only for this call. nShown adds up over calls, so a test that starts
    // twice has to zero it in between.
    const ScopedResponder responder([&](DialogDriver& d) {
      ++nShown;
      script(d);
    });
    // Gives 1 to go on with the start and 0 when the user stops it; nDirect3D is both the input
    // setting and the resulting choice.
    return ChooseRenderMode(nDirect3D, &owner, &group);
  }

  cWindow owner;
  cWindowGroup group;
  int nShown = 0;
};

TEST_F(BootDialogTest, WithoutBootFileOffersDirect3DAndStartWritesTheTwentyBytes) {
  // 2 is an input that lets the dialog appear; the call replaces it with 1 for Direct3D or 0 for
  // DirectDraw.
  int nDirect3D = 2;
  ASSERT_EQ(Start(nDirect3D, [](DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "テストゲーム");
    EXPECT_TRUE(d.IsChecked(IDC_DIRECT3D));
    EXPECT_FALSE(d.IsChecked(IDC_DIRECTDRAW));
    EXPECT_FALSE(d.IsChecked(IDC_NO_DIALOG));
    EXPECT_EQ(d.DefaultId(), IDC_OK);
    d.Key(plat::VK_RETURN);
  }), 1);
  EXPECT_EQ(nShown, 1);
  EXPECT_EQ(nDirect3D, 1);
  const std::vector<char> bytes = BootFile();
  ASSERT_EQ(bytes.size(), 20u);
  // The third word is the render mode and the fourth the flag for skipping the dialog, here still
  // at their defaults of 1 and 0.
  EXPECT_EQ(Words(bytes), (std::vector<std::int32_t>{544, 2, 1, 0, 0}));
}

TEST_F(BootDialogTest, TickedBoxSkipsTheDialogAtTheNextStart) {
  int nDirect3D = 2;
  ASSERT_EQ(Start(nDirect3D, [](DialogDriver& d) {
    d.Click(IDC_DIRECTDRAW);
    // The two modes exclude each other: choosing DirectDraw has to clear the Direct3D mark that
    // was set at opening.
    EXPECT_FALSE(d.IsChecked(IDC_DIRECT3D));
    d.Click(IDC_NO_DIALOG);
    d.Click(IDC_OK);
  }), 1);
  EXPECT_EQ(nDirect3D, 0);
  EXPECT_EQ(Words(BootFile()), (std::vector<std::int32_t>{544, 2, 0, 1, 0}));

  // Without this reset the second start could find the ticked flag still in memory, and the test
  // would not prove that it came from the file.
  ResetBootData();  // the next start
  nShown = 0;
  nDirect3D = 2;
  // The script runs only if the dialog appears, so nShown staying 0 shows that it was skipped
  // while the stored DirectDraw choice still took effect.
  EXPECT_EQ(Start(nDirect3D, [](DialogDriver& d) { d.Click(IDC_OK); }), 1);
  EXPECT_EQ(nShown, 0);
  EXPECT_EQ(nDirect3D, 0);
}

TEST_F(BootDialogTest, StopEndsTheStartAndLeavesTheFile) {
  WriteBootFile(RENDER_MODE_DIRECTDRAW, 0);
  const std::vector<char> before = BootFile();
  for (const bool bCloseBox : {false, true}) {
    // Memory goes back to Direct3D on each pass, so the DirectDraw mark checked in the script can
    // only come from the file.
    ResetBootData();
    int nDirect3D = 2;
    EXPECT_EQ(Start(nDirect3D, [&](DialogDriver& d) {
      EXPECT_TRUE(d.IsChecked(IDC_DIRECTDRAW));
      d.Click(IDC_DIRECT3D);
      d.Click(IDC_NO_DIALOG);
      if (bCloseBox) {
        d.Close();
      } else {
        d.Click(IDC_CANCEL_START);
      }
    }), 0);
    // Both boxes were changed before leaving, so these checks show that stopping, by button or by
    // close box, discards the edits in the file and in memory alike.
    EXPECT_EQ(BootFile(), before);
    EXPECT_EQ(g_BootData.m_nRenderMode, RENDER_MODE_DIRECTDRAW);
    EXPECT_EQ(g_BootData.m_bNoDialog, 0);
  }
}

TEST_F(BootDialogTest, StoredModeOfNeitherKindChecksNeitherAndStartsDirectDraw) {
  // 7 matches neither mode. It survives the round trip unchanged through memory and file, while
  // the resulting nDirect3D falls to 0 because it is not the Direct3D mode.
  WriteBootFile(7, 0);
  int nDirect3D = 3;
  ASSERT_EQ(Start(nDirect3D, [](DialogDriver& d) {
    EXPECT_FALSE(d.IsChecked(IDC_DIRECT3D));
    EXPECT_FALSE(d.IsChecked(IDC_DIRECTDRAW));
    d.Click(IDC_OK);
  }), 1);
  EXPECT_EQ(g_BootData.m_nRenderMode, 7);
  EXPECT_EQ(nDirect3D, 0);
  EXPECT_EQ(Words(BootFile()), (std::vector<std::int32_t>{544, 2, 7, 0, 0}));
}

TEST_F(BootDialogTest, BelowTwoTheFileIsNeitherReadNorWritten) {
  WriteBootFile(RENDER_MODE_DIRECTDRAW, 1);
  for (int nValue : {0, 1}) {
    // Start takes a reference it may write to, so a copy is passed and nValue stays as the
    // reference for the comparison.
    int nDirect3D = nValue;
    EXPECT_EQ(Start(nDirect3D, [](DialogDriver& d) { d.Click(IDC_OK); }), 1);
    EXPECT_EQ(nDirect3D, nValue);
  }
  EXPECT_EQ(nShown, 0);
  EXPECT_EQ(g_BootData.m_nRenderMode, RENDER_MODE_DIRECT3D);  // not read
}

TEST_F(BootDialogTest, FailedSaveStillAppliesTheChoice) {
  // With its folder gone the file cannot be created, which makes the save fail without touching
  // the dialog itself.
  std::filesystem::remove_all(scratch.Os("user_data"));
  int nDirect3D = 2;
  EXPECT_EQ(Start(nDirect3D, [](DialogDriver& d) {
    d.Click(IDC_DIRECTDRAW);
    d.Click(IDC_OK);
  }), 1);
  EXPECT_EQ(nDirect3D, 0);
  EXPECT_FALSE(std::filesystem::exists(scratch.Os("user_data/Boot.dat")));
}

TEST_F(BootDialogTest, PlacedFromTheMainWindow) {
  plat::RECT rect;
  int nDirect3D = 2;
  Start(nDirect3D, [&](DialogDriver& d) {
    // The rectangle is taken inside the script because the dialog window no longer exists once
    // Start returns.
    rect = d.ItemRect(0);
    d.Close();
  });
  // The owner sits at (100, 100), so the dialog is expected at 100 + 320 - 187 = 233 across and
  // 100 + 240 - 136 = 204 down.
  EXPECT_EQ(rect.left, 100 + 320 - 187);
  EXPECT_EQ(rect.top, 100 + 240 - 136);
  // The cursor is expected relative to that corner, at (414, 402).
  EXPECT_EQ(plat::ui::ScriptedCursorPos().x, 233 + 181);  // 414.9 truncated
  EXPECT_EQ(plat::ui::ScriptedCursorPos().y, 204 + 198);
}

}  // namespace
