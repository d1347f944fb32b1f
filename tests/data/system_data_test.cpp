/*
 * Checks how the system record is loaded, migrated and saved by feeding it byte images built here
 * rather than files it wrote itself. SysFile holds a file's content and its Write lays that
 * content out as a chosen version does, while kSysFields tells Write which plain members are
 * present and tells ExpectFields what the absent ones become. The Golden builders pair an input
 * with the content expected after loading, and the record's saved bytes are compared with that
 * content written as version 544. Later tests cover corrected values, the text helpers, cut files
 * and bad counts.
 */
#include "data/system_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>
#include "byte_builder.h"
#include "data/database.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// Used as nTo for members that are still stored, so Holds has no upper limit for them;
// ExpectFields also compares with it to tell a current member from the dropped one.
constexpr int kNever = INT_MAX;

// The plain members of the system record as the file holds them: width, first and last version
// that stores them, and the value a file without them leaves (kKeep: the default stays).
constexpr int kKeep = INT_MIN;
constexpr int kPaletteRule = INT_MIN + 1;  // 1 when the colour mode is 0, else 0
// One row per value in the file. A real member has exactly one of pInt and pByte set, matching
// nWidth 4 or 1. The dropped row has neither: it takes up bytes in versions 221 to 259 but has no
// place in the record.
struct SysField {
  const char* szName;
  int nWidth;
  int nFrom;
  int nTo;
  int nOlder;
  int cSystemData::*pInt;
  unsigned char cSystemData::*pByte;
};
// The stringised member name doubles as the key that SysFile::Field searches for, so renaming a
// member in the record also means changing the strings passed to Field.
#define SF_INT(m, from, older) {#m, 4, from, kNever, older, &cSystemData::m, nullptr}
#define SF_BYTE(m, from, older) {#m, 1, from, kNever, older, nullptr, &cSystemData::m}
// The order of the rows is the order in the file, because Write walks them from first to last, and
// SysFile::fields is indexed in parallel. A row put in the wrong place shifts the values after it
// and changes what the byte comparisons expect.
const SysField kSysFields[] = {
    SF_INT(m_bExtraLife, 185, 1),
    SF_INT(m_nExtraLifeScore, 0, kKeep),
    SF_INT(m_bPauseFrontLayer, 0, kKeep),
    SF_INT(m_bGlyphFont, 0, kKeep),
    SF_INT(m_nFontFace, 205, 60),
    SF_INT(m_bProportionalFont, 170, 0),
    SF_INT(m_bKeepMarkedFlows, 113, 0),
    SF_INT(m_bRecordReplay, 184, 1),
    SF_INT(m_bTitleMenuPicture, 157, 0),
    SF_INT(m_bCarryLives, 0, kKeep),
    SF_INT(m_bContinuePrompt, 191, 0),
    SF_INT(m_bMapShowLives, 191, 0),
    SF_INT(m_nChallengeStages, 0, kKeep),
    SF_INT(m_bAllChallengeOpen, 0, kKeep),
    SF_INT(m_bMapShowScore, 167, 1),
    SF_INT(m_bMapMenuShowTotal, 167, 1),
    SF_INT(m_bStoryRestoreVars, 188, 1),
    SF_INT(m_bStoryPauseRetry, 224, 0),
    SF_INT(m_bChallengeShowHigh, 167, 1),
    SF_INT(m_bChallengeShowTotal, 167, 1),
    SF_INT(m_bChallengeRestoreVars, 188, 1),
    SF_INT(m_bChallengePauseRetry, 224, 0),
    SF_INT(m_bFreeRestoreVars, 188, 1),
    SF_INT(m_bTestRestoreVars, 192, 1),
    SF_INT(m_nColourMode, 187, 0),
    SF_BYTE(m_byTransR, 187, 0),
    SF_BYTE(m_byTransG, 187, 177),
    SF_BYTE(m_byTransB, 187, 0),
    SF_INT(m_bNoScrollInherit, 214, 1),
    {"(dropped)", 4, 221, 259, kKeep, nullptr, nullptr},
    SF_INT(m_bOldSizeRule, 261, 1),
    SF_INT(m_bKeepDefeatedChara, 272, 0),
    SF_INT(m_bD3DPaletteSwap, 287, 1),
    SF_INT(m_nCycleStep, 515, 16),
    SF_INT(m_bPaletteCycle, 289, kPaletteRule),
    SF_INT(m_bRetriggerFlows, 525, 1),
};
#undef SF_INT
#undef SF_BYTE
// Counts 36 rows including the dropped one, so it is one more than the 35 values that a version
// 544 file holds.
constexpr int kSysFieldCount = static_cast<int>(std::size(kSysFields));

// Both ends are inclusive: the dropped value is in a version 259 file and gone from version 260.
bool Holds(const SysField& f, int v) { return v >= f.nFrom && v <= f.nTo; }

// Byte members are widened as unsigned, so 177 compares as 177. A row without a member gives 0,
// and the boundary test skips that row before it gets here.
int Get(const cSystemData& sd, const SysField& f) {
  if (f.pInt) return sd.*f.pInt;
  if (f.pByte) return sd.*f.pByte;
  return 0;
}

