// Item definitions: the 65-byte record, the shot-sheet migration, validation of the item and of its
// commands, inheritance (the commands as deep copies), the reference checks and GetItemData.
#include <gtest/gtest.h>

#include "data/item_data.h"
#include "definition_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;
using dfx::Def;
using dfx::Values;

// The item kind "アイテムの取得" (9): p0 0 the common palette's items, 1 the stage's; p1 the index.
cCommandData GetItemCommand(int nList, int nIndex) {
  // The parameter list is sized by CommandParamCount, the length that validation fits it to, so a
  // load leaves the command unchanged.
  cCommandData c;
  c.m_nSet = 1;
  c.m_nKind = 9;
  c.m_Params.assign(static_cast<std::size_t>(CommandParamCount(1, 9)), 0);
  c.m_Params[0] = nList;
  c.m_Params[1] = nIndex;
  return c;
}

// The item kind 5, "ワープ", with its movement block.
cCommandData WarpCommand(short nDistance) {
  cCommandData c;
  c.m_nSet = 1;
  c.m_nKind = 5;
  c.m_Params.assign(static_cast<std::size_t>(CommandParamCount(1, 5)), 0);
  c.m_pMove = std::make_shared<cEdMove>();
  c.m_pMove->m_nDistance = nDistance;
  return c;
}

// Takes the command by value, so a temporary can be passed straight in; the bytes become child
// records of a Def.
Bytes CommandBytes(cCommandData c) {
  cRecordWriter w;
  c.Save(w);
  return ToBytes(w.Bytes());
}

// Holds values away from a new item's defaults, such as size factor 10 against 1 and popup 0
// against 1, so a member that is skipped on load shows up in the saved bytes. Selector 0 names no
// list, so the index 3 beside it is plain data and nothing is inherited.
Def FullItem() {
  Def d;
  d.name = "薬草";
  d.x = -1;
  d.y = 200;
  d.values = {{"m_nInheritSelector", 0}, {"m_nInheritIndex", 3},  {"m_nCondMode", 1},     {"m_bCondOnce", 1},
              {"m_nReserved1", -300},    {"m_nReserved2", 300},   {"m_nGraphicNumber", 44}, {"m_nGraphicKind", 4},
              {"m_nGraphicPattern", 5},  {"m_nZOrder", 2},        {"m_bTransparent", 1},  {"m_nMarkDisplay", 2},
              {"m_nMarkNumber", 77},     {"m_bPopup", 0},         {"m_nTakeMode", 2},     {"m_nSizeFactor", 10},
              {"m_nSound", 1}};
  d.conds = {{{"m_nKind", 2}, {"m_nIndex", 3}}};
  d.children = {CommandBytes(GetItemCommand(1, 0)), CommandBytes(WarpCommand(7))};
  return d;
}

TEST(ItemData, NewItemIsTheDefaultAndSavesAs65Bytes) {
  RecordGlobalsGuard guard;
  cItemData i;
  EXPECT_EQ(i.m_nGraphicKind, 2);
  EXPECT_EQ(i.m_nZOrder, 6);
  EXPECT_EQ(i.m_nSizeFactor, 1);
  EXPECT_EQ(i.m_bPopup, 1);
  EXPECT_EQ(i.m_nTakeMode, ITEM_TAKE_ONCE);
  EXPECT_EQ(i.m_InheritFlags, cArray<unsigned char>(13, 0));
  const Bytes saved = ToBytes(i.SaveBytes());
  EXPECT_EQ(saved.size(), 4u + 65u);
  // An empty Def must describe the same item as the constructor, so a changed default has to be
  // changed in both places.
  EXPECT_EQ(saved, RecordFile(544, dfx::Item(544, {})));
}

