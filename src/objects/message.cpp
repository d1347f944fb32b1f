/*
 * Turns a message request into something drawn on the stage each frame. The constructor replaces
 * variable references, measures the resulting text and renders it once into a surface kept in the
 * parallel lists g_MessageSurfaces and g_MessageBitmaps. From then on Update runs once per frame:
 * it counts down, asks Place for the screen position and copies that surface, or draws a rising
 * icon instead. When the time is up or the owner is gone, it releases the surface and returns 1,
 * so the caller can drop the message. Copies of a message share one surface.
 */
#include "objects/message.h"

#include <climits>
#include <cstdint>

#include "base/main_window.h"
#include "base/numeric.h"
#include "data/progress_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_font.h"
#include "dd/dd_restore.h"
#include "dd/dd_surface.h"
#include "dd/dd_system_bitmaps.h"
#include "objects/cell_drawing.h"
#include "objects/chara_base.h"
#include "platform/core/messages.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace {

constexpr int kMessageIconSheet = 49;  // bmp\Accessory.bmp: the icon at (0, 48)

// ---- Variable references

enum eVarTable : int { VAR_NONE = 0, VAR_COMMON = 1, VAR_STAGE = 2 };

// A parsed reference. Without a C or S letter nTable stays VAR_NONE, and SetText then leaves the
// characters in the text.
struct VARREF {
  int nTable = VAR_NONE;
  int nNumber = 0;
  int nMinDigits = 0;
  int bPlus = 0;
  int bZeros = 0;
  std::size_t nEnd = 0;  // just behind the reference
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The reference that starts at the "#" at nStart.
VARREF ReadReference(const std::string& s, std::size_t nStart) {
  // The part before "_" takes digits and table letters in any order, the part behind it the
  // format; the first character that fits neither ends the reference. "#5C_3Z." gives the common
  // table, number 5, three digits and kept zeros.
  VARREF ref;
  std::size_t i = nStart + 1;
  bool bFormat = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (!bFormat) {
      if (IsDigit(c)) {
        // Further digits are dropped once the number has six, so a long run of digits cannot
        // overflow the int; such numbers fail the range check in SetText.
        if (ref.nNumber < 100000) ref.nNumber = ref.nNumber * 10 + (c - '0');
      } else if (c == 'C' || c == 'c') {
        ref.nTable = VAR_COMMON;
      } else if (c == 'S' || c == 's') {
        ref.nTable = VAR_STAGE;
      } else if (c == '_') {
        bFormat = true;
      } else {
        break;
      }
    } else if (IsDigit(c)) {
      // The minimum is a single digit, 0 to 9; a later digit replaces an earlier one.
      ref.nMinDigits = c - '0';
    } else if (c == 'P' || c == 'p') {
      ref.bPlus = 1;
    } else if (c == 'Z' || c == 'z') {
      ref.bZeros = 1;
    } else {
      break;
    }
  }
  // One closing period belongs to the reference and vanishes with it, so that a digit or letter of
  // the text can follow directly.
  if (i < s.size() && s[i] == '.') ++i;
  ref.nEnd = i;
  return ref;
}

// Entry n of a variable table through the checked access; an empty table reports and reads 0.
int ReadVariable(const cArray<int>& vars, int n) {
  if (vars.empty()) {
    ReportContainerFault('V', n, 0, static_cast<int>(sizeof(int)));
    return 0;
  }
  return vars.At(n);
}

// The digits of |v| (at least nMinDigits of them), leading zeros but the last turned into spaces
// unless bZeros, behind "-" for a negative value or "+" with bPlus.
std::string FormatVariable(int v, int nMinDigits, int bPlus, int bZeros) {
  // Negated in 64 bits, because -INT_MIN does not fit an int.
  std::uint64_t nMagnitude =
      v < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v);
  std::string digits;
  int nCount = 0;
  // The loop runs at least once, so 0 gives "0" even with no minimum.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + nMagnitude % 10));
    nMagnitude /= 10;
    ++nCount;
  } while (nMagnitude != 0 || nCount < nMinDigits);
  if (!bZeros) {
    // The last digit is left out so that 0 stays visible. 7 with three digits becomes "007" and
    // then two spaces and "7"; a sign goes in front of those spaces.
    for (std::size_t i = 0; i + 1 < digits.size() && digits[i] == '0'; ++i) digits[i] = ' ';
  }
  if (v < 0) return "-" + digits;
  if (bPlus) return "+" + digits;
  return digits;
}