// bShowNumber is written only from version 204 on. The golden files older than that expect it to
// be 1 after loading, whatever the input struct holds.
struct Status {
  int bShow, bIcon, nDigits, bShowNumber;
  std::string strLabel;
};
// The genres are one byte per switch with their own count, so modes may have lists of different
// lengths.
struct Ranking {
  int bEnabled;
  Bytes genres;
};
struct Menu {
  int bShow;
  std::string strLabel;
};
struct Key {
  int nType, nValue;
  std::string strName, strValue;
};

// A System.dat as an editor of a given version writes it; every part from the Part's tables.
struct SysFile {
  std::vector<int> fields = std::vector<int>(kSysFieldCount, 0);  // in kSysFields order
  std::string strTitle;
  Bytes carry, lost;
  std::vector<Status> status;
  std::vector<int> startLives, infiniteLives;
  std::vector<Ranking> ranking;
  std::vector<std::string> words, sounds;
  std::vector<int> sceneBgm;
  Bytes sceneBgmLoop;
  std::vector<Menu> titleMenu, mapMenu, optionMenu;
  std::vector<Key> keys;

  // Finds the value by its member name. An unknown name records a test failure and still returns a
  // valid reference, to the first field, so the caller goes on without a crash but with the wrong
  // value changed.
  int& Field(const char* szName) {
    for (int i = 0; i < kSysFieldCount; ++i)
      if (std::string(kSysFields[i].szName) == szName) return fields[static_cast<std::size_t>(i)];
    ADD_FAILURE() << szName;
    return fields[0];
  }

  // Writes the content as version v stores it. Tables that v does not know are left out
  // completely, count included; an empty table would still take the four bytes of its count.
  Bytes Write(int v) const {
    ByteBuilder b;
    b.I32(v);
    int n = 0;
    // The count stands before the values, so the rows are counted first. A one-byte value counts
    // as one, like an int: version 100 gives 6, version 544 gives 35.
    for (const SysField& f : kSysFields) n += Holds(f, v);
    b.I32(n);
    for (int i = 0; i < kSysFieldCount; ++i) {
      if (!Holds(kSysFields[i], v)) continue;
      if (kSysFields[i].nWidth == 1) b.I8(fields[static_cast<std::size_t>(i)]);
      else b.I32(fields[static_cast<std::size_t>(i)]);
    }
    b.Texts({strTitle});
    ByteTable(b, carry);
    if (v >= 501) ByteTable(b, lost);
    b.I32(static_cast<std::int64_t>(status.size()));
    for (const Status& s : status) {
      // The number passed to Fields is itself part of the record, so an older status item is
      // written with three fields rather than with a fourth one set to zero.
      if (v >= 204) b.Fields({s.bShow, s.bIcon, s.nDigits, s.bShowNumber});
      else b.Fields({s.bShow, s.bIcon, s.nDigits});
      b.Texts({s.strLabel});
    }
    IntTable(b, startLives);
    if (v >= 191) IntTable(b, infiniteLives);
    if (v >= 186) {
      b.I32(static_cast<std::int64_t>(ranking.size()));
      for (const Ranking& r : ranking) {
        // A ranking has no texts but its text count is still in the file, so the empty list has to
        // be written before the genre table.
        b.Fields({r.bEnabled}).Texts({});
        ByteTable(b, r.genres);
      }
    }
    TextTable(b, words);
    TextTable(b, sounds);
    IntTable(b, sceneBgm);
    if (v >= 202) ByteTable(b, sceneBgmLoop);
    for (const std::vector<Menu>* menu : {&titleMenu, &mapMenu, &optionMenu}) {
      b.I32(static_cast<std::int64_t>(menu->size()));
      for (const Menu& m : *menu) b.Fields({m.bShow}).Texts({m.strLabel});
    }
    b.I32(static_cast<std::int64_t>(keys.size()));
    for (const Key& k : keys) b.Fields({k.nType, k.nValue}).Texts({k.strName, k.strValue});
    return b.Data();
  }

  // A 32-bit count, then one byte per switch; IntTable and TextTable below use the same kind of
  // count.
  static void ByteTable(ByteBuilder& b, const Bytes& t) {
    b.I32(static_cast<std::int64_t>(t.size()));
    for (std::uint8_t x : t) b.I8(x);
  }
  static void IntTable(ByteBuilder& b, const std::vector<int>& t) {
    b.I32(static_cast<std::int64_t>(t.size()));
    for (int x : t) b.I32(x);
  }
  static void TextTable(ByteBuilder& b, const std::vector<std::string>& t) {
    b.I32(static_cast<std::int64_t>(t.size()));
    for (const std::string& s : t) b.Text(s);
  }
};

