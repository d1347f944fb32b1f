// Conditions: one test of the game state (a variable, a status or a state of a character or of the
// game, the distance to the player). Blocks, characters, items and flows each hold a list of them
// with a condition mode and a once flag.
//
// File form: a record with 17 fields (28 bytes) and no text: 36 bytes in all.
#pragma once
#include "base/checked_array.h"
#include "data/record.h"

// Condition kinds.
enum {
  COND_NONE = 0,         // never holds
  COND_COMMON_VAR = 1,   // "コモン変数条件"
  COND_STAGE_VAR = 2,    // "ステージ変数条件"
  COND_CHARA_VAR = 3,    // "キャラ変数条件"
  COND_STATUS = 4,       // "ステータス条件"
  COND_STATUS2 = 5,      // "ステータス条件2"
  COND_STATUS3 = 6,      // "ステータス条件3"
  COND_DISTANCE = 7,     // "距離条件"
};

// Subjects of kinds 4 to 6 (and value subjects of kind 4).
enum { COND_SUBJECT_SELF = 0, COND_SUBJECT_TARGET = 1, COND_SUBJECT_SYSTEM = 2 };

// Comparisons of kinds 1 to 5, with the tested quantity on the left.
enum {
  COND_CMP_EQUAL = 0,    // "である"
  COND_CMP_NOTEQUAL = 1, // "でない"
  COND_CMP_ATLEAST = 2,  // "以上"
  COND_CMP_ATMOST = 3,   // "以下"
  COND_CMP_GREATER = 4,  // "より上"
  COND_CMP_LESS = 5,     // "より下"
};

// Condition modes of a list.
enum { COND_MODE_ALL = 0, COND_MODE_ANY = 1 };

class cCondition : public cRecord {
 public:
  // Every member 0.
  cCondition();
  void SetVersionLayout(int nVersion) override;
  // The generic load, then the migrations of older versions.
  void Load(cRecordReader& r) override;

  signed char m_nKind = 0;
  int m_nValue = 0;          // kinds 1 to 3, kind 4 value kind 0; kind 7: distance in half blocks
  int m_nRandomLow = 0;      // kind 4, value kind 1
  int m_nRandomHigh = 0;
  signed char m_nSubject = 0;      // kinds 4 to 6: COND_SUBJECT_*
  signed char m_nStatus = 0;       // status or state of the subject
  signed char m_nLeftKind = 0;     // kind 4: 0 a status, 1 a variable
  signed char m_nVarScope = 0;     // kind 4, left kind 1: 0 common, 1 stage variables
  short m_nIndex = 0;              // variable number; kind 5: the value compared
  signed char m_nValueKind = 0;    // kind 4: 0 constant, 1 random, 2 status, 3 variable
  signed char m_nValueSubject = 0;
  signed char m_nValueStatus = 0;
  signed char m_nValueScope = 0;
  short m_nValueIndex = 0;
  signed char m_nCompare = 0;      // COND_CMP_*; kind 6: 0 holds, 1 not; kind 7: 0 within, 1 outside
  char m_bPercent = 0;             // kind 4: the right side is a percentage of the subject's maximum
  signed char m_nShape = 0;        // kind 7: 0 "横", 1 "前", 2 "後", 3 "縦", 4 "前Y", 5 "後Y", 6 "円"
};

using cConditionList = cArray<cCondition>;

// Reads a condition list: an int32 count m, then the list emptied, filled with m cleared
// conditions and each loaded in order.
void LoadConditions(cConditionList& list, cRecordReader& r);
// Writes an int32 count, then each condition.
void SaveConditions(cRecordWriter& w, cConditionList& list);

// The comparison of kinds 1 to 5: nLeft against nRight; an unknown comparison is false.
bool CompareCondition(int nCompare, int nLeft, int nRight);

// Combines a list by its mode with fnHolds(const cCondition&) deciding each condition: mode 0
// holds when every condition holds, mode 1 when at least one does, any other mode never. An empty
// list holds under mode 0 only; owners treat every empty list as holding before they ask.
template <class F>
bool CheckConditionList(const cConditionList& list, int nMode, F&& fnHolds) {
  if (nMode == COND_MODE_ALL) {
    for (const cCondition& c : list) {
      if (!fnHolds(c)) return false;
    }
    return true;
  }
  if (nMode == COND_MODE_ANY) {
    for (const cCondition& c : list) {
      if (fnHolds(c)) return true;
    }
  }
  return false;
}
