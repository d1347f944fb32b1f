// The open and save dialogs on GTK's file chooser.
#include <filesystem>
#include <memory>
#include "platform/input/keyboard.h"
#include "platform/ui/file_dialog_internal.h"
#include "platform/ui/gtk_common.h"

namespace plat::ui::detail {
namespace {

// Shows GTK's file chooser as the program's open or save dialog. The handlers, the driver and the
// modal loop share one state record on the stack of GtkFileDialog: bDone ends the loop, and
// bChosen is set with it when AcceptChoice takes the files. The handlers must therefore be
// disconnected before that function returns. A driver answers by setting the chooser's file and
// clicking its button, so its choice is checked by OnResponse like a user's.
struct ChooserState {
  GtkWidget* dialog = nullptr;
  const FileRequest* request = nullptr;
  OPENFILENAME* ofn = nullptr;
  bool bDone = false;
  bool bChosen = false;
};

std::vector<std::string> ChosenFiles(GtkFileChooser* chooser) {
  std::vector<std::string> files;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* n = names; n; n = n->next) {
    files.emplace_back(static_cast<const char*>(n->data));
    // GTK hands over both the names and the list, so each name is freed after its copy and the
    // list at the end.
    g_free(n->data);
  }
  g_slist_free(names);
  return files;
}

void OnResponse(GtkDialog*, gint response, gpointer self) {
  auto* s = static_cast<ChooserState*>(self);
  // Once the result stands, a late response cannot change it.
  if (s->bDone) return;
  // Cancel, Escape and a closed window end up here alike; bChosen stays false.
  if (response != GTK_RESPONSE_ACCEPT) {
    s->bDone = true;
    return;
  }
  const std::vector<std::string> files = ChosenFiles(GTK_FILE_CHOOSER(s->dialog));
  // With nothing selected the dialog stays open.
  if (files.empty()) return;
  // A refused choice keeps the dialog open.
  if (AcceptChoice(*s->request, files, *s->ofn)) s->bChosen = s->bDone = true;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ChooserState*>(self)->bDone = true;
  // Keeps GTK from destroying the window, which GtkFileDialog still uses and destroys itself.
  return TRUE;
}

// A filter's patterns, matched against the name as the program sees it.
gboolean FilterMatches(const GtkFileFilterInfo* info, gpointer data) {
  const auto* filter = static_cast<const FileFilter*>(data);
  // An entry without a display name cannot be matched and is not shown.
  if (!info->display_name) return FALSE;
  const std::string name = Utf8ToSjisLossy(info->display_name);
  // One matching pattern is enough; a filter without patterns shows no file.
  for (const std::string& pattern : filter->patterns) {
    if (PatternMatches(pattern, name)) return TRUE;
  }
  return FALSE;
}

// Answers the chooser in the user's place. Folders and paths stay as GTK gives them, while the
// caption and the offered name are converted to Shift-JIS.
class GtkFileDriver : public DialogDriver {
 public:
  explicit GtkFileDriver(ChooserState& s) : s_(s) {}
  ModalKind Kind() const override { return s_.request->bSave ? ModalKind::SaveFile : ModalKind::OpenFile; }
  std::string Caption() const override {
    const gchar* title = gtk_window_get_title(GTK_WINDOW(s_.dialog));
    return Utf8ToSjisLossy(title ? title : "");
  }
  std::string Folder() const override {
    gchar* folder = gtk_file_chooser_get_current_folder(Chooser());
    std::string out = folder ? folder : "";
    g_free(folder);
    return out;
  }
  std::string OfferedName() const override {
    if (!s_.request->bSave) return {};
    gchar* name = gtk_file_chooser_get_current_name(Chooser());
    std::string out = name ? Utf8ToSjisLossy(name) : std::string();
    g_free(name);
    return out;
  }
  std::vector<std::pair<std::string, std::string>> Filters() const override {
    std::vector<std::pair<std::string, std::string>> out;
    for (const FileFilter& f : s_.request->filters) {
      std::string patterns;
      // Joined with semicolons: "*.txt" and "*.csv" become "*.txt;*.csv".
      for (const std::string& p : f.patterns) patterns += (patterns.empty() ? "" : ";") + p;
      out.emplace_back(f.strName, patterns);
    }
    return out;
  }
  bool AsksOverwrite() const override { return s_.request->bAskOverwrite; }
  LPOFNHOOKPROC Hook() const override { return s_.request->hook; }
  void Choose(const std::string& osPath) override {
    const std::filesystem::path p(osPath);
    if (s_.request->bSave) {
      // The file to save need not exist, so it cannot be selected; "/data/a.txt" is entered as
      // folder "/data" and name "a.txt".
      gtk_file_chooser_set_current_folder(Chooser(), p.parent_path().c_str());
      gtk_file_chooser_set_current_name(Chooser(), p.filename().c_str());
    } else {
      gtk_file_chooser_set_filename(Chooser(), osPath.c_str());
      // The chooser selects the file once it has read the folder.
      for (int i = 0; i < 2000 && !Selected(osPath); ++i) {
        SettleGtk();
        if (!Selected(osPath)) g_usleep(1000);
      }
    }
    SettleGtk();
    // Clicked even when the wait ran out; OnResponse ignores a choice that is still empty.
    Click(IDOK);
  }
  void Click(int id) override {
    // Any id other than IDOK cancels.
    const gint response = id == IDOK ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL;
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(s_.dialog), response)) ClickButton(button);
  }
  void Close() override { SendDelete(s_.dialog); }
  void Key(int vk) override {
    TapKey(s_.dialog, KeyvalFromVk(vk), static_cast<GdkModifierType>(0));
    SettleGtk();
  }

 private:
  GtkFileChooser* Chooser() const { return GTK_FILE_CHOOSER(s_.dialog); }
  bool Selected(const std::string& osPath) const {
    gchar* name = gtk_file_chooser_get_filename(Chooser());
    const bool same = name && osPath == name;
    g_free(name);
    return same;
  }
  ChooserState& s_;
};

}  // namespace