TEST(ItemData, LoadsEveryMemberAndSavesTheSameBytes) {
  RecordGlobalsGuard guard;
  // Guards the fixture itself: if its field table drifts from the 24 bytes of values, the
  // comparisons below would no longer test the intended layout.
  ASSERT_EQ(dfx::FieldBytes(544, dfx::kItemFields), 24u);
  const Bytes body = dfx::Item(544, FullItem());
  cItemData i;
  ASSERT_TRUE(dfx::LoadExact(i, 544, body));
  EXPECT_EQ(i.m_strName, "薬草");
  EXPECT_EQ(i.m_nReserved1, -300);
  EXPECT_EQ(i.m_nTakeMode, 2);
  EXPECT_EQ(i.m_nSound, 1);
  ASSERT_EQ(i.m_Commands.size(), 2u);
  EXPECT_EQ(i.m_Commands[1].Move().m_nDistance, 7);
  EXPECT_EQ(ToBytes(i.SaveBytes()), RecordFile(544, body));

  cItemData copy(i);
  EXPECT_EQ(ToBytes(copy.SaveBytes()), RecordFile(544, body));
}

TEST(ItemData, RefusesEveryCutFile) {
  RecordGlobalsGuard guard;
  // The two versions cover a file that needs migration and a current one; -1 means that no
  // shortened file was accepted.
  for (int v : {218, 544}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(dfx::FirstAcceptedCut<cItemData>(RecordFile(v, dfx::Item(v, FullItem()))), -1);
  }
}

TEST(ItemData, LoadRepairsTheItemAndItsCommands) {
  RecordGlobalsGuard guard;
  struct Case {
    int nVersion;
    Values in;
    Values out;
  };
  // The third column names just the members that loading changes. At version 218 graphic kind 3
  // turns number 5 into 6, while number 119, kind 2 and version 219 are left alone. Size factors
  // below 1 become 1, and sounds outside 0 and 1 become 0.
  const Case cases[] = {
      {218, {{"m_nGraphicKind", 3}, {"m_nGraphicNumber", 5}}, {{"m_nGraphicNumber", 6}}},
      {218, {{"m_nGraphicKind", 3}, {"m_nGraphicNumber", 119}}, {}},
      {218, {{"m_nGraphicKind", 2}, {"m_nGraphicNumber", 5}}, {}},
      {219, {{"m_nGraphicKind", 3}, {"m_nGraphicNumber", 5}}, {}},
      {544, {{"m_nSizeFactor", -1}}, {{"m_nSizeFactor", 1}}},
      {544, {{"m_nSizeFactor", 0}}, {{"m_nSizeFactor", 1}}},
      {544, {{"m_nSound", 1}}, {}},
      {544, {{"m_nSound", 2}}, {{"m_nSound", 0}}},  // beyond the two default sounds
      {544, {{"m_nSound", -1}}, {{"m_nSound", 0}}},
  };
  for (const Case& c : cases) {
    Def d;
    d.values = c.in;
    cItemData i;
    ASSERT_TRUE(dfx::LoadExact(i, c.nVersion, dfx::Item(c.nVersion, d)));
    // The expected record is the input with the repairs laid over it, built at version 544 because
    // saving writes that version whatever was loaded.
    Def expected = d;
    for (const auto& [name, value] : c.out) expected.values[name] = value;
    EXPECT_EQ(ToBytes(i.SaveBytes()), RecordFile(544, dfx::Item(544, expected))) << "v" << c.nVersion;
  }

  // The commands are validated with the item: a stored parameter list is fitted to its kind.
  cCommandData longer = GetItemCommand(0, 1);
  // Five surplus parameters are stored, and loading has to cut them off again.
  longer.m_Params.resize(longer.m_Params.size() + 5, 9);
  Def d;
  d.children = {CommandBytes(longer)};
  cItemData i;
  ASSERT_TRUE(dfx::LoadExact(i, 544, dfx::Item(544, d)));
  ASSERT_EQ(i.m_Commands.size(), 1u);
  EXPECT_EQ(i.m_Commands[0].m_Params.size(), static_cast<std::size_t>(CommandParamCount(1, 9)));
}

