/*
 * Checks that animations and animation sets from older file versions load with the right fields
 * and are written back in the 544 layout. The fx builders make the bytes of a table for a given
 * version, LoadTable reads them, and the tests look at single members or compare the saved bytes
 * with a table built for 544. A RecordGlobalsGuard is made before each load. The tests without a
 * load check the defaults and the record sizes.
 */
#include <gtest/gtest.h>

#include "data/anime.h"
#include "data/database.h"
#include "database_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// The names that loading an old set gives to its third and fourth pose.
const char* const kFly = "飛行";
const char* const kFlyMove = "飛行移動";

template <class T>
cArray<T> LoadTable(const Bytes& file) {
  cArray<T> table;
  std::string damage;
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. After
  // a failed load the caller still gets the table, perhaps empty.
  EXPECT_EQ(LoadTableBytes(table, file.data(), file.size(), &damage), 1) << damage;
  return table;
}

// Pose i has one frame with cell i and time i + 1, so a pose can be recognised by its frame even
// after its name has changed.
std::vector<Bytes> Poses(int v, int n) {
  std::vector<Bytes> poses;
  for (int i = 0; i < n; ++i) poses.push_back(fx::Anime(v, "pose" + std::to_string(i), {{i, i + 1, 0}}));
  return poses;
}

TEST(AnimeSet, FileBefore128WithTwoPosesGetsTheTwoFlyingPoses) {
  RecordGlobalsGuard guard;
  const cArray<cAnimeSet> t = LoadTable<cAnimeSet>(fx::Table(120, {fx::AnimeSet(120, "set", 1, 2, 3, Poses(120, 2))}));
  ASSERT_EQ(t.size(), 1u);
  const cAnimeSet& s = t.At(0);
  ASSERT_EQ(s.m_Animes.size(), 4u);
  EXPECT_EQ(s.m_Animes.At(0).m_strName, "pose0");
  EXPECT_EQ(s.m_Animes.At(1).m_strName, "pose1");
  EXPECT_EQ(s.m_Animes.At(2).m_strName, kFly);
  EXPECT_EQ(s.m_Animes.At(3).m_strName, kFlyMove);
  // The two added poses each get one default frame: cell 0 for a time of 1.
  for (int i : {2, 3}) {
    ASSERT_EQ(s.m_Animes.At(i).m_Frames.size(), 1u);
    const cAnimeFrame& f = s.m_Animes.At(i).m_Frames.At(0);
    EXPECT_EQ(f.m_nCell, 0);
    EXPECT_EQ(f.m_nTime, 1);
    EXPECT_EQ(f.m_bActionMark, 0);
  }
  EXPECT_EQ(s.m_nGraphicOffset3, 3);  // present from 119
}

TEST(AnimeSet, PoseCountMigrationByVersion) {
  struct Case {
    int nVersion;
    std::size_t nPoses;
    const char* szThird;
  };
  // Below 128 a set has exactly four poses, so six are cut to four and the third is renamed. From
  // 128 on all six stay, with their own names.
  for (const Case& c : {Case{127, 4, kFly}, Case{128, 6, "pose2"}, Case{544, 6, "pose2"}}) {
    SCOPED_TRACE(c.nVersion);
    RecordGlobalsGuard guard;
    const cArray<cAnimeSet> t =
        LoadTable<cAnimeSet>(fx::Table(c.nVersion, {fx::AnimeSet(c.nVersion, "set", 1, 2, 3, Poses(c.nVersion, 6))}));
    const cAnimeSet& s = t.At(0);
    ASSERT_EQ(s.m_Animes.size(), c.nPoses);
    EXPECT_EQ(s.m_Animes.At(1).m_strName, "pose1");
    EXPECT_EQ(s.m_Animes.At(2).m_strName, c.szThird);
    EXPECT_EQ(s.m_Animes.At(2).m_Frames.At(0).m_nCell, 2);  // renamed, frames kept
  }
}

TEST(AnimeSet, FileBefore119KeepsTheThirdOffsetAtZero) {
  RecordGlobalsGuard guard;
  // The 99 must not come through: the third offset is read only from 119 on.
  const cArray<cAnimeSet> t = LoadTable<cAnimeSet>(fx::Table(118, {fx::AnimeSet(118, "set", 11, 12, 99, Poses(118, 4))}));
  EXPECT_EQ(t.At(0).m_nGraphicOffset1, 11);
  EXPECT_EQ(t.At(0).m_nGraphicOffset2, 12);
  EXPECT_EQ(t.At(0).m_nGraphicOffset3, 0);
}

TEST(AnimeSet, OldFileResavesAsThe544Bytes) {
  RecordGlobalsGuard guard;
  cArray<cAnimeSet> t = LoadTable<cAnimeSet>(
      fx::Table(54, {fx::AnimeSet(54, "set", 5, 6, 0, {fx::Anime(54, "stand", {{3, 2, 1}}), fx::Anime(54, "walk", {})})}));
  // The two old poses keep their frames, including the empty list of "walk", and the flying poses
  // are added behind them. The set is then saved as if it had been made at 544.
  const Bytes expected = fx::Table(
      544, {fx::AnimeSet(544, "set", 5, 6, 0,
                         {fx::Anime(544, "stand", {{3, 2, 1}}), fx::Anime(544, "walk", {}),
                          fx::Anime(544, kFly, {{0, 1, 0}}), fx::Anime(544, kFlyMove, {{0, 1, 0}})})});
  EXPECT_EQ(ToBytes(SaveTableBytes(t)), expected);
}

