/*
 * Checks how a record is stored, loaded from older and newer versions, copied, and refused when
 * its bytes are damaged. cProbe declares its members per version in SetVersionLayout; a load reads
 * fields and texts in the layout of the file's version and then the child table, and a save writes
 * layout 544. Many tests build the bytes by hand with ByteBuilder, so that save and load cannot
 * agree on a wrong format. A load sets g_nFileVersion and obeys g_bStripCR, so tests that depend
 * on these globals hold a guard.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "byte_builder.h"
#include "data/record.h"
#include "data/record_json.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// A record with a member of every width, one that version 100 dropped, one added in 200, a text
// added in 300, and a table of its own kind.
class cProbe : public cRecord {
 public:
  // ClearFields sets the declared members to 0, so the 7 must be assigned after it. The 7 shows
  // later whether a file without m_nLate has left the member alone.
  cProbe() {
    ClearFields();
    m_nLate = 7;
  }
  // The order of the declarations is the order in the file. ClearLayout comes first because the
  // layout is built anew when the version changes, as when an old file is loaded and then saved as
  // 544.
  void SetVersionLayout(int v) override {
    ClearLayout();
    RECORD_FIELD(m_c);
    RECORD_FIELD(m_s);
    // Takes up the bytes of an int that files before version 100 still hold. Without it the
    // members behind would be read four bytes too early.
    if (v < 100) AddDiscardField(4, 1, "m_nDropped");
    RECORD_FIELD(m_n);
    if (v >= 200) RECORD_FIELD(m_nLate);
    RECORD_FIELD(m_d);
    RECORD_FIELD(m_arr);
    RECORD_STRING(m_strA);
    if (v >= 300) RECORD_STRING(m_strB);
  }
  // The base class reads the fields and texts, and the table follows them in the file, so this
  // order must match Save. The children are probes too and read their own tables in the same way.
  void Load(cRecordReader& r) override {
    cRecord::Load(r);
    LoadRecordTable(r, m_Children, cProbe());
  }
  // Writes in the order Load reads: fields and texts first, then the table.
  void Save(cRecordWriter& w) override {
    cRecord::Save(w);
    SaveRecordTable(w, m_Children);
  }
  // Gives the table the name under which it appears in the JSON text.
  void DescribeTables(cRecordVisitor& v) override { v.Records("m_Children", m_Children); }

  char m_c = 0;
  short m_s = 0;
  int m_n = 0;
  int m_nLate = 0;
  double m_d = 0;
  short m_arr[3] = {};
  std::string m_strA;
  std::string m_strB;
  cArray<cProbe> m_Children;
};

// A record that declares nothing.
class cBare : public cRecord {
 public:
  cBare() { ClearFields(); }
};

// The values differ from each other, and n needs more than 16 bits, so a member read at the wrong
// place or width shows. The 7 for late matches a fresh probe.
struct ProbeValues {
  int c = 1, s = -2, n = 300000, late = 7;
  double d = 1.5;
  int a0 = 10, a1 = -11, a2 = 12;
  std::string a = "x", b = "";
};

// The record part of a probe in the current layout (6 fields, 2 texts), without its table.
ByteBuilder Probe544(const ProbeValues& p) {
  ByteBuilder b;
  // The array counts as one field although three shorts are written. The six fields are packed
  // without gaps: 1 + 2 + 4 + 4 + 8 + 6 = 25 bytes.
  b.I32(6).I8(p.c).I16(p.s).I32(p.n).I32(p.late).F64(p.d).I16(p.a0).I16(p.a1).I16(p.a2).Texts({p.a, p.b});
  return b;
}

// The record is not const because saving cuts its texts at the first NUL.
Bytes Save(cRecord& rec) { return ToBytes(rec.SaveBytes()); }

// Returns 1 on success and 0 on damage; the reason is passed on only when the caller gives a
// string for it.
int Load(cRecord& rec, const Bytes& b, std::string* pDamage = nullptr) {
  return rec.LoadBytes(b.data(), b.size(), pDamage);
}

TEST(RecordFormat, EmptyTextIsFourBytesAndAbcIsLengthBytesAndNul) {
  cProbe p;
  p.m_strA = "";
  p.m_strB = "abc";
  // The stored length includes the NUL, so "abc" has length 4. An empty text has length 1, but no
  // byte follows it.
  const Bytes expected = RecordFile(544, ByteBuilder()
                                             .I32(6).I8(0).I16(0).I32(0).I32(7).F64(0).I16(0).I16(0).I16(0)
                                             .I32(2).I32s({1}).I32s({4}).I8('a').I8('b').I8('c').I8(0)
                                             .I32(0));
  EXPECT_EQ(Save(p), expected);
  // version 4 + field count 4 + 25 field bytes + text count 4 + 4 + (4 + 4) + table count 4
  EXPECT_EQ(expected.size(), 53u);
}

TEST(RecordFormat, SavedRecordLoadsBackAndTextsAreCutAtNul) {
  cProbe p;
  p.m_c = -5;
  p.m_s = 1234;
  p.m_n = -99;
  p.m_d = -0.25;
  p.m_arr[2] = 77;
  // The explicit length 5 keeps the NUL inside the string; a plain literal would end at it and
  // there would be nothing to cut.
  p.m_strA = std::string("ab\0cd", 5);
  p.m_strB = "\x82\xa0";  // one Shift-JIS character
  p.m_Children.resize(2);
  p.m_Children.At(1).m_n = 42;
  p.m_Children.At(1).m_strB = "child";
  const Bytes bytes = Save(p);
  EXPECT_EQ(p.m_strA, "ab");  // the member itself is shortened by the save

  cProbe q;
  ASSERT_EQ(Load(q, bytes), 1);
  EXPECT_EQ(q.m_c, -5);
  EXPECT_EQ(q.m_s, 1234);
  EXPECT_EQ(q.m_n, -99);
  EXPECT_EQ(q.m_d, -0.25);
  EXPECT_EQ(q.m_arr[2], 77);
  EXPECT_EQ(q.m_strA, "ab");
  EXPECT_EQ(q.m_strB, "\x82\xa0");
  ASSERT_EQ(q.m_Children.size(), 2u);
  EXPECT_EQ(q.m_Children.At(1).m_n, 42);
  EXPECT_EQ(q.m_Children.At(1).m_strB, "child");
  // Saving the loaded record again also compares the members not checked one by one.
  EXPECT_EQ(Save(q), bytes);
}

// A version-99 probe file: c, s, the dropped int, n, d, arr; one text; no children.
Bytes Probe99File() {
  // The count is 6 as in layout 544, but the dropped int is in and m_nLate is out. The wrong
  // layout would therefore pass the count check and fill m_n with 555.
  return RecordFile(99, ByteBuilder()
                            .I32(6).I8(3).I16(-4).I32(555).I32(8).F64(2.5).I16(1).I16(2).I16(3)
                            .Texts({"name"})
                            .I32(0));
}

TEST(RecordFormat, OlderFileFillsItsMembersAndResavesInTheCurrentLayout) {
  RecordGlobalsGuard guard;
  const Bytes old = Probe99File();
  cProbe p;
  // Version 99 has neither of these two members, so the load must keep the values set here.
  p.m_nLate = 31;
  p.m_strB = "kept";
  ASSERT_EQ(Load(p, old), 1);
  EXPECT_EQ(g_nFileVersion, 99);
  EXPECT_EQ(p.m_c, 3);
  EXPECT_EQ(p.m_s, -4);
  EXPECT_EQ(p.m_n, 8);  // the dropped member was consumed, not stored
  EXPECT_EQ(p.m_nLate, 31);
  EXPECT_EQ(p.m_strB, "kept");
  EXPECT_EQ(p.Fields().size(), 6u);  // laid out for 544 again
  EXPECT_EQ(p.Strings().size(), 2u);

  ProbeValues v;
  // The members from the file together with the two kept ones, 31 and "kept", as they must appear
  // in layout 544.
  v.c = 3, v.s = -4, v.n = 8, v.late = 31, v.d = 2.5, v.a0 = 1, v.a1 = 2, v.a2 = 3, v.a = "name", v.b = "kept";
  EXPECT_EQ(Save(p), RecordFile(544, Probe544(v).I32(0)));
}

TEST(RecordFormat, EachReaderLaysOutForTheVersionItRead) {
  RecordGlobalsGuard guard;
  const Bytes old = Probe99File();
  const Bytes now = RecordFile(544, Probe544(ProbeValues()).I32(0));
  cRecordReader rOld(old.data(), old.size());
  ASSERT_TRUE(rOld.ReadVersion());
  cRecordReader rNow(now.data(), now.size());
  ASSERT_TRUE(rNow.ReadVersion());  // another file opened while the first is read
  cProbe p;
  // The newer file was opened last. If the layout followed the version opened last instead of the
  // reader's own, m_n would become 555 here.
  p.Load(rOld);
  EXPECT_TRUE(rOld.Ok() && rOld.Remaining() == 0) << rOld.DamageText();
  EXPECT_EQ(p.m_n, 8);
  EXPECT_EQ(p.m_strA, "name");
  cProbe q;
  q.Load(rNow);
  EXPECT_TRUE(rNow.Ok() && rNow.Remaining() == 0) << rNow.DamageText();
  EXPECT_EQ(q.m_n, 300000);

  // Bytes without a version word are read in the layout the reader is given.
  const Bytes body(old.begin() + 4, old.end());
  // The body starts behind the four version bytes, so the layout has to be given to the reader as
  // 99.
  cRecordReader rBody(body.data(), body.size(), 99);
  cProbe b;
  b.Load(rBody);
  EXPECT_TRUE(rBody.Ok() && rBody.Remaining() == 0) << rBody.DamageText();
  EXPECT_EQ(b.m_n, 8);
}

TEST(RecordFormat, FileAbove544IsReadWithThe544Layout) {
  RecordGlobalsGuard guard;
  ProbeValues v;
  v.n = 9;
  cProbe p;
  // The bytes are those of a 544 record under a higher number. A higher version alone does not
  // count as damage.
  ASSERT_EQ(Load(p, RecordFile(600, Probe544(v).I32(0))), 1);
  EXPECT_EQ(p.m_n, 9);
  EXPECT_EQ(p.m_strA, "x");
}

TEST(RecordFormat, FewerFieldsAndTextsThanTheLayoutKeepTheRest) {
  cProbe p;
  p.m_n = 5;
  p.m_strB = "keep";
  // Two fields and one text fill m_c, m_s and m_strA. The counts in the file may be smaller than
  // the layout's, and the members behind them keep their values.
  ASSERT_EQ(Load(p, RecordFile(544, ByteBuilder().I32(2).I8(1).I16(2).Texts({"a"}).I32(0))), 1);
  EXPECT_EQ(p.m_c, 1);
  EXPECT_EQ(p.m_n, 5);
  EXPECT_EQ(p.m_strA, "a");
  EXPECT_EQ(p.m_strB, "keep");
}

TEST(RecordFormat, StripCRDeletesCarriageReturnsFromDeclaredTexts) {
  RecordGlobalsGuard guard;
  g_bStripCR = 1;
  cProbe p;
  p.m_strB = "x\ry";  // declared but not in the file: stripped all the same
  ASSERT_EQ(Load(p, RecordFile(544, ByteBuilder().I32(0).Texts({"a\r\nb"}).I32(0))), 1);
  EXPECT_EQ(p.m_strA, "a\nb");
  EXPECT_EQ(p.m_strB, "xy");

  g_bStripCR = 0;
  // With the switch off, the same text keeps its carriage return.
  ASSERT_EQ(Load(p, RecordFile(200, ByteBuilder().I32(0).Texts({"a\r\nb"}).I32(0))), 1);
  EXPECT_EQ(p.m_strA, "a\r\nb");
}

struct DamageCase {
  const char* szName;
  Bytes bytes;
};

// Each case is a whole file with one kind of damage, and the case name becomes the test name.
class RecordDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RecordDamage, LoadFailsWithAReason) {
  RecordGlobalsGuard guard;
  cProbe p;
  std::string damage;
  EXPECT_EQ(Load(p, GetParam().bytes, &damage), 0);
  EXPECT_FALSE(damage.empty());
}

const ProbeValues kDefault;

// Length 0 is damage because even an empty text is stored with length 1. The huge lengths and
// counts must be refused by comparing them with the bytes that remain. In TableCountPastTheEnd the
// 12 bytes behind the count 2 are enough for one empty probe (field, text and table count), not
// for two.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordDamage,
    ::testing::Values(
        DamageCase{"Empty", {}},
        DamageCase{"ThreeBytes", {0x20, 0x02, 0x00}},
        DamageCase{"NoFieldCount", RecordFile(544, {})},
        DamageCase{"NegativeFieldCount", RecordFile(544, ByteBuilder().I32(-1).Texts({}).I32(0))},
        DamageCase{"FieldCutShort", RecordFile(544, ByteBuilder().I32(6).I8(1).I16(2).I16(0))},
        DamageCase{"NegativeTextCount", RecordFile(544, ByteBuilder().I32(0).I32(-3).I32(0))},
        DamageCase{"TextLengthZero", RecordFile(544, ByteBuilder().I32(0).I32(1).I32(0).I32(0))},
        DamageCase{"TextLengthNegative", RecordFile(544, ByteBuilder().I32(0).I32(1).I32(-7).I32(0))},
        DamageCase{"TextPastTheEnd", RecordFile(544, ByteBuilder().I32(0).I32(1).I32(100).I8('a').I8('b'))},
        DamageCase{"TextLengthHuge", RecordFile(544, ByteBuilder().I32(0).I32(1).I32(0x7FFFFFFF).I32(0))},
        DamageCase{"TableCountNegative", RecordFile(544, Probe544(kDefault).I32(-1))},
        DamageCase{"TableCountHuge", RecordFile(544, Probe544(kDefault).I32(0x7FFFFFFF))},
        DamageCase{"TableCountPastTheEnd", RecordFile(544, Probe544(kDefault).I32(2).I32(0).I32(0).I32(0))},
        DamageCase{"NoTableCount", RecordFile(544, Probe544(kDefault))}),
    [](const auto& tp) { return std::string(tp.param.szName); });

TEST(RecordDamageState, ShortFileKeepsThePreviousVersionAndReadsNothing) {
  RecordGlobalsGuard guard;
  g_nFileVersion = 321;
  cProbe p;
  p.m_strA = "keep";
  // Two bytes do not make a version word, so neither the global version nor the members may
  // change.
  EXPECT_EQ(Load(p, {0x20, 0x02}), 0);
  EXPECT_EQ(g_nFileVersion, 321);
  EXPECT_EQ(p.m_strA, "keep");
}

TEST(RecordDamageState, ReaderStopsAtTheFirstDamage) {
  cRecordReader r(Bytes{5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}.data(), 12);
  int n = 0;
  ASSERT_TRUE(r.ReadInt(n));
  EXPECT_FALSE(r.ReadCount(n, 1));  // -1
  EXPECT_EQ(n, 0);
  int later = 99;
  EXPECT_FALSE(r.ReadInt(later));  // bytes remain, but nothing more is read
  EXPECT_EQ(later, 99);
  EXPECT_NE(r.DamageText().find("byte 8"), std::string::npos) << r.DamageText();
}

TEST(RecordDamageState, CountMustFitTheRestOfTheFile) {
  // 3 elements of at least 4 bytes need 12 bytes; 11 remain.
  const Bytes b = ByteBuilder().I32(3).I32s({1, 2}).I8(0).I8(0).I8(0).Data();
  cRecordReader r(b.data(), b.size());
  int n = 0;
  EXPECT_FALSE(r.ReadCount(n, 4));
  // The same bytes pass with a minimum of 3 bytes per element, since 3 * 3 = 9 fits into the 11
  // that remain.
  cRecordReader r2(b.data(), b.size() + 0);
  int m = 0;
  EXPECT_TRUE(r2.ReadCount(m, 3));
  EXPECT_EQ(m, 3);
}

class RecordReport : public datatest::DataFolderTest {};

TEST_F(RecordReport, ExcessFieldWritesOneLineAndStopsReading) {
  cProbe p;
  p.m_strA = "keep";
  // The count is 7 where the layout has 6 fields, with a value present for the seventh, so the
  // file is refused for the extra field and not for missing bytes.
  const Bytes b = RecordFile(544, ByteBuilder()
                                      .I32(7).I8(0).I16(0).I32(0).I32(0).F64(0).I16(0).I16(0).I16(0).I32(9)
                                      .Texts({"new", "new"})
                                      .I32(0));
  EXPECT_EQ(Load(p, b), 0);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[6] ( 6 , 16 )"});
  // The texts stand behind the fields, so reading stopped before they were reached.
  EXPECT_EQ(p.m_strA, "keep");
}

TEST_F(RecordReport, ExcessTextWritesOneLineWithTheTextEntrySize) {
  cProbe p;
  EXPECT_EQ(Load(p, RecordFile(544, ByteBuilder().I32(0).Texts({"a", "b", "c", "d"}).I32(0))), 0);
  // Two of the four texts are too many, yet one line is written, because reading stops at the
  // first of them. The declared texts before it have already been stored, so a failed load can
  // leave a record partly changed.
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[2] ( 2 , 8 )"});
  EXPECT_EQ(p.m_strA, "a");
  EXPECT_EQ(p.m_strB, "b");
}

TEST_F(RecordReport, RecordWithoutDeclaredFieldsRefusesFieldsInTheFile) {
  cBare bare;
  EXPECT_EQ(Load(bare, RecordFile(544, ByteBuilder().Fields({1}).Texts({}))), 0);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[0] ( 0 , 16 )"});
  // The same record loads when the file holds neither fields nor texts.
  EXPECT_EQ(Load(bare, RecordFile(544, ByteBuilder().Fields({}).Texts({}))), 1);
}

// A chain of nested probes, each the only element of its parent's table.
Bytes NestedChain(int nRecords) {
  // Built from the inside out: the innermost probe has an empty table, and each round puts the
  // chain so far behind a new probe with a table count of 1.
  Bytes inner = Probe544(kDefault).I32(0).Data();
  for (int i = 1; i < nRecords; ++i) inner = Probe544(kDefault).I32(1).Raw(inner).Data();
  return RecordFile(544, inner);
}

TEST(RecordNesting, TablesNestUpToTheLimit) {
  cProbe p;
  // The outermost record is not itself inside a table, so the limit allows one record more than
  // its number. With one more again the load fails and names the nesting as the reason.
  EXPECT_EQ(Load(p, NestedChain(kRecordNestingLimit + 1)), 1);
  std::string damage;
  EXPECT_EQ(Load(p, NestedChain(kRecordNestingLimit + 2), &damage), 0);
  EXPECT_NE(damage.find("nested"), std::string::npos) << damage;
}

class RecordFiles : public datatest::DataFolderTest {};

TEST_F(RecordFiles, EmptyPathTriesTheFileErr) {
  cProbe p;
  // There is no file named "err" yet, so both the empty and the null path fail.
  EXPECT_EQ(p.LoadFile(""), 0);
  EXPECT_EQ(p.LoadFile(nullptr), 0);
  ProbeValues v;
  v.n = 4321;
  WriteFile("err", RecordFile(544, Probe544(v).I32(0)));
  EXPECT_EQ(p.LoadFile(""), 1);
  EXPECT_EQ(p.m_n, 4321);
}

TEST_F(RecordFiles, SaveFileWritesTheWholeRecordAndLeavesNoTemporaryFile) {
  cProbe p;
  p.m_n = 17;
  p.m_Children.resize(1);
  ASSERT_EQ(p.SaveFile("out.dat"), 1);
  EXPECT_EQ(ReadFile("out.dat"), Save(p));
  // The record is written under this name first, so it must be gone after a successful save.
  EXPECT_FALSE(Exists("out.dat.tmp"));
  cProbe q;
  ASSERT_EQ(q.LoadFile("out.dat"), 1);
  EXPECT_EQ(q.m_n, 17);
  EXPECT_EQ(q.m_Children.size(), 1u);
}

TEST_F(RecordFiles, FailedSaveKeepsTheOldFile) {
  WriteFile("out.dat", {1, 2, 3});
  std::filesystem::create_directory(Os("out.dat.tmp"));  // the temporary file cannot be made
  cProbe p;
  EXPECT_EQ(p.SaveFile("out.dat"), 0);
  // The old file is replaced only once a temporary file has been written, so a failure before that
  // leaves its bytes alone.
  EXPECT_EQ(ReadFile("out.dat"), (Bytes{1, 2, 3}));
  // A missing folder is not created; the save returns 0.
  EXPECT_EQ(p.SaveFile("no_such_folder\\out.dat"), 0);
}

TEST_F(RecordFiles, ShortOrMissingFilesDoNotLoad) {
  WriteFile("short.dat", {0x20, 0x02, 0x00});
  cProbe p;
  EXPECT_EQ(p.LoadFile("short.dat"), 0);
  EXPECT_EQ(p.LoadFile("missing.dat"), 0);
  const std::string strLong(260, 'a');
  // A path of 260 characters is refused for reading and writing alike, with a null result.
  EXPECT_EQ(OpenRecordRead(strLong.c_str()), nullptr);
  EXPECT_EQ(OpenRecordWrite(strLong.c_str()), nullptr);
}

TEST(RecordCopy, ClearFieldsTouchesOnlyDeclaredMembers) {
  cProbe p;
  p.m_n = 5;
  p.m_d = 3;
  p.m_arr[1] = 9;
  p.m_strA = "a";
  p.m_Children.resize(3);
  p.ClearFields();
  EXPECT_EQ(p.m_n, 0);
  EXPECT_EQ(p.m_d, 0);
  EXPECT_EQ(p.m_arr[1], 0);
  // Becomes 0, not 7: the 7 comes from the constructor alone.
  EXPECT_EQ(p.m_nLate, 0);
  EXPECT_EQ(p.m_strA, "");
  // The table is not part of the declared layout, so its elements stay.
  EXPECT_EQ(p.m_Children.size(), 3u);
}

TEST(RecordCopy, CopyFromCopiesDeclaredMembersOnly) {
  cProbe from;
  from.m_n = 8;
  from.m_arr[0] = -3;
  from.m_strB = "b";
  from.m_Children.resize(2);
  cProbe to;
  to.CopyFrom(from);
  EXPECT_EQ(to.m_n, 8);
  EXPECT_EQ(to.m_arr[0], -3);
  EXPECT_EQ(to.m_strB, "b");
  // CopyFrom leaves tables out, so a caller that wants the children as well must copy them
  // separately.
  EXPECT_TRUE(to.m_Children.empty());
}

TEST(RecordCopy, CopiesAndAssignmentsSaveTheirOwnMembers) {
  cProbe original;
  original.m_n = 1;
  original.m_strA = "first";
  cProbe copy(original);
  cProbe assigned;
  assigned = original;
  // Changing the original after the copies shows whose members they save. If their layouts still
  // pointed at the original, they would save 2 and "changed".
  original.m_n = 2;
  original.m_strA = "changed";
  ProbeValues v;
  // A fresh probe has zeros where ProbeValues has test numbers, so these are set to 0; late stays
  // 7.
  v.n = 1, v.c = 0, v.s = 0, v.d = 0, v.a0 = v.a1 = v.a2 = 0, v.a = "first";
  EXPECT_EQ(Save(copy), RecordFile(544, Probe544(v).I32(0)));
  EXPECT_EQ(Save(assigned), RecordFile(544, Probe544(v).I32(0)));

  // Elements moved by a growing table still save their own values.
  cArray<cProbe> table(1);
  table.At(0).m_n = 1;
  // Growing from 1 to 20 elements moves the earlier ones in memory, so their layouts must refer to
  // the new places.
  for (int i = 1; i < 20; ++i) {
    table.push_back(cProbe());
    table.At(i).m_n = i + 1;
  }
  for (int i = 0; i < 20; ++i) {
    cProbe loaded;
    const Bytes b = Save(table.At(i));
    ASSERT_EQ(Load(loaded, b), 1);
    EXPECT_EQ(loaded.m_n, i + 1);
  }
}

TEST(RecordTables, PlainTablesAreCountedAndBounded) {
  cArray<int> ints;
  cArray<unsigned char> bytes;
  {
    // Both tables start with an int32 count. The ints take four bytes each and the bytes one each,
    // without padding.
    const Bytes b = ByteBuilder().I32(2).I32s({7, -8}).I32(3).I8(1).I8(2).I8(3).Data();
    cRecordReader r(b.data(), b.size());
    LoadIntTable(r, ints);
    LoadByteTable(r, bytes);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(ints, (cArray<int>{7, -8}));
    EXPECT_EQ(bytes, (cArray<unsigned char>{1, 2, 3}));
    cRecordWriter w;
    SaveIntTable(w, ints);
    SaveByteTable(w, bytes);
    EXPECT_EQ(ToBytes(w.Bytes()), b);
  }
  {
    // Three ints need 12 bytes and 8 remain, so the count is refused before the table is touched.
    // It keeps the two values from the block above.
    const Bytes b = ByteBuilder().I32(3).I32s({7, -8}).Data();
    cRecordReader r(b.data(), b.size());
    LoadIntTable(r, ints);
    EXPECT_TRUE(r.Damaged());
    EXPECT_EQ(ints.size(), 2u);  // left as it was
  }
}

TEST(RecordJson, MembersAppearByTheirNames) {
  cProbe p;
  p.m_n = 3;
  p.m_arr[1] = -4;
  p.m_strA = "\x94\xf2\x8d\x73";  // 飛行 in Shift-JIS
  p.m_Children.resize(1);
  const std::string json = RecordToJson(p);
  EXPECT_NE(json.find("\"m_n\": 3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"m_arr\": [0, -4, 0]"), std::string::npos) << json;
  // The text is converted to UTF-8 for the JSON, unlike in the record file, where its bytes are
  // kept as they are.
  EXPECT_NE(json.find("\"m_strA\": \"\xe9\xa3\x9b\xe8\xa1\x8c\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"m_Children\": ["), std::string::npos) << json;
  // The dropped member belongs only to layouts before version 100, so it has no entry here.
  EXPECT_EQ(json.find("m_nDropped"), std::string::npos);
}

}  // namespace
