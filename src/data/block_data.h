// Block definitions: one kind of 32 x 32 block (its picture, hit, pass team, floor effect, the item
// it hands out, an overlay mark, appear conditions), as a common-palette kind, a stage kind or a
// placed block; and the block-map cell that stage play keeps for each cell.
//
// File form: the record part (18 fields, 26 bytes, the name), then int16 x, int16 y, the inherit
// flags (int32 n, n bytes) and the conditions (int32 m, m condition records). A block with an
// empty name, 11 flags and no conditions takes 61 bytes.
#pragma once
#include "base/installed.h"
#include <cstddef>
#include "data/definition_data.h"

// Field groups of the inherit flags.
inline constexpr std::size_t kBlockInheritGroups = 11;

// Hit kinds.
enum { BLOCK_HIT_NONE = 0, BLOCK_HIT_SOLID = 1, BLOCK_HIT_DEADLY = 2 };

class cBlockData : public cDefinitionData {
 public:
  // The defaults: hit kind 1, pass team none, 11 zero flags.
  cBlockData();
  void SetVersionLayout(int nVersion) override;
  // Reads one block record, migrates it, then ApplyInherit and Validate.
  void Load(cRecordReader& r) override;
  // Validate, then writes one block record.
  void Save(cRecordWriter& w) override;
  void ValidateRecord() override { Validate(); }

  // ClearFields; hit kind 1; 11 zero flags; pass team none. x, y and the conditions stay.
  void Clear();
  // Copies the flagged field groups from the inherit source (Kind lists: KindRefs()).
  void ApplyInherit();
  // Repairs the inherit reference; a block without a picture neither hits nor is fixed.
  void Validate();
  // Repairs the item reference (the palette's and the stage's normalisation passes call it).
  void ValidateRefs();

  short m_nGraphicNumber = 0;      // 0: an empty block, never drawn and never hits
  signed char m_nGraphicKind = 0;  // 0 "ブロック", 1 "キャラ", 2 "アイテム", 3 "ショット", 4 "専用bmp"
  short m_nGraphicPattern = 0;
  unsigned char m_nFront = 0;      // 0 behind the game objects, 1 in front
  char m_bHidden = 0;              // never drawn (still hits)
  unsigned char m_nMarkDisplay = 0;  // 0 none, 1 drawn, 2 editor only
  short m_nMarkNumber = 0;
  unsigned char m_nHitKind = BLOCK_HIT_SOLID;
  signed char m_nPassTeam = -1;    // -1 (stored as 255): none; 0 to 7: this team passes
  signed char m_nFloorEffect = 0;  // 0 none, 1 jump, 2 no jump, 3 speed %, 4 move left, 5 move right
  int m_nEffectValue = 0;
  signed char m_nItemSelector = 0;  // 0 none, 1 the common palette's items, 2 the stage's
  short m_nItemIndex = 0;
  char m_bFixed = 0;               // a block summoned during play never replaces this cell

 private:
  void CopyInheritGroup(std::size_t nGroup, const cBlockData& src);
};

class cBlockCell;
// What the block map asks of stage play, installed by the game (base/installed.h).
class cStageQueries {
 public:
  virtual ~cStageQueries() = default;
  // The live stage-play scene's test of a cell's appear conditions (it may set the cell's
  // satisfied flag). Without one, a cell with conditions is absent.
  virtual bool CheckBlockConditions(cBlockCell& /*cell*/) { return false; }
};
cInstalled<cStageQueries>& StageQueries();

// One cell of the block map.
class cBlockCell : public cBlockData {
 public:
  cBlockCell() = default;
  explicit cBlockCell(const cBlockData& block) : cBlockData(block) {}

  // The hit kind an object of team nTeam meets here: 0 when the cell's conditions do not hold or
  // the object's team passes, else the hit kind.
  unsigned char GetHitKind(int nTeam);

  int m_bSatisfied = 0;  // the appear conditions held once
};
