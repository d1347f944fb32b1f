// The surfaces that only stage play needs: the stage's system surfaces, the backgrounds, the
// dedicated character bitmaps, the swords, the effects and the shot grid; their release.
#include <algorithm>
#include <array>
#include <string>

#include "base/logs.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_surface.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace {

// System surfaces 2..47, 49, 50, 51 and 55..68.
constexpr std::array<int, 63> kStageSurfaces = [] {
  std::array<int, 63> a{};
  std::size_t n = 0;
  for (int i = 2; i <= 47; ++i) a[n++] = i;
  for (int i : {49, 50, 51}) a[n++] = i;
  for (int i = 55; i <= 68; ++i) a[n++] = i;
  return a;
}();

constexpr int kFirstBackground = 55;
constexpr int kBackgroundSlots = 8;
constexpr std::array<int, kBackgroundSlots> kBackgroundSurfaces = {55, 56, 57, 58, 59, 60, 61, 62};

constexpr int kShotSheet = 20;  // and its mirrored copy, 21
constexpr int kShotGrid = 63;   // and the mirrored grid, 64
constexpr int kShotGridRows = 30;
constexpr int kShotGridPairs = 4;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

constexpr int kCell = 32;
constexpr int kMaxCellUnits = 16;

// The display is open on one of the two back ends.
bool DisplayOpen() { return static_cast<bool>(g_lpDeviceData) || static_cast<bool>(g_lpDD); }

// How one surface of a list is made: the file, system memory (1) and no back end under Direct3D,
// the mirror cell width; colour key on, optional as given.
struct SURFACEPLAN {
  const std::string* pFile = nullptr;
  int nMemory = 0;
  int nMirrorWidth = 0;
};

SYSBITMAPDATA BitmapEntry(const SURFACEPLAN& plan, int bOptional) {
  SYSBITMAPDATA b;
  b.szFileName = *plan.pFile;
  b.bColorKey = 1;
  b.nMemory = plan.nMemory;
  b.bNoBackEnd = plan.nMemory;
  b.bOptional = bOptional;
  b.nMirrorWidth = plan.nMirrorWidth;
  return b;
}

// Appends the entry's surfaces and records, loads them last first (a failure logged with szFailure
// and the file name, the surface left empty), then links each system-memory copy to its partner
// (the surface nPartnerOffset before it).
template <std::size_t N>
void AddEntry(DDSurfaceVector& surfaces, SysBitmapVector& bitmaps, const std::array<SURFACEPLAN, N>& plans,
              int bOptional, const char* szFailure, int nPartnerOffset) {
  const std::size_t nFirst = surfaces.size();
  for (const SURFACEPLAN& plan : plans) {
    surfaces.emplace_back();
    bitmaps.push_back(BitmapEntry(plan, bOptional));
  }
  for (std::size_t k = N; k-- > 0;) {
    DDSURFACEDATA* lpSD = &surfaces[nFirst + k];
    const SYSBITMAPDATA& b = bitmaps[nFirst + k];
    const int nCode = DDCreateSurfaceFromFile(lpSD, b.szFileName.c_str(), b.bColorKey, g_DDState.nBpp, b.nMemory,
                                              b.bSysMemTexture, b.bNoBackEnd, b.bIndexCopy, b.nMirrorWidth,
                                              b.nMirrorHeight, 0);
    if (!DDReportSurfaceError(nCode)) {
      DDReleaseSurface(lpSD);
      DebugLogF(szFailure, b.szFileName.c_str());
    }
  }
  for (std::size_t k = 0; k < N; ++k) {
    if (plans[k].nMemory) surfaces[nFirst + k].lpPartner = &surfaces[nFirst + k - static_cast<std::size_t>(nPartnerOffset)];
  }
}

void ReleaseVector(DDSurfaceVector& surfaces, SysBitmapVector& bitmaps) {
  DDReleaseSurfaceVector(surfaces);
  surfaces.clear();
  bitmaps.clear();
}

void ReleaseList(DDSurfaceList& surfaces, SysBitmapList& bitmaps) {
  DDReleaseSurfaceList(surfaces);
  surfaces.clear();
  bitmaps.clear();
}

// Slots 55..62 of the system-bitmap table take the picture files of the stage's background
// layers, each noting whether its picture exceeds the screen; a missing layer or a colour fill
// leaves its slot without a name.
void NameBackgroundSlots() {
  const cArray<cBackgroundData>& layers = g_StageData.m_vBackgrounds;
  for (int j = 0; j < kBackgroundSlots; ++j) {
    SYSBITMAPDATA& slot = g_SystemBitmap[kFirstBackground + j];
    const bool bPicture = static_cast<std::size_t>(j) < layers.size() && !layers[static_cast<std::size_t>(j)].m_bColorFill;
    if (!bPicture) {
      slot.szFileName = "";
      continue;
    }
    slot.szFileName = layers[static_cast<std::size_t>(j)].m_strFile;
    DDIsBitmapTooLarge(&slot.bTooLarge, slot.szFileName.c_str(), kScreenWidth, kScreenHeight);
  }
}

}  // namespace

