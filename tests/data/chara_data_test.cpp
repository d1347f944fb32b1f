// Character definitions: the 151-byte record, the layouts and migrations of older versions (the
// inserted inherit flags among them), validation, flows, inheritance and the placement offsets.
#include <gtest/gtest.h>

#include "base/main_window.h"
#include "data/chara_data.h"
#include "data/database.h"
#include "data/system_data.h"
#include "definition_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;
using dfx::Def;
using dfx::Values;

// A flow that survives validation: it has a condition.
Bytes KeptFlow(int nId, int nRemove = 0) {
  // The id doubles as the condition's value, so flows with different ids also differ inside.
  // nRemove sets the mark that MarkedFlowsAreDroppedOutsideTestPlayUnlessTheProjectKeepsThem looks
  // at.
  return dfx::Flow(544, {{"m_nID", nId}, {"m_bRemove", nRemove}}, {{{"m_nKind", 1}, {"m_nValue", nId}}});
}

// Every member away from its default, each inside the default database's tables.
Def FullChara() {
  Def d;
  d.name = "勇者";
  d.x = 3;
  d.y = 40;
  d.carried = -1;
  // Selector 0 means that nothing is inherited, although the index is 2; otherwise the load could
  // not give the same bytes back. Several numbers need their full width: 123456, 70000 and 1 << 20
  // do not fit in 16 bits, 300 and 1200 not in 8, so a member read too narrow changes the saved
  // file.
  d.values = {
      {"m_nInheritSelector", 0}, {"m_nInheritIndex", 2},   {"m_nCondMode", 1},         {"m_bCondOnce", 1},
      {"m_nFacing", 1},          {"m_nExtraMembers", 4},   {"m_nMemberOffsetX", -8},   {"m_nMemberStepX", 16},
      {"m_nMemberOffsetY", 300}, {"m_nMemberStepY", -2},   {"m_bMirrorX", 1},          {"m_bMirrorY", 1},
      {"m_nGraphicNumber", 1200}, {"m_nGraphicKind", 2},   {"m_nGraphicPattern", 9},   {"m_nAnimeSet", 0},
      {"m_nZOrder", 7},          {"m_bTransparent", 1},    {"m_nStartEffect", 1},      {"m_nStartEffectMode", 1},
      {"m_bStartEffectLoop", 0}, {"m_nDeathEffect", 1},    {"m_nDeathEffectMode", 1},  {"m_nMarkDisplay", 2},
      {"m_nMarkNumber", 110},    {"m_nFaction", 0},        {"m_nInputPlayer", 0},      {"m_nTeam", 7},
      {"m_nCharaID", 99},        {"m_nFlying", 3},         {"m_bFixedFacing", 0},      {"m_nInvincible", 2},
      {"m_nInvincibleColor", 5}, {"m_bBlockChara", 1},     {"m_nSizeFactor", 10},      {"m_bSyncAutoScroll", 1},
      {"m_nSightShape", 4},      {"m_nSightRange", 40},    {"m_nMaxHP", 123456},       {"m_nMaxSP", -5},
      {"m_nStopFactor", 200},    {"m_nBodyBox", 3},        {"m_nContactPower", 70000}, {"m_nContactImpact", -20},
      {"m_nContactHitEffect", 1}, {"m_nDefence", 1 << 20}, {"m_nImpactResist", 20},    {"m_nScore", -99999},
      {"m_nReserved", 0},        {"m_bGroup", 1},          {"m_nGroupNumber", 512},    {"m_nActiveRange", 3},
      {"m_nActiveMode", 2},
  };
  d.conds = {{{"m_nKind", 7}, {"m_nValue", 3}}};
  // Two flows, so that their order and the start of the second one are checked as well.
  d.children = {KeptFlow(1), KeptFlow(2)};
  return d;
}

TEST(CharaData, NewCharacterIsTheDefaultAndSavesAs151Bytes) {
  RecordGlobalsGuard guard;
  cCharaData c;
  EXPECT_EQ(c.m_nFaction, 1);
  EXPECT_EQ(c.m_nTeam, 1);
  EXPECT_EQ(c.m_nZOrder, 3);
  EXPECT_EQ(c.m_nMaxHP, 10);
  EXPECT_EQ(c.m_nStopFactor, 10);
  EXPECT_EQ(c.m_nGraphicKind, 1);
  EXPECT_EQ(c.m_bFixedFacing, 1);
  EXPECT_EQ(c.m_nReserved, 1);
  // One flag for each of the 37 groups, numbered 0 to 36 in EachFlagTakesExactlyItsGroup, all off
  // in a new record.
  EXPECT_EQ(c.m_InheritFlags, cArray<unsigned char>(37, 0));
  const Bytes saved = ToBytes(c.SaveBytes());
  EXPECT_EQ(saved.size(), 4u + 151u);
  // An empty Def has to give the same bytes as a new record. Later tests set only a few members
  // and rely on the fixture's defaults for the others.
  EXPECT_EQ(saved, RecordFile(544, dfx::Chara(544, {})));
}

