// The world-map scene (scene 1), the hub of story mode: the hero walks the world map cell by cell;
// on a stage entrance the stage's caption, best total and ranking window are shown and the stage
// can be entered; button 2 opens the world-map menu.
#pragma once
#include "modes/menu_scene.h"
#include "scene/menu_cursor.h"

class cWorldEvent;
class cWorldEventItem;

class cWorldMapScene : public cMenuScene {
 public:
  cWorldMapScene();
  ~cWorldMapScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  void StateMap();
  void StateConfirm();

  // Player 0's keys move the hero one cell (state 1, before anything else).
  void MoveHero();
  // The hero stands on a stage entrance: its name, best total and ranking.
  void ShowStageInfo();
  // The stage of the active variant was loaded: the live progress record is set up to play it.
  void BeginStage();

  // The view's cells, chips and points into system surface 67.
  void DrawMapPicture();
  // The map picture, the hero, the lives box and, with bPanel, the stage's caption, counter and
  // ranking window to the back buffer.
  void DrawMap(int bPanel);
  // The shown ranking table into the ranking work surface.
  void DrawRankingPicture();

  int m_nViewX = 0;  // cell at the top-left of the 20 x 15-cell view
  int m_nViewY = 0;
  cWorldEvent* m_lpEvent = nullptr;    // the point at the hero's cell
  cWorldEventItem* m_lpItem = nullptr;  // its active variant
  int m_nDir = 0;                       // hero facing: 0 down, 1 up, 2 left, 3 right
  CURSORSTATE m_SavedCursor;            // the cursor state before the last move
  CURSORSTATE m_InfoCursor;             // the cell whose stage information was last shown
  int m_nStageCount = 0;                // the best total recorded for the stage

 private:
  // m_lpEvent and m_lpItem for the hero's cell.
  void FindActiveItem();
  bool IsStageItem() const;
  // The map picture when the view origin differs from the one last drawn into it.
  void RedrawIfViewMoved();
  void DrawHero();
  void DrawLives();
  void DrawPanel();
  // Buttons 3 and 4 of the map and the confirm box: 1 when one of them acted.
  int RunRankingButtons();
  // The stage file of the active variant for play; the box on failure.
  int LoadItemStage();
};

// The first variant of the point whose conditions hold (required clear flag, variable test,
// total-score threshold), or null.
cWorldEventItem* ChooseEventItem(cWorldEvent* lpEvent);
// The variant's clear flag is set (0 for none).
int IsStageCleared(const cWorldEventItem* lpItem);
// The variant may be walked over: its pass switch, else its clear.
int CanPassStage(const cWorldEventItem* lpItem);
// The grid index of a cell, its column and row clamped to the map.
int GetCellIndex(int x, int y);
// Digits of the lives left in the lives box: 1 for unlimited ("∞"), at most 10.
int CountLifeDigits(int nLives);
// The left edge of the lives box, which is CountLifeDigits + 1 cells of 16 pixels wide.
int LivesBoxLeft(int nLives);
// The caption's y: 184 when the counter is shown below it, else 204.
int PanelCaptionY(int nStageCount);

// A new run: the map picture drawn for no view yet, the hero's animation from its start.
void ResetMapRunValues();

// The stage of the confirm box was loaded.
extern int g_bStageLoaded;
