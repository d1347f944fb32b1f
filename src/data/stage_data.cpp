/*
 * Reads, writes and normalizes a stage: fields whose layout depends on the file version, then
 * tables of kinds, placements, backgrounds and strings. LoadStage reads the parts in file order,
 * Migrate supplies the values an older version lacked, and NormalizeStage limits the scroll range,
 * recomputes the step values and validates the entries. NormalizeStage also runs before a save.
 * Saving is split into head, definitions and tail, so that a replay can join the head and tail of
 * a start snapshot with the kinds and placements of the live stage.
 */
#include "data/stage_data.h"

#include <algorithm>
#include <climits>
#include "base/logs.h"
#include "base/main_window.h"
#include "data/database.h"
#include "platform/core/messages.h"

cStageData g_StageData;
cStageData g_StageStart;

namespace {

// The stage's kind lists are g_StageData's while the program runs.
class cStageKindRegistration {
 public:
  cStageKindRegistration() { KindRefs().SetLists(eKindOwner::Stage, g_StageData.KindLists()); }
  ~cStageKindRegistration() { KindRefs().SetLists(eKindOwner::Stage, {}); }
  cStageKindRegistration(const cStageKindRegistration&) = delete;
  cStageKindRegistration& operator=(const cStageKindRegistration&) = delete;
};
// Must stay below g_StageData: objects of one file are constructed in order of definition and
// destroyed in reverse, so the lists are registered once the tables exist and withdrawn before
// they are destroyed.
const cStageKindRegistration g_StageKindRegistration;

// Fewest bytes one record of a table takes in a file: the record part (8), then x and y (4), the
// inherit flags (4), the conditions (4), and the carried item and the flows (8) of a character or
// the commands (4) of an item.
constexpr std::size_t kMinBlockBytes = 20;
constexpr std::size_t kMinCharaBytes = 28;
constexpr std::size_t kMinItemBytes = 24;
constexpr std::size_t kPlacedTagBytes = 4;

// DescribeTables indexes this by area number. If kRemoveAreaCount grows, names must be added here,
// since missing initializers would be null pointers.
const char* const kRemoveAreaNames[kRemoveAreaCount] = {"m_RemoveArea[0]", "m_RemoveArea[1]", "m_RemoveArea[2]",
                                                        "m_RemoveArea[3]", "m_RemoveArea[4]"};

// True (and the read damaged) when the read is damaged already or the stop test says so.
bool LoadEnds(cRecordReader& r, const std::function<bool()>& fnStop) {
  // A read that is already damaged returns here, so its first failure is not followed by a second
  // one about the stop.
  if (!r.Ok()) return true;
  if (fnStop && fnStop()) {
    r.Fail("the load was ended");
    return true;
  }
  return false;
}

// int32 n, then n records (each after an int32 tag when bTagged), into a table of n copies of
// `prototype`.
template <class T>
void ReadTable(cArray<T>& table, cRecordReader& r, const T& prototype, std::size_t nMinBytes, bool bTagged,
               const std::function<bool()>& fnStop) {
  int n = 0;
  // The table is cleared only after a good count; a refused one leaves the old entries. The size
  // passed includes the tag: 20 + 4 = 24 bytes for a placed block, 20 for a block kind.
  if (!r.ReadCount(n, nMinBytes + (bTagged ? kPlacedTagBytes : 0))) return;
  table.clear();
  if (n == 0 || !r.Enter()) return;
  // The n entries exist before the first is read, so a read cut short leaves the rest as copies of
  // the prototype.
  table.assign(static_cast<std::size_t>(n), prototype);
  for (T& e : table) {
    if (LoadEnds(r, fnStop)) break;
    int nTag = 0;
    // The tag is read to keep the position right and then dropped; SavePlacedTable writes 0 in its
    // place.
    if (bTagged && !r.ReadInt(nTag)) break;
    e.Load(r);
  }
  // The loop ends by break and not by return, so this matches the Enter above even after a
  // failure.
  r.Leave();
}

template <class T>
void SavePlacedTable(cRecordWriter& w, cArray<T>& table) {
  w.WriteInt(static_cast<int>(table.size()));
  for (T& e : table) {
    w.WriteInt(0);
    e.Save(w);
  }
}

template <class T>
void FillKindTable(cArray<T>& table) {
  // Only grows the table; entries beyond the minimum are kept.
  if (table.size() < kMinKindEntries) table.resize(kMinKindEntries, T());
}

template <class T>
void ValidateTable(cArray<T>& table) {
  for (T& e : table) {
    e.Validate();
    e.ValidateRefs();
  }
}

// Lowers v to the limit when above it (the limit computed wide: a width near INT_MIN cannot wrap).
void LowerTo(int& v, long long nLimit) {
  // With a width of INT_MIN the limit for m_nScrollMinX lies 20 below the int range; the max
  // brings it back to INT_MIN before the cast.
  if (v > nLimit) v = static_cast<int>(std::max<long long>(nLimit, INT_MIN));
}

}  // namespace

