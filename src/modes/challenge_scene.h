// The challenge select (scene 3): the list of challenge stages with their cleared marks and best
// scores, an optional ranking window of the stage under the cursor, and the start of a stage.
#pragma once
#include <string>
#include "modes/menu_scene.h"

class cProgressData;

class cChallengeScene : public cMenuScene {
 public:
  // States 0 FadeIn, 1 StateList, 2 FadeOut; buttons 1 to 4 report once per press.
  cChallengeScene();
  // Releases the Accessory and Window bitmaps and the list picture.
  ~cChallengeScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  void StateList();

  // m_nTotal from the all-stages-open switch or the unlocked stages; m_nRows 10, or what is left
  // of the list from m_nTop.
  void UpdateRowCount();
  // The stage name of stage n in the live record; the stage's ranking file when rankings are on.
  void LoadStageRanking(int n);
  // Step 1 of the list frame: the cursor moved with its sound; the direction word.
  unsigned MoveCursor();
  // The cursor row (index of the stage in the list).
  int CursorRow() const;

  int m_nTop = 0;    // first visible row
  int m_nTotal = 0;  // stages listed
  int m_nRows = 0;   // visible rows

 private:
  void DrawListPicture();
  void DrawScreen();
  // Button 1: the stage of the cursor row loaded and started; refused with sound 3.
  void PlayStage();
  void ToggleRanking();
  void StepRanking();
};

// "data\stg4\c" + two-digit stage number + "-1.stg4".
void MakeChallengeStageName(std::string& strOut, int nStage);
// The lives a challenge stage starts with: unlimited with the challenge mode's unlimited-lives
// switch, else its starting lives (one of them in play).
void ApplyChallengeLives(cProgressData& progress);

// The cursor row and the first visible row at the last start of a challenge stage.
extern int g_nChallengeRow;
extern int g_nChallengeTop;
