// Item definitions: one kind of item (its picture, how often it can be taken, the sound and pop-up
// when it is taken, appear conditions, and the item commands run on the character that takes it),
// as a common-palette kind, a stage kind or a placed item.
//
// File form: the record part (17 fields, 24 bytes, the name), then int16 x, int16 y, the inherit
// flags (int32 n, n bytes), the conditions and the commands (each an int32 count, then the
// records). An item with an empty name, 13 flags and no tables takes 65 bytes.
#pragma once
#include <cstddef>
#include "base/checked_array.h"
#include "data/command.h"
#include "data/definition_data.h"

// Field groups of the inherit flags.
inline constexpr std::size_t kItemInheritGroups = 13;

// Take modes.
enum { ITEM_TAKE_ONCE = 0, ITEM_TAKE_ALWAYS = 1, ITEM_TAKE_NEVER = 2 };

class cItemData : public cDefinitionData {
 public:
  // The defaults of Clear.
  cItemData();
  void SetVersionLayout(int nVersion) override;
  // Reads one item record, migrates it, then ApplyInherit and Validate.
  void Load(cRecordReader& r) override;
  // Validate, then writes one item record.
  void Save(cRecordWriter& w) override;
  void ValidateRecord() override { Validate(); }
  void DescribeTables(cRecordVisitor& v) override;

  // ClearFields; 13 zero flags; graphic kind 2, pop-up 1, size factor 1, Z order 6. x, y, the
  // conditions and the commands stay.
  void Clear();
  // Copies the flagged field groups from the inherit source (kind lists: KindRefs()).
  void ApplyInherit();
  // Repairs the inherit reference, the size factor and the sound; validates the commands.
  void Validate();
  // ValidateRefs of every command (the palette's and the stage's normalisation passes call it).
  void ValidateRefs();

  short m_nReserved1 = 0;          // kept, copied and saved; not acted on
  short m_nReserved2 = 0;
  short m_nGraphicNumber = 0;
  signed char m_nGraphicKind = 2;  // 0 "ブロック", 1 "キャラ", 2 "アイテム", 3 "ショット", 4 "専用bmp"
  short m_nGraphicPattern = 0;
  signed char m_nZOrder = 6;
  char m_bTransparent = 0;
  signed char m_nMarkDisplay = 0;  // 0 none, 1 shown, 2 editor only
  short m_nMarkNumber = 0;
  char m_bPopup = 1;               // taking it shows its picture above the taker for a moment
  signed char m_nTakeMode = ITEM_TAKE_ONCE;
  signed char m_nSizeFactor = 1;   // 1 to 10
  short m_nSound = 0;              // sound effect when taken; 0 none

  cArray<cCommandData> m_Commands;  // item set, run on the taker in order

 private:
  void CopyInheritGroup(std::size_t nGroup, const cItemData& src);
};

// The definition an item reference names: selector 1 the common palette's item kinds, 2 the
// stage's (the selector taken as a byte, the index as a signed 16-bit value); null for any other
// selector or an index outside the list.
const cItemData* GetItemData(int nSelector, int nIndex);