// ---- kind tables ----

void ReadBlockKinds(cArray<cBlockData>& table, cRecordReader& r, const std::function<bool()>& fnStop) {
  ReadTable(table, r, cBlockData(), kMinBlockBytes, false, fnStop);
}

void ReadCharaKinds(cArray<cCharaData>& table, cRecordReader& r, const std::function<bool()>& fnStop) {
  ReadTable(table, r, cCharaData(), kMinCharaBytes, false, fnStop);
}

void ReadItemKinds(cArray<cItemData>& table, cRecordReader& r, const std::function<bool()>& fnStop) {
  ReadTable(table, r, cItemData(), kMinItemBytes, false, fnStop);
}

// ---- cStageSubRec ----

cStageSubRec::cStageSubRec() { ClearFields(); }

cStageSubRec::cStageSubRec(int bLeft, int bRight, int bTop, int bBottom, int nMargin) {
  Set(bLeft, bRight, bTop, bBottom, nMargin);
}

void cStageSubRec::Set(int bLeft, int bRight, int bTop, int bBottom, int nMargin) {
  m_bLeft = bLeft;
  m_bRight = bRight;
  m_bTop = bTop;
  m_bBottom = bBottom;
  m_nLeft = m_nRight = m_nTop = m_nBottom = nMargin;
}

void cStageSubRec::SetDefault(int n) {
  // Of a stage's five areas, 0 to 2 start with their four sides off, 3 with them on at margin 0,
  // and 4 with them on at margin 10.
  switch (n) {
    case 3: Set(1, 1, 1, 1, 0); break;
    case 4: Set(1, 1, 1, 1, 10); break;
    default: Set(0, 0, 0, 0, 0); break;
  }
}

void cStageSubRec::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_bLeft);
  // Up to version 124 a file holds one switch and four margins; the other three switches keep the
  // values set before the load.
  if (nVersion > 124) {
    RECORD_FIELD(m_bRight);
    RECORD_FIELD(m_bTop);
    RECORD_FIELD(m_bBottom);
  }
  RECORD_FIELD(m_nLeft);
  RECORD_FIELD(m_nRight);
  RECORD_FIELD(m_nTop);
  RECORD_FIELD(m_nBottom);
}

cStageSubRec DefaultRemoveArea(int n) {
  cStageSubRec area;
  area.SetDefault(n);
  return area;
}

// ---- cBackgroundData ----

cBackgroundData::cBackgroundData() {
  ClearFields();
  // These follow ClearFields, which would wipe them. They also serve old files: below version 62
  // there is no m_bShown to read, so an entry made from the default prototype stays shown.
  m_bShown = 1;
  m_nColor = 16;
  m_dSpeedX = 0.1;
  m_dSpeedY = 0.1;
}

