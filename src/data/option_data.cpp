/*
 * Holds the global user options with their defaults and file layout, and clamps the numeric ones
 * on loading so that they can index tables.
 */
#include "data/option_data.h"

#include <algorithm>

cOptionData g_OptionData;

const char* const g_szRankEntryMode[kRankModeMax + 2] = {
    "手動登録（登録名入力）", "手動登録（登録名固定）", "自動登録（登録名入力）", "自動登録（登録名固定）", "",
};

cOptionData::cOptionData() {
  ClearFields();
  m_bBgm = 1;
  m_nSeVolume = 7;
  m_strRankName = "aaa";
}

void cOptionData::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nFrameColor);
  RECORD_FIELD(m_bBgm);
  RECORD_FIELD(m_nSeVolume);
  RECORD_FIELD(m_nRankMode);
  RECORD_STRING(m_strRankName);
}

void cOptionData::Load(cRecordReader& r) {
  cRecord::Load(r);
  ValidateRecord();
}

void cOptionData::Save(cRecordWriter& w) { SaveValidated(w); }

void cOptionData::ValidateRecord() {
  // Out-of-range values move to the nearest limit: a frame colour of 30 becomes 23, and -1 becomes
  // 0.
  m_nFrameColor = std::clamp(m_nFrameColor, 0, kFrameColorMax);
  m_nSeVolume = std::clamp(m_nSeVolume, 0, kSeVolumeMax);
  m_nRankMode = std::clamp(m_nRankMode, 0, kRankModeMax);
}
