/*
 * Runs the commands that put text, pictures and effects on the stage, restyle a character or the
 * screen, and request sounds. Handlers read their settings by number from the command's parameter
 * list and then add an entry to a list of the stage scene or change the scene, the character or
 * the background layers directly. Effects and pictures are first sized in percent and then placed
 * by CalcPlacePos. A command that waits adds its entry, fills the scene's one modal request and
 * then enters the modal loop, in that order. Messages and pictures that waited remove their own
 * entry after the loop.
 */
#include "flow/show_commands.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "base/logs.h"
#include "base/main_window.h"
#include "base/numeric.h"
#include "data/command.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "dd/dd_surface.h"
#include "flow/flow_run.h"
#include "objects/chara_base.h"
#include "objects/player.h"
#include "platform/core/messages.h"
#include "sound/sound_requests.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"
#include "stage/stage_world.h"

namespace {

// The system-bitmap row whose loading options a shown picture takes (the first stage picture).
constexpr int kPictureBitmapRow = 55;
// Longest picture file name kept, in bytes; substr cuts off the rest of a longer one.
constexpr std::size_t kMaxPictureName = 299;
constexpr int kSoundMessageOpened = 11;

// A command may carry fewer parameters than its handler reads; the rest count as 0. The index must
// not be negative, since only the upper end is tested.
int Param(const cCommandData& command, int i) {
  return i < static_cast<int>(command.m_Params.size()) ? command.m_Params[static_cast<std::size_t>(i)] : 0;
}

// Tenths of a second as frames, saturated.
int TenthsToFrames(int nTenths) { return SaturateToInt(std::int64_t{nTenths} * 6); }

// percent x size x 0.01, rounded half away from zero and saturated.
int ScaleByPercent(int nPercent, int nSize) {
  // The product is formed in 64 bits because two ints can overflow 32. Example: 25 percent of 30
  // is 750 x 0.01 = 7.5, plus 0.5 is 8.0, so 8.
  const double d = static_cast<double>(std::int64_t{nPercent} * nSize) * kPoint01;
  const double r = d < 0 ? d - 0.5 : d + 0.5;
  // Both limits are tested before the truncation, since a double outside the int range has no
  // defined conversion. Values between -2147483649 and INT_MIN still truncate to INT_MIN.
  if (r >= 2147483648.0) return INT_MAX;
  if (r <= -2147483649.0) return INT_MIN;
  return TruncToInt(r);
}

// The index that a checked access of entry n reads: n itself inside the table, else 0 after the
// report; -1 (reported) for an empty table, which has no entry to stand in.
template <class T>
int CheckedIndex(const cArray<T>& table, int n) {
  // The cast to an unsigned type comes after the test for negative numbers, which would otherwise
  // turn into huge indexes.
  if (n >= 0 && static_cast<std::size_t>(n) < table.size()) return n;
  if (table.empty()) {
    ReportContainerFault('V', n, 0, static_cast<int>(sizeof(T)));
    return -1;
  }
  // The checked access is made for its report alone; its result is dropped and the caller indexes
  // entry 0 itself.
  static_cast<void>(table.At(n));
  return 0;
}

// A graphic centre on screen: screen left (top) + cell width (height) / 2.
std::int64_t ScreenCentreX(const cCharaBase& c) { return std::int64_t{c.m_nScreenLeft} + c.m_nCellW / 2; }
std::int64_t ScreenCentreY(const cCharaBase& c) { return std::int64_t{c.m_nScreenTop} + c.m_nCellH / 2; }

// Erases the message at pMessage with its text surface, when it is still in the list.
void RemoveOwnMessage(std::list<cMessage>& messages, const cMessage* pMessage) {
  // The search compares addresses, not contents. List elements keep their address while others
  // come and go, and a pointer whose message was erased during the wait is compared here without
  // being read.
  const auto it = std::find_if(messages.begin(), messages.end(), [&](const cMessage& m) { return &m == pMessage; });
  if (it == messages.end()) return;
  // The surface is released first, because its pointer is read from the list entry that the next
  // line destroys.
  if (it->m_pSurface) DDRemoveSurface(g_MessageSurfaces, g_MessageBitmaps, it->m_pSurface);
  messages.erase(it);
}

// Erases the picture at pPicture and its surface with that surface's record, when the picture is
// still shown.
void RemoveOwnPicture(std::list<cPictureParam>& pictures, const cPictureParam* pPicture, DDSURFACEDATA* lpSurface) {
  // The picture may have been cleared during the wait. In that case neither the picture nor the
  // surface pointer is touched here.
  const auto it =
      std::find_if(pictures.begin(), pictures.end(), [&](const cPictureParam& p) { return &p == pPicture; });
  if (it == pictures.end()) return;
  DDRemoveSurface(g_PictureSurfaces, g_PictureBitmaps, lpSurface);
  pictures.erase(it);
}

}  // namespace