// ---- inheritance and references ----

Def SourceItem() {
  Def d = FullItem();
  d.name = "元";
  d.values["m_nInheritIndex"] = 0;
  return d;
}

// Selector 2 and index 1 point at the source item that SetUp puts in the stage list. Each value,
// the conditions and the commands differ from the source's, so every group that is taken, or
// wrongly left, changes the saved bytes.
Def PlacedItem(std::initializer_list<int> flags) {
  Def d;
  d.name = "先";
  d.x = 2;
  d.y = 8;
  d.values = {{"m_nInheritSelector", 2}, {"m_nInheritIndex", 1},  {"m_nCondMode", 0},      {"m_bCondOnce", 0},
              {"m_nReserved1", 1},       {"m_nReserved2", 2},     {"m_nGraphicNumber", 3}, {"m_nGraphicKind", 1},
              {"m_nGraphicPattern", 4},  {"m_nZOrder", 5},        {"m_bTransparent", 0},   {"m_nMarkDisplay", 1},
              {"m_nMarkNumber", 6},      {"m_bPopup", 1},         {"m_nTakeMode", 1},      {"m_nSizeFactor", 3},
              {"m_nSound", 0}};
  d.conds = {{{"m_nKind", 1}}, {{"m_nKind", 3}}};
  d.children = {CommandBytes(WarpCommand(50))};
  d.FlagsSet(kItemInheritGroups, flags);
  return d;
}

class ItemInherit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source sits at index 1, behind a default item, so a reference that wrongly resolves to
    // entry 0 gives defaults and not the source's values.
    ASSERT_TRUE(dfx::LoadKindTable(m_kinds.stage.items, 544, {dfx::Item(544, {}), dfx::Item(544, SourceItem())}));
    m_kinds.palette.items.assign(2, cItemData());
  }
  // Inheritance is resolved during the load, so the saved bytes already hold the values taken from
  // the source.
  Bytes LoadAndSave(const Def& d) {
    cItemData i;
    EXPECT_TRUE(dfx::LoadExact(i, 544, dfx::Item(544, d)));
    return ToBytes(i.SaveBytes());
  }

  RecordGlobalsGuard m_guard;
  dfx::ScopedKindTables m_kinds;
};

TEST_F(ItemInherit, EachFlagTakesExactlyItsGroup) {
  // One flag is set at a time and the whole record compared, which also catches a flag that takes
  // too much. With flag 7 the mark display goes from 1 to 2 and the mark number from 6 to 77, and
  // the rest stays as placed.
  const std::vector<dfx::InheritGroup> groups = {
      {0, {}, true},
      {1, {"m_nCondMode", "m_bCondOnce"}, false, true},
      {2, {"m_nReserved1"}},
      {3, {"m_nReserved2"}},
      {4, {"m_nGraphicKind", "m_nGraphicNumber", "m_nGraphicPattern"}},
      {5, {"m_nZOrder"}},
      {6, {"m_bTransparent"}},
      {7, {"m_nMarkDisplay", "m_nMarkNumber"}},
      {8, {"m_nSizeFactor"}},
      {9, {"m_nTakeMode"}},
      {10, {"m_bPopup"}},
      {11, {"m_nSound"}},
      {12, {}, false, false, true},
  };
  for (const dfx::InheritGroup& g : groups) {
    const Def placed = PlacedItem({g.nFlag});
    EXPECT_EQ(LoadAndSave(placed), RecordFile(544, dfx::Item(544, dfx::Inherited(placed, SourceItem(), g))))
        << "flag " << g.nFlag;
  }
}