// ---- Placing

double ScrollPos(bool bVertical) {
  if (!g_pStageScene) return 0;
  return bVertical ? g_pStageScene->m_AxisY.m_dPos : g_pStageScene->m_AxisX.m_dPos;
}
// The margin counts cells, not pixels: Place adds it to the column or row before multiplying by
// 32.
int Margin(bool bVertical) {
  if (!g_pStageScene) return 10;
  return bVertical ? g_pStageScene->m_AxisY.m_nMargin : g_pStageScene->m_AxisX.m_nMargin;
}

}  // namespace

cMessage::cMessage(int nKind, const std::string& strText, int nGraphicKind, int nGraphicNo, int nGraphicRow,
                   int nPosMode, int nColumn, int nRow, int nOffsetX, int nOffsetY, int bKeepOnScreen, int nDisplayMode,
                   int nTime, int bWait, int nOwnerSerial, int bNoGrow, int bSubstitute)
    : m_nKind(nKind),
      m_strText(strText),
      m_nGraphicKind(nGraphicKind),
      m_nGraphicNo(nGraphicNo),
      m_nGraphicRow(nGraphicRow),
      m_nPosMode(nPosMode),
      m_nColumn(nColumn),
      m_nRow(nRow),
      m_nOffsetX(nOffsetX),
      m_nOffsetY(nOffsetY),
      m_bKeepOnScreen(bKeepOnScreen),
      m_nDisplayMode(nDisplayMode),
      m_nOwnerSerial(nOwnerSerial),
      m_nTime(nTime),
      m_bWait(bWait) {
  // Must come before the measuring below, which uses m_strText; without bSubstitute the references
  // are shown as written.
  if (bSubstitute) SetText(strText);
  if (m_nKind == MESSAGE_TEXT) {
    // A proportional font is measured by GDI, which Direct3D does not have: 0 x 0 there.
    const Font& font = g_Font[kMessageFont];
    plat::SIZE size;
    if (font.nFixedWidth != 0) {
      size = font.GetTextExtent(m_strText.c_str());
    } else if (!DDIsD3D()) {
      const plat::HWND hWnd = g_hWnd.load();
      const plat::HDC hdc = plat::GetDC(hWnd);
      size = font.GetTextExtentGDI(hdc, m_strText.c_str());
      plat::ReleaseDC(hWnd, hdc);
    }
    // Room for a border of one pixel on each side, matching the text origin (1, 1) in Draw. A
    // timer reaches neither branch and stays 0 x 0.
    m_nWidth = size.cx + 2;
    m_nHeight = size.cy + 2;
  } else if (m_nKind == MESSAGE_POPUP || m_nKind == MESSAGE_ICON) {
    m_nWidth = 16;
    m_nHeight = 16;
  }
  m_bGrow = m_nDisplayMode == MESSAGE_UNTIL_KEY && !bNoGrow ? 1 : 0;
  m_dGrowCount = 0;
  if (m_nKind != MESSAGE_TEXT) return;
  const bool bMade = DDCreateSurfaceInList(g_MessageSurfaces, g_MessageBitmaps, m_nWidth, m_nHeight, 0, 0, 0, 0);
  m_pSurface = &g_MessageSurfaces.back();
  m_pSurfaceEntry = &g_MessageBitmaps.back();
  if (bMade) {
    Draw(m_pSurface);
  } else {
    // Without its surface the message cannot be shown, so the main window is asked to close; the
    // constructor itself still completes.
    plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
  }
}

