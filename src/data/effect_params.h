// Character-effect and screen-effect parameters: the descriptors of every kind's five parameters
// (label, range, default), and the parameter blocks that a running effect starts from.
#pragma once
#include <string>
#include "data/database_records.h"

// One parameter descriptor; the player reads only the defaults (the format migrations).
struct PARAMDESC {
  PARAMDESC(const char* szLabel, short nMin, short nMax, short nDefault);
  std::string strName;
  short nMin = 0;
  short nMax = 0;
  short nDefault = 0;
};

inline constexpr int kCharaEffectKinds = 17;  // kinds 0 to 16
inline constexpr int kScrEffectKinds = 14;    // kinds 0 to 13
// Indexed by kind x 5 + parameter number (0 to 4).
extern const PARAMDESC g_CharaEffectParamDesc[kCharaEffectKinds * 5];
extern const PARAMDESC g_ScrEffectParamDesc[kScrEffectKinds * 5];
// Kind names, entry k - 1 for kind k, closed by "".
extern const char* const g_szCharaEffectKind[kCharaEffectKinds];
extern const char* const g_szScrEffectKind[kScrEffectKinds];

// The default of parameter nParam (0 to 4) of a kind; 0 outside the table.
short CharaEffectParamDefault(int nKind, int nParam);
short ScrEffectParamDefault(int nKind, int nParam);

// The start values of one character effect. The run members (the layout of a running effect) are
// left 0 by the tables.
struct CHARAEFFECTPARAM {
  short nId = 0;
  const cCharaEffectInfo* pInfo = nullptr;
  int nRunMode = 0;
  int bLoop = 0;
  int bReversedPhase = 0;
  int nCounter = 0;
  int nStart = 0;
  int nEnd = 0;
  double dCurrent = 0;
  double dStep = 0;  // per frame
  int nExtra1 = 0;
  int nExtra2 = 0;
};

struct SCREENEFFECTPARAM {
  short nId = 0;
  const cScrEffectInfo* pInfo = nullptr;
  int nRunMode = 0;
  int bLoop = 0;
  int bReversedPhase = 0;
  int nCounter = 0;
  double dCurrent = 0;
  double dValue2 = 0;
  double dStep = 0;  // per frame
  int nExtra1 = 0;
  int nExtra2 = 0;
};

// Fills the entry from definition `index` of the database's character effects, or of their
// reversed working copy when bReversed is set; a reversed kind with a start and an end value first
// exchanges them in that working copy. Kinds outside 1 to 16 leave the rest of the entry as it is.
void MakeCharaEffectParam(CHARAEFFECTPARAM& entry, int index, int bReversed);
// The screen-effect twin, kinds 1 to 13.
void MakeScreenEffectParam(SCREENEFFECTPARAM& entry, int index, int bReversed);

// The same on a given definition (the database's tables call these).
void FillCharaEffectParam(CHARAEFFECTPARAM& entry, int index, cCharaEffectInfo& info, int bReversed);
void FillScreenEffectParam(SCREENEFFECTPARAM& entry, int index, cScrEffectInfo& info, int bReversed);
