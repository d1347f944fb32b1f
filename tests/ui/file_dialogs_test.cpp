// The open and save dialogs, answered by the scripted responder.
#include "ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include "base/scratch_folder.h"
#include "base/system_report.h"
#include "dd/dd_device.h"
#include "dd/dd_palette.h"
#include "dd/dd_types.h"
#include "platform/core/messages.h"
#include "platform/fs/files.h"
#include "platform/ui/toolkit.h"

namespace {

using plat::ui::DialogDriver;
using plat::ui::ModalKind;
using plat::ui::ScopedResponder;

// Whether the display runs on Direct3D is a global setting that changes how the save dialog
// behaves, so it is put back to false on both sides of each test.
class FileDialogsTest : public apptest::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    scratch.MakeFolder("data/stg4");
    scratch.MakeFolder("user_data/rpl4");
    SetDisplayOnDirect3D(false);
  }
  void TearDown() override {
    SetDisplayOnDirect3D(false);
    InScratchFolder::TearDown();
  }
  // The form in which the dialogs return a path, for comparing with the buffer.
  std::string Program(const std::string& rel) const { return *plat::FromOsPath(scratch.Os(rel)); }
};

TEST_F(FileDialogsTest, CancelledOpenGivesAnEmptyPathAndKeepsTheFolder) {
  char szPath[plat::MAX_PATH] = "left over";
  const auto before = std::filesystem::current_path();
  const ScopedResponder responder([&](DialogDriver& d) {
    EXPECT_EQ(d.Kind(), ModalKind::OpenFile);
    EXPECT_EQ(d.Caption(), "ステージファイルの選択");
    EXPECT_EQ(d.Folder(), scratch.Os("data/stg4"));
    // ASSERT leaves only this lambda, not the test; it keeps Filters()[0] from being read when the
    // list is empty.
    ASSERT_EQ(d.Filters().size(), 1u);
    EXPECT_EQ(d.Filters()[0].first, "StageFile ( *.stg4_*;*.rpl4_* )");
    EXPECT_EQ(d.Filters()[0].second, "*.stg4_*;*.rpl4_*");
    d.Click(plat::IDCANCEL);
  });
  EXPECT_EQ(OpenStageFileDialog(plat::HWND{}, szPath), 0);
  EXPECT_STREQ(szPath, "");
  EXPECT_EQ(std::filesystem::current_path(), before);
}

// The working folder is compared as well because the program's relative paths depend on it:
// choosing a file elsewhere must not move it.
TEST_F(FileDialogsTest, ChosenFileComesBackAsAnAbsoluteProgramPath) {
  scratch.MakeFile("user_data/rpl4/run.rpl4_544");
  char szPath[plat::MAX_PATH];
  const auto before = std::filesystem::current_path();
  const ScopedResponder responder([&](DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "リプレイファイルの選択");
    EXPECT_EQ(d.Folder(), scratch.Os("user_data/rpl4"));
    d.Choose(scratch.Os("user_data/rpl4/run.rpl4_544"));
  });
  EXPECT_EQ(OpenReplayFileDialog(plat::HWND{}, szPath), 1);
  EXPECT_EQ(std::string(szPath), Program("user_data/rpl4/run.rpl4_544"));
  EXPECT_EQ(std::filesystem::current_path(), before);
}

// With "data" removed, the folder data/stg4 asked for is gone too. The dialog then opens in the
// working folder, which is the scratch folder.
TEST_F(FileDialogsTest, MissingInitialFolderShowsTheCurrentOne) {
  std::filesystem::remove_all(scratch.Os("data"));
  char szPath[plat::MAX_PATH];
  std::string folder;
  const ScopedResponder responder([&](DialogDriver& d) {
    folder = d.Folder();
    d.Close();
  });
  EXPECT_EQ(OpenStageFileDialog(plat::HWND{}, szPath), 0);
  EXPECT_EQ(folder, scratch.Path());
}