// The 28 words are addressed by position: Version180 cuts out 8, 9, 22 and 23, and the centring
// test relies on 19 to 21. Inserting a word here moves those positions.
const std::vector<std::string> kDefaultWords = {
    "ワールド", "ステージ", "スコア", "ハイスコア", "トータルスコア", "スコア", "残り時間", "クリア時間",
    "残りHP", "残りSP", "ステージに挑む", "やっぱりやめる", "セーブする", "やっぱりやめる",
    "オートセーブＯＮ", "オートセーブＯＦＦ", "保存先が不明です！一度は「セーブ」して下さい！",
    "タイトルへ戻る", "やっぱりやめる", "しゅうりょう", "つづける", "リトライ", "リトライ",
    "マップへ戻る", "Vキーでジャンルの切り替え", "スペースキーでタイトルへ戻る", "スペースキーで終了",
    "F3キーでランキングへ登録"};

// The defaults the Part lists, as the 544 file of a new record holds them.
SysFile DefaultFile() {
  // Fields not set below stay 0 from the vector's initialiser, and that 0 is also the expected
  // default of those members.
  SysFile f;
  f.Field("m_nExtraLifeScore") = 100;
  f.Field("m_bPauseFrontLayer") = 1;
  f.Field("m_nFontFace") = 60;
  f.Field("m_bRecordReplay") = 1;
  f.Field("m_bTitleMenuPicture") = 1;
  f.Field("m_bCarryLives") = 1;
  f.Field("m_bContinuePrompt") = 1;
  f.Field("m_bMapShowLives") = 1;
  f.Field("m_nChallengeStages") = 40;
  f.Field("m_bAllChallengeOpen") = 1;
  for (const char* sz : {"m_bMapShowScore", "m_bMapMenuShowTotal", "m_bStoryRestoreVars", "m_bStoryPauseRetry",
                         "m_bChallengeShowHigh", "m_bChallengeShowTotal", "m_bChallengeRestoreVars",
                         "m_bChallengePauseRetry", "m_bFreeRestoreVars"})
    f.Field(sz) = 1;
  f.Field("m_nCycleStep") = 16;
  f.carry = Bytes(25, 0);
  for (int i : {0, 1, 13, 14, 16, 17, 19, 20, 21}) f.carry[static_cast<std::size_t>(i)] = 1;
  // A new record has switches 11 and 12 on, whereas a file older than 501 is expected to load with
  // this whole table off. The golden builders therefore overwrite it with zeros.
  f.lost = Bytes(25, 0);
  f.lost[11] = f.lost[12] = 1;
  f.status = {{1, 1, 4, 0, "スコア"}, {1, 1, 3, 0, "スコア"}, {1, 1, 0, 0, "HP"}, {1, 1, 0, 0, "SP"}, {1, 1, 2, 0, "人"}};
  f.startLives = {5, 5, 5, 99};
  f.infiniteLives = {1, 1, 1, 1};
  f.ranking = {{1, Bytes(5, 1)}, {1, Bytes(5, 1)}, {1, Bytes(5, 1)}, {0, Bytes(5, 0)}};
  f.words = kDefaultWords;
  f.sounds = std::vector<std::string>(17);
  f.sceneBgm = {0, 0, 0, 0};
  f.sceneBgmLoop = Bytes(4, 1);
  f.titleMenu = {{1, "はじめから"}, {1, "つづきから"}, {1, "チャレンジ"}, {1, "フリー"},
                 {1, "リプレイ"}, {1, "オプション"}, {1, "しゅうりょう"}};
  f.mapMenu = {{1, "セーブ"}, {1, "オートセーブ"}, {1, "もどる"}, {1, "タイトルへ"}};
  f.optionMenu = {{1, ""}, {1, "BGM"}, {1, "SE"}, {1, "ランキング登録"}, {1, "ランキング登録名"}, {1, "もどる"}};
  f.keys = {{0, 2, "Direct3D", ""}, {0, 0, "WindowMode", ""}, {0, 0, "Bpp", ""},
            {0, 2, "VSync", ""},    {0, 1, "ShowFps", ""},    {1, 0, "FreeStage", ""}};
  return f;
}

// Distinct values for the members a version-v file holds; the font face stays inside its table.
void SetDistinctFields(SysFile& f, int v, int nColourMode) {
  // Gives values from 30 to 65, different for each row, so that a member read from a neighbour's
  // place shows up. They fit in a byte, and m_nFontFace at row 4 gets 34, which is a valid face; a
  // larger base could push it out of the table and make the load replace it.
  for (int i = 0; i < kSysFieldCount; ++i) {
    if (Holds(kSysFields[i], v)) f.fields[static_cast<std::size_t>(i)] = 30 + i;
  }
  // Set after the loop, which would have put 54 here. The palette rule depends on whether this
  // value is 0, so the caller chooses it.
  f.Field("m_nColourMode") = nColourMode;
}

