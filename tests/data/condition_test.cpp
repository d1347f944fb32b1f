// Conditions: the 36-byte record, the layouts of older versions, the migrations at each boundary
// version, the list reader, and the comparison and list rules.
#include <gtest/gtest.h>

#include <cctype>

#include "data/condition.h"
#include "definition_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;
using dfx::Values;

// A value for every member, each distinct, so that an exchanged pair of fields shows.
const Values kEveryMember = {
    {"m_nKind", 4},        {"m_nValue", -123456}, {"m_nRandomLow", 70000}, {"m_nRandomHigh", -2},
    {"m_nSubject", 1},     {"m_nStatus", 11},     {"m_nLeftKind", 1},      {"m_nVarScope", 1},
    {"m_nIndex", -300},    {"m_nValueKind", 3},   {"m_nValueSubject", 2},  {"m_nValueStatus", 9},
    {"m_nValueScope", 1},  {"m_nValueIndex", 512}, {"m_nCompare", 5},      {"m_bPercent", 1},
    {"m_nShape", 6},
};

// The 40 bytes are the version word of the file and the 36 of the record: field count, 28 bytes of
// fields, text count. The members are also checked by value, because a load and a save that
// swapped the same two fields would still give back equal bytes.
TEST(Condition, SavesThirtySixBytesInFieldOrderAndLoadsBackUnchanged) {
  RecordGlobalsGuard guard;
  const Bytes file = RecordFile(544, dfx::Condition(544, kEveryMember));
  ASSERT_EQ(file.size(), 4u + 36u);

  cCondition c;
  ASSERT_TRUE(dfx::LoadExact(c, 544, dfx::Condition(544, kEveryMember)));
  EXPECT_EQ(c.m_nValue, -123456);
  EXPECT_EQ(c.m_nIndex, -300);
  EXPECT_EQ(c.m_nValueIndex, 512);
  EXPECT_EQ(c.m_nShape, 6);
  EXPECT_EQ(ToBytes(c.SaveBytes()), file);

  // A condition that was never loaded must save at the full size too, so the size depends on no
  // earlier load.
  EXPECT_EQ(cCondition().SaveBytes().size(), 4u + 36u);
}

// One row is the layout a version has on disk. nFieldBytes counts the fields alone, without the
// field count before them and the text count after them, four bytes each: 28 gives the 36-byte
// record.
struct LayoutCase {
  int nVersion;
  int nFields;
  std::size_t nFieldBytes;
  bool bHasStatusMembers;  // members 3 to 14
  bool bHasPercent;
};

class ConditionLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ConditionLayout, ReadsExactlyTheMembersOfItsVersionAndSavesTheCurrentLayout) {
  RecordGlobalsGuard guard;
  const LayoutCase& lc = GetParam();
  Values in = {{"m_nKind", 1}, {"m_nValue", 77}, {"m_nCompare", 2}, {"m_nShape", 3}};
  // These two values stand in files before 110. Both are non-zero, so a reader that did not step
  // over them would leave them in a neighbouring member and fail the checks below.
  if (lc.nVersion < 110) in.insert({{"old1", 0x1234}, {"old2", -1}});
  if (lc.bHasPercent) in["m_bPercent"] = 1;
  if (lc.bHasStatusMembers) in.insert({{"m_nRandomLow", 5}, {"m_nValueIndex", 6}});
  const Bytes body = dfx::Condition(lc.nVersion, in);
  ASSERT_EQ(body.size(), 4 + lc.nFieldBytes + 4);
  // The low byte of the field count is enough, since the largest count here is 17.
  ASSERT_EQ(body[0], lc.nFields);

  cCondition c;
  ASSERT_TRUE(dfx::LoadExact(c, lc.nVersion, body));
  EXPECT_EQ(c.m_nKind, 1);
  EXPECT_EQ(c.m_nValue, 77);
  EXPECT_EQ(c.m_nCompare, 2);
  EXPECT_EQ(c.m_nShape, 3);
  // A member that the version lacks must come out as 0, while one that it has keeps the value from
  // the file.
  EXPECT_EQ(c.m_bPercent, lc.bHasPercent ? 1 : 0);
  EXPECT_EQ(c.m_nRandomLow, lc.bHasStatusMembers ? 5 : 0);
  EXPECT_EQ(c.m_nValueIndex, lc.bHasStatusMembers ? 6 : 0);
  EXPECT_EQ(c.m_nSubject, 0);
  // Saving takes no version: a version-40 record of 4 + 11 + 4 = 19 bytes also grows to 36.
  EXPECT_EQ(c.SaveBytes().size(), 4u + 36u);
}

