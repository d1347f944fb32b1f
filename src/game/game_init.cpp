/*
 * Brings the game up in stages and takes it down again. Project data comes first, then System.ini,
 * whose values together with the system data decide the screen mode, the display, the fonts and
 * the start file. A failing step returns false and the later ones are skipped, because they read
 * globals the earlier ones filled, above all g_SystemIni, g_SystemData, g_bWindowed and g_hWnd.
 * The same steps are also exposed singly, and the release undoes them through the same globals.
 */
#include "game/game_init.h"

#include <cstring>
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/paths.h"
#include "base/system_ini.h"
#include "base/system_report.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/option_data.h"
#include "data/record.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "dd/dd_device.h"
#include "dd/dd_font.h"
#include "dd/dd_frame_output.h"
#include "dd/dd_palette.h"
#include "dd/dd_report.h"
#include "dd/dd_surface.h"
#include "dd/dd_system_bitmaps.h"
#include "dd/dd_window_link.h"
#include "game/main_window_proc.h"
#include "game/scene_manager.h"
#include "game/screen_mode.h"
#include "modes/menu_scene.h"
#include "modes/replay_requests.h"
#include "stage/modal_loop.h"
#include "stage/stage_queries.h"
#include "stage/stage_reload.h"
#include "platform/core/clock.h"
#include "platform/core/crt_random.h"
#include "platform/core/threads.h"
#include "platform/fs/files.h"
#include "platform/gfx/softgdi.h"
#include "platform/text/sjis.h"
#include "platform/window/game_window.h"
#include "scene/frame_palette.h"
#include "sound/sound_setup.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"
#include "ui/boot_dialog.h"
#include "ui/dialog_boxes.h"
#include "ui/file_dialogs.h"

int g_bNoFlip = 0;
int g_bWindowed = 0;