TEST_F(ItemInherit, InheritedCommandsAreCopiesOfTheirOwn) {
  cItemData placed;
  ASSERT_TRUE(dfx::LoadExact(placed, 544, dfx::Item(544, PlacedItem({12}))));
  const cItemData& source = m_kinds.stage.items[1];
  ASSERT_EQ(placed.m_Commands.size(), 2u);
  ASSERT_TRUE(placed.m_Commands[1].m_pMove);
  // Different addresses alone would not show that the parameters are separate too, so both are
  // edited below and the source is read again.
  EXPECT_NE(placed.m_Commands[1].m_pMove.get(), source.m_Commands[1].m_pMove.get());

  placed.m_Commands[1].m_pMove->m_nDistance = 99;
  placed.m_Commands[0].m_Params[1] = 42;
  EXPECT_EQ(source.m_Commands[1].Move().m_nDistance, 7);
  EXPECT_EQ(source.m_Commands[0].m_Params[1], 0);
}

// Entries can inherit only from those already read. Entry 1 points ahead to entry 2 and gets a new
// item's kind 2 and size 1, neither the source's 4 and 10 nor its own 1 and 3. Entry 3 points at
// itself and keeps its values in every flagged group.
TEST_F(ItemInherit, ForwardAndSelfReferences) {
  Def forward = PlacedItem({4, 8});
  forward.values["m_nInheritIndex"] = 2;
  Def self = PlacedItem({0, 1, 4, 8, 12});
  self.values["m_nInheritIndex"] = 3;
  cArray<cItemData>& list = m_kinds.stage.items;
  ASSERT_TRUE(dfx::LoadKindTable(list, 544, {dfx::Item(544, {}), dfx::Item(544, forward),
                                             dfx::Item(544, SourceItem()), dfx::Item(544, self)}));
  EXPECT_EQ(list[1].m_nGraphicKind, 2);
  EXPECT_EQ(list[1].m_nGraphicNumber, 0);
  EXPECT_EQ(list[1].m_nSizeFactor, 1);
  EXPECT_EQ(ToBytes(list[3].SaveBytes()), RecordFile(544, dfx::Item(544, self)));
}

TEST_F(ItemInherit, ValidateRefsReachesTheCommands) {
  cItemData i;
  // An index past the end is pulled back to the last entry: 5 and 2 both become 1, as each list
  // holds two items, while a valid 0 stays.
  i.m_Commands = {GetItemCommand(0, 5), GetItemCommand(0, 0), GetItemCommand(1, 2)};
  i.ValidateRefs();
  EXPECT_EQ(i.m_Commands[0].m_Params[1], 1);  // beyond the palette's two items
  EXPECT_EQ(i.m_Commands[1].m_Params[1], 0);
  EXPECT_EQ(i.m_Commands[2].m_Params[1], 1);  // beyond the stage's two items
}

TEST_F(ItemInherit, GetItemDataNamesAnEntryOfTheSelectedList) {
  struct Case {
    int nSelector, nIndex;
    const cItemData* pExpected;
  };
  // Selector 1 is the palette and 2 the stage, unlike a command's parameter, which counts them
  // from 0. Narrowing comes before the range check: 257 is 0x101, whose low byte is 1, and 0x10001
  // keeps 1 in its low 16 bits. An unknown selector or an index outside the list gives null.
  const Case cases[] = {
      {1, 0, &m_kinds.palette.items[0]},
      {1, 1, &m_kinds.palette.items[1]},
      {1, 2, nullptr},
      {1, -1, nullptr},
      {2, 0, &m_kinds.stage.items[0]},
      {2, 1, &m_kinds.stage.items[1]},
      {3, 0, nullptr},
      {0, 0, nullptr},
      {257, 1, &m_kinds.palette.items[1]},    // the selector taken as a byte
      {2, 0x10001, &m_kinds.stage.items[1]},  // the index taken as 16 bits
  };
  for (const Case& c : cases) {
    // Compares addresses, so an equal copy of the entry would not pass.
    EXPECT_EQ(GetItemData(c.nSelector, c.nIndex), c.pExpected) << c.nSelector << " " << c.nIndex;
  }
}

}  // namespace