// The members after loading a version-v file of `in` into a new record.
SysFile ExpectFields(const SysFile& in, int v, const SysFile& defaults) {
  // Starts as a copy of the input, so the title and the tables pass through unchanged and only the
  // plain members are worked out here. Builders that expect a migrated table overwrite it
  // afterwards.
  SysFile out = in;
  int nColour = 0;
  for (int i = 0; i < kSysFieldCount; ++i) {
    const SysField& f = kSysFields[i];
    auto& x = out.fields[static_cast<std::size_t>(i)];
    if (Holds(f, v) && f.nTo == kNever) continue;
    if (!f.pInt && !f.pByte) x = 0;  // the dropped member is written as 0
    else if (f.nOlder == kKeep) x = defaults.fields[static_cast<std::size_t>(i)];
    else if (f.nOlder != kPaletteRule) x = f.nOlder;
  }
  // The palette member is decided only after the loop, because it needs the colour mode as it
  // stands after migration. Below 187 that mode is 0, giving 1; a version 285 file with mode 1
  // gives 0; from 289 on the stored value is kept.
  nColour = out.Field("m_nColourMode");
  if (v < 289) out.Field("m_bPaletteCycle") = nColour == 0 ? 1 : 0;
  return out;
}

std::string Str(const cArray<std::string>& t, int i) { return t.At(i); }

class SystemDataTest : public ::testing::Test {
 protected:
  RecordGlobalsGuard m_guard;
};

// ---- layout and byte counts ----

TEST_F(SystemDataTest, NewRecordSavesThePartsDefaultsByteForByte) {
  // Nothing is loaded first, so the comparison checks both the constructor's defaults and the
  // layout of the save.
  cSystemData sd;
  EXPECT_EQ(ToBytes(sd.SaveBytes()), DefaultFile().Write(544));
}

TEST_F(SystemDataTest, RecordPartsHaveTheSizesTheTablesImply) {
  auto saved = [](cRecord& r) {
    cRecordWriter w;
    r.Save(w);
    return w.Bytes().size();
  };
  cStatusItem status;
  cModeRanking ranking;
  cMenuEntry menu;
  cIniKey key;
  cSystemData sd;
  // N, the fields, S, one 4-byte L per empty text, then the record's own tables.
  EXPECT_EQ(saved(status), 4u + 4 * 4 + 4 + 4);
  // Four bytes for the field count, four for the one field, four for a text count of zero, then
  // the genre count and five one-byte genres: 21 bytes.
  EXPECT_EQ(saved(ranking), 4u + 4 + 4 + (4 + 5));
  EXPECT_EQ(saved(menu), 4u + 4 + 4 + 4);
  EXPECT_EQ(saved(key), 4u + 2 * 4 + 4 + 2 * 4);

  // The record part of version 544: 32 ints and 3 bytes, then the title.
  cRecordWriter w;
  // The qualified call runs the base class's Save even if the record overrides it, which leaves
  // out the tables that follow the title. The result is 4 + 128 + 3 + 4 + 4 = 143 bytes.
  sd.cRecord::Save(w);
  EXPECT_EQ(w.Bytes().size(), 4u + 32 * 4 + 3 + 4 + 4);
  EXPECT_EQ(sd.Fields().Size(), 35u);
}

// ---- every member at every version boundary ----

TEST_F(SystemDataTest, EachMemberIsReadFromTheVersionThatHoldsItAndMigratedBefore) {
  // 259 and 260 are listed by hand because the loop below adds boundaries only from nFrom, and the
  // dropped value also has an end. 600 checks that a number above 544 still reads the current
  // members.
  std::vector<int> versions = {100, 221, 259, 260, 543, 544, 600};
  for (const SysField& f : kSysFields) {
    // Adds the last version without the member and the first with it, such as 184 and 185 for
    // m_bExtraLife. Rows starting at 0 have no earlier version to test.
    if (f.nFrom > 0) versions.insert(versions.end(), {f.nFrom - 1, f.nFrom});
  }
  const SysFile defaults = DefaultFile();
  for (int v : versions) {
    // Modes 0 and 2 cover both results of the palette rule in versions 187 to 288. Below 187 the
    // file has no colour mode, so both passes load the same bytes.
    for (int nColour : {0, 2}) {
      SCOPED_TRACE("version " + std::to_string(v) + " colour mode " + std::to_string(nColour));
      SysFile in = defaults;
      SetDistinctFields(in, v, v >= 187 ? nColour : 0);
      // A new record for each case matters: members marked kKeep must show the constructor's
      // default, not what the previous file left behind.
      cSystemData sd;
      const Bytes file = in.Write(v);
      std::string strDamage;
      ASSERT_EQ(sd.LoadBytes(file.data(), file.size(), &strDamage), 1) << strDamage;
      const SysFile want = ExpectFields(in, v, defaults);
      for (int i = 0; i < kSysFieldCount; ++i) {
        const SysField& f = kSysFields[i];
        // There is no member to compare, but files of versions 221 to 259 do contain the value 59
        // here, so the load still has to step over it to reach the title.
        if (!f.pInt && !f.pByte) continue;
        EXPECT_EQ(Get(sd, f), want.fields[static_cast<std::size_t>(i)]) << f.szName;
      }
    }
  }
}

// ---- golden files of old versions ----

struct Golden {
  // The version applies to `in` only; `want` is the content after loading and is written as
  // version 544.
  int nVersion;
  SysFile in;
  SysFile want;
};

