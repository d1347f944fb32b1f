/*
 * Evaluates short texts such as "v1 = v1 + (2 * 3)" that read and change characters, stage
 * settings and live progress. EvalCode drives it: cReducer replaces parenthesised parts and rand
 * calls by their decimal results, innermost first, then FlatValue splits the flat text into tokens
 * and computes them by precedence. A token made from a field carries its value, range and address,
 * so an assignment can clamp and store directly. Errors set g_bCodeError and give 0; outer parts
 * still run, and EvalCode looks at the flag at the end.
 */
#include "flow/code_eval.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/checked_array.h"
#include "base/logs.h"
#include "base/text_helpers.h"
#include "data/command.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "flow/flow_run.h"
#include "objects/chara_base.h"
#include "platform/core/crt_random.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"
#include "stage/stage_world.h"

// The index is the operator's OP_ value, so this order and the enum must agree. The number is the
// FlatValue pass that computes it: * in pass 0, + in pass 1, = in pass 2.
const CODEOPERATOR g_CodeOperators[kCodeOperatorCount] = {
    {"=", 2}, {"+", 1}, {"-", 1}, {"*", 0}, {"/", 0}, {"%", 0},
};

// The index selects the field in MemberTarget and the width decides how its address is cast, so
// both must match the field. The last two numbers are the range an assignment clamps to; for hp
// and sp MemberToken puts the character's own maximum in place of the 0.
const CODEMEMBER g_CodeMembers[kCodeMemberCount] = {
    {"v1", CODEWIDTH_INT, -999999, 999999},   {"v2", CODEWIDTH_INT, -999999, 999999},
    {"v3", CODEWIDTH_INT, -999999, 999999},   {"v4", CODEWIDTH_INT, -999999, 999999},
    {"v5", CODEWIDTH_INT, -999999, 999999},   {"v6", CODEWIDTH_INT, -999999, 999999},
    {"v7", CODEWIDTH_INT, -999999, 999999},   {"v8", CODEWIDTH_INT, -999999, 999999},
    {"hp", CODEWIDTH_INT, 0, 0},              {"sp", CODEWIDTH_INT, 0, 0},
    {"mhp", CODEWIDTH_INT, 1, 999999},        {"msp", CODEWIDTH_INT, 1, 999999},
    {"cid", CODEWIDTH_BYTE, 0, 99},           {"z", CODEWIDTH_BYTE, 0, 7},
    {"mark", CODEWIDTH_SHORT, 0, 119},        {"sight", CODEWIDTH_BYTE, 0, 40},
    {"power", CODEWIDTH_INT, -999999, 999999}, {"imp", CODEWIDTH_BYTE, -20, 20},
    {"def", CODEWIDTH_INT, 0, 999999},        {"impd", CODEWIDTH_BYTE, 0, 20},
    {"stop", CODEWIDTH_SHORT, 0, 200},        {"getsc", CODEWIDTH_INT, -999999, 999999},
};

const CODESYSTEM g_CodeSystems[kCodeSystemCount] = {
    {"time", 0, 999}, {"scrlx", -480, 480}, {"scrly", -480, 480}, {"score", 0, 999999}, {"life", 0, 99},
};

int g_bCodeError = 0;

namespace {

enum : int { OP_SET = 0, OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_MOD = 5 };
enum : int { MEMBER_HP = 8, MEMBER_SP = 9, MEMBER_MAX_HP = 10, MEMBER_MAX_SP = 11, MEMBER_SIGHT = 15 };
enum : int { SYS_TIME = 0, SYS_SCROLL_X = 1, SYS_SCROLL_Y = 2, SYS_SCORE = 3, SYS_LIFE = 4 };
enum : int { OBJECT_MY = 0, OBJECT_TG = 1, OBJECT_PL = 2, OBJECT_SYS = 3 };

constexpr int kValueMax = 999999;
constexpr const char* kPrefixes[] = {"my", "tg", "pl", "sys"};

cCodeEffects s_DefaultEffects;
cCodeEffects* s_pEffects = &s_DefaultEffects;
// While a command runs: its "box shown" flag (one box, then none). Null: every error shows one.
int* s_pBoxShown = nullptr;

class cBoxGate {
 public:
  // Gates nest: each remembers the flag in force before it and puts it back on destruction.
  explicit cBoxGate(int* pShown) : m_pPrevious(s_pBoxShown) { s_pBoxShown = pShown; }
  ~cBoxGate() { s_pBoxShown = m_pPrevious; }
  cBoxGate(const cBoxGate&) = delete;
  cBoxGate& operator=(const cBoxGate&) = delete;

