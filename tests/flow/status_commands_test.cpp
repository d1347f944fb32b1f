// The status operation and the status condition: the arithmetic in three widths, the percentage,
// the right-hand values, every target and left side, and kind 4 of the stage's condition test.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "data/command.h"
#include "data/condition.h"
#include "data/flow.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "flow/flow_builders.h"
#include "flow/status_commands.h"
#include "objects/chara.h"
#include "platform/core/crt_random.h"
#include "platform/core/messages.h"
#include "stage/scene_test_support.h"
#include "stage/stage_fixture.h"

namespace {

// ---- Arithmetic.

enum Width { W32, W16, W8 };

// Every operation in each width; products, sums and quotients that leave 32 bits or the field
// saturate to the field's range.
TEST(StatusArithmetic, ApplyOperationInThreeWidths) {
  // a is the operand, nStored what the field holds after the call and nResult what the call
  // returns. The two differ because the return value is held to the int range only, while the
  // stored one is also held to nMin..nMax: 999990 + 20 returns 1000010 and stores 999999.
  struct Case {
    Width w;
    int nStart, a, nOp, nMin, nMax, nStored, nResult;
  };
  // Products must be formed wider than 32 bits: 3 x 1431655766 is 4294967298, which would wrap to
  // 2, and 65536 x 65536 would wrap to 0. A divisor of 0 leaves the value alone for both DIV and
  // MOD, and INT_MIN / -1, which has no int result, becomes INT_MAX. An unknown operation such as
  // 7 keeps the value but still clamps it, so 5 in 0..3 returns 5 and stores 3. Percentages round
  // half away from zero: 150% of 7 is 10.5 and gives 11, 50% of -5 is -2.5 and gives -3.
  const Case cases[] = {
      {W32, 5, 9, STATUS_OP_SET, -999999, 999999, 9, 9},
      {W32, 999990, 20, STATUS_OP_ADD, -999999, 999999, 999999, 1000010},
      {W32, 5, 9, STATUS_OP_SUB, -999999, 999999, -4, -4},
      {W32, 600000, 5000, STATUS_OP_MUL, -999999, 999999, 999999, INT_MAX},
      {W32, 600000, -5000, STATUS_OP_MUL, -999999, 999999, -999999, INT_MIN},
      {W32, 65536, 65536, STATUS_OP_MUL, -999999, 999999, 999999, INT_MAX},
      {W32, 3, 1431655766, STATUS_OP_MUL, -999999, 999999, 999999, INT_MAX},
      {W32, -7, 3, STATUS_OP_MUL, -999999, 999999, -21, -21},
      {W32, 17, 0, STATUS_OP_DIV, -999999, 999999, 17, 17},
      {W32, -17, 5, STATUS_OP_DIV, -999999, 999999, -3, -3},
      {W32, INT_MIN, -1, STATUS_OP_DIV, INT_MIN, INT_MAX, INT_MAX, INT_MAX},
      {W32, 17, 0, STATUS_OP_MOD, -999999, 999999, 17, 17},
      {W32, -17, 5, STATUS_OP_MOD, -999999, 999999, -2, -2},
      {W32, INT_MIN, -1, STATUS_OP_MOD, INT_MIN, INT_MAX, 0, 0},
      {W32, 7, 150, STATUS_OP_PERCENT, 0, 999999, 11, 11},
      {W32, 5, 9, 7, 0, 3, 3, 5},
      {W32, 5, 9, -1, 0, 999999, 5, 5},
      {W16, 100, 50, STATUS_OP_ADD, 0, 119, 119, 150},
      {W16, 30000, 30000, STATUS_OP_ADD, SHRT_MIN, SHRT_MAX, SHRT_MAX, 60000},
      {W16, 10, 20, STATUS_OP_SUB, 0, 200, 0, -10},
      {W16, 200, 200, STATUS_OP_MUL, 0, 200, 200, 40000},
      {W16, 300, -300, STATUS_OP_MUL, SHRT_MIN, SHRT_MAX, SHRT_MIN, -90000},
      {W16, SHRT_MIN, -1, STATUS_OP_DIV, SHRT_MIN, SHRT_MAX, SHRT_MAX, 32768},
      {W16, 50, 0, STATUS_OP_DIV, 0, 200, 50, 50},
      {W16, 50, 0, STATUS_OP_MOD, 0, 200, 50, 50},
      {W16, 50, 7, STATUS_OP_MOD, 0, 200, 1, 1},
      {W16, 7, 150, STATUS_OP_PERCENT, 0, 200, 11, 11},
      {W16, 7, 3, STATUS_OP_SET, 0, 200, 3, 3},
      {W8, 90, 50, STATUS_OP_ADD, 0, 99, 99, 140},
      {W8, 10, 44, STATUS_OP_ADD, 0, 99, 54, 54},
      {W8, 3, 10, STATUS_OP_SUB, 0, 7, 0, -7},
      {W8, 100, 100, STATUS_OP_MUL, 0, 99, 99, 10000},
      {W8, 20, -3, STATUS_OP_MUL, -20, 20, -20, -60},
      {W8, SCHAR_MIN, -1, STATUS_OP_DIV, SCHAR_MIN, SCHAR_MAX, SCHAR_MAX, 128},
      {W8, 9, 0, STATUS_OP_DIV, 0, 20, 9, 9},
      {W8, 9, 0, STATUS_OP_MOD, 0, 20, 9, 9},
      {W8, 9, 4, STATUS_OP_MOD, 0, 20, 1, 1},
      {W8, 7, 100, STATUS_OP_PERCENT, 0, 20, 7, 7},
      {W8, -5, 50, STATUS_OP_PERCENT, -20, 20, -3, -3},
      {W8, 7, 1, STATUS_OP_SET, 0, 99, 1, 1},
  };
  for (const Case& c : cases) {
    int nStored = 0;
    int nResult = 0;
    if (c.w == W32) {
      // The functions write through a pointer of the field's own width, so each branch needs a
      // local of exactly that type. Copying it back to an int afterwards lets one pair of checks
      // serve the three widths.
      int v = c.nStart;
      nResult = ApplyOperation(&v, c.a, c.nOp, c.nMin, c.nMax);
      nStored = v;
    } else if (c.w == W16) {
      short v = static_cast<short>(c.nStart);
      nResult = ApplyOperationShort(&v, static_cast<short>(c.a), c.nOp, c.nMin, c.nMax);
      nStored = v;
    } else {
      signed char v = static_cast<signed char>(c.nStart);
      // Start value and operand are cut to a byte here, so a row for W8 has to keep both within
      // -128..127 to mean what it shows. The limits stay int in each width.
      nResult = ApplyOperationByte(&v, static_cast<signed char>(c.a), c.nOp, c.nMin, c.nMax);
      nStored = v;
    }
    EXPECT_EQ(nStored, c.nStored) << "width " << c.w << ": " << c.nStart << " op " << c.nOp << " " << c.a;
    EXPECT_EQ(nResult, c.nResult) << "width " << c.w << ": " << c.nStart << " op " << c.nOp << " " << c.a;
  }
}

// The product has to be formed in more than 32 bits and the rounding done on the exact value; only
// the finished quotient is held to the int range.
TEST(StatusArithmetic, PercentRoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    int nBase, nPercent, nExpected;
  };
  // Halves move away from zero on both sides: 50% of 1 gives 1 and of -1 gives -1, while 49% gives
  // 0 for both. 65536 x 65536 / 100 is 42949672.96 and rounds up to 42949673; INT_MIN x -1 / 100
  // is 21474836.48 and rounds down. 300% of 1431655766 is 4294967298, past INT_MAX, so it
  // saturates.
  const Case cases[] = {
      {7, 150, 11},       {-7, 150, -11},      {80, 50, 40},         {1, 50, 1},
      {-1, 50, -1},       {1, 49, 0},          {-1, 49, 0},          {3, 33, 1},
      {0, 12345, 0},      {12345, 0, 0},       {65536, 65536, 42949673},
      {INT_MAX, INT_MAX, INT_MAX},             {INT_MIN, INT_MAX, INT_MIN},
      {INT_MIN, -1, 21474836},                 {1431655766, 300, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentOf(c.nBase, c.nPercent), c.nExpected) << c.nBase << " x " << c.nPercent;
  }
  // The narrow forms widen their base; the result is not cut.
  EXPECT_EQ(PercentOfByte(-128, 200), -256);
  // 200% of 32767 is 65534, which a short could not hold, so the return type has to be wider than
  // the base.
  EXPECT_EQ(PercentOfShort(SHRT_MAX, 200), 65534);
}

