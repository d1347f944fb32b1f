// The stage-play scene: everything that lives only while a stage is played, and the stage's
// services to the objects and flows (block map and collision, solid characters, team hits and
// items, spawning, conditions, floors and time).
//
// Walks of the character list and the item list may run inside one another (an HP test inside a
// character pass). An erasure while any walk runs leaves a tombstone (m_bErased) that every walk
// skips; the end of the outermost walk removes the tombstones.
#pragma once
#include <list>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "objects/shot.h"
#include "scene/scene.h"
#include "stage/stage_context.h"
#include "stage/stage_world.h"

class cCondition;
class cEdShot;
class cGameObject;

using OBJLIST = std::list<cCharaBase*>;
using TEAMLIST = std::list<cShot*>;

inline constexpr int kTeamCount = 8;
inline constexpr int kStageVarCount = 255;
inline constexpr int kActiveWorkCount = 60;

// The scene manager's ids as the stage scene changes them: the current scene, the next one and
// the previous one. The scene points at its own until the manager gives it its own fields.
struct SCENEIDS {
  int* pnScene = nullptr;
  int* pnNextScene = nullptr;
  int* pnPrevScene = nullptr;
};

// The states of the stage scene, by index in the state table.
enum eStageState : int {
  STAGE_FADE_IN = 0,
  STAGE_START = 1,
  STAGE_PLAY = 2,
  STAGE_PAUSE = 3,
  STAGE_RESULT = 4,
  STAGE_CONTINUE = 5,
  STAGE_GAME_OVER = 6,
  STAGE_FADE_OUT = 7,
};

// The title choice of replay mode.
inline constexpr int kTitleChoiceReplay = 4;
inline bool IsReplayMode() { return g_nTitleChoice == kTitleChoiceReplay; }

// A map larger than this many cells (pitch x rows, about 370 MB of cells) is refused as out of
// memory; authored stages stay far below it (1000 x 100 cells is 122880).
inline constexpr long long kMaxMapCells = 1LL << 21;
// The current play mode's ranking switch, and a run started with a stage file given at start-up.
extern int g_bRankingOn;
extern int g_bStartFilePlay;

// The shot-versus-character schedule of N sub-steps with M judgements per frame: entry i - 1 is 1
// when sub-step i judges. N <= 0: empty; M <= 0 or M >= N: every entry 1.
cArray<int> BuildHitSchedule(int nSubSteps, int nJudgements);

class cStageScene : public cScene, public cStageContext {
 public:
  // g_pStageScene while it lives.
  cStageScene();
  ~cStageScene() override;

  // ---- Life cycle and states.
  void Run() override;
  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  void StateStart();
  void StatePlay();
  void StatePause();
  void StateResult();
  void StateContinue();
  void StateGameOver();
  // SPACE enters the pause menu (CheckPauseKey saves the state and step): 1 when it did.
  int TryPause();
  // 1 when the pause menu offers the retry entry in the current play mode.
  int PauseHasRetry() const;

  // ---- Set-up of a stage and of a run.
  void SetStage(int bRestart, int bBgmFromStart);
  void ResetRun();
  int UseLife(cProgressData& progress);
  // Parts of SetStage.
  void ReloadReplayFile();
  void TakeSeedAndReplays();
  void RequestSetupBgm(int bBgmFromStart);
  // Sizes both axes from the stage; 0 when the map would exceed kMaxMapCells or a size is negative.
  int SetUpAxes(const cStageData& stage);
  void PlacePlayers();
  void CentreView();
  void PlaceCharasAndItems();
  void FireBeforeStage();
  // Shows the set-up failure box, posts WM_CLOSE and stops every state until the close.
  void FailSetup();

  // ---- The play frame and its passes: 1 when the frame ends there.
  int ReadPlayInput();
  int RunSubStep(int nSubStep);
  void TickLifeTimers();
  int RunSolidPass();
  int RunPlayerStep();
  int RunCharaPass();
  void MoveShots(int nSubStep);
  void RemoveOutsideAreas();
  int JudgeHits();
  // A player death: the trace line (when given), sound 8, the player's Die; a clear enters the
  // result state.
  void KillPlayer(const char* szLine);
  // Result of a kill of a character in a pass: 1 when the frame ends.
  int HandleUpdateDeath(cChara& chara);
  int HandleFatal(cChara& chara);
  // Result 1 of a judgement: the clear; 2: the player dies.
  void HandleJudgement(int nResult);
  int IsPlayerDying() const;

