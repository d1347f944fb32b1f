// Stage files: the layout of every boundary version and its migrations, the re-save in the current
// version, the removal areas, the backgrounds, the end mark, the kind tables, NormalizeStage, the
// hit-check levels, the hero search, the start snapshot and the stage part of a replay.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <map>
#include <string>
#include "data/common_palette.h"
#include "data/database.h"
#include "data/record_json.h"
#include "data/stage_data.h"
#include "definition_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;
using dfx::Def;
using dfx::Values;

// Doubles travel as their bit pattern, so one int64 map can hold the values of int and double
// fields alike. Comparisons made this way are exact to the bit, with no rounding tolerance.
std::int64_t Bits(double d) { return std::bit_cast<std::int64_t>(d); }

// One declared member of the stage record in file order: its layout and where it lives.
struct StageField {
  dfx::FieldSpec spec;
  // One of the two pointers is set in each row. Get and Set test pInt first and otherwise follow
  // pDouble, so a row with neither would dereference a null member pointer.
  int cStageData::*pInt = nullptr;
  double cStageData::*pDouble = nullptr;
};
// The optional last argument is the first version whose files hold the field; __VA_OPT__ adds the
// comma only when it is given. I4(m_bBgmLoop, 0, 166) means an int32 with default 0, present from
// version 166.
#define I4(name, def, ...) StageField{{#name, 4, def __VA_OPT__(, ) __VA_ARGS__}, &cStageData::name, nullptr}
#define D8(name, def) StageField{{#name, 8, Bits(def)}, nullptr, &cStageData::name}
// The row order is the byte order of the record part, so a new field belongs at its place in the
// file, not at the end. FileValues also derives each field's test value from its row index, so
// inserting a row shifts the values of the rows after it.
const std::vector<StageField> kStageFields = {
    I4(m_nWidth, 0), I4(m_nReserved1, 0), I4(m_nReserved2, 0), I4(m_nHeight, 0),
    I4(m_bScrollMinX, 0), I4(m_bScrollMaxX, 0), I4(m_bScrollMinY, 0), I4(m_bScrollMaxY, 0),
    I4(m_nScrollMinX, 0), I4(m_nScrollMaxX, 0), I4(m_nScrollMinY, 0), I4(m_nScrollMaxY, 0),
    I4(m_nFps, 60), I4(m_bTimeLimit, 0), I4(m_nTimeLimit, 200), I4(m_nTimeWarning, 20),
    I4(m_nScrollModeX, 0), I4(m_nScrollModeY, 0), I4(m_nAutoScrollX, 0), I4(m_nAutoScrollY, 0),
    D8(m_dGravity, 0.4), I4(m_nHitCheckLevel, 10), I4(m_nTeamHitLevel, 0), I4(m_nBgm, 0),
    I4(m_bBgmLoop, 0, 166), I4(m_bKeepBgm, 0, 199), I4(m_bDrawByLayer, 1), I4(m_bRestoreHero, 0),
    I4(m_bStoreHero, 0), I4(m_bShowStatus, 1, 183), I4(m_bSkipResult, 0, 184), I4(m_bStartPicture1, 0),
    I4(m_bStartPicture2, 1, 225), I4(m_bClearPicture, 1), I4(m_bGameOverPicture, 1),
    I4(m_nPlayerCellW, 16, 200), I4(m_nPlayerCellH, 24, 200), I4(m_nPlayerFlyCellW, 16, 200),
    I4(m_nPlayerFlyCellH, 16, 200), I4(m_nPlayerHitW, 16), I4(m_nPlayerHitH, 24),
    I4(m_nPlayerFlyHitW, 16, 155), I4(m_nPlayerFlyHitH, 16, 155), I4(m_nPlayerAttackW, 12),
    I4(m_nPlayerAttackH, 8), I4(m_nPlayerPickupW, 16), I4(m_nPlayerPickupH, 16),
    I4(m_bPlayerCellBottom, 1, 200), I4(m_bPlayerFlyCellBottom, 0, 200), I4(m_bPlayerHitBottom, 1, 155),
    I4(m_bPlayerFlyHitBottom, 0, 155), I4(m_nShowCell, 0, 200), I4(m_nShowHit, 0), I4(m_nShowAttack, 0),
    I4(m_nShowPickup, 0), I4(m_nCellColor, 0, 200), I4(m_nHitColor, 0), I4(m_nAttackColor, 0),
    I4(m_nPickupColor, 0), I4(m_nCharaCellW, 16, 200), I4(m_nCharaCellH, 24, 200),
    I4(m_nCharaFlyCellW, 16, 200), I4(m_nCharaFlyCellH, 16, 200), I4(m_nCharaHitW, 12), I4(m_nCharaHitH, 24),
    I4(m_nCharaFlyHitW, 12, 155), I4(m_nCharaFlyHitH, 16, 155), I4(m_nCharaAttackW, 30),
    I4(m_nCharaAttackH, 30), I4(m_bCharaCellBottom, 1, 200), I4(m_bCharaFlyCellBottom, 0, 200),
    I4(m_bCharaHitBottom, 1, 155), I4(m_bCharaFlyHitBottom, 0, 155), I4(m_nItemW, 28), I4(m_nItemH, 28),
    I4(m_nPlayerShotHitW, 16), I4(m_nPlayerShotHitH, 16), I4(m_nPlayerShotCellW, 16),
    I4(m_nPlayerShotCellH, 16), I4(m_nCharaShotHitW, 16), I4(m_nCharaShotHitH, 16),
    I4(m_nCharaShotCellW, 16), I4(m_nCharaShotCellH, 16), I4(m_nReserved3, 1), I4(m_nPixelWidth, 0),
    I4(m_nPixelHeight, 0), I4(m_nSubSteps, 10), D8(m_dSubSteps, 10.0), D8(m_dSubStepsSq, 100.0),
    D8(m_dSpeedLimit, 60.0), D8(m_dGravityStep, 0.4 / 100.0), D8(m_dSpeedLimitStep, 6.0), I4(m_nSubSteps8, 80),
    I4(m_bOnScreenOnly, 1), I4(m_nPlayerHitWait, 30), I4(m_nPlayerInvincible, 0), I4(m_nCharaHitWait, 30),
    I4(m_nCharaInvincible, 0),
};
#undef I4
#undef D8