// The narrow comparisons cut the right-hand number to the width of the field before comparing, so
// numbers that differ by 256 or by 65536 count as equal.
TEST(StatusArithmetic, NarrowComparesAndClamps) {
  // 300 is 256 + 44 and keeps 44 as a byte, so it equals 44 and not 45.
  EXPECT_EQ(CompareBytes(44, 300, COND_CMP_EQUAL), 1);
  EXPECT_EQ(CompareBytes(45, 300, COND_CMP_EQUAL), 0);
  EXPECT_EQ(CompareBytes(1, 255, COND_CMP_GREATER), 1);  // 255 is the byte -1
  // 65541 is 65536 + 5 and keeps 5 in 16 bits.
  EXPECT_EQ(CompareShorts(5, 65541, COND_CMP_EQUAL), 1);
  // 0x8000 is -32768 as a short, so 0 is greater than it.
  EXPECT_EQ(CompareShorts(0, 0x8000, COND_CMP_GREATER), 1);
  // 6 is no known comparison; the answer is 0 even though both sides are equal.
  EXPECT_EQ(CompareShorts(3, 3, 6), 0);
  int n = -5;
  ClampInt(&n, 0, 9);
  EXPECT_EQ(n, 0);
  n = 12;
  ClampInt(&n, 0, 9);
  EXPECT_EQ(n, 9);
  signed char b = 50;
  ClampByte(&b, 0, 40);
  EXPECT_EQ(b, 40);
  b = -3;
  ClampByte(&b, 0, 40);
  EXPECT_EQ(b, 0);
}

// ---- A stage with a character and its target.

class StatusTest : public logtest::LogFixture {
 protected:
  // The body runs after the members below are built, so self and target already exist. Each test
  // then starts from the same state: self points at target, target has 100 of 100 HP, there are 3
  // lives, a score of 0 and a time limit of 100 in force.
  StatusTest() {
    target.m_Data.m_nMaxHP = 100;
    target.m_nHP = 100;
    self.m_pTarget = &target;
    for (cCharaBase* p : {static_cast<cCharaBase*>(&self), static_cast<cCharaBase*>(&target)}) {
      // The tests index these tables directly, so they need their full size first; the zeros make
      // an untouched variable recognisable.
      p->m_Vars.assign(kCharaVarCount, 0);
    }
    g_LiveProgress.m_Variable.assign(256, 0);
    g_LiveProgress.m_nLives = 3;
    g_LiveProgress.m_nStageScore = 0;
    f.m_Scene.m_bNoTimeLimit = 0;
    f.m_Scene.m_nTimeLimit = 100;
  }

  // Members are built in this order and destroyed in reverse, so saved is there before the stage
  // fixture and outlives it. self and target are references into what f created, which is why f
  // has to be declared above them.
  stagetest::SavedGlobals saved;
  stagetest::StageFixture f;
  // The tests rely on the sides given by the last arguments: self counts as computer side and
  // target as player side. The sight status behaves differently for the two.
  cChara& self = f.AddChara(400, 400, 16, 16, 1, 1);
  cChara& target = f.AddChara(500, 400, 16, 16, 0, 0);
};

// ---- The condition.

cCondition StatusCond(int nSubject, int nStatus, int nCompare, int nValue, int bPercent = 0) {
  // Builds a condition with a status on the left (left kind 0). The value kind and index are not
  // set, and callers count on their defaults to mean the constant nValue and entry 0; tests of
  // other kinds overwrite them afterwards. The casts are needed because the record keeps most of
  // these fields in one byte.
  cCondition c;
  c.m_nKind = COND_STATUS;
  c.m_nLeftKind = 0;
  c.m_nSubject = static_cast<signed char>(nSubject);
  c.m_nStatus = static_cast<signed char>(nStatus);
  c.m_nCompare = static_cast<signed char>(nCompare);
  c.m_nValue = nValue;
  c.m_bPercent = static_cast<char>(bPercent);
  return c;
}

using Setter = std::function<void(cCharaBase&)>;