void cBackgroundData::SetVersionLayout(int nVersion) {
  ClearLayout();
  if (nVersion >= 62) RECORD_FIELD(m_bShown);
  RECORD_FIELD(m_bColorFill);
  RECORD_FIELD(m_nColor);
  RECORD_FIELD(m_nLayer);
  // Old speeds and offsets take 4 bytes each and are not taken over, but they must be consumed or
  // the file name behind them would be read from the wrong place. Version 60 drops the speeds;
  // version 61 reads the speeds and drops the offsets.
  if (nVersion <= 60) {
    AddDiscardField(4, 1, "speed x");
    AddDiscardField(4, 1, "speed y");
  } else {
    RECORD_FIELD(m_dSpeedX);
    RECORD_FIELD(m_dSpeedY);
    RECORD_FIELD(m_bAutoX);
    RECORD_FIELD(m_bAutoY);
    if (nVersion == 61) {
      AddDiscardField(4, 1, "offset x");
      AddDiscardField(4, 1, "offset y");
    } else {
      RECORD_FIELD(m_dOffsetX);
      RECORD_FIELD(m_dOffsetY);
    }
  }
  RECORD_STRING(m_strFile);
}

// ---- cStringEntry ----

cStringEntry::cStringEntry() { ClearFields(); }

void cStringEntry::SetVersionLayout(int) {
  ClearLayout();
  RECORD_STRING(m_str);
}

// ---- cStageData ----

cStageData::cStageData() { ClearToDefaults(); }

