// Block definitions: the 61-byte record, the shot-sheet migration, validation, inheritance from the
// palette and stage kind lists, the item reference and the hit kind of a block-map cell.
#include <gtest/gtest.h>

#include "data/block_data.h"
#include "definition_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;
using dfx::Def;
using dfx::Values;

// The values are picked to show a lost or shortened member: -70000 needs more than 16 bits and a
// sign, and -2 checks the sign of the pattern. Selector 0 switches inheritance off, and the
// picture number is not 0, because validation would otherwise clear the hit kind and the fixed
// mark.
const Values kBlockValues = {
    {"m_nInheritSelector", 0}, {"m_nInheritIndex", 7}, {"m_nCondMode", 1},   {"m_bCondOnce", 1},
    {"m_nGraphicNumber", 300}, {"m_nGraphicKind", 4},  {"m_nGraphicPattern", -2}, {"m_nFront", 1},
    {"m_bHidden", 1},          {"m_nMarkDisplay", 2},  {"m_nMarkNumber", 119}, {"m_nHitKind", 2},
    {"m_nPassTeam", 6},        {"m_nFloorEffect", 3},  {"m_nEffectValue", -70000}, {"m_nItemSelector", 2},
    {"m_nItemIndex", 1000},    {"m_bFixed", 1},
};

// Adds what the value table does not hold: the name, the position and two conditions that set
// different members.
Def FullBlock() {
  Def d;
  d.values = kBlockValues;
  d.name = "岩ブロック";
  d.x = 12;
  d.y = -3;
  d.conds = {{{"m_nKind", 1}, {"m_nValue", 4}}, {{"m_nKind", 7}, {"m_nShape", 6}}};
  return d;
}

TEST(BlockData, NewBlockIsTheDefaultAndSavesAs61Bytes) {
  RecordGlobalsGuard guard;
  cBlockData b;
  EXPECT_EQ(b.m_nHitKind, BLOCK_HIT_SOLID);
  // -1 is the default, with which the teams from 0 up are all stopped by the block.
  EXPECT_EQ(b.m_nPassTeam, -1);
  EXPECT_EQ(b.m_InheritFlags, cArray<unsigned char>(11, 0));
  // Saving validates: a block without a picture does not hit.
  const Bytes saved = ToBytes(b.SaveBytes());
  // Four bytes stand in front of the 61-byte record.
  EXPECT_EQ(saved.size(), 4u + 61u);
  Def empty;
  // The new block is solid in memory, but it has no picture, so the save writes hit kind 0.
  empty.values = {{"m_nHitKind", 0}};
  EXPECT_EQ(saved, RecordFile(544, dfx::Block(544, empty)));
}

TEST(BlockData, LoadsEveryMemberAndSavesTheSameBytes) {
  RecordGlobalsGuard guard;
  const Bytes body = dfx::Block(544, FullBlock());
  cBlockData b;
  ASSERT_TRUE(dfx::LoadExact(b, 544, body));
  EXPECT_EQ(b.m_strName, "岩ブロック");
  EXPECT_EQ(b.m_nX, 12);
  EXPECT_EQ(b.m_nY, -3);
  EXPECT_EQ(b.m_nPassTeam, 6);
  EXPECT_EQ(b.m_nEffectValue, -70000);
  // Loading does not fit the item reference into its list; ValidateRefs does that as a separate
  // step.
  EXPECT_EQ(b.m_nItemIndex, 1000);
  EXPECT_EQ(b.m_nInheritIndex, 7);  // selector 0: the index is left as it is
  ASSERT_EQ(b.m_Conditions.size(), 2u);
  EXPECT_EQ(b.m_Conditions[1].m_nShape, 6);
  EXPECT_EQ(ToBytes(b.SaveBytes()), RecordFile(544, body));

  cBlockData copy;
  // The assigned copy and the map cell made from the block must carry all the saved members, so
  // both are checked through their bytes.
  copy = b;
  EXPECT_EQ(ToBytes(copy.SaveBytes()), RecordFile(544, body));
  cBlockCell cell(b);
  EXPECT_EQ(ToBytes(cell.SaveBytes()), RecordFile(544, body));
}