// Each character status on the left, by its width; the percent flag takes HP and SP as a share of
// their maximum and compares the others with 0.
TEST_F(StatusTest, ConditionOnCharacterStatuses) {
  // set prepares just the field that its row reads. What earlier rows wrote to the character stays
  // there, so a new row must set everything its outcome depends on.
  struct Case {
    const char* szName;
    int nStatus;
    Setter set;
    int nCompare, nValue, bPercent, bHolds;
  };
  // With the percent flag, HP and SP are compared with nValue percent of their maximum: 50% of 80
  // is 40, so 40 passes and 39 fails. That share is limited too: 5000% of 999999 comes down to
  // 999999. For the other statuses the flag replaces nValue by 0, so a defence of 5 is not "equal
  // to 5". Byte fields cut nValue to 8 bits (300 becomes 44, 258 becomes 2, 260 becomes 4), mark
  // and stop to 16 bits (65541 becomes 5). An unknown status holds, an unknown comparison does
  // not.
  const Case cases[] = {
      {"HP >= 50% of 80 at 40", STATUS_HP, [](cCharaBase& c) { c.m_Data.m_nMaxHP = 80; c.m_nHP = 40; },
       COND_CMP_ATLEAST, 50, 1, 1},
      {"HP >= 50% of 80 at 39", STATUS_HP, [](cCharaBase& c) { c.m_Data.m_nMaxHP = 80; c.m_nHP = 39; },
       COND_CMP_ATLEAST, 50, 1, 0},
      {"HP == 39", STATUS_HP, [](cCharaBase& c) { c.m_nHP = 39; }, COND_CMP_EQUAL, 39, 0, 1},
      {"HP == 5000% of max, limited", STATUS_HP, [](cCharaBase& c) { c.m_Data.m_nMaxHP = 999999; c.m_nHP = 999999; },
       COND_CMP_EQUAL, 5000, 1, 1},
      {"SP < 10% of 200 at 19", STATUS_SP, [](cCharaBase& c) { c.m_Data.m_nMaxSP = 200; c.m_nSP = 19; },
       COND_CMP_LESS, 10, 1, 1},
      {"variable 3 == 7", STATUS_CHARA_VAR, [](cCharaBase& c) { c.m_Vars.At(3) = 7; }, COND_CMP_EQUAL, 7, 0, 1},
      {"max HP > 9", STATUS_MAX_HP, [](cCharaBase& c) { c.m_Data.m_nMaxHP = 10; }, COND_CMP_GREATER, 9, 0, 1},
      {"max SP == 0 with percent", STATUS_MAX_SP, [](cCharaBase& c) { c.m_Data.m_nMaxSP = 0; },
       COND_CMP_EQUAL, 77, 1, 1},
      {"power != 5", STATUS_POWER, [](cCharaBase& c) { c.m_Data.m_nContactPower = 6; }, COND_CMP_NOTEQUAL, 5, 0, 1},
      {"defence == 5 with percent", STATUS_DEFENCE, [](cCharaBase& c) { c.m_Data.m_nDefence = 5; },
       COND_CMP_EQUAL, 5, 1, 0},
      {"ID 44 == 300", STATUS_CHARA_ID, [](cCharaBase& c) { c.m_Data.m_nCharaID = 44; }, COND_CMP_EQUAL, 300, 0, 1},
      {"ID 45 == 300", STATUS_CHARA_ID, [](cCharaBase& c) { c.m_Data.m_nCharaID = 45; }, COND_CMP_EQUAL, 300, 0, 0},
      {"Z 3 > 255", STATUS_Z, [](cCharaBase& c) { c.m_Data.m_nZOrder = 3; }, COND_CMP_GREATER, 255, 0, 1},
      {"sight 2 == 258", STATUS_SIGHT, [](cCharaBase& c) { c.m_Data.m_nSightRange = 2; }, COND_CMP_EQUAL, 258, 0, 1},
      {"impact -3 < 0", STATUS_IMPACT, [](cCharaBase& c) { c.m_Data.m_nContactImpact = -3; }, COND_CMP_LESS, 0, 0, 1},
      {"resist 4 >= 260", STATUS_RESIST, [](cCharaBase& c) { c.m_Data.m_nImpactResist = 4; }, COND_CMP_ATLEAST, 260, 0,
       1},
      {"mark 5 == 65541", STATUS_MARK, [](cCharaBase& c) { c.m_Data.m_nMarkNumber = 5; }, COND_CMP_EQUAL, 65541, 0, 1},
      {"mark 5 == 5 with percent", STATUS_MARK, [](cCharaBase& c) { c.m_Data.m_nMarkNumber = 5; }, COND_CMP_EQUAL, 5,
       1, 0},
      {"stop 10 == 65546", STATUS_STOP, [](cCharaBase& c) { c.m_Data.m_nStopFactor = 10; }, COND_CMP_EQUAL, 65546, 0,
       1},
      {"stop 0 == 0% with percent", STATUS_STOP, [](cCharaBase& c) { c.m_Data.m_nStopFactor = 0; }, COND_CMP_EQUAL,
       50, 1, 1},
      {"score given 500 > 400", STATUS_SCORE_GIVEN, [](cCharaBase& c) { c.m_Data.m_nScore = 500; }, COND_CMP_GREATER,
       400, 0, 1},
      {"score given 500 > 400 with percent", STATUS_SCORE_GIVEN, [](cCharaBase& c) { c.m_Data.m_nScore = 500; },
       COND_CMP_GREATER, 400, 1, 1},
      {"unknown status", 15, [](cCharaBase&) {}, COND_CMP_EQUAL, 1, 0, 1},
      {"unknown comparison", STATUS_HP, [](cCharaBase& c) { c.m_nHP = 1; }, 6, 1, 0, 0},
  };
  for (int nSubject : {COND_SUBJECT_SELF, COND_SUBJECT_TARGET}) {
    for (const Case& c : cases) {
      cChara& subject = nSubject == COND_SUBJECT_SELF ? self : target;
      c.set(subject);
      // The condition is built anew for each row, because the test takes it by reference and can
      // write a value into it.
      cCondition cond = StatusCond(nSubject, c.nStatus, c.nCompare, c.nValue, c.bPercent);
      cond.m_nIndex = 3;  // the character variable's index
      EXPECT_EQ(TestStatusCondition(cond, &self), c.bHolds) << c.szName << " subject " << nSubject;
    }
  }
  // Without a target, or with an unknown subject, the condition is false even for a status that
  // always holds; so is a left kind other than status and variable.
  self.m_pTarget = nullptr;
  // Status 15 holds for a subject that exists, so the 0 here can come only from the missing
  // target.
  cCondition cond = StatusCond(COND_SUBJECT_TARGET, 15, COND_CMP_EQUAL, 0);
  EXPECT_EQ(TestStatusCondition(cond, &self), 0);
  cond = StatusCond(3, 15, COND_CMP_EQUAL, 0);
  EXPECT_EQ(TestStatusCondition(cond, &self), 0);
  cond = StatusCond(COND_SUBJECT_SELF, 15, COND_CMP_EQUAL, 0);
  // Without a character even the subject "self" cannot be found, so the result is false instead of
  // an access through null.
  EXPECT_EQ(TestStatusCondition(cond, nullptr), 0);
  cond.m_nLeftKind = 2;
  EXPECT_EQ(TestStatusCondition(cond, &self), 0);
}

// System values need no subject character. Here an unknown status is false, the opposite of an
// unknown character status.
TEST_F(StatusTest, ConditionOnSystemValuesAndVariables) {
  g_StageData.m_nAutoScrollX = -30;
  g_StageData.m_nAutoScrollY = 12;
  g_LiveProgress.m_nStageScore = 4000;
  g_LiveProgress.m_Variable.At(6) = 25;
  f.m_Scene.m_StageVars.At(7) = -4;
  struct Case {
    int nStatus, nCompare, nValue, bPercent, bHolds;
  };
  // The percent flag again means a comparison with 0: the lives of 3 are not equal to 3 under it,
  // because 3 is compared with 0. Status 5 is unknown and fails although it is compared for
  // equality with 0.
  const Case system[] = {
      {SYSTEM_TIME, COND_CMP_EQUAL, 100, 0, 1},      {SYSTEM_TIME, COND_CMP_GREATER, 0, 1, 1},
      {SYSTEM_SCROLL_X, COND_CMP_LESS, -29, 0, 1},   {SYSTEM_SCROLL_X, COND_CMP_LESS, 50, 1, 1},
      {SYSTEM_SCROLL_Y, COND_CMP_EQUAL, 12, 0, 1},   {SYSTEM_SCORE, COND_CMP_ATLEAST, 4001, 0, 0},
      {SYSTEM_SCORE, COND_CMP_EQUAL, 4000, 0, 1},    {SYSTEM_LIVES, COND_CMP_EQUAL, 3, 0, 1},
      {SYSTEM_LIVES, COND_CMP_EQUAL, 3, 1, 0},       {5, COND_CMP_EQUAL, 0, 0, 0},
  };
  for (const Case& c : system) {
    cCondition cond = StatusCond(COND_SUBJECT_SYSTEM, c.nStatus, c.nCompare, c.nValue, c.bPercent);
    EXPECT_EQ(TestStatusCondition(cond, &self), c.bHolds) << "system " << c.nStatus << " " << c.nValue;
  }
  // Unlimited lives: false whatever the comparison.
  g_LiveProgress.m_nLives = cProgressData::kUnlimitedLives;
  // The mark for unlimited lives is not treated as a number to compare: the codes 0 to 5 give
  // false one after the other.
  for (int nCompare = 0; nCompare <= 5; ++nCompare) {
    cCondition cond = StatusCond(COND_SUBJECT_SYSTEM, SYSTEM_LIVES, nCompare, 999999);
    EXPECT_EQ(TestStatusCondition(cond, &self), 0) << nCompare;
  }
  // Variables: the comparison with the value, or with 0 under the percent flag.
  struct VarCase {
    int nScope, nIndex, nCompare, nValue, bPercent, bHolds;
  };
  // Scope 0 reads the common variables and scope 1 those of the stage. Any percentage turns the
  // right side into 0, so 25 fails "equal to 25" and -4 passes "less than 99" as -4 < 0. Scope 2
  // is unknown and false.
  const VarCase vars[] = {
      {0, 6, COND_CMP_EQUAL, 25, 0, 1}, {0, 6, COND_CMP_EQUAL, 25, 1, 0}, {0, 6, COND_CMP_GREATER, 0, 1, 1},
      {1, 7, COND_CMP_EQUAL, -4, 0, 1}, {1, 7, COND_CMP_LESS, 99, 1, 1},  {2, 7, COND_CMP_EQUAL, 0, 0, 0},
  };
  for (const VarCase& c : vars) {
    cCondition cond = StatusCond(COND_SUBJECT_SELF, 0, c.nCompare, c.nValue, c.bPercent);
    cond.m_nLeftKind = 1;
    cond.m_nVarScope = static_cast<signed char>(c.nScope);
    cond.m_nIndex = static_cast<short>(c.nIndex);
    // The null character is deliberate: a variable on the left must be readable without one.
    EXPECT_EQ(TestStatusCondition(cond, nullptr), c.bHolds) << "scope " << c.nScope << " " << c.nValue;
  }
}

