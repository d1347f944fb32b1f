/*
 * Loads the project tables and turns the animation and effect tables into the flat step lists and
 * parameter blocks used at run time. The order of calls matters: LoadDatabase fills the tables,
 * MakeReversedEffectTables copies the two effect tables, and only then can the parameter builders
 * run, since they index the copies by the length of the originals. Index 0 has a role of its own
 * throughout: its effect kind is forced to 0 and its patterns loop without a duration.
 */
#include "data/database.h"

#include <cstdint>
#include "base/logs.h"
#include "base/paths.h"

cDatabase g_Database;
cArray<ANIMPATTERN> g_AnimePatterns;
cArray<ANIMPATTERN> g_EffectPatterns;
cArray<CHARAEFFECTPARAM> g_CharaEffectParam;
cArray<SCREENEFFECTPARAM> g_ScreenEffectParam;
cArray<CHARAEFFECTPARAM> g_CharaEffectParamRev;
cArray<SCREENEFFECTPARAM> g_ScreenEffectParamRev;

namespace {

// A time in tenths of a second as frames of 1/60 s, with the 32-bit wrap of the stored value.
int TenthsToFrames(int nTenths) {
  // Multiplies unsigned because signed overflow is undefined in C++. 5 tenths give 30 frames, and
  // -1 wraps round to -6.
  return static_cast<int>(static_cast<std::uint32_t>(nTenths) * 6u);
}

// Loads one database file; a failure shows the box that names it.
template <class T>
bool LoadDatabaseFile(cArray<T>& table, int nPath) {
  const char* szPath = g_szPath[nPath];
  if (LoadTableFile(table, szPath)) return true;
  ErrorBoxF("%s のロードに失敗！", szPath);
  return false;
}

}  // namespace

cDatabase::cDatabase() { SetDefault(); }

cDatabase::~cDatabase() = default;

void cDatabase::SetVersionLayout(int) { ClearLayout(); }

void cDatabase::SetDefault() {
  ClearFields();
  m_AnimeSet.assign(1, cAnimeSet());
  m_Anime.assign(2, cAnime());
  m_Anime.At(0).m_strName = "なし";
  m_Anime.At(1).m_strName = "アクションA";
  m_BmpCharaExc.assign(2, cBmpCharaExc());
  m_SwordType.assign(1, cSwordType());
  m_Effect.assign(2, cEffectInfo());
  m_CharaEffect.assign(2, cCharaEffectInfo());
  m_ScrEffect.assign(2, cScrEffectInfo());
  m_Picture.assign(2, cPictureInfo());
  m_Sound.assign(2, cSoundInfo());
  m_Bgm.assign(2, cBgmInfo());
}

int cDatabase::LoadDatabase() {
  // The && chain stops at the first file that fails, so one error box appears. Tables before that
  // file already hold their new contents and those after it keep their old ones; nothing is rolled
  // back.
  const bool bLoaded = LoadDatabaseFile(m_AnimeSet, PATH_DB_ANIME_SET) &&
                       LoadDatabaseFile(m_Anime, PATH_DB_ANIME) &&
                       LoadDatabaseFile(m_BmpCharaExc, PATH_DB_BMP_CHARA_EXC) &&
                       LoadDatabaseFile(m_SwordType, PATH_DB_SWORD_TYPE) &&
                       LoadDatabaseFile(m_Effect, PATH_DB_EFFECT) &&
                       LoadDatabaseFile(m_CharaEffect, PATH_DB_CHARA_EFFECT) &&
                       LoadDatabaseFile(m_ScrEffect, PATH_DB_SCR_EFFECT) &&
                       LoadDatabaseFile(m_Picture, PATH_DB_PICTURE) &&
                       LoadDatabaseFile(m_Sound, PATH_DB_SOUND) &&
                       LoadDatabaseFile(m_Bgm, PATH_DB_BGM);
  if (!bLoaded) return 0;
  ResetNoneEffectKinds();
  return 1;
}

void cDatabase::ResetNoneEffectKinds() {
  // Needs an element 0 in both tables. SetDefault provides two, and ReadTable refuses a file of
  // either table with a count of 0. Default elements start as kind 1, so this has to be repeated
  // whenever the tables are refilled.
  m_CharaEffect.At(0).m_nKind = 0;
  m_ScrEffect.At(0).m_nKind = 0;
}