std::vector<dfx::FieldSpec> StageSpecs() {
  std::vector<dfx::FieldSpec> specs;
  for (const StageField& f : kStageFields) specs.push_back(f.spec);
  return specs;
}

// Returns an int widened and a double as its bits, the same form that the Values maps and
// FieldSpec defaults use, so callers compare without knowing the field's type.
std::int64_t Get(const cStageData& s, const StageField& f) {
  return f.pInt ? s.*(f.pInt) : Bits(s.*(f.pDouble));
}
void Set(cStageData& s, const StageField& f, std::int64_t v) {
  if (f.pInt) {
    s.*(f.pInt) = static_cast<int>(v);
  } else {
    s.*(f.pDouble) = std::bit_cast<double>(v);
  }
}

// The record part of a stage as the writer of version v makes it.
Bytes StageHead(int v, const Values& values, const std::string& strText) {
  // A field missing from values is written with the default of its spec, so an empty map gives the
  // head of a new stage. The stage record has one text, which follows the fields.
  return ByteBuilder().Raw(dfx::FieldPart(v, StageSpecs(), values)).Texts({strText}).Data();
}

// A removal area of version v: sides, then margins (version 124 and older: the left side only).
Bytes RemoveArea(int v, const int sides[4], const int margins[4]) {
  ByteBuilder b;
  // The newer form holds 8 ints, the older one 5. The right, top and bottom sides passed in for an
  // old version are dropped, and ExpectedResave has to take them from the default areas.
  if (v > 124) {
    b.Fields({sides[0], sides[1], sides[2], sides[3], margins[0], margins[1], margins[2], margins[3]});
  } else {
    b.Fields({sides[0], margins[0], margins[1], margins[2], margins[3]});
  }
  return b.Texts({}).Data();
}

struct Background {
  int bShown = 1, bFill = 0, nColor = 16, nLayer = 0;
  double dSpeedX = 0.1, dSpeedY = 0.1;
  int bAutoX = 0, bAutoY = 0;
  double dOffsetX = 0, dOffsetY = 0;
  std::string strFile;
};

Bytes BackgroundRecord(int v, const Background& g) {
  ByteBuilder b;
  // The leading word is the number of fields: 5 here is fill, colour and layer plus the fillers
  // 111 and 222. The loader must consume the fillers without storing them, or the file name after
  // them would be read from the wrong place.
  if (v <= 60) {
    b.I32(5).I32(g.bFill).I32(g.nColor).I32(g.nLayer).I32(111).I32(222);
  } else if (v == 61) {
    // Nine fields: the three of version 60, two speeds, two auto flags and again two fillers. The
    // shown flag and the offsets appear only in the 10-field form below.
    b.I32(9).I32(g.bFill).I32(g.nColor).I32(g.nLayer).F64(g.dSpeedX).F64(g.dSpeedY).I32(g.bAutoX).I32(g.bAutoY);
    b.I32(333).I32(444);
  } else {
    b.I32(10).I32(g.bShown).I32(g.bFill).I32(g.nColor).I32(g.nLayer).F64(g.dSpeedX).F64(g.dSpeedY);
    b.I32(g.bAutoX).I32(g.bAutoY).F64(g.dOffsetX).F64(g.dOffsetY);
  }
  return b.Texts({g.strFile}).Data();
}

// The parts of a stage file after its record part.
struct StageTables {
  std::vector<int> results = {1, 1, 1, 1, 1};
  std::vector<Bytes> areas;  // five records
  std::vector<Bytes> blockKinds, charaKinds, itemKinds;
  std::vector<Bytes> blocks, charas, items;  // placed, without the tag
  std::vector<Bytes> backgrounds;
  std::vector<std::string> strings;
  // bMark decides whether the closing word is written at all and nMark what it holds, so a test
  // can build a file with a missing mark or with a wrong one.
  bool bMark = true;
  int nMark = STAGE_END_MARK;
};

// Writes the count, then a zero tag word before each record. Placed blocks, charas and items take
// this form, while the kind tables and backgrounds go through dfx::Table.
Bytes Tagged(const std::vector<Bytes>& records) {
  ByteBuilder b;
  b.I32(static_cast<std::int64_t>(records.size()));
  for (const Bytes& r : records) b.I32(0).Raw(r);
  return b.Data();
}

// The order of the parts is fixed by the format: results, removal areas, three kind tables, three
// placed tables, backgrounds, strings, mark. The areas carry no count, so exactly kRemoveAreaCount
// of them must be supplied or everything after them shifts.
Bytes StageTail(const StageTables& t) {
  ByteBuilder b;
  b.I32(static_cast<std::int64_t>(t.results.size()));
  for (int r : t.results) b.I32(r);
  for (const Bytes& a : t.areas) b.Raw(a);
  b.Raw(dfx::Table(t.blockKinds)).Raw(dfx::Table(t.charaKinds)).Raw(dfx::Table(t.itemKinds));
  b.Raw(Tagged(t.blocks)).Raw(Tagged(t.charas)).Raw(Tagged(t.items));
  b.Raw(dfx::Table(t.backgrounds));
  b.I32(static_cast<std::int64_t>(t.strings.size()));
  for (const std::string& s : t.strings) b.I32(0).Texts({s});
  if (t.bMark) b.I32(t.nMark);
  return b.Data();
}

// A record's bytes after the version word, as its own writer makes them.
template <class T>
Bytes Body(T& rec) {
  // SaveBytes begins with the int32 version word. Records nested in a stage do not repeat it,
  // since the one at the start of the file covers them all, so the first 4 bytes are cut off.
  const Bytes all = ToBytes(rec.SaveBytes());
  return Bytes(all.begin() + 4, all.end());
}

// A definition record of version v as the current writer makes it once loaded on its own.
template <class T>
Bytes Resaved(int v, const Bytes& body) {
  // The record's own load and save produce the expected bytes. The stage test therefore checks
  // that the placed tables carry their records through, not how a block, chara or item migrates
  // its own fields.
  T rec;
  EXPECT_TRUE(dfx::LoadExact(rec, v, body));
  return Body(rec);
}

// The five default areas of the current version.
std::vector<Bytes> DefaultAreas() {
  std::vector<Bytes> areas;
  for (int i = 0; i < kRemoveAreaCount; ++i) {
    // A named copy is needed because Body takes a non-const reference, which a temporary cannot
    // bind to.
    cStageSubRec a = DefaultRemoveArea(i);
    areas.push_back(Body(a));
  }
  return areas;
}

