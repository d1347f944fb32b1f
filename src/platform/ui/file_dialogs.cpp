/*
 * Runs the open and save dialogs, from the caller's structure to the path written back into its
 * buffer. Both public calls enter RunFileDialog, which copies the caller's wishes into a
 * FileRequest and hands it to the GTK dialog or to the scripted one. A choice travels as OS paths
 * until AcceptChoice turns it into program paths, checks it and fills the buffer as its last step.
 * Texts in a request are Shift-JIS but its folder is an OS path, so names are converted before
 * they are joined to it.
 */
#include "platform/ui/file_dialogs.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include "platform/fs/files.h"
#include "platform/input/keyboard.h"
#include "platform/text/sjis.h"
#include "platform/ui/file_dialog_internal.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/ui_internal.h"

namespace plat {
namespace ui::detail {
namespace {

namespace fs = std::filesystem;

// Walks texts that lie back to back: "Text\0*.a; *.b\0\0" gives one filter named Text with the
// patterns *.a and *.b. Nothing but the empty text at the end bounds the walk.
std::vector<FileFilter> ParseFilters(const char* filter) {
  std::vector<FileFilter> filters;
  if (!filter) return filters;
  while (*filter) {
    FileFilter f;
    f.strName = filter;
    filter += f.strName.size() + 1;
    const std::string patterns = filter;
    filter += patterns.size() + 1;
    std::size_t start = 0;
    // The bound includes the size so that the last piece is taken too; its end is the size, so
    // start then becomes size + 1 and the loop stops.
    while (start <= patterns.size()) {
      std::size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      std::string one = patterns.substr(start, end - start);
      while (!one.empty() && one.front() == ' ') one.erase(one.begin());
      while (!one.empty() && one.back() == ' ') one.pop_back();
      if (!one.empty()) f.patterns.push_back(one);
      start = end + 1;
    }
    filters.push_back(std::move(f));
    // Here the empty text was the list's final NUL and the pointer is already past it, so testing
    // the loop condition again would read beyond the list.
    if (patterns.empty()) break;  // a description without patterns ends the list
  }
  return filters;
}

// The position after the last path separator (a backslash that is no trail byte, or '/').
std::size_t NameStart(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // A trail byte may have the value of a backslash, as in 95 5C, so the pair is stepped over
    // whole.
    if (IsSjisLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  return start;
}

std::string CurrentFolder() {
  std::error_code ec;
  const fs::path cur = fs::current_path(ec);
  return ec ? std::string("/") : cur.string();
}

// The OS folder of a program path relative to the current folder; the current folder when it
// names no folder.
std::string ResolveFolder(const std::string& programPath) {
  if (programPath.empty()) return CurrentFolder();
  const std::optional<std::string> os = ToOsPath(programPath);
  if (!os) return CurrentFolder();
  std::error_code ec;
  const fs::path p = fs::path(*os).is_absolute() ? fs::path(*os) : fs::path(CurrentFolder()) / *os;
  if (!fs::is_directory(p, ec)) return CurrentFolder();
  return fs::weakly_canonical(p, ec).string();
}

int ShowRefusal(const FileRequest& request, const std::string& osPath, const char* reason) {
  const std::string name = Utf8ToSjisLossy(fs::path(osPath).filename().string());
  const std::string text = name + "\n" + reason;
  return MessageBox(HWND{}, text.c_str(), request.strTitle.c_str(), MB_OK);
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Compares character by character from p[i] and n[j]. A star tries every length for itself, from
// none to the whole rest, and recurses for what follows: "*.a" against "x.a" fails with the star
// empty and succeeds once it takes the x.
bool MatchFrom(const std::vector<std::string>& p, std::size_t i, const std::vector<std::string>& n, std::size_t j) {
  while (i < p.size()) {
    if (p[i] == "*") {
      for (std::size_t k = j; k <= n.size(); ++k) {
        if (MatchFrom(p, i + 1, n, k)) return true;
      }
      return false;
    }
    if (j >= n.size()) return false;
    if (p[i] != "?") {
      if (p[i].size() != n[j].size()) return false;
      for (std::size_t b = 0; b < p[i].size(); ++b) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(p[i][b]) != lower(n[j][b])) return false;
      }
    }
    ++i;
    ++j;
  }
  return j == n.size();
}

std::vector<std::string> Characters(const std::string& s) {
  const std::vector<int> starts = SjisCharStarts(s);
  std::vector<std::string> chars;
  // Each character reaches from one start to the next, so the last entry serves only as an end.
  for (std::size_t i = 0; i + 1 < starts.size(); ++i)
    chars.push_back(s.substr(static_cast<std::size_t>(starts[i]), static_cast<std::size_t>(starts[i + 1] - starts[i])));
  return chars;
}

// Takes the place of a shown dialog and lets a responder answer it. The first choice or close
// settles it: m_bDone makes later choices count for nothing. It refers to the request instead of
// copying it, so the request must outlive it.
class ScriptedFileDriver : public DialogDriver {
 public:
  explicit ScriptedFileDriver(const FileRequest& request) : m_request(request) {}