// A version-100 file: 22 carry-over switches, 21 words, a 3-entry map menu, 5 keys.
Golden Version100() {
  Golden g{100, DefaultFile(), {}};
  SysFile& in = g.in;
  SetDistinctFields(in, 100, 0);
  in.strTitle = "Quest";
  in.carry.clear();
  // The switches hold 10 to 31 instead of 0 and 1 so that their new positions can be followed
  // through the insertions.
  for (int i = 0; i < 22; ++i) in.carry.push_back(static_cast<std::uint8_t>(10 + i));
  for (Status& s : in.status) s.bShowNumber = 0;
  in.startLives = {3, 4, 5, 6};
  in.words = {"ワールド", "ステージ", "スコア", "ハイスコア", "トータルスコア", "スコア", "残り時間",
              "クリア時間", "ステージに挑む", "やっぱりやめる", "セーブする", "やっぱりやめる",
              "タイトルへ戻る", "やっぱりやめる", "しゅうりょう", "つづける", "リトライ",
              "Vキーでジャンルの切り替え", "スペースキーでタイトルへ戻る", "スペースキーで終了",
              "F3キーでランキングへ登録"};
  in.sounds = {"a.wav", "", "c.wav"};
  in.sceneBgm = {1, 0, 1, 0};
  in.mapMenu = {{1, "セーブ"}, {0, "もどる"}, {1, "タイトルへ"}};
  in.keys = {{0, 1, "WindowMode", ""}, {0, 16, "Bpp", ""}, {0, 3, "VSync", ""},
             {0, 0, "ShowFps", ""},    {1, 0, "FreeStage", "s.stg4_"}};

  SysFile& want = g.want;
  // Copies the input with its plain members migrated, so the lines below replace just the tables
  // that change. The title, start lives, sounds and scene music are expected back as written.
  want = ExpectFields(in, 100, DefaultFile());
  // Padded to 25, then 1 inserted at 16, 0 at 14, 0 at 9 (each insertion drops the last switch).
  want.carry = {10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 19, 20, 21, 22, 23, 0, 24, 25, 1, 26, 27, 28, 29, 30, 31};
  want.lost = Bytes(25, 0);
  for (Status& s : want.status) s.bShowNumber = 1;
  // Files older than 191 have no such table, and the expected result differs from a new record's,
  // which has 1 in all four places.
  want.infiniteLives = {0, 0, 0, 1};
  // No ranking table in the file: the defaults, genres 3 and 4 off.
  want.ranking = {{1, {1, 1, 1, 0, 0}}, {1, {1, 1, 1, 0, 0}}, {1, {1, 1, 1, 0, 0}}, {0, Bytes(5, 0)}};
  want.words = kDefaultWords;
  want.sceneBgmLoop = Bytes(4, 1);
  // The auto-save entry goes in at position 1, and the entries behind it keep their own show
  // flags, so the 0 of the second entry moves to the third.
  want.mapMenu = {{1, "セーブ"}, {1, "オートセーブ"}, {0, "もどる"}, {1, "タイトルへ"}};
  // The added Direct3D key gets 1, not the 2 of a new record, and VSync is lowered from 3 to 2.
  // The other values and the FreeStage text stay.
  want.keys = {{0, 1, "Direct3D", ""}, {0, 1, "WindowMode", ""}, {0, 16, "Bpp", ""},
               {0, 2, "VSync", ""},    {0, 0, "ShowFps", ""},    {1, 0, "FreeStage", "s.stg4_"}};
  return g;
}

// Version 180: the genre names and the two continue words are missing.
Golden Version180() {
  Golden g{180, DefaultFile(), {}};
  SetDistinctFields(g.in, 180, 0);
  g.in.words = kDefaultWords;
  // The later pair is erased first. Taking out 8 and 9 first would move the continue words down to
  // 20 and 21, and this line would remove the wrong ones.
  g.in.words.erase(g.in.words.begin() + 22, g.in.words.begin() + 24);
  g.in.words.erase(g.in.words.begin() + 8, g.in.words.begin() + 10);
  // With 23 equal switches only the inserted zeros can be seen; Version200 uses distinct values to
  // show where the old switches go.
  g.in.carry = Bytes(23, 1);
  g.in.keys.erase(g.in.keys.begin());
  g.want = ExpectFields(g.in, 180, DefaultFile());
  g.want.words = kDefaultWords;
  g.want.carry = Bytes(25, 1);
  g.want.carry[9] = g.want.carry[15] = 0;
  g.want.carry[23] = g.want.carry[24] = 1;  // the padding zeros were pushed out by the insertions
  g.want.lost = Bytes(25, 0);
  g.want.infiniteLives = {0, 0, 0, 1};
  g.want.ranking = {{1, {1, 1, 1, 0, 0}}, {1, {1, 1, 1, 0, 0}}, {1, {1, 1, 1, 0, 0}}, {0, Bytes(5, 0)}};
  g.want.keys = DefaultFile().keys;
  // The rest of the key table equals the defaults, but the key added by the load holds 1 while a
  // new record has 2.
  g.want.keys[0].nValue = 1;
  for (Status& s : g.want.status) s.bShowNumber = 1;
  return g;
}