// The smallest whole stage of version v: default kinds, no placements, one background.
StageTables MinimalTables(int v) {
  StageTables t;
  t.areas.clear();
  for (int i = 0; i < kRemoveAreaCount; ++i) {
    const int sides[4] = {0, 0, 0, 0};
    const int margins[4] = {0, 0, 0, 0};
    t.areas.push_back(RemoveArea(v, sides, margins));
  }
  // One entry per kind table is the least a stage can have, because a file with an empty kind
  // table is refused.
  t.blockKinds = {dfx::Block(v, {})};
  t.charaKinds = {dfx::Chara(v, {})};
  t.itemKinds = {dfx::Item(v, {})};
  t.backgrounds = {BackgroundRecord(v, {})};
  t.bMark = v >= kStageEndMarkFrom;
  return t;
}

Bytes StageFile(int v, const Values& values, const StageTables& t, const std::string& strText = "") {
  return RecordFile(v, ByteBuilder().Raw(StageHead(v, values, strText)).Raw(StageTail(t)).Data());
}

// A cleared kind entry as the writer makes it.
template <class T>
Bytes DefaultEntry() {
  T rec;
  return Body(rec);
}

// ---- the record part of every boundary version ----

// Values a file of any version holds (inside the ranges NormalizeStage keeps): each field its own.
Values FileValues() {
  // Ints get 100 plus the row index and doubles 1.0 plus it, so two fields read in the wrong order
  // show up as wrong values. m_nScrollMinX, for example, is row 8 and holds 108.
  Values v;
  for (std::size_t i = 0; i < kStageFields.size(); ++i) {
    const StageField& f = kStageFields[i];
    v[f.spec.szName] = f.pInt ? static_cast<std::int64_t>(100 + i) : Bits(1.0 + static_cast<double>(i));
  }
  // The size leaves room for the scroll values 108 to 111: the limits come to 300 - 20 = 280 and
  // 299 across, 200 - 15 = 185 and 199 down. NormalizeStage therefore leaves them alone.
  v["m_nWidth"] = 300;
  v["m_nHeight"] = 200;
  v["m_nBgm"] = 1;  // the default music database has 2 entries
  v["m_nHitCheckLevel"] = 13;
  v["m_dGravity"] = Bits(0.5);
  return v;
}

// What a file of version v with FileValues() holds after the load: the fields it has, the
// migrated values of those it lacks, and the constants of hit-check level 13.
Values LoadedValues(int v) {
  const Values file = FileValues();
  Values out;
  for (const StageField& f : kStageFields) {
    if (v >= f.spec.nFrom) out[f.spec.szName] = file.at(f.spec.szName);
  }
  // Before version 155 there was one hit box per character, so the flying box takes the standing
  // box's size: m_nPlayerHitW is 139 in the file, and m_nPlayerFlyHitW loads as 139 too. The
  // bottom flags become 0, although a new stage has 1 for the two standing ones.
  if (v < 155) {
    out["m_nPlayerFlyHitW"] = file.at("m_nPlayerHitW");
    out["m_nPlayerFlyHitH"] = file.at("m_nPlayerHitH");
    out["m_nCharaFlyHitW"] = file.at("m_nCharaHitW");
    out["m_nCharaFlyHitH"] = file.at("m_nCharaHitH");
    out["m_bPlayerHitBottom"] = out["m_bPlayerFlyHitBottom"] = 0;
    out["m_bCharaHitBottom"] = out["m_bCharaFlyHitBottom"] = 0;
  }
  // Migrated values are not always the defaults of a new stage. Music loops in an old file (1) but
  // not in a new stage (0), and below version 225 m_bStartPicture2 becomes 0 where a new stage has
  // 1. Replacing these lines with the spec defaults would be wrong.
  if (v < 166) out["m_bBgmLoop"] = 1;
  if (v < 183) out["m_bShowStatus"] = 1;
  if (v < 184) out["m_bSkipResult"] = 0;
  if (v < 199) out["m_bKeepBgm"] = 0;
  if (v < 200) {
    // Several of these differ from a new stage's defaults too: the chara cell is 30 high rather
    // than 24, the flying chara cell 30 rather than 16 and aligned to the bottom, and the cell
    // colour 5 rather than 0.
    const Values cells = {{"m_nPlayerCellW", 16},   {"m_nPlayerCellH", 24},       {"m_nPlayerFlyCellW", 16},
                          {"m_nPlayerFlyCellH", 16}, {"m_bPlayerCellBottom", 1},   {"m_bPlayerFlyCellBottom", 0},
                          {"m_nShowCell", 0},        {"m_nCellColor", 5},          {"m_nCharaCellW", 16},
                          {"m_nCharaCellH", 30},     {"m_nCharaFlyCellW", 16},     {"m_nCharaFlyCellH", 30},
                          {"m_bCharaCellBottom", 1}, {"m_bCharaFlyCellBottom", 1}};
    for (const auto& [name, value] : cells) out[name] = value;
  }
  if (v < 225) out["m_bStartPicture2"] = 0;
  // Level 13: 3 sub-steps, a speed limit of 60 per frame.
  out["m_nSubSteps"] = 3;
  out["m_dSubSteps"] = Bits(3.0);
  out["m_dSubStepsSq"] = Bits(9.0);
  out["m_dSpeedLimit"] = Bits(60.0);
  out["m_dGravityStep"] = Bits(0.5 / 9.0);
  out["m_dSpeedLimitStep"] = Bits(20.0);
  out["m_nSubSteps8"] = 24;
  return out;
}

// Placed records whose own migrations are neutral or covered by their writers.
Def PlacedBlock() {
  Def d;
  d.values = {{"m_nGraphicNumber", 3}, {"m_nHitKind", 2}};
  d.name = "b";
  d.x = 4;
  d.y = 5;
  return d;
}
Def PlacedHero() {
  Def d;
  // Faction 0 together with a nonzero picture number is what FindHero looks for, so this record
  // makes it return index 0.
  d.values = {{"m_nGraphicNumber", 2}, {"m_nFaction", 0}};
  d.name = "hero";
  d.x = 1;
  d.y = 2;
  d.carried = -1;
  return d;
}
Def PlacedItem() {
  Def d;
  d.values = {{"m_nGraphicNumber", 6}};
  d.x = 3;
  d.y = 3;
  return d;
}

