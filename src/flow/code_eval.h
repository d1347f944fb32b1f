// The code command (kind 36, item command 21): a short text of assignments and integer arithmetic
// over a character's variables and statuses, its target's and player 0's, the common and stage
// variables and a few system values, with parentheses and rand(a,b).
//
// Words are separated by single spaces. Parentheses and rand calls are reduced first (one walk,
// each group's value written in its place), then the flat text is split into tokens and computed
// in one walk per precedence: "*" "/" "%", then "+" "-", then "=". Arithmetic is taken in 64 bits
// and wrapped to 32; a text is carried whole (cut only at a zero byte).
#pragma once
#include <string>

class cCharaBase;
class cCmdRun;
class cCommandData;

// Token kinds.
enum : int {
  CODETOKEN_NUMBER = 0,
  CODETOKEN_VARIABLE = 1,
  CODETOKEN_MEMBER = 2,
  CODETOKEN_SYSTEM = 3,
  CODETOKEN_OPERATOR = 4,
};

// Store widths of a token's target.
enum : int { CODEWIDTH_BYTE = 0, CODEWIDTH_SHORT = 2, CODEWIDTH_INT = 4 };

struct CODETOKEN {
  int nKind = CODETOKEN_NUMBER;
  int nValue = 0;
  void* pTarget = nullptr;  // the stored value; none for numbers and operators
  int nWidth = CODEWIDTH_INT;
  int nOperator = -1;  // index into g_CodeOperators
  int nMin = 0;
  int nMax = 0;
  int nMember = -1;  // index into g_CodeMembers
  int nSystem = -1;  // index into g_CodeSystems
  cCharaBase* pObject = nullptr;
};

struct CODEOPERATOR {
  const char* szWord;
  int nPrecedence;  // computed lowest first
};
struct CODEMEMBER {
  const char* szWord;
  int nWidth;
  int nMin;
  int nMax;  // hp and sp: the object's max HP / SP when the word is read
};
struct CODESYSTEM {
  const char* szWord;
  int nMin;
  int nMax;
};

inline constexpr int kCodeOperatorCount = 6;
inline constexpr int kCodeMemberCount = 22;
inline constexpr int kCodeSystemCount = 5;
extern const CODEOPERATOR g_CodeOperators[kCodeOperatorCount];
extern const CODEMEMBER g_CodeMembers[kCodeMemberCount];
extern const CODESYSTEM g_CodeSystems[kCodeSystemCount];

// Nesting of groups and rand arguments that a text may have.
inline constexpr int kCodeMaxDepth = 256;

// Set by every error of a run; cleared by EvalCode.
extern int g_bCodeError;

// A 32-bit token of -999999..999999 without an object.
CODETOKEN MakeNumberToken(int nValue, void* pTarget, int nKind);

// Runs the text on the character: 1 when it ran, 0 after an error (assignments already made stay;
// the gauges start only after a run without error).
int EvalCode(const std::string& text, cCharaBase* c);
// The value of a text after its groups and rand calls are reduced.
int ReduceParens(const std::string& s, cCharaBase* c);
// The value of a text without parentheses.
int EvalFlat(const std::string& s, cCharaBase* c);

// The code command on a character, one run with a box of its own.
int CmdRunCode(cCharaBase* pChara, const cCommandData& command);
// Kind 36 of a flow: each step runs the code; one box at most from a start of the command to the
// next (later errors only set the flag).
int CmdRunCodeStep(cCharaBase* pChara, cCmdRun* pCmd);

// What a run does to the stage besides storing values; the default acts on the stage. Tests and
// the inspection tool install their own (null puts the default back).
class cCodeEffects {
 public:
  virtual ~cCodeEffects() = default;
  virtual void StartHPGauge(cCharaBase& c, int nDelta);
  virtual void StartSPGauge(cCharaBase& c, int nDelta);
  // nAxis 0 horizontal, 1 vertical.
  virtual void SetScrollSpeed(int nAxis, int bOn, int nValue);
  // The sight in pixels recomputed and the darkness rebuilt.
  virtual void RecalcSight(cCharaBase& c);
};
void SetCodeEffects(cCodeEffects* pEffects);
