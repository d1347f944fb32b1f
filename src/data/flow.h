// Flows: the event scripts of a character. A flow has a trigger, start conditions, key-input
// conditions and the commands it runs one after another once it has started.
//
// File form of a flow, after the record part (8 one-byte fields, no text):
//   int32 count of conditions, then the conditions
//   int32 count of key conditions, then the key conditions
//   int32 count of commands, then the commands
// File form of a key condition, after the record part (5 fields, 7 bytes, no text):
//   int32 n (19 when written here), then n bytes, one per key
#pragma once
#include "base/checked_array.h"
#include "data/command.h"
#include "data/condition.h"
#include "data/record.h"

// Triggers.
enum {
  FLOW_TRIGGER_ALWAYS = 0,          // "常時"
  FLOW_TRIGGER_DAMAGE = 1,          // "ダメージを受けた時"
  FLOW_TRIGGER_IMPACT = 2,          // "衝撃を受けた時"
  FLOW_TRIGGER_DEATH = 3,           // "死亡した時"
  FLOW_TRIGGER_HIT_CHARA = 4,       // "キャラに当たった時"
  FLOW_TRIGGER_HIT_BLOCKCHARA = 5,  // "ブロックキャラに当たった時"
  FLOW_TRIGGER_ON_BLOCKCHARA = 6,   // "ブロックキャラに乗っている時"
  FLOW_TRIGGER_HIT_SHOT = 7,        // "ショットに当たった時"
  FLOW_TRIGGER_HIT_ITEM = 8,        // "アイテムに当たった時"
  FLOW_TRIGGER_HIT_BLOCK = 9,       // "ブロックに当たった時"
  FLOW_TRIGGER_BLOCK_SIDES = 10,    // "自分の左右にブロックが当たった時"
  FLOW_TRIGGER_BLOCK_LEFT = 11,     // "自分の左にブロックが当たった時"
  FLOW_TRIGGER_BLOCK_RIGHT = 12,    // "自分の右にブロックが当たった時"
  FLOW_TRIGGER_BLOCK_VERT = 13,     // "自分の上下にブロックが当たった時"
  FLOW_TRIGGER_BLOCK_TOP = 14,      // "自分の上にブロックが当たった時"
  FLOW_TRIGGER_BLOCK_BOTTOM = 15,   // "自分の下にブロックが当たった時"
  FLOW_TRIGGER_RIDDEN_PLAYER = 16,  // "主人公に乗られている時"
  FLOW_TRIGGER_RIDDEN_CHARA = 17,   // "キャラに乗られている時"
  FLOW_TRIGGER_BEFORE_STAGE = 18,   // "ステージ開始前"
  FLOW_TRIGGER_NONE = 19,           // "なし（フローの操作コマンドで実行）"
};

// Keys of a key condition: entries 0 to 9 test the direction word (0 none, 1 to 8 left, right,
// up, down, up-left, down-left, up-right, down-right, 9 any), entries 10 to 18 the button word
// (10 none, 11 to 18 the bits 1 to 128).
inline constexpr int kKeyCondKeyCount = 19;
// Key states.
enum { KEYCOND_ANY = 0, KEYCOND_PRESSED = 1, KEYCOND_RELEASED = 2 };  // "--", "押", "離"

class cKeyCondData : public cRecord {
 public:
  // Cleared, 19 keys "--".
  cKeyCondData();
  void SetVersionLayout(int nVersion) override;
  // The generic load and the key array; an array shorter than 19 keys is padded with "--", a
  // longer one is kept.
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  unsigned char m_nMirror = 0;      // 1: the keys are written for facing right
  short m_nMinTime = 0;             // a pressed key counts after this many frames held
  short m_nMaxTime = 0;             // and up to this many
  signed char m_bAnyTime = 0;       // a held key counts whatever its time
  signed char m_nCombination = 0;   // 0 every key, 1 at least one, 2 exactly one

  cArray<unsigned char> m_Keys;     // KEYCOND_* per key
};

class cFlowData : public cRecord {
 public:
  // Cleared (key allowance 0).
  cFlowData();
  void SetVersionLayout(int nVersion) override;
  // The generic load, the three tables, the trigger migrations of older versions, Validate.
  void Load(cRecordReader& r) override;
  // Validate, the generic save, the three tables.
  void Save(cRecordWriter& w) override;
  void ValidateRecord() override { Validate(); }
  void DescribeTables(cRecordVisitor& v) override;

  // Validate of every command.
  void Validate();
  // ValidateRefs of every command.
  void ValidateRefs();

  signed char m_nID = 0;            // 0 "-", 1 to 26 "A" to "Z"
  signed char m_nLetter = 0;        // 0 "-", 1 to 26 "a" to "z"
  signed char m_bRemove = 0;        // removed when its list loads outside test play
  signed char m_nCondMode = 0;      // COND_MODE_*
  signed char m_bCondOnce = 0;      // conditions that held once count as held
  signed char m_nTrigger = 0;       // FLOW_TRIGGER_*
  signed char m_nKeyAllowance = 0;  // steps back a key condition's match may reach
  signed char m_bKeyLevel = 0;      // key conditions count on every frame they hold

  cConditionList m_Conditions;
  cArray<cKeyCondData> m_KeyConds;  // in input order, the last the most recent
  cArray<cCommandData> m_Commands;
};

// A flow as a flow list is filled with before its load: cleared, key allowance 3.
cFlowData NewListFlow();

// Reads a flow table: an int32 count n, then the list emptied, filled with n NewListFlow() and each
// loaded in order.
void ReadFlowList(cArray<cFlowData>& list, cRecordReader& r);
// Writes an int32 count, then each flow.
void SaveFlowList(cRecordWriter& w, cArray<cFlowData>& list);
// Reads a key-condition table the same way (fresh key conditions: cleared, 19 keys).
void ReadKeyCondList(cArray<cKeyCondData>& list, cRecordReader& r);

// Removes every flow whose remove mark is set; the others keep their order.
void RemoveFlaggedFlows(cArray<cFlowData>& list);
// Whether a load removes marked flows: not started by the editor (test play) and the system data
// does not keep them.
bool RemovesFlaggedFlows();
