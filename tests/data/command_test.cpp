/*
 * Checks how a command record is read, migrated, validated, saved and copied. Load tests build a
 * record byte by byte with CommandBody and FlowBody, put a version in front with RecordFile and
 * read it through cCommandData::LoadBytes, so one call runs migration, parameter fitting and
 * validation together. Other tests fill a command in memory and call Validate or ValidateRefs
 * directly. Results depend on global tables, kind lists and switches, so guard objects put changed
 * globals back at the end of their scope.
 */
#include <gtest/gtest.h>

#include <vector>
#include "base/main_window.h"
#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/command.h"
#include "data/database.h"
#include "data/item_data.h"
#include "data/kind_refs.h"
#include "data/record_json.h"
#include "data/system_data.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// ---- fixtures ----

// A command record as a file holds it (no version word).
struct Cmd {
  // Not explicit, so a braced list such as {0, CMD_WAIT, {}} can be passed straight to
  // CommandBody. With the parameters left out, the record states a parameter count of 0.
  Cmd(int set, int kind, std::vector<int> p = {}) : nSet(set), nKind(kind), params(std::move(p)) {}
  int nSet = 0, nKind = 0;
  std::vector<int> params;
  Bytes move, shot;           // the block records, or nothing for "no block"
  std::vector<Bytes> flows;
  std::string strText;
  int nTime = 0, nSound = 0, nAnime = 0;
};

// The order of the writes is the file layout. The leading 8 counts the fields that follow, which
// take 1+1+2+2+1+2+1+2 = 12 bytes; the file size test further down relies on that sum. A field
// added here needs a higher count as well.
Bytes CommandBody(const Cmd& c) {
  ByteBuilder b;
  b.I32(8).I8(c.nSet).I8(c.nKind).I16(c.nTime).I16(0).I8(0).I16(c.nSound).I8(1).I16(c.nAnime);
  b.Texts({c.strText});
  // The move block comes before the launch block, each behind its own flag word. An empty block
  // writes the 0 alone, so a command without blocks still takes eight bytes here.
  for (const Bytes* block : {&c.move, &c.shot}) {
    if (block->empty()) b.I32(0);
    else b.I32(1).Raw(*block);
  }
  b.I32(static_cast<int>(c.flows.size()));
  for (const Bytes& f : c.flows) b.Raw(f);
  b.I32(static_cast<int>(c.params.size()));
  for (int p : c.params) b.I32(p);
  return b.Data();
}

// A flow record: ID, remove mark, the commands; no conditions or key conditions.
Bytes FlowBody(int nID, int bRemove, const std::vector<Bytes>& commands) {
  // The 8 counts the one-byte fields; nID is the first and the remove mark the third. The commands
  // must be complete bodies without a version word, as CommandBody returns them.
  ByteBuilder b;
  b.I32(8).I8(nID).I8(0).I8(bRemove).I8(0).I8(0).I8(0).I8(3).I8(0).Texts({});
  b.I32(0).I32(0).I32(static_cast<int>(commands.size()));
  for (const Bytes& c : commands) b.Raw(c);
  return b.Data();
}

template <class T>
Bytes BlockBody(T& block) {
  cRecordWriter w;
  block.Save(w);
  return ToBytes(w.Bytes());
}