namespace {

constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr const char* kTextureError =
    "テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\n"
    "System.iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性があります。";

// Asks for the device that really exists, not the System.ini setting, which may have requested
// Direct3D without getting it.
bool IsDirect3D() { return static_cast<bool>(g_lpD3D); }

// Steps 1 to 3 and the project folders.
bool PrepareProject() {
  // Raises the timer resolution to one millisecond; UnInitGame gives it back with the matching
  // timeEndPeriod.
  plat::timeBeginPeriod(1);
  plat::srand(plat::timeGetTime());
  g_nDataVersion = CURRENT_DATA_VERSION;
  g_bStripCR = 1;
  if (!CreateDefaultData(g_hWnd.load())) {
    WriteLogBox("「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。");
    return false;
  }
  CreateProjectFolders();
  return true;
}

// The effect and animation tables are built from the database, so it has to load first. A failure
// in either file shows a box and ends the start.
bool LoadProjectData() {
  if (!g_Database.LoadDatabase()) {
    WriteLogBox("データベースの読み込みに失敗…");
    return false;
  }
  g_Database.MakeReversedEffectTables();
  g_Database.BuildAnimeTables(g_AnimePatterns);
  g_Database.BuildEffectTables(g_EffectPatterns);
  g_Database.BuildCharaEffectTables(g_CharaEffectParam, g_CharaEffectParamRev);
  g_Database.BuildScrEffectTables(g_ScreenEffectParam, g_ScreenEffectParamRev);
  if (!g_SystemData.LoadFile(g_szPath[PATH_SYSTEM_DATA])) {
    WriteLogBox("%s の読み込みに失敗…", g_szPath[PATH_SYSTEM_DATA]);
    return false;
  }
  return true;
}

// Needs the system data already loaded, since m_IniKeys goes into both the defaults and the
// reading. An unreadable System.ini is reported but does not stop the start: the defaults are set
// again over whatever the failed load left.
void LoadSystemSettings() {
  SetSystemIniDefaults(g_SystemIni, g_SystemData.m_IniKeys);
  if (LoadSystemIni("System.ini", g_SystemIni, g_SystemData.m_IniKeys) == 0) {
    WriteLogBox("System.ini の読み込みに失敗しました！");
    SetSystemIniDefaults(g_SystemIni, g_SystemData.m_IniKeys);
  }
}

// The command line takes the place of "FreeStage"; one too long for a file name plays nothing.
void TakeStartFile(const std::string& strCmdLine) {
  // An empty command line keeps the start file that System.ini named.
  if (strCmdLine.empty()) return;
  // The terminator needs a byte too, so a name exactly as long as the array is already refused.
  if (strCmdLine.size() >= sizeof g_SystemIni.m_szFreeStage) {
    WriteLogDebug("「%s」の読み込みに失敗しました！", strCmdLine.c_str());
    g_SystemIni.m_szFreeStage[0] = '\0';
    return;
  }
  std::memcpy(g_SystemIni.m_szFreeStage, strCmdLine.c_str(), strCmdLine.size() + 1);
}

// The frame rate must be set before DecideNoFlip compares the monitor with it.
void SetFrameDefaults() {
  g_nFrameRate = 60;
  g_nFadeSpeed = 10;
  for (std::size_t i = 0; i < g_KeyInput.size(); ++i) g_KeyInput[i].SetRepeat(18, 6);
}

int DesktopBpp() {
  const plat::HDC hdc = plat::GetDC(g_hWnd.load());
  const int nBpp = plat::GetDeviceCaps(hdc, plat::BITSPIXEL);
  plat::ReleaseDC(g_hWnd.load(), hdc);
  return nBpp;
}

bool CheckScreenMode() {
  const ScreenModeResult mode =
      DecideScreenMode(g_SystemIni, g_SystemData.m_nColourMode, DesktopBpp(), IsOsAtLeast(6, 0));
  // Stored even when the mode is refused; showing the window, opening the display, choosing flip
  // or copy and the final release all read it later.
  g_bWindowed = mode.bWindowed ? 1 : 0;
  if (mode.szError) {
    ErrorBoxF("%s", mode.szError);
    return false;
  }
  return true;
}

// DirectDraw full screen shows the window maximised, anything else with the start's command.
void ShowMainWindow(int nCmdShow) {
  const bool bMaximised = !g_bWindowed && g_SystemIni.m_nDirect3D == 0;
  DDShowGameWindow(bMaximised ? SW_SHOWMAXIMIZED : nCmdShow);
  plat::window::ShowGameWindow();
}

// Publishes the window handle in g_hWnd, which the display and sound set-up take from there. The
// title is held in Shift-JIS and the window wants UTF-8, hence the conversion.
void AttachMainWindow() {
  g_MainWindow.Init(0, plat::NULL_HWND, &g_WindowGroup);
  g_hWnd = g_MainWindow.m_hWnd;
  plat::window::SetGameWindowTitle(plat::SjisToUtf8Lossy(g_SystemData.m_strTitle));
}

bool OpenDisplayWith(int bDirect3D) {
  return DDInit(bDirect3D, g_hWnd.load(), kScreenWidth, kScreenHeight, g_SystemIni.m_nBpp,
                g_SystemIni.m_nVSync != 0, g_bWindowed, 1, 60, g_SystemIni.m_nVSync != 0, g_SystemSurface,
                g_SystemBitmap, kSystemBitmapCount);
}

// Tries the configured device and, if that was Direct3D, falls back once to DirectDraw. A failure
// of DirectDraw itself is final.
bool OpenDisplay(int nCmdShow) {
  if (!OpenDisplayWith(g_SystemIni.m_nDirect3D)) {
    if (g_SystemIni.m_nDirect3D == 0) {
      DebugLog("DDInit失敗");
      return false;
    }
    // The half-opened display is released before the second try. The setting is cleared before the
    // window is shown again, because ShowMainWindow reads it: full screen without Direct3D needs
    // the maximised window.
    DDUnInit();
    g_SystemIni.m_nDirect3D = 0;
    ShowMainWindow(nCmdShow);
    if (!OpenDisplayWith(0)) {
      DebugLog("DDInit失敗");
      return false;
    }
  }
  if (IsDirect3D()) {
    g_lpDeviceData->strTextureError = kTextureError;
    SetSystemSurfacePartners();
  }
  SetDisplayOnDirect3D(IsDirect3D());
  WriteDisplayReport();
  DebugLog("DDInit成功");
  return true;
}

bool SetPaletteAndTransparentColour() {
  // Without Direct3D and without a DirectDraw palette there is nothing to fill, which counts as
  // success.
  if (!IsDirect3D() && !g_lpDDPalette) return true;
  const char* szPalette = g_SystemBitmap[0].szFileName.c_str();
  if (!DDLoadPaletteFromFile(g_Palette, szPalette)) {
    WriteLogDebug("DDLoadPaletteFromFile失敗");
    return false;
  }
  std::memcpy(g_PaletteWork, g_Palette, sizeof g_PaletteWork);
  const cSystemData& sys = g_SystemData;
  // Colour mode 0 takes the transparent colour from the palette bitmap at any depth. With mode 1
  // at 16 bits the bitmap is used first and the RGB colour of the system data is then applied;
  // with mode 1 at 8 bits the RGB colour alone is used.
  if (sys.m_nColourMode == 0 || g_DDState.nBpp == 16) {
    if (!DDSetTransmit(szPalette)) {
      WriteLogDebug("DDSetTransmit失敗");
      return false;
    }
    if (sys.m_nColourMode != 0) DDSetTransmitRgb(sys.m_byTransR, sys.m_byTransG, sys.m_byTransB);
  } else {
    DDSetTransmit(sys.m_byTransR, sys.m_byTransG, sys.m_byTransB);
  }
  return true;
}

// Direct3D keeps g_bNoFlip as it is. DirectDraw copies in a window or without vertical sync, and
// otherwise flips only if the monitor keeps up with the frame rate.
void DecideNoFlip() {
  if (IsDirect3D()) return;
  if (g_bWindowed) {
    g_bNoFlip = 1;
  } else if (g_SystemIni.m_nVSync == 0) {
    g_bNoFlip = 1;
  } else {
    plat::DWORD nHz = 0;
    // A failed query counts as 0 Hz and so selects copying. Against a frame rate of 60, a monitor
    // at 60 Hz flips and one at 59 Hz copies.
    if (!g_lpDD || FAILED(g_lpDD->GetMonitorFrequency(&nHz))) nHz = 0;
    g_bNoFlip = static_cast<int>(nHz) < g_nFrameRate ? 1 : 0;
  }
  DDFrameOutput().SetNoFlip(g_bNoFlip != 0);
}

bool CreateFontsAndDigits() {
  const char* szFace = FontFaceName(g_SystemData.m_nFontFace);
  for (FONTDATA& font : g_FontData) {
    std::strncpy(font.szFace, szFace, sizeof font.szFace - 1);
    font.szFace[sizeof font.szFace - 1] = '\0';
  }
  if (!CreateFonts(g_Font, g_FontData, kFontCount)) return false;
  // Only font 1 follows the system data's glyph and proportional settings. They are set after
  // CreateFonts has succeeded and before the digit strips are made from g_Font.
  g_Font[1].bGlyph = g_SystemData.m_bGlyphFont;
  if (g_SystemData.m_bProportionalFont) g_Font[1].nFixedWidth = 0;
  return CreateNumberSurfaces(g_NumberSurface, g_NumberBitmap, kFontCount, g_Font, g_FontData) != 0;
}

// Neither file is required: a key configuration that fails to load is replaced by the defaults,
// and the result of loading the options is ignored.
void LoadUserSettings() {
  for (std::size_t i = 0; i < g_KeyInput.size(); ++i) g_KeyInput[i].SetDefaultButtonMap();
  if (!LoadKeyConfig(g_szPath[PATH_KEY_CONFIG], g_KeyConfig)) SetDefaultKeyConfig(g_KeyConfig);
  g_OptionData.LoadFile(g_szPath[PATH_OPTION]);
}

bool LoadMapAndPalette() {
  for (const int nPath : {PATH_WORLD_MAP, PATH_COMMON_PALETTE}) {
    // The cast gives both branches the common type cRecord&, so one loop can load two different
    // records and report whichever path failed.
    cRecord& record = nPath == PATH_WORLD_MAP ? static_cast<cRecord&>(g_WorldMap) : g_CommonPalette;
    if (!record.LoadFile(g_szPath[nPath])) {
      WriteLogBox("%s のロードに失敗！", g_szPath[nPath]);
      return false;
    }
  }
  return true;
}

// The start file: the newest numbered stage file of its stem, loaded for free play with stage
// play as the first scene. A file that does not exist starts the game at the title.
bool LoadStartFile() {
  // Points into g_SystemIni itself, so the numbered name found below, or the clearing of a missing
  // one, changes the stored setting.
  char* szName = g_SystemIni.m_szFreeStage;
  if (szName[0] == '\0') return true;
  char szNumbered[plat::MAX_PATH];
  // Copies all MAX_PATH bytes, so m_szFreeStage must be at least that long. When no numbered file
  // is found, the name is tried as it stands.
  if (FindNumberedFile(szNumbered, szName, g_szExt[EXT_STAGE])) std::memcpy(szName, szNumbered, plat::MAX_PATH);
  if (plat::GetFileAttributes(szName) == plat::INVALID_FILE_ATTRIBUTES) {
    WriteLogDebug("「%s」の読み込みに失敗しました！", szName);
    szName[0] = '\0';
    return true;
  }
  g_bStartFilePlay = 1;
  // Unlike a missing file, one that exists but cannot be loaded makes the start fail.
  if (LoadStageOrReplay(szName, 1) == 0) return false;
  g_nPlayMode = PLAYMODE_FREE;
  g_bRankingOn = 1;
  g_nTitleChoice = kTitleChoiceFreePlay;
  g_SceneManager.m_nScene = SCENE_STAGE;
  g_SceneManager.m_nPrevScene = SCENE_TITLE;
  return true;
}

// What the lower targets call through (base/installed.h): the display's boxes and frame step, and
// the game modes' side of the file requests, and stage play's block conditions and sub-loop frames.
void InstallImplementations() {
  // The installed objects are called through these slots until UninstallImplementations clears
  // them, so they have to live that long.
  StageQueries().Install(&StageSceneQueries());
  ModalFrame().Install(&GameModalFrame());
  BoxDisplay().Install(&DDBoxDisplay());
  FrameOutput().Install(&DDFrameOutput());
  PlayRequests().Install(&ModeRequests());
  // The frame output keeps the stage's and the menu scenes' surface collections for good: handed
  // over once.
  static const bool bCollectionsAdded = (AddStageSurfaceCollections(DDFrameOutput(), g_SceneSurface), true);
  (void)bCollectionsAdded;
}

// Clears the slots in the reverse order of their installation.
void UninstallImplementations() {
  PlayRequests().Install(nullptr);
  FrameOutput().Install(nullptr);
  BoxDisplay().Install(nullptr);
  ModalFrame().Install(nullptr);
  StageQueries().Install(nullptr);
}

}  // namespace