// True when a choice was accepted; false after cancelling, closing or WM_QUIT. `request` and `ofn`
// are used by pointer until this returns.
bool GtkFileDialog(const FileRequest& request, OPENFILENAME& ofn, const Responder& responder) {
  ChooserState s;
  s.request = &request;
  s.ofn = &ofn;
  const GtkFileChooserAction action = request.bSave ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
  s.dialog = gtk_file_chooser_dialog_new(ToUtf8(request.strTitle).c_str(), TopDialogWindow(), action,
                                         ToUtf8("キャンセル").c_str(), GTK_RESPONSE_CANCEL,
                                         ToUtf8(request.bSave ? "保存(_S)" : "開く(_O)").c_str(), GTK_RESPONSE_ACCEPT,
                                         nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(s.dialog);
  gtk_window_set_keep_above(GTK_WINDOW(s.dialog), TRUE);
  gtk_window_set_modal(GTK_WINDOW(s.dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(s.dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, request.bMulti);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);  // asked by AcceptChoice, after the extension
  for (const FileFilter& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, ToUtf8(f.strName).c_str());
    // The filter keeps a pointer into request.filters, which outlives the chooser because that is
    // destroyed below.
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, FilterMatches, const_cast<FileFilter*>(&f), nullptr);
    gtk_file_chooser_add_filter(chooser, filter);
  }
  gtk_file_chooser_set_current_folder(chooser, request.strFolder.c_str());
  if (request.bSave) gtk_file_chooser_set_current_name(chooser, ToUtf8(request.strName).c_str());
  g_signal_connect(s.dialog, "response", G_CALLBACK(OnResponse), &s);
  g_signal_connect(s.dialog, "delete-event", G_CALLBACK(OnDelete), &s);
  gtk_widget_show_all(s.dialog);
  std::unique_ptr<AfterMap> answer;
  if (responder) {
    answer = std::make_unique<AfterMap>(s.dialog, [&s, responder] {
      GtkFileDriver driver(s);
      responder(driver);
    });
  }
  RunGtkModal([&s] { return s.bDone; });
  // The waiting call refers to `s` and the dialog, so it is cancelled before either goes.
  answer.reset();
  // Destroying the dialog must not call handlers that write to `s`.
  g_signal_handlers_disconnect_by_data(s.dialog, &s);
  gtk_widget_destroy(s.dialog);
  // Keys let go while the chooser had the keyboard were not reported to the program, which could
  // otherwise take them as still held.
  input::ReleaseAllKeys();
  return s.bChosen;
}

}  // namespace plat::ui::detail
