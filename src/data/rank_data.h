// The rankings of one play mode and stage (the mode's user folder, the stage name and "rkg"): five
// tables, one per genre, of 20 named lines each.
//
// File form: int32 version; the file record (int32 0, int32 0), int32 T, then T tables: int32 1,
// int32 m_bHighIsBetter, int32 0, int32 E, then E lines: int32 2, int32 m_bValid, int32 m_nScore,
// int32 1, the name. Five tables of 20 unnamed lines take 2096 bytes.
#pragma once
#include <string>
#include <vector>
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
  // kTables tables, tables 3 and 4 ranking the larger value first. After a whole read there are
  // exactly kTables tables (missing ones as their genre ranks) of kLines lines each.
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // Exactly kTables cleared tables; table 2 ranks the smaller value first, the others the larger.
  void ResetRanking();

  cArray<cRankTable> m_Tables;
};

extern cRankFile g_RankFile;

// The line a value enters at: before the first free line or the first line it beats (an equal
// value ranks below the lines that hold it); -1 when it enters none.
int FindRankPos(const cRankTable& table, int nValue);
// Enters a named value at FindRankPos; the last line drops out. Nothing when it does not enter.
void AddRank(cRankTable& table, const std::string& strName, int nValue);
// The part of a name after its last backslash or slash that is not a double-byte character's trail
// byte: what of a stage name may become a file name in a user folder.
std::string StageFilePart(const std::string& strName);
// The ranking file of a stage in a play mode: the mode's user folder, the stage name's file part
// (after its last backslash or slash, double-byte aware) and "rkg". 0 for a mode other than 0, 1, 2.
int MakeDataPath(std::string& strOut, int nPlayMode, const std::string& strStageName);
// Loads the stage's ranking file of the mode into `file` as a whole; 0 (file reset to the default
// tables) when there is no such file or it cannot be read.
int LoadRanking(cRankFile& file, int nPlayMode, const std::string& strStageName);
// Writes it; 0 when there is no file name or the write failed.
int SaveRanking(cRankFile& file, int nPlayMode, const std::string& strStageName);

// Decimal digits of |n|: 1 .. 10.
int CountDigits(int n);
// The decimal text of v in at least nWidth characters (0: as many as it needs): zero-padded with
// bZero, else padded with spaces; "-" before a negative value, "+" before another with bPlus.
void IntToPadStr(std::string& strOut, int v, int nWidth, int bZero, int bPlus);
// A time in 1/100 s as "mm:ss.hh" (minutes and seconds at least two digits).
void FormatTime(std::string& strOut, int nTime);
// The elements equal to nValue.
int CountValue(const std::vector<int>& values, int nValue);
