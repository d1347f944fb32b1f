/*
 * Keeps a block definition consistent between its file form, its inherit source and the block map.
 * Load reads the record, cell, inherit flags and conditions in the order Save writes them, then
 * migrates, inherits and validates. ValidateRefs is not part of that chain and must be called
 * separately. GetHitKind answers for a map cell, asking the installed cStageQueries when the cell
 * has conditions.
 */
#include "data/block_data.h"

// ---- cBlockData ----

cBlockData::cBlockData() {
  ClearFields();
  Clear();
}

void cBlockData::SetVersionLayout(int) {
  ClearLayout();
  DeclareHead();
  RECORD_FIELD(m_nGraphicNumber);
  RECORD_FIELD(m_nGraphicKind);
  RECORD_FIELD(m_nGraphicPattern);
  RECORD_FIELD(m_nFront);
  RECORD_FIELD(m_bHidden);
  RECORD_FIELD(m_nMarkDisplay);
  RECORD_FIELD(m_nMarkNumber);
  RECORD_FIELD(m_nHitKind);
  RECORD_FIELD(m_nPassTeam);
  RECORD_FIELD(m_nFloorEffect);
  RECORD_FIELD(m_nEffectValue);
  RECORD_FIELD(m_nItemSelector);
  RECORD_FIELD(m_nItemIndex);
  RECORD_FIELD(m_bFixed);
}

void cBlockData::Clear() {
  ClearFields();
  // The hit kind is solid although the picture number is 0; the next Validate turns it into
  // BLOCK_HIT_NONE.
  m_nHitKind = BLOCK_HIT_SOLID;
  ResetInheritFlags(kBlockInheritGroups);
  m_nPassTeam = -1;
  m_nGraphicNumber = 0;
}

void cBlockData::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadCell(r);
  LoadInheritFlags(r);
  LoadConditions(m_Conditions, r);
  // Runs before ApplyInherit, so that values copied from the inherit source do not go through the
  // conversion.
  if (r.Version() < 219) MigrateShotGraphic(m_nGraphicKind, m_nGraphicNumber);
  ApplyInherit();
  // Must follow ApplyInherit, because a copied picture number of 0 also has to clear the hit kind
  // and the fixed mark.
  Validate();
}

void cBlockData::Save(cRecordWriter& w) {
  Validate();
  cRecord::Save(w);
  SaveCell(w);
  SaveInheritFlags(w);
  SaveConditions(w, m_Conditions);
}

void cBlockData::ApplyInherit() {
  ApplyInheritGroups<cBlockData>(eKindClass::Block, kBlockInheritGroups,
                                 [this](std::size_t i, const cBlockData& src) { CopyInheritGroup(i, src); });
}

// The group number is the index of the inherit flag, which files store, so renumbering the cases
// would change the meaning of saved blocks.
void cBlockData::CopyInheritGroup(std::size_t nGroup, const cBlockData& src) {
  switch (nGroup) {
    case 0: m_strName = src.m_strName; break;
    case 1: CopyConditionsFrom(src); break;
    case 2:
      m_nGraphicKind = src.m_nGraphicKind;
      m_nGraphicNumber = src.m_nGraphicNumber;
      m_nGraphicPattern = src.m_nGraphicPattern;
      break;
    case 3: m_nFront = src.m_nFront; break;
    case 4: m_bHidden = src.m_bHidden; break;
    case 5:
      m_nMarkDisplay = src.m_nMarkDisplay;
      m_nMarkNumber = src.m_nMarkNumber;
      break;
    case 6: m_nHitKind = src.m_nHitKind; break;
    case 7: m_nPassTeam = src.m_nPassTeam; break;
    case 8:
      m_nFloorEffect = src.m_nFloorEffect;
      m_nEffectValue = src.m_nEffectValue;
      break;
    case 9:
      m_nItemSelector = src.m_nItemSelector;
      m_nItemIndex = src.m_nItemIndex;
      break;
    case 10: m_bFixed = src.m_bFixed; break;
    default: break;
  }
}

void cBlockData::Validate() {
  ValidateInheritRef(eKindClass::Block);
  if (m_nGraphicNumber == 0) {
    m_nHitKind = BLOCK_HIT_NONE;
    m_bFixed = 0;
  }
}

void cBlockData::ValidateRefs() {
  eKindOwner owner = eKindOwner::CommonPalette;
  // A selector without an owner leaves the item reference untouched.
  if (!KindOwnerOfSelector(m_nItemSelector, owner)) return;
  if (!KindRefs().Contains(owner, eKindClass::Item, m_nItemIndex)) {
    m_nItemSelector = 0;
    m_nItemIndex = 0;
  }
}

// ---- cBlockCell ----

cInstalled<cStageQueries>& StageQueries() {
  static cInstalled<cStageQueries> queries;
  return queries;
}

unsigned char cBlockCell::GetHitKind(int nTeam) {
  // Cells without conditions skip the query.
  if (!m_Conditions.empty() && !StageQueries().Get().CheckBlockConditions(*this)) {
    return BLOCK_HIT_NONE;
  }
  // The default -1 matches none of the teams 0 to 7.
  if (m_nPassTeam == nTeam) return BLOCK_HIT_NONE;
  return m_nHitKind;
}
