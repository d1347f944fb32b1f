// The common palette, data\CommonPalette.cplt4: the project's shared block, character and item
// kinds, which placed records of every stage may inherit from and commands pick kinds from.
//
// File form, after the version word: the record part (int32 0, int32 0: no field, no text), then
// the block, character and item kinds (each int32 n, then n records). No tag, no end mark.
//
// After a load each table holds at least 2 entries, entry 0 is the fixed default entry of its
// class, and no entry inherits. g_CommonPalette's tables are the palette's kind lists of KindRefs();
// any other palette lays its own in while it loads, completes or saves.
#pragma once
#include "base/checked_array.h"
#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/item_data.h"
#include "data/kind_refs.h"
#include "data/record.h"

class cCommonPalette : public cRecord {
 public:
  // One default entry per table.
  cCommonPalette();
  // The palette declares no member.
  void SetVersionLayout(int nVersion) override;
  // The three tables; entry 0 of each made the default entry, every inherit flag cleared, then
  // EnsureDefaultParts. A table of no entries damages the read.
  void Load(cRecordReader& r) override;
  // EnsureDefaultParts, the record part, the three tables.
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // Fills each table up to 2 entries with default entries and validates every entry.
  void EnsureDefaultParts();
  // This palette's tables as kind lists.
  KINDLISTS KindLists() const { return {&m_vBlockKinds, &m_vCharaKinds, &m_vItemKinds}; }

  cArray<cBlockData> m_vBlockKinds;  // entry 0: the empty block that erases a cell
  cArray<cCharaData> m_vCharaKinds;
  cArray<cItemData> m_vItemKinds;
};

extern cCommonPalette g_CommonPalette;
