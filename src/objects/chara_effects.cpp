/*
 * Draws a character's selected cell through the effect it is running and moves that effect on by a
 * frame. RunCharaEffect looks up the effect's kind and calls the matching handler from the table;
 * the handler draws if it can, then steps the run and returns 1 at its end. Drawing comes before
 * stepping, so a frame shows the value the previous step left. Cells that need scaling, or tinting
 * ahead of a pixel effect, are first rendered into one shared work surface, whose content is good
 * only until the next such rendering. The callers clear the effect's number when they receive 1.
 */
#include "objects/chara_effects.h"

#include <algorithm>
#include <cstdlib>

#include "base/numeric.h"
#include "dd/dd_blit.h"
#include "dd/dd_filters.h"
#include "dd/dd_geometric_effects.h"
#include "dd/dd_palette.h"
#include "dd/dd_palette_effects.h"
#include "objects/chara_base.h"

namespace {

inline constexpr DWORD kKeyed = 1;

DDSURFACEDATA* Work() { return &g_SystemSurface[kCellWorkSurface]; }

int SizeFactorOf(const cCharaBase& c) { return c.m_Data.m_nSizeFactor == 0 ? 1 : c.m_Data.m_nSizeFactor; }

int Param(const cCharaBase& c, int n) {
  const cCharaEffectInfo* pInfo = c.m_CharaEffect.pInfo;
  // An effect without a record reads every parameter as 0, so the callers must cope with 0.
  return pInfo != nullptr ? pInfo->m_nParam[n] : 0;
}

// A held frame reports 0, so an effect cannot end while the character is held.
int Advance(cCharaBase& c, int bNoAdvance) { return bNoAdvance ? 0 : c.m_CharaEffect.StepCharaEffect(); }

// The blink of kinds 6 and 14: the counter (extra 1) against the interval flips the state (extra 2).
int AdvanceBlink(cCharaBase& c, int bNoAdvance) {
  if (bNoAdvance) return 0;
  cEffectRun& e = c.m_CharaEffect;
  // The test comes before the count. From 0 with an interval of 3, the state flips on calls 4, 7
  // and 10; an interval of 0 or less flips it on every call.
  if (e.nExtra1 >= Param(c, 1)) {
    e.nExtra1 = 0;
    e.nExtra2 = e.nExtra2 ? 0 : 1;
  }
  e.nExtra1 += 1;
  // A restart inside this step reloads both extras from the table, so the blink begins anew with
  // the run.
  return e.StepCharaEffect();
}

// What one drawing works with: the drawn rectangle, whether the cell is scaled and by what factor,
// and the source the effect reads (the sheet, or the work surface at 0, 0).
struct EffectDraw {
  DDSURFACEDATA* lpDst = nullptr;
  const CELLSEL* pCell = nullptr;
  int nSize = 1;
  bool bScaled = false;
  double f = 1;  // the size factor when scaled, else 1
  int x = 0, y = 0, w = 0, h = 0;
  DDSURFACEDATA* lpSrc = nullptr;
  int sx = 0, sy = 0;