int cStageScene::LoadStageResources() {
  NameBackgroundSlots();
  if (!DisplayOpen()) return 1;
  if (!DDLoadSurfaces(g_SystemSurface, kStageSurfaces.data(), static_cast<int>(kStageSurfaces.size()))) return 0;
  RebuildHudTiles();
  LoadStageBitmaps();
  LoadSwords();
  LoadEffects();
  return 1;
}

int cStageScene::LoadBackgroundSurfaces() {
  NameBackgroundSlots();
  if (!DisplayOpen()) return 1;
  return DDLoadSurfaces(g_SystemSurface, kBackgroundSurfaces.data(), kBackgroundSlots) ? 1 : 0;
}

void cStageScene::ReleaseStageResources() {
  for (int i : kStageSurfaces) DDReleaseSurface(&g_SystemSurface[i]);
  ReleaseVector(g_CharaSurfaces, g_CharaBitmaps);
  ReleaseVector(g_SwordSurfaces, g_SwordBitmaps);
  ReleaseVector(g_EffectSurfaces, g_EffectBitmaps);
  ReleaseList(g_PictureSurfaces, g_PictureBitmaps);
  ReleaseList(g_MessageSurfaces, g_MessageBitmaps);
  DDReleaseSurface(&m_DarkSurface);
  DDReleaseSurface(&m_LightSurface);
}

void cStageScene::LoadStageBitmaps() {
  ReleaseVector(g_CharaSurfaces, g_CharaBitmaps);
  const cArray<cBmpCharaExc>& list = g_Database.m_BmpCharaExc;
  if (list.size() > 1) g_CharaBitmaps.reserve((list.size() - 1) * 4);
  for (std::size_t k = 1; k < list.size(); ++k) {
    const cBmpCharaExc& entry = list[k];
    // The cell size divides the drawing's cell numbers: 1..16 cells of 32.
    const int nUnits = std::min(std::max(entry.m_nCellUnits, 1), kMaxCellUnits);
    const int nCell = entry.m_bBigCell ? nUnits * kCell : kCell;
    const std::array<SURFACEPLAN, 4> plans = {{{&entry.m_strFile, 0, 0},
                                               {&entry.m_strFile, 0, nCell},
                                               {&entry.m_strFile, 1, 0},
                                               {&entry.m_strFile, 1, nCell}}};
    AddEntry(g_CharaSurfaces, g_CharaBitmaps, plans, 0, "専用bmp %s 読み込み失敗！", 2);
  }
}

void cStageScene::LoadSwords() {
  ReleaseVector(g_SwordSurfaces, g_SwordBitmaps);
  const cArray<cSwordType>& list = g_Database.m_SwordType;
  g_SwordBitmaps.reserve(list.size() * 4);
  for (const cSwordType& sword : list) {
    const std::array<SURFACEPLAN, 4> plans = {{{&sword.m_strFile, 0, 0},
                                               {&sword.m_strFile2, 0, 0},
                                               {&sword.m_strFile, 1, 0},
                                               {&sword.m_strFile2, 1, 0}}};
    AddEntry(g_SwordSurfaces, g_SwordBitmaps, plans, 0, "ソード %s 読み込み失敗！", 2);
  }
}

void cStageScene::LoadEffects() {
  ReleaseVector(g_EffectSurfaces, g_EffectBitmaps);
  const cArray<cEffectInfo>& list = g_Database.m_Effect;
  if (list.size() > 1) g_EffectBitmaps.reserve((list.size() - 1) * 2);
  for (std::size_t e = 1; e < list.size(); ++e) {
    const std::array<SURFACEPLAN, 2> plans = {{{&list[e].m_strFile, 0, 0}, {&list[e].m_strFile, 1, 0}}};
    AddEntry(g_EffectSurfaces, g_EffectBitmaps, plans, 1, "エフェクト %s 読み込み失敗！", 1);
  }
}

void cStageScene::RebuildHudTiles() {
  constexpr DWORD kKeyed = 1;
  for (int g = 0; g < 2; ++g) {
    DDSURFACEDATA* lpGrid = &g_SystemSurface[kShotGrid + g];
    DDSURFACEDATA* lpSheet = &g_SystemSurface[kShotSheet + g];
    DDFillRect(lpGrid, 0, 0, lpGrid->nWidth, lpGrid->nHeight, 0);
    for (int r = 0; r < kShotGridRows; ++r) {
      for (int c = 0; c < kShotGridPairs; ++c) {
        DDBlt(lpGrid, 8 + 64 * c, 8 + 32 * r, 16, 16, lpSheet, 32 * c, 16 * r, kKeyed);
        DDBlt(lpGrid, 40 + 64 * c, 8 + 32 * r, 16, 16, lpSheet, 16 + 32 * c, 16 * r, kKeyed);
      }
    }
  }
}
