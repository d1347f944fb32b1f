/*
 * Defines the values the scenes share and the state dispatch, which starts at state 0 whatever
 * Init left in m_nState.
 */
#include "scene/scene.h"

#include "base/fault_guard.h"

int g_nTitleChoice = 0;
int g_nPlayMode = PLAYMODE_STORY;
int g_nFrameRate = 0;
int g_nFadeSpeed = 0;
cStageContext* g_pStageScene = nullptr;

void cScene::RunState() {
  if (m_nState == -1) {
    RunGuarded("Init", [this] { Init(); });
    m_nState = 0;
  }
  (this->*m_StateFuncs.At(m_nState))();
}
