// The whole player under test (under Xvfb): WinMain runs on a thread of the test, as the main
// thread of the program, in a copy of the generated project; the test acts through the window's
// event queue, as the user would.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "base/message_box.h"
#include "base/scratch_folder.h"
#include "platform/ipc/editor_socket.h"

namespace gametest {

inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWDEFAULT = 10;

// Frames run by the test's first scene (scene 0).
extern std::atomic<int> g_nSteps;

void WaitUntil(const std::function<bool()>& pred);
// The scene of nScene counts its frames in g_nSteps (scene 0 does from SetUp on).
void CountFramesIn(int nScene);

// The editor: a datagram socket where the player sends its notices.
class cTestEditor {
 public:
  cTestEditor();
  ~cTestEditor();
  cTestEditor(const cTestEditor&) = delete;
  cTestEditor& operator=(const cTestEditor&) = delete;
  bool IsBound() const { return m_bBound; }
  // The next notice, waiting for it (the test's timeout stops a hang); none with bWait false and
  // nothing queued.
  std::optional<plat::ipc::EditorNotice> Next(bool bWait) const;

 private:
  int m_fd;
  bool m_bBound = false;
};

class PlayerTest : public apptest::InScratchFolder {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The generated project in the scratch folder.
  void CopyProject();
  // The program's main thread.
  void Start(int nCmdShow, const std::string& strCmdLine = "");
  int Join();
  // Until the game thread has stepped more than nSteps times (the focus is given again and again:
  // without a window manager the window may never get it); a failure when the program ends first.
  void WaitForSteps(int nSteps = 0);
  // Escape, and the exit code.
  int CloseWithEscape();
  bool IsGameIdle() const;
  bool HasEnded() const { return m_bEnded.load(); }
  // The lines of the trace log (or of another log) equal to one of these, in their order.
  std::vector<std::string> LinesOf(const std::string& strLog, const std::vector<std::string>& wanted) const;
  std::vector<std::string> BoxTexts() const;
  void WriteSystemIni(const std::string& strBody) const;

  cRecordingBoxService boxes;

 private:
  std::thread m_main;
  std::atomic<bool> m_bEnded{false};
  int m_nExitCode = -1;
  std::optional<cScopedBoxService> m_boxes;
  std::optional<std::string> m_strOldRuntime;
};

}  // namespace gametest