// Screen positions become stage pixels by adding the scroll position of each axis. Example: a 100
// x 60 picture of kind 0 without offsets, scrolled to 640, 0, gets x = 640 + 320 - 50 = 910 and y
// = 240 - 30 = 210.
void CalcPlacePos(double& x, double& y, int nWidth, int nHeight, const cCharaBase* pChara, int nKind, int nColumn,
                  int nRow, int nOffsetX, int nOffsetY) {
  const cStageScene* pScene = StageScene();
  const double sx = pScene ? pScene->m_AxisX.m_dPos : 0;
  const double sy = pScene ? pScene->m_AxisY.m_dPos : 0;
  // Integer halves: a width of 33 moves the corner left by 16, not 16.5.
  const int nHalfW = nWidth / 2;
  const int nHalfH = nHeight / 2;
  const cCharaBase* pCentre = nKind == PLACE_CHARA_CENTRE ? pChara : nKind == PLACE_HERO_CENTRE ? Player0() : nullptr;
  switch (nKind) {
    case PLACE_SCREEN_CENTRE:
      x = sx + 320 - nHalfW + nOffsetX;
      y = sy + 240 - nHalfH + nOffsetY;
      return;
    case PLACE_CHARA_CENTRE:
    case PLACE_HERO_CENTRE:
      if (!pCentre) break;
      // The character's graphic is held in screen coordinates, so the scroll position is added
      // back to get stage pixels.
      x = static_cast<double>(ScreenCentreX(*pCentre)) + sx - nHalfW + nOffsetX;
      y = static_cast<double>(ScreenCentreY(*pCentre)) + sy - nHalfH + nOffsetY;
      return;
    case PLACE_SCREEN_CELL:
      x = sx + static_cast<double>(std::int64_t{nColumn} * 32) + nOffsetX;
      y = sy + static_cast<double>(std::int64_t{nRow} * 32) + nOffsetY;
      return;
    case PLACE_STAGE_CELL: {
      // Stage cells are counted from inside the margin: with a margin of 10, column 3 starts at
      // (10 + 3) x 32 = 416. The scroll position and the size play no part, since the cell fixes
      // the top-left corner.
      const int nMarginX = pScene ? pScene->m_AxisX.m_nMargin : 10;
      const int nMarginY = pScene ? pScene->m_AxisY.m_nMargin : 10;
      x = static_cast<double>((std::int64_t{nMarginX} + nColumn) * 32 + nOffsetX);
      y = static_cast<double>((std::int64_t{nMarginY} + nRow) * 32 + nOffsetY);
      return;
    }
    default:
      break;
  }
  x = 0;
  y = 0;
}

// The scene holds a single request and a new one overwrites it whole, so fill it directly before
// RunModalLoop, with nothing in between that could set another.
void SetModalRequest(int nKind, int bWaitDecide, int nFrames, int bNoDelay) {
  cStageScene* pScene = StageScene();
  if (!pScene) return;
  MODALREQUEST& r = pScene->m_Modal;
  r.nKind = nKind;
  r.nDelay = bWaitDecide && nKind == 1 && !bNoDelay ? 10 : 0;
  r.bWaitDecide = bWaitDecide;
  r.nFrames = nFrames;
  r.nLast = 0;
}

