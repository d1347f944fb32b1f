/*
 * Runs the game one frame at a time: Step waits until the frame is due, reads player 0's input,
 * makes the object of the current scene id exist, runs it and presents the back buffer. A scene
 * asks for a switch by writing an id through the pointers it got at creation, and the following
 * Step deletes the other scenes before it creates the new one. While a stage-play object made by
 * the default factory exists, g_pStageScene and m_pnStageFps point into it, so they are set and
 * cleared together with it.
 */
#include "game/scene_manager.h"

#include <new>
#include <string>
#include <utility>
#include "base/fault_guard.h"
#include "base/frame_timer.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/system_ini.h"
#include "base/user_messages.h"
#include "dd/frame_output.h"
#include "modes/challenge_scene.h"
#include "modes/option_scene.h"
#include "modes/title_scene.h"
#include "platform/core/messages.h"
#include "modes/map_menu_scene.h"
#include "modes/world_map_scene.h"
#include "stage/stage_scene.h"

cSceneManager g_SceneManager;

namespace {

// Members of the manager in their order: title, world map, world-map menu, challenge select,
// options, stage play.
constexpr int kSceneMemberOrder[kSceneCount] = {0, 1, 2, 3, 5, 4};

// m_nScene is a plain public int, so an id is range-checked here before GetScene or SwitchScene
// uses it as an index.
bool IsSceneId(int nScene) { return nScene >= 0 && nScene < kSceneCount; }

}  // namespace

namespace {

// The pointers lead into the global g_SceneManager, so a scene made here switches that manager
// whichever instance asked for it.
SCENEIDS ManagerIds() { return {&g_SceneManager.m_nScene, &g_SceneManager.m_nNextScene, &g_SceneManager.m_nPrevScene}; }

template <class TScene>
cNewScene NewMenuScene() {
  auto pScene = std::make_unique<TScene>();
  pScene->m_SceneIds = ManagerIds();
  return cNewScene{std::move(pScene)};
}

cNewScene NewStageScene() {
  auto pStage = std::make_unique<cStageScene>();
  pStage->m_SceneIds = ManagerIds();
  cNewScene created;
  // Both raw pointers are taken before the move below, which leaves pStage null.
  created.pStageScene = pStage.get();
  created.pnMeasuredFps = &pStage->m_nMeasuredFps;
  created.pScene = std::move(pStage);
  return created;
}

}  // namespace

cNewScene CreateGameScene(int nScene) {
  switch (nScene) {
    case SCENE_TITLE: return NewMenuScene<cTitleScene>();
    case SCENE_CHALLENGE_SELECT: return NewMenuScene<cChallengeScene>();
    case SCENE_WORLDMAP: return NewMenuScene<cWorldMapScene>();
    case SCENE_WORLDMAP_MENU: return NewMenuScene<cMapMenuScene>();
    case SCENE_STAGE: return NewStageScene();
    case SCENE_OPTION: return NewMenuScene<cOptionScene>();
    // An empty result leaves the scene's slot empty; Step then presents the frame without running
    // anything.
    default: return {};
  }
}

void WaitFrame() {
  cFrameOutput& output = FrameOutput().Get();
  if (output.IsDirect3D() && g_SystemIni.m_nVSync != 0) return;  // the present waits for the display
  // A negative rate would become a huge unsigned number, so it is passed as 0.
  const unsigned nRate = g_nFrameRate > 0 ? static_cast<unsigned>(g_nFrameRate) : 0u;
  while (!WaitNextFrame(nRate)) output.OnFrameWait();
}

cSceneManager::~cSceneManager() { ReleaseScenes(); }

void cSceneManager::SetSceneFactory(SceneFactory fnCreate) {
  // Calling an empty std::function throws, so a null factory is replaced at once and SwitchScene
  // can call m_fnCreate unchecked.
  m_fnCreate = fnCreate ? std::move(fnCreate) : SceneFactory(CreateGameScene);
}

cScene* cSceneManager::GetScene(int nScene) const {
  return IsSceneId(nScene) ? m_pScenes[static_cast<std::size_t>(nScene)].get() : nullptr;
}

void cSceneManager::DeleteScene(int nScene) {
  // There is no range check here: the callers pass ids from kSceneMemberOrder.
  auto& pScene = m_pScenes[static_cast<std::size_t>(nScene)];
  if (!pScene) return;
  // Both pointers lead into the object about to go, so they are cleared before the reset.
  if (nScene == SCENE_STAGE) {
    g_pStageScene = nullptr;
    m_pnStageFps = nullptr;
  }
  pScene.reset();
}

void cSceneManager::ReleaseScenes() {
  for (int nScene : kSceneMemberOrder) DeleteScene(nScene);
}