TEST(CharaData, LoadsEveryMemberAndSavesTheSameBytes) {
  RecordGlobalsGuard guard;
  const Bytes body = dfx::Chara(544, FullChara());
  // Checks the fixture's own field list first: if its widths were wrong, the byte comparisons
  // below would blame the record.
  ASSERT_EQ(dfx::FieldBytes(544, dfx::kCharaFields), 82u);
  cCharaData c;
  ASSERT_TRUE(dfx::LoadExact(c, 544, body));
  EXPECT_EQ(c.m_strName, "勇者");
  EXPECT_EQ(c.m_nCarriedItem, -1);
  EXPECT_EQ(c.m_nMaxHP, 123456);
  EXPECT_EQ(c.m_nDefence, 1 << 20);
  EXPECT_EQ(c.m_nGroupNumber, 512);
  EXPECT_EQ(c.m_nActiveMode, 2);
  ASSERT_EQ(c.m_Flows.size(), 2u);
  EXPECT_EQ(c.m_Flows[1].m_nID, 2);
  EXPECT_EQ(ToBytes(c.SaveBytes()), RecordFile(544, body));

  // Copy construction and assignment can go wrong separately, so each is saved and compared whole,
  // with the name, the condition and both flows.
  cCharaData copy(c);
  cCharaData assigned;
  assigned = c;
  EXPECT_EQ(ToBytes(copy.SaveBytes()), RecordFile(544, body));
  EXPECT_EQ(ToBytes(assigned.SaveBytes()), RecordFile(544, body));
}

TEST(CharaData, RefusesEveryCutFile) {
  RecordGlobalsGuard guard;
  // The oldest and the newest layout used in these tests. The expected -1 means that no shortened
  // copy of the file was accepted.
  for (int v : {167, 544}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(dfx::FirstAcceptedCut<cCharaData>(RecordFile(v, dfx::Chara(v, FullChara()))), -1);
  }
}

// ---- older versions ----

struct VersionCase {
  // The version to load and the field count its layout must have; the remaining numbers are the
  // member values expected after the load.
  int nVersion;
  int nFields;
  int nDefence, nEffectMode, nBodyBox, nSync, nColor, nGraphic;
};

class CharaVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CharaVersion, ReadsItsMembersAndSetsThoseItLacks) {
  RecordGlobalsGuard guard;
  const VersionCase& vc = GetParam();
  Def d;
  // The same input goes to every version. Where the older layout has no place for a member, the
  // value given here is not in the file and the expected column shows what the load sets instead.
  d.values = {{"m_nDefence", 50},       {"m_nStartEffectMode", 1}, {"m_nDeathEffectMode", 1},
              {"m_nBodyBox", 2},        {"m_bSyncAutoScroll", 1},  {"m_nInvincibleColor", 4},
              {"m_nGraphicKind", 3},    {"m_nGraphicNumber", 5}};
  const Bytes body = dfx::Chara(vc.nVersion, d);
  // The body begins with the field count, lowest byte first. The counts run from 47 to 53, so the
  // first byte holds the whole number.
  ASSERT_EQ(body[0], vc.nFields);

  // The record held other values before the load (the stage loaded before, say).
  cCharaData c;
  // These values must not shine through when the file lacks the member: at version 167 the defence
  // goes from 77 to 0, the body box from 3 to 0 and the colour from 6 to 1.
  c.m_nDefence = 77;
  c.m_nStartEffectMode = c.m_nDeathEffectMode = 1;
  c.m_nBodyBox = 3;
  c.m_bSyncAutoScroll = 1;
  c.m_nInvincibleColor = 6;
  ASSERT_TRUE(dfx::LoadExact(c, vc.nVersion, body));
  EXPECT_EQ(c.m_nDefence, vc.nDefence);
  EXPECT_EQ(c.m_nStartEffectMode, vc.nEffectMode);
  EXPECT_EQ(c.m_nDeathEffectMode, vc.nEffectMode);
  EXPECT_EQ(c.m_nBodyBox, vc.nBodyBox);
  EXPECT_EQ(c.m_bSyncAutoScroll, vc.nSync);
  EXPECT_EQ(c.m_nInvincibleColor, vc.nColor);
  EXPECT_EQ(c.m_nGraphicNumber, vc.nGraphic);
  // A record is saved in the current layout whatever version it was loaded from, so the size does
  // not vary with the case.
  EXPECT_EQ(c.SaveBytes().size(), 4u + 151u);
}