int CmdMessage(cCharaBase* pChara, const cCommandData& command, int bNoGrow) {
  cStageScene* pScene = StageScene();
  if (!pScene || pScene->m_bQuit) return 0;
  const int nPosMode = Param(command, 0);
  int nOwner = 0;
  // Position modes tied to a character store that character's serial in the message, not a
  // pointer. The other modes, or a missing character, store 0.
  if (nPosMode >= MESSAGE_POS_ABOVE && nPosMode <= MESSAGE_POS_ON) {
    nOwner = pChara ? pChara->m_nSerial : 0;
  } else if (nPosMode >= MESSAGE_POS_HERO_ABOVE && nPosMode <= MESSAGE_POS_HERO_ON) {
    const cPlayer* pHero = Player0();
    nOwner = pHero ? pHero->m_nSerial : 0;
  }
  const int nDisplay = Param(command, 6);
  // Tenths become frames at 6 per tenth: 15 gives 90 frames.
  const int nFrames = TenthsToFrames(Param(command, 7));
  const int bWait = Param(command, 8);
  // The reference stays valid while other messages are added or erased, because the container is a
  // std::list. It identifies this message after the wait.
  const cMessage& message = pScene->m_Messages.emplace_back(
      MESSAGE_TEXT, command.m_strText, 0, 0, 0, nPosMode, Param(command, 1), Param(command, 2), Param(command, 3),
      Param(command, 4), Param(command, 5), nDisplay, nFrames, bWait, nOwner, bNoGrow, Param(command, 9));
  // A message without a wait stays in the list and the flow goes on at once.
  if (!bWait) return 0;
  if (nDisplay == MESSAGE_TIMED) {
    SetModalRequest(1, 0, nFrames, bNoGrow);
  } else {
    // Shown until decide, also a message kept to the stage's end: only decide ends its wait.
    SetModalRequest(1, 1, 0, bNoGrow);
    if (!bNoGrow) RequestSE(kSoundMessageOpened);
  }
  pScene->RunModalLoop();
  // The loop has run by now and may have changed the list, so the message is looked up again
  // instead of being erased directly.
  RemoveOwnMessage(pScene->m_Messages, &message);
  return 0;
}

int CmdChangeGraphic(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara) return 0;
  cCharaData& def = pChara->m_Data;
  // Kind, number and row are cut to the widths of their fields. The graphic id is then copied from
  // the stored number, so both hold the same cut value.
  def.m_nGraphicKind = static_cast<signed char>(Param(command, 0));
  def.m_nGraphicNumber = static_cast<short>(Param(command, 1));
  pChara->m_nGraphicId = def.m_nGraphicNumber;
  def.m_nGraphicPattern = static_cast<short>(Param(command, 2));
  return 0;
}

int CmdChangeBaseAnimeSet(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara) return 0;
  // The number keeps its low 16 bits, read as signed: 65535 becomes -1.
  pChara->SetAnimeSet(static_cast<short>(static_cast<unsigned short>(Param(command, 0))), 0);
  return 0;
}

int CmdRunAnime(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara) return 0;
  // A number outside the table plays pattern 0 after the report; with an empty table no overlay is
  // added.
  const int nAnime = CheckedIndex(g_AnimePatterns, Param(command, 0));
  if (nAnime < 0) return 0;
  const cFlowRun* pFlow = g_pStageScene ? g_pStageScene->m_pCurFlow : nullptr;
  ANIMEOVERLAY& overlay = pChara->m_Overlays.emplace_front();
  overlay.anim.m_Patterns.push_back(g_AnimePatterns[static_cast<std::size_t>(nAnime)]);
  overlay.bPriority = 0;
  overlay.nLeadIn = 0;
  overlay.nHold = 0;
  overlay.nFlowKey = pFlow ? pFlow->m_nKey : 0;
  overlay.bPaused = 0;
  overlay.anim.SetPattern(0, 1);
  return 0;
}

