// Character definitions: the player character and every computer character (look, side and team,
// movement and defence settings, combat values, sight, activation, how a placement spreads several
// characters, appear conditions and flows), as a common-palette kind, a stage kind or a placed
// character.
//
// File form: the record part (53 fields, 82 bytes, the name), then int16 x, int16 y, int32 carried
// item, the inherit flags (int32 n, n bytes), the conditions and the flows (each an int32 count,
// then the records). A character with an empty name, 37 flags and no tables takes 151 bytes.
#pragma once
#include <cstddef>
#include "base/checked_array.h"
#include "data/definition_data.h"
#include "data/flow.h"

// Field groups of the inherit flags.
inline constexpr std::size_t kCharaInheritGroups = 37;

// Factions.
enum { CHARA_FACTION_PLAYER = 0, CHARA_FACTION_COMPUTER = 1 };

class cCharaData : public cDefinitionData {
 public:
  // The defaults of Clear.
  cCharaData();
  void SetVersionLayout(int nVersion) override;
  // Reads one character record, drops marked flows outside test play, migrates, then ApplyInherit
  // and Validate.
  void Load(cRecordReader& r) override;
  // Validate, then writes one character record.
  void Save(cRecordWriter& w) override;
  void ValidateRecord() override { Validate(); }
  void DescribeTables(cRecordVisitor& v) override;

  // The carried item 0, ClearFields, 37 zero flags and the defaults. x, y, the conditions and the
  // flows stay.
  void Clear();
  // Copies the flagged field groups from the inherit source (kind lists: KindRefs()).
  void ApplyInherit();
  // Repairs the inherit reference and the database references, validates the flows and drops
  // those that have no condition, key condition or command.
  void Validate();
  // ValidateRefs of every flow (the palette's and the stage's normalisation passes call it).
  void ValidateRefs();
  // Displacement of member n of a placement (mirrored for a character facing right, nFacing 1,
  // when the mirror flag is set).
  double GetOffsetX(int n, int nFacing) const;
  double GetOffsetY(int n, int nFacing) const;

  signed char m_nFacing = 0;          // 0 left, 1 right
  signed char m_nExtraMembers = 0;    // a placement makes members 0 to this value
  short m_nMemberOffsetX = 0;
  short m_nMemberStepX = 0;
  short m_nMemberOffsetY = 0;
  short m_nMemberStepY = 0;
  char m_bMirrorX = 0;
  char m_bMirrorY = 0;
  short m_nGraphicNumber = 0;         // a placement with 0 is never the hero
  signed char m_nGraphicKind = 1;     // 0 "ブロック", 1 "キャラ", 2 "アイテム", 3 "ショット", 4 "専用bmp"
  short m_nGraphicPattern = 0;
  short m_nAnimeSet = 0;              // index in the animation sets
  signed char m_nZOrder = 3;          // "Z座標"
  char m_bTransparent = 0;            // "透明"
  short m_nStartEffect = 0;           // character effect at set-up; 0 none
  signed char m_nStartEffectMode = 0; // 0 normal, 1 reversed
  char m_bStartEffectLoop = 1;
  short m_nDeathEffect = 0;           // character effect at death
  signed char m_nDeathEffectMode = 0;
  signed char m_nMarkDisplay = 0;     // 0 none, 1 shown, 2 editor only
  short m_nMarkNumber = 0;            // "マーク番号"
  signed char m_nFaction = CHARA_FACTION_COMPUTER;
  signed char m_nInputPlayer = 0;     // the input record a faction-0 character follows
  signed char m_nTeam = 1;
  signed char m_nCharaID = 0;         // "キャラID"
  signed char m_nFlying = 0;          // "飛行": 0 off, 1 through blocks, 2 hits blocks, 3 dies on blocks
  char m_bFixedFacing = 1;            // "向き固定"
  signed char m_nInvincible = 0;      // "無敵": 0 off, 1 shots hit, 2 shots pass
  signed char m_nInvincibleColor = 0; // colour-name index laid over the picture (Direct3D)
  char m_bBlockChara = 0;             // solid like a block
  signed char m_nSizeFactor = 1;      // "巨大化" 1 to 10
  char m_bSyncAutoScroll = 0;         // "オートスクロールとシンクロ"
  signed char m_nSightShape = 0;
  signed char m_nSightRange = 0;      // "視界範囲(hbl)"
  int m_nMaxHP = 10;                  // "最大HP"
  int m_nMaxSP = 0;                   // "最大SP"
  short m_nStopFactor = 10;           // "止まりやすさ"
  signed char m_nBodyBox = 0;         // 0 chara-chara, 1 chara-shot, 2 shot-chara boxes, 3 32 x 32
  int m_nContactPower = 0;            // "体当たりの威力"
  signed char m_nContactImpact = 0;   // "体当たりの衝撃"
  short m_nContactHitEffect = 0;      // effect where a touch hits; 0 none
  int m_nDefence = 0;                 // "防御力"
  signed char m_nImpactResist = 0;    // "衝撃耐性"
  int m_nScore = 0;                   // "獲得スコア"
  unsigned char m_nReserved = 1;      // kept and saved; not acted on
  char m_bGroup = 0;                  // belongs to an activation group
  short m_nGroupNumber = 0;
  signed char m_nActiveRange = 0;     // 0 on screen, 1 x on screen, 2 y on screen, 3 everywhere
  signed char m_nActiveMode = 0;

  int m_nCarriedItem = 0;             // placed item (index in the stage's items) carried; -1 none
  cArray<cFlowData> m_Flows;

 private:
  void Migrate(int nVersion);
  void CopyInheritGroup(std::size_t nGroup, const cCharaData& src);
  // Version 168, 201 and 210 added a member with an inherit flag: the flags are made 37 long and
  // those from nAt on move up one place; the new flag nAt is set.
  void InsertInheritFlag(std::size_t nAt);
};
