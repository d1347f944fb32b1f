// The options scene (scene 5): the rows of the option table, each value edited in place with the
// up and down keys, the ranking name through the name-entry dialog, and user_data\Option.dat
// written when the scene fades out.
#pragma once
#include <string>
#include "modes/menu_scene.h"

inline constexpr int kOptionEntries = 6;  // rows 0..5 of the option table
enum {
  OPTION_FRAME_COLOR = 0,
  OPTION_BGM = 1,
  OPTION_SE_VOLUME = 2,
  OPTION_RANK_MODE = 3,
  OPTION_RANK_NAME = 4,
  OPTION_BACK = 5,
};

class cOptionScene : public cMenuScene {
 public:
  // State table 0 FadeIn, 1 StateMenu, 2 FadeOut.
  cOptionScene();
  // Releases the Accessory and Window bitmaps and the options picture.
  ~cOptionScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  // Step 0 enters, 1 chooses a row, 2 changes the chosen value.
  void StateMenu();

  int m_nEntryCount = 0;                // rows shown, 1..6
  int m_nEntry[kOptionEntries] = {};    // option entry of each row
  int m_nEditEntry = 0;                 // the entry chosen last
  int m_nOldValue = 0;                  // the edited value before editing, put back on cancel
  int* m_pValue = nullptr;              // the option being edited
  int m_nMin = 0;
  int m_nMax = 0;

 private:
  void ChooseEntry();
  void ChangeValue();
  // Button 1 on the name row: the name-entry dialog of the main window, waited for.
  void EnterName();
  // The 640 x 480 options picture in g_SceneSurface, made anew; 0 when it cannot be made.
  int MakePicture();
  void DrawPicture();
  // The picture (redrawn first when its content was lost) and the colour cycling.
  void DrawScreen();
  // The frame palette after entry 0, the volume of every effect after entry 2.
  void ApplyOption();
  void EndScene();
};

// The value of option entry nEntry as the options picture shows it ("" for the back row).
std::string OptionValueText(int nEntry);
// The value range of an editable entry (0..3); false for the others.
bool OptionRange(int nEntry, int* pnMin, int* pnMax);
// The option's value after a step of nDelta: past either end of nMin..nMax it wraps to the other.
int StepOptionValue(int nValue, int nDelta, int nMin, int nMax);
