/*
 * Tests status conditions and carries out status operations on variables, system values and
 * character values. Both entry points first gather the right-hand side into a VALUESOURCE and
 * resolve it with RightValue, then pick the left side: a variable table, a system value or a
 * character. Arithmetic runs in 64 bits and is clamped to the field's range before it is stored.
 * HP and SP operations are handed to the character as differences, and changes to scroll speed,
 * sight and stop factor also refresh what is derived from them. When a needed subject or table is
 * missing, a condition fails and an operation changes nothing.
 */
#include "flow/status_commands.h"

#include <climits>
#include <cstdint>

#include "base/checked_array.h"
#include "base/numeric.h"
#include "data/command.h"
#include "data/condition.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "objects/chara_base.h"
#include "objects/key_conditions.h"
#include "platform/core/crt_random.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

namespace {

// Upper bound of variables, HP, SP, their maxima, power, defence and scores. Variables, power and
// the score given may also go down to the negative of it; the others stop at 0.
inline constexpr int kValueMax = 999999;
inline constexpr int kTimeMax = 999;
// Applies in both directions, so the scroll speed runs from -480 to 480.
inline constexpr int kScrollSpeedMax = 480;
inline constexpr int kLivesMax = 99;

// Value kinds of the right-hand side.
enum : int { VALUE_CONSTANT = 0, VALUE_RANDOM = 1, VALUE_STATUS = 2, VALUE_VARIABLE = 3 };
// Left kinds.
enum : int { LEFT_STATUS = 0, LEFT_VARIABLE = 1 };
// Calculation modes of HP and SP.
enum : int { HPMODE_PLAIN = 0, HPMODE_OF_MAX = 1, HPMODE_OF_CURRENT = 2 };

// Where a right-hand value comes from.
struct VALUESOURCE {
  // The kind decides which fields below count: the constant; the low and high bound; subject and
  // status, with the index for a character variable; or scope and index for a common or stage
  // variable.
  int nKind = 0;
  int nConstant = 0;
  int nLow = 0;
  int nHigh = 0;
  int nSubject = 0;
  int nStatus = 0;
  int nScope = 0;
  int nIndex = 0;
};

// With nMin not above nMax and both being ints, the result fits an int, so callers can narrow it
// without loss.
std::int64_t ClampWide(std::int64_t v, int nMin, int nMax) {
  if (v < nMin) v = nMin;
  if (v > nMax) v = nMax;
  return v;
}

// 2.5 gives 3 and -2.5 gives -3: half is added away from zero and the fraction is then cut off.
int RoundHalfAway(double d) {
  const double r = d < 0 ? d - 0.5 : d + 0.5;
  // Tested before the truncation, which has no defined result outside the int range.
  if (r >= 2147483648.0) return INT_MAX;
  if (r <= -2147483649.0) return INT_MIN;
  return TruncToInt(r);
}

// One operation on a value widened to 64 bits; fnPercent gives op 6 in the field's width.
template <class F>
std::int64_t Operate(std::int64_t v, std::int64_t a, int nOp, F&& fnPercent) {
  // Both operands come from values of at most 32 bits, so sum, difference and product fit in 64
  // bits and the clamp afterwards sees the true result.
  switch (nOp) {
    case STATUS_OP_SET: return a;
    case STATUS_OP_ADD: return v + a;
    case STATUS_OP_SUB: return v - a;
    case STATUS_OP_MUL: return v * a;
    // A zero divisor leaves the value unchanged, here and for the remainder. Division cuts toward
    // zero, so -7 / 2 is -3, and the remainder takes the sign of the value, so -7 % 3 is -1.
    case STATUS_OP_DIV: return a != 0 ? v / a : v;
    case STATUS_OP_MOD: return a != 0 ? v % a : v;
    case STATUS_OP_PERCENT: return fnPercent();
    default: return v;
  }
}

// Parameters past the end of the list read as 0, which for most settings selects the first kind or
// switches a flag off.
int Param(const cCommandData& command, int i) {
  return i < static_cast<int>(command.m_Params.size()) ? command.m_Params[static_cast<std::size_t>(i)] : 0;
}

// A slot of a checked table: a bad index reports and gives entry 0; an empty table reports and
// gives none.
int* Slot(cArray<int>& table, int nIndex) {
  if (table.empty()) {
    ReportContainerFault('V', nIndex, 0, static_cast<int>(sizeof(int)));
    return nullptr;
  }
  // The pointer leads into the table itself, so writing through it changes the variable; after a
  // bad index that is entry 0.
  return &table.At(nIndex);
}

// An empty table reads as 0 after its report.
int ReadSlot(cArray<int>& table, int nIndex) {
  const int* p = Slot(table, nIndex);
  return p ? *p : 0;
}

// The common (0) or stage (1) variables; null for another kind or without a stage scene.
cArray<int>* VariableTable(int nScope) {
  if (nScope == 0) return &g_LiveProgress.m_Variable;
  if (nScope == 1) {
    if (cStageScene* pScene = StageScene()) return &pScene->m_StageVars;
  }
  return nullptr;
}

cCharaBase* SubjectOf(cCharaBase* pChara, int nSubject) {
  // The result can also be null for a valid subject, when the character has no target, so callers
  // must test it.
  if (!pChara) return nullptr;
  if (nSubject == COND_SUBJECT_SELF) return pChara;
  if (nSubject == COND_SUBJECT_TARGET) return pChara->m_pTarget;
  return nullptr;
}

int TimeValue() {
  const cStageScene* pScene = StageScene();
  // As a right-hand value the time is 0 without a scene and on a stage without a time limit.
  return pScene && !pScene->m_bNoTimeLimit ? pScene->m_nTimeLimit : 0;
}

int SystemValue(int nIndex) {
  switch (nIndex) {
    case SYSTEM_TIME: return TimeValue();
    case SYSTEM_SCROLL_X: return g_StageData.m_nAutoScrollX;
    case SYSTEM_SCROLL_Y: return g_StageData.m_nAutoScrollY;
    case SYSTEM_SCORE: return g_LiveProgress.m_nStageScore;
    case SYSTEM_LIVES:
      // The marker for unlimited lives is not a count, so it reads as 0 instead of entering the
      // arithmetic.
      return g_LiveProgress.m_nLives == cProgressData::kUnlimitedLives ? 0 : g_LiveProgress.m_nLives;
    default: return 0;
  }
}

// A status of a character as a right-hand value; false for the sight of a computer-side one.
// Reading the stop factor recomputes the friction.
bool CharaValue(cCharaBase& s, int nStatus, int nVarIndex, int& nValue) {
  const cCharaData& d = s.m_Data;
  switch (nStatus) {
    case STATUS_CHARA_VAR: nValue = ReadSlot(s.m_Vars, nVarIndex); break;
    case STATUS_HP: nValue = s.m_nHP; break;
    case STATUS_SP: nValue = s.m_nSP; break;
    case STATUS_MAX_HP: nValue = d.m_nMaxHP; break;
    case STATUS_MAX_SP: nValue = d.m_nMaxSP; break;
    case STATUS_CHARA_ID: nValue = d.m_nCharaID; break;
    case STATUS_Z: nValue = d.m_nZOrder; break;
    case STATUS_MARK: nValue = d.m_nMarkNumber; break;
    case STATUS_SIGHT:
      // Sight can be read only for faction 0. The false result makes the whole condition fail or
      // the operation stop.
      if (s.m_nFaction != 0) return false;
      nValue = d.m_nSightRange;
      break;
    case STATUS_POWER: nValue = d.m_nContactPower; break;
    case STATUS_IMPACT: nValue = d.m_nContactImpact; break;
    case STATUS_DEFENCE: nValue = d.m_nDefence; break;
    case STATUS_RESIST: nValue = d.m_nImpactResist; break;
    case STATUS_STOP:
      s.m_dFriction = CalcFriction(d.m_nStopFactor);
      nValue = d.m_nStopFactor;
      break;
    case STATUS_SCORE_GIVEN: nValue = d.m_nScore; break;
    // An unlisted status counts as 0 and is still a valid value.
    default: nValue = 0; break;
  }
  return true;
}

// rand() % (b - a + 1) + a of the condition; b = a - 1 gives a (the generator still advances).
int ConditionRandom(int a, int b) {
  const std::int64_t r = plat::rand();
  // Widened before subtracting, because the span of two ints can exceed 32 bits. Bounds 3 and 5
  // give a span of 3, and r % 3 + 3 lies in 3 to 5. A span of 0 is caught next, as it cannot
  // divide.
  const std::int64_t nSpan = std::int64_t{b} - a + 1;
  if (nSpan == 0) return a;
  return SaturateToInt(r % nSpan + a);
}

// min + rand() % (max - min + 1) of the operation, with the smaller and the larger bound.
int OperationRandom(int a, int b) {
  // Sorting the bounds keeps the span at 1 or more, so the remainder needs no zero test. Bounds 5
  // and 1 give 1 to 5, the same as 1 and 5.
  const std::int64_t nMin = a < b ? a : b;
  const std::int64_t nMax = a < b ? b : a;
  const std::int64_t r = plat::rand();
  return static_cast<int>(nMin + r % (nMax - nMin + 1));
}

// The right-hand value; false when its subject is missing or may not be read.
template <class FRandom>
bool RightValue(const VALUESOURCE& v, cCharaBase* pChara, int& nValue, FRandom&& fnRandom) {
  switch (v.nKind) {
    case VALUE_CONSTANT: nValue = v.nConstant; return true;
    case VALUE_RANDOM: nValue = fnRandom(v.nLow, v.nHigh); return true;
    case VALUE_STATUS: {
      // System values need no character, so they are resolved before the subject lookup and work
      // with a null pChara.
      if (v.nSubject == COND_SUBJECT_SYSTEM) {
        nValue = SystemValue(v.nStatus);
        return true;
      }
      cCharaBase* pSubject = SubjectOf(pChara, v.nSubject);
      return pSubject && CharaValue(*pSubject, v.nStatus, v.nIndex, nValue);
    }
    case VALUE_VARIABLE: {
      cArray<int>* pTable = VariableTable(v.nScope);
      // An unknown scope, or stage variables without a stage scene, give no value at all; a bad
      // index in an existing table still gives one.
      if (!pTable) return false;
      nValue = ReadSlot(*pTable, v.nIndex);
      return true;
    }
    default: nValue = 0; return true;
  }
}

// ---- The condition.

int TestSystemStatus(const cCondition& c, int nRight) {
  switch (c.m_nStatus) {
    case SYSTEM_TIME: {
      const cStageScene* pScene = StageScene();
      return pScene ? CompareByKind(pScene->m_nTimeLimit, nRight, c.m_nCompare) : 0;
    }
    case SYSTEM_SCROLL_X: return CompareByKind(g_StageData.m_nAutoScrollX, nRight, c.m_nCompare);
    case SYSTEM_SCROLL_Y: return CompareByKind(g_StageData.m_nAutoScrollY, nRight, c.m_nCompare);
    case SYSTEM_SCORE: return CompareByKind(g_LiveProgress.m_nStageScore, nRight, c.m_nCompare);
    case SYSTEM_LIVES:
      // With unlimited lives the condition fails for each kind of comparison, even "greater than".
      if (g_LiveProgress.m_nLives == cProgressData::kUnlimitedLives) return 0;
      return CompareByKind(g_LiveProgress.m_nLives, nRight, c.m_nCompare);
    default: return 0;
  }
}

// nRight is R, or 0 under the percent flag; HP, SP, stop and score given take the percentage.
int TestCharaStatus(const cCondition& c, cCharaBase& s, int nRight) {
  const cCharaData& d = s.m_Data;
  const int k = c.m_nCompare;
  switch (c.m_nStatus) {
    // The percentage is taken from the maximum: with a maximum of 200 and a value of 50 the HP is
    // compared with 100. These calls read the value from the condition itself, not from nRight.
    case STATUS_HP: return CompareWithPercent(s.m_nHP, d.m_nMaxHP, c, 0, kValueMax);
    case STATUS_SP: return CompareWithPercent(s.m_nSP, d.m_nMaxSP, c, 0, kValueMax);
    case STATUS_CHARA_VAR: return CompareByKind(ReadSlot(s.m_Vars, c.m_nIndex), nRight, k);
    case STATUS_MAX_HP: return CompareByKind(d.m_nMaxHP, nRight, k);
    case STATUS_MAX_SP: return CompareByKind(d.m_nMaxSP, nRight, k);
    case STATUS_POWER: return CompareByKind(d.m_nContactPower, nRight, k);
    case STATUS_DEFENCE: return CompareByKind(d.m_nDefence, nRight, k);
    // The byte and 16-bit fields are compared in their own width, so the right side is cut as
    // well.
    case STATUS_CHARA_ID: return CompareBytes(d.m_nCharaID, nRight, k);
    case STATUS_Z: return CompareBytes(d.m_nZOrder, nRight, k);
    case STATUS_SIGHT: return CompareBytes(d.m_nSightRange, nRight, k);
    case STATUS_IMPACT: return CompareBytes(d.m_nContactImpact, nRight, k);
    case STATUS_RESIST: return CompareBytes(d.m_nImpactResist, nRight, k);
    case STATUS_MARK: return CompareShorts(d.m_nMarkNumber, nRight, k);
    case STATUS_STOP: return CompareShortWithPercent(d.m_nStopFactor, 0, c, 0, 200);
    case STATUS_SCORE_GIVEN: return CompareWithPercent(d.m_nScore, 0, c, 0, kValueMax);
    // An unlisted character status counts as met, whereas an unlisted system status fails.
    default: return 1;
  }
}

// ---- The operation.

struct OPERATION {
  int nLeftKind = 0;
  int nScope = 0;
  int nIndex = 0;
  int nSubject = 0;
  int nStatus = 0;
  int nOp = 0;
  VALUESOURCE value;
  int bPercent = 0;
  int nHpMode = 0;
  int bGauge = 0;
  int bNotInvincible = 0;
};

// Parameters 0 to 5 describe the left side and the operator, 6 to 13 the right side, and 14 to 17
// the modifiers. The numbers are the layout of the stored command, so they must not be rearranged.
OPERATION ReadOperation(const cCommandData& command) {
  OPERATION o;
  o.nLeftKind = Param(command, 0);
  o.nScope = Param(command, 1);
  o.nIndex = Param(command, 2);
  o.nSubject = Param(command, 3);
  o.nStatus = Param(command, 4);
  o.nOp = Param(command, 5);
  o.value.nKind = Param(command, 6);
  o.value.nConstant = Param(command, 7);
  o.value.nLow = Param(command, 8);
  o.value.nHigh = Param(command, 9);
  o.value.nScope = Param(command, 10);
  o.value.nIndex = Param(command, 11);
  o.value.nSubject = Param(command, 12);
  o.value.nStatus = Param(command, 13);
  o.bPercent = Param(command, 14);
  o.nHpMode = Param(command, 15);
  o.bGauge = Param(command, 16);
  o.bNotInvincible = Param(command, 17);
  return o;
}

// A 32-bit field: R as a percentage of its current value when asked, then the operation.
void OperateInt(int& field, int nRight, const OPERATION& o, int nMin, int nMax) {
  // The percentage replaces the right side before the operator is applied: a field of 200 with 10
  // percent and "add" becomes 200 + 20 = 220.
  if (o.bPercent) nRight = PercentOf(field, nRight);
  ApplyOperation(&field, nRight, o.nOp, nMin, nMax);
}

// A byte field: R cut to a signed byte; the percentage of the current value again taken as a byte.
void OperateByte(signed char& field, int nRight, const OPERATION& o, int nMin, int nMax) {
  // The cut comes before the percentage and the operator: 300 enters as 44.
  signed char a = static_cast<signed char>(nRight);
  if (o.bPercent) a = static_cast<signed char>(PercentOfByte(field, a));
  ApplyOperationByte(&field, a, o.nOp, nMin, nMax);
}

// A 16-bit field: R cut to 16 bits, the percentage of the current value likewise.
void OperateShort(short& field, int nRight, const OPERATION& o, int nMin, int nMax) {
  short a = static_cast<short>(nRight);
  // The base is the field's value before the operation; the result is cut to 16 bits again before
  // it is applied.
  if (o.bPercent) a = static_cast<short>(PercentOfShort(field, a));
  ApplyOperationShort(&field, a, o.nOp, nMin, nMax);
}

void OperateVariable(const OPERATION& o, int nRight) {
  cArray<int>* pTable = VariableTable(o.nScope);
  if (!pTable) return;
  // Without a slot, as in an empty table, nothing is written.
  if (int* p = Slot(*pTable, o.nIndex)) OperateInt(*p, nRight, o, -kValueMax, kValueMax);
}

void OperateSystem(const OPERATION& o, int nRight) {
  switch (o.nStatus) {
    case SYSTEM_TIME:
      if (cStageScene* pScene = StageScene()) OperateInt(pScene->m_nTimeLimit, nRight, o, 0, kTimeMax);
      break;
    case SYSTEM_SCROLL_X:
      OperateInt(g_StageData.m_nAutoScrollX, nRight, o, -kScrollSpeedMax, kScrollSpeedMax);
      // The stage data holds the number, but the scene's axis is told separately through SetSpeed.
      // Without a scene the data alone changes.
      if (g_pStageScene) g_pStageScene->m_AxisX.SetSpeed(g_StageData.m_nScrollModeX, g_StageData.m_nAutoScrollX);
      break;
    case SYSTEM_SCROLL_Y:
      OperateInt(g_StageData.m_nAutoScrollY, nRight, o, -kScrollSpeedMax, kScrollSpeedMax);
      if (g_pStageScene) g_pStageScene->m_AxisY.SetSpeed(g_StageData.m_nScrollModeY, g_StageData.m_nAutoScrollY);
      break;
    case SYSTEM_SCORE: OperateInt(g_LiveProgress.m_nStageScore, nRight, o, 0, kValueMax); break;
    case SYSTEM_LIVES:
      // Arithmetic on the marker would turn unlimited lives into an ordinary count, so it is left
      // alone.
      if (g_LiveProgress.m_nLives != cProgressData::kUnlimitedLives) {
        OperateInt(g_LiveProgress.m_nLives, nRight, o, 0, kLivesMax);
      }
      break;
    default: break;
  }
}

// HP or SP by the calculation mode: the new value worked out on a copy, handed over as a change.
template <class FChange>
void OperateGauge(int nCurrent, int nMax, int nRight, const OPERATION& o, FChange&& fnChange) {
  if (o.nHpMode != HPMODE_PLAIN && o.nHpMode != HPMODE_OF_MAX && o.nHpMode != HPMODE_OF_CURRENT) {
    // An unknown mode still calls the change function, with a difference of 0.
    fnChange(0);
    return;
  }
  if (o.nHpMode == HPMODE_OF_MAX) nRight = PercentOf(nMax, nRight);
  if (o.nHpMode == HPMODE_OF_CURRENT) nRight = PercentOf(nCurrent, nRight);
  // Example: HP 50 of 200, mode "of maximum", add 10: the right side becomes 20, the copy 70 and
  // the change 20. The copy is limited to 0 to 999999 here, not to the maximum.
  int h = nCurrent;
  ApplyOperation(&h, nRight, o.nOp, 0, kValueMax);
  fnChange(SaturateToInt(std::int64_t{h} - nCurrent));
}

// An HP of 0 or less on another character than the one running the command asks the stage to
// test every HP.
void CheckOtherHp(const cCharaBase& s, const cCharaBase* pChara) {
  // The check only raises a flag on the scene; no character is removed or changed at this point.
  if (&s != pChara && s.m_nHP <= 0 && g_pStageScene) g_pStageScene->m_bCheckHp = 1;
}

void OperateChara(const OPERATION& o, cCharaBase& s, const cCharaBase* pChara, int nRight) {
  cCharaData& d = s.m_Data;
  switch (o.nStatus) {
    case STATUS_CHARA_VAR:
      if (int* p = Slot(s.m_Vars, o.nIndex)) OperateInt(*p, nRight, o, -kValueMax, kValueMax);
      break;
    case STATUS_HP:
      // The HP is not written here but passed to ChangeHP as a difference. The check after it must
      // stay behind the change, since it reads the new HP.
      OperateGauge(s.m_nHP, d.m_nMaxHP, nRight, o, [&](int nDelta) { s.ChangeHP(nDelta, 1, o.bGauge); });
      CheckOtherHp(s, pChara);
      break;
    case STATUS_SP:
      OperateGauge(s.m_nSP, d.m_nMaxSP, nRight, o, [&](int nDelta) { s.ChangeSP(nDelta, o.bGauge); });
      break;
    case STATUS_MAX_HP:
      OperateInt(d.m_nMaxHP, nRight, o, 0, kValueMax);
      // A lowered maximum pulls the current HP down with it: HP 80 under a new maximum of 60
      // becomes 60. A raised maximum leaves the HP alone. A maximum of 0 brings the HP to 0, which
      // is why the HP check follows.
      if (s.m_nHP > d.m_nMaxHP) s.m_nHP = d.m_nMaxHP;
      CheckOtherHp(s, pChara);
      break;
    case STATUS_MAX_SP:
      OperateInt(d.m_nMaxSP, nRight, o, 0, kValueMax);
      if (s.m_nSP > d.m_nMaxSP) s.m_nSP = d.m_nMaxSP;
      break;
    case STATUS_CHARA_ID: OperateByte(d.m_nCharaID, nRight, o, 0, 99); break;
    case STATUS_Z: OperateByte(d.m_nZOrder, nRight, o, 0, 7); break;
    case STATUS_IMPACT: OperateByte(d.m_nContactImpact, nRight, o, -20, 20); break;
    case STATUS_RESIST: OperateByte(d.m_nImpactResist, nRight, o, 0, 20); break;
    case STATUS_MARK: OperateShort(d.m_nMarkNumber, nRight, o, 0, 119); break;
    case STATUS_SIGHT:
      // Characters of another faction have no sight to change, matching the read in CharaValue.
      if (s.m_nFaction != 0) break;
      OperateByte(d.m_nSightRange, nRight, o, 0, 40);
      // The sight in use is derived from the range, so it is recomputed after the change and
      // before the darkness is built anew.
      s.m_nSight = CalcSight(d.m_nSightRange);
      if (cStageScene* pScene = StageScene()) pScene->CreateDarkness();
      break;
    case STATUS_POWER: OperateInt(d.m_nContactPower, nRight, o, -kValueMax, kValueMax); break;
    case STATUS_DEFENCE: OperateInt(d.m_nDefence, nRight, o, 0, kValueMax); break;
    case STATUS_SCORE_GIVEN: OperateInt(d.m_nScore, nRight, o, -kValueMax, kValueMax); break;
    case STATUS_STOP:
      OperateShort(d.m_nStopFactor, nRight, o, 0, 200);
      // The friction is derived from the stop factor and has to be renewed with it, or the two
      // would disagree.
      s.m_dFriction = CalcFriction(d.m_nStopFactor);
      break;
    default: break;
  }
}

}  // namespace

