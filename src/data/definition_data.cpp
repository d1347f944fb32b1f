/*
 * Finds the inherit source of a definition and keeps its selector and index valid, and reads,
 * writes, dumps and copies the shared head. ApplyInheritGroups in the header asks
 * FindInheritSource where to copy from, then uses the inherit flags to pick the groups. The
 * migration of shot graphic numbers stands apart from the class.
 */
#include "data/definition_data.h"

namespace {

constexpr signed char kGraphicKindShot = 3;  // "ショット"
constexpr short kLastShotGraphic = 119;

}  // namespace

void cDefinitionData::DescribeTables(cRecordVisitor& v) {
  DescribeCell(v);
  DescribeHeadTables(v);
}

void cDefinitionData::DescribeCell(cRecordVisitor& v) {
  // IntValues takes int pointers and the members are shorts, so it gets widened locals that exist
  // only during this call.
  const int nX = m_nX;
  const int nY = m_nY;
  v.IntValues("m_nX", &nX, 1);
  v.IntValues("m_nY", &nY, 1);
}

void cDefinitionData::DescribeHeadTables(cRecordVisitor& v) {
  v.Bytes("m_InheritFlags", m_InheritFlags);
  v.Records("m_Conditions", m_Conditions);
}

cDefinitionData::eInheritSource cDefinitionData::FindInheritSource(eKindClass kind, eKindOwner& owner) {
  if (m_nInheritIndex == 0 || m_nInheritSelector == INHERIT_NONE) return eInheritSource::None;
  // Self needs no list lookup: the record is its own source, so owner is not used.
  if (!KindOwnerOfSelector(m_nInheritSelector, owner)) return eInheritSource::Self;
  if (!KindRefs().Contains(owner, kind, m_nInheritIndex)) {
    // Clearing the selector makes the next call stop at the first test. ValidateInheritRef clears
    // the index too.
    m_nInheritSelector = INHERIT_NONE;
    return eInheritSource::None;
  }
  return eInheritSource::List;
}

void cDefinitionData::ValidateInheritRef(eKindClass kind) {
  eKindOwner owner;
  if (!KindOwnerOfSelector(m_nInheritSelector, owner)) return;
  if (!KindRefs().Contains(owner, kind, m_nInheritIndex)) {
    m_nInheritSelector = INHERIT_NONE;
    m_nInheritIndex = 0;
  }
}

void cDefinitionData::DeclareHead() {
  RECORD_FIELD(m_nInheritSelector);
  RECORD_FIELD(m_nInheritIndex);
  RECORD_STRING(m_strName);
  RECORD_FIELD(m_nCondMode);
  RECORD_FIELD(m_bCondOnce);
}

void cDefinitionData::LoadCell(cRecordReader& r) {
  r.ReadShort(m_nX);
  r.ReadShort(m_nY);
}

void cDefinitionData::SaveCell(cRecordWriter& w) {
  w.WriteShort(m_nX);
  w.WriteShort(m_nY);
}

void cDefinitionData::LoadInheritFlags(cRecordReader& r) { LoadByteTable(r, m_InheritFlags); }

void cDefinitionData::SaveInheritFlags(cRecordWriter& w) { SaveByteTable(w, m_InheritFlags); }

void cDefinitionData::ResetInheritFlags(std::size_t n) { m_InheritFlags.assign(n, 0); }

void cDefinitionData::CopyConditionsFrom(const cDefinitionData& src) {
  if (&src == this) return;
  m_Conditions = src.m_Conditions;
  m_nCondMode = src.m_nCondMode;
  m_bCondOnce = src.m_bCondOnce;
}

void MigrateShotGraphic(signed char nGraphicKind, short& nGraphicNumber) {
  if (nGraphicKind != kGraphicKindShot) return;
  // 5 becomes 6; 119 becomes 120 and is brought back to 119. A second run would shift the number
  // again.
  nGraphicNumber = static_cast<short>(nGraphicNumber + 1);
  if (nGraphicNumber > kLastShotGraphic) nGraphicNumber = kLastShotGraphic;
}
