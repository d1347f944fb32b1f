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
#pragma once
#include <cstdint>
#include <string>
#include "base/checked_array.h"
#include "data/chara_data.h"
#include "data/record.h"

class cWorldEvent;

// The system's local time as a save stores it.
struct SYSTEMTIME {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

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

  // Members in declaration order; SetVersionLayout gives the file order.
  int m_bHeroStored = 0;          // a hero is stored for the next stage
  cArray<int> m_CarrySwitch;      // entry k: carry-over item k of the hero is stored
  cArray<cSavedChara> m_SavedChara;
  int m_nMapX = 0;                // world-map position
  int m_nMapY = 0;
  // The world-map point the stage was entered by, as an index in g_WorldMap.m_Events; -1 none.
  // Stored in save files, but only meaningful during the run that set it: use MapEvent().
  int m_nMapEvent = -1;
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
  int m_nSaveSlot = -1;           // -1: none
  int m_bAutoSave = 0;            // from version 169
  SYSTEMTIME m_SaveTime;          // local time of the last save
  std::string m_strLastName = "aaa";  // the ranking name offered next time
  int m_bShowRanking = 0;
  int m_nRankingGenre = 0;

 private:
  void Migrate(int nVersion);
};

// The running game's progress.
extern cProgressData g_LiveProgress;
