#include "platform/ui/message_boxes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/box_service.h"
#include "platform/ui/ui_internal.h"

namespace plat {
namespace ui::detail {
namespace {

// A box asked for by another thread. The asker keeps it registered while it waits; the dialog
// thread takes a share of it, so a box still on screen when the asker stops waiting stays valid.
struct BoxRequest {
  std::string strText;
  std::string strCaption;
  UINT type = MB_OK;
};

constexpr UINT kMsgShowBox = WM_APP + 0x0B0;

std::mutex g_requestMutex;
std::map<std::uint64_t, std::shared_ptr<BoxRequest>> g_requests;
std::uint64_t g_nNextRequest = 1;
HWND g_hBoxService;

LRESULT BoxServiceProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg != kMsgShowBox) return 0;
  std::shared_ptr<BoxRequest> request;
  {
    std::lock_guard lock(g_requestMutex);
    const auto it = g_requests.find(static_cast<std::uint64_t>(lParam));
    if (it == g_requests.end()) return 0;
    request = it->second;
  }
  return GtkMessageBox(request->strText.c_str(), request->strCaption.c_str(), request->type);
}

// Removes the request when the asker stops waiting, however it stops.
class RegisteredRequest {
 public:
  explicit RegisteredRequest(std::shared_ptr<BoxRequest> request) {
    std::lock_guard lock(g_requestMutex);
    m_nId = g_nNextRequest++;
    g_requests.emplace(m_nId, std::move(request));
  }
  ~RegisteredRequest() {
    std::lock_guard lock(g_requestMutex);
    g_requests.erase(m_nId);
  }
  RegisteredRequest(const RegisteredRequest&) = delete;
  RegisteredRequest& operator=(const RegisteredRequest&) = delete;
  LPARAM Id() const { return static_cast<LPARAM>(m_nId); }

 private:
  std::uint64_t m_nId = 0;
};

int AskDialogThread(const char* text, const char* caption, UINT type) {
  auto request = std::make_shared<BoxRequest>();
  request->strText = text;
  request->strCaption = caption;
  request->type = type;
  const RegisteredRequest registered(request);
  return static_cast<int>(SendMessage(g_hBoxService, kMsgShowBox, 0, registered.Id()));
}

bool HasButton(UINT type, int id) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return id == IDOK || id == IDCANCEL;
    case MB_YESNO: return id == IDYES || id == IDNO;
    default: return id == IDOK;
  }
}

int FirstButton(UINT type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK; }

// The close box and Escape: OK for a box with OK alone, Cancel with Cancel; a Yes/No box has none.
int CloseAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_OKCANCEL: return IDCANCEL;
    default: return 0;
  }
}

class ScriptedBoxDriver : public DialogDriver {
 public:
  ScriptedBoxDriver(const char* text, const char* caption, UINT type)
      : m_strText(text), m_strCaption(caption), m_type(type) {}

  ModalKind Kind() const override { return ModalKind::MessageBox; }
  std::string Caption() const override { return m_strCaption; }
  std::string BoxText() const override { return m_strText; }
  UINT BoxType() const override { return m_type; }
  void Click(int id) override {
    if (m_nAnswer == 0 && HasButton(m_type, id)) m_nAnswer = id;
  }
  void Close() override {
    if (m_nAnswer == 0) m_nAnswer = CloseAnswer(m_type);
  }
  void Key(int vk) override {
    if (vk == VK_RETURN || vk == VK_SPACE) Click(FirstButton(m_type));
    if (vk == VK_ESCAPE) Close();
  }
  // A box the responder left open is answered with its first button.
  int Answer() const { return m_nAnswer != 0 ? m_nAnswer : FirstButton(m_type); }

 private:
  std::string m_strText;
  std::string m_strCaption;
  UINT m_type;
  int m_nAnswer = 0;
};

std::mutex g_scriptedBoxMutex;

int ScriptedMessageBox(const char* text, const char* caption, UINT type) {
  std::lock_guard lock(g_scriptedBoxMutex);
  ScriptedBoxDriver driver(text, caption, type);
  if (const Responder responder = CurrentResponder()) responder(driver);
  return driver.Answer();
}

}  // namespace

void StartBoxService() { g_hBoxService = CreateWindowHandle(BoxServiceProc); }

int BoxCloseAnswer(UINT type) { return CloseAnswer(type); }
bool BoxHasButton(UINT type, int id) { return HasButton(type, id); }

}  // namespace ui::detail

int MessageBox(HWND, const char* text, const char* caption, UINT type) {
  text = text ? text : "";
  caption = caption ? caption : "";
  if (ui::CurrentToolkit() != ui::Toolkit::Gtk) return ui::detail::ScriptedMessageBox(text, caption, type);
  if (ui::IsDialogThread()) return ui::detail::GtkMessageBox(text, caption, type);
  return ui::detail::AskDialogThread(text, caption, type);
}

}  // namespace plat
