/*
 * Checks that flow and key-condition records survive loading, saving, migration from older
 * versions, copying and filtering. The builders at the top lay out record bytes by hand, so the
 * loaders are measured against a fixed layout and not only against their own writer; RichFlow
 * instead fills a flow in memory for the round trip and the copy tests. Tests that load records
 * first take a RecordGlobalsGuard, and the two globals behind the removal rule are set and put
 * back by FlowRemovalGuard.
 */
#include <gtest/gtest.h>

#include <vector>
#include "base/main_window.h"
#include "data/flow.h"
#include "data/system_data.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// ---- fixtures ----

struct Flow {
  // Only the allowance starts away from 0, at the 3 that a listed flow begins with, so a test sets
  // just the fields it is about.
  int nID = 0, nLetter = 0, bRemove = 0, nTrigger = 0, nAllowance = 3;
  std::vector<Bytes> keyConds, commands;
};

Bytes FlowBody(const Flow& f) {
  ByteBuilder b;
  // The leading 8 counts the one-byte values that follow, so adding or dropping a value means
  // changing the count as well.
  b.I32(8).I8(f.nID).I8(f.nLetter).I8(f.bRemove).I8(0).I8(0).I8(f.nTrigger).I8(f.nAllowance).I8(0).Texts({});
  // The first of three tables is left empty; the key conditions and then the commands follow, each
  // table with its length in front.
  b.I32(0);
  b.I32(static_cast<int>(f.keyConds.size()));
  for (const Bytes& k : f.keyConds) b.Raw(k);
  b.I32(static_cast<int>(f.commands.size()));
  for (const Bytes& c : f.commands) b.Raw(c);
  return b.Data();
}

// A key condition with minimum time 2, maximum 30; key i holds keys[i].
Bytes KeyCondBody(const std::vector<int>& keys) {
  ByteBuilder b;
  b.I32(5).I8(1).I16(2).I16(30).I8(0).I8(1).Texts({});
  b.I32(static_cast<int>(keys.size()));
  for (int k : keys) b.I8(k);
  return b.Data();
}

// A command of a kind with its stored parameters, no blocks and no nested flows.
Bytes CommandBody(int nKind, const std::vector<int>& params) {
  ByteBuilder b;
  // Eight values of mixed width, the second being the kind. The parameter count is written as
  // given, so a test can store more or fewer parameters than the kind uses.
  b.I32(8).I8(0).I8(nKind).I16(0).I16(0).I8(0).I16(0).I8(1).I16(0).Texts({""}).I32(0).I32(0).I32(0);
  b.I32(static_cast<int>(params.size()));
  for (int p : params) b.I32(p);
  return b.Data();
}