// Apart from bAutoY, every value differs from the defaults in Background, so a member that is lost
// or skipped in a load shows up.
Background FullBackground() {
  Background g;
  g.bShown = 0;
  g.bFill = 1;
  g.nColor = 20;
  g.nLayer = 1;
  g.dSpeedX = 0.25;
  g.dSpeedY = 0.5;
  g.bAutoX = 1;
  g.dOffsetX = 3.0;
  g.dOffsetY = 4.0;
  g.strFile = "back.bmp";
  return g;
}

// A stage of version v with every table filled: distinct areas, one non-default entry per kind
// table, a placed block, hero and item, a background and two texts.
StageTables FullTables(int v) {
  StageTables t;
  // Six results, one more than a new stage has, and with distinct ends, so that both cutting and
  // overwriting can be seen.
  t.results = {7, 1, 0, 1, 1, 9};
  for (int i = 0; i < kRemoveAreaCount; ++i) {
    const int sides[4] = {1, 0, 1, 0};
    // Margins rise with the area index, so areas cannot be mixed up: area 4 gets 4, 5, 6, 7 and
    // area 2 starts with 2. The tests below check these numbers.
    const int margins[4] = {i, i + 1, i + 2, i + 3};
    t.areas.push_back(RemoveArea(v, sides, margins));
  }
  // This entry lands at index 0 of each kind table, which the load clears. Its name and picture
  // must therefore be gone from the re-saved file.
  Def kind;
  kind.name = "k0";
  kind.values = {{"m_nGraphicNumber", 5}};
  t.blockKinds = {dfx::Block(v, kind)};
  t.charaKinds = {dfx::Chara(v, kind)};
  t.itemKinds = {dfx::Item(v, kind)};
  t.blocks = {dfx::Block(v, PlacedBlock())};
  t.charas = {dfx::Chara(v, PlacedHero())};
  t.items = {dfx::Item(v, PlacedItem())};
  t.backgrounds = {BackgroundRecord(v, FullBackground())};
  t.strings = {"a", ""};
  t.bMark = v >= kStageEndMarkFrom;
  return t;
}

// The version-544 file a stage of FullTables(v) is saved as.
Bytes ExpectedResave(int v) {
  const StageTables file = FullTables(v);
  StageTables t;
  // Below version 181 the first three results survive, the next two become 0 and the sixth is
  // dropped: {7, 1, 0, 1, 1, 9} turns into {7, 1, 0, 0, 0}. From 181 on all six are kept.
  t.results = v < 181 ? std::vector<int>{7, 1, 0, 0, 0} : file.results;
  for (int i = 0; i < kRemoveAreaCount; ++i) {
    const cStageSubRec def = DefaultRemoveArea(i);
    const bool bSides = v > 124;
    // Up to version 124 only the left side comes from the file; right, top and bottom are those of
    // the default area with the same index. Later versions give back 1, 0, 1, 0 as written.
    const int sides[4] = {1, bSides ? 0 : def.m_bRight, bSides ? 1 : def.m_bTop, bSides ? 0 : def.m_bBottom};
    const int margins[4] = {i, i + 1, i + 2, i + 3};
    t.areas.push_back(RemoveArea(544, sides, margins));
  }
  // Two cleared entries are expected although the file holds one: entry 0 is reset to the defaults
  // and the table is filled up to two.
  t.blockKinds = {DefaultEntry<cBlockData>(), DefaultEntry<cBlockData>()};
  t.charaKinds = {DefaultEntry<cCharaData>(), DefaultEntry<cCharaData>()};
  t.itemKinds = {DefaultEntry<cItemData>(), DefaultEntry<cItemData>()};
  t.blocks = {Resaved<cBlockData>(v, file.blocks[0])};
  t.charas = {Resaved<cCharaData>(v, file.charas[0])};
  t.items = {Resaved<cItemData>(v, file.items[0])};
  t.backgrounds = {BackgroundRecord(544, FullBackground())};
  t.strings = file.strings;
  return StageFile(544, LoadedValues(v), t, "memo");
}

// Each change of format is tested on both sides, with the last version before it and the first one
// with it. A new version-dependent field or migration needs its own pair here.
constexpr int kBoundaryVersions[] = {124, 125, 154, 155, 165, 166, 172, 173, 180, 181, 182,
                                     183, 184, 198, 199, 200, 224, 225, 543, 544};

TEST(StageData, EveryBoundaryVersionLoadsMigratesAndResavesAsTheCurrentFile) {
  RecordGlobalsGuard guard;
  for (int v : kBoundaryVersions) {
    SCOPED_TRACE(v);
    const Bytes file = StageFile(v, FileValues(), FullTables(v), "memo");
    cStageData rec;
    // The record is filled with junk first, so a field that is neither read nor migrated keeps -7
    // and fails the comparison. In a double these bits are a NaN, which is harmless because Get
    // compares bits.
    for (const StageField& f : kStageFields) Set(rec, f, -7);
    for (cStageSubRec& a : rec.m_RemoveArea) a = cStageSubRec(7, 7, 7, 7, 7);
    std::string damage;
    ASSERT_EQ(rec.LoadBytes(file.data(), file.size(), &damage), 1) << damage;

    const Values want = LoadedValues(v);
    for (const StageField& f : kStageFields) EXPECT_EQ(Get(rec, f), want.at(f.spec.szName)) << f.spec.szName;
    // This member is not in the file's field table, so it can only come from the level: 6 * 3
    // steps = 18.
    EXPECT_EQ(rec.m_nStepsX6, 18);
    EXPECT_EQ(rec.m_strText, "memo");
    // The sides an old area lacks take the defaults, not what the record held before.
    EXPECT_EQ(rec.m_RemoveArea[4].m_bRight, v > 124 ? 0 : 1);
    EXPECT_EQ(rec.m_RemoveArea[0].m_bRight, 0);
    EXPECT_EQ(rec.m_RemoveArea[4].m_nBottom, 7);
    ASSERT_EQ(rec.m_vBackgrounds.size(), 1u);
    EXPECT_EQ(rec.m_vBackgrounds[0].m_strFile, "back.bmp");
    EXPECT_EQ(rec.m_vStrings.size(), 2u);
    EXPECT_EQ(rec.FindHero(), 0);

    const Bytes expected = ExpectedResave(v);
    EXPECT_EQ(ToBytes(rec.SaveBytes()), expected);
    // Loading the migrated file and saving it again must change nothing, which shows that
    // migration happens once and does not add up over repeated saves.
    cStageData again;
    ASSERT_EQ(again.LoadBytes(expected.data(), expected.size()), 1);
    EXPECT_EQ(ToBytes(again.SaveBytes()), expected);
  }
}