// Each pair of neighbouring versions stands on the two sides of one change. Most changes add
// members: defence at 168, both effect modes at 196, body box at 201, sync at 210, colour at 285.
// At 206 and 219 the field count stays the same and the meaning of a stored value changes: body
// box 2 is read as 3 up to 205, and graphic 5 of kind 3 as 6 up to 218. A new format change needs
// such a pair too.
INSTANTIATE_TEST_SUITE_P(Boundaries, CharaVersion,
                         ::testing::Values(
                             // version, fields, defence, effect modes, body box, sync, colour, graphic
                             VersionCase{167, 47, 0, 0, 0, 0, 1, 6}, VersionCase{168, 48, 50, 0, 0, 0, 1, 6},
                             VersionCase{195, 48, 50, 0, 0, 0, 1, 6}, VersionCase{196, 50, 50, 1, 0, 0, 1, 6},
                             VersionCase{200, 50, 50, 1, 0, 0, 1, 6}, VersionCase{201, 51, 50, 1, 3, 0, 1, 6},
                             VersionCase{205, 51, 50, 1, 3, 0, 1, 6}, VersionCase{206, 51, 50, 1, 2, 0, 1, 6},
                             VersionCase{209, 51, 50, 1, 2, 0, 1, 6}, VersionCase{210, 52, 50, 1, 2, 1, 1, 6},
                             VersionCase{218, 52, 50, 1, 2, 1, 1, 6}, VersionCase{219, 52, 50, 1, 2, 1, 1, 5},
                             VersionCase{284, 52, 50, 1, 2, 1, 1, 5}, VersionCase{285, 53, 50, 1, 2, 1, 4, 5},
                             VersionCase{544, 53, 50, 1, 2, 1, 4, 5}));

TEST(CharaData, BodyBoxAndShotPictureMigrationsAtTheirEdges) {
  RecordGlobalsGuard guard;
  struct Case {
    int nVersion;
    Values in;
    const char* szMember;
    int nExpected;
  };
  // Up to 205 only body box 2 is turned into 3, and 1 stays. Up to 218 a graphic of kind 3 moves
  // up by one, 0 to 1, but 119 stays 119. The last case has kind 1 and shows that other kinds keep
  // their number.
  const Case cases[] = {
      {205, {{"m_nBodyBox", 1}}, "body box", 1},
      {205, {{"m_nBodyBox", 2}}, "body box", 3},
      {218, {{"m_nGraphicKind", 3}, {"m_nGraphicNumber", 119}}, "graphic", 119},
      {218, {{"m_nGraphicKind", 3}, {"m_nGraphicNumber", 0}}, "graphic", 1},
      {218, {{"m_nGraphicKind", 1}, {"m_nGraphicNumber", 0}}, "graphic", 0},
  };
  for (const Case& c : cases) {
    Def d;
    d.values = c.in;
    cCharaData rec;
    ASSERT_TRUE(dfx::LoadExact(rec, c.nVersion, dfx::Chara(c.nVersion, d)));
    const int nGot = std::string(c.szMember) == "body box" ? rec.m_nBodyBox : rec.m_nGraphicNumber;
    EXPECT_EQ(nGot, c.nExpected) << "v" << c.nVersion << " " << c.szMember;
  }
}

// Flags 2, 3, 4, ... so that every stored flag can be followed to its new place.
std::vector<int> NumberedFlags(std::size_t n) {
  // Starting at 2 keeps the stored flags apart from 1, which marks an inserted flag, and from 0,
  // the default. The largest value used is 41, well inside the unsigned char that holds a flag.
  std::vector<int> f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<int>(i) + 2;
  return f;
}

