/*
 * Loads, repairs, saves and looks up item definitions. Load reads the parts in file order, then
 * ApplyInherit lets CopyInheritGroup take the flagged field groups from the inherit source, and
 * Validate comes last so that copied values are checked too. Save validates first, so the same
 * repairs reach the file. The sound check compares with g_Database.m_Sound, so that table has to
 * be filled before items are loaded or saved.
 */
#include "data/item_data.h"

#include "data/database.h"

cItemData::cItemData() {
  ClearFields();
  Clear();
}

// The order of the declarations is the field order in the file, whatever the version. The 13
// fields added here take 19 of the record's 24 bytes; the head accounts for the other 4 fields and
// 5 bytes.
void cItemData::SetVersionLayout(int) {
  ClearLayout();
  DeclareHead();
  RECORD_FIELD(m_nReserved1);
  RECORD_FIELD(m_nReserved2);
  RECORD_FIELD(m_nGraphicNumber);
  RECORD_FIELD(m_nGraphicKind);
  RECORD_FIELD(m_nGraphicPattern);
  RECORD_FIELD(m_nZOrder);
  RECORD_FIELD(m_bTransparent);
  RECORD_FIELD(m_nMarkDisplay);
  RECORD_FIELD(m_nMarkNumber);
  RECORD_FIELD(m_bPopup);
  RECORD_FIELD(m_nTakeMode);
  RECORD_FIELD(m_nSizeFactor);
  RECORD_FIELD(m_nSound);
}

void cItemData::Clear() {
  ClearFields();
  ResetInheritFlags(kItemInheritGroups);
  m_nGraphicKind = 2;
  m_nGraphicNumber = 0;
  m_bPopup = 1;
  m_nSizeFactor = 1;
  m_nZOrder = 6;
}

void cItemData::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadCell(r);
  LoadInheritFlags(r);
  LoadConditions(m_Conditions, r);
  ReadCommandList(m_Commands, r);
  // This has to come before ApplyInherit: a source loaded earlier has already been migrated, and
  // its copied kind and number must not be converted a second time.
  if (r.Version() < 219) MigrateShotGraphic(m_nGraphicKind, m_nGraphicNumber);
  ApplyInherit();
  Validate();
}

void cItemData::Save(cRecordWriter& w) {
  Validate();
  cRecord::Save(w);
  SaveCell(w);
  SaveInheritFlags(w);
  SaveConditions(w, m_Conditions);
  SaveCommandList(w, m_Commands);
}

void cItemData::DescribeTables(cRecordVisitor& v) {
  cDefinitionData::DescribeTables(v);
  v.Records("m_Commands", m_Commands);
}

void cItemData::ApplyInherit() {
  ApplyInheritGroups<cItemData>(eKindClass::Item, kItemInheritGroups,
                                [this](std::size_t i, const cItemData& src) { CopyInheritGroup(i, src); });
}

void cItemData::CopyInheritGroup(std::size_t nGroup, const cItemData& src) {
  switch (nGroup) {
    case 0: m_strName = src.m_strName; break;
    case 1: CopyConditionsFrom(src); break;
    case 2: m_nReserved1 = src.m_nReserved1; break;
    case 3: m_nReserved2 = src.m_nReserved2; break;
    case 4:
      m_nGraphicKind = src.m_nGraphicKind;
      m_nGraphicNumber = src.m_nGraphicNumber;
      m_nGraphicPattern = src.m_nGraphicPattern;
      break;
    case 5: m_nZOrder = src.m_nZOrder; break;
    case 6: m_bTransparent = src.m_bTransparent; break;
    case 7:
      m_nMarkDisplay = src.m_nMarkDisplay;
      m_nMarkNumber = src.m_nMarkNumber;
      break;
    case 8: m_nSizeFactor = src.m_nSizeFactor; break;
    case 9: m_nTakeMode = src.m_nTakeMode; break;
    case 10: m_bPopup = src.m_bPopup; break;
    case 11: m_nSound = src.m_nSound; break;
    case 12:
      if (&src != this) m_Commands = src.m_Commands;  // deep copies
      break;
    default: break;
  }
}

void cItemData::Validate() {
  ValidateInheritRef(eKindClass::Item);
  if (m_nSizeFactor <= 0) m_nSizeFactor = 1;
  // With 10 sounds, 0 to 9 stay as they are, while 10 or -1 becomes 0, which means no sound.
  if (m_nSound < 0 || static_cast<std::size_t>(m_nSound) >= g_Database.m_Sound.size()) m_nSound = 0;
  for (cCommandData& cmd : m_Commands) cmd.Validate();
}

void cItemData::ValidateRefs() {
  for (cCommandData& cmd : m_Commands) cmd.ValidateRefs();
}

// The casts keep only the low bits: selector 257 counts as 1, and index 65535 becomes -1, which
// finds no entry.
const cItemData* GetItemData(int nSelector, int nIndex) {
  eKindOwner owner = eKindOwner::CommonPalette;
  if (!KindOwnerOfSelector(static_cast<signed char>(nSelector), owner)) return nullptr;
  return KindRefs().Item(owner, static_cast<short>(nIndex));
}