TEST(StageData, RecordPartHas98FieldsNowAnd71UpToVersion154) {
  struct Row {
    int nVersion;
    std::size_t nFields;
    std::size_t nBytes;
  };
  // At version 544 there are 92 ints and 6 doubles: 92 * 4 + 6 * 8 = 416 bytes. Version 200 lacks
  // the one int of 225; 155 also lacks the 14 of version 200 and four single ones, leaving 79; 154
  // lacks 8 more, leaving 71 fields and 308 bytes.
  const Row rows[] = {{544, 98, 416}, {225, 98, 416}, {200, 97, 412}, {155, 79, 340}, {154, 71, 308}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nVersion);
    cStageData rec;
    rec.SetVersionLayout(row.nVersion);
    std::size_t nBytes = 0;
    for (const RECORDFIELD& f : rec.Fields()) nBytes += static_cast<std::size_t>(f.cbSize) * f.nCount;
    EXPECT_EQ(rec.Fields().size(), row.nFields);
    EXPECT_EQ(nBytes, row.nBytes);
    EXPECT_EQ(rec.Strings().size(), 1u);
    EXPECT_EQ(dfx::FieldBytes(row.nVersion, StageSpecs()), row.nBytes);
  }
}

TEST(StageData, NewStageHasTheDefaultsAndSavesTheMinimalFile) {
  RecordGlobalsGuard guard;
  cStageData rec;
  for (const StageField& f : kStageFields) EXPECT_EQ(Get(rec, f), f.spec.nDefault) << f.spec.szName;
  EXPECT_EQ(rec.m_vResultItems, cArray<int>(5, 1));
  ASSERT_EQ(rec.m_vBackgrounds.size(), 1u);
  EXPECT_EQ(rec.m_vBackgrounds[0].m_bColorFill, 1);
  EXPECT_EQ(rec.m_vBlockKinds.size(), 1u);
  EXPECT_EQ(rec.FindHero(), -1);

  StageTables t;
  t.areas = DefaultAreas();
  // The new stage has one kind per table in memory, yet two are expected in the file, because
  // saving fills each kind table up to two entries.
  t.blockKinds = {DefaultEntry<cBlockData>(), DefaultEntry<cBlockData>()};
  t.charaKinds = {DefaultEntry<cCharaData>(), DefaultEntry<cCharaData>()};
  t.itemKinds = {DefaultEntry<cItemData>(), DefaultEntry<cItemData>()};
  // A new stage's background has its colour fill on, unlike the default of the Background struct.
  Background fill;
  fill.bFill = 1;
  t.backgrounds = {BackgroundRecord(544, fill)};
  // Saving normalises: the scroll limits of a stage 0 cells wide fall below 0.
  const Values defaults = {{"m_nScrollMinX", -20}, {"m_nScrollMaxX", -1}, {"m_nScrollMinY", -15}, {"m_nScrollMaxY", -1}};
  const Bytes expected = StageFile(544, defaults, t);
  EXPECT_EQ(ToBytes(rec.SaveBytes()), expected);
  // 4 + 4 + 416 + 4 + 4 bytes before the tables.
  EXPECT_EQ(ByteBuilder().Raw(StageHead(544, {}, "")).Size(), 428u);

  // ClearToDefaults gives a used stage the same defaults.
  for (const StageField& f : kStageFields) Set(rec, f, -7);
  rec.ClearToDefaults();
  for (const StageField& f : kStageFields) EXPECT_EQ(Get(rec, f), f.spec.nDefault) << f.spec.szName;
}

// ---- parts of the stage ----

