// The world-map menu (scene 2): save into a slot, switch the autosave, back to the map, or to the
// title.
#pragma once
#include "modes/menu_scene.h"

class cMapMenuScene : public cMenuScene {
 public:
  static constexpr int kMaxEntries = 4;

  cMapMenuScene();
  ~cMapMenuScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  void StateMenu();
  void StateSave();
  void StateAutoSave();
  void StateBack();
  void StateToTitle();

  int m_nEntryCount = 0;               // rows of the menu, 1..4
  int m_nEntry[kMaxEntries] = {};      // menu-entry number per row
  int m_nSlotTop = 0;                  // first visible row of the save-slot list
  int m_nSlotRows = 0;                 // visible rows of the save-slot list

 private:
  void DrawMenuScreen();
  void DrawSlotList();
  // A two-word choice box centred on 320 at y: its left edge, the cursor moved over it.
  int MoveChoice(int nFirstWord, int y);
  // The two-word box of nFirstWord centred on 320 at y 224 for one frame: the row decided (0 or 1,
  // with SE 1), kChoiceCancelled (SE 2), or kChoiceNone after drawing it.
  static constexpr int kChoiceNone = -1;
  static constexpr int kChoiceCancelled = 2;
  int RunChoice(int nFirstWord);
  // Back to the menu on the entry that opened the sub-state.
  void BackToMenu();
};