// The right-hand value of every kind is stored into the condition before the comparison.
TEST_F(StatusTest, ConditionRightHandValues) {
  // Each source gets a different number, so a value taken from the wrong place cannot match by
  // chance: 77 from the defence, 31 from the character variable, 5 from the stage variable, 4 from
  // the lives.
  target.m_Data.m_nDefence = 77;
  target.m_Vars.At(2) = 31;
  f.m_Scene.m_StageVars.At(9) = 5;
  g_LiveProgress.m_nLives = 4;
  struct Case {
    const char* szName;
    // nStored serves twice: it is put into the own variable on the left to make the equality hold,
    // and it is the number expected in m_nValue afterwards.
    int nKind, nConstant, nLow, nHigh, nSubject, nStatus, nScope, nIndex;
    int bHolds, nStored;
  };
  // The left side: own variable 0, equal to the right-hand value when it holds (set per case).
  const Case cases[] = {
      {"constant", 0, 8, 0, 0, 0, 0, 0, 0, 1, 8},
      {"random 3..3", 1, 0, 3, 3, 0, 0, 0, 0, 1, 3},
      {"random b = a - 1", 1, 0, 6, 5, 0, 0, 0, 0, 1, 6},
      {"target defence", 2, 0, 0, 0, COND_SUBJECT_TARGET, STATUS_DEFENCE, 0, 0, 1, 77},
      {"target variable 2", 2, 0, 0, 0, COND_SUBJECT_TARGET, STATUS_CHARA_VAR, 0, 2, 1, 31},
      {"sight of a player-side target", 2, 0, 0, 0, COND_SUBJECT_TARGET, STATUS_SIGHT, 0, 0, 1, 2},
      {"lives", 2, 0, 0, 0, COND_SUBJECT_SYSTEM, SYSTEM_LIVES, 0, 0, 1, 4},
      {"unknown system value", 2, 0, 0, 0, COND_SUBJECT_SYSTEM, 9, 0, 0, 1, 0},
      {"stage variable 9", 3, 0, 0, 0, 0, 0, 1, 9, 1, 5},
      {"unknown value kind", 4, 8, 0, 0, 0, 0, 0, 0, 1, 0},
  };
  // The sight can be used as a value here because target is on the player's side.
  target.m_Data.m_nSightRange = 2;
  for (const Case& c : cases) {
    self.m_Vars.At(0) = c.nStored;
    cCondition cond = StatusCond(COND_SUBJECT_SELF, STATUS_CHARA_VAR, COND_CMP_EQUAL, c.nConstant);
    cond.m_nValueKind = static_cast<signed char>(c.nKind);
    cond.m_nRandomLow = c.nLow;
    cond.m_nRandomHigh = c.nHigh;
    cond.m_nValueSubject = static_cast<signed char>(c.nSubject);
    cond.m_nValueStatus = static_cast<signed char>(c.nStatus);
    cond.m_nValueScope = static_cast<signed char>(c.nScope);
    cond.m_nValueIndex = static_cast<short>(c.nIndex);
    EXPECT_EQ(TestStatusCondition(cond, &self), c.bHolds) << c.szName;
    // The condition keeps the fetched value, whatever its kind, so a later reader of the record
    // sees the number that was compared.
    EXPECT_EQ(cond.m_nValue, c.nStored) << c.szName;
  }
  // A status of a missing target, or the sight of a computer-side character: false, whatever
  // the left side.
  for (int nSubject : {COND_SUBJECT_TARGET, COND_SUBJECT_SELF}) {
    // The first round removes the target and asks for its HP; the second restores it and asks for
    // the sight of self, which is on the computer's side. The left side is status 15, which would
    // hold, so the false result must come from the right-hand value.
    self.m_pTarget = nSubject == COND_SUBJECT_TARGET ? nullptr : &target;
    cCondition cond = StatusCond(COND_SUBJECT_SELF, 15, COND_CMP_EQUAL, 0);
    cond.m_nValueKind = 2;
    cond.m_nValueSubject = static_cast<signed char>(nSubject);
    cond.m_nValueStatus = static_cast<signed char>(nSubject == COND_SUBJECT_TARGET ? STATUS_HP : STATUS_SIGHT);
    EXPECT_EQ(TestStatusCondition(cond, &self), 0) << nSubject;
  }
}

// Reading the stop factor as a value recomputes the friction; the time reads 0 without a limit.
TEST_F(StatusTest, ConditionValueSideEffectsAndTimeWithoutLimit) {
  // The level is set before the condition is tested, so that the call and the expected
  // CalcFriction(30) below work under the same setting.
  g_StageData.SetHitCheckLevel(2);
  self.m_Data.m_nStopFactor = 30;
  // Friction starts at 0, so any other number afterwards was written while the value was being
  // read.
  self.m_dFriction = 0;
  cCondition cond = StatusCond(COND_SUBJECT_SELF, STATUS_STOP, COND_CMP_EQUAL, 0);
  cond.m_nValueKind = 2;
  cond.m_nValueStatus = STATUS_STOP;
  // Both sides read the same stop factor, 30 against 30, so the condition holds while the friction
  // changes along the way.
  EXPECT_EQ(TestStatusCondition(cond, &self), 1);
  EXPECT_EQ(self.m_dFriction, CalcFriction(30));
  EXPECT_NE(self.m_dFriction, 0);

  f.m_Scene.m_bNoTimeLimit = 1;
  f.m_Scene.m_nTimeLimit = 50;
  // The same status is read on both sides but gives different numbers: the left side yields the
  // stored limit of 50, the right side 0, because the limit is switched off. So 50 == 0 fails.
  cond = StatusCond(COND_SUBJECT_SYSTEM, SYSTEM_TIME, COND_CMP_EQUAL, 0);
  cond.m_nValueKind = 2;
  cond.m_nValueSubject = COND_SUBJECT_SYSTEM;
  cond.m_nValueStatus = SYSTEM_TIME;
  EXPECT_EQ(TestStatusCondition(cond, &self), 0);  // the left side is the limit itself
  EXPECT_EQ(cond.m_nValue, 0);
  cond.m_nValueKind = 0;
  // The constant shares m_nValue with the fetched values, and the call above left 0 in it, so it
  // has to be set again before kind 0 can use it.
  cond.m_nValue = 50;
  EXPECT_EQ(TestStatusCondition(cond, &self), 1);
}

// A random value takes one number of the generator, also for the bounds b = a - 1.
TEST_F(StatusTest, ConditionRandomTakesOneNumber) {
  struct Case {
    int a, b;
  };
  // The pairs cover one possible number (3..3), an empty span (6..5), a usual range, reversed
  // bounds with a negative span (10..5) and the full int range, whose span of 2^32 does not fit in
  // 32 bits.
  for (const Case& c : {Case{3, 3}, Case{6, 5}, Case{0, 9}, Case{10, 5}, Case{INT_MIN, INT_MAX}}) {
    plat::srand(77);
    // The generator is run once by hand to learn both the number drawn and the state after one
    // draw. Seeding it again with 77 lets the condition draw the same number.
    const int r = plat::rand();
    const unsigned nAfter = plat::GetRandState();
    plat::srand(77);
    cCondition cond = StatusCond(COND_SUBJECT_SELF, 15, COND_CMP_EQUAL, 0);
    cond.m_nValueKind = 1;
    cond.m_nRandomLow = c.a;
    cond.m_nRandomHigh = c.b;
    // The result does not matter here, only the generator's state and the stored value.
    TestStatusCondition(cond, &self);
    // Equal states mean that one number was taken even where the bounds leave nothing to choose,
    // as for 3..3 and 6..5. Skipping the draw there would shift all later random numbers.
    EXPECT_EQ(plat::GetRandState(), nAfter) << c.a << ".." << c.b;
    const std::int64_t nSpan = std::int64_t{c.b} - c.a + 1;
    // The low bound is the base even when the bounds are reversed: for 10..5 the span is -4, and
    // as a remainder takes the sign of r, a non-negative r gives 10 to 13. This differs from the
    // operation, which sorts its bounds first.
    const std::int64_t nExpected = nSpan == 0 ? c.a : r % nSpan + c.a;
    EXPECT_EQ(cond.m_nValue, nExpected) << c.a << ".." << c.b;
  }
}