// The versions sit on both sides of each change of layout. 43 adds m_bPercent, one field of one
// byte, so 6 and 11 become 7 and 12. 110 drops old1 and old2 and brings the twelve status members,
// so 7 - 2 + 12 gives 17 fields.
INSTANTIATE_TEST_SUITE_P(Versions, ConditionLayout,
                         ::testing::Values(LayoutCase{40, 6, 11, false, false}, LayoutCase{42, 6, 11, false, false},
                                           LayoutCase{43, 7, 12, false, true}, LayoutCase{100, 7, 12, false, true},
                                           LayoutCase{109, 7, 12, false, true}, LayoutCase{110, 17, 28, true, true},
                                           LayoutCase{544, 17, 28, true, true}));

// The members in `in` use the layout and numbering of nVersion. The expected record is `in` with
// `out` laid over it, so an empty `out` means that nothing may move.
struct MigrationCase {
  const char* szWhat;
  int nVersion;
  Values in;
  Values out;  // members that differ from `in` after the load
};

class ConditionMigration : public ::testing::TestWithParam<MigrationCase> {};

// Compares whole saved files instead of single members, so a migration that touches a member the
// row does not name fails as well.
TEST_P(ConditionMigration, LoadsWithTheMembersOfTheCurrentNumbering) {
  RecordGlobalsGuard guard;
  const MigrationCase& mc = GetParam();
  cCondition c;
  ASSERT_TRUE(dfx::LoadExact(c, mc.nVersion, dfx::Condition(mc.nVersion, mc.in)));
  Values expected = mc.in;
  for (const auto& [name, value] : mc.out) expected[name] = value;
  EXPECT_EQ(ToBytes(c.SaveBytes()), RecordFile(544, dfx::Condition(544, expected)));
}

