// Animation sets, animations and their frames (AnimeSet.dat, Anime.dat).
#pragma once
#include <string>
#include "data/record.h"

// One frame: a cell of the character's graphic and the time it shows.
class cAnimeFrame : public cRecord {
 public:
  // A default frame: cell 0, time 1, no action mark.
  cAnimeFrame();
  void SetVersionLayout(int nVersion) override;

  int m_nCell = 0;
  int m_nTime = 1;         // tenths of a second
  int m_bActionMark = 0;   // the frame at which a command's action takes place
};

class cAnime : public cRecord {
 public:
  // Equals an animation after SetDefault.
  cAnime();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;
  // Cleared, one default frame, m_nExtraB 1.
  void SetDefault();

  std::string m_strName;
  cArray<cAnimeFrame> m_Frames;
  short m_nExtraA = 0;
  char m_nExtraB = 1;
  short m_nExtraC = 0;
};

class cAnimeSet : public cRecord {
 public:
  // Laid out for the current version and given SetDefault: the four named poses.
  cAnimeSet();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;
  // Cleared; offsets 4, 8, 0; exactly four poses named "立ち", "立ち移動", "飛行", "飛行移動".
  void SetDefault();

  std::string m_strName;
  int m_nGraphicOffset1 = 4;  // added while invincible
  int m_nGraphicOffset2 = 8;  // added while a block character
  int m_nGraphicOffset3 = 0;  // added while flying
  cArray<cAnime> m_Animes;    // one animation per pose
};