TEST(AnimeSet, DefaultSetHasTheFourNamedPoses) {
  cAnimeSet s;
  ASSERT_EQ(s.m_Animes.size(), 4u);
  EXPECT_EQ(s.m_Animes.At(0).m_strName, "立ち");
  EXPECT_EQ(s.m_Animes.At(1).m_strName, "立ち移動");
  EXPECT_EQ(s.m_Animes.At(2).m_strName, kFly);
  EXPECT_EQ(s.m_Animes.At(3).m_strName, kFlyMove);
  // A new set starts with offsets 4 and 8, unlike the loaded sets above, which take theirs from
  // the file.
  EXPECT_EQ(s.m_nGraphicOffset1, 4);
  EXPECT_EQ(s.m_nGraphicOffset2, 8);
  EXPECT_EQ(s.m_nGraphicOffset3, 0);
}

TEST(AnimeSet, SavedLayoutHasTheSizesTheTablesGive) {
  cAnimeSet s;
  // Empty texts leave only their length fields, so the size does not depend on how the names are
  // encoded.
  s.m_strName = "";
  for (cAnime& a : s.m_Animes) a.m_strName = "";
  // Record part: N, three int32, S, one empty text, then the pose count.
  const std::size_t nSetPart = 4 + 12 + 4 + 4 + 4;
  // Each pose: N, 2 + 1 + 2 bytes, S, one empty text, frame count, one frame (N, 12, S).
  const std::size_t nPose = 4 + 5 + 4 + 4 + 4 + (4 + 12 + 4);
  cRecordWriter w;
  s.Save(w);
  // 28 bytes for the set and 41 for each of the four default poses, 192 in all.
  EXPECT_EQ(w.Bytes().size(), nSetPart + 4 * nPose);
}

TEST(Anime, FileBefore55ReadsNameAndFramesOnly) {
  RecordGlobalsGuard guard;
  cArray<cAnime> t = LoadTable<cAnime>(fx::Table(54, {fx::Anime(54, "act", {{7, 2, 0}, {8, 3, 1}})}));
  const cAnime& a = t.At(0);
  EXPECT_EQ(a.m_strName, "act");
  EXPECT_EQ(a.m_nExtraA, 0);
  // Before 55 the file has none of the three small fields, so they keep their defaults, and the
  // default of this one is 1, not 0.
  EXPECT_EQ(a.m_nExtraB, 1);
  EXPECT_EQ(a.m_nExtraC, 0);
  ASSERT_EQ(a.m_Frames.size(), 2u);
  EXPECT_EQ(a.m_Frames.At(1).m_nCell, 8);
  EXPECT_EQ(a.m_Frames.At(1).m_bActionMark, 1);
  // Saving writes the defaults out, so the 544 record has the fields the old file lacked.
  EXPECT_EQ(ToBytes(SaveTableBytes(t)), fx::Table(544, {fx::Anime(544, "act", {{7, 2, 0}, {8, 3, 1}})}));
}

TEST(Anime, SmallFieldsFrom55AndAnEmptyFrameTable) {
  RecordGlobalsGuard guard;
  // The -2 shows that the sign is kept, and 300 does not fit into one byte.
  cArray<cAnime> t = LoadTable<cAnime>(fx::Table(55, {fx::Anime(55, "x", {}, -2, 5, 300)}));
  const cAnime& a = t.At(0);
  EXPECT_EQ(a.m_nExtraA, -2);
  EXPECT_EQ(a.m_nExtraB, 5);
  EXPECT_EQ(a.m_nExtraC, 300);
  EXPECT_TRUE(a.m_Frames.empty());  // the default frame is not kept
  // An animation with no frames and an empty name is 21 bytes: N, 5 field bytes, S, "", count.
  cAnime empty;
  // A new animation has one frame, which would add 20 bytes to the record.
  empty.m_Frames.clear();
  cRecordWriter w;
  empty.Save(w);
  EXPECT_EQ(w.Bytes().size(), 21u);
}

TEST(Anime, NewAnimationEqualsSetDefault) {
  cAnime a;
  cAnime b;
  b.m_strName = "x";
  b.m_nExtraB = 9;
  // Three frames, so SetDefault has to bring the list back to one and not just reset the frame in
  // it.
  b.m_Frames.resize(3);
  b.SetDefault();
  cRecordWriter wa, wb;
  a.Save(wa);
  b.Save(wb);
  // Comparing the saved bytes covers all saved members at once.
  EXPECT_EQ(wa.Bytes(), wb.Bytes());
  ASSERT_EQ(a.m_Frames.size(), 1u);
  EXPECT_EQ(a.m_Frames.At(0).m_nTime, 1);
}

}  // namespace
