// The kind lists that definitions and commands refer to: the block, character and item kinds of the
// common palette and of the stage being loaded or played.
//
// The common palette and the stage file point the program-wide lists (KindRefs()) at their own
// tables; a list that nobody has set counts as empty. Inheritance (ApplyInherit), the reference
// repairs (Validate, ValidateRefs) and GetItemData read the lists through this interface only, so a
// test or a tool can lay other tables in with cScopedKindLists.
//
// The lists are read as they stand at the moment of the lookup: while a table loads, its entries
// exist already (as cleared records) and later entries still hold the cleared values.
#pragma once
#include <cstddef>
#include <type_traits>
#include "base/checked_array.h"

class cBlockData;
class cCharaData;
class cItemData;

// Who owns a kind list.
enum class eKindOwner { CommonPalette, Stage };
// Which kind list of an owner.
enum class eKindClass { Block, Chara, Item };

// The three kind lists of one owner (null: an empty list).
struct KINDLISTS {
  const cArray<cBlockData>* pBlocks = nullptr;
  const cArray<cCharaData>* pCharas = nullptr;
  const cArray<cItemData>* pItems = nullptr;
};

class cKindRefs {
 public:
  const KINDLISTS& Lists(eKindOwner owner) const;
  void SetLists(eKindOwner owner, const KINDLISTS& lists);

  // Length of a list (0 when unset).
  std::size_t Count(eKindOwner owner, eKindClass kind) const;
  // nIndex, taken as unsigned, is below the list's length (so a negative index is outside).
  bool Contains(eKindOwner owner, eKindClass kind, int nIndex) const;

  // The entry, or null outside the list.
  const cBlockData* Block(eKindOwner owner, int nIndex) const;
  const cCharaData* Chara(eKindOwner owner, int nIndex) const;
  const cItemData* Item(eKindOwner owner, int nIndex) const;
  // The same by the entry's class (cBlockData, cCharaData or cItemData).
  template <class T>
  const T* Entry(eKindOwner owner, int nIndex) const {
    if constexpr (std::is_same_v<T, cBlockData>) {
      return Block(owner, nIndex);
    } else if constexpr (std::is_same_v<T, cCharaData>) {
      return Chara(owner, nIndex);
    } else {
      static_assert(std::is_same_v<T, cItemData>, "a kind list holds blocks, characters or items");
      return Item(owner, nIndex);
    }
  }

 private:
  KINDLISTS m_Palette;
  KINDLISTS m_Stage;
};

// The program-wide lists: the common palette's and the stage's.
cKindRefs& KindRefs();

// Inherit selectors and item selectors of definitions: 1 "コモンパレット", 2 "ステージパレット".
// False (owner untouched) for any other value.
bool KindOwnerOfSelector(int nSelector, eKindOwner& owner);

// Lays one owner's lists into KindRefs() for a scope and puts the previous ones back after it.
class cScopedKindLists {
 public:
  cScopedKindLists(eKindOwner owner, const KINDLISTS& lists);
  ~cScopedKindLists();
  cScopedKindLists(const cScopedKindLists&) = delete;
  cScopedKindLists& operator=(const cScopedKindLists&) = delete;

 private:
  eKindOwner m_owner;
  KINDLISTS m_saved;
};
