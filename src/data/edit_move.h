// The movement block of the moving commands ("直線移動", "地上折り返し移動", "円移動", "突撃移動",
// "誘導移動", "画面外回避移動", "ワープ").
//
// Values are written for a character facing left; the mirror flags turn them for one facing right
// at set-up. Scaled values are a base and a step: the engine uses base + step x n.
//
// File form: a record with 32 fields (52 bytes) and no text; no table of its own.
#pragma once
#include "data/record.h"

class cEdMove : public cRecord {
 public:
  // The defaults: every member 0 except the mirror angle, use x, use y, time from distance,
  // mirror x and reverse on turn (1), the speed (10) and the reversal factor (1.0).
  cEdMove();
  void SetVersionLayout(int nVersion) override;
  // The generic load, then the migrations of older versions.
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;

  signed char m_nGoalMode = 0;      // 0 by direction, 1 toward a point; "ワープ": 0, 1 from the target, 2 a point
  signed char m_nDirection = 0;     // direction code 0 "前" ... 12 "入力方向"; "円移動": rotation sense 0 to 3
  short m_nAngle = 0;               // degrees, base; "円移動": the start angle
  short m_nAngleStep = 0;
  signed char m_bMirrorAngle = 1;   // facing right: angle = 360 - angle (from 158)
  signed char m_bUseX = 1;          // toward a point: the horizontal distance counts
  signed char m_bUseY = 1;
  short m_nGoalBlockX = 0;          // goal in blocks of 32 pixels, added to the dots
  short m_nGoalBlockY = 0;
  short m_nGoalDotX = 0;
  short m_nGoalDotY = 0;
  signed char m_nCoordMode = 0;     // 0 from the placed position, 1 relative, 2 absolute, 3 screen
  signed char m_bTimeFromDistance = 1;
  signed char m_bNoMoveX = 0;
  signed char m_bNoMoveY = 0;
  signed char m_bMirrorX = 1;
  signed char m_bMirrorY = 0;
  signed char m_bReverseOnTurn = 1;
  signed char m_bStopAtGoal = 0;    // "誘導移動" of a walking character
  signed char m_bKeepFacing = 0;    // from 162
  signed char m_nTimeSpeedMode = 0; // 0 time and speed, 1 time and distance, 2 speed and distance
  short m_nSpeed = 10;              // tenths of a pixel per frame, base
  short m_nSpeedStep = 0;
  short m_nDistance = 0;            // in m_nDistanceUnit; "円移動": the end angle; "ワープ": half blocks
  short m_nDistanceStep = 0;
  signed char m_nDistanceUnit = 0;  // 0 half blocks, 1 pixels (from 159)
  short m_nRadius = 0;              // "円移動": half blocks; "誘導移動": the goal renewal interval
  short m_nRadiusStep = 0;
  signed char m_bInertia = 0;
  short m_nMaxSpeed = 0;            // the inertia mode's limit, tenths
  double m_dReverseFactor = 1.0;    // inertia mode: factor of the speed added against the motion
  signed char m_bKeepPose = 0;      // from 162
};
