/*
 * Sets up and tears down the stage scene, and owns the removal of characters, items and shots.
 * Erasing a character or item marks it, and the node goes once no cListWalk is alive, so nested
 * walks keep valid iterators. Shots have no such mark and go at once. Triggers and sounds pass
 * through wrappers that can log them.
 */
#include "stage/stage_scene.h"

#include <algorithm>
#include <string>

#include "sound/sound_requests.h"

int g_bRankingOn = 0;
int g_bStartFilePlay = 0;

cStageScene::cStageScene() {
  m_Groups.resize(kTeamCount);
  m_TeamShots.resize(kTeamCount);
  m_StageVars.resize(kStageVarCount);
  m_ActiveWork.resize(kActiveWorkCount);
  m_SceneIds = {&m_nOwnScene, &m_nOwnNextScene, &m_nOwnPrevScene};
  // The order must match eStageState, which numbers the table entries from FadeIn at 0 to FadeOut
  // at 7.
  AddState(&cStageScene::FadeIn);
  AddState(&cStageScene::StateStart);
  AddState(&cStageScene::StatePlay);
  AddState(&cStageScene::StatePause);
  AddState(&cStageScene::StateResult);
  AddState(&cStageScene::StateContinue);
  AddState(&cStageScene::StateGameOver);
  AddState(&cStageScene::FadeOut);
  g_LiveProgress.m_nBgmNo = 0;
  m_nState = -1;
  m_pPrevious = g_pStageScene;
  g_pStageScene = this;
}

cStageScene::~cStageScene() {
  ReleaseStageResources();
  ClearWorld();
  // Restores the earlier context only while this scene is still the current one, so a scene
  // created later keeps its place.
  if (g_pStageScene == this) g_pStageScene = m_pPrevious;
}

cStageScene* StageScene() { return dynamic_cast<cStageScene*>(g_pStageScene); }

cBlockCell* cStageScene::GetBlockCell(int nColumn, int nRow) {
  if (nColumn < 0 || nRow < 0 || nColumn >= m_AxisX.m_nPitch || nRow >= m_AxisY.m_nCells) return nullptr;
  // With a shift of 5, column 3 of row 2 is 3 + 64 = 67. The pitch test above stops a large column
  // from landing in the next row.
  const int nIndex = BlockIndex(nColumn, nRow);
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= g_BlockMap.size()) return nullptr;
  return &g_BlockMap[static_cast<std::size_t>(nIndex)];
}

void cStageScene::AddHitEffect(int nEffect, const DRECT& a, const DRECT& b, int nScale) {
  m_Effects.emplace_back(nEffect, a, b, nScale);
}

cArray<cCharaBase*> cStageScene::Players() {
  cArray<cCharaBase*> players;
  for (cPlayer& player : g_Players) players.push_back(&player);
  return players;
}

// The pointers refer to list nodes, so they must not be used after a removal of tombstones.
cArray<cCharaBase*> cStageScene::Charas() {
  cArray<cCharaBase*> charas;
  for (cChara& chara : g_Charas) {
    if (!chara.m_bErased) charas.push_back(&chara);
  }
  return charas;
}

// Removal.

void cStageScene::EraseCharaNode(cChara& chara) {
  if (chara.m_bErased) return;
  LogCall("erase", chara.m_nSerial, 0);
  UnlinkChara(chara);
  m_Groups.At(chara.m_nTeam).remove(&chara);
  chara.m_bErased = 1;
  // Outside a walk the node is freed here, and the caller's reference is then dead.
  if (m_nWalkDepth == 0) RemoveTombstones();
}

void cStageScene::EraseItemNode(cItem& item) {
  if (item.m_bErased) return;
  LogCall("erase-item", item.m_nSerial, 0);
  item.m_bErased = 1;
  if (m_nWalkDepth == 0) RemoveTombstones();
}

void cStageScene::EraseShot(cShot& shot) {
  // The team list goes first, because the shot's team cannot be read once its node is erased.
  m_TeamShots.At(shot.m_nTeam).remove(&shot);
  for (auto it = m_Shots.begin(); it != m_Shots.end(); ++it) {
    if (&*it == &shot) {
      m_Shots.erase(it);
      return;
    }
  }
}

cStageScene::cListWalk::~cListWalk() {
  // Leaving an inner walk takes the depth from 2 to 1 and removes nothing; 1 to 0 cleans up.
  if (--m_Scene.m_nWalkDepth == 0) m_Scene.RemoveTombstones();
}

void cStageScene::RemoveTombstones() {
  if (m_nWalkDepth != 0) return;
  g_Charas.remove_if([](const cChara& chara) { return chara.m_bErased != 0; });
  g_Items.remove_if([](const cItem& item) { return item.m_bErased != 0; });
}

// Empties the lists whatever the walk depth, so no walk may be running.
void cStageScene::ClearWorld() {
  m_Shots.clear();
  for (TEAMLIST& list : m_TeamShots) list.clear();
  for (OBJLIST& list : m_Groups) list.clear();
  for (cChara& chara : g_Charas) UnlinkChara(chara);
  for (cPlayer& player : g_Players) UnlinkChara(player);
  g_Charas.clear();
  g_Items.clear();
}

// Call log.

void cStageScene::LogCall(const char* szOperation, int nSerial, int nArgument) {
  if (!m_pCallLog) return;
  m_pCallLog->push_back(std::string(szOperation) + " " + std::to_string(nSerial) + " " + std::to_string(nArgument));
}

void cStageScene::FireTrigger(cCharaBase& obj, int nTrigger) {
  // Logged before the call, so entries made inside the trigger follow it.
  LogCall("trigger", obj.m_nSerial, nTrigger);
  obj.FireTrigger(nTrigger);
}

void cStageScene::PlaySE(int nSound) {
  LogCall("sound", 0, nSound);
  RequestSE(nSound);
}
