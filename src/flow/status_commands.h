// The status operation (kind 22, also an item command) and the status condition (start-condition
// kind 4): both work on a character's statuses, the system values (time, scroll speeds, score,
// lives) and the common and stage variables, with a right-hand value from a constant, a random
// number, another status or a variable. Also the shared arithmetic in three widths.
#pragma once

class cCharaBase;
class cCommandData;
class cCondition;

// Operations of the status operation.
enum : int {
  STATUS_OP_SET = 0,      // "＝"
  STATUS_OP_ADD = 1,      // "＋"
  STATUS_OP_SUB = 2,      // "－"
  STATUS_OP_MUL = 3,      // "×"
  STATUS_OP_DIV = 4,      // "÷"
  STATUS_OP_MOD = 5,      // "÷ X の余り"
  STATUS_OP_PERCENT = 6,  // "X ％"
};

// Character statuses (index) of both operations.
enum : int {
  STATUS_CHARA_VAR = 0,     // "キャラ変数"
  STATUS_HP = 1,            // "HP"
  STATUS_SP = 2,            // "SP"
  STATUS_MAX_HP = 3,        // "最大HP"
  STATUS_MAX_SP = 4,        // "最大SP"
  STATUS_CHARA_ID = 5,      // "キャラID"
  STATUS_Z = 6,             // "Z座標"
  STATUS_MARK = 7,          // "マーク番号"
  STATUS_SIGHT = 8,         // "視界範囲(hbl)"
  STATUS_POWER = 9,         // "体当たりの威力"
  STATUS_IMPACT = 10,       // "体当たりの衝撃"
  STATUS_DEFENCE = 11,      // "防御力"
  STATUS_RESIST = 12,       // "衝撃耐性"
  STATUS_STOP = 13,         // "止まりやすさ"
  STATUS_SCORE_GIVEN = 14,  // "獲得スコア"
};

// System values (index) of the subject "システム".
enum : int {
  SYSTEM_TIME = 0,      // "時間"
  SYSTEM_SCROLL_X = 1,  // "横スクロール速度"
  SYSTEM_SCROLL_Y = 2,  // "縦スクロール速度"
  SYSTEM_SCORE = 3,     // "スコア"
  SYSTEM_LIVES = 4,     // "残り人数"
};

// Kind 22 on a character (the item command of the same kind too); the result is not used.
int CmdStatusOperation(cCharaBase* pChara, const cCommandData& command);
// 1 when the status condition holds for the subject character of its owner (may be null). The
// right-hand value is stored into the condition's value field before comparing.
int TestStatusCondition(cCondition& c, cCharaBase* pChara);

// base x percent x 0.01, rounded half away from zero; the product is taken in 64 bits and the
// result saturates to the int range.
int PercentOf(int nBase, int nPercent);
int PercentOfByte(signed char nBase, int nPercent);
int PercentOfShort(short nBase, int nPercent);

// *p op a, computed in 64 bits, then *p limited to nMin..nMax; the result is the value before the
// limit (saturated to the int range). Division and remainder by 0 leave *p; unknown ops leave it.
int ApplyOperation(int* p, int a, int nOp, int nMin, int nMax);
int ApplyOperationByte(signed char* p, signed char a, int nOp, int nMin, int nMax);
int ApplyOperationShort(short* p, short a, int nOp, int nMin, int nMax);

// The comparisons of the low byte or the low 16 bits, as signed values.
int CompareBytes(int a, int b, int nKind);
int CompareShorts(int a, int b, int nKind);
// A field against the condition's value; with its percent flag against that value as a percentage
// of nBase, limited to nMin..nMax.
int CompareWithPercent(int nField, int nBase, const cCondition& c, int nMin, int nMax);
int CompareShortWithPercent(short nField, short nBase, const cCondition& c, int nMin, int nMax);

void ClampInt(int* p, int nMin, int nMax);
void ClampByte(signed char* p, int nMin, int nMax);
