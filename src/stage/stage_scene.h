// The stage-play scene: everything that lives only while a stage is played, and the stage's
// services to the objects and flows (block map and collision, solid characters, team hits and
// items, spawning, conditions, floors and time).
//
// Walks of the character list and the item list may run inside one another (an HP test inside a
// character pass). An erasure while any walk runs leaves a tombstone (m_bErased) that every walk
// skips; the end of the outermost walk removes the tombstones.
#pragma once
#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "dd/dd_types.h"
#include "objects/effect.h"
#include "objects/effect_run.h"
#include "objects/message.h"
#include "objects/picture_param.h"
#include "objects/shot.h"
#include "scene/scene.h"
#include "stage/screen_color.h"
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

// The request of a nested sub-loop: kind 0 game wait, 1 message, 2 effect, 3 picture, 4 extra
// life; frames to wait before counting; end on decide (1) or after nFrames; the last always 0.
struct MODALREQUEST {
  int nKind = 0;
  int nDelay = 0;
  int bWaitDecide = 0;
  int nFrames = 0;
  int nLast = 0;
  bool operator==(const MODALREQUEST&) const = default;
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

// 1 when cStageScene::MakeFollowStageName finds no file for part n of the current series.
int HasNoFollowStage(int n);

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
  // A system text list at the menu's position (x, y 272) and the cursor picture at the menu cursor.
  void DrawMenu(int nTextList, int nLines, int x);
  // System text 27, centred at y 456: the ranking entry waits for F3.
  void DrawRankingHint();
  void DrawResultPanel();
  void ReleaseStageResources();
  int FinishStage();
  void EnterRanking();
  // The modal sub-loop of m_Modal, inline on the calling thread; returns when the request ends.
  void RunModalLoop();
  // The ranking display after a ranking entry, inline; returns when decide leaves it.
  void RunRankingLoop();
  void ReleaseShownSurfaces();
  void ResetBackgroundOffsets();
  void SetPalette8();
  // The darkness of player 0's sight into m_DarkSurface and m_LightSurface (nothing while the
  // display is closed or player 0 has no light).
  void CreateDarkness();

  // ---- Stage layers (stage_layers.cpp).
  void ScrollBackgrounds();
  void DrawBackgrounds(DDSURFACEDATA* lpTarget, int nLayer);
  void DrawBlocks(DDSURFACEDATA* lpTarget, int nLayer);
  void DrawPictures(DDSURFACEDATA* lpTarget, BYTE byLayer, int bNoAdvance);
  void CreateDarkness(DDSURFACEDATA* lpDark, DDSURFACEDATA* lpLight);
  void ClearPictures();
  void ClearMessageSurfaces();
  // After a lost device: the shot grid and the darkness drawn again when their surfaces came back
  // empty (their content-lost marks cleared).
  void RebuildLostSurfaces();

  // ---- Status, time and screen colour (stage_status.cpp).
  void DrawStatus(DDSURFACEDATA* lpTarget);
  void DrawTimeLimit(DDSURFACEDATA* lpTarget, int bSound);
  // Red, green, blue, strength in percent, mode (0 change, else return), time in tenths of a
  // second, flash, flashes.
  void SetScreenColor(int nRed, int nGreen, int nBlue, int nStrength, int nMode, int nTime, int bFlash,
                      int nFlashes);
  void UpdateScreenColor(int bFrozen);

  // ---- Stage resources (stage_resources.cpp).
  void LoadStageBitmaps();
  void LoadSwords();
  void LoadEffects();
  void RebuildHudTiles();

  // ---- Drawing of the frame (stage_draw.cpp).
  // Step 1 of Draw: surfaces without a file that came back empty from a lost display, drawn again.
  void RebuildLostContent();
  // The objects of one draw layer (nPass 0..7), or all of them (nPass -1).
  void DrawObjects(int bFreeze, int nPass);
  // A shot's draw layer: the Z order of the character that launched it (0 when it is gone).
  int ShotLayer(const cShot& shot) const;
  void DrawEffects(int bFreeze);
  void DrawMessages(int bFreeze);
  void DrawCaption();
  // The end of the player's death sequence: the replay restarts, a life is used (game over, the
  // continue menu or the restart).
  void AfterPlayerDeath();
  // While set (the sub-loops), a character whose death has been shown stays in its lists; the
  // next draw without it erases the character.
  int m_bKeepDeadCharas = 0;

  // ---- Screen effects (screen_effects.cpp): the handler of the running definition's kind; 1 ends.
  void RunScreenEffect(int bFreeze);
  int ScreenEffectNone(int bFreeze);
  int ScreenEffectMove(int bFreeze);
  int ScreenEffectShakeX(int bFreeze);
  int ScreenEffectShakeY(int bFreeze);
  int ScreenEffectSplitX(int bFreeze);
  int ScreenEffectSplitY(int bFreeze);
  int ScreenEffectWaveX(int bFreeze);
  int ScreenEffectWaveY(int bFreeze);
  int ScreenEffectBlink(int bFreeze);
  int ScreenEffectRotate(int bFreeze);
  int ScreenEffectCircle(int bFreeze);
  int ScreenEffectZoom(int bFreeze);
  int ScreenEffectLens(int bFreeze);
  int ScreenEffectMosaic(int bFreeze);
  cScreenEffectRun m_ScreenEffect;

  std::atomic<int> m_bQuit{0};  // a close arrived while a nested loop ran (set by the main thread)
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
  // The stage-clear bookkeeping: run totals, extra lives, ranking positions.
  void OnStageClear();
  void AddRunTotals();
  // 1 and the file name of part n of the current series in out, or 0 and "".
  int MakeFollowStageName(std::string& out, int n);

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
  std::list<cMessage> m_Messages;
  std::list<cEffect> m_Effects;
  std::list<cPictureParam> m_Pictures;
  MODALREQUEST m_Modal;
  SCREENCOLOR m_ScreenColor;
  DDSURFACEDATA m_DarkSurface;   // the darkness around player 0's light
  DDSURFACEDATA m_LightSurface;  // the light mask cut out of it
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

// One character of the draw: 1 when its death has been shown and it must be removed.
int DrawCharaFrame(cChara& chara, int bFreeze);