// The rows for 150 and 159 move kinds 5 and 6 up by two. At 160, kind 6 with status 2 gets the low
// bit of m_nCompare flipped, so 0 becomes 1 and 3 becomes 2. For kind 4, a version-167 file passes
// two status steps, so 12 goes to 13 and then 14, while a version-168 file passes one and stops at
// 13. The status steps skip a side whose subject is 2 or which does not hold a status. Kind 5 has
// a step of its own, seen at 205 and gone by 210.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ConditionMigration,
    ::testing::Values(
        MigrationCase{"v150 distance kind 5 becomes 7", 150, {{"m_nKind", 5}}, {{"m_nKind", 7}}},
        MigrationCase{"v159 kind 6 becomes 8", 159, {{"m_nKind", 6}}, {{"m_nKind", 8}}},
        MigrationCase{"v150 kind 4 stays", 150, {{"m_nKind", 4}}, {}},
        MigrationCase{"v160 kind 5 stays", 160, {{"m_nKind", 5}}, {}},
        MigrationCase{"v160 on-block state inverted",
                      160,
                      {{"m_nKind", 6}, {"m_nStatus", 2}, {"m_nCompare", 0}},
                      {{"m_nCompare", 1}}},
        MigrationCase{"v160 on-block comparison 3 loses its low bit",
                      160,
                      {{"m_nKind", 6}, {"m_nStatus", 2}, {"m_nCompare", 3}},
                      {{"m_nCompare", 2}}},
        MigrationCase{"v160 other state kept", 160, {{"m_nKind", 6}, {"m_nStatus", 1}}, {}},
        MigrationCase{"v161 on-block state kept", 161, {{"m_nKind", 6}, {"m_nStatus", 2}}, {}},
        MigrationCase{"v167 status 12 moves twice",
                      167,
                      {{"m_nKind", 4}, {"m_nStatus", 12}},
                      {{"m_nStatus", 14}}},
        MigrationCase{"v167 status 9 moves once", 167, {{"m_nKind", 4}, {"m_nStatus", 9}}, {{"m_nStatus", 10}}},
        MigrationCase{"v167 status 4 stays", 167, {{"m_nKind", 4}, {"m_nStatus", 4}}, {}},
        MigrationCase{"v167 system subject stays",
                      167,
                      {{"m_nKind", 4}, {"m_nSubject", 2}, {"m_nStatus", 12}},
                      {}},
        MigrationCase{"v167 variable on the left stays",
                      167,
                      {{"m_nKind", 4}, {"m_nLeftKind", 1}, {"m_nStatus", 12}},
                      {}},
        MigrationCase{"v167 status on the right moves",
                      167,
                      {{"m_nKind", 4}, {"m_nValueKind", 2}, {"m_nValueStatus", 10}},
                      {{"m_nValueStatus", 12}}},
        MigrationCase{"v167 right side not a status stays",
                      167,
                      {{"m_nKind", 4}, {"m_nLeftKind", 1}, {"m_nValueKind", 3}, {"m_nValueStatus", 10}},
                      {}},
        MigrationCase{"v167 system value subject stays",
                      167,
                      {{"m_nKind", 4}, {"m_nLeftKind", 1}, {"m_nValueKind", 2}, {"m_nValueSubject", 2},
                       {"m_nValueStatus", 10}},
                      {}},
        MigrationCase{"v168 status 12 moves once", 168, {{"m_nKind", 4}, {"m_nStatus", 12}}, {{"m_nStatus", 13}}},
        MigrationCase{"v202 status 5 moves", 202, {{"m_nKind", 4}, {"m_nStatus", 5}}, {{"m_nStatus", 6}}},
        MigrationCase{"v203 status 5 stays", 203, {{"m_nKind", 4}, {"m_nStatus", 5}}, {}},
        MigrationCase{"v167 kind 5 status stays for the kind-4 rules",
                      167,
                      {{"m_nKind", 5}, {"m_nStatus", 3}},
                      {}},
        MigrationCase{"v205 kind 5 status 6 moves", 205, {{"m_nKind", 5}, {"m_nStatus", 6}}, {{"m_nStatus", 7}}},
        MigrationCase{"v205 kind 5 system subject stays",
                      205,
                      {{"m_nKind", 5}, {"m_nSubject", 2}, {"m_nStatus", 6}},
                      {}},
        MigrationCase{"v210 kind 5 status 6 stays", 210, {{"m_nKind", 5}, {"m_nStatus", 6}}, {}},
        MigrationCase{"v543 nothing moves", 543, {{"m_nKind", 4}, {"m_nStatus", 12}}, {}}),
    [](const ::testing::TestParamInfo<MigrationCase>& param) {
      // gtest accepts letters, digits and underscores in a test name, so "v150 kind 4 stays"
      // becomes v150_kind_4_stays. Names must also be unique, so a new row may not fold to the
      // same text as another.
      std::string s;
      // The cast keeps the argument in the range that isalnum accepts, since a plain char may be
      // negative.
      for (const char* p = param.param.szWhat; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return s;
    });

TEST(ConditionList, IsRefilledWithClearedConditionsOfTheFile) {
  RecordGlobalsGuard guard;
  // The list starts longer than the one in the file, so the load has to shrink it from three to
  // two as well as clear what stays.
  cConditionList list(3);
  list[0].m_nRandomLow = 99;  // a member that a version-100 condition does not hold
  const Bytes b = dfx::Conditions(100, {{{"m_nKind", 2}, {"m_nValue", 5}}, {{"m_nKind", 1}}});
  // The version is passed in because these bytes start directly with the count of the list and
  // carry no version word.
  cRecordReader r(b.data(), b.size(), 100);
  LoadConditions(list, r);
  ASSERT_TRUE(r.Ok());
  // Nothing may remain, or whatever follows a list in a larger record would be read from the wrong
  // place.
  EXPECT_EQ(r.Remaining(), 0u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m_nKind, 2);
  EXPECT_EQ(list[0].m_nValue, 5);
  EXPECT_EQ(list[0].m_nRandomLow, 0);
  EXPECT_EQ(list[1].m_nKind, 1);

  // Saving uses the current layout, so conditions read at version 100 come out as version-544
  // bytes.
  cRecordWriter w;
  SaveConditions(w, list);
  EXPECT_EQ(ToBytes(w.Bytes()), dfx::Conditions(544, {{{"m_nKind", 2}, {"m_nValue", 5}}, {{"m_nKind", 1}}}));
}