// Scans a copy from left to right and swaps each valid reference for its value. With common
// variable 1 at 50, "HP#1C." becomes "HP50". It changes the text only: size and surface stay as
// they were.
void cMessage::SetText(const std::string& strText) {
  std::string text = strText;
  std::size_t i = 0;
  while (i < text.size()) {
    // Double-byte characters are passed as a pair, which keeps the scan on character boundaries.
    if (IsDbcsPair(text.c_str() + i)) {
      i += 2;
      continue;
    }
    if (text[i] != '#') {
      ++i;
      continue;
    }
    const VARREF ref = ReadReference(text, i);
    const cStageScene* pScene = StageScene();
    const bool bTable = ref.nTable == VAR_COMMON || (ref.nTable == VAR_STAGE && pScene != nullptr);
    // Numbers run from 1 to 255. An invalid reference, or a stage variable with no stage running,
    // remains in the text as typed.
    if (!bTable || ref.nNumber < 1 || ref.nNumber > 255) {
      i = ref.nEnd;
      continue;
    }
    const int v = ref.nTable == VAR_COMMON ? ReadVariable(g_LiveProgress.m_Variable, ref.nNumber)
                                           : ReadVariable(pScene->m_StageVars, ref.nNumber);
    const std::string value = FormatVariable(v, ref.nMinDigits, ref.bPlus, ref.bZeros);
    text.replace(i, ref.nEnd - i, value);
    // Continues behind the inserted value, so the value itself is not scanned again.
    i += value.size();
  }
  m_strText = std::move(text);
}

void cMessage::Draw(DDSURFACEDATA* lpSD) {
  g_Font[kMessageFont].DrawStringInBox(lpSD, 1, 1, 0, 0, m_strText.c_str(), 0);
}

bool cMessage::Place(int& x, int& y) const {
  // Sums are made in 64 bits and saturated at the end, so extreme offsets cannot wrap around.
  const double sx = ScrollPos(false);
  const double sy = ScrollPos(true);
  const std::int64_t w = m_nWidth;
  const std::int64_t h = m_nHeight;
  std::int64_t px = 0;
  std::int64_t py = 0;
  switch (m_nPosMode) {
    case MESSAGE_POS_ABOVE:
    case MESSAGE_POS_BELOW:
    case MESSAGE_POS_ON:
    case MESSAGE_POS_HERO_ABOVE:
    case MESSAGE_POS_HERO_BELOW:
    case MESSAGE_POS_HERO_ON: {
      // The character is looked up by serial every frame, so no pointer to it outlives it. The
      // hero modes use the same m_nOwnerSerial as the owner modes.
      const cCharaBase* pChara = g_pStageScene ? FindCharaBySerial(m_nOwnerSerial) : nullptr;
      if (!pChara) return false;
      const std::int64_t top = TruncToInt(pChara->m_dY - sy);
      // Centres the message on the cell: at screen x 300 with a cell of 32 and a width of 100, px
      // is 300 + 16 - 50 = 266 before the offsets.
      px = static_cast<std::int64_t>(TruncToInt(pChara->m_dX - sx)) + (pChara->m_nCellW >> 1) + m_nOffsetX - (w >> 1) -
           pChara->m_nGraphicOffsetX;
      if (m_nPosMode == MESSAGE_POS_ABOVE || m_nPosMode == MESSAGE_POS_HERO_ABOVE) {
        py = top - pChara->m_nGraphicOffsetY - h + m_nOffsetY;
      } else if (m_nPosMode == MESSAGE_POS_BELOW || m_nPosMode == MESSAGE_POS_HERO_BELOW) {
        py = top + pChara->m_nCellH + m_nOffsetY - pChara->m_nGraphicOffsetY + 1;
      } else {
        py = top + (pChara->m_nCellH >> 1) + m_nOffsetY - (h >> 1) - pChara->m_nGraphicOffsetY;
      }
      break;
    }
    case MESSAGE_POS_SCREEN_CELL:
      px = static_cast<std::int64_t>(m_nOffsetX) + static_cast<std::int64_t>(m_nColumn) * 32;
      py = static_cast<std::int64_t>(m_nOffsetY) + static_cast<std::int64_t>(m_nRow) * 32;
      break;
    case MESSAGE_POS_STAGE_CELL:
      // Column 2 with a margin of 10 and a scroll position of 100 gives 12 * 32 - 100 = 284.
      px = TruncToInt((static_cast<double>(m_nColumn) + Margin(false)) * 32 + m_nOffsetX - sx);
      py = TruncToInt((static_cast<double>(m_nRow) + Margin(true)) * 32 + m_nOffsetY - sy);
      break;
    default:  // the screen centre, also for modes beyond 8
      px = m_nOffsetX - (w >> 1) + 320;
      py = m_nOffsetY - (h >> 1) + 240;
      break;
  }
  // Limits the box to the 640 x 480 screen, with the top 20 rows kept free. A width of 100 at x
  // 539 reaches 639 and is set to 540.
  if (m_bKeepOnScreen) {
    if (px < 0) {
      px = 0;
    } else if (px + w >= 639) {
      px = 640 - w;
    }
    if (py < 20) {
      py = 20;
    } else if (py + h >= 479) {
      py = 480 - h;
    }
  }
  x = SaturateToInt(px);
  y = SaturateToInt(py);
  return true;
}