// Kind 4 of the stage's condition test, inside a condition list.
TEST_F(StatusTest, StageConditionKindFour) {
  // Both conditions start out true, HP 7 and 3 lives. Lowering the HP to 6 breaks only the first,
  // so the "all" mode fails while the "any" mode still passes through the lives.
  self.m_nHP = 7;
  cConditionList list;
  list.push_back(StatusCond(COND_SUBJECT_SELF, STATUS_HP, COND_CMP_EQUAL, 7));
  list.push_back(StatusCond(COND_SUBJECT_SYSTEM, SYSTEM_LIVES, COND_CMP_EQUAL, 3));
  EXPECT_EQ(f.m_Scene.CheckConditions(list, COND_MODE_ALL, &self), 1);
  self.m_nHP = 6;
  EXPECT_EQ(f.m_Scene.CheckConditions(list, COND_MODE_ALL, &self), 0);
  EXPECT_EQ(f.m_Scene.CheckConditions(list, COND_MODE_ANY, &self), 1);
  // A random value is written back into the list's record.
  list.at(0).m_nValueKind = 1;
  // The range 6..6 can give only 6, which equals the current HP, so the condition holds and the
  // stored value changes from 7 to 6.
  list.at(0).m_nRandomLow = list.at(0).m_nRandomHigh = 6;
  EXPECT_EQ(f.m_Scene.CheckCondition(list.at(0), &self), 1);
  EXPECT_EQ(list.at(0).m_nValue, 6);
}

// ---- The operation.

struct OP {
  // Each parameter of the command by name, with 0 as the default, so that a test names only what
  // matters to it. With all zeros the left side is a status of the character itself and the value
  // is a constant. Designated initialisers must follow the order of declaration, so moving a field
  // here breaks the calls that name it.
  int nLeft = 0, nScope = 0, nIndex = 0, nSubject = 0, nStatus = 0, nOp = 0;
  int nValueKind = 0, nConstant = 0, nLow = 0, nHigh = 0, nValueScope = 0, nValueIndex = 0;
  int nValueSubject = 0, nValueStatus = 0, bPercent = 0, nMode = 0, bGauge = 0, bNotInvincible = 0;
};

// Lays the fields out in the order in which the command reads its parameters, numbered from 0: the
// operation is 5, the value kind 6, the constant 7, the percent flag 14 and bNotInvincible 17. The
// order must stay in step with the command; swapped entries would still compile, as each one is an
// int.
cCommandData MakeOp(const OP& o) {
  cCommandData c;
  c.m_nKind = CMD_STATUS;
  c.m_Params = {o.nLeft,      o.nScope,       o.nIndex,      o.nSubject,      o.nStatus,   o.nOp,
                o.nValueKind, o.nConstant,    o.nLow,        o.nHigh,         o.nValueScope, o.nValueIndex,
                o.nValueSubject, o.nValueStatus, o.bPercent, o.nMode,         o.bGauge,    o.bNotInvincible};
  return c;
}

using Getter = std::function<int(const cCharaBase&)>;

