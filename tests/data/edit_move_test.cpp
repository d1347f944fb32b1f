#include <gtest/gtest.h>

#include <cstring>
#include "data/edit_move.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// The stored members as the file format lists them: width in bytes and the first version that
// holds the member.
struct MoveMember {
  int nWidth;
  int nFrom;
};
constexpr MoveMember kMoveMembers[32] = {
    {1, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 158}, {1, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0},
    {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},   {1, 0}, {1, 0}, {1, 0}, {1, 162}, {1, 0}, {2, 0},
    {2, 0}, {2, 0}, {2, 0}, {1, 159}, {2, 0}, {2, 0}, {1, 0}, {2, 0}, {8, 0},   {1, 162},
};
constexpr double kFactor = 0.1;  // not exact in binary: its 8 bytes must survive as they are

// A block as a version-v file holds it; member i (from 0) holds i + 2, the reversal factor kFactor.
Bytes MoveFile(int v) {
  ByteBuilder body;
  int n = 0;
  for (const MoveMember& m : kMoveMembers) n += v >= m.nFrom;
  body.I32(n);
  for (int i = 0; i < 32; ++i) {
    const MoveMember& m = kMoveMembers[i];
    if (v < m.nFrom) continue;
    if (m.nWidth == 1) body.I8(i + 2);
    else if (m.nWidth == 2) body.I16(i + 2);
    else body.F64(kFactor);
  }
  body.Texts({});
  return RecordFile(v, body);
}

cEdMove Load(const Bytes& file) {
  cEdMove m;
  std::string damage;
  EXPECT_EQ(m.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
  return m;
}

TEST(EdMove, NewBlockHasTheDefaults) {
  const cEdMove m;
  EXPECT_EQ(m.m_nSpeed, 10);
  EXPECT_EQ(m.m_dReverseFactor, 1.0);
  for (signed char flag : {m.m_bMirrorAngle, m.m_bUseX, m.m_bUseY, m.m_bTimeFromDistance, m.m_bMirrorX,
                           m.m_bReverseOnTurn}) {
    EXPECT_EQ(flag, 1);
  }
  for (signed char flag : {m.m_nGoalMode, m.m_bMirrorY, m.m_bKeepFacing, m.m_bKeepPose, m.m_nDistanceUnit,
                           m.m_bInertia}) {
    EXPECT_EQ(flag, 0);
  }
}

TEST(EdMove, FileOf544IsThe52BytesOfItsFieldsAndComesBackWhole) {
  RecordGlobalsGuard guard;
  const Bytes file = MoveFile(CURRENT_DATA_VERSION);
  ASSERT_EQ(file.size(), 4u + 4u + 52u + 4u);
  cEdMove m = Load(file);
  EXPECT_EQ(m.m_nGoalMode, 2);
  EXPECT_EQ(m.m_bMirrorAngle, 6);
  EXPECT_EQ(m.m_nMaxSpeed, 31);
  EXPECT_EQ(m.m_bKeepPose, 33);
  const double factor = kFactor;
  EXPECT_EQ(std::memcmp(&m.m_dReverseFactor, &factor, 8), 0);
  EXPECT_EQ(ToBytes(m.SaveBytes()), file);
}

// Each boundary version: members the file lacks take the migration's value (0), not the default
// of a new block (1 for the mirror angle); the members after them are still read in step.
TEST(EdMove, OlderFilesGetTheMigratedValuesOfTheMembersTheyLack) {
  RecordGlobalsGuard guard;
  struct Case {
    int v;
    int nMirrorAngle, nKeepFacing, nDistanceUnit, nKeepPose;
  };
  const Case cases[] = {
      {150, 0, 0, 0, 0},  {157, 0, 0, 0, 0},  {158, 6, 0, 0, 0},  {159, 6, 0, 27, 0},
      {161, 6, 0, 27, 0}, {162, 6, 21, 27, 33}, {543, 6, 21, 27, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    cEdMove m = Load(MoveFile(c.v));
    EXPECT_EQ(m.m_bMirrorAngle, c.nMirrorAngle);
    EXPECT_EQ(m.m_bKeepFacing, c.nKeepFacing);
    EXPECT_EQ(m.m_nDistanceUnit, c.nDistanceUnit);
    EXPECT_EQ(m.m_bKeepPose, c.nKeepPose);
    EXPECT_EQ(m.m_nGoalMode, 2);
    EXPECT_EQ(m.m_nSpeed, 23);
    EXPECT_EQ(m.m_nMaxSpeed, 31);
    EXPECT_EQ(m.m_dReverseFactor, kFactor);
    // Saved again it is a version-544 block with the migrated values.
    const Bytes again = ToBytes(m.SaveBytes());
    EXPECT_EQ(again.size(), 4u + 4u + 52u + 4u);
    cEdMove back = Load(again);
    EXPECT_EQ(back.m_bMirrorAngle, c.nMirrorAngle);
    EXPECT_EQ(back.m_bKeepPose, c.nKeepPose);
    EXPECT_EQ(ToBytes(back.SaveBytes()), again);
  }
}

TEST(EdMove, EveryCutOfTheFileIsRefused) {
  RecordGlobalsGuard guard;
  const Bytes file = MoveFile(CURRENT_DATA_VERSION);
  for (std::size_t n = 0; n < file.size(); ++n) {
    cEdMove m;
    EXPECT_EQ(m.LoadBytes(file.data(), n), 0) << "cut at " << n;
  }
}

}  // namespace
