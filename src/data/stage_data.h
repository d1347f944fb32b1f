// Stage files: one playable level (its size in 32-pixel cells, scrolling, time limit, physics and
// collision settings, music, the boxes of every kind of game object, the removal areas, its own
// palette of block, character and item kinds, the placed blocks, characters and items, the
// background layers and a table of texts).
//
// File form, after the version word: the record part (98 fields, 416 bytes, and one text in
// version 544; 71 fields in version 154 and older); the result items (int32 n, n int32); the five
// removal areas (nested records); the block, character and item kinds (each int32 n, then the
// records); the placed blocks, characters and items (each int32 n, then per element an int32 tag 0
// and the record); the backgrounds and the texts (int32 n, then the records); from version 173 the
// end mark STAGE_END_MARK.
//
// While a stage loads, normalises or saves, the stage kind lists of KindRefs() are this record's
// tables; g_StageData's are laid in for good.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include "base/checked_array.h"
#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/item_data.h"
#include "data/record.h"

inline constexpr int STAGE_END_MARK = 123456789;
// The first version whose files end with STAGE_END_MARK, and the first whose end mark is checked.
inline constexpr int kStageEndMarkFrom = 173;
inline constexpr int kStageEndMarkCheckedFrom = 174;
// Removal areas: ordinary computer characters, giant characters, items, player-side shots,
// computer-side shots.
inline constexpr int kRemoveAreaCount = 5;
inline constexpr std::size_t kResultItemCount = 5;
// A kind table holds at least the fixed default entry 0 and one more.
inline constexpr std::size_t kMinKindEntries = 2;
// Most collision sub-steps a hit-check level gives (levels of 20 and above count as 20).
inline constexpr int kMaxSubSteps = 20;

// One removal area: objects wholly beyond a side that is on (the 640 x 480 view moved out by the
// side's margin in cells) are removed.
class cStageSubRec : public cRecord {
 public:
  cStageSubRec();
  // Sides and margins.
  cStageSubRec(int bLeft, int bRight, int bTop, int bBottom, int nMargin);
  void Set(int bLeft, int bRight, int bTop, int bBottom, int nMargin);
  // The default area n: 0 to 2 nothing removed; 3 every side, margin 0; 4 every side, margin 10.
  void SetDefault(int n);
  // Version 124 and older hold m_bLeft and the four margins only.
  void SetVersionLayout(int nVersion) override;

  int m_bLeft = 0;
  int m_bRight = 0;
  int m_bTop = 0;
  int m_bBottom = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  int m_nTop = 0;
  int m_nBottom = 0;
};

// A removal area with the defaults of area n.
cStageSubRec DefaultRemoveArea(int n);

// One background layer.
class cBackgroundData : public cRecord {
 public:
  cBackgroundData();
  // Version 60 and older: fill, colour, layer and two dropped int32; 61: fill to the auto flags and
  // two dropped int32; from 62 all ten plain fields.
  void SetVersionLayout(int nVersion) override;

  int m_bShown = 1;
  int m_bColorFill = 0;    // a fill of the whole screen with m_nColor instead of a picture
  int m_nColor = 16;       // palette index
  int m_nLayer = 0;        // 0 behind the objects, 1 in front
  double m_dSpeedX = 0.1;  // automatic scroll, pixels per frame
  double m_dSpeedY = 0.1;
  int m_bAutoX = 0;
  int m_bAutoY = 0;
  double m_dOffsetX = 0;   // current offset, kept inside the picture
  double m_dOffsetY = 0;
  std::string m_strFile;
};

// One text of the stage's text table.
class cStringEntry : public cRecord {
 public:
  cStringEntry();
  void SetVersionLayout(int nVersion) override;

  std::string m_str;
};

// What a load may be told besides the bytes: a test, asked between records, that ends the load
// (the read is then damaged), and whether the end mark after the stage part must be right.
struct STAGELOADCONTROL {
  std::function<bool()> fnStop;
  bool bCheckEndMark = false;
};

