// The world map of story mode, data\WorldMap.dat: a grid of map chips with points on its cells.
//
// The grid holds one chip number per cell; rows are stored at a power-of-two pitch: cell (x, y) is
// entry x + (y << m_nPitchShift), and the grid holds pitch x height entries.
#pragma once
#include <string>
#include "base/checked_array.h"
#include "data/record.h"

// One map chip.
class cWorldChip : public cRecord {
 public:
  cWorldChip();
  void SetVersionLayout(int nVersion) override;

  int m_nChipValue = 0;
  int m_bBlocked = 0;  // the cursor cannot enter unless a point's variant decides otherwise
  int m_nPicture = 0;  // cell (n mod 5, n div 5) of the map-chip picture
  std::string m_strMemo;
  std::string m_strLabel;
};

// One variant of a point.
class cWorldEventItem : public cRecord {
 public:
  enum { kStage = 0, kRoad = 1, kWall = 2 };
  enum { kAfterNothing = 0, kAfterNextRound = 1, kAfterTitle = 2 };
  cWorldEventItem();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;

  int m_nKind = 0;
  int m_nSymbol = 0;      // row in the map-point picture
  int m_nStage = 0;       // clear-flag entry and stage number
  int m_bAskFirst = 0;    // the enter prompt opens only on the decide key
  int m_bReplayable = 0;  // can be entered again once cleared
  int m_nAfterClear = 0;
  int m_nNeedStage = 0;   // 0 none; else this stage's clear flag must be set
  int m_nVarNo = 0;       // 0 none; else game variable m_nVarNo OP m_nVarValue must hold
  int m_nVarValue = 0;
  int m_nVarCompare = 0;  // 0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <
  int m_nNeedScore = 0;   // total score at least this
  std::string m_strCaption;
  std::string m_strStageFile;
};

// One point of the map and its variants, tried in order.
class cWorldEvent : public cRecord {
 public:
  cWorldEvent();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;
  void ValidateItems();

  int m_nX = 0;
  int m_nY = 0;
  std::string m_strName;
  cArray<cWorldEventItem> m_Items;
};

class cWorldMapData : public cRecord {
 public:
  // Largest grid (pitch x height entries) a map may have.
  static constexpr int kMaxGridEntries = 1 << 24;
  // Most entries a loaded grid may lack and have filled in: a map whose grid the file holds far
  // shorter than its size is damaged.
  static constexpr int kMaxPadEntries = 1 << 16;

  cWorldMapData();
  void SetVersionLayout(int nVersion) override;
  void SetDefault();
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // Keeps the start inside the map, the pitch matched to the width and the grid at least
  // pitch x height entries long (missing entries 0); drops points outside the map. A side of 0
  // makes a map of no cells (every point dropped, the grid as loaded). 0 when the map's size is
  // unusable (a negative side, a grid beyond kMaxGridEntries, or more than kMaxPadEntries entries
  // missing); nothing is changed then.
  int Normalize();
  // 1 done, 0 refused (a side of 0, or a grid beyond kMaxGridEntries). Cells inside both the old
  // and the new size keep their chips.
  int SetSize(int nWidth, int nHeight);
  static void PitchForWidth(int nWidth, int& nPitch, int& nShift);
  // The chip number of cell (nX, nY); 0 for a cell outside the map or beyond the grid.
  int GetChip(int nX, int nY) const;
  // The first point at the cell, or null.
  cWorldEvent* FindWorldEntry(int nX, int nY);
  cWorldEvent* SearchWorldEntry(int nX, int nY);

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nPitch = 0;
  int m_nPitchShift = 0;
  int m_nStartX = 0;
  int m_nStartY = 0;
  int m_nBackColour = 0;  // palette number behind the map
  int m_bBackScroll = 0;  // the background picture moves with the view
  std::string m_strName;
  std::string m_strBackFile;

  cArray<cWorldChip> m_Chips;
  cArray<int> m_Grid;
  cArray<cWorldEvent> m_Events;
  cArray<cWorldEvent> m_EventTemplates;

 private:
  void RelayGrid(int nOldWidth, int nOldHeight, int nOldShift);
};

// Labels of m_nKind and m_nAfterClear, each closed by an empty text.
extern const char* const g_WorldKindLabels[4];
extern const char* const g_AfterClearLabels[4];

extern cWorldMapData g_WorldMap;