// Each character field by its range and width, on the character and on its target.
TEST_F(StatusTest, OperationOnCharacterFields) {
  // get need not read the field that the operation writes: the rows for the maximum read HP or SP,
  // to show how the current value follows.
  struct Case {
    const char* szName;
    OP op;
    Setter set;
    Getter get;
    int nExpected;
  };
  // Operands are cut to the width of the field first: ID 10 + 300 adds 44. The percent flag takes
  // the share of the field's own value, after that cut: 300% becomes 44%, 44% of 20 is 8.8,
  // rounded to 9, and 20 + 9 is 29. Results then meet the field's range: Z 5 + 9 stops at 7,
  // impact -45 at -20, mark 100 + 20 at 119, stop 300 at 200. A lower maximum pulls the current
  // value down (25 to 10) but leaves a smaller one (5) alone.
  const Case cases[] = {
      {"power 600000 x 5000", {.nStatus = STATUS_POWER, .nOp = STATUS_OP_MUL, .nConstant = 5000},
       [](cCharaBase& c) { c.m_Data.m_nContactPower = 600000; }, [](const cCharaBase& c) { return c.m_Data.m_nContactPower; },
       999999},
      {"power 600000 x -5000", {.nStatus = STATUS_POWER, .nOp = STATUS_OP_MUL, .nConstant = -5000},
       [](cCharaBase& c) { c.m_Data.m_nContactPower = 600000; }, [](const cCharaBase& c) { return c.m_Data.m_nContactPower; },
       -999999},
      {"power 65536 x 65536", {.nStatus = STATUS_POWER, .nOp = STATUS_OP_MUL, .nConstant = 65536},
       [](cCharaBase& c) { c.m_Data.m_nContactPower = 65536; }, [](const cCharaBase& c) { return c.m_Data.m_nContactPower; },
       999999},
      {"score given 3 x 1431655766", {.nStatus = STATUS_SCORE_GIVEN, .nOp = STATUS_OP_MUL, .nConstant = 1431655766},
       [](cCharaBase& c) { c.m_Data.m_nScore = 3; }, [](const cCharaBase& c) { return c.m_Data.m_nScore; }, 999999},
      {"defence / 0", {.nStatus = STATUS_DEFENCE, .nOp = STATUS_OP_DIV, .nConstant = 0},
       [](cCharaBase& c) { c.m_Data.m_nDefence = 9; }, [](const cCharaBase& c) { return c.m_Data.m_nDefence; }, 9},
      {"defence 7 X% 150", {.nStatus = STATUS_DEFENCE, .nOp = STATUS_OP_PERCENT, .nConstant = 150},
       [](cCharaBase& c) { c.m_Data.m_nDefence = 7; }, [](const cCharaBase& c) { return c.m_Data.m_nDefence; }, 11},
      {"defence 200 - 50% of itself", {.nStatus = STATUS_DEFENCE, .nOp = STATUS_OP_SUB, .nConstant = 50, .bPercent = 1},
       [](cCharaBase& c) { c.m_Data.m_nDefence = 200; }, [](const cCharaBase& c) { return c.m_Data.m_nDefence; }, 100},
      {"defence - 5 floors at 0", {.nStatus = STATUS_DEFENCE, .nOp = STATUS_OP_SUB, .nConstant = 5},
       [](cCharaBase& c) { c.m_Data.m_nDefence = 3; }, [](const cCharaBase& c) { return c.m_Data.m_nDefence; }, 0},
      {"variable 4 + INT_MAX", {.nIndex = 4, .nStatus = STATUS_CHARA_VAR, .nOp = STATUS_OP_ADD, .nConstant = INT_MAX},
       [](cCharaBase& c) { c.m_Vars.At(4) = 999999; }, [](const cCharaBase& c) { return c.m_Vars.At(4); }, 999999},
      {"variable 4 -999999 / -1", {.nIndex = 4, .nStatus = STATUS_CHARA_VAR, .nOp = STATUS_OP_DIV, .nConstant = -1},
       [](cCharaBase& c) { c.m_Vars.At(4) = -999999; }, [](const cCharaBase& c) { return c.m_Vars.At(4); }, 999999},
      {"max HP = 10 on HP 25", {.nStatus = STATUS_MAX_HP, .nOp = STATUS_OP_SET, .nConstant = 10},
       [](cCharaBase& c) { c.m_Data.m_nMaxHP = 30; c.m_nHP = 25; }, [](const cCharaBase& c) { return c.m_nHP; }, 10},
      {"max HP = 10 on HP 5", {.nStatus = STATUS_MAX_HP, .nOp = STATUS_OP_SET, .nConstant = 10},
       [](cCharaBase& c) { c.m_Data.m_nMaxHP = 30; c.m_nHP = 5; }, [](const cCharaBase& c) { return c.m_nHP; }, 5},
      {"max SP - 200% of itself", {.nStatus = STATUS_MAX_SP, .nOp = STATUS_OP_SUB, .nConstant = 200, .bPercent = 1},
       [](cCharaBase& c) { c.m_Data.m_nMaxSP = 30; c.m_nSP = 25; }, [](const cCharaBase& c) { return c.m_nSP; }, 0},
      {"ID 10 + 300", {.nStatus = STATUS_CHARA_ID, .nOp = STATUS_OP_ADD, .nConstant = 300},
       [](cCharaBase& c) { c.m_Data.m_nCharaID = 10; }, [](const cCharaBase& c) { return c.m_Data.m_nCharaID; }, 54},
      {"ID 90 + 50", {.nStatus = STATUS_CHARA_ID, .nOp = STATUS_OP_ADD, .nConstant = 50},
       [](cCharaBase& c) { c.m_Data.m_nCharaID = 90; }, [](const cCharaBase& c) { return c.m_Data.m_nCharaID; }, 99},
      {"ID 40 + 50% of itself", {.nStatus = STATUS_CHARA_ID, .nOp = STATUS_OP_ADD, .nConstant = 50, .bPercent = 1},
       [](cCharaBase& c) { c.m_Data.m_nCharaID = 40; }, [](const cCharaBase& c) { return c.m_Data.m_nCharaID; }, 60},
      {"ID 99 + 300% of itself as a byte", {.nStatus = STATUS_CHARA_ID, .nOp = STATUS_OP_ADD, .nConstant = 300,
       .bPercent = 1},
       [](cCharaBase& c) { c.m_Data.m_nCharaID = 99; }, [](const cCharaBase& c) { return c.m_Data.m_nCharaID; }, 99},
      {"ID 20 + 300% of itself (a byte of 44%)", {.nStatus = STATUS_CHARA_ID, .nOp = STATUS_OP_ADD, .nConstant = 300,
       .bPercent = 1},
       [](cCharaBase& c) { c.m_Data.m_nCharaID = 20; }, [](const cCharaBase& c) { return c.m_Data.m_nCharaID; }, 29},
      {"Z 5 + 9", {.nStatus = STATUS_Z, .nOp = STATUS_OP_ADD, .nConstant = 9},
       [](cCharaBase& c) { c.m_Data.m_nZOrder = 5; }, [](const cCharaBase& c) { return c.m_Data.m_nZOrder; }, 7},
      {"impact 5 x -9", {.nStatus = STATUS_IMPACT, .nOp = STATUS_OP_MUL, .nConstant = -9},
       [](cCharaBase& c) { c.m_Data.m_nContactImpact = 5; }, [](const cCharaBase& c) { return c.m_Data.m_nContactImpact; },
       -20},
      {"resist = 255 (the byte -1)", {.nStatus = STATUS_RESIST, .nOp = STATUS_OP_SET, .nConstant = 255},
       [](cCharaBase& c) { c.m_Data.m_nImpactResist = 5; }, [](const cCharaBase& c) { return c.m_Data.m_nImpactResist; },
       0},
      {"mark 100 + 65556 (16 bits: 20)", {.nStatus = STATUS_MARK, .nOp = STATUS_OP_ADD, .nConstant = 65556},
       [](cCharaBase& c) { c.m_Data.m_nMarkNumber = 100; }, [](const cCharaBase& c) { return c.m_Data.m_nMarkNumber; },
       119},
      {"mark 50 - 30% of itself", {.nStatus = STATUS_MARK, .nOp = STATUS_OP_SUB, .nConstant = 30, .bPercent = 1},
       [](cCharaBase& c) { c.m_Data.m_nMarkNumber = 50; }, [](const cCharaBase& c) { return c.m_Data.m_nMarkNumber; },
       35},
      {"stop 150 x 2", {.nStatus = STATUS_STOP, .nOp = STATUS_OP_MUL, .nConstant = 2},
       [](cCharaBase& c) { c.m_Data.m_nStopFactor = 150; }, [](const cCharaBase& c) { return c.m_Data.m_nStopFactor; },
       200},
      {"unknown status", {.nStatus = 15, .nOp = STATUS_OP_SET, .nConstant = 2},
       [](cCharaBase& c) { c.m_nHP = 5; }, [](const cCharaBase& c) { return c.m_nHP; }, 5},
  };
  for (int nSubject : {COND_SUBJECT_SELF, COND_SUBJECT_TARGET}) {
    for (const Case& c : cases) {
      cChara& subject = nSubject == COND_SUBJECT_SELF ? self : target;
      // The setter runs again for each subject, because the operation changes the field that the
      // row starts from.
      c.set(subject);
      // A copy, because the rows are const and the subject changes with the outer loop.
      OP op = c.op;
      op.nSubject = nSubject;
      CmdStatusOperation(&self, MakeOp(op));
      EXPECT_EQ(c.get(subject), c.nExpected) << c.szName << " subject " << nSubject;
    }
  }
  // Nothing is logged in any of these rows, including division by 0 and the unknown status.
  EXPECT_TRUE(ReportLines().empty());
}

// HP and SP by the calculation mode: plain, a percentage of the maximum, of the current value;
// other modes change nothing. The gauge starts when asked.
TEST_F(StatusTest, OperationHpAndSpModes) {
  // bGaugeStarts tells whether the gauge should start when bGauge asks for it; without that
  // request it must stay still in every row.
  struct Case {
    int nStatus, nOp, nValue, nMode, nExpected, bGaugeStarts;
  };
  // All rows start from 30 of 80. In mode 1 the value is a share of the maximum: 25% is 20,
  // leaving 10, and 50% is 40, which stops at 0. In mode 2 it is a share of the current value: 50%
  // of 30 sets 15, 100% more gives 60. Modes 3 and -1 change nothing and start no gauge. An HP
  // that reaches 0 starts no gauge either, whereas an SP that reaches 0 does.
  const Case cases[] = {
      {STATUS_HP, STATUS_OP_ADD, 5, 0, 35, 1},      {STATUS_HP, STATUS_OP_ADD, 500, 0, 80, 1},
      {STATUS_HP, STATUS_OP_SUB, 50, 1, 0, 0},      {STATUS_HP, STATUS_OP_SUB, 25, 1, 10, 1},
      {STATUS_HP, STATUS_OP_SET, 50, 2, 15, 1},     {STATUS_HP, STATUS_OP_MUL, 3, 0, 80, 1},
      {STATUS_HP, STATUS_OP_SET, 5, 3, 30, 0},      {STATUS_HP, STATUS_OP_SET, 5, -1, 30, 0},
      {STATUS_HP, STATUS_OP_PERCENT, 10, 0, 3, 1},  {STATUS_SP, STATUS_OP_ADD, 5, 0, 35, 1},
      {STATUS_SP, STATUS_OP_SUB, 50, 1, 0, 1},      {STATUS_SP, STATUS_OP_ADD, 100, 2, 60, 1},
      {STATUS_SP, STATUS_OP_SET, 5, 3, 30, 0},      {STATUS_SP, STATUS_OP_MUL, 65536, 0, 80, 1},
  };
  for (int bGauge : {0, 1}) {
    for (const Case& c : cases) {
      // The rows share one character, so maximum, current value and both gauges are set back
      // before each command.
      self.m_Data.m_nMaxHP = self.m_Data.m_nMaxSP = 80;
      self.m_nHP = self.m_nSP = 30;
      self.m_HPGauge = self.m_SPGauge = GAUGE{};
      CmdStatusOperation(&self, MakeOp({.nStatus = c.nStatus, .nOp = c.nOp, .nConstant = c.nValue, .nMode = c.nMode,
                                        .bGauge = bGauge}));
      const int nGot = c.nStatus == STATUS_HP ? self.m_nHP : self.m_nSP;
      EXPECT_EQ(nGot, c.nExpected) << c.nStatus << " op " << c.nOp << " " << c.nValue << " mode " << c.nMode;
      const GAUGE& gauge = c.nStatus == STATUS_HP ? self.m_HPGauge : self.m_SPGauge;
      // A gauge counts as started when its nFrames is not 0, which is why it was cleared above.
      EXPECT_EQ(gauge.nFrames != 0, bGauge && c.bGaugeStarts)
          << c.nStatus << " op " << c.nOp << " " << c.nValue << " mode " << c.nMode << " gauge " << bGauge;
    }
  }
}