TEST(StageData, BackgroundsOfVersions60To62ConsumeTheirBytes) {
  RecordGlobalsGuard guard;
  for (int v : {60, 61, 62}) {
    SCOPED_TRACE(v);
    StageTables t = MinimalTables(v);
    // Two backgrounds are written and the second is checked. It reads correctly only if the first
    // consumed exactly its own bytes, fillers included.
    t.backgrounds = {BackgroundRecord(v, FullBackground()), BackgroundRecord(v, FullBackground())};
    const Bytes file = StageFile(v, {}, t);
    cStageData rec;
    std::string damage;
    ASSERT_EQ(rec.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
    ASSERT_EQ(rec.m_vBackgrounds.size(), 2u);
    const cBackgroundData& g = rec.m_vBackgrounds[1];
    EXPECT_EQ(g.m_bColorFill, 1);
    EXPECT_EQ(g.m_nColor, 20);
    EXPECT_EQ(g.m_nLayer, 1);
    EXPECT_EQ(g.m_strFile, "back.bmp");
    // Members a version lacks keep the defaults of a new layer.
    EXPECT_EQ(g.m_bShown, v >= 62 ? 0 : 1);
    EXPECT_EQ(g.m_dSpeedX, v >= 61 ? 0.25 : 0.1);
    EXPECT_EQ(g.m_bAutoX, v >= 61 ? 1 : 0);
    EXPECT_EQ(g.m_dOffsetY, v >= 62 ? 4.0 : 0.0);
  }
}

TEST(StageData, EndMarkIsReadFromVersion173AndMustBePresent) {
  RecordGlobalsGuard guard;
  struct Row {
    int nVersion;
    bool bMark;
    int nMark;
    bool bLoads;
  };
  const Row rows[] = {
      {172, false, 0, true},              // no end mark
      {172, true, STAGE_END_MARK, false}, // version 172 does not read a mark: a word is left over
      {173, true, 99, true},              // read, value not checked by the load
      {173, false, 0, false},             // missing: the file ends early
      {174, true, STAGE_END_MARK, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nVersion);
    StageTables t = MinimalTables(row.nVersion);
    t.bMark = row.bMark;
    t.nMark = row.nMark;
    const Bytes file = StageFile(row.nVersion, {}, t);
    cRecordReader r(file.data(), file.size());
    ASSERT_TRUE(r.ReadVersion());
    cStageData rec;
    rec.Load(r);
    // A load counts as successful only if no read failed and no byte is left. The two conditions
    // catch opposite errors: a missing mark makes the reader run out, an extra one leaves 4 bytes.
    EXPECT_EQ(r.Ok() && r.Remaining() == 0, row.bLoads);
  }
}

TEST(StageData, KindTablesKeepTheDefaultEntryAndAreCompletedToTwo) {
  RecordGlobalsGuard guard;
  StageTables t = MinimalTables(544);
  Def odd;
  odd.name = "odd";
  // Entry 0 is made as unlike a default entry as possible, with inheritance, a condition and a
  // cell, to show which parts the clearing touches.
  odd.values = {{"m_nGraphicNumber", 9}, {"m_nInheritSelector", 2}, {"m_nInheritIndex", 1}};
  odd.conds = {{{"m_nKind", 1}}};
  odd.x = 5;
  odd.y = 6;
  Def oddChara = odd;
  oddChara.children = {dfx::Flow(544, {{"m_nID", 1}}, {{{"m_nKind", 1}, {"m_nValue", 1}}})};
  t.blockKinds = {dfx::Block(544, odd)};
  // Three charas, so the table is already above the minimum of two: nothing is added, and entry 2
  // must keep its name.
  t.charaKinds = {dfx::Chara(544, oddChara), dfx::Chara(544, odd), dfx::Chara(544, odd)};
  t.itemKinds = {dfx::Item(544, odd)};
  const Bytes file = StageFile(544, {}, t);
  cStageData rec;
  ASSERT_EQ(rec.LoadBytes(file.data(), file.size()), 1);
  ASSERT_EQ(rec.m_vBlockKinds.size(), 2u);
  ASSERT_EQ(rec.m_vCharaKinds.size(), 3u);
  ASSERT_EQ(rec.m_vItemKinds.size(), 2u);
  // Entry 0 is cleared: its own fields are the defaults; the cell, the conditions and the flows stay.
  const auto expectCleared = [](auto& entry, const Bytes& defaultBody, std::size_t nFlags) {
    EXPECT_EQ(entry.m_strName, "");
    EXPECT_EQ(entry.m_nInheritSelector, 0);
    EXPECT_EQ(entry.m_nGraphicNumber, 0);
    EXPECT_EQ(entry.m_InheritFlags, cArray<unsigned char>(nFlags, 0));
    EXPECT_EQ(entry.m_nX, 5);
    EXPECT_EQ(entry.m_nY, 6);
    EXPECT_EQ(entry.m_Conditions.size(), 1u);
    EXPECT_NE(Body(entry), defaultBody);
  };
  expectCleared(rec.m_vBlockKinds[0], DefaultEntry<cBlockData>(), 11);
  expectCleared(rec.m_vCharaKinds[0], DefaultEntry<cCharaData>(), 37);
  expectCleared(rec.m_vItemKinds[0], DefaultEntry<cItemData>(), 13);
  EXPECT_EQ(rec.m_vCharaKinds[0].m_Flows.size(), 1u);
  EXPECT_EQ(rec.m_vCharaKinds[0].m_nMaxHP, 10);
  EXPECT_EQ(Body(rec.m_vBlockKinds[1]), DefaultEntry<cBlockData>());
  EXPECT_EQ(rec.m_vCharaKinds[2].m_strName, "odd");

  // A table of no entries has no default entry: the file is refused.
  for (int nTable = 0; nTable < 3; ++nTable) {
    StageTables bad = MinimalTables(544);
    (nTable == 0 ? bad.blockKinds : nTable == 1 ? bad.charaKinds : bad.itemKinds).clear();
    const Bytes b = StageFile(544, {}, bad);
    cStageData refused;
    EXPECT_EQ(refused.LoadBytes(b.data(), b.size()), 0) << nTable;
  }
}

TEST(StageData, PlacedRecordsInheritFromTheStagesKindsAndThePalettes) {
  RecordGlobalsGuard guard;
  // RecordGlobalsGuard covers only the three read switches, so the palette's block kinds are
  // copied here and written back in the last line.
  const cArray<cBlockData> savedPalette = g_CommonPalette.m_vBlockKinds;
  g_CommonPalette.m_vBlockKinds.resize(2);
  g_CommonPalette.m_vBlockKinds[1].m_nGraphicNumber = 77;

  StageTables t = MinimalTables(544);
  Def boss;
  boss.name = "boss";
  boss.values = {{"m_nGraphicNumber", 9}};
  t.charaKinds = {dfx::Chara(544, {}), dfx::Chara(544, boss)};
  Def heir = PlacedHero();
  // Selector 2 refers to the stage's own kinds and index 1 to "boss". Flag 0 marks the name as
  // inherited, so the placed record's "hero" is replaced by "boss".
  heir.values["m_nInheritSelector"] = 2;
  heir.values["m_nInheritIndex"] = 1;
  heir.FlagsSet(37, {0});
  Def paletteHeir = PlacedBlock();
  // Selector 1 refers to the common palette. Flag 2 marks the picture number as inherited, so the
  // placed 3 becomes the palette's 77.
  paletteHeir.values["m_nInheritSelector"] = 1;
  paletteHeir.values["m_nInheritIndex"] = 1;
  paletteHeir.FlagsSet(11, {2});
  t.charas = {dfx::Chara(544, heir)};
  t.blocks = {dfx::Block(544, paletteHeir)};
  const Bytes file = StageFile(544, {}, t);
  cStageData rec;  // not g_StageData: its own kinds are the stage list while it loads
  ASSERT_EQ(rec.LoadBytes(file.data(), file.size()), 1);
  EXPECT_EQ(rec.m_vCharas[0].m_strName, "boss");
  EXPECT_EQ(rec.m_vBlocks[0].m_nGraphicNumber, 77);
  // The program-wide lists are the program-wide records' again.
  EXPECT_EQ(KindRefs().Lists(eKindOwner::Stage).pCharas, &g_StageData.m_vCharaKinds);
  EXPECT_EQ(KindRefs().Lists(eKindOwner::CommonPalette).pBlocks, &g_CommonPalette.m_vBlockKinds);
  g_CommonPalette.m_vBlockKinds = savedPalette;
}

TEST(StageData, NormalizeStageClampsScrollingAndMusicAndRederivesTheLevel) {
  RecordGlobalsGuard guard;
  cStageData rec;
  // For 40 by 30 cells the bounds are 40 - 20 = 20, 40 - 1 = 39, 30 - 15 = 15 and 30 - 1 = 29. So
  // 30 drops to 20 and 45 to 39, while 10 and -3 are already low enough.
  rec.m_nWidth = 40;
  rec.m_nHeight = 30;
  rec.m_nScrollMinX = 30;
  rec.m_nScrollMaxX = 45;
  rec.m_nScrollMinY = 10;
  rec.m_nScrollMaxY = -3;
  // An index equal to the size is one past the last entry, the smallest invalid one. Like -1
  // below, it falls back to 0, while size - 1 is kept.
  rec.m_nBgm = static_cast<int>(g_Database.m_Bgm.size());
  rec.m_nHitCheckLevel = 2;
  rec.NormalizeStage();
  EXPECT_EQ(rec.m_nScrollMinX, 20);
  EXPECT_EQ(rec.m_nScrollMaxX, 39);
  EXPECT_EQ(rec.m_nScrollMinY, 10);   // only upper bounds apply
  EXPECT_EQ(rec.m_nScrollMaxY, -3);
  EXPECT_EQ(rec.m_nBgm, 0);
  EXPECT_EQ(rec.m_nSubSteps, 2);
  rec.m_nBgm = -1;
  // INT_MIN - 20 does not fit an int; the expected limit is the bottom of the int range, not a
  // large positive number.
  rec.m_nWidth = INT_MIN;  // the limits are computed without wrapping
  rec.m_nScrollMinX = 0;
  rec.NormalizeStage();
  EXPECT_EQ(rec.m_nBgm, 0);
  EXPECT_EQ(rec.m_nScrollMinX, INT_MIN);
  rec.m_nBgm = static_cast<int>(g_Database.m_Bgm.size()) - 1;
  rec.NormalizeStage();
  EXPECT_EQ(rec.m_nBgm, static_cast<int>(g_Database.m_Bgm.size()) - 1);
}

TEST(StageData, HitCheckLevelsGiveTheirSubStepsAndSpeedLimits) {
  struct Row {
    int nLevel;
    int nSteps;
    double dLimit;  // per frame
  };
  // Levels 1, 10 and 20 use the level as the step count and allow 6.0 per step, so 20 gives 120.
  // Levels 11 and 19 use the level minus 10 with the limit fixed at 60. Zero and below act as one
  // step, and a huge level stops at kMaxSubSteps.
  const Row rows[] = {{1, 1, 6.0},   {10, 10, 60.0}, {11, 1, 60.0}, {19, 9, 60.0},
                      {0, 1, 6.0},   {-5, 1, 6.0},   {20, 20, 120.0}, {1000000, kMaxSubSteps, 6.0 * kMaxSubSteps}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nLevel);
    cStageData rec;
    rec.m_dGravity = 0.9;
    rec.SetHitCheckLevel(row.nLevel);
    const int m = row.nSteps;
    // The level is stored as given, even when the step count was bounded: -5 stays -5 although it
    // runs with one step.
    EXPECT_EQ(rec.m_nHitCheckLevel, row.nLevel);
    EXPECT_EQ(rec.m_nSubSteps, m);
    EXPECT_EQ(rec.m_dSubSteps, m);
    EXPECT_EQ(rec.m_dSubStepsSq, static_cast<double>(m * m));
    EXPECT_EQ(rec.m_nStepsX6, 6 * m);
    EXPECT_EQ(rec.m_nSubSteps8, 8 * m);
    EXPECT_EQ(rec.m_dSpeedLimit, row.dLimit);
    EXPECT_EQ(rec.m_dSpeedLimitStep, row.dLimit / m);
    EXPECT_EQ(rec.m_dGravityStep, 0.9 / (m * m));
  }
}