void cStageData::SetVersionLayout(int nVersion) {
  // The calls follow the order of the fields in the file, so moving one breaks the reading of
  // existing stages. Each version condition below has a counterpart in Migrate that sets the field
  // when the file lacks it; a new field needs both.
  ClearLayout();
  RECORD_STRING(m_strText);
  RECORD_FIELD(m_nWidth);
  RECORD_FIELD(m_nReserved1);
  RECORD_FIELD(m_nReserved2);
  RECORD_FIELD(m_nHeight);
  RECORD_FIELD(m_bScrollMinX);
  RECORD_FIELD(m_bScrollMaxX);
  RECORD_FIELD(m_bScrollMinY);
  RECORD_FIELD(m_bScrollMaxY);
  RECORD_FIELD(m_nScrollMinX);
  RECORD_FIELD(m_nScrollMaxX);
  RECORD_FIELD(m_nScrollMinY);
  RECORD_FIELD(m_nScrollMaxY);
  RECORD_FIELD(m_nFps);
  RECORD_FIELD(m_bTimeLimit);
  RECORD_FIELD(m_nTimeLimit);
  RECORD_FIELD(m_nTimeWarning);
  RECORD_FIELD(m_nScrollModeX);
  RECORD_FIELD(m_nScrollModeY);
  RECORD_FIELD(m_nAutoScrollX);
  RECORD_FIELD(m_nAutoScrollY);
  RECORD_FIELD(m_dGravity);
  RECORD_FIELD(m_nHitCheckLevel);
  RECORD_FIELD(m_nTeamHitLevel);
  RECORD_FIELD(m_nBgm);
  if (nVersion >= 166) RECORD_FIELD(m_bBgmLoop);
  if (nVersion >= 199) RECORD_FIELD(m_bKeepBgm);
  RECORD_FIELD(m_bDrawByLayer);
  RECORD_FIELD(m_bRestoreHero);
  RECORD_FIELD(m_bStoreHero);
  if (nVersion >= 183) RECORD_FIELD(m_bShowStatus);
  if (nVersion >= 184) RECORD_FIELD(m_bSkipResult);
  RECORD_FIELD(m_bStartPicture1);
  if (nVersion >= 225) RECORD_FIELD(m_bStartPicture2);
  RECORD_FIELD(m_bClearPicture);
  RECORD_FIELD(m_bGameOverPicture);
  // These two groups are spread over several places of the layout and must switch together.
  // Version 160, for example, has the fly hit sizes but not the cell sizes.
  const bool bCells = nVersion >= 200;
  const bool bFlyHits = nVersion >= 155;
  if (bCells) {
    RECORD_FIELD(m_nPlayerCellW);
    RECORD_FIELD(m_nPlayerCellH);
    RECORD_FIELD(m_nPlayerFlyCellW);
    RECORD_FIELD(m_nPlayerFlyCellH);
  }
  RECORD_FIELD(m_nPlayerHitW);
  RECORD_FIELD(m_nPlayerHitH);
  if (bFlyHits) {
    RECORD_FIELD(m_nPlayerFlyHitW);
    RECORD_FIELD(m_nPlayerFlyHitH);
  }
  RECORD_FIELD(m_nPlayerAttackW);
  RECORD_FIELD(m_nPlayerAttackH);
  RECORD_FIELD(m_nPlayerPickupW);
  RECORD_FIELD(m_nPlayerPickupH);
  if (bCells) {
    RECORD_FIELD(m_bPlayerCellBottom);
    RECORD_FIELD(m_bPlayerFlyCellBottom);
  }
  if (bFlyHits) {
    RECORD_FIELD(m_bPlayerHitBottom);
    RECORD_FIELD(m_bPlayerFlyHitBottom);
  }
  if (bCells) RECORD_FIELD(m_nShowCell);
  RECORD_FIELD(m_nShowHit);
  RECORD_FIELD(m_nShowAttack);
  RECORD_FIELD(m_nShowPickup);
  if (bCells) RECORD_FIELD(m_nCellColor);
  RECORD_FIELD(m_nHitColor);
  RECORD_FIELD(m_nAttackColor);
  RECORD_FIELD(m_nPickupColor);
  if (bCells) {
    RECORD_FIELD(m_nCharaCellW);
    RECORD_FIELD(m_nCharaCellH);
    RECORD_FIELD(m_nCharaFlyCellW);
    RECORD_FIELD(m_nCharaFlyCellH);
  }
  RECORD_FIELD(m_nCharaHitW);
  RECORD_FIELD(m_nCharaHitH);
  if (bFlyHits) {
    RECORD_FIELD(m_nCharaFlyHitW);
    RECORD_FIELD(m_nCharaFlyHitH);
  }
  RECORD_FIELD(m_nCharaAttackW);
  RECORD_FIELD(m_nCharaAttackH);
  if (bCells) {
    RECORD_FIELD(m_bCharaCellBottom);
    RECORD_FIELD(m_bCharaFlyCellBottom);
  }
  if (bFlyHits) {
    RECORD_FIELD(m_bCharaHitBottom);
    RECORD_FIELD(m_bCharaFlyHitBottom);
  }
  RECORD_FIELD(m_nItemW);
  RECORD_FIELD(m_nItemH);
  RECORD_FIELD(m_nPlayerShotHitW);
  RECORD_FIELD(m_nPlayerShotHitH);
  RECORD_FIELD(m_nPlayerShotCellW);
  RECORD_FIELD(m_nPlayerShotCellH);
  RECORD_FIELD(m_nCharaShotHitW);
  RECORD_FIELD(m_nCharaShotHitH);
  RECORD_FIELD(m_nCharaShotCellW);
  RECORD_FIELD(m_nCharaShotCellH);
  RECORD_FIELD(m_nReserved3);
  RECORD_FIELD(m_nPixelWidth);
  RECORD_FIELD(m_nPixelHeight);
  // The step values from here to m_nSubSteps8 take up room in the file, but NormalizeStage
  // computes them again from the level and the gravity after a load. m_nStepsX6 is derived too and
  // is not in the layout.
  RECORD_FIELD(m_nSubSteps);
  RECORD_FIELD(m_dSubSteps);
  RECORD_FIELD(m_dSubStepsSq);
  RECORD_FIELD(m_dSpeedLimit);
  RECORD_FIELD(m_dGravityStep);
  RECORD_FIELD(m_dSpeedLimitStep);
  RECORD_FIELD(m_nSubSteps8);
  RECORD_FIELD(m_bOnScreenOnly);
  RECORD_FIELD(m_nPlayerHitWait);
  RECORD_FIELD(m_nPlayerInvincible);
  RECORD_FIELD(m_nCharaHitWait);
  RECORD_FIELD(m_nCharaInvincible);
}