TEST(CharaData, OlderFlagsMakeRoomForTheGroupsOfLaterMembers) {
  RecordGlobalsGuard guard;
  struct Case {
    int nVersion;
    std::size_t nStored;
    std::vector<int> expected;  // stored flag index + 2, or 1 for an inserted flag
  };
  // The value that NumberedFlags put at index i of the file.
  auto stored = [](int i) { return i + 2; };
  std::vector<int> from167, from200, from209;
  // Flags 0 to 20 keep their places in all versions, as the first insertion is at 21. The inserted
  // places are the groups of members that came later: 21 is the sync flag (from 210), 25 the body
  // box (from 201) and 29 the defence (from 168). Version 167 lacks all three, 200 the first two
  // and 209 only the sync flag.
  for (int i = 0; i <= 20; ++i) from167.push_back(stored(i));
  from200 = from209 = from167;
  // 167: 21 to 23 move to 22 to 24, 24 to 26 to 26 to 28, 27 to 33 to 30 to 36.
  from167.push_back(1);
  for (int i = 21; i <= 23; ++i) from167.push_back(stored(i));
  from167.push_back(1);
  for (int i = 24; i <= 26; ++i) from167.push_back(stored(i));
  from167.push_back(1);
  for (int i = 27; i <= 33; ++i) from167.push_back(stored(i));
  // 200 (36 flags): 21 to 23 to 22 to 24, 24 to 34 to 26 to 36.
  from200.push_back(1);
  for (int i = 21; i <= 23; ++i) from200.push_back(stored(i));
  from200.push_back(1);
  // Version 200 stored 36 flags, and two insertions would make 38. Stored flag 35 would land at
  // 37, past the last group, so the expected list ends with 34.
  for (int i = 24; i <= 34; ++i) from200.push_back(stored(i));
  // 209 (37 flags): 21 to 35 to 22 to 36, the last one dropped.
  from209.push_back(1);
  for (int i = 21; i <= 35; ++i) from209.push_back(stored(i));
  // From 210 on nothing is inserted and the flags stay where they are. The list of 40 shows that
  // surplus flags in a current file are kept and not cut to 37.
  std::vector<int> from210 = NumberedFlags(37);
  std::vector<int> longer = NumberedFlags(40);

  const Case cases[] = {{167, 34, from167}, {200, 36, from200}, {209, 37, from209}, {210, 37, from210},
                        {544, 40, longer}};
  for (const Case& c : cases) {
    Def d;
    d.Flags(NumberedFlags(c.nStored));
    cCharaData rec;
    ASSERT_TRUE(dfx::LoadExact(rec, c.nVersion, dfx::Chara(c.nVersion, d)));
    // Must be an ASSERT: the loop below indexes the record's flags by the expected size.
    ASSERT_EQ(rec.m_InheritFlags.size(), c.expected.size()) << "v" << c.nVersion;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(rec.m_InheritFlags[i], c.expected[i]) << "v" << c.nVersion << " flag " << i;
    }
  }
}

// ---- validation and flows ----

class CharaDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database is a global that other tests use too, so the whole of it is kept here and put
    // back in TearDown.
    m_saved = g_Database;
    // Four anime sets make 0 to 3 the valid indexes. The validation cases test 3 and 4 at that
    // edge, and the inheritance fixtures use sets 2 and 3, which a smaller table would turn into
    // 0.
    g_Database.m_AnimeSet.resize(4);
  }
  void TearDown() override {
    g_Database = m_saved;
    g_bFromEditor = m_bFromEditor;
    g_SystemData.m_bKeepMarkedFlows = m_nKeepMarked;
  }

  // Declared first, so it is built before the other members and destroyed after them, when
  // TearDown has already run.
  RecordGlobalsGuard m_guard;
  cDatabase m_saved;
  // This and the next initializer read the globals while the fixture is constructed, before SetUp
  // and the test body can change them.
  bool m_bFromEditor = g_bFromEditor;
  int m_nKeepMarked = g_SystemData.m_bKeepMarkedFlows;
};

