// Database elements and files as an editor of a given format version wrote them.
#pragma once
#include <array>
#include <string>
#include <vector>
#include "byte_builder.h"

namespace fx {

struct Frame {
  int nCell = 0;
  int nTime = 1;
  int bMark = 0;
};
Bytes AnimeFrame(const Frame& f);
// The three small fields (2, 1, 2 bytes) from version 55.
Bytes Anime(int v, const std::string& name, const std::vector<Frame>& frames, int a = 0, int b = 1, int c = 0);
// m_nGraphicOffset3 from version 119.
Bytes AnimeSet(int v, const std::string& name, int o1, int o2, int o3, const std::vector<Bytes>& animes);
Bytes BmpCharaExc(int v, const std::string& name, int tag, const std::string& file, int big, int units);

struct SwordFrame {
  int ox = 0, oy = 0, mx = 1, my = 0, pos = 0, sx = 0, sy = 0, w = 0, h = 0, t = 0;
};
Bytes SwordFrameRec(int v, const SwordFrame& f);
Bytes SwordType(int v, const std::string& name, int tag, const std::string& file, const std::string& file2,
                const std::vector<SwordFrame>& frames);
Bytes EffectPart(int cell, int time);
Bytes Effect(int v, const std::string& name, int tag, const std::string& file, int cw, int ch, int scaled,
             const std::vector<std::array<int, 2>>& parts);
// Character and screen effects share this layout.
Bytes EffectKind(const std::string& name, int kind, const std::array<int, 5>& p);
// Pictures, music and sounds share this layout.
Bytes FileEntry(int v, const std::string& name, int tag, const std::string& file);

// A database file: version word, element count, elements.
Bytes Table(int v, const std::vector<Bytes>& elements);

// One fixture file of a database kind (kinds as the inspection tool names them).
struct Fixture {
  std::string strKind;
  int nVersion = 0;
  Bytes bytes;
};
// Every kind at the boundary versions of its layout.
std::vector<Fixture> DatabaseFixtures();

}  // namespace fx