TEST(StageData, TheHeroIsTheFirstPlacedPlayerCharacterWithAPicture) {
  struct Chara {
    int nFaction;
    int nGraphic;
  };
  struct Row {
    std::vector<Chara> charas;
    int nHero;
  };
  // In the last row index 0 fails on the faction and index 1 on the picture; index 2 wins over
  // index 3 because the search stops at the first match. -1 stands for no hero.
  const Row rows[] = {
      {{}, -1},
      {{{1, 5}}, -1},
      {{{0, 0}}, -1},  // the player's faction without a picture is not the hero
      {{{1, 5}, {0, 0}, {0, 3}, {0, 4}}, 2},
  };
  for (const Row& row : rows) {
    cStageData rec;
    for (const Chara& c : row.charas) {
      cCharaData d;
      d.m_nFaction = static_cast<signed char>(c.nFaction);
      d.m_nGraphicNumber = static_cast<short>(c.nGraphic);
      rec.m_vCharas.push_back(d);
    }
    EXPECT_EQ(rec.FindHero(), row.nHero);
    EXPECT_EQ(rec.HasHero(), row.nHero != -1);
  }
}

// ---- the start snapshot and the replay's stage part ----

TEST(StageData, SnapshotKeepsTheChangeablePartsAndReplaysWriteThem) {
  RecordGlobalsGuard guard;
  const Bytes file = StageFile(544, FileValues(), FullTables(544), "memo");
  cStageData play;
  ASSERT_EQ(play.LoadBytes(file.data(), file.size()), 1);
  cStageData start;
  play.MakeStartSnapshot(start);
  EXPECT_EQ(start.m_nAutoScrollX, play.m_nAutoScrollX);
  EXPECT_EQ(start.m_vBackgrounds.size(), 1u);
  EXPECT_EQ(start.m_vStrings.size(), 2u);
  EXPECT_EQ(start.m_RemoveArea[2].m_nLeft, 2);
  // The kind and placed tables are left out of the snapshot, so it is not a whole stage: a replay
  // takes them from the play copy.
  EXPECT_TRUE(start.m_vBlockKinds.empty() && start.m_vCharaKinds.empty() && start.m_vItemKinds.empty());
  EXPECT_TRUE(start.m_vBlocks.empty() && start.m_vCharas.empty() && start.m_vItems.empty());

  // Flow commands change the play copy; the replay keeps the start's values, the play's tables.
  const Bytes unchanged = ToBytes(play.SaveBytes());
  play.m_nAutoScrollX = -480;
  play.m_vBackgrounds[0].m_dOffsetX = 99.0;
  play.m_RemoveArea[2].m_nLeft = 50;
  play.m_vBlocks[0].m_nGraphicNumber = 8;
  cRecordWriter w;
  w.WriteVersion();
  // The version word is written separately beforehand. The scroll value -480, the offset 99.0 and
  // the margin 50 must not reach the output, since those parts come from start; the block's
  // picture 8 must, since it sits in a table of play.
  play.SaveForReplay(w, start);
  cStageData expected;
  ASSERT_EQ(expected.LoadBytes(unchanged.data(), unchanged.size()), 1);
  expected.m_vBlocks[0].m_nGraphicNumber = 8;
  EXPECT_EQ(ToBytes(w.Bytes()), ToBytes(expected.SaveBytes()));

  // A restart takes the start back; the tables stay as they are.
  play.RestoreFromSnapshot(start);
  EXPECT_EQ(play.m_nAutoScrollX, start.m_nAutoScrollX);
  EXPECT_EQ(play.m_vBackgrounds[0].m_dOffsetX, 3.0);
  EXPECT_EQ(play.m_RemoveArea[2].m_nLeft, 2);
  EXPECT_EQ(play.m_vBlocks[0].m_nGraphicNumber, 8);
  EXPECT_EQ(play.m_vBlockKinds.size(), 2u);
}

