/*
 * Describes the parameters of the character and screen effects and computes the values a running
 * effect starts from. The Make functions choose a database table by direction and pass the
 * definition to the matching Fill function. That one exchanges start and end for a reversed
 * effect, then sets the current value and the step per frame. The descriptor tables serve the
 * default lookups and take no part in filling.
 */
#include "data/effect_params.h"

#include <cmath>
#include <utility>
#include "data/database.h"

// A null label, as NO_PARAM passes, becomes an empty string, because std::string must not be built
// from a null pointer.
PARAMDESC::PARAMDESC(const char* szLabel, short nMin_, short nMax_, short nDefault_)
    : strName(szLabel ? szLabel : ""), nMin(nMin_), nMax(nMax_), nDefault(nDefault_) {}

namespace {

#define NO_PARAM {nullptr, 0, 0, 0}
// Kind 0 takes up a full row of five, so a kind number can index the tables without an offset.
#define NO_KIND NO_PARAM, NO_PARAM, NO_PARAM, NO_PARAM, NO_PARAM

}  // namespace

// Each kind needs exactly five entries, with NO_PARAM for unused ones, or all later kinds shift.
// Kind 4, parameter 3 is entry 23, "波の数", with default 2. The entries hold strings, so static
// initializers in other source files must not count on them being built yet.
const PARAMDESC g_CharaEffectParamDesc[kCharaEffectKinds * 5] = {
    NO_KIND,
    // 1 破裂
    {"実行時間(1/10s)", 1, 9999, 5}, {"開始位置(dot)", 0, 999, 0}, {"終了位置(dot)", 0, 999, 32}, NO_PARAM, NO_PARAM,
    // 2 分割（横）
    {"実行時間(1/10s)", 1, 9999, 5}, {"開始位置(dot)", 0, 999, 0}, {"終了位置(dot)", 0, 999, 32}, {"分割数", 2, 16, 4}, NO_PARAM,
    // 3 分割（縦）
    {"実行時間(1/10s)", 1, 9999, 5}, {"開始位置(dot)", 0, 999, 0}, {"終了位置(dot)", 0, 999, 32}, {"分割数", 2, 16, 4}, NO_PARAM,
    // 4 波（横）
    {"実行時間(1/10s)", 1, 9999, 5}, {"開始幅(dot)", 0, 999, 0}, {"終了幅(dot)", 0, 999, 32}, {"波の数", 2, 16, 2},
    {"波の粗さ(dot)", 1, 4, 2},
    // 5 波（縦）
    {"実行時間(1/10s)", 1, 9999, 5}, {"開始幅(dot)", 0, 999, 0}, {"終了幅(dot)", 0, 999, 32}, {"波の数", 2, 16, 2},
    {"波の粗さ(dot)", 1, 4, 2},
    // 6 点滅
    {"実行時間(1/10s)", 1, 9999, 10}, {"点滅間隔(1/60s)", 1, 9999, 2}, NO_PARAM, NO_PARAM, NO_PARAM,
    // 7 回転A
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始角度", 0, 9999, 0}, {"終了角度", 0, 9999, 1440}, NO_PARAM, NO_PARAM,
    // 8 回転B
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始角度", 0, 9999, 0}, {"終了角度", 0, 9999, 1440}, NO_PARAM, NO_PARAM,
    // 9 回転（奥）
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始位置(dot)", 0, 9999, 0}, {"終了位置(dot)", 0, 9999, 256}, NO_PARAM, NO_PARAM,
    // 10 円
    {"実行時間(1/10s)", 1, 9999, 5}, {"開始半径(dot)", 0, 32, 32}, {"終了半径(dot)", 0, 32, 0}, {"円の粗さ(dot)", 1, 4, 2},
    NO_PARAM,
    // 11 拡大
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始幅(dot)", 0, 320, 32}, {"終了幅(dot)", 0, 320, 64}, NO_PARAM, NO_PARAM,
    // 12 レンズ
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始距離", 0, 100, 100}, {"終了距離", 0, 100, 5}, {"ズレX(dot)", -16, 16, 0},
    {"ズレY(dot)", -16, 16, 0},
    // 13 色変化
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始合成度", 1, 4, 1}, {"終了合成度", 1, 4, 1}, {"色", 16, 207, 16}, NO_PARAM,
    // 14 半透明
    {"実行時間(1/10s)", 1, 9999, 10}, {"点滅間隔(1/60s)", 1, 9999, 9999}, NO_PARAM, NO_PARAM, NO_PARAM,
    // 15 モザイク
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始強度", 1, 16, 1}, {"終了強度", 1, 16, 8}, NO_PARAM, NO_PARAM,
    // 16 ぼかし
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始強度", 1, 1, 1}, {"終了強度", 1, 4, 4}, NO_PARAM, NO_PARAM,
};