// Param 17 spares an invincible subject; without it the loss applies even to one. An HP of 0 on
// another character than the one running the command asks the stage to test deaths.
TEST_F(StatusTest, OperationInvincibilityAndDeathCheck) {
  struct Case {
    int bInvincible, bNotInvincible, nExpected;
  };
  // The loss of 30 takes 100 to 70. It is skipped only when the character is invincible and the
  // flag is set; the last row shows that an invincibility of 2 counts like 1.
  for (const Case& c : {Case{1, 1, 100}, Case{1, 0, 70}, Case{0, 1, 70}, Case{2, 1, 100}}) {
    target.m_Data.m_nInvincible = static_cast<signed char>(c.bInvincible);
    target.m_nHP = 100;
    CmdStatusOperation(&self, MakeOp({.nSubject = COND_SUBJECT_TARGET, .nStatus = STATUS_HP, .nOp = STATUS_OP_SUB,
                                      .nConstant = 30, .bNotInvincible = c.bNotInvincible}));
    EXPECT_EQ(target.m_nHP, c.nExpected) << c.bInvincible << " " << c.bNotInvincible;
  }
  target.m_Data.m_nInvincible = 0;
  struct DeathCase {
    int nSubject, nStatus;
    int bCheck;
  };
  // Setting the maximum HP to 0 pulls the HP down to 0 as well, so it asks for the death test just
  // as setting the HP does. An SP of 0 does not, and neither does the HP of the character that
  // runs the command.
  const DeathCase deaths[] = {
      {COND_SUBJECT_TARGET, STATUS_HP, 1},
      {COND_SUBJECT_SELF, STATUS_HP, 0},
      {COND_SUBJECT_TARGET, STATUS_MAX_HP, 1},
      {COND_SUBJECT_SELF, STATUS_MAX_HP, 0},
      {COND_SUBJECT_TARGET, STATUS_SP, 0},
  };
  for (const DeathCase& d : deaths) {
    // Both characters are refilled, because the row before left one of them with a value or a
    // maximum of 0.
    for (cChara* p : {&self, &target}) {
      p->m_Data.m_nMaxHP = p->m_Data.m_nMaxSP = 50;
      p->m_nHP = p->m_nSP = 50;
    }
    // Cleared before each command, so that a 1 afterwards can come only from that command.
    f.m_Scene.m_bCheckHp = 0;
    CmdStatusOperation(&self, MakeOp({.nSubject = d.nSubject, .nStatus = d.nStatus, .nOp = STATUS_OP_SET,
                                      .nConstant = 0}));
    EXPECT_EQ(f.m_Scene.m_bCheckHp, d.bCheck) << d.nSubject << " " << d.nStatus;
  }
  // No target: nothing at all.
  self.m_pTarget = nullptr;
  f.m_Scene.m_bCheckHp = 0;
  CmdStatusOperation(&self, MakeOp({.nSubject = COND_SUBJECT_TARGET, .nStatus = STATUS_HP, .nOp = STATUS_OP_SET}));
  // The constant is 0 by default, so a command that still found the old target would have set its
  // HP to 0 instead of leaving 50.
  EXPECT_EQ(target.m_nHP, 50);
  EXPECT_EQ(f.m_Scene.m_bCheckHp, 0);
}

// The sight of player-side subjects only, in pixels again; the stop factor recomputes the friction.
TEST_F(StatusTest, OperationSightAndFriction) {
  // The range and the sight in pixels are kept separately and must agree at the start; a range of
  // 10 makes 160 pixels.
  for (cChara* p : {&self, &target}) {
    p->m_Data.m_nSightRange = 10;
    p->m_nSight = CalcSight(10);
  }
  for (int nSubject : {COND_SUBJECT_SELF, COND_SUBJECT_TARGET}) {
    // 10 + 35 is 45, which stops at the upper limit of 40, and the pixels follow with 640. The
    // same command on self must leave both numbers as they are.
    CmdStatusOperation(&self, MakeOp({.nSubject = nSubject, .nStatus = STATUS_SIGHT, .nOp = STATUS_OP_ADD,
                                      .nConstant = 35}));
  }
  EXPECT_EQ(self.m_Data.m_nSightRange, 10);  // computer side
  EXPECT_EQ(self.m_nSight, 160);
  EXPECT_EQ(target.m_Data.m_nSightRange, 40);
  EXPECT_EQ(target.m_nSight, 640);

  g_StageData.SetHitCheckLevel(3);
  self.m_Data.m_nStopFactor = 10;
  // The 0 makes sure that the friction checked below was written by the command.
  self.m_dFriction = 0;
  CmdStatusOperation(&self, MakeOp({.nStatus = STATUS_STOP, .nOp = STATUS_OP_ADD, .nConstant = 15}));
  EXPECT_EQ(self.m_Data.m_nStopFactor, 25);
  EXPECT_EQ(self.m_dFriction, CalcFriction(25));
  EXPECT_NE(self.m_dFriction, 0);
}

// The system values share one command path but have their own ranges, and a new scroll speed must
// also reach the axes of the running scene.
TEST_F(StatusTest, OperationOnSystemValues) {
  g_StageData.SetHitCheckLevel(2);
  // Automatic scrolling is switched on for X and off for Y. The Y axis gets a speed of 5 below, so
  // that a 0 later shows that it was rewritten.
  g_StageData.m_nScrollModeX = 1;
  g_StageData.m_nScrollModeY = 0;
  g_StageData.m_nAutoScrollX = 20;
  g_StageData.m_nAutoScrollY = 20;
  f.m_Scene.m_AxisY.m_dSpeed = 5;
  struct Case {
    int nStatus, nOp, nValue, bPercent;
    std::function<int()> get;
    int nExpected;
  };
  // The rows build on each other, so their order matters. Time: 100 + 950 stops at 999, then 50%
  // of 999 is 499.5, rounded to 500, leaving 499. Scroll X: 20 x 100 stops at 480, then 150% of it
  // is 720, leaving -240. Scroll Y: -900 stops at -480. Lives: 3 + 200 stops at 99, so the 200 is
  // not cut to a signed byte, where it would be -56; then 50% is 49.5, rounded to 50, leaving 49.
  const Case cases[] = {
      {SYSTEM_TIME, STATUS_OP_ADD, 950, 0, [this] { return f.m_Scene.m_nTimeLimit; }, 999},
      {SYSTEM_TIME, STATUS_OP_SUB, 50, 1, [this] { return f.m_Scene.m_nTimeLimit; }, 499},
      {SYSTEM_SCROLL_X, STATUS_OP_MUL, 100, 0, [] { return g_StageData.m_nAutoScrollX; }, 480},
      {SYSTEM_SCROLL_X, STATUS_OP_SUB, 150, 1, [] { return g_StageData.m_nAutoScrollX; }, -240},
      {SYSTEM_SCROLL_Y, STATUS_OP_SET, -900, 0, [] { return g_StageData.m_nAutoScrollY; }, -480},
      {SYSTEM_SCORE, STATUS_OP_ADD, INT_MAX, 0, [] { return g_LiveProgress.m_nStageScore; }, 999999},
      {SYSTEM_SCORE, STATUS_OP_SUB, 1, 0, [] { return g_LiveProgress.m_nStageScore; }, 999998},
      {SYSTEM_LIVES, STATUS_OP_ADD, 200, 0, [] { return g_LiveProgress.m_nLives; }, 99},
      {SYSTEM_LIVES, STATUS_OP_SUB, 50, 1, [] { return g_LiveProgress.m_nLives; }, 49},
  };
  for (const Case& c : cases) {
    CmdStatusOperation(&self, MakeOp({.nSubject = COND_SUBJECT_SYSTEM, .nStatus = c.nStatus, .nOp = c.nOp,
                                      .nConstant = c.nValue, .bPercent = c.bPercent}));
    EXPECT_EQ(c.get(), c.nExpected) << c.nStatus << " op " << c.nOp << " " << c.nValue;
  }
  // The axes take the new speeds by their stage switches.
  EXPECT_EQ(f.m_Scene.m_AxisX.m_bAuto, 1);
  // The speed is stored in tenths and spread over the sub-steps, so -240 becomes -24 divided by
  // their number.
  EXPECT_EQ(f.m_Scene.m_AxisX.m_dSpeed, -240 * 0.1 / g_StageData.m_dSubSteps);
  // The stage data now hold -480 for Y, yet the axis stands still, because its scroll mode is 0.
  EXPECT_EQ(f.m_Scene.m_AxisY.m_dSpeed, 0);
  // Unlimited lives stay; the time changes also without a limit.
  g_LiveProgress.m_nLives = cProgressData::kUnlimitedLives;
  // The constant defaults to 0, so the lives would drop to 0 if the mark for unlimited lives were
  // treated as a number.
  CmdStatusOperation(&self, MakeOp({.nSubject = COND_SUBJECT_SYSTEM, .nStatus = SYSTEM_LIVES, .nOp = STATUS_OP_SET}));
  EXPECT_EQ(g_LiveProgress.m_nLives, cProgressData::kUnlimitedLives);
  f.m_Scene.m_bNoTimeLimit = 1;
  f.m_Scene.m_nTimeLimit = 40;
  CmdStatusOperation(&self, MakeOp({.nSubject = COND_SUBJECT_SYSTEM, .nStatus = SYSTEM_TIME, .nOp = STATUS_OP_ADD,
                                    .nConstant = 2}));
  // The operation works on the stored limit of 40. Read as a right-hand value, the same time would
  // be 0 while the limit is off.
  EXPECT_EQ(f.m_Scene.m_nTimeLimit, 42);
}

