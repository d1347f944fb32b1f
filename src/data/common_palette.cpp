/*
 * Keeps three kind tables complete through loading, repair and saving. Load, EnsureDefaultParts
 * and Save each lay this object's tables in as the palette's kind lists for their own scope, so
 * that entries are handled against these tables and not another palette's. Load ends with
 * EnsureDefaultParts and Save runs it before writing, so both leave tables of the minimum length
 * with validated entries.
 */
#include "data/common_palette.h"

#include "data/stage_data.h"

cCommonPalette g_CommonPalette;

namespace {

// The palette's kind lists are g_CommonPalette's while the program runs.
class cPaletteKindRegistration {
 public:
  cPaletteKindRegistration() { KindRefs().SetLists(eKindOwner::CommonPalette, g_CommonPalette.KindLists()); }
  ~cPaletteKindRegistration() { KindRefs().SetLists(eKindOwner::CommonPalette, {}); }
  cPaletteKindRegistration(const cPaletteKindRegistration&) = delete;
  cPaletteKindRegistration& operator=(const cPaletteKindRegistration&) = delete;
};
// Must stay below g_CommonPalette: objects of one source file are built in order and destroyed in
// reverse, so the lists are withdrawn before the tables they point at are gone.
const cPaletteKindRegistration g_PaletteKindRegistration;

template <class T>
void ResetEntryZeroAndFlags(cArray<T>& table) {
  // Load comes here after a failed read too, when a table may have no entry 0 to clear.
  if (table.empty()) return;
  table[0].Clear();
  for (T& e : table) e.m_InheritFlags.assign(e.m_InheritFlags.size(), 0);
}

template <class T>
void CompleteTable(cArray<T>& table) {
  // Grows the table before the loop, so the added entries are validated as well.
  if (table.size() < kMinKindEntries) table.resize(kMinKindEntries, T());
  for (T& e : table) {
    e.Validate();
    e.ValidateRefs();
  }
}

}  // namespace

cCommonPalette::cCommonPalette() {
  ClearFields();
  m_vBlockKinds.assign(1, cBlockData());
  m_vCharaKinds.assign(1, cCharaData());
  m_vItemKinds.assign(1, cItemData());
}

void cCommonPalette::SetVersionLayout(int) { ClearLayout(); }

void cCommonPalette::Load(cRecordReader& r) {
  const cScopedKindLists lists(eKindOwner::CommonPalette, KindLists());
  cRecord::Load(r);
  ReadBlockKinds(m_vBlockKinds, r);
  ReadCharaKinds(m_vCharaKinds, r);
  ReadItemKinds(m_vItemKinds, r);
  if (r.Ok() && (m_vBlockKinds.empty() || m_vCharaKinds.empty() || m_vItemKinds.empty())) {
    r.Fail("a kind table without its default entry");
  }
  ResetEntryZeroAndFlags(m_vBlockKinds);
  ResetEntryZeroAndFlags(m_vCharaKinds);
  ResetEntryZeroAndFlags(m_vItemKinds);
  EnsureDefaultParts();
}

void cCommonPalette::EnsureDefaultParts() {
  const cScopedKindLists lists(eKindOwner::CommonPalette, KindLists());
  CompleteTable(m_vBlockKinds);
  CompleteTable(m_vCharaKinds);
  CompleteTable(m_vItemKinds);
}

void cCommonPalette::Save(cRecordWriter& w) {
  const cScopedKindLists lists(eKindOwner::CommonPalette, KindLists());
  // Comes before the first write, so the stored counts and records are those of the completed
  // tables.
  EnsureDefaultParts();
  cRecord::Save(w);
  SaveRecordTable(w, m_vBlockKinds);
  SaveRecordTable(w, m_vCharaKinds);
  SaveRecordTable(w, m_vItemKinds);
}

void cCommonPalette::DescribeTables(cRecordVisitor& v) {
  v.Records("m_vBlockKinds", m_vBlockKinds);
  v.Records("m_vCharaKinds", m_vCharaKinds);
  v.Records("m_vItemKinds", m_vItemKinds);
}