void cStageData::ClearToDefaults() {
  ClearFields();
  m_vBlocks.clear();
  m_vCharas.clear();
  m_vItems.clear();
  // Each kind table starts with its default entry 0; LoadStage treats a table without one as
  // damage.
  m_vBlockKinds.assign(1, cBlockData());
  m_vCharaKinds.assign(1, cCharaData());
  m_vItemKinds.assign(1, cItemData());
  m_nFps = 60;
  m_nTimeLimit = 200;
  m_nTimeWarning = 20;
  m_dGravity = 0.4;
  m_nTeamHitLevel = 0;
  m_bDrawByLayer = 1;
  m_bShowStatus = 1;
  m_bStartPicture2 = 1;
  m_bClearPicture = 1;
  m_bGameOverPicture = 1;
  m_bOnScreenOnly = 1;
  m_nPlayerHitWait = 30;
  m_nCharaHitWait = 30;
  m_vBackgrounds.assign(1, cBackgroundData());
  m_vBackgrounds[0].m_bColorFill = 1;
  m_vStrings.clear();
  m_vResultItems.assign(kResultItemCount, 1);
  for (int i = 0; i < kRemoveAreaCount; ++i) m_RemoveArea[i].SetDefault(i);
  // Gives the box sizes their own initial values again, so it has to come after ClearFields.
  static_cast<STAGEBOXES&>(*this) = STAGEBOXES();
  m_nReserved3 = 1;
  // Needs m_dGravity to be set already. Level 10 gives 10 sub-steps, a speed limit of 60, 6 per
  // sub-step, and a gravity step of 0.4 / 100 = 0.004.
  SetHitCheckLevel(10);
}

void cStageData::Load(cRecordReader& r) { LoadStage(r, STAGELOADCONTROL()); }

void cStageData::LoadStage(cRecordReader& r, const STAGELOADCONTROL& control) {
  // The stage being loaded may be a temporary one and not g_StageData, so its own kind lists are
  // put in place for the load.
  const cScopedKindLists lists(eKindOwner::Stage, KindLists());
  const std::function<bool()>& fnStop = control.fnStop;
  const int nVersion = r.Version();
  cRecord::Load(r);
  LoadIntTable(r, m_vResultItems);
  // Sides that old files lack take the defaults, never the sides of the stage loaded before.
  for (int i = 0; i < kRemoveAreaCount; ++i) m_RemoveArea[i].SetDefault(i);
  if (r.Enter()) {
    for (cStageSubRec& area : m_RemoveArea) {
      if (!r.Ok()) break;
      area.Load(r);
    }
    r.Leave();
  }
  // Once the read is damaged or stopped, the remaining tables are skipped, but Migrate and
  // NormalizeStage below still run. The caller has to ask the reader whether the stage is whole.
  if (!LoadEnds(r, fnStop)) ReadBlockKinds(m_vBlockKinds, r, fnStop);
  if (!LoadEnds(r, fnStop)) ReadCharaKinds(m_vCharaKinds, r, fnStop);
  if (!LoadEnds(r, fnStop)) ReadItemKinds(m_vItemKinds, r, fnStop);
  if (r.Ok() && (m_vBlockKinds.empty() || m_vCharaKinds.empty() || m_vItemKinds.empty())) {
    r.Fail("a kind table without its default entry");
  }
  // Whatever the file held for entry 0 is replaced by the cleared default before the placements
  // are read.
  ResetKindEntryZero();
  if (!LoadEnds(r, fnStop)) ReadTable(m_vBlocks, r, cBlockData(), kMinBlockBytes, true, fnStop);
  if (!LoadEnds(r, fnStop)) ReadTable(m_vCharas, r, cCharaData(), kMinCharaBytes, true, fnStop);
  if (!LoadEnds(r, fnStop)) ReadTable(m_vItems, r, cItemData(), kMinItemBytes, true, fnStop);
  if (!LoadEnds(r, fnStop)) ReadTable(m_vBackgrounds, r, cBackgroundData(), kMinRecordBytes, false, fnStop);
  if (!LoadEnds(r, fnStop)) ReadTable(m_vStrings, r, cStringEntry(), kMinRecordBytes, false, fnStop);
  if (nVersion >= kStageEndMarkFrom) {
    int nMark = 0;
    // There are three cases by version: older files have no mark, those from kStageEndMarkFrom
    // have one that is read whatever its value, and from kStageEndMarkCheckedFrom a wrong value
    // damages the read if the caller asked for the check.
    if (r.ReadInt(nMark) && control.bCheckEndMark && nVersion >= kStageEndMarkCheckedFrom && nMark != STAGE_END_MARK) {
      r.Fail("the end mark is wrong");
    }
  }
  if (nVersion < CURRENT_DATA_VERSION) Migrate(nVersion);
  NormalizeStage();
}