// ---- Arithmetic.

int PercentOf(int nBase, int nPercent) {
  // The product is taken in 64 bits before the conversion to double. 25 percent of 50 is 12.5 and
  // gives 13.
  return RoundHalfAway(static_cast<double>(std::int64_t{nBase} * nPercent) * kPoint01);
}
// The narrow forms return a full int: 200 percent of the byte 100 is 200. Cutting it back to the
// field's width is left to the caller.
int PercentOfByte(signed char nBase, int nPercent) { return PercentOf(nBase, nPercent); }
int PercentOfShort(short nBase, int nPercent) { return PercentOf(nBase, nPercent); }

// Stores the clamped value but returns the result before clamping, saturated to an int. With 95,
// add 10 and a maximum of 99, the field gets 99 and the return value is 105.
int ApplyOperation(int* p, int a, int nOp, int nMin, int nMax) {
  const std::int64_t v = Operate(*p, a, nOp, [&] { return PercentOf(*p, a); });
  *p = static_cast<int>(ClampWide(v, nMin, nMax));
  return SaturateToInt(v);
}

// The result is first limited to the byte range and then to the given bounds, so the narrowing
// cannot wrap: 100 x 2 = 200 becomes 127 and, with a maximum of 99, is stored as 99. The return
// value is still 200.
int ApplyOperationByte(signed char* p, signed char a, int nOp, int nMin, int nMax) {
  const std::int64_t v = Operate(*p, a, nOp, [&] { return PercentOfByte(*p, a); });
  *p = static_cast<signed char>(ClampWide(ClampWide(v, SCHAR_MIN, SCHAR_MAX), nMin, nMax));
  return SaturateToInt(v);
}