TEST(ConditionList, RefusesACountTheFileCannotHoldAndEveryCut) {
  RecordGlobalsGuard guard;
  ByteBuilder huge;
  // The count claims 268,435,456 conditions, but the bytes of one follow. The list still has its
  // single element afterwards, so the count must be refused before the list is resized.
  huge.I32(0x10000000).Raw(dfx::Condition(544));
  cConditionList list(1);
  cRecordReader r(huge.Data().data(), huge.Size(), 544);
  LoadConditions(list, r);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(list.size(), 1u);

  for (int v : {100, 544}) {
    SCOPED_TRACE(v);
    // A result of -1 stands for no cut accepted: a file that ends early must fail to load, in the
    // short layout and in the current one.
    EXPECT_EQ(dfx::FirstAcceptedCut<cCondition>(RecordFile(v, dfx::Condition(v, {{"m_nKind", 1}}))), -1);
  }
}

// nLeft is the tested quantity, so COND_CMP_GREATER with 5 and 4 reads as 5 > 4 and holds. The
// rows with 4 and 4 separate ATLEAST and ATMOST, which hold there, from GREATER and LESS, which do
// not.
TEST(ConditionCompare, OrdersTheTestedQuantityOnTheLeft) {
  struct Case {
    int nCompare, nLeft, nRight;
    bool bHolds;
  };
  // The last two rows use codes outside the named comparisons. Their operands are equal, so a
  // fallback to EQUAL, ATLEAST or ATMOST would return true and be caught.
  const Case cases[] = {
      {COND_CMP_EQUAL, 3, 3, true},    {COND_CMP_EQUAL, 3, 4, false},   {COND_CMP_NOTEQUAL, 3, 4, true},
      {COND_CMP_ATLEAST, 4, 4, true},  {COND_CMP_ATLEAST, 3, 4, false}, {COND_CMP_ATMOST, 4, 4, true},
      {COND_CMP_ATMOST, 5, 4, false},  {COND_CMP_GREATER, 5, 4, true},  {COND_CMP_GREATER, 4, 4, false},
      {COND_CMP_LESS, 3, 4, true},     {COND_CMP_LESS, 4, 4, false},    {6, 1, 1, false},
      {-1, 1, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareCondition(c.nCompare, c.nLeft, c.nRight), c.bHolds)
        << c.nCompare << " " << c.nLeft << " " << c.nRight;
  }
}

// CheckConditionList takes the predicate from its caller, so the rule for combining results is
// tested apart from what a condition means.
TEST(ConditionCompare, CombinesAListByItsMode) {
  // Each condition holds when its value is non-zero.
  auto holds = [](const cCondition& c) { return c.m_nValue != 0; };
  // list({1, 0}) gives two conditions, the first holding and the second not.
  auto list = [](std::initializer_list<int> values) {
    cConditionList l;
    for (int v : values) {
      l.emplace_back();
      l.back().m_nValue = v;
    }
    return l;
  };
  struct Case {
    cConditionList l;
    int nMode;
    bool bHolds;
  };
  // An empty list holds under COND_MODE_ALL and fails under COND_MODE_ANY. Modes 2 and -1 get
  // lists that both named modes would accept, so the false comes from the mode itself.
  const Case cases[] = {
      {list({1, 1}), COND_MODE_ALL, true}, {list({1, 0}), COND_MODE_ALL, false}, {list({}), COND_MODE_ALL, true},
      {list({0, 1}), COND_MODE_ANY, true}, {list({0, 0}), COND_MODE_ANY, false}, {list({}), COND_MODE_ANY, false},
      {list({1, 1}), 2, false},            {list({1}), -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckConditionList(c.l, c.nMode, holds), c.bHolds) << "mode " << c.nMode << " size " << c.l.size();
  }
}

}  // namespace