  int CenterX() const { return x + (w >> 1); }
  int CenterY() const { return y + (h >> 1); }
};

bool IsScaled(const CELLSEL& cell, int nSize) {
  // A picture cell already holds its pixels at nScale, so it is scaled only when the character's
  // size differs: nScale 2 at size 2 goes straight from the sheet, at size 3 it does not. Other
  // cells are scaled at any size above 1.
  return cell.bPictureScale ? nSize != cell.nScale : nSize > 1;
}

// The rectangle and scale only; the source stays the sheet.
EffectDraw Frame(const cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell) {
  EffectDraw d;
  d.lpDst = lpSD;
  d.pCell = &cell;
  d.nSize = SizeFactorOf(c);
  d.bScaled = IsScaled(cell, d.nSize);
  // Handlers multiply pixel distances by f without asking whether the cell is scaled. Angles are
  // not multiplied.
  d.f = d.bScaled ? d.nSize : 1;
  d.x = c.m_nScreenLeft;
  d.y = c.m_nScreenTop;
  d.w = c.m_nCellW;
  d.h = c.m_nCellH;
  d.lpSrc = cell.lpSrc;
  d.sx = cell.nSrcX;
  d.sy = cell.nSrcY;
  return d;
}

// The source prepared: a scaled cell (or, for the pixel effects, a tinted one) goes through the
// work surface.
EffectDraw Prepare(const cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, bool bPixelEffect) {
  EffectDraw d = Frame(c, lpSD, cell);
  // Scaling is tested first, so a cell that is both scaled and tinted takes this branch only.
  if (d.bScaled) {
    RenderCellScaled(Work(), cell, c);
  } else if (bPixelEffect && cell.bTint) {
    // The pixel effects set no tint state around their blit, so the tint has to be in the pixels
    // they read.
    RenderCellTinted(Work(), cell, c);
  } else {
    return d;
  }
  // From here the effect reads w x h pixels from the work surface's corner; the sheet position no
  // longer applies.
  d.lpSrc = Work();
  d.sx = d.sy = 0;
  return d;
}

bool CanDraw(DDSURFACEDATA* lpSD, const CELLSEL& cell, int bDraw) {
  // A false result skips only the drawing. The handlers step the effect regardless, which is how
  // an undrawn character's effect advances.
  return bDraw && lpSD != nullptr && cell.lpSrc != nullptr;
}

// The tint pair set around a blit straight from the sheet (Direct3D only).
class cTintScope {
 public:
  // The condition is stored, so the destructor resets exactly what the constructor set.
  explicit cTintScope(const EffectDraw& d) : m_bOn(!d.bScaled && d.pCell->bTint && DDIsD3D()) {
    if (!m_bOn) return;
    DDSetDrawColor(static_cast<DWORD>(d.pCell->nTintColour));
    DDSetColorOp(d.pCell->nTintOp);
  }
  ~cTintScope() {
    if (!m_bOn) return;
    // The colour and its operation are device state and would otherwise carry over to the blits
    // that follow.
    DDResetDrawColor();
    DDResetColorOp();
  }
  // A copy would reset the state a second time, possibly in the middle of another drawing.
  cTintScope(const cTintScope&) = delete;
  cTintScope& operator=(const cTintScope&) = delete;

 private:
  bool m_bOn;
};

void DrawPlain(const cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell) {
  const EffectDraw d = Frame(c, lpSD, cell);
  const DDSTATEPAIR state = cell.bTint ? DDSTATEPAIR{static_cast<DWORD>(cell.nTintColour), cell.nTintOp}
                                       : DDSTATEPAIR{};
  if (d.bScaled) {
    // The source rectangle is the base cell times the picture's own scale, stretched onto the
    // drawn rectangle: a 32-pixel cell at nScale 2 reads 64 pixels whatever size the character
    // has.
    DDBltWithState(lpSD, d.x, d.y, d.w, d.h, cell.lpSrcD3D, cell.nSrcX, cell.nSrcY, c.m_nBaseCellW * cell.nScale,
                   c.m_nBaseCellH * cell.nScale, kKeyed, &state);
  } else {
    DDBltEx(lpSD, d.x, d.y, d.w, d.h, cell.lpSrc, cell.nSrcX, cell.nSrcY, kKeyed, &state);
  }
}

int EffectNone(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int /*bNoAdvance*/, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) DrawPlain(c, lpSD, cell);
  // Kind 0 has nothing to step and so does not end.
  return 0;
}

int EffectBurst(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpSD, cell, false);
    const cTintScope tint(d);
    // dCurrent counts unscaled pixels: 5 at a factor of 2 becomes 10.
    DDBltBurst(lpSD, d.x, d.y, d.w, d.h, d.lpSrc, d.sx, d.sy, TruncToInt(c.m_CharaEffect.dCurrent * d.f), kKeyed);
  }
  return Advance(c, bNoAdvance);
}

