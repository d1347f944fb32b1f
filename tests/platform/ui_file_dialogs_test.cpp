// The open and save dialogs in scripted mode: filters, patterns, extensions, several files.
#include "platform/ui/file_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include "platform/fs/files.h"
#include "platform/ui/file_dialog_internal.h"
#include "platform/ui/toolkit.h"

namespace plat {
namespace {

using ui::DialogDriver;
using ui::ScopedResponder;

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qm-ui-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // Symbolic links are resolved, in case /tmp is one, so the folder has a single spelling when
    // paths are compared.
    folder = std::filesystem::canonical(pattern).string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string Make(const std::string& name) const {
    const std::string path = folder + "/" + name;
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the path is returned.
    std::ofstream(path) << "x";
    return path;
  }
  std::string folder;
};

TEST_F(FileDialogsTest, FilterPairsArePassedOn) {
  // Label and pattern alternate, each ended by a null, and an empty string ends the list. The
  // literal's own terminator supplies that last null. The driver returns the patterns without the
  // space after the semicolon.
  const char filter[] = "Stage ( *.stg4_* )\0*.stg4_*; *.rpl4_*\0All\0*\0";
  char path[MAX_PATH] = "";
  OPENFILENAME ofn;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  std::vector<std::pair<std::string, std::string>> seen;
  const ScopedResponder responder([&](DialogDriver& d) {
    seen = d.Filters();
    // Closing without a choice makes the call return false, which is expected here.
    d.Close();
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"Stage ( *.stg4_* )", "*.stg4_*;*.rpl4_*"},
                                                                     {"All", "*"}}));
}

UINT_PTR ZeroHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The hook procedure reaches the dialog only with OFN_ENABLEHOOK.
TEST_F(FileDialogsTest, HookIsKeptOnlyWithItsFlag) {
  struct Case {
    DWORD flags;
    LPOFNHOOKPROC seen;
  };
  for (const Case& c : {Case{OFN_ENABLEHOOK, ZeroHook}, Case{0, nullptr}}) {
    for (bool bSave : {false, true}) {
      char path[MAX_PATH] = "";
      OPENFILENAME ofn;
      ofn.lpstrFile = path;
      ofn.nMaxFile = MAX_PATH;
      ofn.Flags = c.flags;
      ofn.lpfnHook = ZeroHook;
      // Starts as ZeroHook, so the null expected without the flag can only come from the dialog.
      LPOFNHOOKPROC seen = ZeroHook;
      const ScopedResponder responder([&](DialogDriver& d) {
        seen = d.Hook();
        d.Close();
      });
      EXPECT_FALSE(bSave ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn));
      EXPECT_EQ(seen, c.seen) << c.flags << " " << bSave;
    }
  }
}

TEST(FilePatterns, MatchWithoutRegardToCaseAndByCharacter) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  for (const Case& c : {Case{"*.stg4_*", "a.stg4_544", true}, Case{"*.STG4_*", "Stage.stg4_544", true},
                        Case{"*.rpl4_*", "a.stg4_544", false}, Case{"?.txt", "あ.txt", true},
                        Case{"??.txt", "あ.txt", false}, Case{"*", "", true}, Case{"a*b", "ab", true},
                        Case{"a*b", "abc", false}})
    EXPECT_EQ(ui::detail::PatternMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileDialogsTest, SeveralChosenFilesComeAsFolderAndNames) {
  Make("a.txt");
  Make("b.txt");
  char path[MAX_PATH];
  OPENFILENAME ofn;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_ALLOWMULTISELECT;
  // No dialog is shown here. The request is built from the structure and the chosen paths are
  // handed straight to the step that fills the buffer.
  const ui::detail::FileRequest request = ui::detail::MakeFileRequest(ofn, false);
  ASSERT_TRUE(request.bMulti);
  ASSERT_TRUE(ui::detail::AcceptChoice(request, {folder + "/a.txt", folder + "/b.txt"}, ofn));
  const std::string program = *FromOsPath(folder);
  const std::string expected = program + '\0' + "a.txt" + '\0' + "b.txt" + '\0';
  // The buffer holds folder, a.txt and b.txt, each with its null, and then one more null that ends
  // the list. The length is given explicitly because a string built from path alone would stop
  // after the folder.
  EXPECT_EQ(std::string(path, expected.size() + 1), expected + '\0');
}

// "run" becomes "run.rpl4_544", while "run.old" keeps the extension it has. A default such as
// "stg4_*;rpl4_*" is a pattern list and cannot serve as an extension, so it adds nothing, and
// neither does an empty one.
TEST_F(FileDialogsTest, DefaultExtensionIsAddedOnlyWithoutWildcardsOrAnExtension) {
  struct Case {
    const char* defExt;
    const char* chosen;
    const char* result;
  };
  for (const Case& c : {Case{"rpl4_544", "run", "run.rpl4_544"}, Case{"rpl4_544", "run.old", "run.old"},
                        Case{"stg4_*;rpl4_*", "run", "run"}, Case{"", "run", "run"}}) {
    char path[MAX_PATH] = "";
    OPENFILENAME ofn;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = c.defExt;
    ofn.lpstrInitialDir = nullptr;
    const ScopedResponder responder([&](DialogDriver& d) { d.Choose(folder + "/" + c.chosen); });
    ASSERT_TRUE(GetSaveFileName(&ofn)) << c.chosen;
    EXPECT_EQ(std::string(path), *FromOsPath(folder + "/" + c.result));
  }
}

TEST_F(FileDialogsTest, OpenRefusesAFileThatIsNotThere) {
  char path[MAX_PATH] = "";
  OPENFILENAME ofn;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  std::string box;
  const ScopedResponder responder([&](DialogDriver& d) {
    // The responder is called for nested dialogs too. The file dialog comes first and gets the
    // missing name, and the resulting message box calls the responder again. Without this branch
    // the script would try to choose a file in the message box.
    if (d.Kind() == ui::ModalKind::MessageBox) {
      box = d.BoxText();
      return;
    }
    d.Choose(folder + "/missing.txt");
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_NE(box.find("ファイルが見つかりません。"), std::string::npos);
  // A failed call leaves the caller's buffer as it was, here empty.
  EXPECT_STREQ(path, "");
}

}  // namespace
}  // namespace plat
