/*
 * Builds the bytes of database elements and tables in the layout of a chosen format version, as
 * input and as expected output for tests. An element is a field count with its fields, then a text
 * count with its texts, then, where it has children, a child count with the encoded children. The
 * version decides which fields are written, and arguments that the version has no room for are
 * dropped. Children are encoded first and passed upwards as bytes, Table puts the file header in
 * front, and DatabaseFixtures collects sample files around the layout changes.
 */
#include "database_fixtures.h"

namespace fx {

// Texts({}) still writes a text count of zero, so a frame takes 4 + 12 + 4 = 20 bytes.
Bytes AnimeFrame(const Frame& f) { return ByteBuilder().Fields({f.nCell, f.nTime, f.bMark}).Texts({}); }

Bytes Anime(int v, const std::string& name, const std::vector<Frame>& frames, int a, int b, int c) {
  ByteBuilder out;
  if (v >= 55) {
    // The count is written by hand because these fields are 2, 1 and 2 bytes wide, not the int32
    // that Fields writes.
    out.I32(3).I16(a).I8(b).I16(c);
  } else {
    out.I32(0);
  }
  out.Texts({name}).I32(static_cast<int>(frames.size()));
  for (const Frame& f : frames) out.Raw(AnimeFrame(f));
  return out.Data();
}

// The animations are copied in as they are, so the caller must have built them with the same v.
Bytes AnimeSet(int v, const std::string& name, int o1, int o2, int o3, const std::vector<Bytes>& animes) {
  ByteBuilder out;
  if (v >= 119) {
    out.Fields({o1, o2, o3});
  } else {
    out.Fields({o1, o2});
  }
  out.Texts({name}).I32(static_cast<int>(animes.size()));
  for (const Bytes& a : animes) out.Raw(a);
  return out.Data();
}

// The tag appears at 152, but big and units need 172; before that they leave no trace in the
// bytes.
Bytes BmpCharaExc(int v, const std::string& name, int tag, const std::string& file, int big, int units) {
  ByteBuilder out;
  if (v >= 172) {
    out.Fields({tag, big, units});
  } else if (v >= 152) {
    out.Fields({tag});
  } else {
    out.Fields({});
  }
  return out.Texts({name, file}).Data();
}

// The mirror flags stand in the middle of the record, so every field from pos on lies eight bytes
// earlier before 138: 40 bytes in all against 48.
Bytes SwordFrameRec(int v, const SwordFrame& f) {
  ByteBuilder out;
  if (v >= 138) {
    out.Fields({f.ox, f.oy, f.mx, f.my, f.pos, f.sx, f.sy, f.w, f.h, f.t});
  } else {
    out.Fields({f.ox, f.oy, f.pos, f.sx, f.sy, f.w, f.h, f.t});
  }
  return out.Texts({}).Data();
}

Bytes SwordType(int v, const std::string& name, int tag, const std::string& file, const std::string& file2,
                const std::vector<SwordFrame>& frames) {
  ByteBuilder out;
  if (v >= 151) {
    out.Fields({tag});
  } else {
    out.Fields({});
  }
  out.Texts({name, file, file2}).I32(static_cast<int>(frames.size()));
  for (const SwordFrame& f : frames) out.Raw(SwordFrameRec(v, f));
  return out.Data();
}

Bytes EffectPart(int cell, int time) { return ByteBuilder().Fields({cell, time}).Texts({}); }

Bytes Effect(int v, const std::string& name, int tag, const std::string& file, int cw, int ch, int scaled,
             const std::vector<std::array<int, 2>>& parts) {
  ByteBuilder out;
  if (v >= 151) {
    // The tag goes in front, so from 151 the cell size and the scale flag lie four bytes further
    // on.
    out.Fields({tag, cw, ch, scaled});
  } else {
    out.Fields({cw, ch, scaled});
  }
  out.Texts({name, file}).I32(static_cast<int>(parts.size()));
  for (const auto& p : parts) out.Raw(EffectPart(p[0], p[1]));
  return out.Data();
}

// Fields does not fit here: it would write a count of 6 for the same six numbers.
Bytes EffectKind(const std::string& name, int kind, const std::array<int, 5>& p) {
  // Two fields: the kind, and the five parameters as one field of five elements.
  return ByteBuilder().I32(2).I32(kind).I32s({p[0], p[1], p[2], p[3], p[4]}).Texts({name});
}

Bytes FileEntry(int v, const std::string& name, int tag, const std::string& file) {
  ByteBuilder out;
  if (v >= 151) {
    out.Fields({tag});
  } else {
    out.Fields({});
  }
  return out.Texts({name, file}).Data();
}

// The elements arrive already encoded, so nothing here can check that they match the v in the
// header.
Bytes Table(int v, const std::vector<Bytes>& elements) {
  ByteBuilder out;
  out.I32(v).I32(static_cast<int>(elements.size()));
  for (const Bytes& e : elements) out.Raw(e);
  return out.Data();
}

std::vector<Fixture> DatabaseFixtures() {
  std::vector<Fixture> all;
  auto add = [&](const char* kind, int v, const std::vector<Bytes>& elements) {
    all.push_back({kind, v, Table(v, elements)});
  };
  // 54 comes before the three small fields and 118 before the third offset. From 120 on the files
  // share one layout and differ in the version word.
  for (int v : {54, 118, 120, 127, 128, 544}) {
    add("animeset", v,
        {AnimeSet(v, "hero", 4, 8, 2,
                  {Anime(v, "stand", {{1, 2, 0}, {3, 4, 1}}), Anime(v, "walk", {{5, 1, 0}}), Anime(v, "a", {}),
                   Anime(v, "b", {{0, 1, 0}}), Anime(v, "c", {{9, 9, 9}}), Anime(v, "d", {})}),
         AnimeSet(v, "", 0, 0, 0, {Anime(v, "x", {{7, 2, 0}})})});
  }
  for (int v : {54, 55, 544}) {
    add("anime", v, {Anime(v, "none", {{0, 1, 0}}), Anime(v, "act", {{7, 2, 0}, {8, 3, 1}}, -2, 5, 300)});
  }
  for (int v : {151, 152, 153, 171, 172, 544}) {
    add("charaexc", v,
        {BmpCharaExc(v, "sheet", 77, "bmp\\chara_sp\\a.bmp", 1, 3), BmpCharaExc(v, "", 0, "", 0, 2)});
  }
  for (int v : {137, 138, 150, 151, 153, 544}) {
    add("swordtype", v,
        {SwordType(v, "blade", 5, "bmp\\sword\\l.bmp", "bmp\\sword\\r.bmp",
                   {{1, 2, 0, 1, 3, 4, 5, 6, 7, 8}, {-1, -2, 1, 0, 1, 0, 0, 32, 32, 2}})});
  }
  for (int v : {150, 151, 153, 544}) {
    add("effect", v,
        {Effect(v, "none", 0, "", 32, 32, 0, {}), Effect(v, "boom", 9, "bmp\\effect\\b.bmp", 48, 16, 1, {{0, 1}, {1, 2}, {2, 3}})});
  }
  // EffectKind takes no version, so for each kind these files differ in the version word alone.
  // What changes at 511 is how the loader treats the stored parameters.
  for (int v : {400, 510, 511, 544}) {
    add("charaeffect", v,
        {EffectKind("none", 1, {5, 0, 32, 0, 0}), EffectKind("wave", 4, {5, 0, 32, 2, 0}),
         EffectKind("circle", 10, {5, 32, 0, 0, 0}), EffectKind("blink", 6, {10, 2, 0, 0, 0})});
    add("screffect", v,
        {EffectKind("none", 1, {10, 0, 0, 640, 0}), EffectKind("wave", 6, {10, 0, 640, 4, 0}),
         EffectKind("waveV", 7, {10, 0, 480, 4, 0}), EffectKind("circle", 10, {10, 640, 0, 0, 0})});
  }
  for (const char* kind : {"picture", "sound", "bgm"}) {
    for (int v : {150, 151, 153, 544}) {
      add(kind, v, {FileEntry(v, "", 0, ""), FileEntry(v, "entry", 12, "data\\file.ext")});
    }
  }
  return all;
}

}  // namespace fx