TEST_F(CharaDatabase, ValidateFitsValuesAndReferencesIntoTheDatabase) {
  struct Case {
    // `out` names only the members whose value after the load matters for the case; the others are
    // expected as they went in.
    Values in;
    Values out;
  };
  // The rules at their edges: a size factor below 1 becomes 1, an anime set outside 0 to 3 becomes
  // 0, and an effect outside its table becomes 0, where 1 is still inside and 2 is not. For
  // graphic kind 4 the numbers 2 and -7 both become 1, while kind 1 keeps its 50.
  const Case cases[] = {
      {{{"m_nSizeFactor", 0}}, {{"m_nSizeFactor", 1}}},
      {{{"m_nSizeFactor", -3}}, {{"m_nSizeFactor", 1}}},
      {{{"m_nAnimeSet", 3}}, {{"m_nAnimeSet", 3}}},
      {{{"m_nAnimeSet", 4}}, {{"m_nAnimeSet", 0}}},
      {{{"m_nAnimeSet", -1}}, {{"m_nAnimeSet", 0}}},
      {{{"m_nGraphicKind", 4}, {"m_nGraphicNumber", 1}}, {{"m_nGraphicNumber", 1}}},
      {{{"m_nGraphicKind", 4}, {"m_nGraphicNumber", 2}}, {{"m_nGraphicNumber", 1}}},
      {{{"m_nGraphicKind", 4}, {"m_nGraphicNumber", -7}}, {{"m_nGraphicNumber", 1}}},
      {{{"m_nGraphicKind", 1}, {"m_nGraphicNumber", 50}}, {{"m_nGraphicNumber", 50}}},
      {{{"m_nStartEffect", 2}, {"m_nDeathEffect", -1}}, {{"m_nStartEffect", 0}, {"m_nDeathEffect", 0}}},
      {{{"m_nStartEffect", 1}, {"m_nDeathEffect", 1}}, {{"m_nStartEffect", 1}, {"m_nDeathEffect", 1}}},
      {{{"m_nContactHitEffect", 2}}, {{"m_nContactHitEffect", 0}}},
  };
  for (const Case& c : cases) {
    Def d;
    d.values = c.in;
    cCharaData rec;
    ASSERT_TRUE(dfx::LoadExact(rec, 544, dfx::Chara(544, d)));
    // Expected is the input with `out` laid over it. As the whole file is compared, the test also
    // fails when validation touches a member it should leave alone.
    Def expected = d;
    for (const auto& [name, value] : c.out) expected.values[name] = value;
    EXPECT_EQ(ToBytes(rec.SaveBytes()), RecordFile(544, dfx::Chara(544, expected))) << c.in.begin()->first;
  }
}

TEST_F(CharaDatabase, FlowsWithoutConditionsKeysOrCommandsAreDropped) {
  Def d;
  // Flows 1 and 3 have an id but no condition. An id alone does not keep a flow, and those left
  // must keep their order.
  d.children = {dfx::Flow(544, {{"m_nID", 1}}, {}), KeptFlow(2), dfx::Flow(544, {{"m_nID", 3}}, {}), KeptFlow(4)};
  cCharaData c;
  ASSERT_TRUE(dfx::LoadExact(c, 544, dfx::Chara(544, d)));
  ASSERT_EQ(c.m_Flows.size(), 2u);
  EXPECT_EQ(c.m_Flows[0].m_nID, 2);
  EXPECT_EQ(c.m_Flows[1].m_nID, 4);

  c.m_Flows.push_back(cFlowData());  // an empty flow added after the load: the save drops it too
  d.children = {KeptFlow(2), KeptFlow(4)};
  EXPECT_EQ(ToBytes(c.SaveBytes()), RecordFile(544, dfx::Chara(544, d)));
}

