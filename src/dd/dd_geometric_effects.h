// Geometric effects: blits that move the pixels of a source rectangle before they reach the
// destination (burst, strips, waves, a card turning, rotation, circle, lens). Angles in degrees;
// dwFlags is the DDBlt flag word (1 leaves out the transparent colour).
//
// Parameters from project data may be anything: a position or size that cannot reach a surface
// draws nothing, and every loop is bounded by the surfaces it draws on.
#pragma once
#include "dd/dd_types.h"

// The four quarters (nWidth >> 1 x nHeight >> 1) pushed diagonally outward by nDistance.
void DDBltBurst(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
                int nDistance, DWORD dwFlags);
// Strips of nStrip (columns when bVertical, else rows), odd ones moved by -nShift and even ones by
// +nShift; nStrip 0 is one plain blit, a remainder beyond whole strips is not drawn.
void DDBltSplit(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nStrip, int nShift,
                DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags, int bVertical);
// Columns (bVertical) or rows in bands of nBand moved along a sine of nWaves periods across the
// rectangle, dAmplitude high, started at nPhase degrees.
void DDBltWave(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nWaves, double dAmplitude, int nPhase,
               int nBand, DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags, int bVertical);
// One frame of a card turning about its vertical (bVertical 0) or horizontal (1) axis: the face of
// the phase stretched to the narrowed rectangle. A rectangle under 2 pixels across the turn draws
// nothing; a negative phase counts as its non-negative remainder.
void DDBltRotateDepth(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpFront, int fx,
                      int fy, DDSURFACEDATA* lpBack, int bx, int by, int nSrcWidth, int nSrcHeight, DWORD dwFlags,
                      int nPhase, int bVertical);
// The source rectangle turned by nAngle (clockwise on the screen) about its point (ox, oy), which
// lands on (cx, cy). False when a surface cannot be locked on the pixel path.
bool DDBltRotate(DDSURFACEDATA* lpDst, int cx, int cy, int nWidth, int nHeight, int ox, int oy, int nAngle,
                 DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags);
// A disc of nRadius around the source centre (scx, scy) drawn around (cx, cy), cut to the half
// extents rx, ry, in bands of nStep lines.
void DDBltCircle(DDSURFACEDATA* lpDst, int cx, int cy, int rx, int ry, int nRadius, int nStep, DDSURFACEDATA* lpSrc,
                 int scx, int scy, DWORD dwFlags);
// A magnifying sphere of nRadius at (cx, cy) over the source around (scx, scy); transparent
// source pixels are always left out. False when nothing can be drawn or a lock fails.
bool DDBltLens(DDSURFACEDATA* lpDst, int cx, int cy, int nRadius, int nStrength, DDSURFACEDATA* lpSrc, int scx,
               int scy, DWORD dwFlags);
