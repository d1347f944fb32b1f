// The progress of one play (the story save slots user_data\story\StoryNN.dat, the challenge file
// user_data\challenge\Challenge.dat, and the last part of a replay file): world-map position,
// lives, scores and run totals, clear flags and per-stage records, the common variables of the
// flows, the hero carried between stages, and some interface state.
//
// File form: int32 version (not in a replay, which has its own); the record part (28 int32 fields
// and 2 texts in version 544); the save time (16 bytes); the carry-over switches (int32 count,
// int32 values; only in files above version 500); the stored heroes, the best scores per stage
// name and the stage-clear entries (each an int32 count, then the records); the clear flags and
// the variables (each an int32 count, then int32 values).
//
// The members keep their record names; the game modes and stage play know them by other names.
// Those names and the members, in SetVersionLayout's order:
//   bHeroStored    m_bHeroStored       nMapX, nMapY       m_nMapX, m_nMapY
//   pMapEntry      m_nMapEvent (with m_nMapEventItem)     nRound             m_nRound
//   nStageIndex    m_nStageNo          nStageNo           m_nNextStageNo
//   nStartLives    m_nStartLives       nLives             m_nLives
//   nScore         m_nStageScore       nTotalScore        m_nScore
//   nBestSum       m_nBestTotal        nTimeTotal         m_nRunTotal[0]
//   nPlayTimeTotal m_nRunTotal[1]      nHpTotal, nSpTotal m_nRunTotal[2], m_nRunTotal[3]
//   bSeries        m_bSequence         nStageBgm          m_nBgmNo
//   bBgmLoop       m_bBgmLoop          nMapFacing         m_nMapFacing
//   bReturnToMap   m_bGaveUp           nPrevMapX, nPrevMapY  m_nPrevMapX, m_nPrevMapY
//   nOpenChallenges m_nUnlockedStage   nAutoSaveSlot      m_nSaveSlot
//   bAutoSave      m_bAutoSave         bShowRanking       m_bShowRanking
//   nRankingTable  m_nRankingGenre
//   texts: strStageName m_strStageName, strRankName m_strLastName
//   after the record part: stSaved m_SaveTime, CarrySwitch m_CarrySwitch, SavedHeroes
//   m_SavedChara, NamedCounts m_NamedCount, ClearEntries m_StageClear, ClearFlags m_ClearFlag,
//   Vars m_Variable; never saved: SavedVars m_SavedVariable, nSavedLives m_nSavedLives,
//   nSavedTotal m_nSavedScore
//   cSavedChara: nHp m_nHp, nSp m_nSp, nTimeLimit m_nCarry22, nLives m_nCarry23, nBgm m_nCarry24
//   cNamedCount: nValue m_nBestScore, strName m_strName
//   cStageClearEntry: bCleared m_bCleared, nBest m_nBestScore
#pragma once
#include <cstdint>
#include <string>
#include "base/checked_array.h"
#include "data/chara_data.h"
#include "data/record.h"
#include "platform/core/local_time.h"

class cStageData;
class cWorldEvent;
class cWorldEventItem;

// The system's local time as a save stores it (16 bytes).
using SYSTEMTIME = plat::SYSTEMTIME;

// The hero stored for the next stage, one per player.
class cSavedChara : public cRecord {
 public:
  cSavedChara();
  void SetVersionLayout(int nVersion) override;
  // The five values, then the character record.
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  cCharaData m_Chara;  // the hero's definition and properties
  int m_nHp = 0;       // carry-over item 11
  int m_nSp = 0;       // carry-over item 12
  int m_nCarry22 = 0;  // the values of carry-over items 22, 23 and 24
  int m_nCarry23 = 0;
  int m_nCarry24 = 0;
};

// The best score of one stage file (story).
class cNamedCount : public cRecord {
 public:
  cNamedCount();
  void SetVersionLayout(int nVersion) override;

  std::string m_strName;  // stage file name
  int m_nBestScore = 0;
};

// One challenge stage: cleared, and its best score.
class cStageClearEntry : public cRecord {
 public:
  cStageClearEntry();
  void SetVersionLayout(int nVersion) override;

  int m_bCleared = 0;
  int m_nBestScore = 0;
};

class cProgressData : public cRecord {
 public:
  static constexpr int kCarrySwitches = 25;
  static constexpr int kClearFlags = 1000;
  static constexpr int kVariables = 256;
  static constexpr int kUnlimitedLives = 999999;

  // Reset.
  cProgressData();
  void SetVersionLayout(int nVersion) override;
  // The record part, the save time, the tables, the migrations of older files, NormalizeProgress.
  void Load(cRecordReader& r) override;
  // NormalizeProgress, then the record part, the save time and the tables.
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // The state of a new game: cleared members, 25 carry-over switches off, one default stored hero,
  // 1000 clear flags with only the first set, 256 zero variables, no best scores or stage-clear
  // entries, stage 1 unlocked, no save slot, the offered name "aaa".
  void Reset();
  // Clamps the record to the current project: a world-map position outside the world map goes
  // to its start; the stage-clear entries are made exactly the system data's number of challenge
  // stages long, and the unlocked stage is kept within that number.
  void NormalizeProgress();
  // The world-map point m_nMapEvent names, or null when it names none of the map's points.
  cWorldEvent* MapEvent() const;
  // The variant of that point the stage was entered by (m_nMapEventItem), or null. It stays the
  // one entered by when later clear flags would make another variant of the point hold.
  cWorldEventItem* MapEventItem() const;
  // The point and its variant the stage is entered by (indexes; -1 none).
  void SetMapEntry(int nEvent, int nItem);

  // ---- operations of a run ----