int DrawSplit(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw, int bVertical) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpSD, cell, false);
    const cTintScope tint(d);
    // At least one strip, since the count is a divisor below.
    const int nStrips = std::max(Param(c, 3), 1);
    const int nLength = bVertical ? d.w : d.h;
    // Rounded up so that the strips cover the whole length: 32 pixels in 5 strips gives 7, leaving
    // 4 for the last.
    const int nStrip = nLength > 0 ? (nLength + nStrips - 1) / nStrips : 0;
    DDBltSplit(lpSD, d.x, d.y, d.w, d.h, nStrip, TruncToInt(c.m_CharaEffect.dCurrent * d.f), d.lpSrc, d.sx, d.sy,
               kKeyed, bVertical);
  }
  return Advance(c, bNoAdvance);
}
int EffectSplitH(cCharaBase& c, DDSURFACEDATA* s, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  return DrawSplit(c, s, cell, bNoAdvance, bDraw, 0);
}
int EffectSplitV(cCharaBase& c, DDSURFACEDATA* s, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  return DrawSplit(c, s, cell, bNoAdvance, bDraw, 1);
}

int DrawWave(cCharaBase& c, const CELLSEL& cell, int bNoAdvance, int bDraw, int bVertical) {
  // The waves draw to the back buffer whatever surface the caller passed, so the handlers below
  // leave their surface argument unused.
  DDSURFACEDATA* lpDst = &BackBuffer;
  if (CanDraw(lpDst, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpDst, cell, false);
    const cTintScope tint(d);
    DDBltWave(lpDst, d.x, d.y, d.w, d.h, Param(c, 3), c.m_CharaEffect.dCurrent * d.f, c.m_CharaEffect.nExtra1,
              TruncToInt(Param(c, 4) * d.f), d.lpSrc, d.sx, d.sy, kKeyed, bVertical);
  }
  if (bNoAdvance) return 0;
  cEffectRun& e = c.m_CharaEffect;
  e.nExtra1 += 1;
  // The phase stays within 0 to 359. It is moved before the step, because a restart there reloads
  // it from the table.
  if (e.nExtra1 >= 360) e.nExtra1 = 0;
  return e.StepCharaEffect();
}
int EffectWaveH(cCharaBase& c, DDSURFACEDATA* /*s*/, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  return DrawWave(c, cell, bNoAdvance, bDraw, 0);
}
int EffectWaveV(cCharaBase& c, DDSURFACEDATA* /*s*/, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  return DrawWave(c, cell, bNoAdvance, bDraw, 1);
}

int EffectBlink(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  // Drawn only in the nonzero state; the translucent kind does the reverse and draws in the zero
  // state.
  if (CanDraw(lpSD, cell, bDraw) && c.m_CharaEffect.nExtra2) DrawPlain(c, lpSD, cell);
  return AdvanceBlink(c, bNoAdvance);
}

void DrawRotateB(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell) {
  const EffectDraw d = Prepare(c, lpSD, cell, false);
  const cTintScope tint(d);
  // The pivot is the middle of both source and target, so the cell turns in place.
  DDBltRotate(lpSD, d.CenterX(), d.CenterY(), d.w, d.h, d.w >> 1, d.h >> 1, TruncToInt(c.m_CharaEffect.dCurrent),
              d.lpSrc, d.sx, d.sy, kKeyed);
}

int EffectRotateA(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Frame(c, lpSD, cell);
    const int nAngle = TruncToInt(c.m_CharaEffect.dCurrent);
    if (DDIsD3D()) {
      // Under Direct3D both rotation kinds take the same path.
      DrawRotateB(c, lpSD, cell);
    } else if (d.bScaled) {
      const int nSrcW = cell.nScale * c.m_nBaseCellW;
      const int nSrcH = cell.nScale * c.m_nBaseCellH;
      // The square must hold the cell at any angle, so its side is the cell's diagonal: 32 pixels
      // give 45.
      const int s = TruncToInt(nSrcW * kSqrt2);
      // The rotated cell leaves the corners untouched, so remains of an earlier drawing would show
      // without this clearing.
      DDFillRect(Work(), 0, 0, s, s, 0);
      DDBltRotate(Work(), s >> 1, s >> 1, nSrcW, nSrcH, nSrcW >> 1, nSrcH >> 1, nAngle, cell.lpSrc, cell.nSrcX,
                  cell.nSrcY, kKeyed);
      // The target grows by the same ratio as the work square, so the cell itself comes out at its
      // drawn size. Both squares are measured from the width alone.
      const int nSide = TruncToInt(d.w * kSqrt2);
      DDBltStretch(lpSD, d.CenterX() - (nSide >> 1), d.CenterY() - (nSide >> 1), nSide, nSide, Work(), 0, 0, s, s,
                   kKeyed);
    } else {
      DDBltRotate(lpSD, d.CenterX(), d.CenterY(), d.w, d.h, d.w >> 1, d.h >> 1, nAngle, cell.lpSrc, cell.nSrcX,
                  cell.nSrcY, kKeyed);
    }
  }
  return Advance(c, bNoAdvance);
}

