// The common palette: the fixed default entries, the completion to two entries per table, the
// dropped inheritance, the exact file, refused files and the program-wide kind lists.
#include <gtest/gtest.h>

#include "data/common_palette.h"
#include "data/stage_data.h"
#include "definition_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;
using dfx::Def;

// SaveBytes puts a four-byte version word in front. An entry inside a palette table has none, so
// it is cut off here.
template <class T>
Bytes Body(T& rec) {
  const Bytes all = ToBytes(rec.SaveBytes());
  return Bytes(all.begin() + 4, all.end());
}

// Takes the expected bytes from a newly constructed record, so the tests follow a change of the
// defaults by themselves.
template <class T>
Bytes DefaultEntry() {
  T rec;
  return Body(rec);
}

// The palette's own record has no fields and no texts; then come the tables in the order blocks,
// charas, items. v goes into the file's version word alone, so the entries passed in must already
// be built for that version.
Bytes PaletteFile(int v, const std::vector<Bytes>& blocks, const std::vector<Bytes>& charas,
                  const std::vector<Bytes>& items) {
  ByteBuilder b;
  b.Fields({}).Texts({}).Raw(dfx::Table(blocks)).Raw(dfx::Table(charas)).Raw(dfx::Table(items));
  return RecordFile(v, b.Data());
}

// An entry that is nothing like the default one: a name, a picture, conditions, inheritance.
Def Unusual(std::size_t nFlags) {
  // nFlags is the number of inheritance flags of the entry's kind: 11 for blocks, 37 for charas
  // and 13 for items. Flags 0 and 1 are set, so the entry asks to inherit.
  Def d;
  d.name = "珍";
  d.values = {{"m_nGraphicNumber", 12}, {"m_nInheritSelector", 1}, {"m_nInheritIndex", 1}};
  d.conds = {{{"m_nKind", 2}, {"m_nValue", 3}}};
  d.FlagsSet(nFlags, {0, 1});
  return d;
}

TEST(CommonPalette, NewPaletteHoldsOneDefaultEntryPerTable) {
  // The constructor makes one entry per table; the second one expected in other tests is added by
  // loading or saving.
  const cCommonPalette pal;
  EXPECT_EQ(pal.m_vBlockKinds.size(), 1u);
  EXPECT_EQ(pal.m_vCharaKinds.size(), 1u);
  EXPECT_EQ(pal.m_vItemKinds.size(), 1u);
}