// The dump of a stage walks every table down to the flows and commands of its definitions.
TEST(StageData, DumpShowsEveryTableAndTheDefinitionsInside) {
  RecordGlobalsGuard guard;
  cStageData rec;
  cCharaData kind;
  cFlowData flow = NewListFlow();
  cCommandData wait;
  wait.m_nKind = CMD_WAIT;
  flow.m_Commands = {wait};
  kind.m_Flows = {flow};
  // The same definition goes in as a kind and as a placed chara, and the other placed tables get
  // one record each, so the dump has something to descend into. A command is reachable only
  // through a flow, so m_Commands shows that the walk goes all the way down.
  rec.m_vCharaKinds.push_back(kind);
  rec.m_vCharas.push_back(kind);
  rec.m_vBlocks.resize(1);
  rec.m_vItems.resize(1);
  rec.m_vStrings.resize(1);
  const std::string json = RecordToJson(rec);
  // Keys are searched with their quotes, so a longer name containing one does not count.
  // "m_RemoveArea[4]" proves that the fifth area is listed.
  for (const char* szKey : {"m_vResultItems", "m_RemoveArea[4]", "m_vBlockKinds", "m_vCharaKinds", "m_vItemKinds",
                            "m_vBlocks", "m_vCharas", "m_vItems", "m_vBackgrounds", "m_vStrings", "m_Flows",
                            "m_Commands", "m_nHitCheckLevel", "m_dGravity", "m_strText"}) {
    EXPECT_NE(json.find(std::string("\"") + szKey + "\""), std::string::npos) << szKey;
  }
}

// ---- damaged files ----

TEST(StageData, EveryCutOfAWholeStageIsRefused) {
  RecordGlobalsGuard guard;
  const Bytes file = StageFile(544, FileValues(), FullTables(544), "memo");
  // -1 means that no shortened copy was accepted. The load of the whole file afterwards shows that
  // the cuts, and not the file itself, caused the refusals.
  EXPECT_EQ(dfx::FirstAcceptedCut<cStageData>(file), -1);
  cStageData whole;
  EXPECT_EQ(whole.LoadBytes(file.data(), file.size()), 1);
}

TEST(StageData, HugeCountsAreRefused) {
  RecordGlobalsGuard guard;
  StageTables t = MinimalTables(544);
  const Bytes good = StageFile(544, {}, t);
  // Each int32 count of the tables after the record part, in turn made huge.
  const std::size_t nHead = ByteBuilder().Raw(StageHead(544, {}, "")).Size() + 4;
  const std::size_t nAfterResults = nHead + 4 + 5 * 4 + 5 * (4 + 32 + 4);
  for (std::size_t at : {nHead, nAfterResults}) {
    Bytes bad = good;
    // Writes FF FF FF 7F, the little-endian form of 2147483647. The count stays positive, so a
    // check for negative numbers alone would not catch it.
    for (int i = 0; i < 4; ++i) bad[at + static_cast<std::size_t>(i)] = i == 3 ? 0x7F : 0xFF;
    cStageData rec;
    std::string damage;
    EXPECT_EQ(rec.LoadBytes(bad.data(), bad.size(), &damage), 0) << at;
    EXPECT_NE(damage.find("count"), std::string::npos) << damage;
  }
}

// ---- the end-mark test ----

class StageEndMarkTest : public datatest::DataFolderTest {};

TEST_F(StageEndMarkTest, FilesFromVersion174MustEndWithTheMark) {
  RecordGlobalsGuard guard;
  struct Row {
    int nVersion;
    int nLast;
    int nResult;
  };
  // The value is checked only from version 174: 173 passes with 5, while 174 does not. For 172 no
  // mark is written, so its 5 is unused and the file ends with its strings.
  const Row rows[] = {{172, 5, 1}, {173, 5, 1}, {174, STAGE_END_MARK, 1}, {174, 5, 0}, {544, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nVersion);
    StageTables t = MinimalTables(row.nVersion);
    t.bMark = row.nVersion >= kStageEndMarkFrom;
    t.nMark = row.nLast;
    WriteFile("s.stg4_000", StageFile(row.nVersion, {}, t));
    // Boxes add up over the rows, so each row compares with the count taken just before its own
    // call.
    const std::size_t nBoxes = Boxes().size();
    // The bare file name is found because the fixture made the scratch folder current.
    EXPECT_EQ(CheckStageEndMark("s.stg4_000"), row.nResult);
    ASSERT_EQ(Boxes().size(), nBoxes + (row.nResult ? 0 : 1));
    if (!row.nResult) {
      EXPECT_EQ(Boxes().back().strText, "ステージファイル s.stg4_000 が破損しています！");
    }
  }
  // A file that does not open passes: its load fails later with its own message.
  EXPECT_EQ(CheckStageEndMark("missing.stg4_000"), 1);
  // The file holds the version word alone, leaving no room for a mark after it.
  WriteFile("tiny.stg4_000", ByteBuilder().I32(544).Data());
  EXPECT_EQ(CheckStageEndMark("tiny.stg4_000"), 0);
}

}  // namespace