TEST(BlockData, EmptyBlockNeitherHitsNorIsFixed) {
  RecordGlobalsGuard guard;
  Def d;
  // Asks for a solid, fixed block without a picture, which the load must not accept as it stands.
  d.values = {{"m_nGraphicNumber", 0}, {"m_nHitKind", 1}, {"m_bFixed", 1}};
  cBlockData b;
  ASSERT_TRUE(dfx::LoadExact(b, 544, dfx::Block(544, d)));
  EXPECT_EQ(b.m_nHitKind, 0);
  EXPECT_EQ(b.m_bFixed, 0);

  b.m_nHitKind = 1;  // changed after the load: the save repairs it again
  // What the save should write: the hit kind put back to 0 by the validation that runs before
  // writing.
  d.values = {{"m_nGraphicNumber", 0}, {"m_nHitKind", 0}, {"m_bFixed", 0}};
  EXPECT_EQ(ToBytes(b.SaveBytes()), RecordFile(544, dfx::Block(544, d)));
}

TEST(BlockData, ShotPicturesMoveUpOneBeforeVersion219) {
  RecordGlobalsGuard guard;
  struct Case {
    int nVersion, nKind, nNumber, nExpected;
  };
  // Only picture kind 3 in files before 219 moves: 7 becomes 8 and 118 becomes 119. 119 is the
  // last picture and stays, so the number does not run past the sheet. The other kinds and version
  // 219 are left alone.
  const Case cases[] = {
      {218, 3, 7, 8}, {218, 3, 118, 119}, {218, 3, 119, 119}, {100, 3, 0, 1},
      {218, 0, 7, 7}, {218, 2, 7, 7},     {219, 3, 7, 7},
  };
  for (const Case& c : cases) {
    Def d;
    d.values = {{"m_nGraphicKind", c.nKind}, {"m_nGraphicNumber", c.nNumber}};
    cBlockData b;
    ASSERT_TRUE(dfx::LoadExact(b, c.nVersion, dfx::Block(c.nVersion, d)));
    EXPECT_EQ(b.m_nGraphicNumber, c.nExpected) << "v" << c.nVersion << " kind " << c.nKind << " number " << c.nNumber;
  }
}

TEST(BlockData, KeepsAnyNumberOfFlags) {
  RecordGlobalsGuard guard;
  // Less than, exactly and more than the 11 groups. The count is kept as it was in the file,
  // neither padded nor cut.
  for (std::size_t n : {0u, 3u, 11u, 14u}) {
    Def d;
    d.Flags(std::vector<int>(n, 1));
    const Bytes body = dfx::Block(544, d);
    cBlockData b;
    ASSERT_TRUE(dfx::LoadExact(b, 544, body));
    EXPECT_EQ(b.m_InheritFlags.size(), n);
    Def saved = d;
    // The block has no picture, so its hit kind comes back as 0, and the expected record must say
    // so.
    saved.values["m_nHitKind"] = 0;
    EXPECT_EQ(ToBytes(b.SaveBytes()), RecordFile(544, dfx::Block(544, saved))) << n << " flags";
  }
}

TEST(BlockData, RefusesEveryCutFile) {
  RecordGlobalsGuard guard;
  // One version on either side of the shot-sheet change at 219.
  for (int v : {218, 544}) {
    SCOPED_TRACE(v);
    // -1 means that no shortened form of the file was accepted.
    EXPECT_EQ(dfx::FirstAcceptedCut<cBlockData>(RecordFile(v, dfx::Block(v, FullBlock()))), -1);
  }
}

// ---- inheritance ----

// A kind in the stage list that every group can be told apart from.
Def SourceBlock() {
  Def d;
  d.name = "元";
  // Each value differs from the one in PlacedBlock, so a group that was taken, or wrongly left,
  // shows in the bytes. The picture number is not 0 in either block, or validation would clear the
  // hit kind and the fixed mark.
  d.values = {{"m_nCondMode", 1},     {"m_bCondOnce", 1},    {"m_nGraphicNumber", 5}, {"m_nGraphicKind", 1},
              {"m_nGraphicPattern", 7}, {"m_nFront", 1},     {"m_bHidden", 1},        {"m_nMarkDisplay", 2},
              {"m_nMarkNumber", 30},  {"m_nHitKind", 2},     {"m_nPassTeam", 3},      {"m_nFloorEffect", 4},
              {"m_nEffectValue", -9}, {"m_nItemSelector", 1}, {"m_nItemIndex", 1},    {"m_bFixed", 1}};
  d.conds = {{{"m_nKind", 3}, {"m_nIndex", 9}}};
  return d;
}

