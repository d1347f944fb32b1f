// The title (scene 0): the title picture with the menu of play modes, the save-slot list of
// "continue", and the preparation of the play state for the chosen mode.
#pragma once
#include "base/checked_array.h"
#include "modes/menu_scene.h"
#include "platform/core/win_types.h"

class cMenuEntry;

inline constexpr int kTitleEntryCount = 7;  // title entries, and the menu's most rows

// The title entries (g_nTitleChoice).
enum eTitleEntry : int {
  TITLE_NEW_GAME = 0,
  TITLE_CONTINUE = 1,
  TITLE_CHALLENGE = 2,
  TITLE_FREE = 3,
  TITLE_REPLAY = 4,
  TITLE_OPTIONS = 5,
  TITLE_QUIT = 6,
};

// The menu rows: the numbers of the shown entries of the table in table order (at most seven),
// or one row of entry 0 when none is shown. The row count.
int BuildTitleRows(const cArray<cMenuEntry>& table, int nEntries[kTitleEntryCount]);
// The row showing entry nChoice; nChoice itself when no row does (the menu's wrap then takes a
// row past the end to row 0).
int TitleCursorRow(const int* nEntries, int nCount, int nChoice);
// Left x of the picture menu: its rows centred on the screen.
int TitleMenuX(int nPictureWidth);
// The menu picture's size: the GameMode picture's width (bPicture) or the widest label's
// characters (a double-byte character counts as one) in 32-pixel cells, beside 32 pixels for the
// cursor; 32 pixels a row.
struct TITLEMENUSIZE {
  int nWidth = 0;
  int nHeight = 0;
  bool operator==(const TITLEMENUSIZE&) const = default;
};
TITLEMENUSIZE TitleMenuSize(int bPicture, int nPictureWidth, const cArray<cMenuEntry>& table, const int* nEntries,
                         int nCount);

// The live progress reset for a new story game: the world map's start, round 0 and the story
// mode's lives.
void ResetGameData();
// From the game thread: the main window's open-stage dialog and load. 1 when a file was loaded.
int WaitOpenStageDialog();

class cTitleScene : public cMenuScene {
 public:
  // States 0 FadeIn, 1 StateMenu, 2 StateSelectSlot, 3 FadeOut.
  cTitleScene();
  // Releases the four system bitmaps of Init and the menu picture.
  ~cTitleScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  void StateMenu();
  void StateSelectSlot();

  int m_nEntryCount = 0;                  // menu rows (1..7)
  int m_nEntry[kTitleEntryCount] = {};    // the entry shown on each row
  int m_nSlotTop = 0;                     // first visible row of the save-slot list
  int m_nSlotRows = 0;                    // visible rows of the save-slot list (at most 10)

 private:
  // The menu picture made again in g_SceneSurface and drawn; WM_CLOSE when it cannot be made.
  void BuildMenuPicture();
  void DrawMenuPicture();
  void DrawTitleScreen();
  // Button 1 on the menu row showing nEntry.
  void Choose(int nEntry);
  // The cursor row's slot loaded; refused with SE 3 (a slot that fails now is shown damaged).
  void LoadChosenSlot();
  DDSURFACEDATA* MenuPicture();
  bool IsPictureMenu() const;
};

extern plat::POINT g_ptTitleMenu;  // top-left of the menu picture
extern plat::POINT g_ptSlotList;   // top-left of the save-slot list
