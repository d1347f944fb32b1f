// The rankings of one play mode and stage (the mode's user folder, the stage name and "rkg"): five
// tables, one per genre, of 20 named lines each.
//
// File form: int32 version; the file record (int32 0, int32 0), int32 T, then T tables: int32 1,
// int32 m_bHighIsBetter, int32 0, int32 E, then E lines: int32 2, int32 m_bValid, int32 m_nScore,
// int32 1, the name. Five tables of 20 unnamed lines take 2096 bytes.
#pragma once
#include <string>
#include "base/checked_array.h"
#include "data/record.h"

// One line of a ranking table.
class cRankEntry : public cRecord {
 public:
  cRankEntry();
  void SetVersionLayout(int nVersion) override;

  int m_bValid = 0;  // 0: a free line
  std::string m_strName;
  int m_nScore = 0;  // the value of the genre
};

// One genre: the lines, best first.
class cRankTable : public cRecord {
 public:
  static constexpr int kLines = 20;

  // Clear.
  cRankTable();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // m_bHighIsBetter 0 and exactly kLines free lines.
  void Clear();

  int m_bHighIsBetter = 0;  // 1: a larger value ranks higher; 0: a smaller one
  cArray<cRankEntry> m_Entries;
};

class cRankFile : public cRecord {
 public:
  // Genres: 0 score, 1 time left, 2 clear time (the smaller ranks first), 3 HP left, 4 SP left.
  static constexpr int kTables = 5;

  // ResetRanking.
  cRankFile();
  void SetVersionLayout(int nVersion) override;
  // Reads the tables as the file holds them; a file of version 180 or older is given exactly
  // kTables tables, tables 3 and 4 ranking the larger value first.
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // Exactly kTables cleared tables; table 2 ranks the smaller value first, the others the larger.
  void ResetRanking();

  cArray<cRankTable> m_Tables;
};

extern cRankFile g_RankFile;
