/*
 * Builds, resizes, repairs, loads and saves the story map and answers lookups by cell. The grid,
 * its size and its row shift must agree: PitchForWidth derives pitch and shift from the width,
 * SetSize and Normalize store them, and RelayGrid then moves the cells to their new places. Load
 * reads the record and its four tables and passes the result through Normalize, failing the read
 * when the size cannot be used. Save normalizes first and writes the tables in the same order as
 * Load reads them.
 */
#include "data/world_map.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include "base/logs.h"

cWorldMapData g_WorldMap;

// Entries stand in the order of kStage, kRoad, kWall, and those of the next table in the order of
// the kAfter values, so labels and values must be reordered together.
const char* const g_WorldKindLabels[4] = {"ワールド", "道", "壁", ""};
const char* const g_AfterClearLabels[4] = {"しない", "2周目へ突入", "タイトルへ戻る", ""};

namespace {

// The largest shift for which 1 << shift is still a positive int; stored shifts are tested against
// it before use.
constexpr int kMaxShift = 30;

// pitch x height entries, or -1 when a side is below 1 or the grid would exceed the limit.
std::int64_t GridEntriesFor(int nWidth, int nHeight) {
  // The width is bounded before the pitch is derived, so the pitch is at most 1 << 24 and its
  // product with any int height fits 64 bits.
  if (nWidth < 1 || nHeight < 1 || nWidth > cWorldMapData::kMaxGridEntries) return -1;
  int nPitch = 0;
  int nShift = 0;
  cWorldMapData::PitchForWidth(nWidth, nPitch, nShift);
  const std::int64_t n = static_cast<std::int64_t>(nPitch) * nHeight;
  return n <= cWorldMapData::kMaxGridEntries ? n : -1;
}

}  // namespace

// ---- chips and points ----

cWorldChip::cWorldChip() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  ClearFields();
}

void cWorldChip::SetVersionLayout(int /*nVersion*/) {
  ClearLayout();
  RECORD_FIELD(m_nChipValue);
  RECORD_FIELD(m_bBlocked);
  RECORD_FIELD(m_nPicture);
  RECORD_STRING(m_strMemo);
  RECORD_STRING(m_strLabel);
}

cWorldEventItem::cWorldEventItem() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  ClearFields();
}

void cWorldEventItem::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_nKind);
  RECORD_FIELD(m_nSymbol);
  RECORD_FIELD(m_nStage);
  RECORD_FIELD(m_bAskFirst);
  RECORD_FIELD(m_bReplayable);
  RECORD_FIELD(m_nAfterClear);
  RECORD_FIELD(m_nNeedStage);
  RECORD_FIELD(m_nVarNo);
  RECORD_FIELD(m_nVarValue);
  RECORD_FIELD(m_nVarCompare);
  if (nVersion >= 209) RECORD_FIELD(m_nNeedScore);
  RECORD_STRING(m_strCaption);
  RECORD_STRING(m_strStageFile);
}

void cWorldEventItem::Load(cRecordReader& r) {
  cRecord::Load(r);
  // Layouts up to version 208 lack this field, so it is set here instead of keeping what the
  // object held before.
  if (r.Version() <= 208) m_nNeedScore = 0;
}

void cWorldEventItem::Save(cRecordWriter& w) {
  ValidateRecord();
  cRecord::Save(w);
}

cWorldEvent::cWorldEvent() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  ClearFields();
  // A new point starts with one variant.
  m_Items.assign(1, cWorldEventItem());
}

void cWorldEvent::SetVersionLayout(int /*nVersion*/) {
  ClearLayout();
  RECORD_FIELD(m_nX);
  RECORD_FIELD(m_nY);
  RECORD_STRING(m_strName);
}

void cWorldEvent::ValidateItems() {
  for (cWorldEventItem& item : m_Items) item.ValidateRecord();
}

void cWorldEvent::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadRecordTable(r, m_Items, cWorldEventItem());
  ValidateItems();
}

void cWorldEvent::Save(cRecordWriter& w) {
  // The variants are validated before anything is written, as they are after loading.
  ValidateItems();
  cRecord::Save(w);
  SaveRecordTable(w, m_Items);
}

void cWorldEvent::DescribeTables(cRecordVisitor& v) { v.Records("m_Items", m_Items); }

// ---- the map ----

cWorldMapData::cWorldMapData() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  SetDefault();
}