int EffectRotateB(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) DrawRotateB(c, lpSD, cell);
  return Advance(c, bNoAdvance);
}

int EffectRotateDepth(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  // Without a back picture nothing is drawn, yet the effect still advances.
  if (CanDraw(lpSD, cell, bDraw) && cell.lpBack != nullptr) {
    const EffectDraw d = Frame(c, lpSD, cell);
    const cTintScope tint(d);
    // Front and back share one sheet position. Source and target sizes are passed separately, so a
    // scaled cell needs no work surface here.
    DDBltRotateDepth(lpSD, d.x, d.y, d.w, d.h, cell.lpSrc, cell.nSrcX, cell.nSrcY, cell.lpBack, cell.nSrcX,
                     cell.nSrcY, c.m_nBaseCellW * cell.nScale, c.m_nBaseCellH * cell.nScale, kKeyed,
                     TruncToInt(c.m_CharaEffect.dCurrent), 0);
  }
  return Advance(c, bNoAdvance);
}

int EffectCircle(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpSD, cell, false);
    const cTintScope tint(d);
    // Target and source are both given by their centres, hence the half size added to sx and sy.
    DDBltCircle(lpSD, d.CenterX(), d.CenterY(), d.w >> 1, d.h >> 1, TruncToInt(c.m_CharaEffect.dCurrent * d.f),
                TruncToInt(Param(c, 3) * d.f), d.lpSrc, d.sx + (d.w >> 1), d.sy + (d.h >> 1), kKeyed);
  }
  return Advance(c, bNoAdvance);
}

// The growth of the zoom: TruncToInt(v - 32), or TruncToInt((v - 32) x f) >> 1 when scaled.
int ZoomGrowth(double v, bool bScaled, double f) {
  // A value of 32 means no growth. At 48 an unscaled cell grows by 16, one at factor 3 by 48 >> 1
  // = 24.
  return bScaled ? TruncToInt((v - 32) * f) >> 1 : TruncToInt(v - 32);
}

int EffectZoom(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpSD, cell, false);
    const cTintScope tint(d);
    const int e = ZoomGrowth(c.m_CharaEffect.dCurrent, d.bScaled, d.f);
    // Half the growth is taken off the corner to keep the cell centred. A negative growth shrinks
    // it: -16 moves the corner in by 8.
    DDBltStretch(lpSD, d.x - e / 2, d.y - e / 2, d.w + e, d.h + e, d.lpSrc, d.sx, d.sy, d.w, d.h, kKeyed);
  }
  return Advance(c, bNoAdvance);
}

int EffectLens(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Frame(c, lpSD, cell);
    const int nSize = d.nSize;
    const int dx = Param(c, 3) * nSize;
    const int dy = Param(c, 4) * nSize;
    // The radius reaches from the shifted centre to the cell's far corner: a shift of 8 on a
    // 32-pixel cell gives 1.414 x 24, so 33.
    const int R = TruncToInt(kSqrt2 * (std::max(std::abs(dy), std::abs(dx)) + d.w / 2));
    const int nSide = (!DDIsD3D() && g_DDState.nBpp != 16) ? 2 * R : 4 * R;
    // The lens can read outside the cell, so the area around it is cleared of earlier content
    // first. This must come before the cell is copied in.
    DDFillRect(Work(), 0, 0, nSide, nSide, 0);
    if (d.bScaled) {
      RenderCellScaled(Work(), cell, c);
    } else {
      // Flag 0 rather than kKeyed: the lens blit applies the key itself afterwards.
      DDBlt(Work(), 0, 0, d.w, d.h, cell.lpSrc, cell.nSrcX, cell.nSrcY, 0);
    }
    const double v = c.m_CharaEffect.dCurrent;
    const int nStrength = d.bScaled ? TruncToInt(v * nSize) : TruncToInt(v);
    DDBltLens(lpSD, d.CenterX() + dx / 2, d.CenterY() + dy / 2, R, nStrength, Work(), dx + d.w / 2, dy + d.h / 2,
              kKeyed);
  }
  return Advance(c, bNoAdvance);
}