// Version 200 with 23 carry-over switches: the ones at 9, 13 and 14 end at 10, 14 and 16.
Golden Version200() {
  Golden g{200, DefaultFile(), {}};
  SetDistinctFields(g.in, 200, 0);
  g.in.carry.clear();
  for (int i = 0; i < 23; ++i) g.in.carry.push_back(static_cast<std::uint8_t>(100 + i));
  // Version 200 already stores rankings, so these lists of 5, 2, 0 and 5 genres must come back
  // with their lengths unchanged and without the genre defaults that older files get.
  g.in.ranking = {{1, {1, 0, 1, 0, 1}}, {0, {1, 1}}, {1, {}}, {0, Bytes(5, 0)}};
  g.in.keys.erase(g.in.keys.begin());
  g.want = ExpectFields(g.in, 200, DefaultFile());
  g.want.carry = {100, 101, 102, 103, 104, 105, 106, 107, 108, 0,   109, 110, 111,
                  112, 113, 0,   114, 115, 116, 117, 118, 119, 120, 121, 122};
  g.want.lost = Bytes(25, 0);
  g.want.sceneBgmLoop = Bytes(4, 1);
  g.want.keys = DefaultFile().keys;
  g.want.keys[0].nValue = 1;
  for (Status& s : g.want.status) s.bShowNumber = 1;
  return g;
}

// Version 285: the key table has no "Direct3D" yet and "VSync" holds 3.
Golden Version285() {
  Golden g{285, DefaultFile(), {}};
  SetDistinctFields(g.in, 285, 1);
  g.in.keys = {{0, 1, "WindowMode", ""}, {0, 32, "Bpp", ""}, {0, 3, "VSync", ""}, {0, 0, "ShowFps", ""},
               {1, 0, "FreeStage", "x"}};
  g.want = ExpectFields(g.in, 285, DefaultFile());
  g.want.keys = {{0, 1, "Direct3D", ""}, {0, 1, "WindowMode", ""}, {0, 32, "Bpp", ""},
                 {0, 2, "VSync", ""},    {0, 0, "ShowFps", ""},    {1, 0, "FreeStage", "x"}};
  g.want.lost = Bytes(25, 0);
  return g;
}

// Version 500: the lost-on-miss switches are missing.
Golden Version500() {
  Golden g{500, DefaultFile(), {}};
  // Besides the missing switches, two plain members are newer than 500: the cycle step becomes 16
  // and m_bRetriggerFlows becomes 1, both through ExpectFields.
  SetDistinctFields(g.in, 500, 0);
  g.want = ExpectFields(g.in, 500, DefaultFile());
  g.want.lost = Bytes(25, 0);
  return g;
}

// Version 544 with every table changed: read and written as it stands.
Golden Version544() {
  Golden g{544, DefaultFile(), {}};
  SysFile& f = g.in;
  SetDistinctFields(f, 544, 1);
  f.strTitle = "タイトル";
  // Three switches must stay three: padding to 25 applies to older files, and the same goes for
  // the other short or long tables here and the single key with value 7.
  f.carry = {1, 0, 1};
  f.lost = Bytes(30, 1);
  f.status = {{0, 1, 9, 1, "点"}};
  f.startLives = {1};
  f.infiniteLives = {0, 1, 0, 1, 0};
  f.ranking = {{1, {0, 0, 1}}};
  f.words = {"a", "", "c\r"};
  f.sounds = {"se.wav"};
  // The 1 has to be a valid index of the music table when the test runs, as the load and the save
  // replace an index outside it with 0.
  f.sceneBgm = {1, 1, 0, 1};
  f.sceneBgmLoop = {0, 1};
  f.titleMenu = {{0, "x"}};
  f.mapMenu = {};
  f.optionMenu = {{1, "o"}, {0, ""}};
  f.keys = {{1, 7, "Direct3D", "v"}};
  g.want = f;
  return g;
}

std::vector<Golden> AllGoldens() {
  return {Version100(), Version180(), Version200(), Version285(), Version500(), Version544()};
}

TEST_F(SystemDataTest, OldFilesLoadMigratedAndResaveAsTheir544Form) {
  for (const Golden& g : AllGoldens()) {
    SCOPED_TRACE("version " + std::to_string(g.nVersion));
    const Bytes file = g.in.Write(g.nVersion);
    cSystemData sd;
    std::string strDamage;
    ASSERT_EQ(sd.LoadBytes(file.data(), file.size(), &strDamage), 1) << strDamage;
    // Comparing the saved bytes covers the plain members, the title and the tables at once,
    // including their counts and order.
    EXPECT_EQ(ToBytes(sd.SaveBytes()), g.want.Write(544));
    EXPECT_EQ(sd.Fields().Size(), 35u);  // the record leaves the load with the current layout
  }
}