// Clearing both pointers makes a repeated call do nothing. A copied message keeps its own pointers
// to the same entry, so only one of the copies may release it.
void cMessage::RemoveSurface() {
  if (m_pSurface) DDRemoveSurface(g_MessageSurfaces, g_MessageBitmaps, m_pSurface);
  m_pSurface = nullptr;
  m_pSurfaceEntry = nullptr;
}

void cMessage::DrawWindow(DDSURFACEDATA* lpSD, int x, int y) {
  // Restored before any return below, so the text is ready when the growing ends.
  if (m_pSurface && DDIsContentLost(m_pSurface)) {
    Draw(m_pSurface);
    DDClearContentLost(m_pSurface);
  }
  if (m_strText.empty()) return;
  if (m_bGrow) {
    m_dGrowCount += 1;
    // Calls 1 to 9 draw an empty box of 10% to 90% size around the centre; from the tenth on the
    // finished surface is shown. At count 5 a width of 100 gives a box 50 wide, starting at x +
    // 25.
    if (m_dGrowCount < 10) {
      const double s = m_dGrowCount * 0.1;
      const int nHalfW = m_nWidth >> 1;
      const int nHalfH = m_nHeight >> 1;
      g_Font[kMessageFont].DrawStringBox(lpSD, TruncToInt(x + nHalfW - s * nHalfW), TruncToInt(y + nHalfH - s * nHalfH),
                                         TruncToInt(s * m_nWidth), TruncToInt(s * m_nHeight));
      return;
    }
  }
  if (m_pSurface) DDBlt(&BackBuffer, x, y, m_pSurface->nWidth, m_pSurface->nHeight, m_pSurface, 0, 0, 0);
}

int cMessage::Update(DDSURFACEDATA* lpSD, int bFreeze) {
  // A freeze stops the countdown except for a message its command waits for. A time of 3 is drawn
  // for three frames and ends on the fourth call.
  if (m_nDisplayMode == MESSAGE_TIMED && (m_bWait || !bFreeze)) {
    if (m_nTime != INT_MIN) --m_nTime;
    if (m_nTime < 0) {
      RemoveSurface();
      return 1;
    }
  }
  int x = 0;
  int y = 0;
  if (!Place(x, y)) {  // the character it belongs to is gone
    RemoveSurface();
    return 1;
  }
  // Popups and icons rise a pixel every 4 frames.
  const int nRise = SaturateToInt((30 - static_cast<std::int64_t>(m_nTime)) >> 2);
  // The rise is taken off after Place, so the on-screen limit does not hold it back. Time 30 gives
  // 0, 26 gives 1 and 0 gives 7 pixels; above 30 the icon starts lower than its place.
  const int yRisen = SaturateToInt(static_cast<std::int64_t>(y) - nRise);
  switch (m_nKind) {
    case MESSAGE_TEXT:
      DrawWindow(lpSD, x, y);
      break;
    case MESSAGE_POPUP:
      DrawCellIcon(lpSD, x, yRisen, m_nGraphicKind, m_nGraphicNo, m_nGraphicRow);
      break;
    case MESSAGE_ICON:
      DDBlt(lpSD, x, yRisen, 16, 16, &g_SystemSurface[kMessageIconSheet], 0, 48, 1);
      break;
    // A timer draws nothing, yet it has gone through Place and so also ends with its character.
    default:
      break;
  }
  return 0;
}

void RedrawMessageTexts(std::list<cMessage>& messages) {
  for (cMessage& message : messages) {
    // Clearing the lost mark afterwards spares DrawWindow a second redraw.
    if (message.m_nKind != MESSAGE_TEXT || !message.m_pSurface) continue;
    message.Draw(message.m_pSurface);
    DDClearContentLost(message.m_pSurface);
  }
}