  // The stage-start copies: the variables, the lives, the run's score and its run totals.
  void SaveStageStart();
  // bAll (a retry, a replay's end or miss): the variables, lives, score and run totals of the
  // stage start.
  // Otherwise (a miss): the score, and the variables when the restore switch of the situation is
  // on (bStartFilePlay: the start-file switch; else by nPlayMode 0 story, 1 challenge, 2 free;
  // any other mode always); the lives stay as the miss left them.
  void RestoreStageStart(int bAll, int nPlayMode, int bStartFilePlay);
  // Stores the carry-over items the system data enables from the live hero of `nPlayer`.
  void StoreHero(int nPlayer, const cCharaData& hero, int nHp, int nSp, int nEffect, int nEffectRunMode,
                 int nEffectLoop, int nTimeLimit, int nLives, int nBgm);
  // Puts the stored items whose switch is on into the hero's placement and the stage (time limit,
  // music) and m_nLives; HP and SP are left to GetStoredHpSp. Nothing while no hero is stored.
  void RestoreHero(int nPlayer, cCharaData& placement, cStageData& stage);
  // The stored HP and SP where carried and switched on; the outputs unchanged otherwise.
  void GetStoredHpSp(int nPlayer, int& nHp, int& nSp) const;
  // A miss: the switches of the items the system data loses on a miss go off.
  void DropStoredOnMiss();
  // The best total per stage name (names compare byte for byte); a higher value raises
  // m_nBestTotal by the difference.
  void AddNamedCount(const std::string& strName, int nValue);
  int GetNamedCount(const std::string& strName) const;
  // A new world round: the round counted, every clear flag off, the hero at the map's start.
  void StartNextRound();
  // Moves m_nRankingGenre over the tables the play mode enables, n steps (0: onto an enabled one).
  void StepRankingGenre(int nPlayMode, int n);
  // m_strStageName and m_bSequence from a stage file's path: a "-1" makes it part 1 of the series
  // before it ("x\c03-1.stg4" gives "x\c03."), else the path up to its last dot.
  void SetStageName(const std::string& strPath);

  // Members in declaration order; SetVersionLayout gives the file order.
  int m_bHeroStored = 0;          // a hero is stored for the next stage
  cArray<int> m_CarrySwitch;      // entry k: carry-over item k of the hero is stored
  cArray<cSavedChara> m_SavedChara;
  int m_nMapX = 0;                // world-map position
  int m_nMapY = 0;
  // The world-map point the stage was entered by, as an index in g_WorldMap.m_Events; -1 none.
  // Stored in save files, but only meaningful during the run that set it: use MapEvent().
  int m_nMapEvent = -1;
  int m_nMapEventItem = -1;       // index in that point's m_Items; never saved
  cArray<int> m_ClearFlag;        // stage-clear flags of the world map
  int m_nRound = 0;               // round of the world
  cArray<int> m_Variable;         // the game variables
  std::string m_strStageName;     // name of the stage file being played
  int m_nStageNo = 0;             // current stage, from 1
  int m_nNextStageNo = 0;
  int m_nStartLives = 0;          // kUnlimitedLives: unlimited
  int m_nLives = 0;
  int m_nStageScore = 0;
  int m_nScore = 0;
  int m_nBestTotal = 0;           // sum of the best scores in m_NamedCount and m_StageClear
  int m_nRunTotal[4] = {};        // run totals of the result panel; the last two from version 182
  int m_bSequence = 0;            // the stages are played one after the other
  int m_nBgmNo = 0;               // stage music last requested; 0 stopped
  int m_bBgmLoop = 0;             // that music loops (from version 166; older files: 1)
  int m_nMapFacing = 0;           // facing of the world-map cursor (from version 194)
  int m_bGaveUp = 0;              // quit at the continue prompt (from version 190)
  int m_nPrevMapX = 0;            // world-map position before the stage (from version 191)
  int m_nPrevMapY = 0;
  cArray<cNamedCount> m_NamedCount;
  int m_nUnlockedStage = 1;       // highest challenge stage that may be chosen
  cArray<cStageClearEntry> m_StageClear;  // indexed by challenge stage number - 1
  cArray<int> m_SavedVariable;    // stage-start copies, never saved
  int m_nSavedLives = 0;
  int m_nSavedScore = 0;
  int m_nSavedRunTotal[4] = {};   // m_nRunTotal at the stage start, never saved
  int m_nSaveSlot = -1;           // -1: none
  int m_bAutoSave = 0;            // from version 169
  SYSTEMTIME m_SaveTime;          // local time of the last save
  std::string m_strLastName = "aaa";  // the ranking name offered next time
  int m_bShowRanking = 0;
  int m_nRankingGenre = 0;

 private:
  void Migrate(int nVersion);
  // Values no file of this program holds, from damaged or foreign files.
  void RepairLoaded();
};

// The carry-over items of the hero (index into m_CarrySwitch and the system data's bytes).
enum eCarryItem : int {
  CARRY_GRAPHIC = 0, CARRY_ANIMESET, CARRY_ZORDER, CARRY_TRANSPARENT, CARRY_EFFECT, CARRY_FIXED_FACING,
  CARRY_FLYING, CARRY_INVINCIBLE, CARRY_SIZE, CARRY_SYNC_SCROLL, CARRY_SIGHT, CARRY_HP, CARRY_SP,
  CARRY_MAX_HP, CARRY_MAX_SP, CARRY_BODY_BOX, CARRY_CONTACT_POWER, CARRY_CONTACT_IMPACT, CARRY_DEFENCE,
  CARRY_IMPACT_RESIST, CARRY_STOP_FACTOR, CARRY_FLOWS, CARRY_TIME_LIMIT, CARRY_LIVES, CARRY_BGM,
};

// The running game's progress.
extern cProgressData g_LiveProgress;
