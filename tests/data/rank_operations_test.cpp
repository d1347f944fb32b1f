// Entering values into ranking tables, the ranking file's name, and the number texts of the
// ranking window.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "data/progress_data.h"
#include "data/rank_data.h"

namespace {

// Fills the lines from the top in the given order without sorting, so the values must already be
// in rank order and no more than 20. The names n0, n1 and so on record the starting line, which
// lets a test see where a line has moved.
cRankTable TableOf(int bHighIsBetter, const std::vector<int>& values) {
  cRankTable t;
  t.m_bHighIsBetter = bHighIsBetter;
  for (std::size_t i = 0; i < values.size(); ++i) {
    cRankEntry& e = t.m_Entries.At(static_cast<int>(i));
    e.m_bValid = 1;
    e.m_nScore = values[i];
    e.m_strName = "n" + std::to_string(i);
  }
  return t;
}

TEST(RankInsertion, PositionsAndInsertedLines) {
  std::vector<int> full(20);
  for (int i = 0; i < 20; ++i) full[static_cast<std::size_t>(i)] = 1000 - 10 * i;  // 1000 .. 810
  std::vector<int> fullLow(20);
  for (int i = 0; i < 20; ++i) fullLow[static_cast<std::size_t>(i)] = 100 + 10 * i;  // 100 .. 290
  struct Case {
    const char* szName;
    int bHigh;
    std::vector<int> values;
    int nValue, nWantPos;
  };
  const Case cases[] = {
      {"empty table: line 0", 1, {}, -5, 0},
      {"empty low table: line 0", 0, {}, 99999, 0},
      {"equal to line 3, above line 4 (high)", 1, {90, 80, 70, 60, 50}, 60, 4},
      {"equal to line 3, above line 4 (low)", 0, {10, 20, 30, 40, 50}, 40, 4},
      {"first free line", 1, {90, 80}, 10, 2},
      {"better than all", 1, {90, 80}, 91, 0},
      {"worse than 20 lines", 1, full, 810, -1},
      {"worse than 20 low lines", 0, fullLow, 290, -1},
      {"enters at the last line", 1, full, 811, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    cRankTable t = TableOf(c.bHigh, c.values);
    EXPECT_EQ(FindRankPos(t, c.nValue), c.nWantPos);
    // AddRank changes the table in place, so the comparison below needs this copy.
    const cRankTable before = t;
    AddRank(t, "new", c.nValue);
    ASSERT_EQ(t.m_Entries.size(), 20u);
    // A value without a place must leave the table as it was.
    if (c.nWantPos < 0) {
      for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(t.m_Entries.At(i).m_nScore, before.m_Entries.At(i).m_nScore);
        EXPECT_EQ(t.m_Entries.At(i).m_strName, before.m_Entries.At(i).m_strName);
      }
      continue;
    }
    const cRankEntry& e = t.m_Entries.At(c.nWantPos);
    EXPECT_EQ(e.m_bValid, 1);
    EXPECT_EQ(e.m_strName, "new");
    EXPECT_EQ(e.m_nScore, c.nValue);
    // The lines above stay, those below move down one, the last drops out.
    for (int i = 0; i < c.nWantPos; ++i) EXPECT_EQ(t.m_Entries.At(i).m_strName, before.m_Entries.At(i).m_strName);
    // Line i now holds what line i - 1 held. For position 19 the loop does not run, and the old
    // last line n19 is gone.
    for (int i = c.nWantPos + 1; i < 20; ++i)
      EXPECT_EQ(t.m_Entries.At(i).m_strName, before.m_Entries.At(i - 1).m_strName);
  }
}

// The mode picks the folder, and only the name after the last slash or backslash is used, with
// "rkg" added behind its dot. "a/../../x." is cut to "x." and "a\b/.." to "..", which becomes
// "..rkg". Modes 3 and -1 have no folder, and the result is 0.
TEST(RankFileName, ModeFolderTheStageNamesFilePartAndRkg) {
  struct Case {
    int nMode;
    std::string strStage;
    int nResult;
    std::string strPath;
  };
  const Case cases[] = {
      {1, "data\\stg4\\c01.", 1, "user_data\\challenge\\c01.rkg"},
      {0, "data\\stg4\\s1.", 1, "user_data\\story\\s1.rkg"},
      {2, "abc.", 1, "user_data\\free\\abc.rkg"},
      // Names from project data never leave the mode folder.
      {2, "a/../../x.", 1, "user_data\\free\\x.rkg"},
      {2, "..\\..\\evil.", 1, "user_data\\free\\evil.rkg"},
      {2, "a\\b/..", 1, "user_data\\free\\..rkg"},
      // 0x95 0x5C is one character: its second byte does not cut the name.
      {0, "d\\\x95\x5C.", 1, "user_data\\story\\\x95\x5C.rkg"},
      {3, "abc.", 0, ""},
      {-1, "abc.", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nMode << " " << c.strStage);
    std::string strPath;
    EXPECT_EQ(MakeDataPath(strPath, c.nMode, c.strStage), c.nResult);
    // After a result of 0 the path is not checked, so callers should not rely on its content.
    if (c.nResult) {
      EXPECT_EQ(strPath, c.strPath);
    }
  }
}

// Challenge stage 1 (data\stg4\c01-1.stg4) ranks in user_data\challenge\c01.rkg.
TEST(RankFileName, AChallengeSeriesRanksUnderItsStageName) {
  cProgressData p;
  // SetStageName cuts the "-1" and leaves "data\stg4\c01.", from which MakeDataPath takes "c01.".
  p.SetStageName("data\\stg4\\c01-1.stg4");
  std::string strPath;
  ASSERT_EQ(MakeDataPath(strPath, 1, p.m_strStageName), 1);
  EXPECT_EQ(strPath, "user_data\\challenge\\c01.rkg");
}

TEST(RankFileName, TheReplayModeHasNoFileAndResets) {
  cRankFile file;
  // A used line and a wrong number of tables are set up first, so the five free tables afterwards
  // must come from LoadRanking, which resets the file even though it returns 0.
  file.m_Tables.At(0).m_Entries.At(0).m_bValid = 1;
  file.m_Tables.resize(2);
  EXPECT_EQ(LoadRanking(file, 3, "abc."), 0);
  ASSERT_EQ(file.m_Tables.size(), 5u);
  EXPECT_EQ(file.m_Tables.At(0).m_Entries.At(0).m_bValid, 0);
  EXPECT_EQ(SaveRanking(file, 3, "abc."), 0);
}

TEST(NumberTexts, PaddedNumbersTimesAndCounts) {
  struct Pad {
    int v, nWidth, bZero, bPlus;
    const char* szWant;
  };
  // The width counts digits without the sign, so -42 at width 4 becomes "-0042". A longer number
  // is not cut, and the plus sign is also put before 0. The smallest int is written as a
  // subtraction because 2147483648 does not fit an int.
  const Pad pads[] = {
      {7, 2, 1, 0, "07"},   {7, 3, 0, 0, "  7"},  {0, 3, 0, 0, "  0"},   {5, 0, 0, 1, "+5"},
      {-42, 4, 1, 0, "-0042"}, {-42, 1, 0, 0, "-42"}, {123, 2, 1, 0, "123"}, {0, 0, 0, 1, "+0"},
      {-2147483647 - 1, 0, 0, 0, "-2147483648"},
  };
  for (const Pad& p : pads) {
    // The old content shows that the text is replaced, not appended to.
    std::string s = "old";
    IntToPadStr(s, p.v, p.nWidth, p.bZero, p.bPlus);
    EXPECT_EQ(s, p.szWant) << p.v << " " << p.nWidth;
  }
  // Times are hundredths of a second: 6150 is 61 seconds and 50, so "01:01.50". Minutes are not
  // wrapped into hours and may pass two digits. For -150 the division rounds towards zero, giving
  // seconds -1 and hundredths -50, each with its own sign.
  const std::pair<int, const char*> times[] = {
      {6150, "01:01.50"}, {720000, "120:00.00"}, {7200000, "1200:00.00"}, {0, "00:00.00"}, {99, "00:00.99"}, {-150, "00:-01.-50"},
  };
  for (const auto& [t, szWant] : times) {
    std::string s;
    FormatTime(s, t);
    EXPECT_EQ(s, szWant) << t;
  }
  // The sign is not counted, and 0 has one digit. The smallest int is included because its
  // positive value does not fit an int.
  const std::pair<int, int> digits[] = {{0, 1}, {9, 1}, {10, 2}, {-999, 3}, {2147483647, 10}, {-2147483647 - 1, 10}};
  for (const auto& [v, n] : digits) EXPECT_EQ(CountDigits(v), n) << v;
  EXPECT_EQ(CountValue({-1, 2, -1, -1}, -1), 3);
  EXPECT_EQ(CountValue({}, 0), 0);
}

}  // namespace