TEST(CommonPalette, EntryZeroIsTheDefaultAndTablesAreCompletedToTwo) {
  RecordGlobalsGuard guard;
  // File and entries are built for the same version, and the outcome has to be the same for all
  // three.
  for (int v : {167, 218, 544}) {
    SCOPED_TRACE(v);
    const Bytes file = PaletteFile(v, {dfx::Block(v, Unusual(11))}, {dfx::Chara(v, Unusual(37))},
                                   {dfx::Item(v, Unusual(13))});
    cCommonPalette pal;
    std::string damage;
    ASSERT_EQ(pal.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
    ASSERT_EQ(pal.m_vBlockKinds.size(), 2u);
    ASSERT_EQ(pal.m_vCharaKinds.size(), 2u);
    ASSERT_EQ(pal.m_vItemKinds.size(), 2u);
    // Entry 0 keeps only its conditions (below); entry 1 is the added default.
    EXPECT_EQ(pal.m_vBlockKinds[0].m_strName, "");
    EXPECT_EQ(pal.m_vCharaKinds[0].m_nGraphicNumber, 0);
    EXPECT_EQ(pal.m_vItemKinds[0].m_InheritFlags, cArray<unsigned char>(13, 0));
    // Comparing the saved bytes covers every field that an entry writes, not just a few chosen
    // members.
    EXPECT_EQ(Body(pal.m_vBlockKinds[1]), DefaultEntry<cBlockData>());
    EXPECT_EQ(Body(pal.m_vCharaKinds[1]), DefaultEntry<cCharaData>());
    EXPECT_EQ(Body(pal.m_vItemKinds[1]), DefaultEntry<cItemData>());
  }
}

// Entry 0 is cleared, not replaced: its cell, its conditions and its flows stay.
TEST(CommonPalette, EntryZeroKeepsItsCellConditionsAndFlows) {
  RecordGlobalsGuard guard;
  Def d = Unusual(11);
  d.x = 4;
  d.y = 9;
  Def chara = Unusual(37);
  chara.x = 4;
  chara.y = 9;
  chara.children = {dfx::Flow(544, {{"m_nID", 2}}, {{{"m_nKind", 1}, {"m_nValue", 2}}})};
  Def item = Unusual(13);
  item.x = 4;
  item.y = 9;
  const Bytes file = PaletteFile(544, {dfx::Block(544, d)}, {dfx::Chara(544, chara)}, {dfx::Item(544, item)});
  cCommonPalette pal;
  ASSERT_EQ(pal.LoadBytes(file.data(), file.size()), 1);
  // Generic, because the three entry types have these members under the same names. Name and
  // picture must be cleared, while the cell 4, 9 and the one condition survive.
  const auto expectCleared = [](auto& entry) {
    EXPECT_EQ(entry.m_strName, "");
    EXPECT_EQ(entry.m_nGraphicNumber, 0);
    EXPECT_EQ(entry.m_nX, 4);
    EXPECT_EQ(entry.m_nY, 9);
    EXPECT_EQ(entry.m_Conditions.size(), 1u);
  };
  expectCleared(pal.m_vBlockKinds[0]);
  expectCleared(pal.m_vCharaKinds[0]);
  expectCleared(pal.m_vItemKinds[0]);
  EXPECT_EQ(pal.m_vCharaKinds[0].m_Flows.size(), 1u);
}

TEST(CommonPalette, NoEntryKeepsItsInheritanceFlags) {
  RecordGlobalsGuard guard;
  // Entry 0 is plain in each table, since loading clears it anyway; the flags under test sit in
  // the later entries.
  const Bytes file = PaletteFile(544, {dfx::Block(544, {}), dfx::Block(544, Unusual(11))},
                                 {dfx::Chara(544, {}), dfx::Chara(544, Unusual(37)), dfx::Chara(544, Unusual(37))},
                                 {dfx::Item(544, {}), dfx::Item(544, Unusual(13))});
  cCommonPalette pal;
  ASSERT_EQ(pal.LoadBytes(file.data(), file.size()), 1);
  ASSERT_EQ(pal.m_vCharaKinds.size(), 3u);
  EXPECT_EQ(pal.m_vBlockKinds[1].m_InheritFlags, cArray<unsigned char>(11, 0));
  EXPECT_EQ(pal.m_vCharaKinds[2].m_InheritFlags, cArray<unsigned char>(37, 0));
  EXPECT_EQ(pal.m_vItemKinds[1].m_InheritFlags, cArray<unsigned char>(13, 0));
  // Dropping the flags must not clear the entry itself: picture 12 and the condition are still
  // there.
  EXPECT_EQ(pal.m_vCharaKinds[2].m_nGraphicNumber, 12);
  EXPECT_EQ(pal.m_vItemKinds[1].m_Conditions.size(), 1u);
}

TEST(CommonPalette, SavedPaletteIsTheExactFile) {
  RecordGlobalsGuard guard;
  cCommonPalette pal;
  // The block and chara tables are left at the single entry of a new palette, yet the expected
  // file has two in each: saving completes the tables too.
  pal.m_vItemKinds.resize(3);
  pal.m_vItemKinds[2].m_strName = "薬";
  const Bytes saved = ToBytes(pal.SaveBytes());
  const Bytes expected = PaletteFile(544, {DefaultEntry<cBlockData>(), DefaultEntry<cBlockData>()},
                                     {DefaultEntry<cCharaData>(), DefaultEntry<cCharaData>()},
                                     {DefaultEntry<cItemData>(), DefaultEntry<cItemData>(), Body(pal.m_vItemKinds[2])});
  EXPECT_EQ(saved, expected);
  // The first twelve bytes are the version, a field count of 0 and a text count of 0.
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 12), ByteBuilder().I32(544).I32(0).I32(0).Data());
  cCommonPalette again;
  ASSERT_EQ(again.LoadBytes(saved.data(), saved.size()), 1);
  EXPECT_EQ(ToBytes(again.SaveBytes()), saved);
}