 private:
  int* m_pPrevious;
};

// Sets the error flag; true when the error may show its box.
bool CodeError() {
  g_bCodeError = 1;
  if (!s_pBoxShown) return true;
  if (*s_pBoxShown) return false;
  *s_pBoxShown = 1;
  return true;
}

// Keeps the low 32 bits, so results computed in 64 bits wrap: 2147483647 + 1 becomes -2147483648.
int Wrap32(std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); }

void AppendDecimal(std::string& out, int v) {
  char buf[16];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// strtoll of the word, clamped to the int range (0 for a word that does not start with a number).
int WordNumber(std::string_view word) {
  char small[32];
  std::string large;
  const char* sz = small;
  // strtoll needs a terminated string, which a view into the text is not. Words of up to 31
  // characters are copied to the stack, longer ones to a std::string.
  if (word.size() < sizeof small) {
    std::memcpy(small, word.data(), word.size());
    small[word.size()] = '\0';
  } else {
    large.assign(word);
    sz = large.c_str();
  }
  const long long n = std::strtoll(sz, nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int>(n);
}

int FindIndex(std::string_view word, const char* const* names, int nCount) {
  for (int i = 0; i < nCount; ++i)
    if (word == names[i]) return i;
  return -1;
}

int FindOperator(std::string_view word) {
  for (int i = 0; i < kCodeOperatorCount; ++i)
    if (word == g_CodeOperators[i].szWord) return i;
  return -1;
}

int FindMember(std::string_view word) {
  for (int i = 0; i < kCodeMemberCount; ++i)
    if (word == g_CodeMembers[i].szWord) return i;
  return -1;
}

int FindSystem(std::string_view word) {
  for (int i = 0; i < kCodeSystemCount; ++i)
    if (word == g_CodeSystems[i].szWord) return i;
  return -1;
}

// A checked slot; an empty table reports and gives none.
int* Slot(cArray<int>& table, int nIndex) {
  // At hands out a reference and an empty table has no element to refer to, so this case is caught
  // first. Callers read the null as 0 and skip the store.
  if (table.empty()) {
    ReportContainerFault('V', nIndex, 0, static_cast<int>(sizeof(int)));
    return nullptr;
  }
  return &table.At(nIndex);
}

void* MemberTarget(cCharaBase& o, int nMember) {
  cCharaData& d = o.m_Data;
  // v1 to v8 are members 0 to 7 but use slots 1 to 8: "v3" is member 2, slot 3.
  if (nMember < 8) return Slot(o.m_Vars, nMember + 1);
  switch (nMember) {
    case MEMBER_HP: return &o.m_nHP;
    case MEMBER_SP: return &o.m_nSP;
    case MEMBER_MAX_HP: return &d.m_nMaxHP;
    case MEMBER_MAX_SP: return &d.m_nMaxSP;
    case 12: return &d.m_nCharaID;
    case 13: return &d.m_nZOrder;
    case 14: return &d.m_nMarkNumber;
    case MEMBER_SIGHT: return &d.m_nSightRange;
    case 16: return &d.m_nContactPower;
    case 17: return &d.m_nContactImpact;
    case 18: return &d.m_nDefence;
    case 19: return &d.m_nImpactResist;
    case 20: return &d.m_nStopFactor;
    case 21: return &d.m_nScore;
    default: return nullptr;
  }
}

int ReadTarget(const void* p, int nWidth) {
  if (!p) return 0;
  if (nWidth == CODEWIDTH_BYTE) return *static_cast<const signed char*>(p);
  if (nWidth == CODEWIDTH_SHORT) return *static_cast<const short*>(p);
  return *static_cast<const int*>(p);
}

// Expects v already clamped to the token's range; the ranges of the byte and short members fit
// those types, so the casts lose nothing.
void StoreTarget(void* p, int nWidth, int v) {
  if (!p) return;
  if (nWidth == CODEWIDTH_BYTE)
    *static_cast<signed char*>(p) = static_cast<signed char>(v);
  else if (nWidth == CODEWIDTH_SHORT)
    *static_cast<short*>(p) = static_cast<short>(v);
  else
    *static_cast<int*>(p) = v;
}

// The value is a snapshot: a later store does not change a token already made. Without an object
// the value is 0 and there is no target, so an assignment stores nothing.
CODETOKEN MemberToken(cCharaBase* pObject, int nMember) {
  const CODEMEMBER& m = g_CodeMembers[nMember];
  void* p = pObject ? MemberTarget(*pObject, nMember) : nullptr;
  CODETOKEN t = MakeNumberToken(ReadTarget(p, m.nWidth), p, CODETOKEN_MEMBER);
  t.nWidth = m.nWidth;
  t.nMin = m.nMin;
  t.nMax = m.nMax;
  // The cap is the maximum at this moment: with mhp 50, "hp = 80" stores 50.
  if (pObject && nMember == MEMBER_HP) t.nMax = pObject->m_Data.m_nMaxHP;
  if (pObject && nMember == MEMBER_SP) t.nMax = pObject->m_Data.m_nMaxSP;
  if (!pObject && (nMember == MEMBER_HP || nMember == MEMBER_SP)) t.nMax = 0;
  t.nMember = nMember;
  t.pObject = pObject;
  return t;
}

CODETOKEN SystemToken(int nSystem) {
  const CODESYSTEM& s = g_CodeSystems[nSystem];
  int* p = nullptr;
  int nMin = s.nMin;
  int nMax = s.nMax;
  switch (nSystem) {
    case SYS_TIME:
      if (cStageScene* pScene = StageScene()) p = &pScene->m_nTimeLimit;
      break;
    case SYS_SCROLL_X: p = &g_StageData.m_nAutoScrollX; break;
    case SYS_SCROLL_Y: p = &g_StageData.m_nAutoScrollY; break;
    case SYS_SCORE: p = &g_LiveProgress.m_nStageScore; break;
    case SYS_LIFE:
      p = &g_LiveProgress.m_nLives;
      // With unlimited lives the range shrinks to that one value and the token reads as 0. "life =
      // life - 1" computes -1, which the clamp turns back into the unlimited value.
      if (*p == cProgressData::kUnlimitedLives) nMin = nMax = cProgressData::kUnlimitedLives;
      break;
    default: break;
  }
  int nValue = p ? *p : 0;
  if (nSystem == SYS_LIFE && nMin == cProgressData::kUnlimitedLives) nValue = 0;
  CODETOKEN t = MakeNumberToken(nValue, p, CODETOKEN_SYSTEM);
  t.nMin = nMin;
  t.nMax = nMax;
  t.nSystem = nSystem;
  return t;
}

// "C12" is slot 12 of the progress variables, "S12" slot 12 of the stage's; a letter without
// digits means slot 0. Without a stage scene an S variable reads 0 and cannot be stored.
CODETOKEN VariableToken(std::string_view word) {
  cArray<int>* pTable = nullptr;
  if (word[0] == 'C') {
    pTable = &g_LiveProgress.m_Variable;
  } else if (cStageScene* pScene = StageScene()) {
    pTable = &pScene->m_StageVars;
  }
  int* p = pTable ? Slot(*pTable, WordNumber(word.substr(1))) : nullptr;
  return MakeNumberToken(p ? *p : 0, p, CODETOKEN_VARIABLE);
}

// One word as a token; false when the prefix "tg" names no target.
bool MakeToken(std::string_view word, int nObject, cCharaBase* c, CODETOKEN& t) {
  // Operators match whole words only, so "-" subtracts while "-5" falls through to a number. The
  // word must not be empty, because its first character is read below; Tokenise skips empty ones.
  if (const int nOp = FindOperator(word); nOp >= 0) {
    t = MakeNumberToken(0, nullptr, CODETOKEN_OPERATOR);
    t.nOperator = nOp;
    return true;
  }
  cCharaBase* pObject = nullptr;
  switch (nObject) {
    case OBJECT_MY: pObject = c; break;
    case OBJECT_TG:
      pObject = c ? c->m_pTarget : nullptr;
      // A missing target fails the text without a box, because the flag is set here and not
      // through CodeError. A null player goes on instead, its members reading 0.
      if (!pObject) {
        g_bCodeError = 1;
        return false;
      }
      break;
    case OBJECT_PL: pObject = Player0(); break;
    default: break;
  }
  // A capital C or S makes the word a variable before any name is looked up. A name found nowhere,
  // such as "v9", ends as the number 0.
  if (word[0] == 'C' || word[0] == 'S') {
    t = VariableToken(word);
  } else if (const int nMember = FindMember(word); nMember >= 0) {
    t = MemberToken(pObject, nMember);
  } else if (const int nSystem = FindSystem(word); nSystem >= 0) {
    t = SystemToken(nSystem);
  } else {
    t = MakeNumberToken(WordNumber(word), nullptr, CODETOKEN_NUMBER);
  }
  return true;
}

// What an assignment does besides the store.
void AfterStore(const CODETOKEN& left, cCharaBase* c) {
  if (left.nKind == CODETOKEN_MEMBER && left.pObject) {
    cCharaBase& o = *left.pObject;
    switch (left.nMember) {
      case MEMBER_HP:
        // Asks the stage scene for an hp check when this code brought another character to 0 or
        // less; the character running the code is left out.
        if (&o != c && o.m_nHP <= 0 && g_pStageScene) g_pStageScene->m_bCheckHp = 1;
        break;
      case MEMBER_MAX_HP:
        // Fits the current value to the new maximum: after "mhp = 50", hp 80 becomes 50 and hp 0
        // becomes 1. The range of mhp starts at 1, so the two limits cannot cross.
        if (o.m_nHP < 1) o.m_nHP = 1;
        if (o.m_nHP > o.m_Data.m_nMaxHP) o.m_nHP = o.m_Data.m_nMaxHP;
        break;
      case MEMBER_MAX_SP:
        if (o.m_nSP < 1) o.m_nSP = 1;
        if (o.m_nSP > o.m_Data.m_nMaxSP) o.m_nSP = o.m_Data.m_nMaxSP;
        break;
      case MEMBER_SIGHT:
        if (o.m_nFaction == 0) s_pEffects->RecalcSight(o);
        break;
      default: break;
    }
  } else if (left.nKind == CODETOKEN_SYSTEM && left.pTarget) {
    // The new speed is already in g_StageData, which the token points to; this passes it on with
    // the axis's mode.
    const cStageData& s = g_StageData;
    if (left.nSystem == SYS_SCROLL_X) s_pEffects->SetScrollSpeed(0, s.m_nScrollModeX, s.m_nAutoScrollX);
    if (left.nSystem == SYS_SCROLL_Y) s_pEffects->SetScrollSpeed(1, s.m_nScrollModeY, s.m_nAutoScrollY);
  }
}

// One operation; false after an error (its box shown).
bool Compute(int nOp, const CODETOKEN& left, const CODETOKEN& right, const std::string& text, cCharaBase* c,
             int& nResult) {
  // In 64 bits no pair of ints overflows, not even -2147483648 / -1. Division truncates towards
  // zero: -7 / 2 is -3 and -7 % 2 is -1.
  const std::int64_t a = left.nValue;
  const std::int64_t b = right.nValue;
  switch (nOp) {
    case OP_ADD: nResult = Wrap32(a + b); return true;
    case OP_SUB: nResult = Wrap32(a - b); return true;
    case OP_MUL: nResult = Wrap32(a * b); return true;
    case OP_DIV:
    case OP_MOD:
      if (b == 0) {
        if (CodeError()) ErrorBoxF("0除算が行われました！(%s)", text.c_str());
        return false;
      }
      nResult = Wrap32(nOp == OP_DIV ? a / b : a % b);
      return true;
    default: break;
  }
  // Only "=" gets here, and the clamped value is also its result. A computed left side has no
  // target: "v1 + 1 = 5" stores nothing and gives 5.
  int v = right.nValue;
  if (v < left.nMin) v = left.nMin;
  if (v > left.nMax) v = left.nMax;
  if (left.pTarget) {
    StoreTarget(left.pTarget, left.nWidth, v);
    AfterStore(left, c);
  }
  nResult = v;
  return true;
}

// The flat text split into tokens; false after an error.
bool Tokenise(const std::string& s, cCharaBase* c, std::vector<CODETOKEN>& tokens) {
  int nObject = OBJECT_MY;
  int nTokensSinceDot = 0;
  std::size_t nStart = 0;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i <= n; ++i) {
    // The step past the end counts as a space, so the last word is closed too.
    const char ch = i < n ? s[i] : ' ';
    if (ch != ' ' && ch != '.') continue;
    const std::string_view word(s.data() + nStart, i - nStart);
    nStart = i + 1;
    if (ch == '.') {
      // A prefix holds for the next token only: in "tg.hp = hp" the second hp belongs to the
      // running character. An unknown word before a dot is an error when no token has come since
      // the last dot, otherwise it is dropped.
      const int nPrefix = FindIndex(word, kPrefixes, 4);
      if (nPrefix >= 0) {
        nObject = nPrefix;
      } else if (nTokensSinceDot == 0) {
        if (CodeError()) ErrorBoxF("オブジェクト \"%s.\" が認識できません！", std::string(word).c_str());
        return false;
      }
      nTokensSinceDot = 0;
      continue;
    }
    if (word.empty()) continue;
    CODETOKEN t;
    if (!MakeToken(word, nObject, c, t)) return false;
    tokens.push_back(t);
    ++nTokensSinceDot;
    nObject = OBJECT_MY;
  }
  return true;
}

// Trace of "v1 = 2 + 3 * 4": pass 0 leaves v1 = 2 + 12, pass 1 leaves v1 = 14, pass 2 stores 14.
// Equal precedence goes left to right, so 10 - 3 - 2 is 5.
int FlatValue(const std::string& s, cCharaBase* c) {
  std::vector<CODETOKEN> tokens;
  if (!Tokenise(s, c, tokens)) return 0;
  bool bComputed = false;
  int nLast = 0;
  for (int nPrecedence = 0; nPrecedence <= 2; ++nPrecedence) {
    // One walk: results are written back over the tokens already passed.
    std::size_t k = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const CODETOKEN& t = tokens[i];
      if (t.nKind != CODETOKEN_OPERATOR || g_CodeOperators[t.nOperator].nPrecedence != nPrecedence) {
        tokens[k++] = t;
        continue;
      }
      // The left operand is the last token kept, which may be an earlier result; both neighbours
      // must exist before Compute reads them.
      if (k == 0 || i + 1 >= tokens.size()) {
        if (CodeError()) {
          ErrorBoxF("演算子 %s の前後に値がありません！(%s)", g_CodeOperators[t.nOperator].szWord, s.c_str());
        }
        return 0;
      }
      int v = 0;
      if (!Compute(t.nOperator, tokens[k - 1], tokens[i + 1], s, c, v)) return 0;
      // The result replaces the left operand as a plain number without a target, and the extra
      // step skips the right operand, now used up.
      tokens[k - 1] = MakeNumberToken(v, nullptr, CODETOKEN_NUMBER);
      ++i;
      bComputed = true;
      nLast = v;
    }
    tokens.resize(k);
  }
  // The last computed result wins over leftover tokens: "1 + 2 7" gives 3. Without an operator the
  // last token counts, so "3 5" gives 5.
  if (bComputed) return nLast;
  return tokens.empty() ? 0 : tokens.back().nValue;
}