void cStageData::ResetKindEntryZero() {
  // A table can still be empty here after a failed read, hence the tests.
  if (!m_vBlockKinds.empty()) m_vBlockKinds[0].Clear();
  if (!m_vCharaKinds.empty()) m_vCharaKinds[0].Clear();
  if (!m_vItemKinds.empty()) m_vItemKinds[0].Clear();
}

void cStageData::Migrate(int nVersion) {
  // The steps are independent, not a chain of else branches: a version 150 stage takes them all, a
  // version 190 stage just those for 199, 200 and 225.
  if (nVersion < 155) {
    m_nPlayerFlyHitW = m_nPlayerHitW;
    m_nPlayerFlyHitH = m_nPlayerHitH;
    m_nCharaFlyHitW = m_nCharaHitW;
    m_nCharaFlyHitH = m_nCharaHitH;
    m_bPlayerHitBottom = m_bPlayerFlyHitBottom = 0;
    m_bCharaHitBottom = m_bCharaFlyHitBottom = 0;
  }
  if (nVersion < 166) m_bBgmLoop = 1;
  if (nVersion < 181) {
    // The table comes from the file and may be short; the resize makes sure that entries 3 and 4
    // exist before they are set.
    m_vResultItems.resize(kResultItemCount, 0);
    m_vResultItems[3] = m_vResultItems[4] = 0;
  }
  if (nVersion < 183) m_bShowStatus = 1;
  if (nVersion < 184) m_bSkipResult = 0;
  if (nVersion < 199) m_bKeepBgm = 0;
  if (nVersion < 200) {
    m_nPlayerCellW = 16, m_nPlayerCellH = 24;
    m_nPlayerFlyCellW = 16, m_nPlayerFlyCellH = 16;
    m_bPlayerCellBottom = 1, m_bPlayerFlyCellBottom = 0;
    m_nShowCell = 0;
    m_nCellColor = 5;
    m_nCharaCellW = 16, m_nCharaCellH = 30, m_nCharaFlyCellW = 16, m_nCharaFlyCellH = 30;
    m_bCharaCellBottom = 1, m_bCharaFlyCellBottom = 1;
  }
  // Differs on purpose from ClearToDefaults, which sets 1: an older stage gets 0, a new one starts
  // with 1.
  if (nVersion < 225) m_bStartPicture2 = 0;
}