// Works like the byte form with 16-bit limits: 30000 + 10000 becomes 32767 before the bounds
// apply, and 40000 is returned.
int ApplyOperationShort(short* p, short a, int nOp, int nMin, int nMax) {
  const std::int64_t v = Operate(*p, a, nOp, [&] { return PercentOfShort(*p, a); });
  *p = static_cast<short>(ClampWide(ClampWide(v, SHRT_MIN, SHRT_MAX), nMin, nMax));
  return SaturateToInt(v);
}

// Both sides wrap to a signed byte before comparing, so a right side of 200 is compared as -56.
int CompareBytes(int a, int b, int nKind) {
  return CompareByKind(static_cast<signed char>(a), static_cast<signed char>(b), nKind);
}

int CompareShorts(int a, int b, int nKind) {
  return CompareByKind(static_cast<short>(a), static_cast<short>(b), nKind);
}

// The right side is read from the condition, so TestStatusCondition must have stored the resolved
// value there first. The bounds apply to a percentage only; a plain value is compared unclamped.
int CompareWithPercent(int nField, int nBase, const cCondition& c, int nMin, int nMax) {
  int nRight = c.m_nValue;
  if (c.m_bPercent) {
    nRight = PercentOf(nBase, nRight);
    ClampInt(&nRight, nMin, nMax);
  }
  return CompareByKind(nField, nRight, c.m_nCompare);
}