// The scene manager's frame services for stage play's sub-loops, on the game thread.
class cGameModalFrame : public cModalFrame {
 public:
  bool HasFrames() override { return true; }
  bool IsAppActive() override { return g_bAppActive; }
  // The leading :: selects the global function; without it the method would call itself without
  // end.
  void WaitFrame() override { ::WaitFrame(); }
  int RestoreLostSurfaces() override { return g_SceneManager.RestoreLostSurfaces(); }
  void ReadInput(cArray<cKeyInput>& input) override { g_SceneManager.ReadInput(input); }
  void PresentFrame() override { g_SceneManager.PresentFrame(); }
  // No busy turns while the loop waits for the focus or for its end.
  void Idle() override { plat::Sleep(1); }
};

cModalFrame& GameModalFrame() {
  // A function-local static is built on first use and lasts until the program ends, so the
  // installed address stays valid.
  static cGameModalFrame s_Frame;
  return s_Frame;
}

bool LoadGameProject() {
  if (!PrepareProject() || !LoadProjectData()) return false;
  LoadSystemSettings();
  return true;
}

// The copy mode is decided after the display is open, since it asks g_lpDD for the monitor's
// frequency.
bool OpenGameDisplay(int nCmdShow) {
  if (!OpenDisplay(nCmdShow) || !SetPaletteAndTransparentColour()) return false;
  DecideNoFlip();
  static const int kDebugBitmap[] = {1};
  if (!DDLoadSurfaces(g_SystemSurface, kDebugBitmap, 1)) return false;
  return CreateFontsAndDigits();
}

