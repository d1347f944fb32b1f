// The element records of the character-bitmap, sword-type, effect, character-effect, screen-effect,
// picture, sound and music databases.
#pragma once
#include <string>
#include "data/record.h"

// A character bitmap (Bmp_CharaExc.dat): a sheet of cells for characters of graphic kind "専用bmp".
class cBmpCharaExc : public cRecord {
 public:
  cBmpCharaExc();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;

  std::string m_strName;
  int m_nTag = 0;         // not read by the player
  std::string m_strFile;  // the bitmap file
  int m_bBigCell = 0;     // 0: 32 x 32 cells; else m_nCellUnits x 32 pixels square
  int m_nCellUnits = 2;
};

// One frame of a sword type.
class cSwordFrame : public cRecord {
 public:
  // X mirrored, everything else 0.
  cSwordFrame();
  void SetVersionLayout(int nVersion) override;

  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
  int m_bMirrorX = 1;   // facing right subtracts m_nOffsetX
  int m_bMirrorY = 0;   // facing right subtracts m_nOffsetY
  int m_nPosition = 0;  // 0 "前", 1 "後", 2 "上", 3 "下"
  int m_nSrcX = 0;
  int m_nSrcY = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nTime = 0;      // tenths of a second
};

// A sword (SwordType.dat): frames shown beside the character that swings it.
class cSwordType : public cRecord {
 public:
  // One frame, X mirrored, time 1.
  cSwordType();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  std::string m_strName;
  int m_nTag = 0;
  std::string m_strFile;   // the image facing one way
  std::string m_strFile2;  // the image facing the other way
  cArray<cSwordFrame> m_Frames;
};

// One step of an effect.
class cEffectPart : public cRecord {
 public:
  // Cell 0, time 1.
  cEffectPart();
  void SetVersionLayout(int nVersion) override;

  int m_nCell = 0;
  int m_nTime = 1;  // tenths of a second
};

// An effect (Effect.dat): an animation played once on the stage from the cells of one image row.
class cEffectInfo : public cRecord {
 public:
  // Cells of 32 x 32, not scaled, no parts.
  cEffectInfo();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  std::string m_strName;
  int m_nTag = 0;
  std::string m_strFile;
  int m_nCellWidth = 32;
  int m_nCellHeight = 32;
  int m_bScaled = 0;  // drawn larger when started with a size factor above 1
  cArray<cEffectPart> m_Parts;
};

// The members and the layout that character effects and screen effects share.
class cEffectKindRecord : public cRecord {
 public:
  void SetVersionLayout(int nVersion) override;

  std::string m_strName;
  int m_nKind = 1;          // 0: no effect
  int m_nParam[5] = {};     // parameters 1 to 5; parameter 1 is the run time in tenths of a second

 protected:
  cEffectKindRecord() = default;
};

// A character effect (CharaEffect.dat). Files of version 510 or lower get the defaults of the
// parameters that version 511 added.
class cCharaEffectInfo : public cEffectKindRecord {
 public:
  // Kind 1, parameters 0.
  cCharaEffectInfo();
  void Load(cRecordReader& r) override;
};

// A screen effect (ScrEffect.dat).
class cScrEffectInfo : public cEffectKindRecord {
 public:
  cScrEffectInfo();
  void Load(cRecordReader& r) override;
};

// The layout that pictures and music entries share.
class cFileEntryRecord : public cRecord {
 public:
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;

  std::string m_strName;
  int m_nTag = 0;
  std::string m_strFile;

 protected:
  cFileEntryRecord() = default;
};

// A picture shown by the picture command (Picture.dat).
class cPictureInfo : public cFileEntryRecord {
 public:
  cPictureInfo();
};

// Background music (Bgm.dat).
class cBgmInfo : public cFileEntryRecord {
 public:
  cBgmInfo();
};

// A sound effect (Sound.dat): entry n from 1 becomes sound effect n + 16.
class cSoundInfo : public cRecord {
 public:
  cSoundInfo();
  void SetVersionLayout(int nVersion) override;
  void Load(cRecordReader& r) override;

  std::string m_strName;
  std::string m_strFile;
  int m_nTag = 0;
};
