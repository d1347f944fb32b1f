// The open and save dialogs, answered by the scripted responder.
#include "ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include "base/scratch_folder.h"
#include "platform/fs/files.h"
#include "platform/ui/toolkit.h"

namespace {

using plat::ui::DialogDriver;
using plat::ui::ModalKind;
using plat::ui::ScopedResponder;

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
  std::string Program(const std::string& rel) const { return *plat::FromOsPath(scratch.Os(rel)); }
};

TEST_F(FileDialogsTest, CancelledOpenGivesAnEmptyPathAndKeepsTheFolder) {
  char szPath[plat::MAX_PATH] = "left over";
  const auto before = std::filesystem::current_path();
  const ScopedResponder responder([&](DialogDriver& d) {
    EXPECT_EQ(d.Kind(), ModalKind::OpenFile);
    EXPECT_EQ(d.Caption(), "ステージファイルの選択");
    EXPECT_EQ(d.Folder(), scratch.Os("data/stg4"));
    ASSERT_EQ(d.Filters().size(), 1u);
    EXPECT_EQ(d.Filters()[0].first, "StageFile ( *.stg4_*;*.rpl4_* )");
    EXPECT_EQ(d.Filters()[0].second, "*.stg4_*;*.rpl4_*");
    d.Click(plat::IDCANCEL);
  });
  EXPECT_EQ(OpenStageFileDialog(plat::HWND{}, szPath), 0);
  EXPECT_STREQ(szPath, "");
  EXPECT_EQ(std::filesystem::current_path(), before);
}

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
    EXPECT_EQ(d.Filters()[0].first, "ReplayFile ( *.rpl4_544 )");
    d.Choose(scratch.Os("user_data/rpl4/mine"));
  });
  EXPECT_EQ(SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544"), 1);
  EXPECT_EQ(std::string(szPath), Program("user_data/rpl4/mine.rpl4_544"));
}

TEST_F(FileDialogsTest, ReplacingAFileIsAskedUnlessTheDisplayRunsOnDirect3D) {
  scratch.MakeFile("user_data/rpl4/old.rpl4_544");
  struct Case {
    bool bDirect3D;
    int nAnswer;
    int nResult;
    std::size_t nBoxes;
  };
  for (const Case& c : {Case{false, plat::IDNO, 0, 1}, Case{false, plat::IDYES, 1, 1}, Case{true, 0, 1, 0}}) {
    SetDisplayOnDirect3D(c.bDirect3D);
    char szPath[plat::MAX_PATH] = "old.rpl4_544";
    std::size_t nBoxes = 0;
    const ScopedResponder responder([&](DialogDriver& d) {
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
    EXPECT_EQ(std::string(szPath), c.nResult ? Program("user_data/rpl4/old.rpl4_544") : "old.rpl4_544");
  }
}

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
  char szPath[8];
  std::string box;
  const ScopedResponder responder([&](DialogDriver& d) {
    if (d.Kind() == ModalKind::MessageBox) {
      box = d.BoxText();
      return;
    }
    d.Choose(scratch.Os("data/stg4/a.stg4_544"));
  });
  const std::string filter = FileFilter("StageFile", "*.stg4_*");
  EXPECT_EQ(OpenFileDialog(plat::HWND{}, szPath, sizeof szPath, "data\\stg4\\", "t", filter.c_str(), "", 0), 0);
  EXPECT_NE(box.find("パス名が長すぎます。"), std::string::npos);
  EXPECT_STREQ(szPath, "");
}

TEST_F(FileDialogsTest, WithoutAResponderTheDialogIsCancelled) {
  char szPath[plat::MAX_PATH] = "user_data\\rpl4\\kept.rpl4_544";
  EXPECT_EQ(SaveReplayFileDialog(plat::HWND{}, szPath, "rpl4_544"), 0);
  EXPECT_STREQ(szPath, "user_data\\rpl4\\kept.rpl4_544");
}

}  // namespace