int CmdEffect(cCharaBase* pChara, const cCommandData& command) {
  cStageScene* pScene = StageScene();
  if (!pScene) return 0;
  const int nEffect = Param(command, 0);
  // Tested before the table lookup, so effect 0 works as the clear command and does not reach
  // entry 0.
  if (nEffect == 0) {
    pScene->m_Effects.clear();
    return 0;
  }
  const cArray<cEffectInfo>& effects = g_Database.m_Effect;
  // The checked index is also what the effect entry stores, so an invalid number does not travel
  // further into the scene.
  const int nUsed = CheckedIndex(effects, nEffect);
  if (nUsed < 0) return 0;
  const cEffectInfo& info = effects[static_cast<std::size_t>(nUsed)];
  const int nPercent = Param(command, 6);
  const int w = ScaleByPercent(nPercent, info.m_nCellWidth);
  const int h = ScaleByPercent(nPercent, info.m_nCellHeight);
  double x = 0;
  double y = 0;
  // The scaled size is passed, so a centred effect stays centred at each percentage.
  CalcPlacePos(x, y, w, h, pChara, Param(command, 1), Param(command, 2), Param(command, 3), Param(command, 4),
               Param(command, 5));
  const int bWait = Param(command, 7);
  pScene->m_Effects.emplace_back(nUsed, x, y, w, h, bWait);
  if (!bWait) return 0;
  // The wait lasts as long as the parts together. Parts of 5 and 10 tenths give 15 x 6 = 90
  // frames; the sum is kept in 64 bits and saturated at the end. After the loop the effect's entry
  // is not removed here, unlike a message or picture.
  std::int64_t nTenths = 0;
  for (const cEffectPart& part : info.m_Parts) nTenths += part.m_nTime;
  SetModalRequest(2, 0, SaturateToInt(nTenths * 6), 0);
  pScene->RunModalLoop();
  return 0;
}

int CmdCharaEffect(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara) return 0;
  pChara->m_CharaEffect.StartCharaEffect(static_cast<short>(Param(command, 0)), Param(command, 1), Param(command, 2));
  return 0;
}

int CmdScreenEffect(cCharaBase*, const cCommandData& command) {
  cStageScene* pScene = StageScene();
  if (!pScene) return 0;
  pScene->m_ScreenEffect.StartScreenEffect(static_cast<short>(Param(command, 0)), Param(command, 1),
                                           Param(command, 2));
  return 0;
}

