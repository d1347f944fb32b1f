/*
 * Checks the options file: its exact bytes, the defaults, the clamping of table indexes and what a
 * short or cut file leaves behind. Most tests build the file with OptionFile, load it into a fresh
 * record and compare the members.
 */
#include <gtest/gtest.h>

#include <climits>
#include "byte_builder.h"
#include "data/option_data.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

Bytes OptionFile(std::initializer_list<std::int64_t> values, std::string_view name) {
  return RecordFile(544, ByteBuilder().Fields(values).Texts({name}));
}

TEST(OptionData, DefaultIsWrittenAs36BytesAndReadsBack) {
  RecordGlobalsGuard guard;
  cOptionData def;
  const Bytes b = ToBytes(def.SaveBytes());
  EXPECT_EQ(b, OptionFile({0, 1, 7, 0}, "aaa"));
  EXPECT_EQ(b.size(), 36u);

  // These members are moved off their defaults first, so a load that skipped them would be
  // noticed.
  cOptionData rec;
  rec.m_bBgm = 0;
  rec.m_nSeVolume = 2;
  rec.m_strRankName = "zzz";
  ASSERT_EQ(rec.LoadBytes(b.data(), b.size()), 1);
  EXPECT_EQ(rec.m_nFrameColor, 0);
  EXPECT_EQ(rec.m_bBgm, 1);
  EXPECT_EQ(rec.m_nSeVolume, 7);
  EXPECT_EQ(rec.m_nRankMode, 0);
  EXPECT_EQ(rec.m_strRankName, "aaa");
}

TEST(OptionData, EmptyNameEndsTheFileAtOffset32) {
  RecordGlobalsGuard guard;
  cOptionData rec;
  rec.m_strRankName.clear();
  const Bytes b = ToBytes(rec.SaveBytes());
  ASSERT_EQ(b.size(), 32u);
  // The name begins at offset 28. An empty one takes only its four-byte length, stored as 1, where
  // "aaa" takes eight bytes and ends the file at 36.
  EXPECT_EQ(Bytes(b.begin() + 28, b.end()), ByteBuilder().I32(1).Data());
}

// Options that index a table (frame palette, volume step, registration-mode label) are brought
// into range; the music switch is kept as read.
TEST(OptionData, OutOfRangeIndexesAreClampedAtLoad) {
  RecordGlobalsGuard guard;
  struct Case {
    int frame, bgm, volume, mode;
    int wantFrame, wantVolume, wantMode;
  };
  // The ranges are 0 to 23 for the frame, 0 to 10 for the volume and 0 to 3 for the mode; a music
  // switch of 2 passes through unchanged.
  const Case cases[] = {
      {23, 0, 10, 3, 23, 10, 3},
      {0, 1, 0, 0, 0, 0, 0},
      {24, 2, 11, 4, 23, 10, 3},
      {-1, 1, -1, -1, 0, 0, 0},
      {INT_MAX, 1, INT_MIN, INT_MAX, 23, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " " << c.volume << " " << c.mode);
    const Bytes b = OptionFile({c.frame, c.bgm, c.volume, c.mode}, "abc");
    cOptionData rec;
    ASSERT_EQ(rec.LoadBytes(b.data(), b.size()), 1);
    EXPECT_EQ(rec.m_nFrameColor, c.wantFrame);
    EXPECT_EQ(rec.m_bBgm, c.bgm);
    EXPECT_EQ(rec.m_nSeVolume, c.wantVolume);
    EXPECT_EQ(rec.m_nRankMode, c.wantMode);
    EXPECT_EQ(rec.m_strRankName, "abc");
  }
}

TEST(OptionData, ShortFileKeepsTheOptionsItDoesNotHold) {
  RecordGlobalsGuard guard;
  // The file declares two values and no text, so it is complete and the load succeeds, with the
  // other options left at their defaults.
  const Bytes fewer = RecordFile(544, ByteBuilder().Fields({5, 0}).Texts({}));
  cOptionData rec;
  ASSERT_EQ(rec.LoadBytes(fewer.data(), fewer.size()), 1);
  EXPECT_EQ(rec.m_nFrameColor, 5);
  EXPECT_EQ(rec.m_bBgm, 0);
  EXPECT_EQ(rec.m_nSeVolume, 7);
  EXPECT_EQ(rec.m_strRankName, "aaa");

  // Cut inside the third value: the two before it are read, the load fails, nothing else changes.
  const Bytes full = OptionFile({9, 0, 3, 2}, "xyz");
  cOptionData cut;
  // Values start at offset 8, so 18 bytes end in the middle of the third, at 16 to 19. A caller
  // that gets 0 therefore holds a partly changed record.
  EXPECT_EQ(cut.LoadBytes(full.data(), 18), 0);
  EXPECT_EQ(cut.m_nFrameColor, 9);
  EXPECT_EQ(cut.m_bBgm, 0);
  EXPECT_EQ(cut.m_nSeVolume, 7);
  EXPECT_EQ(cut.m_nRankMode, 0);
  EXPECT_EQ(cut.m_strRankName, "aaa");
}

TEST(OptionData, ModeLabelsAreClosedByAnEmptyText) {
  for (int i = 0; i <= kRankModeMax; ++i) EXPECT_NE(g_szRankEntryMode[i][0], '\0') << i;
  // The table needs at least kRankModeMax + 2 entries, so a new mode means moving the limit and
  // the table together.
  EXPECT_STREQ(g_szRankEntryMode[kRankModeMax + 1], "");
}

}  // namespace