// rand(a,b) by the C run-time generator, the range taken in 64 bits.
int RandomBetween(int a, int b) {
  // Both ends are included and may come in either order: for 1 and 6 a draw of 8 gives 8 % 6 + 1 =
  // 3. The full int range has 4294967296 values, more than an int can count.
  const std::int64_t r = plat::rand();
  if (a <= b) return static_cast<int>(r % (std::int64_t{b} - a + 1) + a);
  return static_cast<int>(r % (std::int64_t{a} - b + 1) + b);
}

// The reduction over one text: the matching ")" of every "(" found once.
class cReducer {
 public:
  // In "((1 + 2) * 3)" the "(" at 1 pairs with 7 and the one at 0 with 12. An unmatched "(" keeps
  // -1 and a stray ")" is ignored. The text is only viewed, so it must outlive the reducer.
  cReducer(std::string_view text, cCharaBase* c) : m_Text(text), m_pChara(c), m_Match(text.size(), -1) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '(') {
        open.push_back(i);
      } else if (text[i] == ')' && !open.empty()) {
        m_Match[open.back()] = static_cast<std::ptrdiff_t>(i);
        open.pop_back();
      }
    }
  }

  // ReduceParens of the text between nFrom and nTo.
  int Reduce(std::size_t nFrom, std::size_t nTo, int nDepth) {
    // Each group and each rand argument goes one level deeper, so this bounds the recursion.
    if (nDepth > kCodeMaxDepth) {
      if (CodeError()) ErrorBoxF("括弧の入れ子が深すぎます！");
      return 0;
    }
    std::string out;
    std::size_t w = 0;          // the current word's start in out
    bool bPlainParen = false;  // the word has a "(" that is an ordinary character
    for (std::size_t i = nFrom; i < nTo;) {
      const char ch = m_Text[i];
      if (ch == ' ') {
        out += ' ';
        w = out.size();
        bPlainParen = false;
        ++i;
        continue;
      }
      if (ch != '(') {
        out += ch;
        ++i;
        continue;
      }
      const std::ptrdiff_t j = m_Match[i];
      if (j < 0 || static_cast<std::size_t>(j) >= nTo) {
        if (CodeError()) ErrorBoxF("\")\"が見つかりません！");
        return 0;
      }
      const std::size_t nClose = static_cast<std::size_t>(j);
      // A "(" that starts a word opens a group: "2 * (3 + 4)" is copied as "2 * 7". The group's
      // stores happen before the outer text is split into tokens, so "(v1 = 5) + v1" gives 10.
      if (out.size() == w) {
        AppendDecimal(out, Reduce(i + 1, nClose, nDepth + 1));
        i = nClose + 1;
        continue;
      }
      if (!bPlainParen && std::string_view(out).substr(w) == "rand") {
        int nValue = 0;
        if (!CallRand(i + 1, nClose, nDepth, nValue)) return 0;
        out.resize(w);
        AppendDecimal(out, nValue);
        i = nClose + 1;
        continue;
      }
      // After other characters the "(" is part of the word, and its ")" is later copied like any
      // character.
      bPlainParen = true;
      out += '(';
      ++i;
    }
    return FlatValue(out, m_pChara);
  }

 private:
  // The arguments between nFrom and nTo split at commas outside nested parentheses.
  bool CallRand(std::size_t nFrom, std::size_t nTo, int nDepth, int& nValue) {
    std::vector<int> values;
    std::size_t nArg = nFrom;
    for (std::size_t k = nFrom; k <= nTo;) {
      if (k < nTo && m_Text[k] == '(') {
        // Jumps over a nested group so that its commas do not split this list. Within a matched
        // pair each "(" has its own match, so the entry is not -1.
        k = static_cast<std::size_t>(m_Match[k]) + 1;
        continue;
      }
      if (k == nTo || m_Text[k] == ',') {
        // Empty arguments are left out, so "rand(1,)" has one value and is refused. The round at
        // nTo closes the last argument.
        if (k > nArg) values.push_back(Reduce(nArg, k, nDepth + 1));
        nArg = k + 1;
      }
      ++k;
    }
    if (values.size() != 2) {
      if (CodeError()) ErrorBoxF("関数 %s の引数が不正です！", "rand");
      return false;
    }
    nValue = RandomBetween(values[0], values[1]);
    return true;
  }

  std::string_view m_Text;
  cCharaBase* m_pChara;
  std::vector<std::ptrdiff_t> m_Match;
};

