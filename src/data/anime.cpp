/*
 * Gives animation sets, their animations and the frames their defaults, and loads and saves them
 * as nested record tables. Each level declares its own fields for a file version in
 * SetVersionLayout; Load and Save handle that record part first and the child table after it, so
 * the two must keep the same order.
 */
#include "data/anime.h"

namespace {

// Pose names of a default animation set, and of poses 2 and 3 of a file older than 128.
const char* const kPoseNames[4] = {"立ち", "立ち移動", "飛行", "飛行移動"};

}  // namespace

// ---- cAnimeFrame ----

cAnimeFrame::cAnimeFrame() {
  ClearFields();
  // Set after ClearFields so that the default time survives the clearing.
  m_nTime = 1;
}

void cAnimeFrame::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nCell);
  RECORD_FIELD(m_nTime);
  RECORD_FIELD(m_bActionMark);
}

// ---- cAnime ----

cAnime::cAnime() { SetDefault(); }

void cAnime::SetVersionLayout(int nVersion) {
  ClearLayout();
  // Files before version 55 do not carry these three fields.
  if (nVersion >= 55) {
    RECORD_FIELD(m_nExtraA);
    RECORD_FIELD(m_nExtraB);
    RECORD_FIELD(m_nExtraC);
  }
  RECORD_STRING(m_strName);
}

void cAnime::SetDefault() {
  ClearFields();
  // Replaces whatever frames were there with a single default one.
  m_Frames.assign(1, cAnimeFrame());
  m_nExtraB = 1;
}

void cAnime::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadRecordTable(r, m_Frames, cAnimeFrame());
}

void cAnime::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Frames);
}

void cAnime::DescribeTables(cRecordVisitor& v) { v.Records("m_Frames", m_Frames); }

// ---- cAnimeSet ----

cAnimeSet::cAnimeSet() { SetDefault(); }

void cAnimeSet::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_nGraphicOffset1);
  RECORD_FIELD(m_nGraphicOffset2);
  if (nVersion >= 119) RECORD_FIELD(m_nGraphicOffset3);
  RECORD_STRING(m_strName);
}

void cAnimeSet::SetDefault() {
  ClearFields();
  m_nGraphicOffset1 = 4;
  m_nGraphicOffset2 = 8;
  m_nGraphicOffset3 = 0;
  m_Animes.resize(4);
  for (int i = 0; i < 4; ++i) m_Animes.At(i).m_strName = kPoseNames[i];
}

void cAnimeSet::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadRecordTable(r, m_Animes, cAnime());
  // A set loaded with two animations grows to four and keeps its first two names; one with more
  // than four is cut to four.
  if (r.Version() < 128) {
    // Files before 128 knew only the standing poses: the flying poses are added by name.
    m_Animes.resize(4);
    m_Animes.At(2).m_strName = kPoseNames[2];
    m_Animes.At(3).m_strName = kPoseNames[3];
  }
}

void cAnimeSet::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Animes);
}

void cAnimeSet::DescribeTables(cRecordVisitor& v) { v.Records("m_Animes", m_Animes); }
