#include "data/rank_data.h"

cRankFile g_RankFile;

namespace {

// The genre whose smaller value ranks first (the clear time).
constexpr int kLowIsBetterTable = 2;

}  // namespace

// ---- cRankEntry ----

cRankEntry::cRankEntry() { ClearFields(); }

void cRankEntry::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_bValid);
  RECORD_FIELD(m_nScore);
  RECORD_STRING(m_strName);
}

// ---- cRankTable ----

cRankTable::cRankTable() { Clear(); }

void cRankTable::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_bHighIsBetter);
}

void cRankTable::Clear() {
  ClearFields();
  m_Entries.assign(static_cast<std::size_t>(kLines), cRankEntry());
}

void cRankTable::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadRecordTable(r, m_Entries, cRankEntry());
}

void cRankTable::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Entries);
}

void cRankTable::DescribeTables(cRecordVisitor& v) { v.Records("m_Entries", m_Entries); }

// ---- cRankFile ----

cRankFile::cRankFile() {
  ClearFields();
  ResetRanking();
}

void cRankFile::SetVersionLayout(int) { ClearLayout(); }

void cRankFile::ResetRanking() {
  m_Tables.assign(static_cast<std::size_t>(kTables), cRankTable());
  for (int i = 0; i < kTables; ++i) m_Tables.At(i).m_bHighIsBetter = i == kLowIsBetterTable ? 0 : 1;
}

void cRankFile::Load(cRecordReader& r) {
  cRecord::Load(r);
  // Every table reads its own lines, so the tables start without any.
  cRankTable empty;
  empty.m_Entries.clear();
  LoadRecordTable(r, m_Tables, empty);
  if (!r.Ok() || r.Version() > 180) return;
  m_Tables.resize(static_cast<std::size_t>(kTables));
  m_Tables.At(3).m_bHighIsBetter = 1;
  m_Tables.At(4).m_bHighIsBetter = 1;
}

void cRankFile::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Tables);
}

void cRankFile::DescribeTables(cRecordVisitor& v) { v.Records("m_Tables", m_Tables); }