void cWorldMapData::SetVersionLayout(int /*nVersion*/) {
  ClearLayout();
  RECORD_FIELD(m_nWidth);
  RECORD_FIELD(m_nHeight);
  RECORD_FIELD(m_nPitch);
  RECORD_FIELD(m_nPitchShift);
  RECORD_FIELD(m_nStartX);
  RECORD_FIELD(m_nStartY);
  RECORD_FIELD(m_nBackColour);
  RECORD_FIELD(m_bBackScroll);
  RECORD_STRING(m_strName);
  RECORD_STRING(m_strBackFile);
}

void cWorldMapData::SetDefault() {
  ClearFields();
  m_strName = "ワールド";
  m_nStartX = 9;
  m_nStartY = 7;
  m_nBackColour = 16;
  m_bBackScroll = 0;

  m_Chips.assign(10, cWorldChip());
  // Chips 0 to 4 are blocked and 5 to 9 are open; each shows the picture of its own number.
  for (int i = 0; i < 10; ++i) {
    cWorldChip& chip = m_Chips.At(i);
    chip.m_nPicture = i;
    chip.m_bBlocked = i < 5 ? 1 : 0;
    chip.m_strLabel = i < 5 ? "通行不可" : "通行可";
  }

  // Width 20 gives pitch 32, so the grid has 32 x 15 = 480 entries.
  SetSize(20, 15);

  m_Events.clear();
  m_EventTemplates.assign(1, cWorldEvent());
  m_EventTemplates.At(0).m_strName = "デフォルト";
}

void cWorldMapData::PitchForWidth(int nWidth, int& nPitch, int& nShift) {
  nShift = 0;
  // Counts the bits of nWidth - 1, which rounds the width up to a power of two: 20 gives 19, 9, 4,
  // 2, 1, so shift 5 and pitch 32, while 16 gives shift 4 and pitch 16. Widths of 1 and below give
  // shift 0 and pitch 1.
  for (int n = nWidth - 1; n > 0 && nShift < kMaxShift; n /= 2) ++nShift;
  nPitch = 1 << nShift;
}

// The grid becomes pitch x height entries of 0 at the current size, and takes the cells inside
// both sizes from the old grid, read at the old row shift. Old entries outside the old grid read 0.
void cWorldMapData::RelayGrid(int nOldWidth, int nOldHeight, int nOldShift) {
  // The caller must have stored the new size, pitch and shift already. Going from width 20 to 40
  // moves cell (3, 2) from entry 3 + (2 << 5) = 67 to 3 + (2 << 6) = 131.
  cArray<int> old;
  old.swap(m_Grid);
  m_Grid.assign(static_cast<std::size_t>(m_nPitch) * static_cast<std::size_t>(m_nHeight), 0);
  if (nOldShift < 0 || nOldShift > kMaxShift) return;
  const int nRows = std::min(nOldHeight, m_nHeight);
  const int nCols = std::min(nOldWidth, m_nWidth);
  for (int y = 0; y < nRows; ++y) {
    for (int x = 0; x < nCols; ++x) {
      const std::int64_t from = x + (static_cast<std::int64_t>(y) << nOldShift);
      if (from >= static_cast<std::int64_t>(old.size())) break;
      m_Grid[static_cast<std::size_t>(x) + (static_cast<std::size_t>(y) << m_nPitchShift)] =
          old[static_cast<std::size_t>(from)];
    }
  }
}

int cWorldMapData::SetSize(int nWidth, int nHeight) {
  if (nWidth == 0 || nHeight == 0) {
    DebugErrorBoxF("SetSize()で 0 を指定しました！");
    return 0;
  }
  // Refusal comes before any member is changed, so a failed call leaves the map as it was.
  // Negative sides end here too.
  if (GridEntriesFor(nWidth, nHeight) < 0) return 0;
  const bool bKeep = !m_Grid.empty();
  if (bKeep) {
    DebugErrorBoxF("nBeforeWidth = %d,nBeforePitch = %d,nBeforePitch_Shift = %d", m_nWidth, m_nPitch,
                   m_nPitchShift);
  }
  // The old shift is needed to find the cells in the old grid, and PitchForWidth overwrites it
  // below.
  const int nOldWidth = m_nWidth;
  const int nOldHeight = m_nHeight;
  const int nOldShift = m_nPitchShift;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  PitchForWidth(m_nWidth, m_nPitch, m_nPitchShift);
  if (bKeep) {
    RelayGrid(nOldWidth, nOldHeight, nOldShift);
  } else {
    m_Grid.assign(static_cast<std::size_t>(m_nPitch) * static_cast<std::size_t>(m_nHeight), 0);
  }
  return 1;
}