TEST(CommonPalette, DamagedFilesAreRefused) {
  RecordGlobalsGuard guard;
  const Bytes whole = PaletteFile(544, {dfx::Block(544, {})}, {dfx::Chara(544, Unusual(37))}, {dfx::Item(544, {})});
  EXPECT_EQ(dfx::FirstAcceptedCut<cCommonPalette>(whole), -1);
  // A table without its default entry.
  const std::vector<Bytes> one = {dfx::Block(544, {})};
  // The other two tables hold a valid entry, so the empty table is what gets the file refused, and
  // the damage text has to mention the default entry.
  const Bytes noBlocks = PaletteFile(544, {}, {dfx::Chara(544, {})}, {dfx::Item(544, {})});
  const Bytes noItems = PaletteFile(544, one, {dfx::Chara(544, {})}, {});
  for (const Bytes* b : {&noBlocks, &noItems}) {
    cCommonPalette pal;
    std::string damage;
    EXPECT_EQ(pal.LoadBytes(b->data(), b->size(), &damage), 0);
    EXPECT_NE(damage.find("default entry"), std::string::npos) << damage;
  }
  // A palette with a field: the palette declares none.
  const Bytes field = RecordFile(544, ByteBuilder().Fields({1}).Texts({}).Data());
  cCommonPalette pal;
  EXPECT_EQ(pal.LoadBytes(field.data(), field.size()), 0);
}

// The program-wide palette and stage are the kind lists that inheritance and references read; a
// palette loaded elsewhere uses its own tables while it loads, then gives the lists back.
TEST(CommonPalette, ProgramWideKindListsAreThePalettesAndTheStages) {
  RecordGlobalsGuard guard;
  // The checks below compare addresses, not contents: the lists have to be these very arrays, so
  // that later changes to them are seen through the references.
  const KINDLISTS& pal = KindRefs().Lists(eKindOwner::CommonPalette);
  const KINDLISTS& stage = KindRefs().Lists(eKindOwner::Stage);
  EXPECT_EQ(pal.pBlocks, &g_CommonPalette.m_vBlockKinds);
  EXPECT_EQ(pal.pCharas, &g_CommonPalette.m_vCharaKinds);
  EXPECT_EQ(pal.pItems, &g_CommonPalette.m_vItemKinds);
  EXPECT_EQ(stage.pBlocks, &g_StageData.m_vBlockKinds);
  EXPECT_EQ(stage.pCharas, &g_StageData.m_vCharaKinds);
  EXPECT_EQ(stage.pItems, &g_StageData.m_vItemKinds);

  // Entry 3 takes its name from entry 2 of the palette being loaded (selector 1), which the
  // program-wide palette, with its one entry, could not give.
  Def named;
  named.name = "source";
  Def heir;
  // Flag 0 asks for the name. Index 2 exists in the local palette with its four blocks, so the
  // name can be found only if the lists point there during the load.
  heir.values = {{"m_nInheritSelector", 1}, {"m_nInheritIndex", 2}};
  heir.FlagsSet(11, {0});
  const Bytes file = PaletteFile(544, {dfx::Block(544, {}), dfx::Block(544, {}), dfx::Block(544, named), dfx::Block(544, heir)},
                                 {dfx::Chara(544, {})}, {dfx::Item(544, {})});
  cCommonPalette local;
  ASSERT_EQ(local.LoadBytes(file.data(), file.size()), 1);
  ASSERT_EQ(local.m_vBlockKinds.size(), 4u);
  EXPECT_EQ(local.m_vBlockKinds[3].m_strName, "source");
  // The flags are dropped after the name has been taken over; in the opposite order entry 3 would
  // stay without a name.
  EXPECT_EQ(local.m_vBlockKinds[3].m_InheritFlags, cArray<unsigned char>(11, 0));
  EXPECT_EQ(KindRefs().Lists(eKindOwner::CommonPalette).pBlocks, &g_CommonPalette.m_vBlockKinds);
}

}  // namespace
