// The scene manager and its frame step.
//
// The manager owns one object per scene id and creates the current one when it is missing through
// its scene factory: by default CreateGameScene, which makes the scene classes of stage play and
// the game modes.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include "base/checked_array.h"
#include "base/key_input.h"
#include "scene/scene.h"

// What the scene factory makes: the scene and, for stage play, the same object as a cStageContext
// and the member where the frame step stores the measured frame rate.
struct cNewScene {
  std::unique_ptr<cScene> pScene;
  cStageContext* pStageScene = nullptr;
  int* pnMeasuredFps = nullptr;
};
using SceneFactory = std::function<cNewScene(int nScene)>;

template <class TScene>
cNewScene NewScene() {
  return cNewScene{std::make_unique<TScene>()};
}

// The scene object of an id, with its default constructor; none for an id whose scene class is
// not part of the program.
cNewScene CreateGameScene(int nScene);

class cSceneManager {
 public:
  cSceneManager() = default;
  ~cSceneManager();
  cSceneManager(const cSceneManager&) = delete;
  cSceneManager& operator=(const cSceneManager&) = delete;

  // One frame; 0 when the game cannot go on (lost DirectDraw surfaces were not restored).
  int Step();
  // The scene object of nScene exists (when the factory makes one), every other one is deleted.
  void SwitchScene(int nScene);
  // Deletes every scene object.
  void ReleaseScenes();
  // 1 when nothing was lost or everything was restored (always under Direct3D).
  int RestoreLostSurfaces();
  // Reads entry 0 of the table (the first player), through the key configuration when its switch
  // is on, else in the fixed layout.
  void ReadInput(cArray<cKeyInput>& input);
  // The polling itself: the keyboard through the key configuration or the fixed layout.
  void PollInput(cKeyInput& first);
  void PresentFrame();

  // The scene object of an id, or null.
  cScene* GetScene(int nScene) const;
  // Tests make their own scenes; null restores CreateGameScene.
  void SetSceneFactory(SceneFactory fnCreate);
  // A headless run gives player 0's input itself in place of ReadInput's polling (a reader may
  // still poll through PollInput); null restores it.
  void SetInputReader(std::function<void(cKeyInput& first)> fnRead);

  int m_nScene = 0;
  int m_nNextScene = 0;
  int m_nPrevScene = 0;

 private:
  void DeleteScene(int nScene);
  void ShowFps(int nFps, unsigned nWork);

  std::array<std::unique_ptr<cScene>, kSceneCount> m_pScenes;  // by id
  SceneFactory m_fnCreate = CreateGameScene;
  std::function<void(cKeyInput&)> m_fnReadInput;  // replaces the polling when set
  int* m_pnStageFps = nullptr;  // in the stage-play scene while it exists
  // Frame-rate display: the work time of the last 16 frames, the write position, the last mean.
  std::array<unsigned, 16> m_nWorkTimes{};
  int m_nWorkPos = 0;
  unsigned m_nWorkMean = 0;
};

extern cSceneManager g_SceneManager;

// The frame wait: under DirectDraw, and under Direct3D when "VSync" is 0, busy-waits until the
// next frame is due at g_nFrameRate (1000 / rate whole milliseconds after the last wait ended).
void WaitFrame();