// EXPECT is used because the fatal ASSERT macros need a function returning void. After a refused
// load the test is marked as failed, but the caller goes on with whatever the command then holds.
cCommandData LoadCommand(int v, const Bytes& body, cCommandData cmd = cCommandData()) {
  const Bytes file = RecordFile(v, body);
  std::string damage;
  EXPECT_EQ(cmd.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
  return cmd;
}

std::vector<int> Params(const cCommandData& c) { return std::vector<int>(c.m_Params.begin(), c.m_Params.end()); }

// Keeps the project databases as a test found them.
class DatabaseGuard {
 public:
  // Saves the whole database, so a test may resize or clear tables freely. The destructor also
  // runs when an ASSERT ends the test early.
  DatabaseGuard() : m_saved(g_Database) {}
  ~DatabaseGuard() { g_Database = m_saved; }
  DatabaseGuard(const DatabaseGuard&) = delete;
  DatabaseGuard& operator=(const DatabaseGuard&) = delete;

 private:
  cDatabase m_saved;
};

// Keeps the two switches of the flow removal.
class FlowRemovalGuard {
 public:
  FlowRemovalGuard(bool bFromEditor, int bKeep)
      : m_bEditor(g_bFromEditor), m_bKeep(g_SystemData.m_bKeepMarkedFlows) {
    g_bFromEditor = bFromEditor;
    g_SystemData.m_bKeepMarkedFlows = bKeep;
  }
  ~FlowRemovalGuard() {
    g_bFromEditor = m_bEditor;
    g_SystemData.m_bKeepMarkedFlows = m_bKeep;
  }
  FlowRemovalGuard(const FlowRemovalGuard&) = delete;
  FlowRemovalGuard& operator=(const FlowRemovalGuard&) = delete;

 private:
  bool m_bEditor;
  int m_bKeep;
};

// A command with everything a command can hold: both blocks, a nested flow with a condition, a key
// condition and a command with its own launch block.
cCommandData RichCommand() {
  // The file and copy tests look up the values 40, 77, 25, 0.3 and 900 again, so a change here has
  // to be followed there.
  cCommandData inner;
  inner.m_nKind = CMD_SHOT;
  inner.m_pShot = std::make_shared<cEdShot>();
  inner.m_pShot->m_nSpeed = 40;
  cFlowData flow = NewListFlow();
  flow.m_nID = 3;
  flow.m_nTrigger = FLOW_TRIGGER_DAMAGE;
  flow.m_Conditions.resize(1);
  flow.m_Conditions.At(0).m_nKind = COND_COMMON_VAR;
  flow.m_Conditions.At(0).m_nValue = 77;
  flow.m_KeyConds.resize(1);
  flow.m_KeyConds.At(0).m_Keys.At(11) = KEYCOND_PRESSED;
  flow.m_Commands.push_back(inner);

  cCommandData cmd;
  // Set 1 selects the item numbering, to which ITEMCMD_CHANGE_FLOW belongs. The two parameters
  // below match the count the table gives this kind, so loading neither pads nor cuts them.
  cmd.m_nSet = 1;
  cmd.m_nKind = ITEMCMD_CHANGE_FLOW;
  cmd.m_strText = "テキスト";
  cmd.m_nTime = 12;
  cmd.m_Params = {1, 4};
  cmd.m_pMove = std::make_shared<cEdMove>();
  cmd.m_pMove->m_nSpeed = 25;
  cmd.m_pMove->m_dReverseFactor = 0.3;
  cmd.m_pShot = std::make_shared<cEdShot>();
  cmd.m_pShot->m_nPower = 900;
  cmd.m_Flows.push_back(flow);
  return cmd;
}

// ---- the command table ----

TEST(Command, ParametersAreFittedToTheKindOfTheCommandsSet) {
  RecordGlobalsGuard guard;
  struct Case {
    int nSet, nKind, nStored;
    std::size_t nWant;
  };
  // A message command takes 10 parameters: 7 stored ones are followed by three zeros, and 12 lose
  // their last two. Set 1 kind 7 is the full kind 22 and gets the same 18 as CMD_STATUS. The
  // unknown kinds, such as -1 and 37 in set 0, end with no parameters.
  const Case cases[] = {
      {0, CMD_MESSAGE, 7, 10},  {0, CMD_MESSAGE, 12, 10}, {1, 4, 0, 10},       {0, CMD_MOVE_CIRCLE, 3, 0},
      {1, ITEMCMD_CHANGE_FLOW, 5, 2}, {0, CMD_STATUS, 1, 18}, {1, 7, 1, 18}, {0, CMD_CODE, 2, 0},
      {1, 21, 2, 0},            {0, 37, 3, 0},            {0, -1, 3, 0},       {1, 22, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set " << c.nSet << " kind " << c.nKind << " stored " << c.nStored);
    std::vector<int> stored;
    for (int i = 0; i < c.nStored; ++i) stored.push_back(100 + i);
    const cCommandData cmd = LoadCommand(CURRENT_DATA_VERSION, CommandBody({c.nSet, c.nKind, stored}));
    ASSERT_EQ(cmd.m_Params.size(), c.nWant);
    for (std::size_t i = 0; i < c.nWant; ++i) {
      EXPECT_EQ(cmd.m_Params[i], i < stored.size() ? stored[i] : 0) << "p" << i;
    }
    EXPECT_EQ(cmd.m_nKind, c.nKind);  // an unknown kind stays as read
  }
}

TEST(Command, ItemKindsAreTheFullKindsFifteenHigher) {
  // Starts at 2 because ITEMCMD_CHANGE_FLOW, checked after the loop, has no full kind and gives
  // -1. Item kind 2, for example, maps to 17 and must share that entry's name and parameter count.
  for (int k = 2; k < ITEMCMD_COUNT; ++k) {
    EXPECT_EQ(FullCommandKind(1, k), k + 15);
    EXPECT_EQ(CommandParamCount(1, k), g_CommandInfo[k + 15].nParamCount);
    EXPECT_STREQ(g_ItemCommandInfo[k].strName, g_CommandInfo[k + 15].strName);
  }
  EXPECT_EQ(FullCommandKind(1, ITEMCMD_CHANGE_FLOW), -1);
  EXPECT_EQ(CommandParamCount(1, ITEMCMD_CHANGE_FLOW), 2);
  EXPECT_EQ(FullCommandKind(0, CMD_CODE), CMD_CODE);
  EXPECT_EQ(FullCommandKind(0, CMD_COUNT), -1);
}

TEST(Command, GetDirCodeTurnsInputsIntoDirectionCodes) {
  struct Case {
    int nInput, bRight, nWant;
  };
  // Input 0 depends on bRight: 3 when it is set, 2 when not. Inputs 1 and 2 give the input plus 1,
  // and 3 to 8 give the input plus 3, so 8 becomes 11. The inputs tried outside 0 to 8 give 0.
  const Case cases[] = {{0, 1, 3}, {0, 0, 2}, {1, 1, 2}, {2, 0, 3}, {3, 0, 6},  {4, 1, 7},  {5, 0, 8},
                        {5, 1, 8}, {6, 0, 9}, {7, 1, 10}, {8, 0, 11}, {9, 1, 0}, {10, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetDirCode(c.nInput, c.bRight), c.nWant) << c.nInput << " " << c.bRight;
}

// ---- migrations ----

// Each row's version boundary, in the full and the item numbering; the parameters as loaded.
TEST(CommandMigration, ParameterRowsApplyBelowTheirVersionOnly) {
  RecordGlobalsGuard guard;
  DatabaseGuard dbGuard;
  // Loading also validates, and a music index outside the table would be replaced by 1. The entry
  // has to exist for the 7 in the CMD_BGM cases to survive.
  g_Database.m_Bgm.resize(8);  // music entry 7 exists
  struct Case {
    int v, nSet, nKind;
    std::vector<int> in, want;
  };
  std::vector<int> status(18, 0);
  auto statusWith = [&](std::initializer_list<std::pair<int, int>> set) {
    std::vector<int> p = status;
    for (auto [i, x] : set) p[static_cast<std::size_t>(i)] = x;
    return p;
  };
  // Changes add up for an old file. A status command of version 160 with 10 in slot 4 becomes 11
  // by the row of 168 and then 12 by the row of 203; with 7 it misses the first and ends as 8. At
  // 168 just the second is left, giving 11, and at 203 neither applies. Slot 4 stays when slot 3
  // holds 2 or slot 0 holds 1; slot 13 is raised in the cases where slot 6 holds 2.
  const Case cases[] = {
      {144, 1, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5}},
      {150, 0, CMD_BGM, {7}, {7, 1}},
      {165, 1, 20, {7, 5}, {7, 1}},
      {166, 0, CMD_BGM, {7}, {7, 0}},
      // "ステータスの操作": the rows of 168 (from 10) and 203 (from 5), both for a file below 168.
      {160, 0, CMD_STATUS, statusWith({{4, 10}}), statusWith({{4, 12}})},
      {160, 0, CMD_STATUS, statusWith({{4, 7}}), statusWith({{4, 8}})},
      {160, 1, 7, statusWith({{4, 10}}), statusWith({{4, 12}})},
      {167, 0, CMD_STATUS, statusWith({{6, 2}, {13, 10}}), statusWith({{6, 2}, {13, 12}})},
      {160, 0, CMD_STATUS, statusWith({{3, 2}, {4, 10}}), statusWith({{3, 2}, {4, 10}})},
      {160, 0, CMD_STATUS, statusWith({{0, 1}, {4, 10}}), statusWith({{0, 1}, {4, 10}})},
      {168, 0, CMD_STATUS, statusWith({{4, 10}}), statusWith({{4, 11}})},
      {202, 0, CMD_STATUS, statusWith({{6, 2}, {12, 1}, {13, 5}}), statusWith({{6, 2}, {12, 1}, {13, 6}})},
      {203, 0, CMD_STATUS, statusWith({{4, 10}}), statusWith({{4, 10}})},
      {160, 0, CMD_STATUS, {}, status},  // an empty array is padded before the row reads it
      {188, 0, CMD_TARGET, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 0, 2, 3, 4, 5, 6, 7, 8}},
      {188, 1, 6, {0, 1, 2}, {0, 1, 0, 2, 0, 0, 0, 0, 0, 0}},
      {189, 0, CMD_TARGET, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {190, 0, CMD_PICTURE, {0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 1, 4, 5, 6, 7}},
      {193, 1, 16, {0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 1, 4, 5, 6, 7}},
      {194, 0, CMD_PICTURE, {0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8}},
      {194, 0, CMD_CHARA_EFFECT, {1, 5, 6}, {1, 0, 5}},
      {194, 1, 15, {1, 5}, {1, 0, 5}},
      {195, 0, CMD_SCREEN_EFFECT, {1, 5, 6}, {1, 5, 6}},
      {202, 0, CMD_FLOW, {1}, {1, 0, 0}},
      {209, 0, CMD_STATUS2, {0, 6, 1}, {0, 7, 1}},
      {209, 1, 8, {1, 9, 1}, {1, 10, 1}},
      {209, 0, CMD_STATUS2, {2, 6, 1}, {2, 6, 1}},
      {209, 0, CMD_STATUS2, {0, 5, 1}, {0, 5, 1}},
      {210, 0, CMD_STATUS2, {0, 6, 1}, {0, 6, 1}},
      {209, 0, CMD_STATUS2, {}, {0, 0, 0}},
      {218, 0, CMD_GRAPHIC, {3, 5, 2}, {3, 6, 2}},
      {218, 1, 10, {3, 119, 2}, {3, 119, 2}},
      {218, 0, CMD_GRAPHIC, {2, 5, 2}, {2, 5, 2}},
      {219, 0, CMD_GRAPHIC, {3, 5, 2}, {3, 5, 2}},
      {218, 0, CMD_GRAPHIC, {}, {0, 0, 0}},
      {218, 0, CMD_GRAPHIC, {3}, {3, 1, 0}},
  };
  // Some rows insert a parameter: CMD_TARGET at 188 gets a 0 at index 2, the values from there
  // move up one place and the last, 9, falls off the end. Short arrays show that padding comes
  // before the row: {3} for CMD_GRAPHIC at 218 is first {3, 0, 0} and then {3, 1, 0}.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v" << c.v << " set " << c.nSet << " kind " << c.nKind);
    EXPECT_EQ(Params(LoadCommand(c.v, CommandBody({c.nSet, c.nKind, c.in}))), c.want);
  }
}

TEST(CommandMigration, BlockRowsChangeTheBlockOnlyWhenThereIsOne) {
  RecordGlobalsGuard guard;
  cEdShot shot;
  cEdMove move;
  move.m_nAngle = 45;
  move.m_nAngleStep = 5;
  move.m_bMirrorAngle = 0;
  struct Case {
    int v, nKind, nGraphic;
    int nWantGraphic, nWantAngle, nWantStep, nWantMirror;
  };
  // The launch row applies to CMD_SHOT below 220 and raises graphic 5 to 6 but leaves 119. The
  // move row applies to CMD_MOVE_RUSH below 514 and sets angle and step to 0 and the mirror switch
  // to 1, while CMD_MOVE_LINE of the same version keeps 45, 5 and 0.
  const Case cases[] = {
      {219, CMD_SHOT, 5, 6, 45, 5, 0},     {219, CMD_SHOT, 119, 119, 45, 5, 0}, {220, CMD_SHOT, 5, 5, 45, 5, 0},
      {219, CMD_SWORD, 5, 5, 45, 5, 0},    {513, CMD_MOVE_RUSH, 5, 5, 0, 0, 1}, {514, CMD_MOVE_RUSH, 5, 5, 45, 5, 0},
      {513, CMD_MOVE_LINE, 5, 5, 45, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v" << c.v << " kind " << c.nKind);
    shot.m_nGraphic = static_cast<short>(c.nGraphic);
    Cmd body(0, c.nKind);
    body.move = BlockBody(move);
    body.shot = BlockBody(shot);
    const cCommandData cmd = LoadCommand(c.v, CommandBody(body));
    ASSERT_TRUE(cmd.m_pShot && cmd.m_pMove);
    EXPECT_EQ(cmd.m_pShot->m_nGraphic, c.nWantGraphic);
    EXPECT_EQ(cmd.m_pMove->m_nAngle, c.nWantAngle);
    EXPECT_EQ(cmd.m_pMove->m_nAngleStep, c.nWantStep);
    EXPECT_EQ(cmd.m_pMove->m_bMirrorAngle, c.nWantMirror);

    // Without the blocks the rows make none.
    const cCommandData bare = LoadCommand(c.v, CommandBody({0, c.nKind, {}}));
    EXPECT_FALSE(bare.m_pShot);
    EXPECT_FALSE(bare.m_pMove);
  }
}

// ---- validation ----

TEST(CommandValidate, DatabaseIndicesOutsideTheirTablesAreReplaced) {
  RecordGlobalsGuard guard;
  const cDatabase& db = g_Database;
  const int nAnimes = static_cast<int>(db.m_Anime.size());
  struct Case {
    int nSet, nKind, p0, nWant;
  };
  // An index equal to the table's size is the first one outside. A bad index becomes 1, except for
  // CMD_ANIMESET, where it becomes 0. Item kinds 11, 12 and 20 are the full kinds 26, 27 and 35
  // and are checked too; their fixed 99 needs tables of fewer than 100 entries.
  const Case cases[] = {
      {0, CMD_ANIMESET, static_cast<int>(db.m_AnimeSet.size()), 0},
      {0, CMD_ANIMESET, 0, 0},
      {0, CMD_ANIME, -1, 1},
      {0, CMD_ANIME, nAnimes, 1},
      {0, CMD_ANIME, 0, 0},
      {0, CMD_EFFECT, static_cast<int>(db.m_Effect.size()), 1},
      {0, CMD_CHARA_EFFECT, -3, 1},
      {0, CMD_SCREEN_EFFECT, static_cast<int>(db.m_ScrEffect.size()), 1},
      {0, CMD_PICTURE, static_cast<int>(db.m_Picture.size()) + 5, 1},
      {0, CMD_SOUND, static_cast<int>(db.m_Sound.size()), 1},
      {0, CMD_BGM, static_cast<int>(db.m_Bgm.size()), 1},
      {0, CMD_BGM, 0, 0},
      {1, 11, 99, 0},
      {1, 12, -1, 1},
      {1, 20, 99, 1},
      {0, CMD_TURN, 99, 99},  // not an index
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set " << c.nSet << " kind " << c.nKind << " p0 " << c.p0);
    EXPECT_EQ(LoadCommand(CURRENT_DATA_VERSION, CommandBody({c.nSet, c.nKind, {c.p0}})).m_Params.At(0), c.nWant);
  }

  struct Member {
    int nAnime, nSound, nWantAnime, nWantSound;
  };
  // The command's own animation and sound numbers fall back to 0, not to 1. The number nAnimes - 1
  // is the last valid animation and stays.
  const Member members[] = {{nAnimes, -1, 0, 0}, {nAnimes - 1, 1, nAnimes - 1, 1}, {-5, 2, 0, 0}};
  for (const Member& m : members) {
    Cmd body{0, CMD_WAIT, {}};
    body.nAnime = m.nAnime;
    body.nSound = m.nSound;
    const cCommandData cmd = LoadCommand(CURRENT_DATA_VERSION, CommandBody(body));
    EXPECT_EQ(cmd.m_nAnime, m.nWantAnime);
    EXPECT_EQ(cmd.m_nSound, m.nWantSound);
  }
}

TEST(CommandValidate, SwordTakesTheSumOfItsSwordTypesFramesAtMost9999) {
  RecordGlobalsGuard guard;
  DatabaseGuard dbGuard;
  auto swordType = [](std::initializer_list<int> times) {
    cSwordType t;
    t.m_Frames.clear();
    for (int n : times) {
      cSwordFrame f;
      f.m_nTime = n;
      t.m_Frames.push_back(f);
    }
    return t;
  };
  // The limit applies after each addition, not to the final sum. Type 2 reaches 9998 + 5 = 10003,
  // is held at 9999 and then loses 10, giving 9989; a limit at the end would give 9993. Type 0
  // would add up to 12000 and stops at 9999.
  g_Database.m_SwordType = {swordType({5000, 4000, 3000}), swordType({3, 4}), swordType({9998, 5, -10})};
  struct Case {
    int nType;  // -100: no launch block
    int nWantType, nWantTime;
  };
  // Types 3 and -1 are outside the three entries and become type 0, hence its 9999. Without a
  // launch block the type reads as 0 too, so that command gets the same duration.
  const Case cases[] = {{0, 0, 9999}, {1, 1, 7}, {2, 2, 9989}, {3, 0, 9999}, {-1, 0, 9999}, {-100, 0, 9999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nType);
    cCommandData cmd;
    cmd.m_nKind = CMD_SWORD;
    cmd.m_nTime = 1;
    if (c.nType != -100) {
      cmd.m_pShot = std::make_shared<cEdShot>();
      cmd.m_pShot->m_nOrbit = static_cast<signed char>(c.nType);
    }
    cmd.Validate();
    EXPECT_EQ(cmd.m_nTime, c.nWantTime);
    // Shot() gives the default values when the pointer is null, so this check also works for -100,
    // where going through m_pShot would dereference null.
    EXPECT_EQ(cmd.Shot().m_nOrbit, c.nWantType);
    EXPECT_EQ(cmd.m_pShot != nullptr, c.nType != -100);  // a missing block is not made
  }
  // No sword types at all: the duration stays.
  g_Database.m_SwordType.clear();
  cCommandData cmd;
  cmd.m_nKind = CMD_SWORD;
  cmd.m_nTime = 4;
  cmd.Validate();
  EXPECT_EQ(cmd.m_nTime, 4);
}

TEST(CommandValidate, ReferencesOutsideThePaletteAndStageListsAreReplaced) {
  // For each kind the palette and the stage differ in size, so a check against the wrong list
  // gives a different answer. The scoped lists take the addresses of these arrays and are declared
  // after them, so they are destroyed first.
  cArray<cBlockData> palBlocks(2), stgBlocks(1);
  cArray<cCharaData> palCharas(3), stgCharas(1);
  cArray<cItemData> palItems(2), stgItems(4);
  cScopedKindLists palette(eKindOwner::CommonPalette, {&palBlocks, &palCharas, &palItems});
  cScopedKindLists stage(eKindOwner::Stage, {&stgBlocks, &stgCharas, &stgItems});

  struct BlockCase {
    int nKind, nItemList, nItemIndex, nSummonList, nSummonKind;
    int nWantItemList, nWantItemIndex, nWantSummonKind;
  };
  // The two references number their lists differently: for an item 1 is the palette and 2 the
  // stage, for a summon 0 is the palette and 1 the stage. Other list numbers are not checked, so
  // item 3/99 stays. An item index outside its list, such as 2 of two palette items, resets list
  // and index to 0, while a bad summon kind becomes 1. CMD_SUMMON_BLOCK leaves the item reference
  // alone, and CMD_MESSAGE leaves both.
  const BlockCase blockCases[] = {
      {CMD_SHOT, 1, 1, 0, 9, 1, 1, 9},   {CMD_SHOT, 1, 2, 0, 9, 0, 0, 9},   {CMD_SHOT, 2, 3, 0, 9, 2, 3, 9},
      {CMD_SWORD, 2, 4, 0, 9, 0, 0, 9},  {CMD_SHOT, 1, -1, 0, 9, 0, 0, 9},  {CMD_SHOT, 3, 99, 0, 9, 3, 99, 9},
      {CMD_SHOT, 0, 99, 0, 9, 0, 99, 9}, {CMD_SUMMON_BLOCK, 1, 99, 0, 1, 1, 99, 1},
      {CMD_SUMMON_BLOCK, 0, 0, 0, 2, 0, 0, 1},  {CMD_SUMMON_BLOCK, 0, 0, 1, 5, 0, 0, 1},
      {CMD_SUMMON_BLOCK, 0, 0, 1, 0, 0, 0, 0},  {CMD_SUMMON_BLOCK, 0, 0, 0, -1, 0, 0, 1},
      {CMD_SUMMON_CHARA, 0, 0, 0, 3, 0, 0, 1},  {CMD_SUMMON_CHARA, 0, 0, 0, 2, 0, 0, 2},
      {CMD_SUMMON_ITEM, 0, 0, 1, 4, 0, 0, 1},   {CMD_SUMMON_ITEM, 0, 0, 1, 3, 0, 0, 3},
      {CMD_SUMMON_ITEM, 0, 0, 2, 99, 0, 0, 99}, {CMD_MESSAGE, 1, 99, 0, 99, 1, 99, 99},
  };
  for (const BlockCase& c : blockCases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.nKind << " item " << c.nItemList << "/" << c.nItemIndex
                                      << " summon " << c.nSummonList << "/" << c.nSummonKind);
    cCommandData cmd;
    cmd.m_nKind = static_cast<signed char>(c.nKind);
    cmd.m_pShot = std::make_shared<cEdShot>();
    cmd.m_pShot->m_nItemList = static_cast<signed char>(c.nItemList);
    cmd.m_pShot->m_nItemIndex = static_cast<short>(c.nItemIndex);
    cmd.m_pShot->m_nSummonList = static_cast<signed char>(c.nSummonList);
    cmd.m_pShot->m_nSummonKind = static_cast<short>(c.nSummonKind);
    cmd.ValidateRefs();
    EXPECT_EQ(cmd.m_pShot->m_nItemList, c.nWantItemList);
    EXPECT_EQ(cmd.m_pShot->m_nItemIndex, c.nWantItemIndex);
    EXPECT_EQ(cmd.m_pShot->m_nSummonKind, c.nWantSummonKind);

    // Stored without its block, the command reads as the defaults and is left alone.
    cCommandData bare;
    bare.m_nKind = static_cast<signed char>(c.nKind);
    bare.ValidateRefs();
    bare.Validate();
    EXPECT_FALSE(bare.m_pShot);
  }

  struct ParamCase {
    int nSet, nKind, p0, p1, nWant;
  };
  // Here p0 picks the list, 0 for the palette and 1 for the stage, and p1 is the item. Palette
  // item 2 of two becomes 1; stage item 3 of four stays and 4 becomes 1. List 2 is not checked.
  const ParamCase paramCases[] = {
      {0, CMD_GET_ITEM, 0, 2, 1}, {0, CMD_GET_ITEM, 0, 1, 1}, {0, CMD_GET_ITEM, 1, 3, 3}, {0, CMD_GET_ITEM, 1, 4, 1},
      {0, CMD_GET_ITEM, 1, -2, 1}, {0, CMD_GET_ITEM, 2, 99, 99}, {1, 9, 0, 5, 1}, {1, 9, 1, 0, 0},
      {0, CMD_SOUND + 0, 0, 5, 5},
  };
  for (const ParamCase& c : paramCases) {
    SCOPED_TRACE(::testing::Message() << "set " << c.nSet << " kind " << c.nKind << " " << c.p0 << "/" << c.p1);
    cCommandData cmd;
    cmd.m_nSet = static_cast<signed char>(c.nSet);
    cmd.m_nKind = static_cast<signed char>(c.nKind);
    cmd.m_Params = {c.p0, c.p1};
    cmd.ValidateRefs();
    EXPECT_EQ(cmd.m_Params.At(1), c.nWant);
  }

  // The nested flows' commands are checked too.
  cCommandData inner;
  inner.m_nKind = CMD_GET_ITEM;
  inner.m_Params = {0, 7};
  cFlowData flow = NewListFlow();
  flow.m_Commands.push_back(inner);
  cCommandData outer;
  outer.m_nSet = 1;
  outer.m_nKind = ITEMCMD_CHANGE_FLOW;
  outer.m_Flows.push_back(flow);
  outer.ValidateRefs();
  EXPECT_EQ(outer.m_Flows.At(0).m_Commands.At(0).m_Params.At(1), 1);
}

// ---- file form ----

TEST(CommandFile, ACommandWithoutBlocksWritesTwoZeroWordsAndLoadingItDropsHeldBlocks) {
  RecordGlobalsGuard guard;
  cCommandData none;
  none.m_nKind = CMD_WAIT;
  const Bytes file = ToBytes(none.SaveBytes());
  // Version, N and 12 bytes of fields, S and the empty text, then the two flag words.
  ASSERT_EQ(file.size(), 4u + 4u + 12u + 4u + 4u + 4u + 4u + 4u + 4u);
  // Offset 28 is 4 + 4 + 12 + 4 + 4, the parts before the flags. After the flags come the flow and
  // parameter counts, both 0, which makes 44 bytes in all.
  const Bytes flags(file.begin() + 28, file.begin() + 36);
  EXPECT_EQ(flags, Bytes(8, 0));

  cCommandData held = RichCommand();
  ASSERT_EQ(held.LoadBytes(file.data(), file.size()), 1);
  EXPECT_FALSE(held.m_pMove);
  EXPECT_FALSE(held.m_pShot);
  EXPECT_TRUE(held.m_Flows.empty());
  EXPECT_TRUE(held.m_Params.empty());
}

TEST(CommandFile, ARichCommandComesBackWholeAndEveryCutIsRefused) {
  RecordGlobalsGuard guard;
  cCommandData cmd = RichCommand();
  const Bytes file = ToBytes(cmd.SaveBytes());
  cCommandData back;
  std::string damage;
  ASSERT_EQ(back.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
  EXPECT_EQ(back.m_strText, "テキスト");
  ASSERT_TRUE(back.m_pMove && back.m_pShot);
  // An exact comparison is intended: the value has to come back bit for bit, and 0.3 passed
  // through a float would already differ.
  EXPECT_EQ(back.m_pMove->m_dReverseFactor, 0.3);
  EXPECT_EQ(back.m_pShot->m_nPower, 900);
  ASSERT_EQ(back.m_Flows.size(), 1u);
  const cFlowData& flow = back.m_Flows.At(0);
  EXPECT_EQ(flow.m_Conditions.At(0).m_nValue, 77);
  EXPECT_EQ(flow.m_KeyConds.At(0).m_Keys.At(11), KEYCOND_PRESSED);
  ASSERT_TRUE(flow.m_Commands.At(0).m_pShot);
  EXPECT_EQ(flow.m_Commands.At(0).m_pShot->m_nSpeed, 40);
  EXPECT_EQ(ToBytes(back.SaveBytes()), file);

  // Tries every length from 0 to one byte short of the whole file, with a fresh command each time
  // so that no earlier load can influence the result.
  for (std::size_t n = 0; n < file.size(); ++n) {
    cCommandData cut;
    ASSERT_EQ(cut.LoadBytes(file.data(), n), 0) << "cut at " << n;
  }
}

TEST(CommandFile, ADumpShowsTheBlocksAndTheNestedFlows) {
  cCommandData cmd = RichCommand();
  const std::string json = RecordToJson(cmd);
  for (const char* key : {"m_pMove", "m_pShot", "m_Flows", "m_Params", "m_KeyConds", "m_dReverseFactor"}) {
    EXPECT_NE(json.find(key), std::string::npos) << key;
  }
}

TEST(CommandFile, NestingBeyondTheLimitIsRefusedAndWithinItLoads) {
  RecordGlobalsGuard guard;
  // Each level wraps the body in one flow and one more command, so nLevels gives 2 * nLevels + 1
  // records inside one another. For an even limit, kRecordNestingLimit / 2 - 1 levels stay one
  // record below it, while 200 levels make 401.
  auto nested = [](int nLevels) {
    Bytes body = CommandBody({0, CMD_WAIT, {}});
    for (int i = 0; i < nLevels; ++i) {
      Cmd outer{1, ITEMCMD_CHANGE_FLOW, {0, 0}};
      outer.flows = {FlowBody(0, 0, {body})};
      body = CommandBody(outer);
    }
    return RecordFile(CURRENT_DATA_VERSION, body);
  };
  const Bytes ok = nested(kRecordNestingLimit / 2 - 1);
  cCommandData cmd;
  EXPECT_EQ(cmd.LoadBytes(ok.data(), ok.size()), 1);
  const Bytes deep = nested(200);
  std::string damage;
  EXPECT_EQ(cmd.LoadBytes(deep.data(), deep.size(), &damage), 0);
  EXPECT_NE(damage.find("nested"), std::string::npos) << damage;
}

// ---- copies ----

TEST(CommandCopy, CopiesOwnTheirBlocksAndNestedFlows) {
  const cCommandData original = RichCommand();
  cCommandData copy = original;
  ASSERT_TRUE(copy.m_pMove && copy.m_pShot);
  EXPECT_NE(copy.m_pMove, original.m_pMove);
  EXPECT_NE(copy.m_pShot, original.m_pShot);
  EXPECT_EQ(copy.m_pShot.use_count(), 1);
  // A reference into the copy's nested command, so the write further down reaches the copy's block
  // and would show in the original if the two shared it.
  const auto& innerShot = copy.m_Flows.At(0).m_Commands.At(0).m_pShot;
  EXPECT_NE(innerShot, original.m_Flows.At(0).m_Commands.At(0).m_pShot);
  copy.m_pShot->m_nPower = 1;
  copy.m_pMove->m_nSpeed = 1;
  innerShot->m_nSpeed = 1;
  EXPECT_EQ(original.m_pShot->m_nPower, 900);
  EXPECT_EQ(original.m_pMove->m_nSpeed, 25);
  EXPECT_EQ(original.m_Flows.At(0).m_Commands.At(0).m_pShot->m_nSpeed, 40);

  // Assignment: a block the source lacks is dropped, one it has is copied.
  cCommandData target = RichCommand();
  cCommandData plain;
  plain.m_nKind = CMD_WAIT;
  plain.m_pShot = std::make_shared<cEdShot>();
  plain.m_pShot->m_nPower = 5;
  target = plain;
  EXPECT_FALSE(target.m_pMove);
  ASSERT_TRUE(target.m_pShot);
  EXPECT_NE(target.m_pShot, plain.m_pShot);
  EXPECT_EQ(target.m_pShot->m_nPower, 5);
  EXPECT_TRUE(target.m_Flows.empty());

  // A command assigned from a command inside its own nested flows.
  cCommandData outer = RichCommand();
  // The source lives inside the flows that this assignment empties. Its values must be taken
  // before the old flows are released, or the assignment would read freed memory.
  outer = outer.m_Flows.At(0).m_Commands.At(0);
  EXPECT_EQ(outer.m_nKind, CMD_SHOT);
  ASSERT_TRUE(outer.m_pShot);
  EXPECT_EQ(outer.m_pShot->m_nSpeed, 40);
  EXPECT_TRUE(outer.m_Flows.empty());

  // The clone helpers always make new blocks.
  std::shared_ptr<cEdShot> dst = std::make_shared<cEdShot>();
  // Keeps the old block alive. If it were freed, the new block could get the same address, and
  // comparing the pointers would prove nothing.
  const std::shared_ptr<cEdShot> before = dst;
  CloneEdShot(dst, original.m_pShot);
  EXPECT_NE(dst, before);
  EXPECT_EQ(dst->m_nPower, 900);
  std::shared_ptr<cEdMove> move = std::make_shared<cEdMove>();
  CloneEdMove(move, nullptr);
  EXPECT_FALSE(move);
}

// ---- nested flows marked for removal ----

TEST(CommandFlows, MarkedNestedFlowsAreRemovedOnlyOutsideTestPlayUnlessKept) {
  RecordGlobalsGuard guard;
  Cmd body{1, ITEMCMD_CHANGE_FLOW, {0, 0}};
  // The marked flows 2 and 3 stand side by side, so a removal that skips the entry after an erased
  // one would leave 3 behind. Flow 5 covers the end of the list.
  body.flows = {FlowBody(1, 0, {}), FlowBody(2, 1, {}), FlowBody(3, 1, {}), FlowBody(4, 0, {}), FlowBody(5, 1, {})};
  struct Case {
    bool bFromEditor;
    int bKeep;
    std::vector<int> ids;
  };
  const Case cases[] = {{false, 0, {1, 4}}, {true, 0, {1, 2, 3, 4, 5}}, {false, 1, {1, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "editor " << c.bFromEditor << " keep " << c.bKeep);
    // Has to be in place before the load, because marked flows are removed while loading. Being
    // inside the loop, it restores both switches before the next case sets them.
    FlowRemovalGuard removal(c.bFromEditor, c.bKeep);
    const cCommandData cmd = LoadCommand(CURRENT_DATA_VERSION, CommandBody(body));
    std::vector<int> ids;
    for (const cFlowData& f : cmd.m_Flows) ids.push_back(f.m_nID);
    EXPECT_EQ(ids, c.ids);
  }
}

}  // namespace
