// The project's system data, data\System.dat: game-wide settings, the texts of menus and prompts,
// the stage status line, the settings of each play mode, scene music, system sound effects,
// behaviour switches and the key table of System.ini.
//
// Play modes index several tables: 0 story, 1 challenge, 2 free, 3 replay. Ranking genres index the
// genre switches: 0 score, 1 remaining time, 2 clear time, 3 remaining HP, 4 remaining SP.
#pragma once
#include <string>
#include "base/checked_array.h"
#include "data/record.h"

// One item of the stage status line.
class cStatusItem : public cRecord {
 public:
  cStatusItem();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;

  int m_bShow = 0;
  int m_bIcon = 0;        // introduced by its 16 x 16 icon instead of its label
  int m_nDigits = 0;      // width kept for the value, in 16-pixel characters
  int m_bShowNumber = 0;  // HP and SP: the number is drawn over the gauge
  std::string m_strLabel;
};

// Ranking settings of one play mode.
class cModeRanking : public cRecord {
 public:
  enum { kGenreCount = 5 };
  cModeRanking();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  int m_bEnabled = 0;
  cArray<unsigned char> m_Genres;  // one switch per ranking genre
};

// One menu entry.
class cMenuEntry : public cRecord {
 public:
  cMenuEntry();
  void SetVersionLayout(int nVersion) override;

  int m_bShow = 1;
  std::string m_strLabel;
};

// One key of System.ini with its default.
class cIniKey : public cRecord {
 public:
  enum { kNumber = 0, kText = 1 };
  cIniKey();
  void SetVersionLayout(int nVersion) override;
  void SetNumber(std::string strName, int nValue);
  void SetText(std::string strName, std::string strValue);

  int m_nType = kNumber;
  int m_nValue = 0;
  std::string m_strName;
  std::string m_strValue;
};

class cSystemData : public cRecord {
 public:
  enum {
    kCarryOverItems = 25,
    kPlayModes = 4,
    kWordCount = 28,
    kSystemSoundCount = 17,
    kSceneBgmSlots = 4,
    kStatusItemCount = 5,
    kIniKeyCount = 6,
    kDefaultFontFace = 60,
  };

  cSystemData();
  void SetVersionLayout(int nVersion) override;
  void SetDefault();
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // Every scene music number that is not below the number of music entries (compared unsigned, so
  // a negative one counts as too large) becomes 0.
  void ClampBgmNumbers();
  // The left edge that centres words nFirst .. nFirst + nCount - 1 on x (room for a cursor mark
  // when bMarker is set).
  int CenterTextX(int x, int nFirst, int nCount, int bMarker);
  // The text and box of DrawTextList: the words one per line, each preceded by a space when
  // bMarker is set; box nW x nH pixels. Empty text and a 0 x 0 box when nCount is 0 or below.
  void MakeTextList(int nFirst, int nCount, int bMarker, std::string& strText, int& nW, int& nH);
  // 0 when rankings are off in the mode, else the number of its genres that are switched on.
  int CountSetFlags(int nMode);

  // Plain members, in file order.
  int m_bExtraLife = 0;
  int m_nExtraLifeScore = 0;
  int m_bPauseFrontLayer = 0;
  int m_bGlyphFont = 0;
  int m_nFontFace = 0;
  int m_bProportionalFont = 0;
  int m_bKeepMarkedFlows = 0;
  int m_bRecordReplay = 0;
  int m_bTitleMenuPicture = 0;
  int m_bCarryLives = 0;
  int m_bContinuePrompt = 0;
  int m_bMapShowLives = 0;
  int m_nChallengeStages = 0;
  int m_bAllChallengeOpen = 0;
  int m_bMapShowScore = 0;
  int m_bMapMenuShowTotal = 0;
  int m_bStoryRestoreVars = 0;
  int m_bStoryPauseRetry = 0;
  int m_bChallengeShowHigh = 0;
  int m_bChallengeShowTotal = 0;
  int m_bChallengeRestoreVars = 0;
  int m_bChallengePauseRetry = 0;
  int m_bFreeRestoreVars = 0;
  int m_bTestRestoreVars = 0;
  int m_nColourMode = 0;
  unsigned char m_byTransR = 0;
  unsigned char m_byTransG = 0;
  unsigned char m_byTransB = 0;
  int m_bNoScrollInherit = 0;
  int m_bOldSizeRule = 0;
  int m_bKeepDefeatedChara = 0;
  int m_bD3DPaletteSwap = 0;
  int m_nCycleStep = 0;
  int m_bPaletteCycle = 0;
  int m_bRetriggerFlows = 0;

  std::string m_strTitle;

  // Tables, in file order.
  cArray<unsigned char> m_CarryOver;
  cArray<unsigned char> m_LostOnMiss;
  cArray<cStatusItem> m_StatusItems;
  cArray<int> m_StartLives;
  cArray<int> m_InfiniteLives;
  cArray<cModeRanking> m_ModeRanking;
  cArray<std::string> m_Words;
  cArray<std::string> m_SystemSounds;
  cArray<int> m_SceneBgm;
  cArray<unsigned char> m_SceneBgmLoop;
  cArray<cMenuEntry> m_TitleMenu;
  cArray<cMenuEntry> m_MapMenu;
  cArray<cMenuEntry> m_OptionMenu;
  cArray<cIniKey> m_IniKeys;

 private:
  void Migrate(int nVersion);
};

// Text tables of the system record: an int32 count, then each text as records store it. No CR
// stripping on read.
int ReadText(std::string& s, cRecordReader& r);
void WriteText(std::string& s, cRecordWriter& w);
// Entries i .. n-2 move up one place, the last entry is lost; entry i keeps its value.
void InsertByteSlot(cArray<unsigned char>& table, int i);
void InsertTextSlot(cArray<std::string>& table, int i);
void InsertIniKeySlot(cArray<cIniKey>& table, int i);

// printf-style formatting appended to s.
void AppendFormat(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The font faces, indexed by m_nFontFace; the list is closed by an empty text.
inline constexpr int kFontFaceCount = 122;
extern const char* const g_FontFaceNames[kFontFaceCount + 1];
// The face of an index; an index outside the table gives the default face.
const char* FontFaceName(int nFace);
// Labels of m_nColourMode, closed by an empty text.
extern const char* const g_ColourModeLabels[3];

extern cSystemData g_SystemData;