int EffectColorChange(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpSD, cell, true);
    // The cast keeps only the low 8 bits of the parameter.
    DDBltColorChange(lpSD, d.x, d.y, d.w, d.h, d.lpSrc, d.sx, d.sy, kKeyed, g_Palette, g_BlendTable,
                     static_cast<BYTE>(Param(c, 3)), TruncToInt(c.m_CharaEffect.dCurrent));
  }
  return Advance(c, bNoAdvance);
}

int EffectTranslucent(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  // In the other blink state nothing is drawn at all, so the character alternates between
  // translucent and absent.
  if (CanDraw(lpSD, cell, bDraw) && !c.m_CharaEffect.nExtra2) {
    const EffectDraw d = Prepare(c, lpSD, cell, true);
    DDBltTranslucent(lpSD, d.x, d.y, d.w, d.h, d.lpSrc, d.sx, d.sy, kKeyed, g_BlendTable);
  }
  return AdvanceBlink(c, bNoAdvance);
}

int EffectMosaic(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpSD, cell, true);
    // The value is passed without the size factor, unlike the distances of the burst and split.
    DDBltMosaic(lpSD, d.x, d.y, d.w, d.h, TruncToInt(c.m_CharaEffect.dCurrent), d.lpSrc, d.sx, d.sy, kKeyed);
  }
  return Advance(c, bNoAdvance);
}

int EffectBlur(cCharaBase& c, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  if (CanDraw(lpSD, cell, bDraw)) {
    const EffectDraw d = Prepare(c, lpSD, cell, true);
    const int v = TruncToInt(c.m_CharaEffect.dCurrent);
    // With 8-bit colour outside Direct3D, a colour change with the same value takes the place of
    // the blur.
    if (!DDIsD3D() && g_DDState.nBpp == 8) {
      DDBltColorChange(lpSD, d.x, d.y, d.w, d.h, d.lpSrc, d.sx, d.sy, kKeyed, g_Palette, g_BlendTable, 31, v);
    } else {
      DDBltBlur(lpSD, d.x, d.y, d.w, d.h, v, v, d.lpSrc, d.sx, d.sy, kKeyed);
    }
  }
  return Advance(c, bNoAdvance);
}

}  // namespace

// The position in this list is the kind number: 0 is EffectNone, 6 EffectBlink, 14
// EffectTranslucent. Inserting a handler in the middle renumbers those after it, and a count above
// the list's length would leave null entries.
const CHARAEFFECTDRAW g_pfnCharaEffectDraw[kCharaEffectKinds] = {
    EffectNone,    EffectBurst,   EffectSplitH,      EffectSplitV,  EffectWaveH,      EffectWaveV,
    EffectBlink,   EffectRotateA, EffectRotateB,     EffectRotateDepth, EffectCircle, EffectZoom,
    EffectLens,    EffectColorChange, EffectTranslucent, EffectMosaic, EffectBlur,
};

int CharaEffectKind(const cCharaBase& chara) {
  const cEffectRun& e = chara.m_CharaEffect;
  // An effect number without a record also gives kind 0, so it draws plainly and does not end by
  // itself.
  if (e.nId == 0 || e.pInfo == nullptr) return 0;
  return e.pInfo->m_nKind;
}

int RunCharaEffect(cCharaBase& chara, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw) {
  const int nKind = CharaEffectKind(chara);
  // The table is indexed without a further check, so this test must come first. The 1 makes the
  // drawing code drop the effect.
  if (nKind < 0 || nKind >= kCharaEffectKinds) return bNoAdvance ? 0 : 1;
  return g_pfnCharaEffectDraw[nKind](chara, lpSD, cell, bNoAdvance, bDraw);
}