int CompareShortWithPercent(short nField, short nBase, const cCondition& c, int nMin, int nMax) {
  int nRight = c.m_nValue;
  if (c.m_bPercent) {
    // The percentage is worked out and clamped as an int; only the comparison below cuts it to 16
    // bits.
    nRight = PercentOfShort(nBase, nRight);
    ClampInt(&nRight, nMin, nMax);
  }
  return CompareShorts(nField, nRight, c.m_nCompare);
}

// Both bounds are inclusive, and nMin must not be above nMax.
void ClampInt(int* p, int nMin, int nMax) {
  if (*p < nMin) *p = nMin;
  if (*p > nMax) *p = nMax;
}

// The bounds themselves must fit a signed byte, since they are narrowed when stored.
void ClampByte(signed char* p, int nMin, int nMax) {
  if (*p < nMin) *p = static_cast<signed char>(nMin);
  if (*p > nMax) *p = static_cast<signed char>(nMax);
}

// ---- The two operations.

int TestStatusCondition(cCondition& c, cCharaBase* pChara) {
  VALUESOURCE v;
  v.nKind = c.m_nValueKind;
  v.nConstant = c.m_nValue;
  v.nLow = c.m_nRandomLow;
  v.nHigh = c.m_nRandomHigh;
  v.nSubject = c.m_nValueSubject;
  v.nStatus = c.m_nValueStatus;
  v.nScope = c.m_nValueScope;
  v.nIndex = c.m_nValueIndex;
  int nValue = 0;
  // A value that cannot be resolved makes the condition fail, whichever comparison it asks for.
  if (!RightValue(v, pChara, nValue, ConditionRandom)) return 0;
  // The resolved value is written back into the caller's condition because the percent comparisons
  // read it there. The value kind stays as it was, so a random or variable side is resolved afresh
  // at the next test.
  c.m_nValue = nValue;
  // The comparisons that know no percentage get 0 under the percent flag; this includes variables
  // and system values.
  const int nRight = c.m_bPercent ? 0 : nValue;
  if (c.m_nLeftKind == LEFT_VARIABLE) {
    cArray<int>* pTable = VariableTable(c.m_nVarScope);
    return pTable ? CompareByKind(ReadSlot(*pTable, c.m_nIndex), nRight, c.m_nCompare) : 0;
  }
  if (c.m_nLeftKind != LEFT_STATUS) return 0;
  if (c.m_nSubject == COND_SUBJECT_SYSTEM) return TestSystemStatus(c, nRight);
  cCharaBase* pSubject = SubjectOf(pChara, c.m_nSubject);
  return pSubject ? TestCharaStatus(c, *pSubject, nRight) : 0;
}

int CmdStatusOperation(cCharaBase* pChara, const cCommandData& command) {
  const OPERATION o = ReadOperation(command);
  int nRight = 0;
  // The right side is resolved before the left is looked at, so a random value advances the
  // generator even when the left subject turns out to be missing.
  if (!RightValue(o.value, pChara, nRight, OperationRandom)) return 0;
  if (o.nLeftKind == LEFT_VARIABLE) {
    OperateVariable(o, nRight);
    return 0;
  }
  if (o.nLeftKind != LEFT_STATUS) return 0;
  if (o.nSubject == COND_SUBJECT_SYSTEM) {
    OperateSystem(o, nRight);
    return 0;
  }
  cCharaBase* pSubject = SubjectOf(pChara, o.nSubject);
  if (!pSubject) return 0;
  // The flag spares invincible characters. It is tested after the variable and system branches, so
  // it does not affect those.
  if (o.bNotInvincible && pSubject->m_Data.m_nInvincible != 0) return 0;
  // pChara goes along beside the subject so that the HP check can tell whether the command changed
  // its own character or another one.
  OperateChara(o, *pSubject, pChara, nRight);
  return 0;
}
