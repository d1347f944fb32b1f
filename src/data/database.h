// The project databases: the ten tables of data\database\, their loading at start-up, and the
// runtime tables derived from them (animation and effect patterns, effect parameter blocks).
#pragma once
#include <string>
#include "data/anime.h"
#include "data/database_records.h"
#include "data/effect_params.h"

// One step of an animation pattern.
struct ANIMSTEP {
  int nFrame = 0;     // cell number, or -2 (loop to step 0), -4 (end)
  int nDuration = 0;  // frames of 1/60 s
  int bFlag = 0;      // 1: a change that is not forced is refused while this step is current
};
using ANIMPATTERN = cArray<ANIMSTEP>;

class cDatabase : public cRecord {
 public:
  // Twelve empty tables, then SetDefault.
  cDatabase();
  ~cDatabase() override;
  void SetVersionLayout(int nVersion) override;

  // Each loaded table emptied and refilled with its default elements; the working copies are
  // left as they are.
  void SetDefault();
  // Reads the ten files in their fixed order; 0 (after the error box naming the file) when one
  // cannot be opened or read, 1 when all ten were read.
  int LoadDatabase();
  // Element 0 of the character effects and of the screen effects becomes kind 0 (no effect).
  void ResetNoneEffectKinds();
  // The working copies m_CharaEffectRev and m_ScrEffectRev become copies of the two tables.
  void MakeReversedEffectTables();
  void BuildAnimeTables(cArray<ANIMPATTERN>& out);
  void BuildEffectTables(cArray<ANIMPATTERN>& out);
  void BuildCharaEffectTables(cArray<CHARAEFFECTPARAM>& normal, cArray<CHARAEFFECTPARAM>& reversed);
  void BuildScrEffectTables(cArray<SCREENEFFECTPARAM>& normal, cArray<SCREENEFFECTPARAM>& reversed);

  cArray<cAnimeSet> m_AnimeSet;
  cArray<cAnime> m_Anime;
  cArray<cBmpCharaExc> m_BmpCharaExc;
  cArray<cSwordType> m_SwordType;
  cArray<cEffectInfo> m_Effect;
  cArray<cCharaEffectInfo> m_CharaEffect;
  cArray<cScrEffectInfo> m_ScrEffect;
  cArray<cPictureInfo> m_Picture;
  cArray<cSoundInfo> m_Sound;
  cArray<cBgmInfo> m_Bgm;
  cArray<cCharaEffectInfo> m_CharaEffectRev;
  cArray<cScrEffectInfo> m_ScrEffectRev;
};

// Tables whose first element the program relies on: a file that holds none of them is refused.
template <class T>
inline constexpr bool kTableNeedsElements = false;
template <>
inline constexpr bool kTableNeedsElements<cSwordType> = true;
template <>
inline constexpr bool kTableNeedsElements<cEffectInfo> = true;
template <>
inline constexpr bool kTableNeedsElements<cCharaEffectInfo> = true;
template <>
inline constexpr bool kTableNeedsElements<cScrEffectInfo> = true;

// Reads one table from an open database file: an int32 count n, then the table is made exactly n
// long (elements kept and loaded over, new ones default elements) and each element is loaded.
template <class T>
void ReadTable(cArray<T>& table, cRecordReader& r) {
  int n = 0;
  if (!r.ReadCount(n, kMinRecordBytes)) return;
  if (kTableNeedsElements<T> && n == 0) {
    r.Fail("a table without elements");
    return;
  }
  if (n == 0) {
    table.clear();
    return;
  }
  if (!r.Enter()) return;
  table.resize(static_cast<std::size_t>(n), T());
  for (T& e : table) {
    if (!r.Ok()) break;
    e.Load(r);
  }
  r.Leave();
}

// Reads a whole database file from a reader that has read its version word: the table, then,
// when g_bStripCR is set, the carriage returns of every element's texts. False when damaged.
template <class T>
bool ReadTableFile(cArray<T>& table, cRecordReader& r) {
  if (r.Ok()) ReadTable(table, r);
  if (r.Ok() && g_bStripCR) {
    for (T& e : table) e.StripCR();
  }
  return r.Ok();
}

// 1 read, 0 when the file does not open or its read is damaged (pFailure then says why).
template <class T>
int LoadTableFile(cArray<T>& table, const char* szPath, std::string* pFailure = nullptr);
// The same from the bytes of a database file (version word included).
template <class T>
int LoadTableBytes(cArray<T>& table, const void* data, std::size_t size, std::string* pFailure = nullptr);
// Writes one table as a database file in the current version (tools; the player writes none).
template <class T>
int SaveTableFile(cArray<T>& table, const char* szPath);
template <class T>
std::vector<unsigned char> SaveTableBytes(cArray<T>& table);

extern cDatabase g_Database;
extern cArray<ANIMPATTERN> g_AnimePatterns;
extern cArray<ANIMPATTERN> g_EffectPatterns;
extern cArray<CHARAEFFECTPARAM> g_CharaEffectParam;
extern cArray<SCREENEFFECTPARAM> g_ScreenEffectParam;
extern cArray<CHARAEFFECTPARAM> g_CharaEffectParamRev;
extern cArray<SCREENEFFECTPARAM> g_ScreenEffectParamRev;

template <class T>
int LoadTableFile(cArray<T>& table, const char* szPath, std::string* pFailure) {
  std::unique_ptr<cRecordReader> r = OpenRecordRead(szPath);
  if (!r) {
    if (pFailure) *pFailure = "the file cannot be opened";
    return 0;
  }
  const bool bOk = ReadTableFile(table, *r);
  if (pFailure) *pFailure = r->DamageText();
  CloseRecordFile(r);
  return bOk ? 1 : 0;
}

template <class T>
int LoadTableBytes(cArray<T>& table, const void* data, std::size_t size, std::string* pFailure) {
  cRecordReader r(data, size);
  r.ReadVersion();
  const bool bOk = ReadTableFile(table, r);
  if (pFailure) *pFailure = r.DamageText();
  return bOk ? 1 : 0;
}

template <class T>
int SaveTableFile(cArray<T>& table, const char* szPath) {
  std::unique_ptr<cRecordWriter> w = OpenRecordWrite(szPath);
  if (!w) return 0;
  SaveRecordTable(*w, table);
  return CloseRecordFile(w);
}

template <class T>
std::vector<unsigned char> SaveTableBytes(cArray<T>& table) {
  cRecordWriter w;
  w.WriteVersion();
  SaveRecordTable(w, table);
  return w.Bytes();
}