int ReduceCut(std::string text, cCharaBase* c) {
  StrFixLength(text);
  cReducer reducer(text, c);
  return reducer.Reduce(0, text.size(), 0);
}

}  // namespace

// Variables keep this default range, so an assignment clamps them to -999999 to 999999;
// MemberToken and SystemToken overwrite it.
CODETOKEN MakeNumberToken(int nValue, void* pTarget, int nKind) {
  CODETOKEN t;
  t.nKind = nKind;
  t.nValue = nValue;
  t.pTarget = pTarget;
  t.nWidth = CODEWIDTH_INT;
  t.nMin = -kValueMax;
  t.nMax = kValueMax;
  return t;
}

// Returns 1, or 0 after an error. The old hp and sp are noted so that each gauge starts once with
// the net change, however many stores the text makes: 80 to 50 gives -30. Only c is watched, not
// its target or the player.
int EvalCode(const std::string& text, cCharaBase* c) {
  g_bCodeError = 0;
  const int nOldHP = c ? c->m_nHP : 0;
  const int nOldSP = c ? c->m_nSP : 0;
  ReduceCut(text, c);
  // Stores made before the error stay, but no gauge starts for them.
  if (g_bCodeError) return 0;
  if (c && c->m_nHP != nOldHP) s_pEffects->StartHPGauge(*c, Wrap32(std::int64_t{c->m_nHP} - nOldHP));
  if (c && c->m_nSP != nOldSP) s_pEffects->StartSPGauge(*c, Wrap32(std::int64_t{c->m_nSP} - nOldSP));
  return 1;
}

