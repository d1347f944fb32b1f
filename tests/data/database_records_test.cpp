/*
 * Checks single database record classes against bytes built for a chosen format version. Most
 * tests take one path: fx builds a table at an old version, LoadTable reads it, members are
 * compared, and the table is saved again and must equal the 544 table built from the migrated
 * values. That catches fields read from the wrong place, defaults missing for fields the file
 * lacks, and value migrations applied at the wrong version or to the wrong kind. A few tests save
 * default objects instead, to fix the size and order of a record.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "data/database.h"
#include "database_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure the
// table is still returned, and the damage text is in the test output.
template <class T>
cArray<T> LoadTable(const Bytes& file) {
  cArray<T> table;
  std::string damage;
  EXPECT_EQ(LoadTableBytes(table, file.data(), file.size(), &damage), 1) << damage;
  return table;
}

// Turns a file of any version into the bytes that the current save writes, so a test can compare
// it with a table built at 544.
template <class T>
Bytes Resave(const Bytes& file) {
  cArray<T> t = LoadTable<T>(file);
  return ToBytes(SaveTableBytes(t));
}

// The record is spelled out field by field instead of coming from fx::SwordType, so a mistake in
// that builder cannot hide here. The values 1 to 8 follow the file order, and a reader that
// expected mirror flags after the second field would shift all the later ones.
TEST(SwordFrame, FileBefore138HasNoMirrorFlags) {
  RecordGlobalsGuard guard;
  const Bytes file = fx::Table(137, {ByteBuilder()
                                         .Fields({})
                                         .Texts({"s", "", ""})
                                         .I32(1)
                                         .Fields({1, 2, 3, 4, 5, 6, 7, 8})
                                         .Texts({})
                                         .Data()});
  cArray<cSwordType> t = LoadTable<cSwordType>(file);
  const cSwordFrame& f = t.At(0).m_Frames.At(0);
  EXPECT_EQ(f.m_nOffsetX, 1);
  EXPECT_EQ(f.m_nOffsetY, 2);
  EXPECT_EQ(f.m_nPosition, 3);
  EXPECT_EQ(f.m_nSrcX, 4);
  EXPECT_EQ(f.m_nSrcY, 5);
  EXPECT_EQ(f.m_nWidth, 6);
  EXPECT_EQ(f.m_nHeight, 7);
  EXPECT_EQ(f.m_nTime, 8);
  EXPECT_EQ(f.m_bMirrorX, 1);
  EXPECT_EQ(f.m_bMirrorY, 0);
}

TEST(SwordType, OldFilesResaveAsThe544Bytes) {
  RecordGlobalsGuard guard;
  // The frame has mirror flags 0 and 1, the opposite of the defaults 1 and 0, so a kept pair and a
  // defaulted pair cannot be confused.
  const std::vector<fx::SwordFrame> frames = {{1, 2, 0, 1, 3, 4, 5, 6, 7, 8}};
  // 137: no mirror flags (the defaults 1, 0 come back); 152: the tag is dropped.
  std::vector<fx::SwordFrame> migrated = frames;
  migrated[0].mx = 1;
  migrated[0].my = 0;
  EXPECT_EQ(Resave<cSwordType>(fx::Table(137, {fx::SwordType(137, "b", 5, "l", "r", frames)})),
            fx::Table(544, {fx::SwordType(544, "b", 0, "l", "r", migrated)}));
  // The version-152 file does contain tag 5, yet the result has 0. From 153 on, as in the next
  // check, the same tag survives.
  EXPECT_EQ(Resave<cSwordType>(fx::Table(152, {fx::SwordType(152, "b", 5, "l", "r", frames)})),
            fx::Table(544, {fx::SwordType(544, "b", 0, "l", "r", frames)}));
  EXPECT_EQ(Resave<cSwordType>(fx::Table(153, {fx::SwordType(153, "b", 5, "l", "r", frames)})),
            fx::Table(544, {fx::SwordType(544, "b", 5, "l", "r", frames)}));
}

TEST(SwordType, DefaultHasOneMirroredFrameOfTimeOne) {
  // A bare cSwordFrame has time 0, while the frame inside a new cSwordType has time 1, so the type
  // sets that time itself.
  cSwordType s;
  ASSERT_EQ(s.m_Frames.size(), 1u);
  EXPECT_EQ(s.m_Frames.At(0).m_bMirrorX, 1);
  EXPECT_EQ(s.m_Frames.At(0).m_nTime, 1);
  cSwordFrame f;
  EXPECT_EQ(f.m_bMirrorX, 1);
  EXPECT_EQ(f.m_nTime, 0);
  // A frame is N, ten int32, S: 48 bytes.
  cRecordWriter w;
  f.Save(w);
  EXPECT_EQ(w.Bytes().size(), 48u);
}

TEST(BmpCharaExc, MembersByVersion) {
  struct Case {
    int v;
    int tag, big, units;
  };
  // The file is always built from 77, 1 and 3, and the row holds what should remain. At 152 the
  // tag is in the file but loads as 0. Before 172 the other two are absent and fall back to 0 and
  // 2.
  for (const Case& c : {Case{151, 0, 0, 2}, Case{152, 0, 0, 2}, Case{153, 77, 0, 2}, Case{171, 77, 0, 2},
                        Case{172, 77, 1, 3}}) {
    SCOPED_TRACE(c.v);
    // The guard is made inside the loop, so it ends with its case and does not span the next
    // version.
    RecordGlobalsGuard guard;
    cArray<cBmpCharaExc> t = LoadTable<cBmpCharaExc>(fx::Table(c.v, {fx::BmpCharaExc(c.v, "n", 77, "f.bmp", 1, 3)}));
    const cBmpCharaExc& e = t.At(0);
    EXPECT_EQ(e.m_strName, "n");
    EXPECT_EQ(e.m_strFile, "f.bmp");
    EXPECT_EQ(e.m_nTag, c.tag);
    EXPECT_EQ(e.m_bBigCell, c.big);
    EXPECT_EQ(e.m_nCellUnits, c.units);
    EXPECT_EQ(ToBytes(SaveTableBytes(t)), fx::Table(544, {fx::BmpCharaExc(544, "n", c.tag, "f.bmp", c.big, c.units)}));
  }
}

// The tag of every class that has one: present from 151 and dropped before 153.
template <class T>
void CheckTagByVersion(const std::function<Bytes(int v, int tag)>& element) {
  for (int v : {150, 151, 152, 153, 544}) {
    SCOPED_TRACE(v);
    RecordGlobalsGuard guard;
    cArray<T> t = LoadTable<T>(fx::Table(v, {element(v, 123)}));
    // 150 has no tag in the file, while 151 and 152 have 123 there and must still load 0. The
    // expected 544 record is built with that same result.
    EXPECT_EQ(t.At(0).m_nTag, v >= 153 ? 123 : 0);
    EXPECT_EQ(ToBytes(SaveTableBytes(t)), fx::Table(544, {element(544, v >= 153 ? 123 : 0)}));
  }
}

// Effects need their own builder, since their tag is followed by three more fields and a part
// list. Those must come back unchanged whether or not the tag is there.
TEST(FileEntries, TagIsKeptFrom153) {
  auto entry = [](int v, int tag) { return fx::FileEntry(v, "name", tag, "file.wav"); };
  CheckTagByVersion<cPictureInfo>(entry);
  CheckTagByVersion<cSoundInfo>(entry);
  CheckTagByVersion<cBgmInfo>(entry);
  CheckTagByVersion<cEffectInfo>(
      [](int v, int tag) { return fx::Effect(v, "e", tag, "e.bmp", 48, 16, 1, {{1, 2}, {3, 4}}); });
}

TEST(FileEntries, SoundIsStoredAsItsNumberThenNameAndFile) {
  cSoundInfo s;
  // The four bytes of the number all differ, so a wrong byte order would show.
  s.m_nTag = 0x01020304;
  s.m_strName = "n";
  s.m_strFile = "f.wav";
  cRecordWriter w;
  s.Save(w);
  EXPECT_EQ(ToBytes(w.Bytes()), ByteBuilder().Fields({0x01020304}).Texts({"n", "f.wav"}).Data());
  cPictureInfo p;
  cRecordWriter wp;
  p.Save(wp);
  EXPECT_EQ(wp.Bytes().size(), 4u + 4 + 4 + 4 + 4);  // N, tag, S, two empty texts
}

// At version 150 an effect starts with its cell width, as no tag is stored. The second effect
// reads correctly only if the first consumed exactly its two parts, and it also covers an empty
// part list.
TEST(Effect, PartsAndCellSizes) {
  RecordGlobalsGuard guard;
  cArray<cEffectInfo> t =
      LoadTable<cEffectInfo>(fx::Table(150, {fx::Effect(150, "e", 0, "e.bmp", 48, 16, 1, {{1, 2}, {3, 4}}),
                                             fx::Effect(150, "none", 0, "", 32, 32, 0, {})}));
  EXPECT_EQ(t.At(0).m_nCellWidth, 48);
  EXPECT_EQ(t.At(0).m_nCellHeight, 16);
  EXPECT_EQ(t.At(0).m_bScaled, 1);
  ASSERT_EQ(t.At(0).m_Parts.size(), 2u);
  EXPECT_EQ(t.At(0).m_Parts.At(1).m_nCell, 3);
  EXPECT_EQ(t.At(0).m_Parts.At(1).m_nTime, 4);
  EXPECT_TRUE(t.At(1).m_Parts.empty());
  const Bytes resaved = ToBytes(SaveTableBytes(t));
  EXPECT_EQ(resaved, fx::Table(544, {fx::Effect(544, "e", 0, "e.bmp", 48, 16, 1, {{1, 2}, {3, 4}}),
                                     fx::Effect(544, "none", 0, "", 32, 32, 0, {})}));
  cEffectInfo def;
  EXPECT_EQ(def.m_nCellWidth, 32);
  EXPECT_TRUE(def.m_Parts.empty());
  EXPECT_EQ(cEffectPart().m_nTime, 1);
}

struct MigrationCase {
  int v;
  int kind;
  int param;     // index into m_nParam that the migration sets
  int expected;  // the value after loading a stored 0
};

// Loading a file before 511 sets parameter 4 of kinds 4 and 5, and parameter 3 of kind 10, to 2.
// The rows at 511, and those for kinds 1 and 6, show where the stored 0 must stay.
TEST(EffectKinds, CharaEffectsGetTheParametersAddedIn511) {
  for (const MigrationCase& c : {MigrationCase{510, 4, 4, 2}, MigrationCase{510, 5, 4, 2}, MigrationCase{400, 10, 3, 2},
                                 MigrationCase{511, 4, 4, 0}, MigrationCase{511, 10, 3, 0}, MigrationCase{510, 1, 4, 0},
                                 MigrationCase{510, 6, 3, 0}}) {
    SCOPED_TRACE(::testing::Message() << "v" << c.v << " kind " << c.kind);
    RecordGlobalsGuard guard;
    std::array<int, 5> p = {5, 1, 2, 0, 0};
    cArray<cCharaEffectInfo> t = LoadTable<cCharaEffectInfo>(fx::Table(c.v, {fx::EffectKind("e", c.kind, p)}));
    EXPECT_EQ(t.At(0).m_nParam[c.param], c.expected);
    // The table is already loaded, so this changes just the expected record. The full comparison
    // then shows that the other four parameters were left alone.
    p[static_cast<std::size_t>(c.param)] = c.expected;
    EXPECT_EQ(ToBytes(SaveTableBytes(t)), fx::Table(544, {fx::EffectKind("e", c.kind, p)}));
  }
}

// The same numbers mean other effects here: kind 6 gets 8 and kind 7 gets 10 in parameter 4, and
// kind 10 gets 8 in parameter 3. Kind 4, which is migrated for characters, must stay 0 for the
// screen.
TEST(EffectKinds, ScreenEffectsGetTheirOwnDefaults) {
  for (const MigrationCase& c : {MigrationCase{510, 6, 4, 8}, MigrationCase{510, 7, 4, 10}, MigrationCase{400, 10, 3, 8},
                                 MigrationCase{511, 6, 4, 0}, MigrationCase{511, 10, 3, 0}, MigrationCase{510, 4, 4, 0}}) {
    SCOPED_TRACE(::testing::Message() << "v" << c.v << " kind " << c.kind);
    RecordGlobalsGuard guard;
    std::array<int, 5> p = {5, 1, 2, 0, 0};
    cArray<cScrEffectInfo> t = LoadTable<cScrEffectInfo>(fx::Table(c.v, {fx::EffectKind("e", c.kind, p)}));
    EXPECT_EQ(t.At(0).m_nParam[c.param], c.expected);
    p[static_cast<std::size_t>(c.param)] = c.expected;
    EXPECT_EQ(ToBytes(SaveTableBytes(t)), fx::Table(544, {fx::EffectKind("e", c.kind, p)}));
  }
}

// The migration does not merely fill zeros: a stored 4 becomes 2 at version 510. At 511 the same 4
// is kept.
TEST(EffectKinds, MigrationOverwritesTheStoredValue) {
  RecordGlobalsGuard guard;
  cArray<cCharaEffectInfo> t = LoadTable<cCharaEffectInfo>(fx::Table(510, {fx::EffectKind("e", 4, {5, 0, 32, 2, 4})}));
  EXPECT_EQ(t.At(0).m_nParam[4], 2);
  t = LoadTable<cCharaEffectInfo>(fx::Table(511, {fx::EffectKind("e", 4, {5, 0, 32, 2, 4})}));
  EXPECT_EQ(t.At(0).m_nParam[4], 4);
}

// These are the values the two migration tests above expect, so a changed default has to be
// changed there too.
TEST(EffectKinds, DescriptorDefaultsAreTheMigrationValues) {
  EXPECT_EQ(CharaEffectParamDefault(4, 4), 2);
  EXPECT_EQ(CharaEffectParamDefault(10, 3), 2);
  EXPECT_EQ(ScrEffectParamDefault(6, 4), 8);
  EXPECT_EQ(ScrEffectParamDefault(7, 4), 10);
  EXPECT_EQ(ScrEffectParamDefault(10, 3), 8);
  EXPECT_EQ(CharaEffectParamDefault(17, 0), 0);
  EXPECT_EQ(g_CharaEffectParamDesc[0].strName, "");
  // The descriptors lie in one flat array, five to a kind, at kind * 5 + parameter. [12 * 5 + 3]
  // is therefore entry 63, parameter 3 of kind 12.
  EXPECT_EQ(g_CharaEffectParamDesc[1 * 5 + 0].strName, "実行時間(1/10s)");
  EXPECT_EQ(g_ScrEffectParamDesc[12 * 5 + 3].nMin, -320);
  // An effect record is N, kind, five parameters, S, its name.
  cCharaEffectInfo e;
  cRecordWriter w;
  e.Save(w);
  EXPECT_EQ(w.Bytes().size(), 4u + 4 + 20 + 4 + 4);
  EXPECT_EQ(e.m_nKind, 1);
}

}  // namespace