// Kind numbers differ from the character table: 13 is "モザイク" here and "色変化" there. Kind 1 holds
// two points, with the start in parameters 1 and 2 and the end in 3 and 4.
const PARAMDESC g_ScrEffectParamDesc[kScrEffectKinds * 5] = {
    NO_KIND,
    // 1 移動
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始座標X(dot)", -640, 640, 0}, {"開始座標Y(dot)", -480, 480, 0},
    {"終了座標X(dot)", -640, 640, 640}, {"終了座標Y(dot)", -480, 480, 0},
    // 2 振動（横）
    {"実行時間(1/10s)", 1, 9999, 10}, {"振動幅(dot)", 1, 640, 4}, {"振動回数", 1, 9999, 4}, NO_PARAM, NO_PARAM,
    // 3 振動（縦）
    {"実行時間(1/10s)", 1, 9999, 10}, {"振動幅(dot)", 1, 480, 4}, {"振動回数", 1, 9999, 4}, NO_PARAM, NO_PARAM,
    // 4 分割（横）
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始位置(dot)", 0, 640, 0}, {"終了位置(dot)", 0, 640, 640}, {"分割数", 2, 240, 15},
    NO_PARAM,
    // 5 分割（縦）
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始位置(dot)", 0, 480, 0}, {"終了位置(dot)", 0, 480, 480}, {"分割数", 2, 320, 20},
    NO_PARAM,
    // 6 波（横）
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始幅(dot)", 0, 640, 0}, {"終了幅(dot)", 0, 640, 640}, {"波の数", 2, 240, 4},
    {"波の粗さ(dot)", 1, 48, 8},
    // 7 波（縦）
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始幅(dot)", 0, 480, 0}, {"終了幅(dot)", 0, 480, 480}, {"波の数", 2, 320, 4},
    {"波の粗さ(dot)", 1, 64, 10},
    // 8 点滅
    {"実行時間(1/10s)", 1, 9999, 10}, {"点滅間隔(1/60s)", 1, 9999, 10}, NO_PARAM, NO_PARAM, NO_PARAM,
    // 9 回転
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始角度", 0, 9999, 0}, {"終了角度", 0, 9999, 1440}, NO_PARAM, NO_PARAM,
    // 10 円
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始半径(dot)", 0, 640, 640}, {"終了半径(dot)", 0, 640, 0},
    {"円の粗さ(dot)", 1, 48, 8}, NO_PARAM,
    // 11 拡大
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始幅(dot)", 0, 6400, 640}, {"終了幅(dot)", 0, 6400, 1280}, NO_PARAM, NO_PARAM,
    // 12 レンズ
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始距離", 0, 1500, 1500}, {"終了距離", 0, 1500, 5}, {"ズレX(dot)", -320, 320, 0},
    {"ズレY(dot)", -240, 240, 0},
    // 13 モザイク
    {"実行時間(1/10s)", 1, 9999, 10}, {"開始強度", 1, 240, 1}, {"終了強度", 1, 240, 60}, NO_PARAM, NO_PARAM,
};

#undef NO_KIND
#undef NO_PARAM

// Kind 13 is entry 12, "色変化". Kind 0 has no name and would give index -1.
const char* const g_szCharaEffectKind[kCharaEffectKinds] = {
    "破裂", "分割（横）", "分割（縦）", "波（横）", "波（縦）", "点滅", "回転A", "回転B", "回転（奥）",
    "円", "拡大", "レンズ", "色変化", "半透明", "モザイク", "ぼかし", ""};
const char* const g_szScrEffectKind[kScrEffectKinds] = {
    "移動", "振動（横）", "振動（縦）", "分割（横）", "分割（縦）", "波（横）", "波（縦）",
    "点滅", "回転", "円", "拡大", "レンズ", "モザイク", ""};

short CharaEffectParamDefault(int nKind, int nParam) {
  // The parameter needs its own test: kind 2 with parameter 5 would otherwise read entry 15, the
  // first of kind 3.
  if (nKind < 0 || nKind >= kCharaEffectKinds || nParam < 0 || nParam >= 5) return 0;
  return g_CharaEffectParamDesc[nKind * 5 + nParam].nDefault;
}

short ScrEffectParamDefault(int nKind, int nParam) {
  if (nKind < 0 || nKind >= kScrEffectKinds || nParam < 0 || nParam >= 5) return 0;
  return g_ScrEffectParamDesc[nKind * 5 + nParam].nDefault;
}

