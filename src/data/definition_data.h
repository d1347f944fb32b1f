// The head that block, character and item definitions share: where inherited fields come from, the
// name, the appear conditions, and the cell of a placed record.
//
// Each definition serves as a common-palette kind, a stage kind and a placed record. A record may
// take chosen groups of its fields from a kind of the common palette (inherit selector 1) or of the
// stage (2); inherit index 0 means no inheritance. The groups are copied when the record loads.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include "base/checked_array.h"
#include "data/condition.h"
#include "data/kind_refs.h"
#include "data/record.h"

// Inherit selectors.
enum { INHERIT_NONE = 0, INHERIT_COMMON_PALETTE = 1, INHERIT_STAGE = 2 };

class cDefinitionData : public cRecord {
 public:
  // x, y, the flags and the conditions.
  void DescribeTables(cRecordVisitor& v) override;

  signed char m_nInheritSelector = 0;
  short m_nInheritIndex = 0;
  std::string m_strName;
  signed char m_nCondMode = 0;  // COND_MODE_*
  char m_bCondOnce = 0;         // conditions that held once count as held from then on
  short m_nX = 0;               // cell of a placed record
  short m_nY = 0;
  cArray<unsigned char> m_InheritFlags;  // flag i: field group i comes from the inherit source
  cConditionList m_Conditions;

 protected:
  cDefinitionData() = default;

  // What ApplyInherit copies from.
  enum class eInheritSource { None, Self, List };
  // Steps 1 to 3 of the inheritance: none when the index is 0 or the selector 0; the record itself
  // for a selector other than 1 or 2; the list entry when the index (taken as unsigned) lies inside
  // the owner's list of `kind`, else the selector becomes 0 (the index keeps its value) and none.
  eInheritSource FindInheritSource(eKindClass kind, eKindOwner& owner);
  // Selector 1 or 2 with an index outside its list: selector and index become 0.
  void ValidateInheritRef(eKindClass kind);
  // The inheritance of a T (the class of the kind list `kind`): the inherit source found, each of
  // the first nGroups field groups whose flag is set is copied from it by copyGroup(group, source).
  template <class T, class CopyGroup>
  void ApplyInheritGroups(eKindClass kind, std::size_t nGroups, CopyGroup copyGroup);

  // The head fields, first in every definition's layout: selector, index, name, mode, once.
  void DeclareHead();
  // int16 x, int16 y.
  void LoadCell(cRecordReader& r);
  void SaveCell(cRecordWriter& w);
  // int32 n, then n flag bytes (the flags made n long).
  void LoadInheritFlags(cRecordReader& r);
  void SaveInheritFlags(cRecordWriter& w);
  // The flags made exactly n zeros.
  void ResetInheritFlags(std::size_t n);
  // Dumps: x and y; the flags and the conditions.
  void DescribeCell(cRecordVisitor& v);
  void DescribeHeadTables(cRecordVisitor& v);
  // The whole condition list, the condition mode and once.
  void CopyConditionsFrom(const cDefinitionData& src);
};

template <class T, class CopyGroup>
void cDefinitionData::ApplyInheritGroups(eKindClass kind, std::size_t nGroups, CopyGroup copyGroup) {
  eKindOwner owner = eKindOwner::CommonPalette;
  const T* pSource = static_cast<const T*>(this);
  switch (FindInheritSource(kind, owner)) {
    case eInheritSource::None: return;
    case eInheritSource::Self: break;
    case eInheritSource::List: pSource = KindRefs().Entry<T>(owner, m_nInheritIndex); break;
  }
  if (!pSource) return;
  const std::size_t n = std::min(m_InheritFlags.size(), nGroups);
  for (std::size_t i = 0; i < n; ++i) {
    if (m_InheritFlags[i]) copyGroup(i, *pSource);
  }
}

// Migration of the shot sheet (version 219 added a cell in front of it): graphic kind 3 numbers
// move up one, limited to 119.
void MigrateShotGraphic(signed char nGraphicKind, short& nGraphicNumber);

// Cell of the mark sheet where mark n is drawn from: cells run down a column of 15, then on to the
// next column.
inline void GetMarkCellOrigin(int nMark, int& sx, int& sy) {
  sx = (nMark / 15) * 32;
  sy = (nMark % 15) * 32;
}
