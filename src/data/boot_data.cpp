/*
 * Holds the render mode and dialog choice for start-up, defaulting to Direct3D; Load validates
 * values after reading them.
 */
#include "data/boot_data.h"

cBootData g_BootData;

cBootData::cBootData() {
  ClearFields();
  m_nRenderMode = RENDER_MODE_DIRECT3D;
}

void cBootData::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nRenderMode);
  RECORD_FIELD(m_bNoDialog);
}

void cBootData::Load(cRecordReader& r) {
  cRecord::Load(r);
  ValidateRecord();
}

void cBootData::Save(cRecordWriter& w) { SaveValidated(w); }