TEST_F(CharaDatabase, MarkedFlowsAreDroppedOutsideTestPlayUnlessTheProjectKeepsThem) {
  struct Case {
    bool bFromEditor;
    int nKeep;
    std::vector<int> ids;
  };
  // Flows stay when either global is on; only with both off are the marked ones 1, 3 and 4
  // dropped.
  const Case cases[] = {{false, 0, {2, 5}}, {true, 0, {1, 2, 3, 4, 5}}, {false, 1, {1, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    // Both globals have to be set before the load, because the marked flows are dropped while
    // loading. TearDown restores them.
    g_bFromEditor = c.bFromEditor;
    g_SystemData.m_bKeepMarkedFlows = c.nKeep;
    Def d;
    // 3 and 4 are marked neighbours: a loop that removes 3 and then steps on would miss 4, which
    // has moved into its place.
    d.children = {KeptFlow(1, 1), KeptFlow(2), KeptFlow(3, 1), KeptFlow(4, 1), KeptFlow(5)};
    cCharaData rec;
    ASSERT_TRUE(dfx::LoadExact(rec, 544, dfx::Chara(544, d)));
    std::vector<int> ids;
    for (const cFlowData& f : rec.m_Flows) ids.push_back(f.m_nID);
    EXPECT_EQ(ids, c.ids) << c.bFromEditor << " " << c.nKeep;
  }
}

// ---- inheritance ----

Def SourceChara() {
  // Starts from FullChara and changes what would not tell the two records apart or would not suit
  // a source. FullChara's condition mode is 1, as in PlacedChara, so it becomes 0 here; anime set
  // 2 differs both from the default 0 and from PlacedChara's 3.
  Def d = FullChara();
  d.name = "元";
  d.values["m_nInheritIndex"] = 0;
  d.values["m_nAnimeSet"] = 2;
  d.values["m_nCondMode"] = 0;
  d.conds = {{{"m_nKind", 3}, {"m_nIndex", 9}}};
  d.children = {KeptFlow(7)};
  return d;
}

// Stage kind 1's inheritor, with another value in every group.
Def PlacedChara(std::initializer_list<int> flags) {
  Def d;
  d.name = "先";
  d.x = 9;
  d.y = 1;
  d.carried = 4;
  // Selector 2 with index 1 points to the second entry of the stage table, where
  // CharaInherit::SetUp puts SourceChara. The values must stay different from the source's and
  // valid in the four-set database, or a wrong copy would go unseen or validation would change the
  // bytes.
  d.values = {
      {"m_nInheritSelector", 2}, {"m_nInheritIndex", 1},   {"m_nCondMode", 1},        {"m_bCondOnce", 0},
      {"m_nFacing", 0},          {"m_nExtraMembers", -1},  {"m_nMemberOffsetX", 5},   {"m_nMemberStepX", 6},
      {"m_nMemberOffsetY", 7},   {"m_nMemberStepY", 8},    {"m_bMirrorX", 0},         {"m_bMirrorY", 0},
      {"m_nGraphicNumber", 3},   {"m_nGraphicKind", 1},    {"m_nGraphicPattern", 4},  {"m_nAnimeSet", 3},
      {"m_nZOrder", 1},          {"m_bTransparent", 0},    {"m_nStartEffect", 0},     {"m_nStartEffectMode", 0},
      {"m_bStartEffectLoop", 1}, {"m_nDeathEffect", 0},    {"m_nDeathEffectMode", 0}, {"m_nMarkDisplay", 1},
      {"m_nMarkNumber", 3},      {"m_nFaction", 1},        {"m_nInputPlayer", 1},     {"m_nTeam", 2},
      {"m_nCharaID", 5},         {"m_nFlying", 1},         {"m_bFixedFacing", 1},     {"m_nInvincible", 1},
      {"m_nInvincibleColor", 2}, {"m_bBlockChara", 0},     {"m_nSizeFactor", 2},      {"m_bSyncAutoScroll", 0},
      {"m_nSightShape", 1},      {"m_nSightRange", 2},     {"m_nMaxHP", 30},          {"m_nMaxSP", 40},
      {"m_nStopFactor", 50},     {"m_nBodyBox", 1},        {"m_nContactPower", 60},   {"m_nContactImpact", 7},
      {"m_nContactHitEffect", 0}, {"m_nDefence", 80},      {"m_nImpactResist", 9},    {"m_nScore", 100},
      {"m_nReserved", 1},        {"m_bGroup", 0},          {"m_nGroupNumber", 11},    {"m_nActiveRange", 1},
      {"m_nActiveMode", 1},
  };
  d.conds = {{{"m_nKind", 2}}};
  d.children = {KeptFlow(20), KeptFlow(21)};
  // Switches on just the groups given; with an empty list the record would keep everything of its
  // own.
  d.FlagsSet(kCharaInheritGroups, flags);
  return d;
}

class CharaInherit : public CharaDatabase {
 protected:
  void SetUp() override {
    // Comes first, since loading the table validates its entries too and the source's anime set 2
    // needs the enlarged database.
    CharaDatabase::SetUp();
    // Entry 0 is a default character and entry 1 the source, which is why PlacedChara uses index
    // 1.
    ASSERT_TRUE(dfx::LoadKindTable(m_kinds.stage.charas, 544, {dfx::Chara(544, {}), dfx::Chara(544, SourceChara())}));
  }
  // Inheritance and validation both happen during the load, so the returned bytes show the result
  // of the two together.
  Bytes LoadAndSave(const Def& d) {
    cCharaData c;
    // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns Bytes.
    EXPECT_TRUE(dfx::LoadExact(c, 544, dfx::Chara(544, d)));
    return ToBytes(c.SaveBytes());
  }

  dfx::ScopedKindTables m_kinds;
};

TEST_F(CharaInherit, EachFlagTakesExactlyItsGroup) {
  // One entry for each flag, in flag order, with the fields that it copies together. The trailing
  // booleans stand for parts outside the plain fields, such as the flows of flag 36. A member
  // added to a group has to be added here as well.
  const std::vector<dfx::InheritGroup> groups = {
      {0, {}, true},
      {1, {"m_nFaction", "m_nInputPlayer"}},
      {2, {"m_nTeam"}},
      {3, {"m_nCharaID"}},
      {4, {"m_nCondMode", "m_bCondOnce"}, false, true},
      {5, {"m_nFacing"}},
      {6, {"m_nExtraMembers"}},
      {7, {"m_nMemberOffsetX", "m_nMemberStepX", "m_bMirrorX"}},
      {8, {"m_nMemberOffsetY", "m_nMemberStepY", "m_bMirrorY"}},
      {9, {"m_nGraphicKind", "m_nGraphicNumber", "m_nGraphicPattern"}},
      {10, {"m_nAnimeSet"}},
      {11, {"m_nZOrder"}},
      {12, {"m_bTransparent"}},
      {13, {"m_nStartEffect", "m_nStartEffectMode", "m_bStartEffectLoop"}},
      {14, {"m_nDeathEffect", "m_nDeathEffectMode"}},
      {15, {"m_nMarkDisplay", "m_nMarkNumber"}},
      {16, {"m_bFixedFacing"}},
      {17, {"m_nFlying"}},
      {18, {"m_nInvincible", "m_nInvincibleColor"}},
      {19, {"m_bBlockChara"}},
      {20, {"m_nSizeFactor"}},
      {21, {"m_bSyncAutoScroll"}},
      {22, {"m_nSightShape", "m_nSightRange"}},
      {23, {"m_nMaxHP"}},
      {24, {"m_nMaxSP"}},
      {25, {"m_nBodyBox"}},
      {26, {"m_nContactPower"}},
      {27, {"m_nContactImpact"}},
      {28, {"m_nContactHitEffect"}},
      {29, {"m_nDefence"}},
      {30, {"m_nImpactResist"}},
      {31, {"m_nStopFactor"}},
      {32, {"m_nActiveRange", "m_nActiveMode"}},
      {33, {"m_nGroupNumber", "m_bGroup"}},
      {34, {"m_nScore"}},
      {35, {"m_nReserved"}},
      {36, {}, false, false, true},
  };
  for (const dfx::InheritGroup& g : groups) {
    // One flag at a time: the expected file is the placed character with this single group taken
    // from the source. A group that copies too little or too much gives different bytes.
    const Def placed = PlacedChara({g.nFlag});
    EXPECT_EQ(LoadAndSave(placed), RecordFile(544, dfx::Chara(544, dfx::Inherited(placed, SourceChara(), g))))
        << "flag " << g.nFlag;
  }
}

TEST_F(CharaInherit, PictureAndFlowsKeepHPNameAndConditions) {
  cCharaData c;
  // Flag 9 is the picture and 36 the flows. The source's graphic 1200 replaces 3, and its one flow
  // replaces both 20 and 21 instead of being added to them, while the HP stays 30 and does not
  // become 123456.
  ASSERT_TRUE(dfx::LoadExact(c, 544, dfx::Chara(544, PlacedChara({9, 36}))));
  EXPECT_EQ(c.m_nGraphicNumber, 1200);
  ASSERT_EQ(c.m_Flows.size(), 1u);
  EXPECT_EQ(c.m_Flows[0].m_nID, 7);
  EXPECT_EQ(c.m_nMaxHP, 30);
  EXPECT_EQ(c.m_strName, "先");
  ASSERT_EQ(c.m_Conditions.size(), 1u);
  EXPECT_EQ(c.m_Conditions[0].m_nKind, 2);
  EXPECT_EQ(c.m_nCarriedItem, 4);
}

TEST_F(CharaInherit, FlowsFromASourceWithoutFlowsLeaveNone) {
  // The source's flows are replaced by none: the one new flow the copy leaves has nothing in it
  // and validation drops it.
  m_kinds.stage.charas[1].m_Flows.clear();
  cCharaData c;
  ASSERT_TRUE(dfx::LoadExact(c, 544, dfx::Chara(544, PlacedChara({36}))));
  EXPECT_TRUE(c.m_Flows.empty());

  c.ApplyInherit();  // without the validation the new flow is there
  // The loaded record still has its selector, index and flags, so ApplyInherit can be run on it
  // again. It turns the empty list into one with a single new flow.
  ASSERT_EQ(c.m_Flows.size(), 1u);
  EXPECT_EQ(c.m_Flows[0].m_nKeyAllowance, 3);
}

TEST_F(CharaInherit, AForwardReferenceTakesTheClearedEntryAndASelfReferenceChangesNothing) {
  // Placed as entry 1 and pointing at entry 2, which is not loaded yet at that moment. Flags 23
  // and 9 take its HP and picture.
  Def forward = PlacedChara({23, 9});
  forward.values["m_nInheritIndex"] = 2;
  // Becomes entry 3 and points at itself. Its flags include the name, conditions and flows, the
  // parts where copying a record onto itself could lose data.
  Def self = PlacedChara({0, 4, 9, 23, 36});
  self.values["m_nInheritIndex"] = 3;
  Def otherSelector = PlacedChara({0, 4, 9, 23, 36});
  // Selector 5 names no table that gives anything here; the record keeps its own values and the 5
  // itself.
  otherSelector.values["m_nInheritSelector"] = 5;
  cArray<cCharaData>& list = m_kinds.stage.charas;
  // The order matters: the inherit indexes 2 and 3 above count on these positions, so a new entry
  // belongs at the end.
  ASSERT_TRUE(dfx::LoadKindTable(list, 544, {dfx::Chara(544, {}), dfx::Chara(544, forward),
                                             dfx::Chara(544, SourceChara()), dfx::Chara(544, self),
                                             dfx::Chara(544, otherSelector)}));
  // 10, 1 and 0 are the defaults. The character's own HP was 30 and its graphic 3, so the copy did
  // take place, but from the cleared entry and not from SourceChara with 123456 and 1200.
  EXPECT_EQ(list[1].m_nMaxHP, 10);
  EXPECT_EQ(list[1].m_nGraphicKind, 1);
  EXPECT_EQ(list[1].m_nGraphicNumber, 0);
  EXPECT_EQ(ToBytes(list[3].SaveBytes()), RecordFile(544, dfx::Chara(544, self)));
  EXPECT_EQ(ToBytes(list[4].SaveBytes()), RecordFile(544, dfx::Chara(544, otherSelector)));
}

TEST_F(CharaInherit, APaletteIndexOutsideItsListInheritsNothing) {
  // Two entries make 0 and 1 valid, so the index 2 below is the first one outside.
  m_kinds.palette.charas.assign(2, cCharaData());
  Def placed = PlacedChara({0, 23});
  placed.values["m_nInheritSelector"] = 1;
  placed.values["m_nInheritIndex"] = 2;
  Def expected = placed;
  // Name and HP stay as placed although their flags are on. Unlike the selector 5 case above, the
  // selector is reset to 0, and the save writes that.
  expected.values["m_nInheritSelector"] = 0;
  EXPECT_EQ(LoadAndSave(placed), RecordFile(544, dfx::Chara(544, expected)));
}

TEST(CharaOffsets, MirrorForACharacterFacingRight) {
  struct Case {
    int n, nFacing, nStep, nOffset, bMirror;
    double dExpected;
  };
  // The plain offset is n * step + offset: 2 * 16 + 8 = 40. Only facing 1 together with the mirror
  // flag turns the sign, giving -40; facing 0 with the flag stays at 40. With n = 0 the offset
  // alone is mirrored, -8 to 8, and a negative step gives 3 * -5 = -15.
  const Case cases[] = {
      {2, 1, 16, 8, 1, -40.0}, {2, 1, 16, 8, 0, 40.0}, {2, 0, 16, 8, 1, 40.0},
      {0, 1, 16, -8, 1, 8.0},  {3, 0, -5, 0, 0, -15.0},
  };
  for (const Case& c : cases) {
    cCharaData rec;
    // Both axes get the same step and offset, so one expected value serves for X and, further
    // down, for Y.
    rec.m_nMemberStepX = rec.m_nMemberStepY = static_cast<short>(c.nStep);
    rec.m_nMemberOffsetX = rec.m_nMemberOffsetY = static_cast<short>(c.nOffset);
    rec.m_bMirrorX = static_cast<char>(c.bMirror);
    rec.m_bMirrorY = 0;
    EXPECT_EQ(rec.GetOffsetX(c.n, c.nFacing), c.dExpected) << c.n << " " << c.nFacing << " " << c.bMirror;
    // With only the X mirror on, Y is the plain sum whatever the facing: each axis follows its own
    // flag.
    EXPECT_EQ(rec.GetOffsetY(c.n, c.nFacing), c.n * c.nStep + c.nOffset);
    // Now the Y flag gets the case's value, and Y must follow the same rule as X, facing included.
    rec.m_bMirrorY = static_cast<char>(c.bMirror);
    EXPECT_EQ(rec.GetOffsetY(c.n, c.nFacing), c.dExpected);
  }
}

}  // namespace
