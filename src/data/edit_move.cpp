/*
 * Sets up, loads and saves the movement block. SetVersionLayout declares the fields that a given
 * data version holds, and Load then gives the fields that version lacks the values that suit old
 * data.
 */
#include "data/edit_move.h"

cEdMove::cEdMove() {
  // Comes before the assignments, which put the nonzero defaults on top of the cleared state.
  ClearFields();
  m_bMirrorAngle = 1;
  m_bUseX = 1;
  m_bUseY = 1;
  m_bTimeFromDistance = 1;
  m_bMirrorX = 1;
  m_bReverseOnTurn = 1;
  m_nSpeed = 10;
  m_dReverseFactor = 1.0;
}

void cEdMove::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_nGoalMode);
  RECORD_FIELD(m_nDirection);
  RECORD_FIELD(m_nAngle);
  RECORD_FIELD(m_nAngleStep);
  // Version tests stand at the field's own place in the sequence. Version 160 has this field and
  // the distance unit, but neither keep flag.
  if (nVersion >= 158) RECORD_FIELD(m_bMirrorAngle);
  RECORD_FIELD(m_bUseX);
  RECORD_FIELD(m_bUseY);
  RECORD_FIELD(m_nGoalBlockX);
  RECORD_FIELD(m_nGoalBlockY);
  RECORD_FIELD(m_nGoalDotX);
  RECORD_FIELD(m_nGoalDotY);
  RECORD_FIELD(m_nCoordMode);
  RECORD_FIELD(m_bTimeFromDistance);
  RECORD_FIELD(m_bNoMoveX);
  RECORD_FIELD(m_bNoMoveY);
  RECORD_FIELD(m_bMirrorX);
  RECORD_FIELD(m_bMirrorY);
  RECORD_FIELD(m_bReverseOnTurn);
  RECORD_FIELD(m_bStopAtGoal);
  if (nVersion >= 162) RECORD_FIELD(m_bKeepFacing);
  RECORD_FIELD(m_nTimeSpeedMode);
  RECORD_FIELD(m_nSpeed);
  RECORD_FIELD(m_nSpeedStep);
  RECORD_FIELD(m_nDistance);
  RECORD_FIELD(m_nDistanceStep);
  if (nVersion >= 159) RECORD_FIELD(m_nDistanceUnit);
  RECORD_FIELD(m_nRadius);
  RECORD_FIELD(m_nRadiusStep);
  RECORD_FIELD(m_bInertia);
  RECORD_FIELD(m_nMaxSpeed);
  RECORD_FIELD(m_dReverseFactor);
  if (nVersion >= 162) RECORD_FIELD(m_bKeepPose);
}

void cEdMove::Load(cRecordReader& r) {
  cRecord::Load(r);
  const int nVersion = r.Version();
  if (nVersion >= CURRENT_DATA_VERSION) return;
  // Members these versions lack would otherwise keep the defaults of a new block.
  if (nVersion < 158) m_bMirrorAngle = 0;
  // Unit 0 is half blocks. Version 158 keeps the mirror angle it read and gets zeros from here on.
  if (nVersion < 159) m_nDistanceUnit = 0;
  if (nVersion < 162) {
    m_bKeepFacing = 0;
    m_bKeepPose = 0;
  }
}

void cEdMove::Save(cRecordWriter& w) { cRecord::Save(w); }