int CmdShowPicture(cCharaBase* pChara, const cCommandData& command) {
  cStageScene* pScene = StageScene();
  if (!pScene) return 0;
  const int nPicture = Param(command, 0);
  if (nPicture == 0) {
    pScene->ClearPictures();
    return 0;
  }
  const int nEntry = CheckedIndex(g_Database.m_Picture, nPicture);
  if (nEntry < 0) return 0;
  const cPictureInfo& info = g_Database.m_Picture[static_cast<std::size_t>(nEntry)];
  const SYSBITMAPDATA& row = g_SystemBitmap[kPictureBitmapRow];
  // A copy of the row is changed, so the shared system table keeps its own file name and flags.
  SYSBITMAPDATA record = row;
  record.szFileName = info.m_strFile.substr(0, kMaxPictureName);
  record.bColorKey = 1;
  record.bOptional = 1;
  // Surface and record are appended together, as DDRemoveSurface takes both lists. The surface's
  // address is used again after the modal loop, so this container must not move its elements.
  DDSURFACEDATA& surface = g_PictureSurfaces.emplace_back();
  g_PictureBitmaps.push_back(record);
  const int nCode = DDCreateSurfaceFromFile(&surface, record.szFileName.c_str(), 1, g_DDState.nBpp, row.nMemory,
                                            row.bSysMemTexture, row.bNoBackEnd, row.bIndexCopy, row.nMirrorWidth,
                                            row.nMirrorHeight, 0);
  if (!DDReportSurfaceError(nCode)) {
    // The entry goes again, so that the surfaces stay paired with the pictures shown.
    DDRemoveSurface(g_PictureSurfaces, g_PictureBitmaps, &surface);
    ErrorBoxF("%s 読み込み失敗！", record.szFileName.c_str());
    DebugLogF("%s 読み込み失敗！", record.szFileName.c_str());
    // The close request is posted, not carried out here, so the command returns normally first.
    plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
    return 0;
  }
  const int nPercent = Param(command, 7);
  // The size comes from the loaded surface, so loading has to precede placing. A 300 x 200 file at
  // 50 percent is shown as 150 x 100.
  const int w = ScaleByPercent(nPercent, surface.nWidth);
  const int h = ScaleByPercent(nPercent, surface.nHeight);
  double x = 0;
  double y = 0;
  CalcPlacePos(x, y, w, h, pChara, Param(command, 1), Param(command, 2), Param(command, 3), Param(command, 4),
               Param(command, 5));
  const int nDisplay = Param(command, 8);
  const int nFrames = TenthsToFrames(Param(command, 9));
  const int bWait = Param(command, 10);
  const cPictureParam& picture =
      pScene->m_Pictures.emplace_back(nPicture, x, y, w, h, Param(command, 6), nPercent, nDisplay, nFrames, bWait);
  if (!bWait) return 0;
  // A timed picture ends its wait by frames; the other display modes wait for decide and pass no
  // frame count.
  if (nDisplay == MESSAGE_TIMED) {
    SetModalRequest(3, 0, nFrames, 0);
  } else {
    SetModalRequest(3, 1, 0, 0);
  }
  pScene->RunModalLoop();
  // Reached only after a wait. A picture shown without one keeps its entry and surface when the
  // command returns.
  RemoveOwnPicture(pScene->m_Pictures, &picture, &surface);
  return 0;
}

int CmdScreenColor(cCharaBase*, const cCommandData& command) {
  cStageScene* pScene = StageScene();
  if (!pScene) return 0;
  pScene->SetScreenColor(Param(command, 0), Param(command, 1), Param(command, 2), Param(command, 3), Param(command, 4),
                         Param(command, 5), Param(command, 6), Param(command, 7));
  return 0;
}

int CmdBackground(cCharaBase*, const cCommandData& command) {
  cArray<cBackgroundData>& layers = g_StageData.m_vBackgrounds;
  const int nNumber = Param(command, 0);
  // Layers count from 1, so number 1 is entry 0. A number outside the table is ignored without a
  // report.
  if (nNumber < 1 || static_cast<std::size_t>(nNumber) > layers.size()) return 0;
  int& bShown = layers[static_cast<std::size_t>(nNumber) - 1].m_bShown;
  switch (Param(command, 1)) {
    case 0: bShown = 1; break;
    case 1: bShown = 0; break;
    case 2: bShown = bShown ? 0 : 1; break;
    // An unlisted mode leaves the layer as it is.
    default: break;
  }
  return 0;
}

int CmdPlaySE(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara) return 0;
  // The flag limits the sound to characters on screen; without it the position does not matter.
  if (command.m_bSoundOnScreen != 0 && !pChara->m_bOnScreen) return 0;
  const int nSound = command.m_Params.empty() ? 0 : command.m_Params.front();
  // The number is cut to 16 bits: 65537 asks for sound 1.
  RequestUserSE(static_cast<short>(nSound));
  return 0;
}

int CmdPlayBGM(cCharaBase*, const cCommandData& command) {
  cStageScene* pScene = StageScene();
  if (!pScene) return 0;
  pScene->RequestStageBgm(Param(command, 0), Param(command, 1));
  return 0;
}
