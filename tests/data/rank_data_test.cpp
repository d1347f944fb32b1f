/*
 * Checks the stored bytes of the ranking file, what a load repairs in it, and how a table is
 * cleared. The expected files are put together by hand with ByteBuilder, so a change to the stored
 * layout fails here even when save and load still agree with each other. Table writes one ranking
 * table in stored form, and ExpectFreeTable states what a table without results looks like, which
 * the fresh file, the repaired file and the cleared table must match. Tests that save or load hold
 * a RecordGlobalsGuard, because a load sets the global file version.
 */
#include <gtest/gtest.h>

#include "byte_builder.h"
#include "data/rank_data.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// A table as the file stores it: the order flag, then the lines (valid, value, name).
struct Line {
  int bValid;
  int nScore;
  const char* szName;
};
// Appends one table to b and returns b for chaining. The empty Texts writes a text count of 0,
// since a table has no text of its own, and the line count follows before the lines. The number of
// lines is up to the caller, so a table shorter than 20 can be made.
ByteBuilder& Table(ByteBuilder& b, int bHighIsBetter, std::initializer_list<Line> lines) {
  b.Fields({bHighIsBetter}).Texts({}).I32(static_cast<std::int64_t>(lines.size()));
  for (const Line& l : lines) b.Fields({l.bValid, l.nScore}).Texts({l.szName});
  return b;
}

// The order flag is passed in because it differs between genres even when the lines are free. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectFreeTable(const cRankTable& t, int bHighIsBetter) {
  EXPECT_EQ(t.m_bHighIsBetter, bHighIsBetter);
  ASSERT_EQ(t.m_Entries.size(), 20u);
  for (const cRankEntry& e : t.m_Entries) {
    EXPECT_EQ(e.m_bValid, 0);
    EXPECT_EQ(e.m_nScore, 0);
    EXPECT_EQ(e.m_strName, "");
  }
}

TEST(RankFile, FreshFileHasFiveEmptyTablesAndIs2096Bytes) {
  RecordGlobalsGuard guard;
  cRankFile rec;
  ASSERT_EQ(rec.m_Tables.size(), 5u);
  // Table 2 is the one that ranks the smaller value first.
  const int high[5] = {1, 1, 0, 1, 1};
  for (int i = 0; i < 5; ++i) ExpectFreeTable(rec.m_Tables.At(i), high[i]);

  ByteBuilder b;
  // Current version 544, no fields and no texts of the file's own, then the count of five tables.
  b.I32(544).Fields({}).Texts({}).I32(5);
  for (int h : high) {
    b.Fields({h}).Texts({}).I32(20);
    for (int i = 0; i < 20; ++i) b.Fields({0, 0}).Texts({""});
  }
  const Bytes saved = ToBytes(rec.SaveBytes());
  // A free line takes 20 bytes: field count 4, two fields 8, text count 4, empty text 4. A table
  // is 16 + 20 * 20 = 416 bytes, and five of them with the 16 bytes at the front make 2096.
  EXPECT_EQ(saved.size(), 2096u);
  EXPECT_EQ(saved, b.Data());
}

TEST(RankFile, NamedLinesReadBack) {
  RecordGlobalsGuard guard;
  cRankFile rec;
  // Table 2 differs from its neighbours in the order flag, and the final byte comparison covers
  // that flag as well as this line.
  cRankEntry& e = rec.m_Tables.At(2).m_Entries.At(0);
  e.m_bValid = 1;
  e.m_nScore = 6150;
  e.m_strName = "ab\x82\xa0";  // a double-byte character
  const Bytes b = ToBytes(rec.SaveBytes());
  cRankFile back;
  ASSERT_EQ(back.LoadBytes(b.data(), b.size()), 1);
  EXPECT_EQ(back.m_Tables.At(2).m_Entries.At(0).m_strName, "ab\x82\xa0");
  EXPECT_EQ(back.m_Tables.At(2).m_Entries.At(0).m_nScore, 6150);
  EXPECT_EQ(back.m_Tables.At(2).m_Entries.At(0).m_bValid, 1);
  EXPECT_EQ(ToBytes(back.SaveBytes()), b);
}

// Files of version 180 or older get exactly five tables, 3 and 4 ranking the larger value first;
// every file read whole has five tables of 20 lines (a newer file short of either would be read
// past its end when drawn), missing tables ranking as their genre does.
TEST(RankFile, OldFilesAreRepairedToFiveTables) {
  RecordGlobalsGuard guard;
  struct Case {
    int nVersion, nTables;
    std::size_t nWant;
  };
  // Both sides of the version limit appear with too few and too many tables: {180, 3} is filled up
  // to five and {150, 7} is cut to five, and so are {181, 3} and {544, 7}. With {180, 5} the
  // number is right and only the order flags change.
  const Case cases[] = {{180, 3, 5}, {150, 7, 5}, {180, 5, 5}, {181, 3, 5}, {544, 7, 5}, {544, 1, 5}, {544, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v" << c.nVersion << " with " << c.nTables);
    ByteBuilder b;
    b.I32(c.nVersion).Fields({}).Texts({}).I32(c.nTables);
    // Each table is written with order flag 0, so a 1 after the load comes from the repair. It has
    // a single line, so the other 19 must be added, and the score 100 + i tells which table it
    // was.
    for (int i = 0; i < c.nTables; ++i) Table(b, 0, {{1, 100 + i, "abc"}});
    cRankFile rec;
    ASSERT_EQ(rec.LoadBytes(b.Data().data(), b.Size()), 1);
    ASSERT_EQ(rec.m_Tables.size(), c.nWant);
    // Covers the tables that were in the file and were kept: three for {180, 3}, five for {150,
    // 7}.
    for (std::size_t i = 0; i < std::min<std::size_t>(c.nWant, static_cast<std::size_t>(c.nTables)); ++i) {
      const cRankTable& t = rec.m_Tables.At(static_cast<int>(i));
      ASSERT_EQ(t.m_Entries.size(), 20u);
      EXPECT_EQ(t.m_Entries.At(0).m_nScore, 100 + static_cast<int>(i));
      EXPECT_EQ(t.m_Entries.At(1).m_bValid, 0);
      // Up to version 180 the stored flag of tables 3 and 4 is overwritten with 1. From 181 on the
      // 0 from the file stands.
      const bool bRepaired = c.nVersion <= 180 && (i == 3 || i == 4);
      EXPECT_EQ(t.m_bHighIsBetter, bRepaired ? 1 : 0) << i;
    }
    // Does nothing when the file held five tables or more. Otherwise the added tables are free and
    // have the order of a fresh file, with 0 only for table 2.
    for (std::size_t i = static_cast<std::size_t>(c.nTables); i < c.nWant; ++i) {
      ExpectFreeTable(rec.m_Tables.At(static_cast<int>(i)), i == 2 ? 0 : 1);
    }
  }
}

TEST(RankTable, ClearMakesExactlyTwentyFreeLines) {
  // An empty table, a short one, one of the right length and one that is too long.
  for (std::size_t n : {0u, 3u, 20u, 25u}) {
    cRankTable t;
    t.m_bHighIsBetter = 1;
    t.m_Entries.assign(n, cRankEntry());
    for (cRankEntry& e : t.m_Entries) {
      e.m_bValid = 1;
      e.m_nScore = 5;
      e.m_strName = "x";
    }
    // Clear also sets the order flag to 0, so a caller that needs the larger value first must set
    // the flag after clearing.
    t.Clear();
    ExpectFreeTable(t, 0);
  }
}

}  // namespace