// Common and stage variables, with the right-hand value from another variable or a status.
TEST_F(StatusTest, OperationOnVariables) {
  // The commands below run one after another on these numbers: the common variable goes from 200
  // to 207 and then 104, the stage variable from 7 to -34 and then 999999.
  g_LiveProgress.m_Variable.At(3) = 200;
  f.m_Scene.m_StageVars.At(8) = 7;
  target.m_Data.m_nDefence = 41;
  CmdStatusOperation(&self, MakeOp({.nLeft = 1, .nScope = 0, .nIndex = 3, .nOp = STATUS_OP_ADD, .nValueKind = 3,
                                    .nValueScope = 1, .nValueIndex = 8}));
  EXPECT_EQ(g_LiveProgress.m_Variable.At(3), 207);
  // 7 - 41 is -34: variables may go below 0, unlike the defence that supplies the value here.
  CmdStatusOperation(&self, MakeOp({.nLeft = 1, .nScope = 1, .nIndex = 8, .nOp = STATUS_OP_SUB, .nValueKind = 2,
                                    .nValueSubject = COND_SUBJECT_TARGET, .nValueStatus = STATUS_DEFENCE}));
  EXPECT_EQ(f.m_Scene.m_StageVars.At(8), -34);
  // For a variable the percent flag takes the share of the left side's own current value, so SET
  // with 50 halves it: 103.5 rounds to 104.
  CmdStatusOperation(&self, MakeOp({.nLeft = 1, .nScope = 0, .nIndex = 3, .nOp = STATUS_OP_SET, .nConstant = 50,
                                    .bPercent = 1}));
  EXPECT_EQ(g_LiveProgress.m_Variable.At(3), 104);  // 50 % of 207, rounded
  // -34 x -1431655766 is over 48 thousand million, so it has to saturate at the variable's limit
  // instead of wrapping.
  CmdStatusOperation(&self, MakeOp({.nLeft = 1, .nScope = 1, .nIndex = 8, .nOp = STATUS_OP_MUL,
                                    .nConstant = -1431655766}));
  EXPECT_EQ(f.m_Scene.m_StageVars.At(8), 999999);
  // Another left kind or variable kind: nothing.
  CmdStatusOperation(&self, MakeOp({.nLeft = 2, .nIndex = 3, .nOp = STATUS_OP_SET}));
  // With a constant of 0, either of these two commands would have cleared common variable 3 if the
  // unknown kind had fallen back to the common table.
  CmdStatusOperation(&self, MakeOp({.nLeft = 1, .nScope = 2, .nIndex = 3, .nOp = STATUS_OP_SET}));
  EXPECT_EQ(g_LiveProgress.m_Variable.At(3), 104);
  EXPECT_TRUE(ReportLines().empty());
  // A bad index goes through the checked table: reported, the close posted, entry 0 taken.
  CmdStatusOperation(&self, MakeOp({.nLeft = 1, .nScope = 1, .nIndex = 300, .nOp = STATUS_OP_SET, .nConstant = 9}));
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[300] ( 255 , 4 )"});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  EXPECT_EQ(f.m_Scene.m_StageVars.At(0), 9);
}

// The random value lies between the smaller and the larger bound; the full int range works.
TEST_F(StatusTest, OperationRandomBounds) {
  struct Case {
    int a, b;
  };
  // Swapped bounds mean the same range, so 5..-5 must give the same number as -5..5. The full int
  // range has a span of 2^32, for which the arithmetic needs 64 bits.
  for (const Case& c : {Case{3, 3}, Case{-5, 5}, Case{5, -5}, Case{INT_MIN, INT_MAX}, Case{INT_MAX, INT_MIN}}) {
    plat::srand(5);
    // One draw is made by hand to learn the number; seeding again with 5 makes the command draw
    // the same one.
    const int r = plat::rand();
    plat::srand(5);
    CmdStatusOperation(&self, MakeOp({.nIndex = 1, .nStatus = STATUS_CHARA_VAR, .nOp = STATUS_OP_SET,
                                      .nValueKind = 1, .nLow = c.a, .nHigh = c.b}));
    const std::int64_t lo = c.a < c.b ? c.a : c.b;
    const std::int64_t hi = c.a < c.b ? c.b : c.a;
    // The smaller bound is the base, so the span is at least 1 and the remainder is always
    // defined: -5..5 has 11 values and 3..3 only one.
    const std::int64_t v = lo + r % (hi - lo + 1);
    // The drawn number is not limited itself, but storing it in the character variable is, so a
    // draw near INT_MIN arrives as -999999.
    EXPECT_EQ(self.m_Vars.At(1), v < -999999 ? -999999 : v > 999999 ? 999999 : v) << c.a << ".." << c.b;
  }
}

// As a flow command it acts in every sub-step of its time: "＋" 1 for 0.1 s at N = 2 adds 12.
class StatusFlowTest : public flowtest::FlowTest {};

// Runs the command through a flow instead of calling it directly, to show that it repeats for as
// long as its time lasts and does not act just once.
TEST_F(StatusFlowTest, ActsInEverySubStepOfItsTime) {
  UseStage({}, 40, 30, 2);
  // The expected 12 holds only for 2 sub-steps per step (6 steps of 2), so the test stops here if
  // the stage was set up differently.
  ASSERT_EQ(SubSteps(), 2);
  cChara& chara = AddChara();
  // This fixture does not share the setup of StatusTest, so the variables have to be given their
  // size here before the flow writes to entry 5.
  chara.m_Vars.assign(kCharaVarCount, 0);
  // The raw parameters follow the order used by MakeOp: variable 5 of the character itself, ADD,
  // value kind 0 with the constant 1. Each execution therefore adds exactly 1, and the final
  // number counts the executions.
  const flowtest::Cmd add = flowtest::Cmd(CMD_STATUS).time(1).params(
      {0, 0, 5, COND_SUBJECT_SELF, STATUS_CHARA_VAR, STATUS_OP_ADD, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  RunFlow(chara, flowtest::Flow(FLOW_TRIGGER_NONE).cmds({add}), 20);
  EXPECT_EQ(chara.m_Vars.At(5), 12);
}

}  // namespace
