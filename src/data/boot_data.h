// The start-up settings (user_data\Boot.dat): the drawing mode chosen in the start-up dialog and
// whether the dialog is shown at the next starts.
//
// File form (20 bytes): int32 version; int32 2, int32 m_nRenderMode, int32 m_bNoDialog; int32 0.
#pragma once
#include "data/record.h"

enum { RENDER_MODE_DIRECTDRAW = 0, RENDER_MODE_DIRECT3D = 1 };

class cBootData : public cRecord {
 public:
  // Direct3D, dialog shown.
  cBootData();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;

  // RENDER_MODE_...; any other value is kept, and the start then uses DirectDraw.
  int m_nRenderMode = RENDER_MODE_DIRECT3D;
  int m_bNoDialog = 0;
};

extern cBootData g_BootData;
