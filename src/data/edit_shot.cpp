/*
 * Holds the launch settings of shots, swords and summons, and turns them into per-launch offsets.
 * Loading runs the versioned layout, then the migrations, then FixUp; saving runs FixUp first.
 * FixUp checks against the global effect table, so that table has to be filled before blocks are
 * loaded or saved.
 */
#include "data/edit_shot.h"

#include "data/database.h"

cEdShot::cEdShot() {
  ClearFields();
  m_bMirrorAngle = 1;
  m_bMirrorOffsetX = 1;
  m_bMirrorOffsetY = 0;
  m_bUserTeam = 1;
  m_nSize = 1;
}

void cEdShot::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_nShotCount);
  RECORD_FIELD(m_nFormation);
  RECORD_FIELD(m_nFormParam);
  RECORD_FIELD(m_nDirection);
  RECORD_FIELD(m_bAim);
  RECORD_FIELD(m_nAngle);
  RECORD_FIELD(m_nAngleStep);
  if (nVersion >= 158) RECORD_FIELD(m_bMirrorAngle);
  RECORD_FIELD(m_nSpread);
  RECORD_FIELD(m_nSettingA);
  RECORD_FIELD(m_nExtraLaunches);
  RECORD_FIELD(m_nOffsetX);
  RECORD_FIELD(m_nOffsetXStep);
  RECORD_FIELD(m_nOffsetY);
  RECORD_FIELD(m_nOffsetYStep);
  RECORD_FIELD(m_bMirrorOffsetX);
  RECORD_FIELD(m_bMirrorOffsetY);
  RECORD_FIELD(m_nGraphic);
  RECORD_FIELD(m_nSettingB);
  RECORD_FIELD(m_bHidden);
  RECORD_FIELD(m_bUserTeam);
  RECORD_FIELD(m_nTeam);
  RECORD_FIELD(m_nSettingC);
  RECORD_FIELD(m_nSize);
  RECORD_FIELD(m_nSettingD);
  RECORD_FIELD(m_nOrbit);
  RECORD_FIELD(m_nOrbitParam);
  if (nVersion >= 211) RECORD_FIELD(m_bScrollSync);
  RECORD_FIELD(m_nSpeed);
  RECORD_FIELD(m_nSpeedStep);
  if (nVersion >= 213) {
    RECORD_FIELD(m_nSword1);
    RECORD_FIELD(m_nSword2);
    RECORD_FIELD(m_nSword3);
  }
  RECORD_FIELD(m_nOrbitChangeDist);
  RECORD_FIELD(m_bOrbitChange);
  RECORD_FIELD(m_nOrbitChangeDistStep);
  RECORD_FIELD(m_bKeepAfterChange);
  RECORD_FIELD(m_bLimitedLife);
  RECORD_FIELD(m_nLifeTime);
  RECORD_FIELD(m_nLifeTimeStep);
  RECORD_FIELD(m_bPassBlocks);
  RECORD_FIELD(m_bPierce);
  RECORD_FIELD(m_bHitShots);
  RECORD_FIELD(m_nShotStrength);
  RECORD_FIELD(m_nPower);
  RECORD_FIELD(m_nSettingE);
  RECORD_FIELD(m_nImpact);
  RECORD_FIELD(m_nHitEffect);
  RECORD_FIELD(m_nItemList);
  RECORD_FIELD(m_nItemIndex);
  RECORD_FIELD(m_nBlockSummonMode);
  RECORD_FIELD(m_nSettingF);
  if (nVersion >= 197) RECORD_FIELD(m_nSettingG);
  RECORD_FIELD(m_nSummonList);
  RECORD_FIELD(m_nSummonKind);
  RECORD_FIELD(m_nTeamMode);
  RECORD_FIELD(m_nSettingH);
  RECORD_FIELD(m_bFaceAway);
}

void cEdShot::Load(cRecordReader& r) {
  cRecord::Load(r);
  const int nVersion = r.Version();
  if (nVersion < CURRENT_DATA_VERSION) {
    if (nVersion < 158) m_bMirrorAngle = 0;
    // Below 197 one stored setting served for both, so G starts as a copy of F.
    if (nVersion < 197) m_nSettingG = m_nSettingF;
    // The scroll sync is stored from 211 on, but files below 212 take it from the orbit.
    if (nVersion < 212) {
      // Orbits 4 to 7, the homing ones, give 1 and the others 0. For version 211 this replaces the
      // value just read from the file.
      m_bScrollSync = m_nOrbit >= SHOT_ORBIT_HOME_PLAYER && m_nOrbit <= SHOT_ORBIT_HOME_NEAREST_NEXT;
    }
    if (nVersion < 213) {
      m_nSword1 = 0;
      m_nSword2 = 0;
      m_nSword3 = 0;
    }
  }
  // Runs for current files as well, since stored values may be out of range in any version.
  FixUp();
}

void cEdShot::Save(cRecordWriter& w) {
  // Changes the block itself, not just what is written.
  FixUp();
  cRecord::Save(w);
}

void cEdShot::FixUp() {
  if (m_nSize <= 0) m_nSize = 1;
  // With an empty effect table every index ends as 0, so 0 does not prove that an entry exists.
  if (m_nHitEffect < 0 || static_cast<std::size_t>(m_nHitEffect) >= g_Database.m_Effect.size()) m_nHitEffect = 0;
}

double cEdShot::GetOffsetX(int i, int nFacing) const {
  // With offset 16 and step 8, launch 2 gives 32, or -32 when facing right with the mirror on. The
  // cast makes the product a double, so it cannot overflow an int.
  double d = static_cast<double>(i) * m_nOffsetXStep + m_nOffsetX;
  if (nFacing == 1 && m_bMirrorOffsetX) d = -d;
  return d;
}

double cEdShot::GetOffsetY(int i, int nFacing) const {
  double d = static_cast<double>(i) * m_nOffsetYStep + m_nOffsetY;
  // This axis has its own flag, 0 by default, so facing right normally leaves the height alone.
  if (nFacing == 1 && m_bMirrorOffsetY) d = -d;
  return d;
}
