/*
 * Checks how cEdShot reads, migrates, corrects and saves its block, and how it computes launch
 * offsets. ShotFile builds a file of any version from the member table, giving each member a
 * predictable number, and Load feeds it to a block and reports damage. A member read out of step
 * therefore shows up as a wrong number. Tests that load or save hold a RecordGlobalsGuard for
 * their whole body.
 */
#include <gtest/gtest.h>

#include <map>
#include "data/database.h"
#include "data/edit_shot.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// The stored members as the file format lists them, numbered from 1: element width, element count,
// first version that holds the member.
struct ShotMember {
  // A member takes nWidth * nCount bytes but counts as one in the file's member count, even when
  // it is an array.
  int nWidth, nCount, nFrom;
};
constexpr ShotMember kShotMembers[58] = {
    {1, 1, 0}, {1, 1, 0}, {2, 3, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1, 0}, {1, 1, 158}, {2, 1, 0},
    {1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {1, 1, 0}, {1, 1, 0},   {2, 1, 0},
    {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0},   {2, 3, 0},
    {1, 1, 211}, {2, 1, 0}, {2, 1, 0}, {1, 1, 213}, {2, 1, 213}, {2, 1, 213}, {2, 1, 0}, {1, 1, 0},
    {2, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0},
    {4, 1, 0}, {2, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 197},
    {1, 1, 0}, {2, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0},
};
// Member numbers used below.
constexpr int kMirrorAngle = 8, kSize = 24, kOrbit = 26, kScrollSync = 28, kSword1 = 31, kHitEffect = 48,
              kSettingF = 52, kSettingG = 53;

// A block as a version-v file holds it: member k holds k + 1 unless `values` says otherwise (the
// hit effect 1, inside the default effect table, unless given).
Bytes ShotFile(int v, std::map<int, int> values = {}) {
  // try_emplace leaves a caller's value alone. Without this entry the member would hold 49, which
  // loading turns into 0 if the effect table is not that long.
  values.try_emplace(kHitEffect, 1);
  ByteBuilder body;
  int n = 0;
  // Gives 52 members at version 150 and all 58 from version 213 on.
  for (const ShotMember& m : kShotMembers) n += v >= m.nFrom;
  body.I32(n);
  for (int k = 1; k <= 58; ++k) {
    const ShotMember& m = kShotMembers[k - 1];
    // k still advances past a missing member, so later ones keep their numbers: member 58 holds 59
    // in every version.
    if (v < m.nFrom) continue;
    const auto it = values.find(k);
    const int x = it != values.end() ? it->second : k + 1;
    for (int e = 0; e < m.nCount; ++e) {
      if (m.nWidth == 1) body.I8(x);
      else if (m.nWidth == 2) body.I16(x);
      else body.I32(x);
    }
  }
  body.Texts({});
  return RecordFile(v, body);
}

// Loads over the block passed in, so a test can start from one with old contents. EXPECT is used
// because ASSERT needs a function returning void; after a failure the block is still returned.
cEdShot Load(const Bytes& file, cEdShot shot = cEdShot()) {
  std::string damage;
  EXPECT_EQ(shot.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
  return shot;
}

TEST(EdShot, NewBlockHasTheDefaults) {
  const cEdShot s;
  EXPECT_EQ(s.m_nSize, 1);
  EXPECT_EQ(s.m_bUserTeam, 1);
  EXPECT_EQ(s.m_bMirrorAngle, 1);
  EXPECT_EQ(s.m_bMirrorOffsetX, 1);
  EXPECT_EQ(s.m_bMirrorOffsetY, 0);
  EXPECT_EQ(s.m_nOrbit, 0);
  EXPECT_EQ(s.m_nPower, 0);
}

TEST(EdShot, FileOf544IsThe91BytesOfItsFieldsAndComesBackWhole) {
  RecordGlobalsGuard guard;
  // The power gets four different bytes, so a swapped or shortened read cannot pass; its usual 46
  // would fit in one byte.
  const Bytes file = ShotFile(CURRENT_DATA_VERSION, {{45, 0x12345678}});
  // Version, member count, fields and the empty text list.
  ASSERT_EQ(file.size(), 4u + 4u + 91u + 4u);
  const cEdShot s = Load(file);
  EXPECT_EQ(s.m_nShotCount, 2);
  EXPECT_EQ(s.m_nFormParam[2], 4);
  EXPECT_EQ(s.m_nOrbitParam[0], 28);
  EXPECT_EQ(s.m_nPower, 0x12345678);
  EXPECT_EQ(s.m_bFaceAway, 59);
  // Saving can correct the block's own members, so it runs on a copy that is not const.
  cEdShot copy = s;
  EXPECT_EQ(ToBytes(copy.SaveBytes()), file);
}

// Each boundary version: the members the file lacks and their migrations.
TEST(EdShot, OlderFilesGetTheMigratedValues) {
  RecordGlobalsGuard guard;
  struct Case {
    int v;
    int nOrbit;
    // Before 158 the mirror angle becomes 0, before 197 setting G copies F (53), and before 213
    // the sword settings become 0. Scroll sync follows the orbit up to and including 211, although
    // a 211 file already stores it: orbits 4 to 7 give 1, while 3 and 8 give 0. From 212 the
    // stored 29 counts.
    int nMirrorAngle, nSettingG, nScrollSync, nSword1;
  };
  // Stored values: mirror angle 9, scroll sync 29, sword setting 1 32, setting F 53, G 54.
  const Case cases[] = {
      {150, 5, 0, 53, 1, 0},   {157, 8, 0, 53, 0, 0},   {158, 8, 9, 53, 0, 0},  {196, 4, 9, 53, 1, 0},
      {197, 7, 9, 54, 1, 0},   {200, 5, 9, 54, 1, 0},   {200, 8, 9, 54, 0, 0},  {210, 6, 9, 54, 1, 0},
      {210, 3, 9, 54, 0, 0},   {211, 8, 9, 54, 0, 0},   {211, 5, 9, 54, 1, 0},  {212, 8, 9, 54, 29, 0},
      {213, 5, 9, 54, 29, 32}, {543, 5, 9, 54, 29, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v" << c.v << " orbit " << c.nOrbit);
    cEdShot before;
    before.m_nSword1 = 77;  // a block loaded over keeps nothing the migrations clear
    before.m_nSword2 = 77;
    const cEdShot s = Load(ShotFile(c.v, {{kMirrorAngle, 9}, {kOrbit, c.nOrbit}}), before);
    EXPECT_EQ(s.m_bMirrorAngle, c.nMirrorAngle);
    EXPECT_EQ(s.m_nSettingF, 53);
    EXPECT_EQ(s.m_nSettingG, c.nSettingG);
    EXPECT_EQ(s.m_bScrollSync, c.nScrollSync);
    EXPECT_EQ(s.m_nSword1, c.nSword1);
    EXPECT_EQ(s.m_nSword2, c.v >= 213 ? 33 : 0);
    EXPECT_EQ(s.m_nOrbit, c.nOrbit);
    EXPECT_EQ(s.m_bFaceAway, 59);  // the last member, read in step
  }
}

TEST(EdShot, SizeAndHitEffectAreFixedOnLoadAndOnSave) {
  RecordGlobalsGuard guard;
  const std::size_t nEffects = g_Database.m_Effect.size();
  // Both 1 and the last index must be valid effects for the cases below.
  ASSERT_GE(nEffects, 2u);
  struct Case {
    int nSize, nHitEffect;
    int nWantSize, nWantHitEffect;
  };
  // Sizes below 1 become 1. A hit effect below 0 or at the table's length becomes 0, while the
  // last index is kept.
  const Case cases[] = {
      {0, 1, 1, 1}, {-3, 0, 1, 0}, {2, static_cast<int>(nEffects), 2, 0}, {5, -1, 5, 0},
      {1, static_cast<int>(nEffects) - 1, 1, static_cast<int>(nEffects) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nSize << " " << c.nHitEffect);
    const cEdShot s = Load(ShotFile(CURRENT_DATA_VERSION, {{kSize, c.nSize}, {kHitEffect, c.nHitEffect}}));
    EXPECT_EQ(s.m_nSize, c.nWantSize);
    EXPECT_EQ(s.m_nHitEffect, c.nWantHitEffect);

    cEdShot set;
    set.m_nSize = static_cast<signed char>(c.nSize);
    set.m_nHitEffect = static_cast<short>(c.nHitEffect);
    const Bytes saved = ToBytes(set.SaveBytes());
    // SaveBytes corrects the block itself, not just the bytes it returns.
    EXPECT_EQ(set.m_nSize, c.nWantSize);
    EXPECT_EQ(set.m_nHitEffect, c.nWantHitEffect);
    EXPECT_EQ(Load(saved).m_nSize, c.nWantSize);
  }
}

// Launch 3 has x 8 + 3 * 4 = 20 and y -2 + 3 * 3 = 7. Facing 1 with both mirror flags negates them
// to -20 and -7; with facing 0 the flags have no effect.
TEST(EdShot, LaunchOffsetsGrowPerLaunchAndMirrorForAUserFacingRight) {
  struct Case {
    int i, nFacing, bMirrorX, bMirrorY;
    double x, y;
  };
  // offset x 8, step 4; offset y -2, step 3.
  const Case cases[] = {
      {2, 1, 1, 0, -16, 4}, {2, 0, 1, 0, 16, 4}, {0, 1, 0, 1, 8, 2}, {3, 1, 1, 1, -20, -7}, {1, 0, 1, 1, 12, 1},
  };
  for (const Case& c : cases) {
    cEdShot s;
    s.m_nOffsetX = 8;
    s.m_nOffsetXStep = 4;
    s.m_nOffsetY = -2;
    s.m_nOffsetYStep = 3;
    s.m_bMirrorOffsetX = static_cast<signed char>(c.bMirrorX);
    s.m_bMirrorOffsetY = static_cast<signed char>(c.bMirrorY);
    EXPECT_EQ(s.GetOffsetX(c.i, c.nFacing), c.x) << c.i << " " << c.nFacing;
    EXPECT_EQ(s.GetOffsetY(c.i, c.nFacing), c.y) << c.i << " " << c.nFacing;
  }
}

TEST(EdShot, EveryCutOfTheFileIsRefused) {
  RecordGlobalsGuard guard;
  const Bytes file = ShotFile(CURRENT_DATA_VERSION);
  // Stops short of the full 103 bytes, which do load. The last cuts fall inside the closing text
  // list, so even a file with all its fields must be refused.
  for (std::size_t n = 0; n < file.size(); ++n) {
    cEdShot s;
    EXPECT_EQ(s.LoadBytes(file.data(), n), 0) << "cut at " << n;
  }
}

}  // namespace