// A placed block that inherits from stage kind 1, with other values in every group.
Def PlacedBlock(std::initializer_list<int> flags) {
  Def d;
  d.name = "先";
  // The position belongs to no group, so it must stay even when all flags are set.
  d.x = 4;
  d.y = 5;
  // Selector 2 means the stage list and 1 the palette list; index 1 is where the fixture puts
  // SourceBlock.
  d.values = {{"m_nInheritSelector", 2}, {"m_nInheritIndex", 1}, {"m_nCondMode", 0},      {"m_bCondOnce", 0},
              {"m_nGraphicNumber", 9},   {"m_nGraphicKind", 4},  {"m_nGraphicPattern", 2}, {"m_nFront", 0},
              {"m_bHidden", 0},          {"m_nMarkDisplay", 1},  {"m_nMarkNumber", 12},   {"m_nHitKind", 1},
              {"m_nPassTeam", 5},        {"m_nFloorEffect", 1},  {"m_nEffectValue", 40},  {"m_nItemSelector", 2},
              {"m_nItemIndex", 3},       {"m_bFixed", 0}};
  d.conds = {{{"m_nKind", 2}}, {{"m_nKind", 2}, {"m_nValue", 1}}};
  // The list names the groups to inherit, so {2, 6} sets the flags of the picture and the hit
  // kind.
  d.FlagsSet(kBlockInheritGroups, flags);
  return d;
}

class BlockInherit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entry 0 is an empty block, because index 0 means no source; the source is entry 1.
    ASSERT_TRUE(dfx::LoadKindTable(m_kinds.stage.blocks, 544,
                                   {dfx::Block(544, {}), dfx::Block(544, SourceBlock())}));
    // Five entries, so 4 is the last palette index that exists and 5 the first that does not.
    m_kinds.palette.blocks.assign(5, cBlockData());
  }
  // Loads d; the bytes a save then writes.
  Bytes LoadAndSave(const Def& d) {
    cBlockData b;
    EXPECT_TRUE(dfx::LoadExact(b, 544, dfx::Block(544, d)));
    return ToBytes(b.SaveBytes());
  }

  // Declared before the kind tables and therefore destroyed after them.
  RecordGlobalsGuard m_guard;
  dfx::ScopedKindTables m_kinds;
};

TEST_F(BlockInherit, EachFlagTakesExactlyItsGroup) {
  // The flag number, the members it brings and two marks: the first for the name, the second for
  // the list of conditions.
  const std::vector<dfx::InheritGroup> groups = {
      {0, {}, true},
      {1, {"m_nCondMode", "m_bCondOnce"}, false, true},
      {2, {"m_nGraphicKind", "m_nGraphicNumber", "m_nGraphicPattern"}},
      {3, {"m_nFront"}},
      {4, {"m_bHidden"}},
      {5, {"m_nMarkDisplay", "m_nMarkNumber"}},
      {6, {"m_nHitKind"}},
      {7, {"m_nPassTeam"}},
      {8, {"m_nFloorEffect", "m_nEffectValue"}},
      {9, {"m_nItemSelector", "m_nItemIndex"}},
      {10, {"m_bFixed"}},
  };
  for (const dfx::InheritGroup& g : groups) {
    // One flag at a time, compared over the whole record. Flag 5, for example, must bring mark
    // display 2 and mark number 30 and leave all the rest as placed.
    const Def placed = PlacedBlock({g.nFlag});
    EXPECT_EQ(LoadAndSave(placed), RecordFile(544, dfx::Block(544, dfx::Inherited(placed, SourceBlock(), g))))
        << "flag " << g.nFlag;
  }
}