void cStageData::NormalizeStage() {
  const cScopedKindLists lists(eKindOwner::Stage, KindLists());
  // Only upper limits are applied. A width of 100 holds the minimum to 80 and the maximum to 99; a
  // height of 30 holds them to 15 and 29. Smaller values, negative ones included, stay.
  LowerTo(m_nScrollMinX, static_cast<long long>(m_nWidth) - 20);
  LowerTo(m_nScrollMaxX, static_cast<long long>(m_nWidth) - 1);
  LowerTo(m_nScrollMinY, static_cast<long long>(m_nHeight) - 15);
  LowerTo(m_nScrollMaxY, static_cast<long long>(m_nHeight) - 1);
  SetHitCheckLevel(m_nHitCheckLevel);
  // The number is checked against the database in memory, so the database has to be loaded before
  // a stage; with an empty table, each number would become 0.
  if (m_nBgm < 0 || static_cast<std::size_t>(m_nBgm) >= g_Database.m_Bgm.size()) m_nBgm = 0;
  // The tables are filled up first, so that the added entries are validated with the others.
  FillKindTable(m_vBlockKinds);
  FillKindTable(m_vCharaKinds);
  FillKindTable(m_vItemKinds);
  ValidateEntries();
}

void cStageData::ValidateEntries() {
  ValidateTable(m_vBlockKinds);
  ValidateTable(m_vCharaKinds);
  ValidateTable(m_vItemKinds);
  ValidateTable(m_vBlocks);
  ValidateTable(m_vCharas);
  ValidateTable(m_vItems);
}

void cStageData::SetHitCheckLevel(int nLevel) {
  m_nHitCheckLevel = nLevel;
  const bool bFast = nLevel >= 11 && nLevel <= 19;
  // Levels 11 to 19 use 1 to 9 sub-steps with the full speed limit of 60. Level 5 and level 15
  // both give 5 sub-steps, but limits of 30 and 60, so 6 and 12 per sub-step. Other levels are
  // clamped to at least 1, which keeps the divisions below from dividing by zero.
  const int m = bFast ? nLevel - 10 : std::clamp(nLevel, 1, kMaxSubSteps);
  m_nSubSteps = m;
  m_dSubSteps = m;
  m_nStepsX6 = 6 * m;
  m_dSubStepsSq = static_cast<double>(m * m);
  m_nSubSteps8 = 8 * m;
  m_dSpeedLimit = bFast ? 60.0 : 6.0 * m;
  m_dSpeedLimitStep = m_dSpeedLimit / m;
  // Gravity is divided by the square of the sub-steps. The result is not updated when m_dGravity
  // changes, so this method must be called again after such a change.
  m_dGravityStep = m_dGravity / static_cast<double>(m * m);
}

void cStageData::Save(cRecordWriter& w) {
  const cScopedKindLists lists(eKindOwner::Stage, KindLists());
  // Saving changes the stage itself: limits, derived values and kind tables are brought into shape
  // before they are written.
  NormalizeStage();
  SaveHead(w);
  SaveDefinitions(w);
  SaveTail(w);
}

void cStageData::SaveForReplay(cRecordWriter& w, cStageData& start) {
  const cScopedKindLists lists(eKindOwner::Stage, KindLists());
  // Normalizes this stage only; the snapshot's head and tail are written as they stand.
  NormalizeStage();
  start.SaveHead(w);
  SaveDefinitions(w);
  start.SaveTail(w);
}

void cStageData::SaveHead(cRecordWriter& w) {
  cRecord::Save(w);
  SaveIntTable(w, m_vResultItems);
  // No count is written, as LoadStage reads a fixed number of areas.
  for (cStageSubRec& area : m_RemoveArea) area.Save(w);
}

void cStageData::SaveDefinitions(cRecordWriter& w) {
  SaveRecordTable(w, m_vBlockKinds);
  SaveRecordTable(w, m_vCharaKinds);
  SaveRecordTable(w, m_vItemKinds);
  SavePlacedTable(w, m_vBlocks);
  SavePlacedTable(w, m_vCharas);
  SavePlacedTable(w, m_vItems);
}

void cStageData::SaveTail(cRecordWriter& w) {
  SaveRecordTable(w, m_vBackgrounds);
  SaveRecordTable(w, m_vStrings);
  // CheckStageEndMark expects the mark in the last four bytes of a stage file, so nothing may be
  // written after it there.
  if (g_nDataVersion >= kStageEndMarkFrom) w.WriteInt(STAGE_END_MARK);
}