bool LoadGameResources() {
  LoadUserSettings();
  // The frame colour comes from the options, so LoadUserSettings has to run first. At other depths
  // no frame palette is loaded.
  if (g_DDState.nBpp == 8 && !LoadFramePalette(g_OptionData.m_nFrameColor)) return false;
  if (!InitGameSound(g_hWnd.load())) return false;
  return LoadMapAndPalette();
}

void InstallGameImplementations() { InstallImplementations(); }
void UninstallGameImplementations() { UninstallImplementations(); }

bool InitGame(const std::string& strCmdLine, int nCmdShow) {
  InitDialogs(true);
  InstallImplementations();
  if (!LoadGameProject()) return false;
  if (ChooseRenderMode(g_SystemIni.m_nDirect3D, &g_MainWindow, &g_WindowGroup) == 0) return false;
  // Has to follow LoadGameProject, which reads System.ini: only then can the command line replace
  // its start file.
  TakeStartFile(strCmdLine);
  SetFrameDefaults();
  if (!CheckScreenMode()) return false;
  ShowMainWindow(nCmdShow);
  AttachMainWindow();
  if (!OpenGameDisplay(nCmdShow)) return false;
  return LoadGameResources() && LoadStartFile();
}

// Scenes, fonts and digit surfaces go before the display they were made on, and the interfaces are
// uninstalled only after that. The display's release depends on g_bWindowed, so the flag must
// still hold the value chosen at the start.
void UnInitGame() {
  plat::timeEndPeriod(1);
  UnInitGameSound();
  g_SceneManager.ReleaseScenes();
  for (Font& font : g_Font) font.Destroy();
  for (DDSURFACEDATA& digits : g_NumberSurface) DDReleaseSurface(&digits);
  if (g_bWindowed) {
    DDRelease();
  } else {
    DDUnInit();
  }
  UninstallImplementations();
  UnInitDialogs();
}