  // ---- Later stages of stage play (neutral until they come).
  void Draw(int bPlay, int bFreeze, int bTimeSound, int bCaption);
  void DrawPlayer(int bFreeze);
  int LoadStageResources();
  int LoadBackgroundSurfaces();
  // The word-sheet pictures: 0 stage number, 1 second banner, 2 replay, 3 clear, 4 game over.
  void DrawBanner(int nKind);
  void DrawMenu(int nTextList, int nLines);
  void DrawResultPanel();
  void ReleaseStageResources();
  int FinishStage();
  void EnterRanking();
  void RunModalLoop();
  void ReleaseShownSurfaces();
  void ResetBackgroundOffsets();
  void SetPalette8();
  void CreateDarkness();

  int m_bQuit = 0;  // a close arrived while a nested loop ran
  int m_nBannerTime = 0, m_nBanner2Time = 0;
  int m_nRandomSeed = 0;
  int m_bHoldDecide = 0;
  int m_nNextStage = 0;
  int m_bRankIn = 0;
  cArray<int> m_RankPos;
  cArray<int> m_RunValues;
  std::string m_strRankName;
  int m_bRanked = 0;
  int m_nMeasuredFps = 0;  // frames counted in the last second, stored by the scene manager
  int m_bSetupFailed = 0;  // Init or SetStage failed: no state runs until the close
  SCENEIDS m_SceneIds;

  // Services of the stage context.
  cBlockCell* GetBlockCell(int nColumn, int nRow) override;
  int CheckFlowConditions(cFlowRun& flow, cCharaBase& chara) override;
  int ApplyItem(cItem* pItem, cCharaBase* pPlayer) override;
  void AddHitEffect(int nEffect, const DRECT& a, const DRECT& b, int nScale) override;
  cArray<cCharaBase*> Players() override;
  cArray<cCharaBase*> Charas() override;

  // ---- Block map and block collision.
  // Sizes the map from the axes SetUpAxes laid out for the stage (X pitch x Y cells), empties it,
  // then copies each placed block of the stage record into its cell.
  void BuildBlockMap(const cStageData& stage);
  int BlockIndex(int nColumn, int nRow) const { return nColumn + (nRow << m_AxisX.m_nShift); }
  int ProbeBlockEdge(const cGameObject& obj, int x1, int y1, int x2, int y2);
  int ProbeBlockSpan(const cGameObject& obj);
  int ProbeBlockCorners(int nColLeft, int nRowTop, int nColRight, int nRowBottom, int nTeam);
  int TestBlockLeft(cCharaBase& obj);
  int TestBlockRight(cCharaBase& obj);
  int TestBlocksX(cCharaBase& obj);
  int TestBlocksXAfterPush(cCharaBase& obj);
  int TestBlockCeiling(cCharaBase& obj);
  int TestBlockFloor(cCharaBase& obj);
  int TestBlocksY(cCharaBase& obj);
  int TestBlocksYAfterPush(cCharaBase& obj);
  void KeepInScreenX(cPlayer& player);
  int KeepInScreenY(cPlayer& player);
  int IsPlaceBlocked(cCharaBase& obj);

  // ---- Solid characters and riding.
  int CollideSolidCharas(cCharaBase& obj);
  void ResolveOtherAxis(cCharaBase& obj, int bVertical);
  int RideSolidChara(cCharaBase& obj);
  int IsOnRiddenChara(const cCharaBase& obj);
  int IsOnAnySolidChara(const cCharaBase& obj);
  int IsEmbeddedInSolids(const cCharaBase& obj, const DRECT& box);
  int OverlapsSolidChara(const cCharaBase& obj, int nExceptSerial);
  int FindOverlappingSolid(const cCharaBase& obj, std::list<cChara>& list);

  // ---- Team hits and item contact.
  int JudgeTeamHits();
  int HitPlayerVsItems(cPlayer& player);
  int DeathTest(cCharaBase& obj);
  int DieAfterTest(cCharaBase& obj);
  int ReapDeadCharas();
  // The stage-clear bookkeeping; so far only the result state.
  void OnStageClear();