TEST_F(FileDialogsTest, SaveOffersTheKeptNameAndAddsTheExtension) {
  char szPath[plat::MAX_PATH] = "user_data\\rpl4\\stage_000.rpl4_544";
  const ScopedResponder responder([&](DialogDriver& d) {
    EXPECT_EQ(d.Kind(), ModalKind::SaveFile);
    EXPECT_EQ(d.Caption(), "保存先のファイル選択");
    EXPECT_EQ(d.OfferedName(), "stage_000.rpl4_544");
    EXPECT_EQ(d.Folder(), scratch.Os("user_data/rpl4"));
    // The pattern is made from the extension passed to the call, the same one that is added to
    // "mine".
    EXPECT_EQ(d.Filters()[0].first, "ReplayFile ( *.rpl4_544 )");
    d.Choose(scratch.Os("user_data/rpl4/mine"));
  });
  EXPECT_EQ(SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544"), 1);
  EXPECT_EQ(std::string(szPath), Program("user_data/rpl4/mine.rpl4_544"));
}

// The save dialog may ask before it replaces a file, and that question is a second modal box
// answered by the same responder. On Direct3D no question comes and the name is accepted at once.
TEST_F(FileDialogsTest, ReplacingAFileIsAskedUnlessTheDisplayRunsOnDirect3D) {
  scratch.MakeFile("user_data/rpl4/old.rpl4_544");
  struct Case {
    bool bDirect3D;
    int nAnswer;
    int nResult;
    std::size_t nBoxes;
  };
  // No gives 0 and Yes gives 1, each after one box. In the Direct3D row the answer 0 is never
  // used, because no box is expected.
  for (const Case& c : {Case{false, plat::IDNO, 0, 1}, Case{false, plat::IDYES, 1, 1}, Case{true, 0, 1, 0}}) {
    SetDisplayOnDirect3D(c.bDirect3D);
    char szPath[plat::MAX_PATH] = "old.rpl4_544";
    std::size_t nBoxes = 0;
    const ScopedResponder responder([&](DialogDriver& d) {
      // Pressing OK in the save dialog brings the responder back for the box, so the kind has to
      // be looked at first.
      if (d.Kind() == ModalKind::MessageBox) {
        ++nBoxes;
        EXPECT_EQ(d.BoxType(), plat::MB_YESNO);
        EXPECT_NE(d.BoxText().find("old.rpl4_544"), std::string::npos);
        d.Click(c.nAnswer);
        return;
      }
      d.Click(plat::IDOK);  // the offered name, in the initial folder
    });
    EXPECT_EQ(SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544"), c.nResult);
    EXPECT_EQ(nBoxes, c.nBoxes);
    // A refused replacement leaves the buffer as it was, still the bare name and not a full path.
    EXPECT_EQ(std::string(szPath), c.nResult ? Program("user_data/rpl4/old.rpl4_544") : "old.rpl4_544");
  }
}

// Paths are kept in Shift-JIS inside the program, and the bytes below are UTF-8 for a character
// that it has no code for. The user is told with a box and the call returns 0, with the buffer
// still empty.
TEST_F(FileDialogsTest, NameThatShiftJisCannotWriteIsRefusedWithABox) {
  char szPath[plat::MAX_PATH] = "";
  std::string box;
  const ScopedResponder responder([&](DialogDriver& d) {
    if (d.Kind() == ModalKind::MessageBox) {
      box = d.BoxText();
      d.Click(plat::IDOK);
      return;
    }
    d.Choose(scratch.Os("user_data/rpl4/\xF0\x9F\x98\x80.rpl4_544"));
  });
  EXPECT_EQ(SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544"), 0);
  EXPECT_NE(box.find("このファイル名は使えません。"), std::string::npos);
  EXPECT_STREQ(szPath, "");
}

TEST_F(FileDialogsTest, PathThatDoesNotFitTheBufferIsRefused) {
  scratch.MakeFile("data/stg4/a.stg4_544");
  // The file name alone has ten letters, so no folder in front of it could make the path fit into
  // 8 bytes.
  char szPath[8];
  std::string box;
  const ScopedResponder responder([&](DialogDriver& d) {
    if (d.Kind() == ModalKind::MessageBox) {
      box = d.BoxText();
      return;
    }
    d.Choose(scratch.Os("data/stg4/a.stg4_544"));
  });
  // Kept in a variable because the dialog gets only a pointer to the text, which must stay valid
  // for the whole call.
  const std::string filter = FileFilter("StageFile", "*.stg4_*");
  EXPECT_EQ(OpenFileDialog(plat::HWND{}, szPath, sizeof szPath, "data\\stg4\\", "t", filter.c_str(), "", 0), 0);
  EXPECT_NE(box.find("パス名が長すぎます。"), std::string::npos);
  EXPECT_STREQ(szPath, "");
}

// Over an open display: the palette entry the dialogs touch and the hook they ask for.
class FileDialogDisplayTest : public FileDialogsTest {
 protected:
  void SetUp() override {
    FileDialogsTest::SetUp();
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    // g_PaletteWork is a global that other tests may use, so its content is saved here and put
    // back in TearDown.
    std::copy(std::begin(g_PaletteWork), std::end(g_PaletteWork), m_savedWork);
    // Entry 0 becomes {0, 7, 9, 1}, which differs from the black {0, 0, 0, 0} the tests look for,
    // and each entry differs from the others in its first value.
    for (int i = 0; i < kPaletteSize; ++i) g_PaletteWork[i] = {static_cast<BYTE>(i), 7, 9, 1};
    m_hDisplay = plat::CreateWindowHandle(NoMessages);
  }
  void TearDown() override {
    // The display goes before the window it was opened on.
    DDUnInit();
    g_DDState = DDDISPLAYSTATE{};
    plat::DestroyWindow(m_hDisplay);
    std::copy(std::begin(m_savedWork), std::end(m_savedWork), g_PaletteWork);
    FileDialogsTest::TearDown();
  }
  // Full screen 640 x 480; at 8 bits under DirectDraw the palette object shows g_PaletteWork.
  bool Open(int bD3D, int nBpp) {
    if (!DDInit(bD3D, m_hDisplay, 640, 480, nBpp, 0, 0, 1, 60, 0, nullptr, nullptr, 0)) return false;
    // There is a palette object only in some modes; without one there is nothing to fill.
    if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 0, kPaletteSize, g_PaletteWork);
    return true;
  }
  // Runs one of the dialogs, chosen or cancelled, with the responder's view of it.
  struct Seen {
    // -1 is no result of a dialog, so a call that never set it would be noticed.
    int nResult = -1;
    plat::PALETTEENTRY entry0;
    plat::LPOFNHOOKPROC hook = nullptr;
  };
  // The palette entry is read inside the responder, while the dialog is still open; afterwards it
  // has already been put back. For opening, a file that exists is chosen. For saving, the name "b"
  // is new, so no question about replacing comes.
  Seen Run(bool bSave, bool bChoose) {
    scratch.MakeFile("user_data/rpl4/a.rpl4_544");
    Seen seen;
    const ScopedResponder responder([&](DialogDriver& d) {
      if (d.Kind() == ModalKind::MessageBox) return;
      if (g_lpDDPalette) seen.entry0 = g_lpDDPalette->Entries()[0];
      seen.hook = d.Hook();
      if (bChoose) {
        d.Choose(scratch.Os(bSave ? "user_data/rpl4/b" : "user_data/rpl4/a.rpl4_544"));
      } else {
        d.Click(plat::IDCANCEL);
      }
    });
    char szPath[plat::MAX_PATH] = "";
    seen.nResult = bSave ? SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544")
                         : OpenReplayFileDialog(plat::HWND{}, szPath);
    return seen;
  }
  // A window procedure is needed to create the window, but the tests have no use for its messages.
  static plat::LRESULT NoMessages(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }
  plat::PALETTEENTRY m_savedWork[kPaletteSize];
  plat::HWND m_hDisplay;
};

TEST_F(FileDialogDisplayTest, EightBitDirectDrawBlacksEntryZeroWhileTheDialogIsOpenAndPutsItBack) {
  ASSERT_TRUE(Open(0, 8));
  // The hook is asked for only from system version 6.0 on, so the test expects it or its absence
  // by the system it runs on.
  const bool bHooked = IsOsAtLeast(6, 0);
  struct Case {
    bool bSave, bChoose;
  };
  for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << (c.bSave ? "save" : "open") << (c.bChoose ? ", chosen" : ", cancelled"));
    const Seen seen = Run(c.bSave, c.bChoose);
    EXPECT_EQ(seen.nResult, c.bChoose ? 1 : 0);
    EXPECT_EQ(seen.entry0, (plat::PALETTEENTRY{0, 0, 0, 0}));
    // Blacking may touch only the palette object and must be undone however the dialog ended, so
    // every entry has to match g_PaletteWork again.
    for (int i = 0; i < kPaletteSize; ++i)
      ASSERT_EQ(g_lpDDPalette->Entries()[static_cast<std::size_t>(i)], g_PaletteWork[i]) << i;
    // Checked against fixed values as well: had the dialog blacked g_PaletteWork[0] itself, the
    // comparison above would still hold.
    EXPECT_EQ(g_lpDDPalette->Entries()[0], (plat::PALETTEENTRY{0, 7, 9, 1}));
    ASSERT_EQ(seen.hook != nullptr, bHooked);
    if (seen.hook) {
      // A file dialog hook that returns 0 leaves the message to the dialog's own handling, so 0 is
      // expected for each message tried.
      for (plat::UINT msg : {plat::WM_INITDIALOG, plat::WM_NOTIFY, plat::WM_COMMAND, plat::WM_DESTROY, 0x8001u})
        EXPECT_EQ(seen.hook(plat::HWND{}, msg, 1, 2), 0u) << msg;
    }
  }
}