// A refused load is reported with its damage text but does not stop the test: the flow is returned
// as it stands and the caller's checks still run.
cFlowData LoadFlow(int v, const Bytes& body) {
  const Bytes file = RecordFile(v, body);
  cFlowData f;
  std::string damage;
  EXPECT_EQ(f.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
  return f;
}

// Sets both globals for one scope. The old values are taken in the initializer list, before the
// body overwrites them; copying is disabled because a second destructor would write the saved
// values back again.
class FlowRemovalGuard {
 public:
  FlowRemovalGuard(bool bFromEditor, int bKeep) : m_bEditor(g_bFromEditor), m_bKeep(g_SystemData.m_bKeepMarkedFlows) {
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

// Starts from NewListFlow, which supplies the key allowance of 3 that the round trip expects, and
// then gives the tables, a movement block and a text distinct values, so that a lost or shifted
// field shows.
cFlowData RichFlow() {
  cFlowData f = NewListFlow();
  f.m_nID = 26;
  f.m_nLetter = 4;
  f.m_nTrigger = FLOW_TRIGGER_NONE;
  f.m_bKeyLevel = 1;
  f.m_Conditions.resize(2);
  f.m_Conditions.At(1).m_nKind = COND_DISTANCE;
  f.m_Conditions.At(1).m_nValue = 6;
  f.m_KeyConds.resize(2);
  f.m_KeyConds.At(0).m_Keys.At(3) = KEYCOND_RELEASED;
  f.m_KeyConds.At(1).m_nMaxTime = 40;
  cCommandData move;
  move.m_nKind = CMD_MOVE_LINE;
  move.m_pMove = std::make_shared<cEdMove>();
  move.m_pMove->m_nDistance = 12;
  cCommandData message;
  message.m_nKind = CMD_MESSAGE;
  message.m_strText = "こんにちは";
  // Ten is the length that loading gives a message's parameters, so validation leaves this list
  // alone and the saved bytes can match exactly.
  message.m_Params.assign(10, 2);
  f.m_Commands = {move, message};
  return f;
}

// ---- flows ----

TEST(FlowMigration, TriggersAndLettersOfOlderFiles) {
  RecordGlobalsGuard guard;
  struct Case {
    int v, nTrigger, nLetter;
    int nWantTrigger, nWantLetter;
  };
  // The rows sit on both sides of each version step. A stored trigger 11 becomes 14 at version 131
  // but 13 at 132, and 5 becomes 7 up to 163 but stays 5 at 164. Letter 2 is cleared at version
  // 160 under trigger 3, kept there under trigger 0, and kept under trigger 3 from 163.
  const Case cases[] = {
      {120, 11, 0, 14, 0}, {120, 4, 0, 4, 0},   {120, 5, 0, 7, 0},   {120, 10, 0, 12, 0}, {131, 11, 0, 14, 0},
      {132, 11, 0, 13, 0}, {160, 3, 2, 3, 0},   {160, 0, 2, 0, 2},   {162, 5, 2, 7, 0},   {163, 3, 2, 3, 2},
      {163, 5, 2, 7, 2},   {164, 5, 2, 5, 2},   {170, 12, 9, 12, 9}, {120, 40, 1, 43, 0}, {543, 19, 3, 19, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v" << c.v << " trigger " << c.nTrigger << " letter " << c.nLetter);
    Flow body;
    body.nTrigger = c.nTrigger;
    body.nLetter = c.nLetter;
    const cFlowData f = LoadFlow(c.v, FlowBody(body));
    EXPECT_EQ(f.m_nTrigger, c.nWantTrigger);
    EXPECT_EQ(f.m_nLetter, c.nWantLetter);
  }
}

TEST(FlowFile, ARichFlowComesBackWholeAndEveryCutIsRefused) {
  RecordGlobalsGuard guard;
  cFlowData flow = RichFlow();
  const Bytes file = ToBytes(flow.SaveBytes());
  // Version, the 8 one-byte fields, no text, then the tables.
  ASSERT_GE(file.size(), 4u + 4u + 8u + 4u);
  // Bytes 0 to 3 are the version, so the field count starts at offset 4.
  EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 8), ByteBuilder().I32(8).Data());

  cFlowData back;
  std::string damage;
  ASSERT_EQ(back.LoadBytes(file.data(), file.size(), &damage), 1) << damage;
  EXPECT_EQ(back.m_nID, 26);
  EXPECT_EQ(back.m_nKeyAllowance, 3);
  EXPECT_EQ(back.m_Conditions.At(1).m_nKind, COND_DISTANCE);
  EXPECT_EQ(back.m_KeyConds.At(0).m_Keys.At(3), KEYCOND_RELEASED);
  EXPECT_EQ(back.m_KeyConds.At(1).m_nMaxTime, 40);
  ASSERT_EQ(back.m_Commands.size(), 2u);
  ASSERT_TRUE(back.m_Commands.At(0).m_pMove);
  EXPECT_EQ(back.m_Commands.At(0).m_pMove->m_nDistance, 12);
  EXPECT_EQ(back.m_Commands.At(1).m_strText, "こんにちは");
  // Comparing the bytes of a second save also covers the members that have no check of their own
  // above.
  EXPECT_EQ(ToBytes(back.SaveBytes()), file);

  // Runs from an empty file to one byte short of the whole. A fresh flow is used for each length,
  // so nothing read by an earlier cut can help a later one.
  for (std::size_t n = 0; n < file.size(); ++n) {
    cFlowData cut;
    ASSERT_EQ(cut.LoadBytes(file.data(), n), 0) << "cut at " << n;
  }
}

TEST(FlowFile, LoadingValidatesTheCommands) {
  RecordGlobalsGuard guard;
  Flow body;
  // The message stores three of its ten parameters and the wait two that it has no use for: the
  // first list is padded with its values kept, the second emptied.
  body.commands = {CommandBody(CMD_MESSAGE, {1, 2, 3}), CommandBody(CMD_WAIT, {4, 5})};
  const cFlowData f = LoadFlow(CURRENT_DATA_VERSION, FlowBody(body));
  ASSERT_EQ(f.m_Commands.size(), 2u);
  EXPECT_EQ(f.m_Commands.At(0).m_Params.size(), 10u);
  EXPECT_EQ(f.m_Commands.At(0).m_Params.At(2), 3);
  EXPECT_TRUE(f.m_Commands.At(1).m_Params.empty());
}

TEST(FlowCopy, CopiesOwnTheirCommandsBlocks) {
  const cFlowData original = RichFlow();
  cFlowData copy = original;
  ASSERT_TRUE(copy.m_Commands.At(0).m_pMove);
  // The block is held through a shared_ptr, so a plain memberwise copy would point at the same
  // block, and the edit to the copy below would reach the original.
  EXPECT_NE(copy.m_Commands.At(0).m_pMove, original.m_Commands.At(0).m_pMove);
  copy.m_Commands.At(0).m_pMove->m_nDistance = 1;
  copy.m_KeyConds.At(0).m_Keys.At(3) = KEYCOND_ANY;
  EXPECT_EQ(original.m_Commands.At(0).m_pMove->m_nDistance, 12);
  EXPECT_EQ(original.m_KeyConds.At(0).m_Keys.At(3), KEYCOND_RELEASED);

  cFlowData assigned;
  assigned = original;
  EXPECT_NE(assigned.m_Commands.At(0).m_pMove, original.m_Commands.At(0).m_pMove);
  EXPECT_EQ(assigned.m_Commands.At(1).m_strText, "こんにちは");
}

// ---- flow lists ----

TEST(FlowList, FlowsOfAListStartWithKeyAllowance3) {
  RecordGlobalsGuard guard;
  EXPECT_EQ(cFlowData().m_nKeyAllowance, 0);
  // Two flows whose records store no fields: they keep the values they were made with.
  const Bytes empty = ByteBuilder().I32(0).Texts({}).I32(0).I32(0).I32(0).Data();
  const Bytes file = ByteBuilder().I32(2).Raw(empty).Raw(empty).Data();
  cRecordReader r(file.data(), file.size());
  // Starts with five entries to show that reading replaces the list's contents and sets its length
  // to the stored count of two.
  cArray<cFlowData> list(5);
  ReadFlowList(list, r);
  ASSERT_TRUE(r.Ok()) << r.DamageText();
  ASSERT_EQ(list.size(), 2u);
  for (const cFlowData& f : list) EXPECT_EQ(f.m_nKeyAllowance, 3);

  // The same field-less record loaded on its own keeps 0, so the 3 comes from being made for a
  // list and not from the record.
  cFlowData standalone;
  const Bytes one = RecordFile(CURRENT_DATA_VERSION, empty);
  ASSERT_EQ(standalone.LoadBytes(one.data(), one.size()), 1);
  EXPECT_EQ(standalone.m_nKeyAllowance, 0);
}

TEST(FlowList, RemoveFlaggedFlowsKeepsTheOthersInOrder) {
  struct Case {
    std::vector<int> marks;
    std::vector<int> wantIds;
  };
  // Ids are positions counted from 1: marks 0 1 1 0 1 0 leave flows 1, 4 and 6. Neighbouring marks
  // catch a removal loop that skips the entry after an erased one, and the mark 2 shows that any
  // nonzero value counts.
  const Case cases[] = {
      {{0, 1, 1, 0, 1, 0}, {1, 4, 6}}, {{1, 1}, {}}, {{0, 0}, {1, 2}}, {{}, {}}, {{1, 0, 2}, {2}},
  };
  for (const Case& c : cases) {
    cArray<cFlowData> list;
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
      cFlowData f;
      f.m_nID = static_cast<signed char>(i + 1);
      f.m_bRemove = static_cast<signed char>(c.marks[i]);
      list.push_back(f);
    }
    RemoveFlaggedFlows(list);
    std::vector<int> ids;
    for (const cFlowData& f : list) ids.push_back(f.m_nID);
    EXPECT_EQ(ids, c.wantIds);
  }
}

TEST(FlowList, MarkedFlowsAreRemovedOutsideTestPlayUnlessTheSystemDataKeepsThem) {
  struct Case {
    bool bFromEditor;
    int bKeep;
    bool bWant;
  };
  // Removal needs both globals off; either one alone is enough to keep the marked flows.
  const Case cases[] = {{false, 0, true}, {true, 0, false}, {false, 1, false}, {true, 1, false}};
  for (const Case& c : cases) {
    FlowRemovalGuard removal(c.bFromEditor, c.bKeep);
    EXPECT_EQ(RemovesFlaggedFlows(), c.bWant) << c.bFromEditor << " " << c.bKeep;
  }
}

// ---- key conditions ----

TEST(KeyCond, KeyArraysKeepTheirStoredLengthButNeverFallShortOf19) {
  RecordGlobalsGuard guard;
  struct Case {
    std::size_t nStored, nWant;
  };
  const Case cases[] = {{19, 19}, {20, 20}, {5, 19}, {0, 19}, {18, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nStored);
    std::vector<int> keys;
    // The pattern 0 1 2 makes a shifted key visible; keys past the stored ones must read as
    // KEYCOND_ANY.
    for (std::size_t i = 0; i < c.nStored; ++i) keys.push_back(static_cast<int>(i % 3));
    const Bytes file = RecordFile(CURRENT_DATA_VERSION, KeyCondBody(keys));
    cKeyCondData k;
    k.m_Keys.assign(30, KEYCOND_PRESSED);  // a load replaces what the condition held
    ASSERT_EQ(k.LoadBytes(file.data(), file.size()), 1);
    ASSERT_EQ(k.m_Keys.size(), c.nWant);
    for (std::size_t i = 0; i < c.nWant; ++i) {
      EXPECT_EQ(static_cast<int>(k.m_Keys[i]), i < c.nStored ? static_cast<int>(i % 3) : KEYCOND_ANY) << "key " << i;
    }
    EXPECT_EQ(k.m_nMirror, 1);
    EXPECT_EQ(k.m_nMaxTime, 30);
    EXPECT_EQ(k.m_nCombination, 1);
    // Written back with the length it has.
    const Bytes again = ToBytes(k.SaveBytes());
    // Version, field count, seven bytes of values, text count and key count, then one byte per
    // key: 42 bytes for 19 keys.
    EXPECT_EQ(again.size(), 4u + 4u + 7u + 4u + 4u + c.nWant);
    // A shorter list was padded to 19 at load, so its saved file is longer than the one read and
    // cannot be equal.
    if (c.nStored >= 19) {
      EXPECT_EQ(again, file);
    }
  }
  EXPECT_EQ(cKeyCondData().m_Keys.size(), 19u);
}

TEST(KeyCond, KeyCountsThatCannotFitAreRefused) {
  RecordGlobalsGuard guard;
  // One byte follows the count, so even 4 is too many. The negative and the huge count must fail
  // the load as well, not be used as an array size.
  for (std::int64_t n : {std::int64_t{-1}, std::int64_t{4}, std::int64_t{0x7FFFFFFF}}) {
    SCOPED_TRACE(n);
    const Bytes file = RecordFile(CURRENT_DATA_VERSION,
                                  ByteBuilder().I32(5).I8(0).I16(0).I16(0).I8(0).I8(0).Texts({}).I32(n).I8(1).Data());
    cKeyCondData k;
    EXPECT_EQ(k.LoadBytes(file.data(), file.size()), 0);
  }
}

}  // namespace
