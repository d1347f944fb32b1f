// Message boxes on GTK.
#include <memory>
#include "platform/input/keyboard.h"
#include "platform/ui/box_service.h"
#include "platform/ui/gtk_common.h"

namespace plat::ui::detail {
namespace {

// Shared by the signal handler, the driver and the modal loop. It lives on the stack of
// GtkMessageBox, so nothing may keep its address after that returns.
struct BoxState {
  GtkWidget* dialog = nullptr;
  UINT type = MB_OK;
  int nAnswer = 0;
  bool bDone = false;
};

// Takes the first valid answer and ignores the rest. The buttons were added with the box's own
// identifiers as responses, so a response is the answer itself once a close has been translated.
void OnResponse(GtkDialog*, gint response, gpointer self) {
  auto* box = static_cast<BoxState*>(self);
  if (box->bDone) return;
  if (response == GTK_RESPONSE_DELETE_EVENT) {
    const int answer = BoxCloseAnswer(box->type);
    if (answer == 0) return;  // a Yes/No box is answered only by its buttons
    response = answer;
  }
  if (!BoxHasButton(box->type, response)) return;
  box->nAnswer = response;
  box->bDone = true;
}

// The dialog has asked for the close answer already (response GTK_RESPONSE_DELETE_EVENT); the
// window stays until the box is done.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

// Answers the box through its real widgets: clicks, keys and closes become GTK events, so each of
// them still has to pass OnResponse.
class GtkBoxDriver : public DialogDriver {
 public:
  explicit GtkBoxDriver(BoxState& box) : box_(box) {}
  ModalKind Kind() const override { return ModalKind::MessageBox; }
  // What GTK shows, in Shift-JIS.
  std::string Caption() const override {
    const gchar* title = gtk_window_get_title(GTK_WINDOW(box_.dialog));
    return Utf8ToSjisLossy(title ? title : "");
  }
  std::string BoxText() const override {
    gchar* text = nullptr;
    g_object_get(box_.dialog, "text", &text, nullptr);
    std::string shown = Utf8ToSjisLossy(text ? text : "");
    g_free(text);
    return shown;
  }
  UINT BoxType() const override { return box_.type; }
  void Click(int id) override {
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box_.dialog), id)) ClickButton(button);
  }
  void Close() override { SendDelete(box_.dialog); }
  void Key(int vk) override {
    TapKey(box_.dialog, KeyvalFromVk(vk), static_cast<GdkModifierType>(0));
    SettleGtk();
  }

 private:
  BoxState& box_;
};

}  // namespace

int GtkMessageBox(const char* text, const char* caption, UINT type) {
  BoxState box;
  box.type = type;
  // The text goes in as an argument of "%s", so percent signs in it stay plain characters.
  box.dialog = gtk_message_dialog_new(TopDialogWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                      ToUtf8(text).c_str());
  GtkWindow* w = GTK_WINDOW(box.dialog);
  gtk_window_set_title(w, ToUtf8(caption).c_str());
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  GtkDialog* d = GTK_DIALOG(box.dialog);
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      gtk_dialog_add_button(d, "OK", IDOK);
      gtk_dialog_add_button(d, ToUtf8("キャンセル").c_str(), IDCANCEL);
      gtk_dialog_set_default_response(d, IDOK);
      break;
    case MB_YESNO:
      gtk_dialog_add_button(d, ToUtf8("はい(_Y)").c_str(), IDYES);
      gtk_dialog_add_button(d, ToUtf8("いいえ(_N)").c_str(), IDNO);
      gtk_dialog_set_default_response(d, IDYES);
      // Matches OnResponse, which leaves a Yes/No box open when its closing is asked for.
      gtk_window_set_deletable(w, FALSE);
      break;
    default:
      gtk_dialog_add_button(d, "OK", IDOK);
      gtk_dialog_set_default_response(d, IDOK);
      break;
  }
  g_signal_connect(box.dialog, "response", G_CALLBACK(OnResponse), &box);
  g_signal_connect(box.dialog, "delete-event", G_CALLBACK(OnDelete), nullptr);
  gtk_widget_show_all(box.dialog);
  std::unique_ptr<AfterMap> answer;
  if (const Responder responder = CurrentResponder()) {
    // The responder is copied into the function because it runs later, from inside the loop below,
    // when the variable of this if is gone.
    answer = std::make_unique<AfterMap>(box.dialog, [&box, responder] {
      GtkBoxDriver driver(box);
      responder(driver);
    });
  }
  {
    const HoldCloses waitForTheAnswer;
    RunGtkModal([&box] { return box.bDone; });
  }
  // While it waits for the window to appear this object holds a signal handler on it, so it must
  // go before the window is destroyed.
  answer.reset();
  g_signal_handlers_disconnect_by_func(box.dialog, reinterpret_cast<gpointer>(OnResponse), &box);
  gtk_widget_destroy(box.dialog);
  input::ReleaseAllKeys();
  // 0 when the loop ended without an answer because PumpThreadMessages returned false.
  return box.nAnswer;
}

}  // namespace plat::ui::detail