// Entry 0 is set back from the display's current palette, which may have changed meanwhile.
TEST_F(FileDialogDisplayTest, EntryZeroComesBackFromTheCurrentPalette) {
  ASSERT_TRUE(Open(0, 8));
  const ScopedResponder responder([&](DialogDriver& d) {
    // Changed while the dialog is open. A copy taken at the start would bring back {0, 7, 9, 1};
    // the expected {1, 2, 3, 4} can come only from reading g_PaletteWork at the end.
    g_PaletteWork[0] = {1, 2, 3, 4};
    d.Click(plat::IDCANCEL);
  });
  char szPath[plat::MAX_PATH] = "";
  EXPECT_EQ(OpenStageFileDialog(plat::HWND{}, szPath), 0);
  EXPECT_EQ(g_lpDDPalette->Entries()[0], (plat::PALETTEENTRY{1, 2, 3, 4}));
}

TEST_F(FileDialogDisplayTest, OtherDisplayModesAskForNoHookAndTouchNoPalette) {
  struct Case {
    int bD3D, nBpp;
  };
  for (const Case& c : {Case{0, 16}, Case{0, 32}, Case{1, 32}}) {
    SCOPED_TRACE(testing::Message() << (c.bD3D ? "Direct3D " : "DirectDraw ") << c.nBpp);
    ASSERT_TRUE(Open(c.bD3D, c.nBpp));
    for (bool bSave : {false, true}) {
      const Seen seen = Run(bSave, true);
      EXPECT_EQ(seen.nResult, 1);
      EXPECT_EQ(seen.hook, nullptr);
    }
    // Each round closes its display so that the next mode is opened from a clean state.
    DDUnInit();
    g_DDState = DDDISPLAYSTATE{};
  }
}

// A cancelled save keeps the buffer, unlike a cancelled open, which empties it. A caller can
// therefore offer the same name again.
TEST_F(FileDialogsTest, WithoutAResponderTheDialogIsCancelled) {
  char szPath[plat::MAX_PATH] = "user_data\\rpl4\\kept.rpl4_544";
  EXPECT_EQ(SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544"), 0);
  EXPECT_STREQ(szPath, "user_data\\rpl4\\kept.rpl4_544");
}

}  // namespace
