// The user's options (user_data\Option.dat): frame colour, music switch, sound-effect volume and
// the ranking registration mode and name.
//
// File form: int32 version; int32 4, the four int32 options; int32 1, the name. The layout is the
// same in every version.
#pragma once
#include <string>
#include "data/record.h"

// Ranges of the options. The frame colour names one of the frame palettes of the 8-bit display;
// the volume step and the registration mode index tables.
inline constexpr int kFrameColorMax = 23;
inline constexpr int kSeVolumeMax = 10;
inline constexpr int kRankModeMax = 3;

// Registration modes: 0 and 2 ask for the name after each stage, 1 and 3 use m_strRankName;
// 2 and 3 register without asking.
enum { RANK_MODE_MANUAL_ASK = 0, RANK_MODE_MANUAL_FIXED = 1, RANK_MODE_AUTO_ASK = 2, RANK_MODE_AUTO_FIXED = 3 };

class cOptionData : public cRecord {
 public:
  // Frame colour 0, music on, volume 7, mode 0, name "aaa".
  cOptionData();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  // Brings every option that indexes a table into its range (a damaged or foreign file).
  void ValidateRecord() override;

  int m_nFrameColor = 0;  // 0 .. kFrameColorMax
  int m_bBgm = 1;
  int m_nSeVolume = 7;    // 0 .. kSeVolumeMax
  int m_nRankMode = 0;    // RANK_MODE_...
  std::string m_strRankName = "aaa";  // 3 characters
};

// Labels of m_nRankMode, closed by an empty text.
extern const char* const g_szRankEntryMode[kRankModeMax + 2];

extern cOptionData g_OptionData;
