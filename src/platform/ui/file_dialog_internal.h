// Internal to the ui module: what an open or save dialog asks for, and the check of a choice.
#pragma once
#include <string>
#include <vector>
#include "platform/ui/file_dialogs.h"
#include "platform/ui/toolkit.h"

namespace plat::ui::detail {

struct FileFilter {
  std::string strName;                // Shift-JIS
  std::vector<std::string> patterns;  // Shift-JIS, each one pattern ("*.rpl4_*")
};

struct FileRequest {
  bool bSave = false;
  bool bMulti = false;
  bool bAskOverwrite = false;
  std::string strTitle;   // Shift-JIS
  std::string strFolder;  // OS path, absolute: the folder shown first
  std::string strName;    // Shift-JIS: the name offered (save dialog)
  std::string strDefExt;  // Shift-JIS; empty when none is added
  std::vector<FileFilter> filters;
  LPOFNHOOKPROC hook = nullptr;  // with OFN_ENABLEHOOK
};

FileRequest MakeFileRequest(const OPENFILENAME& ofn, bool bSave);
// Whether a file name (Shift-JIS) passes one pattern: '*' and '?' wildcards, ASCII case ignored.
bool PatternMatches(const std::string& pattern, const std::string& name);
// Checks the chosen files (OS paths) and writes the result into the buffer. A refused choice has
// been explained in a box, or declined in the overwrite question: false, buffer unchanged.
bool AcceptChoice(const FileRequest& request, const std::vector<std::string>& osPaths, OPENFILENAME& ofn);

// The GTK dialog: true with the result written, false when cancelled.
bool GtkFileDialog(const FileRequest& request, OPENFILENAME& ofn, const Responder& responder);

}  // namespace plat::ui::detail