TEST_F(SystemDataTest, Version180GainsTheGenreAndContinueWordsAndKeeps28) {
  const Golden g = Version180();
  const Bytes file = g.in.Write(180);
  cSystemData sd;
  ASSERT_EQ(sd.LoadBytes(file.data(), file.size()), 1);
  ASSERT_EQ(sd.m_Words.Size(), 28u);
  EXPECT_EQ(Str(sd.m_Words, 8), "残りHP");
  EXPECT_EQ(Str(sd.m_Words, 9), "残りSP");
  EXPECT_EQ(Str(sd.m_Words, 22), "リトライ");
  EXPECT_EQ(Str(sd.m_Words, 23), "マップへ戻る");
  // The last word was at 23 in the file's 24 words and ends at 27, which shows that both
  // insertions moved the tail.
  EXPECT_EQ(Str(sd.m_Words, 27), "F3キーでランキングへ登録");
}

TEST_F(SystemDataTest, Version285PutsDirect3DInFrontAndCapsVSync) {
  const Golden g = Version285();
  const Bytes file = g.in.Write(285);
  cSystemData sd;
  ASSERT_EQ(sd.LoadBytes(file.data(), file.size()), 1);
  ASSERT_EQ(sd.m_IniKeys.Size(), 6u);
  EXPECT_EQ(sd.m_IniKeys.At(0).m_strName, "Direct3D");
  EXPECT_EQ(sd.m_IniKeys.At(0).m_nValue, 1);
  EXPECT_EQ(sd.m_IniKeys.At(3).m_strName, "VSync");
  EXPECT_EQ(sd.m_IniKeys.At(3).m_nValue, 2);
  EXPECT_EQ(sd.m_IniKeys.At(5).m_strValue, "x");
}

// ---- values the load corrects ----

TEST_F(SystemDataTest, SceneMusicOutsideTheMusicTableBecomesZero) {
  // Valid indexes run from 0 to nBgm - 1, so nBgm is the first one refused. The test needs at
  // least one entry in the table; with none, nBgm - 1 would itself be out of range.
  const int nBgm = static_cast<int>(g_Database.m_Bgm.Size());
  SysFile f = DefaultFile();
  f.sceneBgm = {nBgm, -1, nBgm - 1, 0};
  const Bytes file = f.Write(544);
  cSystemData sd;
  ASSERT_EQ(sd.LoadBytes(file.data(), file.size()), 1);
  EXPECT_EQ(sd.m_SceneBgm, (cArray<int>{0, 0, nBgm - 1, 0}));

  sd.m_SceneBgm.At(1) = nBgm + 5;  // set after the load: corrected before the save
  f.sceneBgm = {0, 0, nBgm - 1, 0};
  EXPECT_EQ(ToBytes(sd.SaveBytes()), f.Write(544));
}

TEST_F(SystemDataTest, FontFaceOutsideTheTableFallsBackToTheDefault) {
  struct Case {
    int nStored, nLoaded;
  };
  // 121 is the last index that is kept and 122 the first that falls back. Index 0 is a valid face
  // and must not be taken for a missing value.
  for (const Case& c : {Case{0, 0}, Case{121, 121}, Case{122, 60}, Case{-1, 60}, Case{100000, 60}}) {
    SysFile f = DefaultFile();
    f.Field("m_nFontFace") = c.nStored;
    const Bytes file = f.Write(544);
    cSystemData sd;
    ASSERT_EQ(sd.LoadBytes(file.data(), file.size()), 1);
    EXPECT_EQ(sd.m_nFontFace, c.nLoaded) << c.nStored;
  }
  EXPECT_STREQ(FontFaceName(60), "ＭＳ Ｐゴシック");
  EXPECT_STREQ(FontFaceName(-3), "ＭＳ Ｐゴシック");
  EXPECT_STREQ(FontFaceName(kFontFaceCount), "ＭＳ Ｐゴシック");
  EXPECT_STREQ(g_FontFaceNames[121], "Sydnie");
  // The name array has an empty entry just behind the valid ones. FontFaceName falls back for that
  // index instead of returning the empty text.
  EXPECT_STREQ(g_FontFaceNames[kFontFaceCount], "");
}

TEST_F(SystemDataTest, WordsKeepCarriageReturnsWhileTheTitleLosesThem) {
  // With stripping on, the title and the menu label lose the carriage return but keep a line feed;
  // the word table has to come back byte for byte.
  g_bStripCR = 1;
  SysFile f = DefaultFile();
  f.strTitle = "a\r\nb";
  f.words[0] = "c\r\nd";
  f.mapMenu[0].strLabel = "e\rf";
  const Bytes file = f.Write(544);
  cSystemData sd;
  ASSERT_EQ(sd.LoadBytes(file.data(), file.size()), 1);
  EXPECT_EQ(sd.m_strTitle, "a\nb");
  EXPECT_EQ(Str(sd.m_Words, 0), "c\r\nd");
  EXPECT_EQ(sd.m_MapMenu.At(0).m_strLabel, "ef");
}

// ---- screen helpers ----

