// The launch block of "ショット", "ソード", "ブロック召喚", "キャラ召喚" and "アイテム召喚": the
// formation, number, direction, speed and look of the shots, their orbit, damage and hit
// behaviour, the sword type of a sword, and the kind and team of a summoned block, character or
// item. Every shot and sword object keeps its own copy.
//
// Values are written for a user facing left; per-launch values grow by their step for each
// further launch of one command.
//
// File form: a record with 58 fields (91 bytes) and no text; no table of its own.
#pragma once
#include "data/record.h"

// Formations.
enum {
  SHOT_FORM_STRAIGHT_A = 0,  // "直進A"
  SHOT_FORM_STRAIGHT_B = 1,  // "直進B"
  SHOT_FORM_SPREAD = 2,      // "拡散"
  SHOT_FORM_THUNDER = 3,     // "落雷"
  SHOT_FORM_EXPLOSION = 4,   // "爆発"
  SHOT_FORM_SURROUND = 5,    // "包囲"
};

// Orbits.
enum {
  SHOT_ORBIT_STRAIGHT = 0,          // "直進"
  SHOT_ORBIT_AIM_PLAYER = 1,        // "主人公を狙う"
  SHOT_ORBIT_AIM_NEAREST = 2,       // "近いキャラを狙う"
  SHOT_ORBIT_AIM_TARGET = 3,        // "ターゲットを狙う"
  SHOT_ORBIT_HOME_PLAYER = 4,       // "主人公へ誘導"
  SHOT_ORBIT_HOME_NEAREST = 5,      // "近いキャラへ誘導（対象死亡時、誘導を無効化）"
  SHOT_ORBIT_HOME_TARGET = 6,       // "ターゲットへ誘導"
  SHOT_ORBIT_HOME_NEAREST_NEXT = 7, // "近いキャラへ誘導（対象死亡時、対象を変更）"
  SHOT_ORBIT_WAVE = 8,              // "ウェーブ"
  SHOT_ORBIT_FALL = 9,              // "落下"
};

class cEdShot : public cRecord {
 public:
  // The defaults: mirror angle 1, mirror offset x 1, user's team 1, size 1; every other member 0.
  cEdShot();
  void SetVersionLayout(int nVersion) override;
  // The generic load, the migrations of older versions, FixUp.
  void Load(cRecordReader& r) override;
  // FixUp, then the generic save.
  void Save(cRecordWriter& w) override;
  // A size of 0 or below becomes 1; a hit effect outside the effect table becomes 0.
  void FixUp();
  // Launch i's offset: i x step + offset, negated for a user facing right (nFacing 1) when the
  // axis is mirrored.
  double GetOffsetX(int i, int nFacing) const;
  double GetOffsetY(int i, int nFacing) const;

  signed char m_nShotCount = 0;       // shots per launch
  signed char m_nFormation = 0;       // SHOT_FORM_*
  short m_nFormParam[3] = {};         // the formation's three parameters
  signed char m_nDirection = 0;       // direction code, as the movement block's
  signed char m_bAim = 0;             // "直進A", "直進B", "拡散": toward the user's target
  short m_nAngle = 0;                 // degrees, base
  short m_nAngleStep = 0;
  signed char m_bMirrorAngle = 1;     // from 158
  short m_nSpread = 0;                // random degrees between -spread and +spread
  unsigned char m_nSettingA = 0;      // formation set-up switch
  signed char m_nExtraLaunches = 0;   // the command launches this number + 1 times
  short m_nOffsetX = 0;
  short m_nOffsetXStep = 0;
  short m_nOffsetY = 0;
  short m_nOffsetYStep = 0;
  signed char m_bMirrorOffsetX = 1;
  signed char m_bMirrorOffsetY = 0;
  short m_nGraphic = 0;               // cell of the shot sheet, 0 to 119
  unsigned char m_nSettingB = 0;
  signed char m_bHidden = 0;
  signed char m_bUserTeam = 1;        // 1: the user's side; 0: the side of m_nTeam
  signed char m_nTeam = 0;            // 0 to 7; also a summoned character's team in team mode 2
  unsigned char m_nSettingC = 0;
  signed char m_nSize = 1;            // half blocks; 0 or below becomes 1
  unsigned char m_nSettingD = 0;
  signed char m_nOrbit = 0;           // SHOT_ORBIT_*; "ソード": the sword type
  short m_nOrbitParam[3] = {};        // the orbit's three parameters
  signed char m_bScrollSync = 0;      // from 211
  short m_nSpeed = 0;                 // tenths, base
  short m_nSpeedStep = 0;
  unsigned char m_nSword1 = 0;        // sword settings, from 213
  short m_nSword2 = 0;
  short m_nSword3 = 0;
  short m_nOrbitChangeDist = 0;       // half blocks, base
  signed char m_bOrbitChange = 0;
  short m_nOrbitChangeDistStep = 0;
  signed char m_bKeepAfterChange = 0;
  signed char m_bLimitedLife = 0;
  short m_nLifeTime = 0;              // tenths of a second, base
  short m_nLifeTimeStep = 0;
  signed char m_bPassBlocks = 0;
  signed char m_bPierce = 0;
  signed char m_bHitShots = 0;
  signed char m_nShotStrength = 0;
  int m_nPower = 0;
  short m_nSettingE = 0;
  signed char m_nImpact = 0;
  short m_nHitEffect = 0;             // index into the effect table
  signed char m_nItemList = 0;        // 0 none, 1 the common palette, 2 the stage
  short m_nItemIndex = 0;
  signed char m_nBlockSummonMode = 0; // 0 summon, 1 remove, 2 toggle
  unsigned char m_nSettingF = 0;
  unsigned char m_nSettingG = 0;      // from 197
  signed char m_nSummonList = 0;      // 0 the common palette, 1 the stage
  short m_nSummonKind = 0;
  signed char m_nTeamMode = 0;        // 0 the kind's own, 1 the user's, 2 m_nTeam
  unsigned char m_nSettingH = 0;
  signed char m_bFaceAway = 0;        // a summoned character faces away from the user
};