TEST_F(BlockInherit, PictureAndHitKeepTheRest) {
  cBlockData b;
  ASSERT_TRUE(dfx::LoadExact(b, 544, dfx::Block(544, PlacedBlock({2, 6}))));
  // These three come from the source through flags 2 and 6. The values checked below belong to
  // groups whose flag is off, or to no group.
  EXPECT_EQ(b.m_nGraphicNumber, 5);
  EXPECT_EQ(b.m_nGraphicKind, 1);
  EXPECT_EQ(b.m_nHitKind, 2);
  EXPECT_EQ(b.m_strName, "先");
  EXPECT_EQ(b.m_nMarkNumber, 12);
  EXPECT_EQ(b.m_nEffectValue, 40);
  EXPECT_EQ(b.m_nInheritSelector, 2);
  EXPECT_EQ(b.m_nX, 4);
}

TEST_F(BlockInherit, NothingIsTakenWithoutASourceInTheList) {
  struct Case {
    const char* szWhat;
    int nSelector, nIndex;
    int nSelectorAfter, nIndexAfter;
  };
  // Index 0 and selector 0 mean that there is no source, and both numbers stay. An index outside
  // its list sets the selector to 0 during the load but leaves the index, so {1, 5} becomes {0,
  // 5}.
  const Case cases[] = {
      {"index 0", 2, 0, 2, 0},
      {"selector 0", 0, 1, 0, 1},
      {"index at the palette list's length", 1, 5, 0, 5},
      {"index beyond the stage list", 2, 2, 0, 2},
      {"negative index", 2, -1, 0, -1},
  };
  for (const Case& c : cases) {
    // All flags are set, so anything taken by mistake would show in the saved bytes.
    Def placed = PlacedBlock({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    placed.values["m_nInheritSelector"] = c.nSelector;
    placed.values["m_nInheritIndex"] = c.nIndex;
    cBlockData b;
    ASSERT_TRUE(dfx::LoadExact(b, 544, dfx::Block(544, placed)));
    EXPECT_EQ(b.m_nInheritSelector, c.nSelectorAfter) << c.szWhat;
    EXPECT_EQ(b.m_nInheritIndex, c.nIndexAfter) << c.szWhat;
    Def expected = placed;
    expected.values["m_nInheritSelector"] = c.nSelectorAfter;
    expected.values["m_nInheritIndex"] = c.nIndexAfter;
    // The save validates again, but with selector 0 it does not look at the index, so the 5 or -1
    // is written as it is.
    EXPECT_EQ(ToBytes(b.SaveBytes()), RecordFile(544, dfx::Block(544, expected))) << c.szWhat;
  }
}

TEST_F(BlockInherit, AForwardReferenceInTheSameListTakesTheClearedEntry) {
  Def kind1 = PlacedBlock({2, 6});
  // Points to an entry behind its own. Entries are read from the front, so entry 2 still holds its
  // cleared values when entry 1 inherits from it.
  kind1.values["m_nInheritIndex"] = 2;
  cArray<cBlockData>& list = m_kinds.stage.blocks;
  ASSERT_TRUE(dfx::LoadKindTable(list, 544, {dfx::Block(544, {}), dfx::Block(544, kind1),
                                             dfx::Block(544, SourceBlock())}));
  // The picture of the cleared entry, not the 5 that entry 2 has after its own turn.
  EXPECT_EQ(list[1].m_nGraphicNumber, 0);
  EXPECT_EQ(list[1].m_nHitKind, 0);  // the cleared entry's 1, then no picture: 0
  EXPECT_EQ(list[1].m_strName, "先");
  EXPECT_EQ(list[2].m_nGraphicNumber, 5);
}

TEST_F(BlockInherit, ChainsResolveFromTheFrontOfTheList) {
  // Kind 2 must find kind 1 already resolved, which works because kind 1 stands before it in the
  // list.
  Def kind2 = PlacedBlock({0, 2});  // name and picture from stage kind 1
  // Stage kind 1: its name from common kind 3.
  Def kind1 = SourceBlock();
  kind1.values["m_nInheritSelector"] = 1;
  kind1.values["m_nInheritIndex"] = 3;
  kind1.FlagsSet(kBlockInheritGroups, {0});
  // Set before the load, since the values are copied while the records are read.
  m_kinds.palette.blocks[3].m_strName = "共通";
  cArray<cBlockData>& list = m_kinds.stage.blocks;
  ASSERT_TRUE(dfx::LoadKindTable(list, 544, {dfx::Block(544, {}), dfx::Block(544, kind1), dfx::Block(544, kind2)}));
  EXPECT_EQ(list[1].m_strName, "共通");
  // The name has come through two steps: palette kind 3 to stage kind 1, then stage kind 1 to this
  // one.
  EXPECT_EQ(list[2].m_strName, "共通");
  // Kind 1 inherits only its name, so the picture it hands on is its own 5.
  EXPECT_EQ(list[2].m_nGraphicNumber, 5);
}

TEST_F(BlockInherit, ARecordThatIsItsOwnSourceStaysAsItIs) {
  // Stage kind 1 naming itself, and a selector outside 0 to 2 (the record is its own source).
  Def self = PlacedBlock({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  cArray<cBlockData>& list = m_kinds.stage.blocks;
  // Entry 1 of the stage list names stage index 1, which is itself. Copying its groups onto itself
  // must not lose anything, such as its two conditions.
  ASSERT_TRUE(dfx::LoadKindTable(list, 544, {dfx::Block(544, {}), dfx::Block(544, self)}));
  EXPECT_EQ(ToBytes(list[1].SaveBytes()), RecordFile(544, dfx::Block(544, self)));

  Def other = PlacedBlock({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // No list belongs to selector 3. It is not cleared either, and goes back to the file as 3.
  other.values["m_nInheritSelector"] = 3;
  EXPECT_EQ(LoadAndSave(other), RecordFile(544, dfx::Block(544, other)));
}

TEST_F(BlockInherit, FlagsBeyondTheGroupsSelectNothingAndMissingFlagsInheritNothing) {
  Def longer = PlacedBlock({});
  longer.Flags(std::vector<int>(14, 0));
  // The last group is 10, so flags 11 and 13 select nothing, yet all 14 flags are saved.
  longer.flags[11] = longer.flags[13] = 1;
  EXPECT_EQ(LoadAndSave(longer), RecordFile(544, dfx::Block(544, longer)));

  Def shorter = PlacedBlock({});
  // Only the picture's flag is set; the groups from 3 on have no flag and count as not inherited.
  shorter.Flags({0, 0, 1});
  EXPECT_EQ(LoadAndSave(shorter),
            RecordFile(544, dfx::Block(544, dfx::Inherited(shorter, SourceBlock(),
                                                           {2, {"m_nGraphicKind", "m_nGraphicNumber", "m_nGraphicPattern"}}))));
}

TEST_F(BlockInherit, ValidateClearsAReferenceOutsideItsList) {
  struct Case {
    int nSelector, nIndex, nSelectorAfter, nIndexAfter;
  };
  // With five palette and two stage entries, {1, 4} and {2, 1} are the last that fit. Unlike the
  // load, Validate clears the index together with the selector, so {1, 5} becomes {0, 0}. A
  // selector of 3 has no list to check against and stays.
  const Case cases[] = {{1, 4, 1, 4}, {1, 5, 0, 0}, {2, 1, 2, 1}, {2, 2, 0, 0}, {2, -1, 0, 0}, {3, 9, 3, 9}};
  for (const Case& c : cases) {
    cBlockData b;
    b.m_nInheritSelector = static_cast<signed char>(c.nSelector);
    b.m_nInheritIndex = static_cast<short>(c.nIndex);
    b.Validate();
    EXPECT_EQ(b.m_nInheritSelector, c.nSelectorAfter) << c.nSelector << " " << c.nIndex;
    EXPECT_EQ(b.m_nInheritIndex, c.nIndexAfter) << c.nSelector << " " << c.nIndex;
  }
}

TEST_F(BlockInherit, ValidateRefsFitsTheItemReferenceIntoItsList) {
  // Three palette and two stage items, so {1, 2} fits and {1, 3} is cleared to {0, 0}.
  m_kinds.palette.items.assign(3, cItemData());
  m_kinds.stage.items.assign(2, cItemData());
  struct Case {
    int nSelector, nIndex, nSelectorAfter, nIndexAfter;
  };
  // Selectors 0 and 3 name no list, so their index 9 is left alone.
  const Case cases[] = {
      {1, 2, 1, 2}, {1, 3, 0, 0}, {2, 1, 2, 1}, {2, 2, 0, 0}, {2, -1, 0, 0}, {0, 9, 0, 9}, {3, 9, 3, 9},
  };
  for (const Case& c : cases) {
    cBlockData b;
    b.m_nItemSelector = static_cast<signed char>(c.nSelector);
    b.m_nItemIndex = static_cast<short>(c.nIndex);
    b.ValidateRefs();
    EXPECT_EQ(b.m_nItemSelector, c.nSelectorAfter) << c.nSelector << " " << c.nIndex;
    EXPECT_EQ(b.m_nItemIndex, c.nIndexAfter) << c.nSelector << " " << c.nIndex;
  }
}

// ---- block-map cells ----

int g_nChecks = 0;
bool g_bConditionsHold = false;
class cCountingQueries : public cStageQueries {
 public:
  // Gives the answer the test has set and counts the calls, so a test can also see that it was not
  // asked.
  bool CheckBlockConditions(cBlockCell&) override {
    ++g_nChecks;
    return g_bConditionsHold;
  }
};
cCountingQueries g_CountingQueries;

class BlockCellTest : public ::testing::Test {
 protected:
  // The counter and the answer are globals shared by the tests, so each test starts them afresh.
  void SetUp() override {
    g_nChecks = 0;
    g_bConditionsHold = false;
  }
  // Takes the counting object out again, so later tests do not go on asking it.
  void TearDown() override { StageQueries().Install(nullptr); }
};

TEST_F(BlockCellTest, ThePassTeamGoesThroughWhateverTheHitKind) {
  struct Case {
    int nPassTeam, nHitKind, nTeam, nExpected;
  };
  // A team equal to the pass team gets 0 even from a block with hit kind 2, while team 4 gets that
  // 2. The comparison is a plain one: team -1 equals the default pass team of -1 and goes through
  // as well.
  const Case cases[] = {
      {3, 2, 3, 0}, {3, 1, 3, 0}, {3, 2, 4, 2}, {-1, 2, 7, 2}, {-1, 1, 0, 1}, {-1, 1, -1, 0}, {0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    cBlockCell cell;
    cell.m_nPassTeam = static_cast<signed char>(c.nPassTeam);
    cell.m_nHitKind = static_cast<unsigned char>(c.nHitKind);
    EXPECT_EQ(cell.GetHitKind(c.nTeam), c.nExpected) << c.nPassTeam << " " << c.nHitKind << " " << c.nTeam;
  }
}

TEST_F(BlockCellTest, ConditionsAreAskedOnlyOfCellsThatHaveThem) {
  StageQueries().Install(&g_CountingQueries);
  cBlockCell plain;
  plain.m_nHitKind = 1;
  EXPECT_EQ(plain.GetHitKind(0), 1);
  // A cell without conditions gives its hit kind without asking the stage.
  EXPECT_EQ(g_nChecks, 0);

  cBlockCell conditional = plain;
  // One default condition is enough to make the cell ask; what it says does not matter, since the
  // counting object does not look at it.
  conditional.m_Conditions.resize(1);
  EXPECT_EQ(conditional.GetHitKind(0), 0);
  g_bConditionsHold = true;
  EXPECT_EQ(conditional.GetHitKind(0), 1);
  // Two calls, two checks: the answer is not kept, so a cell follows its conditions as they
  // change.
  EXPECT_EQ(g_nChecks, 2);

  StageQueries().Install(nullptr);  // no stage-play scene: the cell is not there
  // The stored answer is still true, so this 0 comes from having nobody to ask.
  EXPECT_EQ(conditional.GetHitKind(0), 0);
}

TEST(BlockMark, CellsRunDownAColumnOfFifteen) {
  struct Case {
    int n, sx, sy;
  };
  // sx is n / 15 * 32 and sy is n % 15 * 32. For 119 that is 7 * 32 = 224 and 14 * 32 = 448, while
  // 15 is the first cell of the second column.
  for (const Case& c : {Case{0, 0, 0}, Case{14, 0, 448}, Case{15, 32, 0}, Case{16, 32, 32}, Case{119, 224, 448}}) {
    // -1 is no possible origin, so a coordinate that was not written would show.
    int sx = -1, sy = -1;
    GetMarkCellOrigin(c.n, sx, sy);
    EXPECT_EQ(sx, c.sx) << c.n;
    EXPECT_EQ(sy, c.sy) << c.n;
  }
}

}  // namespace