// The copies hold the same values as the originals; the direction comes later, from the last
// argument of the Fill functions. They don't follow changes to the originals, so call this again
// after such a change and before building.
void cDatabase::MakeReversedEffectTables() {
  m_CharaEffectRev.resize(m_CharaEffect.size(), cCharaEffectInfo());
  for (int i = 0; i < static_cast<int>(m_CharaEffect.size()); ++i) m_CharaEffectRev.At(i) = m_CharaEffect.At(i);
  m_ScrEffectRev.resize(m_ScrEffect.size(), cScrEffectInfo());
  for (int i = 0; i < static_cast<int>(m_ScrEffect.size()); ++i) m_ScrEffectRev.At(i) = m_ScrEffect.At(i);
}

void cDatabase::BuildAnimeTables(cArray<ANIMPATTERN>& out) {
  out.clear();
  out.resize(m_Anime.size());
  for (int i = 0; i < static_cast<int>(m_Anime.size()); ++i) {
    const cArray<cAnimeFrame>& frames = m_Anime.At(i).m_Frames;
    ANIMPATTERN& pattern = out.At(i);
    const int nFrames = static_cast<int>(frames.size());
    // One step more than there are frames, for the closing marker: 3 frames give steps 0 to 2 and
    // the marker at 3. An animation without frames consists of the marker alone.
    pattern.assign(static_cast<std::size_t>(nFrames) + 1, ANIMSTEP{});
    bool bMarked = false;
    for (int k = 0; k < nFrames; ++k) {
      const cAnimeFrame& frame = frames.At(k);
      ANIMSTEP& step = pattern.At(k);
      step.nFrame = frame.m_nCell;
      if (i == 0) {
        // Animation 0 ignores the stored time and action mark.
        step.nDuration = 0;
        step.bFlag = 1;
      } else {
        // The mark carries on to the end of the animation: frames marked 0, 1, 0 get the flags 0,
        // 1, 1.
        if (frame.m_bActionMark) bMarked = true;
        step.nDuration = TenthsToFrames(frame.m_nTime);
        step.bFlag = bMarked ? 1 : 0;
      }
    }
    // Animation 0 goes back to step 0 and keeps its flag at 1; the others end here with the flag
    // at 0.
    pattern.At(nFrames) = i == 0 ? ANIMSTEP{-2, 0, 1} : ANIMSTEP{-4, 0, 0};
  }
}

void cDatabase::BuildEffectTables(cArray<ANIMPATTERN>& out) {
  out.clear();
  out.resize(m_Effect.size());
  for (int i = 0; i < static_cast<int>(m_Effect.size()); ++i) {
    const cArray<cEffectPart>& parts = m_Effect.At(i).m_Parts;
    ANIMPATTERN& pattern = out.At(i);
    const int nParts = static_cast<int>(parts.size());
    pattern.assign(static_cast<std::size_t>(nParts) + 1, ANIMSTEP{});
    for (int k = 0; k < nParts; ++k) {
      const cEffectPart& part = parts.At(k);
      ANIMSTEP& step = pattern.At(k);
      step.nFrame = part.m_nCell;
      // Effects have no action mark, so apart from effect 0 no step carries the flag.
      step.nDuration = i == 0 ? 0 : TenthsToFrames(part.m_nTime);
      step.bFlag = i == 0 ? 1 : 0;
    }
    pattern.At(nParts) = i == 0 ? ANIMSTEP{-2, 0, 1} : ANIMSTEP{-4, 0, 0};
  }
}

void cDatabase::BuildCharaEffectTables(cArray<CHARAEFFECTPARAM>& normal, cArray<CHARAEFFECTPARAM>& reversed) {
  normal.clear();
  reversed.clear();
  normal.resize(m_CharaEffect.size());
  reversed.resize(m_CharaEffect.size());
  for (int i = 0; i < static_cast<int>(m_CharaEffect.size()); ++i) {
    // Both blocks get the same index i, so one effect number finds its normal and its reversed
    // parameters.
    FillCharaEffectParam(normal.At(i), i, m_CharaEffect.At(i), 0);
    FillCharaEffectParam(reversed.At(i), i, m_CharaEffectRev.At(i), 1);
  }
}

void cDatabase::BuildScrEffectTables(cArray<SCREENEFFECTPARAM>& normal, cArray<SCREENEFFECTPARAM>& reversed) {
  normal.clear();
  reversed.clear();
  normal.resize(m_ScrEffect.size());
  reversed.resize(m_ScrEffect.size());
  for (int i = 0; i < static_cast<int>(m_ScrEffect.size()); ++i) {
    FillScreenEffectParam(normal.At(i), i, m_ScrEffect.At(i), 0);
    FillScreenEffectParam(reversed.At(i), i, m_ScrEffectRev.At(i), 1);
  }
}