void cSceneManager::SwitchScene(int nScene) {
  // The old scenes go first: the challenge scene's destructor, for one, releases the shared scene
  // surfaces and would take them from a newer scene if it ran later.
  for (int nOther : kSceneMemberOrder) {
    if (nOther != nScene) DeleteScene(nOther);
  }
  // An existing scene keeps its object and state, which is why Step can call this every frame. An
  // id out of range ends with no scene at all.
  if (!IsSceneId(nScene) || GetScene(nScene)) return;
  cNewScene created;
  try {
    created = m_fnCreate(nScene);
  } catch (const std::bad_alloc&) {
    ExitOutOfMemory();
    return;
  }
  // The slot stays empty, so the next frame asks the factory again.
  if (!created.pScene) return;
  if (nScene == SCENE_STAGE) {
    g_pStageScene = created.pStageScene;
    m_pnStageFps = created.pnMeasuredFps;
  }
  m_pScenes[static_cast<std::size_t>(nScene)] = std::move(created.pScene);
}

int cSceneManager::RestoreLostSurfaces() {
  cFrameOutput& output = FrameOutput().Get();
  // The primary surface comes first; the surface lists are restored after it is back.
  if (output.IsDirect3D() || !output.IsPrimaryLost()) return 1;
  if (!output.Restore()) return 0;
  return output.RestoreSurfaceLists() ? 1 : 0;
}

void cSceneManager::SetInputReader(std::function<void(cKeyInput&)> fnRead) { m_fnReadInput = std::move(fnRead); }

void cSceneManager::ReadInput(cArray<cKeyInput>& input) {
  cKeyInput& first = input.At(0);
  if (m_fnReadInput) {
    m_fnReadInput(first);
    return;
  }
  PollInput(first);
}

void cSceneManager::PollInput(cKeyInput& first) {
  if (g_KeyConfig.bEnabled != 0) {
    PollJoysticks(first, 1, 60);
  } else {
    PollJoystick(first, 0, 3, 60);
  }
}

void cSceneManager::PresentFrame() {
  cFrameOutput& output = FrameOutput().Get();
  if (output.IsDirect3D()) {
    // A lost device is rebuilt on the main thread; the send returns when that is done.
    if (output.Present() == 0) plat::SendMessage(g_hWnd.load(), UM_RESTORESURFACE, 0, 0);
    return;
  }
  // A stage faster than the display's 60 Hz does not wait for it.
  const bool bFastStage = GetScene(SCENE_STAGE) != nullptr && g_nFrameRate > 60;
  if (output.IsWindowed()) {
    if (!bFastStage) output.WaitForVerticalBlank();
    // At a rate of 120, waiting for a 60 Hz blank in every frame would hold the stage to half its
    // speed.
    output.BltToWindow();
  } else if (output.IsNoFlip() || bFastStage) {
    output.BltToPrimary();
  } else {
    output.Flip();
  }
}

void cSceneManager::ShowFps(int nFps, unsigned nWork) {
  m_nWorkTimes[static_cast<std::size_t>(m_nWorkPos)] = nWork;
  // The mean is renewed once per 16 frames, so the number stays readable; until the first round is
  // full it shows 0.
  if (++m_nWorkPos == static_cast<int>(m_nWorkTimes.size())) {
    m_nWorkPos = 0;
    unsigned nSum = 0;
    for (unsigned nTime : m_nWorkTimes) nSum += nTime;
    // The shift divides by the array's size of 16 (a sum of 80 gives 5), so the two must change
    // together.
    m_nWorkMean = nSum >> 4;
  }
  std::string strText;
  FormatString(strText, "FPS%2d(%2d)", nFps, static_cast<int>(m_nWorkMean));
  FrameOutput().Get().DrawFpsText(strText.c_str());
}

int cSceneManager::Step() {
  WaitFrame();
  // Started after the wait, so that the stopwatch measures the frame's work and not its idle time.
  StartStopwatch();
  if (!FrameOutput().Get().IsDirect3D() && RestoreLostSurfaces() == 0) return 0;
  ReadInput(g_KeyInput);
  // Held until Step returns, so switching, running and presenting all happen under the same hold.
  const std::unique_lock frame = FrameOutput().Get().HoldFrame();
  RunGuarded("SwitchScene", [this] { SwitchScene(m_nScene); });
  // The scene may change m_nScene while it runs; its own object stays alive until the next Step
  // switches.
  if (cScene* pScene = GetScene(m_nScene)) RunGuarded("Run", [pScene] { pScene->Run(); });
  const int nFps = GetFps();
  // Read before the rate is drawn and the frame presented, so neither counts as work.
  const unsigned nWork = GetStopwatch();
  if (m_pnStageFps) *m_pnStageFps = nFps;
  if (g_SystemIni.m_nShowFps != 0) ShowFps(nFps, nWork);
  PresentFrame();
  return 1;
}