  ModalKind Kind() const override { return m_request.bSave ? ModalKind::SaveFile : ModalKind::OpenFile; }
  std::string Caption() const override { return m_request.strTitle; }
  std::string Folder() const override { return m_request.strFolder; }
  std::string OfferedName() const override { return m_request.strName; }
  std::vector<std::pair<std::string, std::string>> Filters() const override {
    std::vector<std::pair<std::string, std::string>> out;
    for (const FileFilter& f : m_request.filters) {
      std::string patterns;
      for (const std::string& p : f.patterns) patterns += (patterns.empty() ? "" : ";") + p;
      out.emplace_back(f.strName, patterns);
    }
    return out;
  }
  bool AsksOverwrite() const override { return m_request.bAskOverwrite; }
  LPOFNHOOKPROC Hook() const override { return m_request.hook; }
  void Choose(const std::string& osPath) override {
    if (!m_bDone) m_chosen = {osPath};
    m_bDone = true;
  }
  void Click(int id) override {
    if (id == IDCANCEL) Close();
    // OK has a name to accept only in a save dialog that offers one; in the other cases, and when
    // the name does not convert, the driver stays undecided.
    if (id == IDOK && m_request.bSave && !m_request.strName.empty()) {
      const std::optional<std::string> name = SjisToUtf8(m_request.strName);
      if (name) Choose((fs::path(m_request.strFolder) / *name).string());
    }
  }
  void Close() override { m_bDone = true; }
  void Key(int vk) override {
    if (vk == VK_RETURN) Click(IDOK);
    if (vk == VK_ESCAPE) Close();
  }
  const std::vector<std::string>& Chosen() const { return m_chosen; }

 private:
  const FileRequest& m_request;
  std::vector<std::string> m_chosen;
  bool m_bDone = false;
};

bool ScriptedFileDialog(const FileRequest& request, OPENFILENAME& ofn, const Responder& responder) {
  ScriptedFileDriver driver(request);
  if (responder) responder(driver);
  // The responder has one turn: with none, or after a close or a refused choice, the call ends as
  // cancelled.
  return !driver.Chosen().empty() && AcceptChoice(request, driver.Chosen(), ofn);
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool bSave) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0 || !IsDialogThread()) return FALSE;
  const FileRequest request = MakeFileRequest(*ofn, bSave);
  const Responder responder = CurrentResponder();
  const bool chosen = CurrentToolkit() == Toolkit::Gtk ? GtkFileDialog(request, *ofn, responder)
                                                       : ScriptedFileDialog(request, *ofn, responder);
  return chosen ? TRUE : FALSE;
}

}  // namespace