// The boxes of the game objects in pixels, with their defaults (a stage's base, so that
// ClearToDefaults puts them back in one assignment); the graphic boxes and their alignments from
// version 200, the flying hit boxes and the hit-box alignments from version 155.
struct STAGEBOXES {
  int m_nPlayerCellW = 16, m_nPlayerCellH = 24;
  int m_nPlayerFlyCellW = 16, m_nPlayerFlyCellH = 16;
  int m_nPlayerHitW = 16, m_nPlayerHitH = 24;
  int m_nPlayerFlyHitW = 16, m_nPlayerFlyHitH = 16;
  int m_nPlayerAttackW = 12, m_nPlayerAttackH = 8;
  int m_nPlayerPickupW = 16, m_nPlayerPickupH = 16;
  int m_bPlayerCellBottom = 1, m_bPlayerFlyCellBottom = 0;
  int m_bPlayerHitBottom = 1, m_bPlayerFlyHitBottom = 0;
  int m_nCharaCellW = 16, m_nCharaCellH = 24, m_nCharaFlyCellW = 16, m_nCharaFlyCellH = 16;
  int m_nCharaHitW = 12, m_nCharaHitH = 24;
  int m_nCharaFlyHitW = 12, m_nCharaFlyHitH = 16;
  int m_nCharaAttackW = 30, m_nCharaAttackH = 30;
  int m_bCharaCellBottom = 1, m_bCharaFlyCellBottom = 0;
  int m_bCharaHitBottom = 1, m_bCharaFlyHitBottom = 0;
  int m_nItemW = 28, m_nItemH = 28;
  int m_nPlayerShotHitW = 16, m_nPlayerShotHitH = 16;
  int m_nPlayerShotCellW = 16, m_nPlayerShotCellH = 16;
  int m_nCharaShotHitW = 16, m_nCharaShotHitH = 16;
  int m_nCharaShotCellW = 16, m_nCharaShotCellH = 16;
};

class cStageData : public cRecord, public STAGEBOXES {
 public:
  // Laid out for version 544, then ClearToDefaults.
  cStageData();
  void SetVersionLayout(int nVersion) override;
  // Reads the stage part of a record file, migrates it, then NormalizeStage. A kind table of no
  // entries damages the read (entry 0 is the fixed default entry).
  void Load(cRecordReader& r) override;
  // As Load, told when to stop.
  void LoadStage(cRecordReader& r, const STAGELOADCONTROL& control);
  // NormalizeStage, then the stage part.
  void Save(cRecordWriter& w) override;
  // The stage part as Save writes it, but the declared members, the result items, the removal
  // areas, the backgrounds and the texts come from `start`; the kind and placed tables from this.
  void SaveForReplay(cRecordWriter& w, cStageData& start);
  void DescribeTables(cRecordVisitor& v) override;

  // The defaults of a new stage.
  void ClearToDefaults();
  // Clamps the scroll limits, derives the collision constants, drops an unknown music number,
  // fills each kind table up to 2 entries and validates every kind and placed entry.
  void NormalizeStage();
  // Stores the level and derives the collision constants: levels 1 to 10 give that many
  // sub-steps and a speed limit of 6 per sub-step; 11 to 19 give level - 10 sub-steps and a
  // speed limit of 60 per frame. A level below 1 counts as 1, one above 19 gives as many
  // sub-steps as the level, at most kMaxSubSteps.
  void SetHitCheckLevel(int nLevel);
  // Index in m_vCharas of the first placed character of the player's faction with a picture; -1.
  int FindHero() const;
  bool HasHero() const { return FindHero() != -1; }

  // The changeable parts: the declared members, the backgrounds, the texts, the removal areas and
  // the result items. MakeStartSnapshot copies them into `start` and empties its kind and placed
  // tables; RestoreFromSnapshot takes them back (the kind and placed tables stay as loaded).
  void MakeStartSnapshot(cStageData& start);
  void RestoreFromSnapshot(cStageData& start);
  // This record's kind tables as kind lists.
  KINDLISTS KindLists() const { return {&m_vBlockKinds, &m_vCharaKinds, &m_vItemKinds}; }