void cStageData::DescribeTables(cRecordVisitor& v) {
  v.Ints("m_vResultItems", m_vResultItems);
  for (int i = 0; i < kRemoveAreaCount; ++i) v.Member(kRemoveAreaNames[i], m_RemoveArea[i]);
  v.Records("m_vBlockKinds", m_vBlockKinds);
  v.Records("m_vCharaKinds", m_vCharaKinds);
  v.Records("m_vItemKinds", m_vItemKinds);
  v.Records("m_vBlocks", m_vBlocks);
  v.Records("m_vCharas", m_vCharas);
  v.Records("m_vItems", m_vItems);
  v.Records("m_vBackgrounds", m_vBackgrounds);
  v.Records("m_vStrings", m_vStrings);
}

int cStageData::FindHero() const {
  for (std::size_t i = 0; i < m_vCharas.size(); ++i) {
    const cCharaData& c = m_vCharas[i];
    // The first match in table order wins; a character with graphic number 0 is passed over even
    // if its faction fits. Without a match the result is -1, which callers must test before using
    // it as an index.
    if (c.m_nGraphicNumber != 0 && c.m_nFaction == CHARA_FACTION_PLAYER) return static_cast<int>(i);
  }
  return -1;
}

void cStageData::MakeStartSnapshot(cStageData& start) {
  // Without this test the clears below would empty the stage's own tables.
  if (&start == this) return;
  start.CopyFrom(*this);
  // Copied by hand because it is not a field of the record layout, as are the tables and areas
  // below.
  start.m_nStepsX6 = m_nStepsX6;
  start.m_vBackgrounds = m_vBackgrounds;
  start.m_vStrings = m_vStrings;
  for (int i = 0; i < kRemoveAreaCount; ++i) start.m_RemoveArea[i] = m_RemoveArea[i];
  start.m_vResultItems = m_vResultItems;
  // The snapshot keeps no kinds or placements; SaveForReplay takes those from the live stage.
  start.m_vBlockKinds.clear();
  start.m_vCharaKinds.clear();
  start.m_vItemKinds.clear();
  start.m_vBlocks.clear();
  start.m_vCharas.clear();
  start.m_vItems.clear();
}

void cStageData::RestoreFromSnapshot(cStageData& start) {
  if (&start == this) return;
  // Brings back the fields, backgrounds, strings, areas and result items. Kinds and placements
  // stay as they are, since the snapshot holds none.
  CopyFrom(start);
  m_nStepsX6 = start.m_nStepsX6;
  m_vBackgrounds = start.m_vBackgrounds;
  m_vStrings = start.m_vStrings;
  for (int i = 0; i < kRemoveAreaCount; ++i) m_RemoveArea[i] = start.m_RemoveArea[i];
  m_vResultItems = start.m_vResultItems;
}

// ---- the end mark ----

int CheckStageEndMark(const char* szPath, int bClose) {
  std::unique_ptr<cRecordReader> r = OpenRecordRead(szPath);
  // Here 1 means no objection, not that a mark was found; a file that cannot be opened is left to
  // the load as well.
  if (!r) return 1;
  // A file too short for its version word is left to the load, which refuses it.
  if (!r->Ok() || r->Version() < kStageEndMarkCheckedFrom) {
    CloseRecordFile(r);
    return 1;
  }
  int nMark = 0;
  const std::size_t nRest = r->Remaining();
  // Jumps to the last four bytes: with 100 left it skips 96 and reads the rest. The size test
  // comes first because nRest - 4 would wrap around for a shorter remainder.
  const bool bMarked = nRest >= 4 && r->Skip(nRest - 4) && r->ReadInt(nMark) && nMark == STAGE_END_MARK;
  CloseRecordFile(r);
  if (bMarked) return 1;
  ErrorBoxF("ステージファイル %s が破損しています！", szPath ? szPath : "");
  // The message is only queued, so the function still returns 0 and the caller must handle that
  // before the window closes.
  if (bClose) plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
  return 0;
}