FileRequest MakeFileRequest(const OPENFILENAME& ofn, bool bSave) {
  FileRequest r;
  r.bSave = bSave;
  r.bMulti = !bSave && (ofn.Flags & OFN_ALLOWMULTISELECT);
  r.bAskOverwrite = bSave && (ofn.Flags & OFN_OVERWRITEPROMPT);
  r.strTitle = ofn.lpstrTitle ? ofn.lpstrTitle : (bSave ? "名前を付けて保存" : "開く");
  r.filters = ParseFilters(ofn.lpstrFilter);
  if (ofn.Flags & OFN_ENABLEHOOK) r.hook = ofn.lpfnHook;
  const std::string defExt = ofn.lpstrDefExt ? ofn.lpstrDefExt : "";
  if (!HasWildcard(defExt) && defExt.find(';') == std::string::npos) r.strDefExt = defExt;
  r.strFolder = ResolveFolder(ofn.lpstrInitialDir ? ofn.lpstrInitialDir : "");
  if (bSave) {
    // The buffer's size bounds the search, as the text in it may lack a NUL.
    const std::string offered(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    const std::size_t nameStart = NameStart(offered);
    // A folder in the offered name wins over lpstrInitialDir: "C:\save\a.txt" shows C:\save, if it
    // exists, and offers a.txt.
    if (nameStart > 0) r.strFolder = ResolveFolder(offered.substr(0, nameStart));
    r.strName = offered.substr(nameStart);
  }
  return r;
}

bool PatternMatches(const std::string& pattern, const std::string& name) {
  return MatchFrom(Characters(pattern), 0, Characters(name), 0);
}

bool AcceptChoice(const FileRequest& request, const std::vector<std::string>& osPaths, OPENFILENAME& ofn) {
  if (osPaths.empty()) return false;
  std::vector<std::string> paths = osPaths;
  if (request.bSave) {
    paths.resize(1);
    const fs::path p(paths[0]);
    // Any dot in the name counts as an extension: with txt, "map" becomes "map.txt" and "map.v1"
    // stays. This comes before the checks below, so they see the name that will really be used.
    if (!request.strDefExt.empty() && !p.filename().string().empty() && p.filename().string().find('.') == std::string::npos) {
      if (const std::optional<std::string> ext = SjisToUtf8(request.strDefExt)) paths[0] += "." + *ext;
    }
  }
  std::vector<std::string> programPaths;
  for (const std::string& os : paths) {
    const std::optional<std::string> program = FromOsPath(os);
    if (!program) {
      ShowRefusal(request, os, "このファイル名は使えません。");
      return false;
    }
    std::error_code ec;
    if (!request.bSave && !fs::is_regular_file(os, ec)) {
      ShowRefusal(request, os, "ファイルが見つかりません。");
      return false;
    }
    programPaths.push_back(*program);
  }
  if (request.bSave && request.bAskOverwrite) {
    std::error_code ec;
    if (fs::exists(paths[0], ec)) {
      const std::string name = Utf8ToSjisLossy(fs::path(paths[0]).filename().string());
      const std::string text = name + " は既に存在します。\n上書きしますか?";
      if (MessageBox(HWND{}, text.c_str(), request.strTitle.c_str(), MB_YESNO) != IDYES) return false;
    }
  }
  std::string result;
  if (programPaths.size() == 1) {
    result = programPaths[0];
  } else {
    // Several files share the folder of the first one. "C:\d\a" and "C:\d\b" become C:\d, a and b,
    // each with a NUL; the separator is cut off unless it is all the folder has.
    const std::size_t folderEnd = NameStart(programPaths[0]);
    result = programPaths[0].substr(0, folderEnd > 1 ? folderEnd - 1 : folderEnd);
    result += '\0';
    for (const std::string& p : programPaths) result += p.substr(NameStart(p)) + '\0';
  }
  // One byte is kept for the closing NUL, which also ends the list of several names.
  if (result.size() + 1 > ofn.nMaxFile) {
    ShowRefusal(request, paths[0], "パス名が長すぎます。");
    return false;
  }
  std::memcpy(ofn.lpstrFile, result.data(), result.size());
  ofn.lpstrFile[result.size()] = '\0';
  return true;
}

}  // namespace ui::detail

BOOL GetOpenFileName(OPENFILENAME* ofn) { return ui::detail::RunFileDialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return ui::detail::RunFileDialog(ofn, true); }

}  // namespace plat