// Does not clear g_bCodeError, so a flag left by an earlier text stays set.
int ReduceParens(const std::string& s, cCharaBase* c) { return ReduceCut(s, c); }

// Reduces no parentheses: a "(" is just a character of its word. The error flag is not cleared
// here either.
int EvalFlat(const std::string& s, cCharaBase* c) {
  std::string text = s;
  StrFixLength(text);
  return FlatValue(text, c);
}

int CmdRunCode(cCharaBase* pChara, const cCommandData& command) {
  // A local flag allows one box per call.
  int bShown = 0;
  const cBoxGate gate(&bShown);
  return EvalCode(command.m_strText, pChara);
}

int CmdRunCodeStep(cCharaBase* pChara, cCmdRun* pCmd) {
  if (!pCmd || !pCmd->m_lpCommand) return 0;
  // The flag is kept in pCmd, so a command evaluated again on later steps does not repeat its box.
  const cBoxGate gate(&pCmd->m_bCodeBoxShown);
  return EvalCode(pCmd->m_lpCommand->m_strText, pChara);
}

void cCodeEffects::StartHPGauge(cCharaBase& c, int nDelta) { c.StartHPGauge(nDelta); }
void cCodeEffects::StartSPGauge(cCharaBase& c, int nDelta) { c.StartSPGauge(nDelta); }

void cCodeEffects::SetScrollSpeed(int nAxis, int bOn, int nValue) {
  if (!g_pStageScene) return;
  (nAxis == 0 ? g_pStageScene->m_AxisX : g_pStageScene->m_AxisY).SetSpeed(bOn, nValue);
}

void cCodeEffects::RecalcSight(cCharaBase& c) {
  c.m_nSight = CalcSight(c.m_Data.m_nSightRange);
  if (cStageScene* pScene = StageScene()) pScene->CreateDarkness();
}

// The pointer is kept but not owned: the object must live until another call replaces it. Null
// brings back the default.
void SetCodeEffects(cCodeEffects* pEffects) { s_pEffects = pEffects ? pEffects : &s_DefaultEffects; }
