// A replay's whole way: two attempts recorded on a story stage of the generated project, the current
// one saved with F1 and the previous one with F2 through the main window and the save dialog, each
// opened again through the main window's open request and played back frame for frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/progress_data.h"
#include "data/replay_data.h"
#include "data/system_data.h"
#include "game/main_window_proc.h"
#include "modes/play_requests.h"
#include "modes/replay_requests.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/toolkit.h"
#include "project_fixture.h"
#include "stage/headless_driver.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kAttemptFrames = 400;

// A copy of the generated project, removed at the end.
class ProjectCopy {
 public:
  ProjectCopy() {
    char sz[] = "/tmp/qm-replay-e2e-XXXXXX";
    if (::mkdtemp(sz)) m_strRoot = sz;
    m_bOk = !m_strRoot.empty() && gametest::CopyProjectInto(m_strRoot);
  }
  ~ProjectCopy() {
    std::error_code ec;
    if (!m_strRoot.empty()) std::filesystem::remove_all(m_strRoot, ec);
  }
  ProjectCopy(const ProjectCopy&) = delete;
  ProjectCopy& operator=(const ProjectCopy&) = delete;
  bool Ok() const { return m_bOk; }
  const std::string& Folder() const { return m_strRoot; }
  std::string Os(const std::string& strRelative) const { return m_strRoot + "/" + strRelative; }

 private:
  std::string m_strRoot;
  bool m_bOk = false;
};

// Walks right and left in turns, jumping now and then, with the second button pressed at times.
std::vector<cInputWords> Walk(int nFrames, int nPhase) {
  std::vector<cInputWords> words;
  for (int i = 0; i < nFrames; ++i) {
    const int t = (i + nPhase) % 180;
    const std::uint16_t wDirection = t < 110 ? 2 : (t < 150 ? 1 : 0);
    std::uint16_t wButton = (t % 45) < 12 ? 1 : 0;
    if (t % 60 == 30) wButton |= 2;
    words.push_back({wDirection, wButton});
  }
  return words;
}

// The driver's window for everything but the replay files, which the real main window serves.
cHeadlessDriver* g_pDriver = nullptr;
plat::LRESULT ProxyProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (msg == UM_SAVEREPLAY || msg == UM_OPENREPLAY) return MainWndProc(hWnd, msg, wParam, lParam);
  return g_pDriver ? g_pDriver->OnWindowMessage(msg, wParam, lParam) : 0;
}

// While it lives, g_hWnd is a window of the test thread that hands the replay-file requests to the
// main window procedure and the rest to the driver.
class ProxyWindow {
 public:
  explicit ProxyWindow(cHeadlessDriver& driver) : m_hPrevious(g_hWnd.load()) {
    g_pDriver = &driver;
    m_hWnd = plat::CreateWindowHandle(ProxyProc);
    g_hWnd = m_hWnd;
  }
  ~ProxyWindow() {
    g_hWnd = m_hPrevious;
    plat::DestroyWindow(m_hWnd);
    g_pDriver = nullptr;
  }
  ProxyWindow(const ProxyWindow&) = delete;
  ProxyWindow& operator=(const ProxyWindow&) = delete;

 private:
  plat::HWND m_hPrevious;
  plat::HWND m_hWnd{};
};

void PlayFrames(cHeadlessDriver& driver, int nFrames) {
  const int nUntil = driver.PlayFrames() + nFrames;
  while (driver.PlayFrames() < nUntil && !driver.CloseRequested()) driver.Step();
}

// The hashes of the play frames from index nFrom on.
std::vector<std::uint64_t> HashesFrom(const cHeadlessDriver& driver, std::size_t nFrom) {
  const std::vector<std::uint64_t>& all = driver.Hashes();
  return std::vector<std::uint64_t>(all.begin() + static_cast<std::ptrdiff_t>(nFrom), all.end());
}

// Opens the replay through the main window's open request (the dialog choosing the file) and plays
// it back: the hashes of its first nFrames play frames.
std::vector<std::uint64_t> OpenAndReplay(const ProjectCopy& project, const std::string& strOsReplay, int nFrames) {
  cHeadlessDriver driver(7);  // another clock: the seed comes from the file
  std::string strError;
  EXPECT_TRUE(driver.LoadProject(project.Folder(), strError)) << strError;
  const ProxyWindow window(driver);
  const plat::ui::ScopedResponder responder([&](plat::ui::DialogDriver& d) {
    ASSERT_EQ(d.Kind(), plat::ui::ModalKind::OpenFile);
    d.Choose(strOsReplay);
  });
  EXPECT_EQ(RequestReplayOpen(), 1);
  driver.Start(eDriverMode::Replay);
  PlayFrames(driver, nFrames);
  return driver.Hashes();
}

