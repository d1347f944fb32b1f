// Pixel filters: the source rectangle copied as square blocks of one colour (mosaic) or as the mean
// of a box around each pixel (blur). Only source pixels inside both the rectangle and lpSrc are
// read; dwFlags 1 makes transparent source pixels count as absent.
#pragma once
#include "dd/dd_types.h"

// Blocks of nBlock x nBlock laid from the rectangle's top-left corner. Under Direct3D at 16 bits
// and DirectDraw at 8 bits a block takes its top-left pixel, otherwise the mean of its pixels.
// nBlock not above 0 draws nothing; false when a surface cannot be locked.
bool DDBltMosaic(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nBlock, DDSURFACEDATA* lpSrc,
                 int sx, int sy, DWORD dwFlags);
// Each pixel the mean of the 2 nRadiusX x 2 nRadiusY box reaching r pixels left and up and r - 1
// right and down. A radius not above 0 draws nothing; at 8 bits nothing is drawn (a trace line).
// False when a surface cannot be locked.
bool DDBltBlur(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nRadiusX, int nRadiusY,
               DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags);
