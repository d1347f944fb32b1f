#include "data/progress_data.h"

#include "data/system_data.h"
#include "data/world_map.h"

// ---- cSavedChara ----

cProgressData g_LiveProgress;

cSavedChara::cSavedChara() { ClearFields(); }

void cSavedChara::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nHp);
  RECORD_FIELD(m_nSp);
  RECORD_FIELD(m_nCarry22);
  RECORD_FIELD(m_nCarry23);
  RECORD_FIELD(m_nCarry24);
}

void cSavedChara::Load(cRecordReader& r) {
  cRecord::Load(r);
  m_Chara.Load(r);
  ValidateRecord();
}

void cSavedChara::Save(cRecordWriter& w) {
  SaveValidated(w);
  m_Chara.Save(w);
}

void cSavedChara::DescribeTables(cRecordVisitor& v) { v.Member("m_Chara", m_Chara); }

// ---- cNamedCount ----

cNamedCount::cNamedCount() { ClearFields(); }

void cNamedCount::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nBestScore);
  RECORD_STRING(m_strName);
}

// ---- cStageClearEntry ----

cStageClearEntry::cStageClearEntry() { ClearFields(); }

void cStageClearEntry::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_bCleared);
  RECORD_FIELD(m_nBestScore);
}

// ---- cProgressData ----

cProgressData::cProgressData() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  Reset();
}

void cProgressData::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_bHeroStored);
  RECORD_FIELD(m_nMapX);
  RECORD_FIELD(m_nMapY);
  RECORD_FIELD(m_nMapEvent);
  RECORD_FIELD(m_nRound);
  RECORD_FIELD(m_nStageNo);
  RECORD_FIELD(m_nNextStageNo);
  RECORD_FIELD(m_nStartLives);
  RECORD_FIELD(m_nLives);
  RECORD_FIELD(m_nStageScore);
  RECORD_FIELD(m_nScore);
  RECORD_FIELD(m_nBestTotal);
  AddIntField(&m_nRunTotal[0], 1, "m_nRunTotal[0]");
  AddIntField(&m_nRunTotal[1], 1, "m_nRunTotal[1]");
  if (nVersion > 181) {
    AddIntField(&m_nRunTotal[2], 1, "m_nRunTotal[2]");
    AddIntField(&m_nRunTotal[3], 1, "m_nRunTotal[3]");
  }
  RECORD_FIELD(m_bSequence);
  RECORD_FIELD(m_nBgmNo);
  if (nVersion > 165) RECORD_FIELD(m_bBgmLoop);
  if (nVersion > 193) RECORD_FIELD(m_nMapFacing);
  if (nVersion >= 190) RECORD_FIELD(m_bGaveUp);
  if (nVersion > 190) {
    RECORD_FIELD(m_nPrevMapX);
    RECORD_FIELD(m_nPrevMapY);
  }
  RECORD_FIELD(m_nUnlockedStage);
  RECORD_FIELD(m_nSaveSlot);
  if (nVersion > 168) RECORD_FIELD(m_bAutoSave);
  RECORD_FIELD(m_bShowRanking);
  RECORD_FIELD(m_nRankingGenre);
  RECORD_STRING(m_strStageName);
  RECORD_STRING(m_strLastName);
}

void cProgressData::Reset() {
  ClearFields();
  m_nMapEvent = -1;
  m_CarrySwitch.assign(kCarrySwitches, 0);
  m_SavedChara.assign(1, cSavedChara());
  m_ClearFlag.assign(kClearFlags, 0);
  m_ClearFlag.At(0) = 1;
  m_Variable.assign(kVariables, 0);
  m_NamedCount.clear();
  m_StageClear.clear();
  m_nUnlockedStage = 1;
  m_nSaveSlot = -1;
  m_strLastName = "aaa";
}

void cProgressData::Load(cRecordReader& r) {
  cRecord::Load(r);
  SYSTEMTIME time;
  if (r.Read(&time, sizeof time)) m_SaveTime = time;
  const int nVersion = r.Version();
  if (nVersion > 500) LoadIntTable(r, m_CarrySwitch);
  LoadRecordTable(r, m_SavedChara, cSavedChara());
  LoadRecordTable(r, m_NamedCount, cNamedCount());
  LoadRecordTable(r, m_StageClear, cStageClearEntry());
  LoadIntTable(r, m_ClearFlag);
  LoadIntTable(r, m_Variable);
  if (nVersion < CURRENT_DATA_VERSION) Migrate(nVersion);
  NormalizeProgress();
}

void cProgressData::Migrate(int nVersion) {
  if (nVersion < 166) m_bBgmLoop = 1;
  if (nVersion < 169) m_bAutoSave = 0;
  if (nVersion < 182) m_nRunTotal[2] = m_nRunTotal[3] = 0;
  if (nVersion < 190) m_bGaveUp = 0;
  if (nVersion <= 190) m_nPrevMapX = m_nPrevMapY = 0;
  if (nVersion < 194) m_nMapFacing = 0;
  if (nVersion <= 500) m_CarrySwitch.assign(kCarrySwitches, 1);
}

void cProgressData::Save(cRecordWriter& w) {
  NormalizeProgress();
  cRecord::Save(w);
  w.Write(&m_SaveTime, sizeof m_SaveTime);
  SaveIntTable(w, m_CarrySwitch);
  SaveRecordTable(w, m_SavedChara);
  SaveRecordTable(w, m_NamedCount);
  SaveRecordTable(w, m_StageClear);
  SaveIntTable(w, m_ClearFlag);
  SaveIntTable(w, m_Variable);
}

void cProgressData::NormalizeProgress() {
  // A negative position is as far outside the map as one beyond its size.
  if (m_nMapX < 0 || m_nMapX >= g_WorldMap.m_nWidth) m_nMapX = g_WorldMap.m_nStartX;
  if (m_nMapY < 0 || m_nMapY >= g_WorldMap.m_nHeight) m_nMapY = g_WorldMap.m_nStartY;
  const int nStages = g_SystemData.m_nChallengeStages > 0 ? g_SystemData.m_nChallengeStages : 0;
  m_StageClear.resize(static_cast<std::size_t>(nStages), cStageClearEntry());
  if (m_nUnlockedStage > nStages) m_nUnlockedStage = nStages;
}

cWorldEvent* cProgressData::MapEvent() const {
  if (m_nMapEvent < 0 || static_cast<std::size_t>(m_nMapEvent) >= g_WorldMap.m_Events.size()) return nullptr;
  return &g_WorldMap.m_Events[static_cast<std::size_t>(m_nMapEvent)];
}

void cProgressData::DescribeTables(cRecordVisitor& v) {
  const SYSTEMTIME& t = m_SaveTime;
  const int time[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  v.IntValues("m_SaveTime", time, 8);
  v.Ints("m_CarrySwitch", m_CarrySwitch);
  v.Records("m_SavedChara", m_SavedChara);
  v.Records("m_NamedCount", m_NamedCount);
  v.Records("m_StageClear", m_StageClear);
  v.Ints("m_ClearFlag", m_ClearFlag);
  v.Ints("m_Variable", m_Variable);
}