struct SavedReplays {
  std::vector<std::string> paths;  // in the order of the saves
  std::vector<std::uint64_t> first, second;
};

// Two attempts on the stage (a retry between them), then F1 and F2, each held for one frame.
SavedReplays RecordAndSave(const ProjectCopy& project, const std::string& strStage) {
  SavedReplays saved;
  cHeadlessDriver driver(4242);
  std::string strError;
  EXPECT_TRUE(driver.LoadProject(project.Folder(), strError)) << strError;
  EXPECT_TRUE(driver.LoadStageFile(project.Os(strStage), strError)) << strError;
  g_SystemData.m_bRecordReplay = 1;
  g_LiveProgress.m_nStartLives = 3;
  const ProxyWindow window(driver);
  std::vector<cInputWords> script = Walk(kAttemptFrames, 0);
  const std::vector<cInputWords> second = Walk(kAttemptFrames, 77);
  script.insert(script.end(), second.begin(), second.end());
  driver.SetScript(script);
  driver.Start(eDriverMode::Free);

  PlayFrames(driver, kAttemptFrames);
  saved.first = driver.Hashes();
  // The retry of the pause menu: the attempt becomes the previous replay.
  cStageScene& scene = driver.Scene();
  g_LiveProgress.RestoreStageStart(1, g_nPlayMode, g_bStartFilePlay);
  scene.SetStage(1, 0);
  scene.m_nStep = 0;
  scene.m_nState = STAGE_START;
  const std::size_t nSecondFrom = driver.Hashes().size();
  PlayFrames(driver, kAttemptFrames);
  saved.second = HashesFrom(driver, nSecondFrom);

  const plat::ui::ScopedResponder responder([&](plat::ui::DialogDriver& d) {
    ASSERT_EQ(d.Kind(), plat::ui::ModalKind::SaveFile);
    saved.paths.push_back(project.Os("saved" + std::to_string(saved.paths.size()) + ".rpl4_544"));
    d.Choose(saved.paths.back());
  });
  for (const int nKey : {plat::VK_F1, plat::VK_F1 + 1}) {
    driver.SetKey(nKey, true);
    driver.Step();
    driver.SetKey(nKey, false);
    driver.Step();
  }
  EXPECT_FALSE(driver.CloseRequested());
  return saved;
}

class ReplayEndToEnd : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    PlayRequests().Install(&ModeRequests());
    g_Replay = cReplayData{};
    g_PrevReplay = cReplayData{};
  }
  void TearDown() override { PlayRequests().Install(nullptr); }
};

TEST_P(ReplayEndToEnd, BothSavedAttemptsPlayBackEveryFrame) {
  const ProjectCopy project;
  ASSERT_TRUE(project.Ok());
  const SavedReplays saved = RecordAndSave(project, GetParam());
  ASSERT_EQ(saved.paths.size(), 2u) << "F1 and F2 each ask for one file";
  ASSERT_EQ(static_cast<int>(saved.first.size()), kAttemptFrames);
  ASSERT_EQ(static_cast<int>(saved.second.size()), kAttemptFrames);
  for (const std::string& strPath : saved.paths) EXPECT_TRUE(std::filesystem::exists(strPath)) << strPath;

  // F1 saved the current attempt, F2 the previous one.
  const std::vector<std::uint64_t> current = OpenAndReplay(project, saved.paths[0], kAttemptFrames);
  EXPECT_EQ(FirstDifferentFrame(saved.second, current), 0);
  const std::vector<std::uint64_t> previous = OpenAndReplay(project, saved.paths[1], kAttemptFrames);
  EXPECT_EQ(FirstDifferentFrame(saved.first, previous), 0);
  // The two attempts had different input: a mix-up of the two files would show.
  EXPECT_NE(FirstDifferentFrame(saved.first, saved.second), 0);
}

INSTANTIATE_TEST_SUITE_P(StoryStages, ReplayEndToEnd,
                         ::testing::Values("data/stg4/meadow-1.stg4_000", "data/stg4/cavern-1.stg4_000"));

}  // namespace