TEST_F(SystemDataTest, CountSetFlagsCountsOnlyEnabledModes) {
  cSystemData sd;
  // The 2 counts as one set flag, so the result is 3 and not the sum 4. Mode 3 below has five
  // flags set and still gives 0 because it is off.
  sd.m_ModeRanking.At(0).m_Genres = {1, 0, 2, 0, 1};
  sd.m_ModeRanking.At(3).m_bEnabled = 0;
  sd.m_ModeRanking.At(3).m_Genres = {1, 1, 1, 1, 1};
  EXPECT_EQ(sd.CountSetFlags(0), 3);
  EXPECT_EQ(sd.CountSetFlags(1), 5);
  EXPECT_EQ(sd.CountSetFlags(3), 0);
}

TEST_F(SystemDataTest, TextListIsCentredOnItsWidestWord) {
  cSystemData sd;
  // Words 19..21 "しゅうりょう", "つづける", "リトライ": 6 characters at most, one more for the mark.
  EXPECT_EQ(sd.CenterTextX(320, 19, 3, 1), 264);
  // Characters are 16 wide, so half the width is 8 per character: 320 - 6 * 8 = 272, and one more
  // character for the mark gives 264.
  EXPECT_EQ(sd.CenterTextX(320, 19, 3, 0), 272);
  // With no words the mark is still counted, 320 - 8 = 312, whereas MakeTextList with no words
  // reports a width of 0.
  EXPECT_EQ(sd.CenterTextX(320, 19, 0, 1), 312);

  std::string strText;
  // Starting at -1 makes sure the helper really writes both sizes.
  int w = -1, h = -1;
  sd.MakeTextList(19, 3, 1, strText, w, h);
  EXPECT_EQ(strText, " しゅうりょう\n つづける\n リトライ\n");
  EXPECT_EQ(w, 7 * 16);
  EXPECT_EQ(h, 3 * 16);

  sd.m_Words.At(0) = "100%s\n";  // drawn as it stands; the line break counts no character
  sd.MakeTextList(0, 1, 0, strText, w, h);
  EXPECT_EQ(strText, "100%s\n\n");
  EXPECT_EQ(w, 5 * 16);

  sd.MakeTextList(19, 0, 1, strText, w, h);
  EXPECT_EQ(strText, "");
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// ---- damaged files ----

TEST_F(SystemDataTest, EveryTruncatedFixtureIsRefused) {
  for (const Golden& g : AllGoldens()) {
    const Bytes file = g.in.Write(g.nVersion);
    cSystemData sd;
    // Tries lengths from 0 up to one byte short of the file. The same record is used throughout,
    // so a refused load must also leave it able to take the next one.
    for (std::size_t n = 0; n < file.size(); ++n) {
      ASSERT_EQ(sd.LoadBytes(file.data(), n), 0) << "version " << g.nVersion << " cut at " << n;
    }
    sd.SaveBytes();  // the record stays usable
    ASSERT_EQ(sd.LoadBytes(file.data(), file.size()), 1);
  }
}

class SystemDataFileTest : public datatest::DataFolderTest {
 protected:
  RecordGlobalsGuard m_guard;
};

TEST_F(SystemDataFileTest, LoadFileReadsTheProjectFile) {
  SysFile f = DefaultFile();
  f.strTitle = "Game";
  // Written as version 300, so the file path goes through migration as well as reading.
  WriteFile("data/System.dat", f.Write(300));
  cSystemData sd;
  ASSERT_EQ(sd.LoadFile("data\\System.dat"), 1);
  EXPECT_EQ(sd.m_strTitle, "Game");
  EXPECT_EQ(sd.LoadFile("data\\Missing.dat"), 0);
}

TEST_F(SystemDataFileTest, CountsAndLengthsThatCannotFitAreRefused) {
  const Bytes good = DefaultFile().Write(544);
  // Offset of the carry-over count: version, N, the fields, S, the empty title.
  const std::size_t nCarry = 4 + 4 + 131 + 4 + 4;
  struct Case {
    const char* szWhat;
    std::size_t nAt;
    std::int64_t nValue;
  };
  // The offset works out to 147 for the carry-over count, which puts the title length at 143; the
  // field count follows the version at 4. The field count case must stay last, because the report
  // check after the loop looks at the last line.
  const Case cases[] = {
      {"carry-over count beyond the file", nCarry, 0x7FFFFFFF},
      {"negative carry-over count", nCarry, -1},
      {"title length beyond the file", nCarry - 4, 0x40000000},
      {"title length 0", nCarry - 4, 0},
      {"field count beyond the layout", 4, 36},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    ByteBuilder v;
    v.I32(c.nValue);
    // Overwrites four bytes of a fresh copy in place, so the file keeps its size and only that one
    // number is wrong.
    std::copy(v.Data().begin(), v.Data().end(), bad.begin() + static_cast<std::ptrdiff_t>(c.nAt));
    cSystemData sd;
    EXPECT_EQ(sd.LoadBytes(bad.data(), bad.size()), 0) << c.szWhat;
  }
  // The excess field is a bad index of the field list.
  const std::vector<std::string> lines = ReportLines();
  // The list has indexes 0 to 34, so the thirty-sixth field is reported as index 35. The check for
  // an empty report comes first because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "err V[35] ( 35 , 16 )");
}

}  // namespace
