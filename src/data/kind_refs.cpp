/*
 * Keeps pointers to the kind tables of the two owners and answers bounds-checked lookups in them.
 * The lookups go through Lists to pick the owner, then through ListSize or ListEntry, which treat
 * an unset table as empty. Nothing is copied or owned here, so whoever sets a table must keep it
 * alive while it is set.
 */
#include "data/kind_refs.h"

#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/item_data.h"

namespace {

template <class T>
std::size_t ListSize(const cArray<T>* p) {
  return p ? p->size() : 0;
}

template <class T>
const T* ListEntry(const cArray<T>* p, int nIndex) {
  if (!p || nIndex < 0 || static_cast<std::size_t>(nIndex) >= p->size()) return nullptr;
  // The result points into the table itself, so it is good only until that table is resized or
  // destroyed.
  return &(*p)[static_cast<std::size_t>(nIndex)];
}

}  // namespace

const KINDLISTS& cKindRefs::Lists(eKindOwner owner) const {
  return owner == eKindOwner::CommonPalette ? m_Palette : m_Stage;
}

void cKindRefs::SetLists(eKindOwner owner, const KINDLISTS& lists) {
  (owner == eKindOwner::CommonPalette ? m_Palette : m_Stage) = lists;
}

std::size_t cKindRefs::Count(eKindOwner owner, eKindClass kind) const {
  const KINDLISTS& l = Lists(owner);
  switch (kind) {
    case eKindClass::Block: return ListSize(l.pBlocks);
    case eKindClass::Chara: return ListSize(l.pCharas);
    case eKindClass::Item: return ListSize(l.pItems);
  }
  return 0;
}

bool cKindRefs::Contains(eKindOwner owner, eKindClass kind, int nIndex) const {
  return nIndex >= 0 && static_cast<std::size_t>(nIndex) < Count(owner, kind);
}

const cBlockData* cKindRefs::Block(eKindOwner owner, int nIndex) const {
  return ListEntry(Lists(owner).pBlocks, nIndex);
}

const cCharaData* cKindRefs::Chara(eKindOwner owner, int nIndex) const {
  return ListEntry(Lists(owner).pCharas, nIndex);
}

const cItemData* cKindRefs::Item(eKindOwner owner, int nIndex) const {
  return ListEntry(Lists(owner).pItems, nIndex);
}

cKindRefs& KindRefs() {
  // Built on the first call, so static initialisers elsewhere can already use it.
  static cKindRefs refs;
  return refs;
}

bool KindOwnerOfSelector(int nSelector, eKindOwner& owner) {
  switch (nSelector) {
    case 1: owner = eKindOwner::CommonPalette; return true;
    case 2: owner = eKindOwner::Stage; return true;
    default: return false;
  }
}

// The previous lists are saved by value before SetLists overwrites the slot they are read from.
// Nested scopes therefore unwind correctly, the innermost first.
cScopedKindLists::cScopedKindLists(eKindOwner owner, const KINDLISTS& lists)
    : m_owner(owner), m_saved(KindRefs().Lists(owner)) {
  KindRefs().SetLists(owner, lists);
}

cScopedKindLists::~cScopedKindLists() { KindRefs().SetLists(m_owner, m_saved); }