  std::string m_strText;
  int m_nWidth = 0;       // cells
  int m_nReserved1 = 0;
  int m_nReserved2 = 0;
  int m_nHeight = 0;
  int m_bScrollMinX = 0;
  int m_bScrollMaxX = 0;
  int m_bScrollMinY = 0;
  int m_bScrollMaxY = 0;
  int m_nScrollMinX = 0;  // cells, at most m_nWidth - 20
  int m_nScrollMaxX = 0;  // at most m_nWidth - 1
  int m_nScrollMinY = 0;  // at most m_nHeight - 15
  int m_nScrollMaxY = 0;  // at most m_nHeight - 1
  int m_nFps = 60;
  int m_bTimeLimit = 0;
  int m_nTimeLimit = 200;   // seconds
  int m_nTimeWarning = 20;  // seconds left from which the time display warns
  int m_nScrollModeX = 0;   // 0 "主人公の位置に合わせてスクロール", 1 "オートスクロール"
  int m_nScrollModeY = 0;
  int m_nAutoScrollX = 0;   // tenths of a pixel per frame
  int m_nAutoScrollY = 0;
  double m_dGravity = 0.4;  // pixels per frame per frame
  int m_nHitCheckLevel = 10;
  int m_nTeamHitLevel = 0;  // 0 every sub-step, 1 to 5
  int m_nBgm = 0;           // music database index; 0 none
  int m_bBgmLoop = 0;       // from version 166
  int m_bKeepBgm = 0;       // from version 199
  int m_bDrawByLayer = 1;
  int m_bRestoreHero = 0;
  int m_bStoreHero = 0;
  int m_bShowStatus = 1;    // from version 183
  int m_bSkipResult = 0;    // from version 184
  int m_bStartPicture1 = 0;
  int m_bStartPicture2 = 1; // from version 225
  int m_bClearPicture = 1;
  int m_bGameOverPicture = 1;
  // How the boxes (STAGEBOXES) are shown.
  int m_nShowCell = 0;  // 0 "表示しない", 1 "表示する", 2 "枠のみ表示"
  int m_nShowHit = 0, m_nShowAttack = 0, m_nShowPickup = 0;
  int m_nCellColor = 0;  // 0 "赤" to 7 "虹"
  int m_nHitColor = 0, m_nAttackColor = 0, m_nPickupColor = 0;
  int m_nReserved3 = 1;
  int m_nPixelWidth = 0;
  int m_nPixelHeight = 0;
  // Derived from the hit-check level (SetHitCheckLevel), stored in the file as well.
  int m_nSubSteps = 0;
  double m_dSubSteps = 0;
  double m_dSubStepsSq = 0;
  double m_dSpeedLimit = 0;      // pixels per frame
  double m_dGravityStep = 0;     // gravity per sub-step
  double m_dSpeedLimitStep = 0;  // speed limit per sub-step
  int m_nSubSteps8 = 0;
  int m_bOnScreenOnly = 1;
  int m_nPlayerHitWait = 30;
  int m_nPlayerInvincible = 0;
  int m_nCharaHitWait = 30;
  int m_nCharaInvincible = 0;

  cArray<int> m_vResultItems;  // entry i non-zero: result value i is shown
  cStageSubRec m_RemoveArea[kRemoveAreaCount];
  cArray<cBlockData> m_vBlockKinds;  // entry 0 is the fixed default entry
  cArray<cCharaData> m_vCharaKinds;
  cArray<cItemData> m_vItemKinds;
  cArray<cBlockData> m_vBlocks;      // placed, each with its cell
  cArray<cCharaData> m_vCharas;
  cArray<cItemData> m_vItems;
  cArray<cBackgroundData> m_vBackgrounds;
  cArray<cStringEntry> m_vStrings;

  // Not stored in the file.
  std::string m_strPath;  // the file LoadStageForPlay loaded, relative to the working folder
  int m_bLoaded = 0;
  int m_nStepsX6 = 0;     // 6 x m_nSubSteps

 private:
  void Migrate(int nVersion);
  void ResetKindEntryZero();
  void ValidateEntries();
  // The declared part, the result items and the removal areas (the head of the stage part).
  void SaveHead(cRecordWriter& w);
  void SaveDefinitions(cRecordWriter& w);
  void SaveTail(cRecordWriter& w);
};

// Kind tables as the stage and the common palette store them: int32 n, then the table emptied,
// filled with n cleared entries of the class and each loaded in order (one nesting level deeper).
// A stop test, when given, is asked before each entry.
void ReadBlockKinds(cArray<cBlockData>& table, cRecordReader& r, const std::function<bool()>& fnStop = {});
void ReadCharaKinds(cArray<cCharaData>& table, cRecordReader& r, const std::function<bool()>& fnStop = {});
void ReadItemKinds(cArray<cItemData>& table, cRecordReader& r, const std::function<bool()>& fnStop = {});

// The end-mark test of a stage file: 1 when the file does not open, is older than version 174 or
// ends with STAGE_END_MARK; otherwise "ステージファイル %s が破損しています！", WM_CLOSE posted to the
// main window (unless bClose is 0), and 0.
int CheckStageEndMark(const char* szPath, int bClose = 1);

// The stage being played and its start snapshot.
extern cStageData g_StageData;
extern cStageData g_StageStart;