int cWorldMapData::Normalize() {
  if (m_nWidth < 0 || m_nHeight < 0) return 0;
  const bool bEmpty = m_nWidth == 0 || m_nHeight == 0;
  const std::int64_t nEntries = bEmpty ? 0 : GridEntriesFor(m_nWidth, m_nHeight);
  if (nEntries < 0) return 0;
  // A 1000 x 1000 map needs 1024 x 1000 = 1024000 entries, so a grid of fewer than 958464 is
  // refused. This is the last test; changes start after it.
  if (nEntries > static_cast<std::int64_t>(m_Grid.size()) + kMaxPadEntries) return 0;

  // The row pitch follows the width. A file's pitch that does not is replaced; the cells keep the
  // places the stored row shift gave them (a shift out of range gave none: the entries stay).
  int nPitch = 0;
  int nShift = 0;
  PitchForWidth(m_nWidth, nPitch, nShift);
  if (m_nPitch != nPitch || m_nPitchShift != nShift) {
    // The old shift is saved before it is replaced, since RelayGrid reads the cells by it. When
    // only the stored pitch was wrong, the cells are already in place and nothing moves.
    const int nOldShift = m_nPitchShift;
    m_nPitch = nPitch;
    m_nPitchShift = nShift;
    if (!bEmpty && nOldShift != nShift && nOldShift >= 0 && nOldShift <= kMaxShift)
      RelayGrid(m_nWidth, m_nHeight, nOldShift);
  }
  if (static_cast<std::int64_t>(m_Grid.size()) < nEntries) m_Grid.resize(static_cast<std::size_t>(nEntries), 0);

  // A map of no cells keeps a start outside it (one before its end).
  m_nStartX = bEmpty ? std::min(m_nStartX, m_nWidth - 1) : std::clamp(m_nStartX, 0, m_nWidth - 1);
  // std::clamp needs a lower bound not above the upper one, and a side of 0 would make the range 0
  // to -1.
  m_nStartY = bEmpty ? std::min(m_nStartY, m_nHeight - 1) : std::clamp(m_nStartY, 0, m_nHeight - 1);

  for (cWorldChip& chip : m_Chips) chip.ValidateRecord();
  // The index advances only when nothing is erased, because erasing moves the next point into
  // place i.
  for (std::size_t i = 0; i < m_Events.size();) {
    cWorldEvent& ev = m_Events[i];
    ev.ValidateItems();
    if (ev.m_nX >= m_nWidth || ev.m_nY >= m_nHeight) {
      m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (cWorldEvent& ev : m_EventTemplates) ev.ValidateItems();
  return 1;
}

void cWorldMapData::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadRecordTable(r, m_Chips, cWorldChip());
  LoadIntTable(r, m_Grid);
  LoadRecordTable(r, m_Events, cWorldEvent());
  LoadRecordTable(r, m_EventTemplates, cWorldEvent());
  if (!Normalize()) r.Fail("world map size");
}

void cWorldMapData::Save(cRecordWriter& w) {
  Normalize();
  cRecord::Save(w);
  SaveRecordTable(w, m_Chips);
  SaveIntTable(w, m_Grid);
  SaveRecordTable(w, m_Events);
  SaveRecordTable(w, m_EventTemplates);
}

void cWorldMapData::DescribeTables(cRecordVisitor& v) {
  v.Records("m_Chips", m_Chips);
  v.Ints("m_Grid", m_Grid);
  v.Records("m_Events", m_Events);
  v.Records("m_EventTemplates", m_EventTemplates);
}

cWorldEvent* cWorldMapData::SearchWorldEntry(int nX, int nY) {
  // Of several points on one cell the first in the table is returned. The pointer leads into
  // m_Events, so it must not be kept across changes to that table.
  for (cWorldEvent& ev : m_Events) {
    if (ev.m_nX == nX && ev.m_nY == nY) return &ev;
  }
  return nullptr;
}

int cWorldMapData::GetChip(int nX, int nY) const {
  if (nX < 0 || nY < 0 || nX >= m_nWidth || nY >= m_nHeight) return 0;
  // The fields are public and may hold values Normalize has not seen, so the shift is tested
  // before it is used.
  if (m_nPitchShift < 0 || m_nPitchShift > kMaxShift) return 0;
  const std::int64_t at = nX + (static_cast<std::int64_t>(nY) << m_nPitchShift);
  if (at >= static_cast<std::int64_t>(m_Grid.size())) return 0;
  return m_Grid[static_cast<std::size_t>(at)];
}

cWorldEvent* cWorldMapData::FindWorldEntry(int nX, int nY) { return SearchWorldEntry(nX, nY); }
