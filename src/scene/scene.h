// The scene base, the scene ids and the play modes, and the values the scenes share.
//
// The scene classes belong to stage play and the game modes; the scene manager (game) owns one
// object per id and runs the current one each frame.
#pragma once
#include "base/checked_array.h"

class cStageContext;  // stage play (stage/stage_context.h)

// The scene ids, as the scene manager and the scenes' m_nNextScene name them.
enum eScene : int {
  SCENE_TITLE = 0,
  SCENE_WORLDMAP = 1,
  SCENE_WORLDMAP_MENU = 2,
  SCENE_CHALLENGE_SELECT = 3,
  SCENE_STAGE = 4,
  SCENE_OPTION = 5,
};
inline constexpr int kSceneCount = 6;

// The play modes of g_nPlayMode.
enum ePlayMode : int {
  PLAYMODE_STORY = 0,
  PLAYMODE_CHALLENGE = 1,
  PLAYMODE_FREE = 2,
  PLAYMODE_REPLAY = 3,
};

// The title menu's choices that other subsystems test (g_nTitleChoice).
inline constexpr int kTitleChoiceFreePlay = 3;
inline constexpr int kTitleChoiceOptions = 5;

// Where a scene writes the scene manager's current, next and previous scene ids.
struct SCENEIDS {
  int* pnScene = nullptr;
  int* pnNextScene = nullptr;
  int* pnPrevScene = nullptr;
};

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

extern int g_nTitleChoice;  // the last choice of the title menu, 0 to 6
extern int g_nPlayMode;     // an ePlayMode
extern int g_nFrameRate;    // frames per second of the frame wait
extern int g_nFadeSpeed;    // the step of the scenes' fades
extern cStageContext* g_pStageScene;  // the stage-play scene while it exists