namespace {

constexpr double kSixth = 1.0 / 6.0;  // one frame in tenths of a second

// |end - start| / (run time x 6), computed in doubles so that no stored value can overflow; a run
// time below 1 counts as 1.
double StepPerFrame(int nRunTime, int nStart, int nEnd) {
  // Run time 5 from 0 to 32 gives 32 / 30, about 1.07 per frame. The result has no sign, so the
  // direction must come from the start and end values.
  return std::fabs(static_cast<double>(nEnd) - static_cast<double>(nStart)) /
         (static_cast<double>(nRunTime < 1 ? 1 : nRunTime) * 6.0);
}

}  // namespace

void FillCharaEffectParam(CHARAEFFECTPARAM& entry, int index, cCharaEffectInfo& info, int bReversed) {
  entry.nId = static_cast<short>(index);
  // The entry keeps the address, not a copy, so info must outlive it and stay in place.
  entry.pInfo = &info;
  const int nKind = info.m_nKind;
  if (nKind < 1 || nKind > 16) return;
  int* p = info.m_nParam;
  // These two kinds blink and have no start and end pair; parameter 1 is the interval. They count
  // run time instead: with 10 tenths, 60 steps of 1/6 lead from 0 to 10. Reversing changes nothing
  // for them.
  if (nKind == 6 || nKind == 14) {
    entry.nStart = 0;
    entry.nEnd = p[0];
    entry.dCurrent = 0;
    entry.dStep = kSixth;
    entry.nExtra1 = 0;
    entry.nExtra2 = 0;
    return;
  }
  // This changes the definition, so pInfo shows the exchanged values too. Each reversed call
  // exchanges again: 0 and 32 become 32 and 0, and a second call on the same definition turns them
  // back.
  if (bReversed) std::swap(p[1], p[2]);
  entry.nStart = p[1];
  entry.nEnd = p[2];
  entry.dCurrent = p[1];
  entry.dStep = StepPerFrame(p[0], p[1], p[2]);
  // Other kinds that reach this point keep whatever the extras held, which matters when an entry
  // is reused.
  if (nKind == 4 || nKind == 5) entry.nExtra1 = 0;
}

void FillScreenEffectParam(SCREENEFFECTPARAM& entry, int index, cScrEffectInfo& info, int bReversed) {
  entry.nId = static_cast<short>(index);
  entry.pInfo = &info;
  const int nKind = info.m_nKind;
  int* p = info.m_nParam;
  // The screen entry has no start and end members, so the end value stays only in the definition's
  // parameters.
  switch (nKind) {
    case 1:  // 移動: from the start point to the end point
      // X and Y are exchanged as pairs: (0, 0) to (640, 0) becomes (640, 0) to (0, 0). The current
      // value counts tenths of a second here, and the extras carry the start point.
      if (bReversed) {
        std::swap(p[1], p[3]);
        std::swap(p[2], p[4]);
      }
      entry.dCurrent = 0;
      entry.dStep = kSixth;
      entry.nExtra1 = p[1];
      entry.nExtra2 = p[2];
      break;
    case 2:
    // Parameters 1 and 2 are width and count, not a start and an end, so they must not be
    // exchanged.
    case 3:  // 振動
      entry.dCurrent = 0;
      entry.dValue2 = 0;
      entry.dStep = kSixth;
      entry.nExtra1 = 0;
      break;
    case 8:  // 点滅
      entry.dCurrent = 0;
      entry.dStep = kSixth;
      entry.nExtra1 = 0;
      entry.nExtra2 = 0;
      break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      if (bReversed) std::swap(p[1], p[2]);
      entry.dCurrent = p[1];
      entry.dStep = StepPerFrame(p[0], p[1], p[2]);
      if (nKind == 6 || nKind == 7) entry.nExtra1 = 0;
      break;
    // Other kinds get only the id and the definition pointer.
    default:
      break;
  }
}

void MakeCharaEffectParam(CHARAEFFECTPARAM& entry, int index, int bReversed) {
  // The reversed table takes the exchange, so the forward definitions stay as loaded. Calling the
  // Fill function directly with bReversed on a forward definition would alter it.
  cArray<cCharaEffectInfo>& table = bReversed ? g_Database.m_CharaEffectRev : g_Database.m_CharaEffect;
  FillCharaEffectParam(entry, index, table.At(index), bReversed);
}

void MakeScreenEffectParam(SCREENEFFECTPARAM& entry, int index, int bReversed) {
  // The flag that picks the table is also passed on, so both must agree here as well.
  cArray<cScrEffectInfo>& table = bReversed ? g_Database.m_ScrEffectRev : g_Database.m_ScrEffect;
  FillScreenEffectParam(entry, index, table.At(index), bReversed);
}
