/*
 * Keeps the state of a run: map position, scores, variables, clear flags and the hero values
 * carried between stages. Load reads the fields and tables, migrates older files, repairs sizes
 * and ranges, then fits the result to g_WorldMap and g_SystemData, which must hold their data by
 * then. During play, SaveStageStart and RestoreStageStart bracket a stage attempt, while StoreHero
 * and RestoreHero carry the hero over. The carry-over pair is tied together by m_CarrySwitch,
 * which marks the items that have a stored value.
 */
#include "data/progress_data.h"

#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"

// ---- cSavedChara ----

cProgressData g_LiveProgress;

cSavedChara::cSavedChara() { ClearFields(); }

void cSavedChara::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nHp);
  RECORD_FIELD(m_nSp);
  // StoreHero fills these three with the time limit, the lives and the music number, and
  // RestoreHero hands them back.
  RECORD_FIELD(m_nCarry22);
  RECORD_FIELD(m_nCarry23);
  RECORD_FIELD(m_nCarry24);
}

void cSavedChara::Load(cRecordReader& r) {
  cRecord::Load(r);
  // The character record directly follows the five numbers in the file, so Save has to write the
  // two parts in this same order.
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

// The version tests must match the file history exactly: one field too many or too few shifts
// everything after it. Each field left out for an old version gets its value from Migrate.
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
  // Each array element is declared as a field of its own, because files up to version 181 hold
  // only the first two totals.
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
  // The limits differ by one version here: a version 190 file has m_bGaveUp but not the previous
  // map position.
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
  // The value -1 stands for no event, as 0 is already the index of the first one.
  m_nMapEvent = -1;
  m_nMapEventItem = -1;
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

// The tables must be read in the order in which Save writes them. Migrate runs before
// RepairLoaded, so values it fills in pass through the same checks as loaded ones.
void cProgressData::Load(cRecordReader& r) {
  cRecord::Load(r);
  SYSTEMTIME time;
  // Reading into a local first means that a failed read leaves m_SaveTime as it was.
  if (r.Read(&time, sizeof time)) m_SaveTime = time;
  const int nVersion = r.Version();
  // Files up to version 500 have no switch table; reading one would eat into the stored heroes
  // that come next. Migrate fills the switches instead.
  if (nVersion > 500) LoadIntTable(r, m_CarrySwitch);
  LoadRecordTable(r, m_SavedChara, cSavedChara());
  LoadRecordTable(r, m_NamedCount, cNamedCount());
  LoadRecordTable(r, m_StageClear, cStageClearEntry());
  LoadIntTable(r, m_ClearFlag);
  LoadIntTable(r, m_Variable);
  if (nVersion < CURRENT_DATA_VERSION) Migrate(nVersion);
  RepairLoaded();
  NormalizeProgress();
}

// Brings the loaded values to what the other methods rely on. Tables are only lengthened, never
// cut, so extra entries in a file survive.
void cProgressData::RepairLoaded() {
  constexpr int kLastSlot = 98;
  if (m_nSaveSlot < -1 || m_nSaveSlot > kLastSlot) m_nSaveSlot = -1;
  // Without a save slot there is nowhere to save to automatically, so the option goes off with it.
  if (m_nSaveSlot == -1) m_bAutoSave = 0;
  if (m_nRankingGenre < 0 || m_nRankingGenre > 4) m_nRankingGenre = 0;
  if (m_ClearFlag.size() < kClearFlags) m_ClearFlag.resize(kClearFlags, 0);
  if (m_Variable.size() < kVariables) m_Variable.resize(kVariables, 0);
  if (m_SavedChara.empty()) m_SavedChara.assign(1, cSavedChara());
}

// Supplies values for what the file's version did not contain. The limits mirror those in
// SetVersionLayout and Load, so a new versioned field needs a line in both places.
void cProgressData::Migrate(int nVersion) {
  if (nVersion < 166) m_bBgmLoop = 1;
  if (nVersion < 169) m_bAutoSave = 0;
  if (nVersion < 182) m_nRunTotal[2] = m_nRunTotal[3] = 0;
  if (nVersion < 190) m_bGaveUp = 0;
  if (nVersion <= 190) m_nPrevMapX = m_nPrevMapY = 0;
  if (nVersion < 194) m_nMapFacing = 0;
  // Every carry-over item counts as stored, since such a file cannot say which ones were.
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

// Fits the progress to the current map and system data, on loading and again before saving. A
// coordinate outside the map returns to the start position, each axis on its own.
void cProgressData::NormalizeProgress() {
  // A negative position is as far outside the map as one beyond its size.
  if (m_nMapX < 0 || m_nMapX >= g_WorldMap.m_nWidth) m_nMapX = g_WorldMap.m_nStartX;
  if (m_nMapY < 0 || m_nMapY >= g_WorldMap.m_nHeight) m_nMapY = g_WorldMap.m_nStartY;
  const int nStages = g_SystemData.m_nChallengeStages > 0 ? g_SystemData.m_nChallengeStages : 0;
  // Shrinking drops the records of the last stages for good: going from 12 challenge stages to 10
  // loses entries 10 and 11. Added stages start with a cleared entry.
  m_StageClear.resize(static_cast<std::size_t>(nStages), cStageClearEntry());
  if (m_nUnlockedStage > nStages) m_nUnlockedStage = nStages;
}

// The pointer leads into g_WorldMap, so changes made through it alter the shared map, and it must
// not be kept once the event list changes. An index of -1 gives null.
cWorldEvent* cProgressData::MapEvent() const {
  if (m_nMapEvent < 0 || static_cast<std::size_t>(m_nMapEvent) >= g_WorldMap.m_Events.size()) return nullptr;
  return &g_WorldMap.m_Events[static_cast<std::size_t>(m_nMapEvent)];
}

// The item index only has meaning within the current event, so no event also means no item.
cWorldEventItem* cProgressData::MapEventItem() const {
  cWorldEvent* pEvent = MapEvent();
  if (!pEvent || m_nMapEventItem < 0 || static_cast<std::size_t>(m_nMapEventItem) >= pEvent->m_Items.size()) {
    return nullptr;
  }
  return &pEvent->m_Items[static_cast<std::size_t>(m_nMapEventItem)];
}

// Nothing is checked here; MapEvent and MapEventItem test the indices at each lookup.
void cProgressData::SetMapEntry(int nEvent, int nItem) {
  m_nMapEvent = nEvent;
  m_nMapEventItem = nItem;
}

// ---- operations of a run ----

namespace {

// An index beyond the table reads as off, so a short table in the system data simply switches its
// missing items off.
bool SystemByte(const cArray<unsigned char>& bytes, int nItem) {
  return nItem >= 0 && static_cast<std::size_t>(nItem) < bytes.size() && bytes[static_cast<std::size_t>(nItem)] != 0;
}

bool SwitchOn(const cArray<int>& switches, int nItem) {
  return nItem >= 0 && static_cast<std::size_t>(nItem) < switches.size() && switches[static_cast<std::size_t>(nItem)] != 0;
}

// The stored hero of a player; the table grows to hold it.
cSavedChara& StoredHeroOf(cArray<cSavedChara>& heroes, int nPlayer) {
  // A negative player number shares entry 0 here, whereas FindStoredHero returns null for it.
  // Growing the table can move its entries, so the returned reference must not be held across
  // another call.
  const std::size_t n = nPlayer > 0 ? static_cast<std::size_t>(nPlayer) : 0;
  if (heroes.size() <= n) heroes.resize(n + 1, cSavedChara());
  return heroes[n];
}

const cSavedChara* FindStoredHero(const cArray<cSavedChara>& heroes, int nPlayer) {
  if (nPlayer < 0 || static_cast<std::size_t>(nPlayer) >= heroes.size()) return nullptr;
  return &heroes[static_cast<std::size_t>(nPlayer)];
}

// Copies carry-over item nItem of a character record from `from` into `to` (items kept in the
// character record only).
void CopyCharaItem(int nItem, const cCharaData& from, cCharaData& to) {
  // Items that do not live in the character record, such as HP or lives, fall through to the
  // default and copy nothing. The callers handle those themselves.
  switch (nItem) {
    case CARRY_GRAPHIC:
      to.m_nGraphicNumber = from.m_nGraphicNumber;
      to.m_nGraphicKind = from.m_nGraphicKind;
      to.m_nGraphicPattern = from.m_nGraphicPattern;
      break;
    case CARRY_ANIMESET: to.m_nAnimeSet = from.m_nAnimeSet; break;
    case CARRY_ZORDER: to.m_nZOrder = from.m_nZOrder; break;
    case CARRY_TRANSPARENT: to.m_bTransparent = from.m_bTransparent; break;
    case CARRY_EFFECT:
      to.m_nStartEffect = from.m_nStartEffect;
      to.m_nStartEffectMode = from.m_nStartEffectMode;
      to.m_bStartEffectLoop = from.m_bStartEffectLoop;
      break;
    case CARRY_FIXED_FACING: to.m_bFixedFacing = from.m_bFixedFacing; break;
    case CARRY_FLYING: to.m_nFlying = from.m_nFlying; break;
    case CARRY_INVINCIBLE: to.m_nInvincible = from.m_nInvincible; break;
    case CARRY_SIZE: to.m_nSizeFactor = from.m_nSizeFactor; break;
    case CARRY_SYNC_SCROLL: to.m_bSyncAutoScroll = from.m_bSyncAutoScroll; break;
    case CARRY_SIGHT:
      to.m_nSightShape = from.m_nSightShape;
      to.m_nSightRange = from.m_nSightRange;
      break;
    case CARRY_MAX_HP: to.m_nMaxHP = from.m_nMaxHP; break;
    case CARRY_MAX_SP: to.m_nMaxSP = from.m_nMaxSP; break;
    case CARRY_BODY_BOX: to.m_nBodyBox = from.m_nBodyBox; break;
    case CARRY_CONTACT_POWER: to.m_nContactPower = from.m_nContactPower; break;
    case CARRY_CONTACT_IMPACT: to.m_nContactImpact = from.m_nContactImpact; break;
    case CARRY_DEFENCE: to.m_nDefence = from.m_nDefence; break;
    case CARRY_IMPACT_RESIST: to.m_nImpactResist = from.m_nImpactResist; break;
    case CARRY_STOP_FACTOR: to.m_nStopFactor = from.m_nStopFactor; break;
    case CARRY_FLOWS: to.m_Flows = from.m_Flows; break;
    default: break;
  }
}

}  // namespace

// Takes the snapshot that RestoreStageStart goes back to, so it has to run before the stage
// changes any of these values.
void cProgressData::SaveStageStart() {
  m_SavedVariable = m_Variable;
  m_nSavedLives = m_nLives;
  m_nSavedScore = m_nScore;
  for (int i = 0; i < 4; ++i) m_nSavedRunTotal[i] = m_nRunTotal[i];
}

// With bAll the whole snapshot returns. Otherwise the score goes back, the variables follow a
// setting of the system data, and lives and run totals keep their present values, so a lost life
// stays lost.
void cProgressData::RestoreStageStart(int bAll, int nPlayMode, int bStartFilePlay) {
  if (bAll) {
    m_Variable = m_SavedVariable;
    m_nLives = m_nSavedLives;
    m_nScore = m_nSavedScore;
    for (int i = 0; i < 4; ++i) m_nRunTotal[i] = m_nSavedRunTotal[i];
    return;
  }
  // Stays 1 for a play mode other than 0, 1 or 2, so the variables are restored then. Playing from
  // a start file takes precedence over the mode.
  int bRestore = 1;
  if (bStartFilePlay) {
    bRestore = g_SystemData.m_bTestRestoreVars;
  } else if (nPlayMode == 0) {
    bRestore = g_SystemData.m_bStoryRestoreVars;
  } else if (nPlayMode == 1) {
    bRestore = g_SystemData.m_bChallengeRestoreVars;
  } else if (nPlayMode == 2) {
    bRestore = g_SystemData.m_bFreeRestoreVars;
  }
  if (bRestore) m_Variable = m_SavedVariable;
  m_nScore = m_nSavedScore;
}

// Stores the hero's items that the system data marks for carry-over. The effect, HP, SP, time
// limit, lives and music come from the arguments, as their running values; the rest is copied from
// the hero's record.
void cProgressData::StoreHero(int nPlayer, const cCharaData& hero, int nHp, int nSp, int nEffect,
                              int nEffectRunMode, int nEffectLoop, int nTimeLimit, int nLives, int nBgm) {
  m_bHeroStored = 1;
  cSavedChara& stored = StoredHeroOf(m_SavedChara, nPlayer);
  if (m_CarrySwitch.size() < kCarrySwitches) m_CarrySwitch.resize(kCarrySwitches, 0);
  for (int nItem = 0; nItem < kCarrySwitches; ++nItem) {
    // An item that is not carried over is skipped entirely, so its earlier stored value and its
    // switch stay as they were.
    if (!SystemByte(g_SystemData.m_CarryOver, nItem)) continue;
    switch (nItem) {
      case CARRY_EFFECT:
        stored.m_Chara.m_nStartEffect = static_cast<short>(nEffect);
        stored.m_Chara.m_nStartEffectMode = static_cast<signed char>(nEffectRunMode);
        stored.m_Chara.m_bStartEffectLoop = static_cast<char>(nEffectLoop);
        break;
      case CARRY_HP: stored.m_nHp = nHp; break;
      case CARRY_SP: stored.m_nSp = nSp; break;
      case CARRY_TIME_LIMIT: stored.m_nCarry22 = nTimeLimit; break;
      case CARRY_LIVES: stored.m_nCarry23 = nLives; break;
      case CARRY_BGM: stored.m_nCarry24 = nBgm; break;
      default: CopyCharaItem(nItem, hero, stored.m_Chara); break;
    }
    m_CarrySwitch[static_cast<std::size_t>(nItem)] = 1;
  }
}

// Writes the stored items into the hero's placement and the stage before the hero is created from
// them. Items with their switch off keep the values that placement and stage already have.
void cProgressData::RestoreHero(int nPlayer, cCharaData& placement, cStageData& stage) {
  if (!m_bHeroStored) return;
  const cSavedChara* pStored = FindStoredHero(m_SavedChara, nPlayer);
  if (!pStored) return;
  for (int nItem = 0; nItem < kCarrySwitches; ++nItem) {
    if (!SwitchOn(m_CarrySwitch, nItem)) continue;
    switch (nItem) {
      case CARRY_HP:
      case CARRY_SP: break;  // GetStoredHpSp, once the hero exists
      case CARRY_TIME_LIMIT: stage.m_nTimeLimit = pStored->m_nCarry22; break;
      case CARRY_LIVES: m_nLives = pStored->m_nCarry23; break;
      case CARRY_BGM: stage.m_nBgm = pStored->m_nCarry24; break;
      case CARRY_GRAPHIC:
        CopyCharaItem(nItem, pStored->m_Chara, placement);
        // A carried graphic number of 0 is replaced by 1, so the hero never receives 0 from the
        // store.
        if (placement.m_nGraphicNumber == 0) placement.m_nGraphicNumber = 1;
        break;
      default: CopyCharaItem(nItem, pStored->m_Chara, placement); break;
    }
  }
}

// Changes each output only if its item is both marked for carry-over and stored. The caller should
// therefore pass in the normal HP and SP, which remain when nothing applies.
void cProgressData::GetStoredHpSp(int nPlayer, int& nHp, int& nSp) const {
  if (!m_bHeroStored) return;
  const cSavedChara* pStored = FindStoredHero(m_SavedChara, nPlayer);
  if (!pStored) return;
  if (SystemByte(g_SystemData.m_CarryOver, CARRY_HP) && SwitchOn(m_CarrySwitch, CARRY_HP)) nHp = pStored->m_nHp;
  if (SystemByte(g_SystemData.m_CarryOver, CARRY_SP) && SwitchOn(m_CarrySwitch, CARRY_SP)) nSp = pStored->m_nSp;
}

// Only the switch is cleared; the stored value stays in place but is ignored until StoreHero sets
// the switch again.
void cProgressData::DropStoredOnMiss() {
  for (int nItem = 0; nItem < static_cast<int>(m_CarrySwitch.size()); ++nItem) {
    if (SystemByte(g_SystemData.m_LostOnMiss, nItem)) m_CarrySwitch[static_cast<std::size_t>(nItem)] = 0;
  }
}

// Keeps the best value for each name and raises m_nBestTotal only by the improvement. If a name
// stands at 500, a result of 800 adds 300, and a later 700 changes nothing. A new name adds its
// whole value.
void cProgressData::AddNamedCount(const std::string& strName, int nValue) {
  for (cNamedCount& entry : m_NamedCount) {
    if (entry.m_strName != strName) continue;
    if (entry.m_nBestScore >= nValue) return;
    m_nBestTotal += nValue - entry.m_nBestScore;
    entry.m_nBestScore = nValue;
    return;
  }
  cNamedCount entry;
  entry.m_strName = strName;
  entry.m_nBestScore = nValue;
  m_NamedCount.push_back(entry);
  m_nBestTotal += nValue;
}

int cProgressData::GetNamedCount(const std::string& strName) const {
  for (const cNamedCount& entry : m_NamedCount) {
    if (entry.m_strName == strName) return entry.m_nBestScore;
  }
  // An unknown name gives the same answer as one whose best is 0.
  return 0;
}

// Only the clear flags and the map position start afresh; variables, scores, lives and the stored
// heroes pass into the new round.
void cProgressData::StartNextRound() {
  m_nRound += 1;
  for (int& nFlag : m_ClearFlag) nFlag = 0;
  m_nMapX = g_WorldMap.m_nStartX;
  m_nMapY = g_WorldMap.m_nStartY;
}

// Moves the ranking table n enabled genres forward or, for a negative n, backward, wrapping around
// at the ends. With n equal to 0 it stays on an enabled genre, or goes forward to the next enabled
// one.
void cProgressData::StepRankingGenre(int nPlayMode, int n) {
  constexpr int kGenres = 5;
  if (nPlayMode < 0 || static_cast<std::size_t>(nPlayMode) >= g_SystemData.m_ModeRanking.size()) return;
  const cArray<unsigned char>& genres = g_SystemData.m_ModeRanking[static_cast<std::size_t>(nPlayMode)].m_Genres;
  const auto enabled = [&genres](int nTable) { return SystemByte(genres, nTable); };
  int nEnabled = 0;
  for (int i = 0; i < kGenres; ++i) nEnabled += enabled(i) ? 1 : 0;
  // The search loops below end only when they meet an enabled genre, so without one they would run
  // forever.
  if (nEnabled == 0) return;
  int nTable = m_nRankingGenre;
  if (nTable < 0 || nTable >= kGenres) nTable = 0;
  // Adding kGenres keeps the remainder from going negative: one step back from 0 gives (0 - 1 + 5)
  // % 5 = 4.
  const auto step = [&nTable](int d) { nTable = (nTable + d + kGenres) % kGenres; };
  while (!enabled(nTable) && n == 0) step(1);
  // After the first step the table is an enabled one, and every further round of nEnabled steps
  // comes back to it.
  const int nDir = n > 0 ? 1 : -1;
  // Widened before negating, because the lowest int has no positive counterpart in an int.
  const long long nAbs = n > 0 ? static_cast<long long>(n) : -static_cast<long long>(n);
  // Shortens large steps to 1 to nEnabled. With three enabled genres, 7 becomes 1 step and 3 stays
  // 3. A plain remainder would turn 3 into 0 and could leave the choice on a disabled genre.
  const int nSteps = n == 0 ? 0 : static_cast<int>((nAbs - 1) % nEnabled) + 1;
  for (int k = 0; n != 0 && k < nSteps; ++k) {
    do step(nDir);
    while (!enabled(nTable));
  }
  m_nRankingGenre = nTable;
}

// Derives the base name of a stage from its path and notes whether it belongs to a numbered
// sequence. For "stage-1.dat" the name becomes "stage." and m_bSequence is 1; for "stage.dat" the
// name is also "stage." but m_bSequence is 0.
void cProgressData::SetStageName(const std::string& strPath) {
  m_strStageName = strPath;
  m_bSequence = 0;
  // Searching from the end finds the last "-1" in the path. The limit of 2 keeps the unsigned i -
  // 2 from wrapping, also for an empty path.
  for (std::size_t i = strPath.size(); i >= 2; --i) {
    if (strPath[i - 2] == '-' && strPath[i - 1] == '1') {
      m_bSequence = 1;
      m_strStageName = strPath.substr(0, i - 2) + ".";
      return;
    }
  }
  const std::size_t nDot = strPath.rfind('.');
  // The dot is kept, so an extension can be appended directly; a path without a dot gives an empty
  // name.
  m_strStageName = nDot == std::string::npos ? std::string() : strPath.substr(0, nDot + 1);
}

void cProgressData::DescribeTables(cRecordVisitor& v) {
  const SYSTEMTIME& t = m_SaveTime;
  // Same order as the members of SYSTEMTIME, in which the day of the week comes before the day.
  const int time[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  v.IntValues("m_SaveTime", time, 8);
  v.Ints("m_CarrySwitch", m_CarrySwitch);
  v.Records("m_SavedChara", m_SavedChara);
  v.Records("m_NamedCount", m_NamedCount);
  v.Records("m_StageClear", m_StageClear);
  v.Ints("m_ClearFlag", m_ClearFlag);
  v.Ints("m_Variable", m_Variable);
}