  // ---- Spawning.
  void SpawnChara(std::list<cChara>& list, int nCol, int nRow, int& nSerial, const cCharaData& placement,
                  const cItem* pExtra);
  void SpawnItem(std::list<cItem>& list, int nCol, int nRow, int& nSerial, const cItemData& placement);
  void SpawnCharaAt(std::list<cChara>& list, double px, double py, int nTeam, int nFacing, const cEdShot& params,
                    const cCharaData& def, int& nSerial);
  void SpawnItemAt(std::list<cItem>& list, double px, double py, const cEdShot& params, const cItemData& def,
                   int& nSerial);
  void ChangeBlock(double px, double py, const cEdShot& params, const cBlockData& newBlock);
  int IsCellOccupied(int nCellIndex, int nCol, int nRow, const cEdShot& params);

  // ---- Conditions and small services.
  int CheckConditions(const cArray<cCondition>& list, int nMode, cCharaBase* pSubject);
  int CheckCondition(const cCondition& cond, cCharaBase* pSubject);
  int CheckBlockConditions(cBlockCell& cell);
  int CheckCharaConditions(cChara& chara);
  int CheckItemConditions(cItem& item);
  void UpdateActiveCharas();
  int ApplyFloorBlock(cPlayer& player);
  int TouchItemBlock(cPlayer& player);
  int TickTimeLimit(int nDelta);
  void CountPlayTime();
  int CheckPauseKey();
  void RequestStageBgm(int nBgm, int bLoop);

  // ---- Removal (shared with the play frame).
  // Takes a character out of every link and its team list, then erases it from the character
  // list (a tombstone while a walk runs).
  void EraseCharaNode(cChara& chara);
  void EraseItemNode(cItem& item);
  // Removes a shot from its team list and from m_Shots.
  void EraseShot(cShot& shot);

  // A walk of the character and item lists: tombstones are removed when the outermost ends.
  class cListWalk {
   public:
    explicit cListWalk(cStageScene& scene) : m_Scene(scene) { ++m_Scene.m_nWalkDepth; }
    ~cListWalk();
    cListWalk(const cListWalk&) = delete;
    cListWalk& operator=(const cListWalk&) = delete;

   private:
    cStageScene& m_Scene;
  };
  // Removes the tombstones of both lists (only when no walk runs).
  void RemoveTombstones();
  // Empties the shots, the team lists, the characters and the items, every link first (the players
  // stay).
  void ClearWorld();

  // ---- Call log for tests: when set, each call the services make into an object or the main
  // window appends "operation serial argument".
  void LogCall(const char* szOperation, int nSerial, int nArgument);
  void FireTrigger(cCharaBase& obj, int nTrigger);
  void PlaySE(int nSound);
  std::vector<std::string>* m_pCallLog = nullptr;

  int m_nSavedState = 0, m_nSavedStep = 0;
  std::list<cShot> m_Shots;
  cArray<OBJLIST> m_Groups;       // by team, 8 entries
  cArray<TEAMLIST> m_TeamShots;   // by team, 8 entries
  int m_bItemMessage = 0;
  int m_nPlayers = 1;
  int m_nSubStep = 0;
  int m_nSubStepTotal = 0;
  cArray<int> m_HitSteps;
  int m_nTimeLimit = 0;
  int m_bNoTimeLimit = 1;
  int m_nPlayFrames = 0, m_nPlayTime = 0;
  cArray<int> m_StageVars;
  cArray<unsigned char> m_ActiveWork;
  int m_nCharaSerial = 0, m_nItemSerial = 0, m_nShotSerial = 0;
  int m_bAreaChara = 0, m_bAreaSolid = 0, m_bAreaItem = 0;
  std::vector<int> m_ToggledCells;  // cells changed by the current toggle launch

 private:
  int m_nWalkDepth = 0;
  cStageContext* m_pPrevious = nullptr;
  int m_nOwnScene = SCENE_STAGE, m_nOwnNextScene = SCENE_STAGE, m_nOwnPrevScene = SCENE_TITLE;
};

// The stage-play scene behind g_pStageScene, or null (another stage context or none).
cStageScene* StageScene();
