/*
 * Defines how the database records are laid out in each file version and which defaults they start
 * from. Each SetVersionLayout names the fields in file order, with version tests around those that
 * older files do not have. The Load overrides run the generic load first, then read nested tables
 * where the record has them, and last correct values that old files cannot supply. Save writes the
 * same parts in the same order as Load reads them.
 */
#include "data/database_records.h"

#include "data/effect_params.h"

namespace {

// m_nTag was written from 151 (152 for the character bitmaps) but only kept from 153 on.
void DropEarlyTag(int& nTag, const cRecordReader& r) {
  // The layouts still list the tag for 151 and 152, because its bytes are in the file and must be
  // consumed before the next field; only the value is dropped, after the load.
  if (r.Version() < 153) nTag = 0;
}

}  // namespace

// ---- cBmpCharaExc ----

cBmpCharaExc::cBmpCharaExc() {
  ClearFields();
  // Set after ClearFields, which would otherwise leave 0 in place of the initialiser in the class.
  // The other constructors with nonzero defaults keep this order too.
  m_nCellUnits = 2;
}

void cBmpCharaExc::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_STRING(m_strName);
  if (nVersion >= 152) RECORD_FIELD(m_nTag);
  RECORD_STRING(m_strFile);
  if (nVersion >= 172) {
    RECORD_FIELD(m_bBigCell);
    RECORD_FIELD(m_nCellUnits);
  }
}

void cBmpCharaExc::Load(cRecordReader& r) {
  cRecord::Load(r);
  DropEarlyTag(m_nTag, r);
}

// ---- cSwordFrame ----

cSwordFrame::cSwordFrame() {
  ClearFields();
  m_bMirrorX = 1;
}

void cSwordFrame::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_nOffsetX);
  RECORD_FIELD(m_nOffsetY);
  // The mirror flags sit between the offsets and the position, so reading them from a file below
  // 138 would shift all the fields after them.
  if (nVersion >= 138) {
    RECORD_FIELD(m_bMirrorX);
    RECORD_FIELD(m_bMirrorY);
  }
  RECORD_FIELD(m_nPosition);
  RECORD_FIELD(m_nSrcX);
  RECORD_FIELD(m_nSrcY);
  RECORD_FIELD(m_nWidth);
  RECORD_FIELD(m_nHeight);
  RECORD_FIELD(m_nTime);
}

// ---- cSwordType ----

cSwordType::cSwordType() {
  ClearFields();
  cSwordFrame frame;
  // A default cSwordFrame has time 0, so the starting frame gets its time here.
  frame.m_nTime = 1;
  m_Frames.assign(1, frame);
}

void cSwordType::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_STRING(m_strName);
  if (nVersion >= 151) RECORD_FIELD(m_nTag);
  RECORD_STRING(m_strFile);
  RECORD_STRING(m_strFile2);
}

void cSwordType::Load(cRecordReader& r) {
  cRecord::Load(r);
  // The frames follow the record part in the file, so they can only be read after it. Save has to
  // keep this order.
  LoadRecordTable(r, m_Frames, cSwordFrame());
  DropEarlyTag(m_nTag, r);
}

void cSwordType::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Frames);
}

// The layout covers the plain fields only; a visitor learns of the frames here.
void cSwordType::DescribeTables(cRecordVisitor& v) { v.Records("m_Frames", m_Frames); }

// ---- cEffectPart ----

cEffectPart::cEffectPart() {
  ClearFields();
  m_nTime = 1;
}

void cEffectPart::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nCell);
  RECORD_FIELD(m_nTime);
}

// ---- cEffectInfo ----

cEffectInfo::cEffectInfo() {
  ClearFields();
  m_nCellWidth = 32;
  m_nCellHeight = 32;
}

void cEffectInfo::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_STRING(m_strName);
  if (nVersion >= 151) RECORD_FIELD(m_nTag);
  RECORD_STRING(m_strFile);
  RECORD_FIELD(m_nCellWidth);
  RECORD_FIELD(m_nCellHeight);
  RECORD_FIELD(m_bScaled);
}

void cEffectInfo::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadRecordTable(r, m_Parts, cEffectPart());
  DropEarlyTag(m_nTag, r);
}

void cEffectInfo::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Parts);
}

void cEffectInfo::DescribeTables(cRecordVisitor& v) { v.Records("m_Parts", m_Parts); }

// ---- character and screen effects ----

void cEffectKindRecord::SetVersionLayout(int) {
  ClearLayout();
  RECORD_STRING(m_strName);
  RECORD_FIELD(m_nKind);
  RECORD_FIELD(m_nParam);
}

cCharaEffectInfo::cCharaEffectInfo() {
  ClearFields();
  m_nKind = 1;
}

void cCharaEffectInfo::Load(cRecordReader& r) {
  cRecord::Load(r);
  // Files from 511 on store these parameters themselves, so their values stay. In a version 510
  // file, a kind 4 effect has its parameter 5, index 4 in the array, replaced by the default.
  if (r.Version() > 510) return;
  switch (m_nKind) {
    case 4:  // 波（横）
    case 5:  // 波（縦）
      m_nParam[4] = CharaEffectParamDefault(m_nKind, 4);
      break;
    case 10:  // 円
      m_nParam[3] = CharaEffectParamDefault(m_nKind, 3);
      break;
    default:
      break;
  }
}

cScrEffectInfo::cScrEffectInfo() {
  ClearFields();
  m_nKind = 1;
}

void cScrEffectInfo::Load(cRecordReader& r) {
  cRecord::Load(r);
  if (r.Version() > 510) return;
  switch (m_nKind) {
    // The wave kinds are 6 and 7 here but 4 and 5 among the character effects, while the circle is
    // 10 in both; the two switches can't share their case numbers.
    case 6:  // 波（横）
    case 7:  // 波（縦）
      m_nParam[4] = ScrEffectParamDefault(m_nKind, 4);
      break;
    case 10:  // 円
      m_nParam[3] = ScrEffectParamDefault(m_nKind, 3);
      break;
    default:
      break;
  }
}

// ---- pictures, music, sounds ----

void cFileEntryRecord::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_STRING(m_strName);
  if (nVersion >= 151) RECORD_FIELD(m_nTag);
  RECORD_STRING(m_strFile);
}

void cFileEntryRecord::Load(cRecordReader& r) {
  cRecord::Load(r);
  DropEarlyTag(m_nTag, r);
}

cPictureInfo::cPictureInfo() { ClearFields(); }
cBgmInfo::cBgmInfo() { ClearFields(); }

cSoundInfo::cSoundInfo() { ClearFields(); }

void cSoundInfo::SetVersionLayout(int nVersion) {
  ClearLayout();
  // File order comes from these calls and not from the class, which declares m_nTag last. The
  // result matches the layout of cFileEntryRecord, so a field added to one is not added to the
  // other.
  RECORD_STRING(m_strName);
  if (nVersion >= 151) RECORD_FIELD(m_nTag);
  RECORD_STRING(m_strFile);
}

void cSoundInfo::Load(cRecordReader& r) {
  cRecord::Load(r);
  DropEarlyTag(m_nTag, r);
}
