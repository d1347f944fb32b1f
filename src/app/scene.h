// Scenes and the scene manager's frame step.
//
// Scene ids: 0 title, 1 world map, 2 world-map menu, 3 challenge select, 4 stage play, 5 options.
// The scene classes belong to stage play and the game modes; each registers a creator for its id
// (SetSceneCreator), and the manager creates the current scene through it.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include "app/checked_array.h"
#include "app/key_input.h"

class cStageScene;  // stage play

inline constexpr int kSceneCount = 6;
inline constexpr int kStageSceneId = 4;

class cScene {
 public:
  using StateFunc = void (cScene::*)();

  cScene() = default;
  virtual ~cScene() = default;
  cScene(const cScene&) = delete;
  cScene& operator=(const cScene&) = delete;

  // A scene's Run reads what it needs of the input, then RunState.
  virtual void Run() {}
  virtual void Init() {}
  virtual void FadeIn() {}
  virtual void FadeOut() {}

  int m_nState = -1;  // index into m_StateFuncs; -1 until Init has run
  int m_nStep = 0;    // the step inside the current state, 0 on entry to a state
  cArray<StateFunc> m_StateFuncs;

 protected:
  // Entry k of the state table is fn (a member function of the derived scene).
  template <class TScene>
  void AddState(void (TScene::*fn)()) {
    m_StateFuncs.push_back(static_cast<StateFunc>(fn));
  }
  // Init when m_nState is -1 (a fault thrown inside is reported and closes the program; the first
  // state still runs), then the state function of m_nState.
  void RunState();
};

// What a scene creator makes: the scene and, for stage play, the same object as a cStageScene and
// the member where the frame step stores the measured frame rate.
struct cNewScene {
  std::unique_ptr<cScene> pScene;
  cStageScene* pStageScene = nullptr;
  int* pnMeasuredFps = nullptr;
};
using SceneCreator = std::function<cNewScene()>;

// The creator of a scene id (0..5); an empty one leaves the id without a scene object.
void SetSceneCreator(int nScene, SceneCreator fnCreate);
template <class TScene>
cNewScene NewScene() {
  return cNewScene{std::make_unique<TScene>()};
}

// The display's part of the frame step. The display library installs its own; the default does
// nothing: DirectDraw in a window, nothing ever lost, nothing drawn.
class cFrameOutput {
 public:
  virtual ~cFrameOutput() = default;
  virtual bool IsDirect3D() { return false; }
  virtual bool IsWindowed() { return true; }
  // Full screen DirectDraw: flipping was switched off at start-up.
  virtual bool IsNoFlip() { return false; }
  // Called on every round of the busy frame wait.
  virtual void OnFrameWait() {}
  // DirectDraw: whether the primary surface reports its surfaces lost; DDRestore; the restore of
  // the surface collections and the digit surfaces (false when a reload failed).
  virtual bool IsPrimaryLost() { return false; }
  virtual bool Restore() { return true; }
  virtual bool RestoreSurfaceLists() { return true; }
  // Direct3D: DDPresent; 0 when the device is lost.
  virtual int Present() { return 1; }
  // DirectDraw: the start of the vertical blank; the back buffer into the window rectangle; the
  // 640 x 480 back buffer onto the primary surface; a flip.
  virtual void WaitForVerticalBlank() {}
  virtual void BltToWindow() {}
  virtual void BltToPrimary() {}
  virtual void Flip() {}
  // The frame-rate text, with font 1 in a box fitted to the text at (495, 463) of the back buffer.
  virtual void DrawFpsText(const char* /*szText*/) {}
};

// null restores the default. The output must outlive its use.
void SetFrameOutput(cFrameOutput* pOutput);
cFrameOutput& GetFrameOutput();

class cSceneManager {
 public:
  cSceneManager() = default;
  ~cSceneManager();
  cSceneManager(const cSceneManager&) = delete;
  cSceneManager& operator=(const cSceneManager&) = delete;

  // One frame; 0 when the game cannot go on (lost DirectDraw surfaces were not restored).
  int Step();
  // The scene object of nScene exists (when it has a creator), every other one is deleted.
  void SwitchScene(int nScene);
  // Deletes every scene object.
  void ReleaseScenes();
  // 1 when nothing was lost or everything was restored (always under Direct3D).
  int RestoreLostSurfaces();
  // Reads entry 0 of the table (the first player), through the key configuration when its switch
  // is on, else in the fixed layout.
  void ReadInput(cArray<cKeyInput>& input);
  void PresentFrame();

  // The scene object of an id, or null.
  cScene* GetScene(int nScene) const;

  int m_nScene = 0;
  int m_nNextScene = 0;
  int m_nPrevScene = 0;

 private:
  void DeleteScene(int nScene);
  void ShowFps(int nFps, unsigned nWork);

  std::array<std::unique_ptr<cScene>, kSceneCount> m_pScenes;  // by id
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

extern int g_nTitleChoice;  // the last choice of the title menu, 0 to 6
extern int g_nPlayMode;     // 0 story, 1 challenge, 2 free play, 3 replay
extern int g_nFrameRate;    // frames per second of the frame wait
extern int g_nFadeSpeed;    // the step of the scenes' fades
extern cStageScene* g_pStageScene;  // the stage-play scene while it exists
