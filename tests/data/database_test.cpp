/*
 * Tests cDatabase as a whole, in two halves. The first writes ten table files into a data folder,
 * damages, removes or replaces some, and checks what LoadDatabase returns, which message box
 * appears and which tables keep their constructor defaults. The second fills tables in memory and
 * checks what is derived from them: step patterns for animations and effects, and start, end and
 * step values for character and screen effects, forwards and reversed. Reversed entries need
 * MakeReversedEffectTables before the build call, since they come from the separate Rev tables.
 */
#include <gtest/gtest.h>

#include <map>
#include "data/database.h"
#include "database_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// A test here calls WriteAll for a full valid set, then changes the files it is about, so a failed
// load can be put down to that change.
class DatabaseLoad : public datatest::DataFolderTest {
 protected:
  // Every file with three distinct elements (two for the effect kinds' first element test).
  void WriteAll() {
    // Names carry the index of the element, so a test can tell by "a2" or "w2" that the third one
    // landed in place. Three elements also differ from the one or two that the constructor makes.
    Write("AnimeSet.dat", fx::Table(544, {fx::AnimeSet(544, "s0", 1, 2, 3, {}), fx::AnimeSet(544, "s1", 1, 2, 3, {}),
                                          fx::AnimeSet(544, "s2", 1, 2, 3, {})}));
    Write("Anime.dat", fx::Table(544, {fx::Anime(544, "a0", {}), fx::Anime(544, "a1", {}), fx::Anime(544, "a2", {})}));
    Write("Bmp_CharaExc.dat", fx::Table(544, {fx::BmpCharaExc(544, "b0", 0, "", 0, 2), fx::BmpCharaExc(544, "b1", 0, "", 0, 2),
                                              fx::BmpCharaExc(544, "b2", 0, "", 0, 2)}));
    Write("SwordType.dat", fx::Table(544, {fx::SwordType(544, "w0", 0, "", "", {}), fx::SwordType(544, "w1", 0, "", "", {}),
                                           fx::SwordType(544, "w2", 0, "", "", {})}));
    Write("Effect.dat", fx::Table(544, {fx::Effect(544, "e0", 0, "", 32, 32, 0, {}), fx::Effect(544, "e1", 0, "", 32, 32, 0, {}),
                                        fx::Effect(544, "e2", 0, "", 32, 32, 0, {})}));
    // The first effect has kind 7 here and kind 9 in the screen file, so a 0 found there after
    // loading cannot have come from the files.
    Write("CharaEffect.dat", fx::Table(544, {fx::EffectKind("c0", 7, {10, 0, 1440, 0, 0}), fx::EffectKind("c1", 1, {5, 0, 32, 0, 0}),
                                             fx::EffectKind("c2", 6, {10, 2, 0, 0, 0})}));
    Write("ScrEffect.dat", fx::Table(544, {fx::EffectKind("s0", 9, {10, 0, 1440, 0, 0}), fx::EffectKind("s1", 1, {10, 1, 2, 3, 4}),
                                           fx::EffectKind("s2", 2, {10, 4, 4, 0, 0})}));
    for (const char* f : {"Picture.dat", "Sound.dat", "Bgm.dat"}) {
      Write(f, fx::Table(544, {fx::FileEntry(544, "f0", 0, ""), fx::FileEntry(544, "f1", 0, ""), fx::FileEntry(544, "f2", 0, "")}));
    }
  }
  // Tests call this after WriteAll for the same name and rely on the new bytes replacing the old
  // file.
  void Write(const std::string& strName, const Bytes& b) { WriteFile("data/database/" + strName, b); }
  void Remove(const std::string& strName) { std::filesystem::remove(Os("data/database/" + strName)); }
  // Returns an empty text when no box was shown, so the element access is never made on an empty
  // list and the test goes on to report the mismatch.
  std::string OnlyBoxText() {
    const auto boxes = Boxes();
    EXPECT_EQ(boxes.size(), 1u);
    return boxes.empty() ? "" : boxes[0].strText;
  }

  // gtest makes a new fixture object for each test, so the guard spans one whole test, including
  // the one that sets g_bStripCR.
  RecordGlobalsGuard m_guard;
};

// Element 0 of both effect tables is forced to kind 0 after loading, whatever the file says.
// Element 1 keeps its kind.
TEST_F(DatabaseLoad, AllTenFilesLoadAndTheFirstEffectsBecomeNone) {
  WriteAll();
  cDatabase db;
  ASSERT_EQ(db.LoadDatabase(), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(db.m_AnimeSet.size(), 3u);
  EXPECT_EQ(db.m_Anime.At(2).m_strName, "a2");
  EXPECT_EQ(db.m_Bgm.At(2).m_strName, "f2");
  EXPECT_EQ(db.m_CharaEffect.At(0).m_nKind, 0);
  EXPECT_EQ(db.m_ScrEffect.At(0).m_nKind, 0);
  EXPECT_EQ(db.m_CharaEffect.At(1).m_nKind, 1);
}

TEST_F(DatabaseLoad, MissingFileStopsTheLoadAndNamesTheFile) {
  WriteAll();
  Remove("Effect.dat");
  cDatabase db;
  EXPECT_EQ(db.LoadDatabase(), 0);
  EXPECT_EQ(OnlyBoxText(), "data\\database\\Effect.dat のロードに失敗！");
  EXPECT_EQ(Boxes()[0].strCaption, "エラー");
  // The tables before Effect.dat in the load order hold the three elements of their files, so a
  // failed load leaves the database partly filled.
  EXPECT_EQ(db.m_AnimeSet.size(), 3u);
  EXPECT_EQ(db.m_Anime.size(), 3u);
  EXPECT_EQ(db.m_BmpCharaExc.size(), 3u);
  EXPECT_EQ(db.m_SwordType.At(2).m_strName, "w2");
  // The failed table and the later ones keep their defaults; the first effects keep kind 1.
  EXPECT_EQ(db.m_Effect.size(), 2u);
  // The file would have given "e1" here; the empty name is the default.
  EXPECT_EQ(db.m_Effect.At(1).m_strName, "");
  EXPECT_EQ(db.m_CharaEffect.size(), 2u);
  EXPECT_EQ(db.m_CharaEffect.At(0).m_nKind, 1);
  EXPECT_EQ(db.m_Bgm.size(), 2u);
}

TEST_F(DatabaseLoad, DamagedOrEmptyFilesAreRefusedWithTheSameBox) {
  struct Case {
    const char* szFile;
    Bytes bytes;
  };
  // One whole entry with its last byte cut off, so the header and count are valid and the damage
  // shows at the end of the last text.
  const Bytes truncated = [] {
    Bytes b = fx::Table(544, {fx::FileEntry(544, "sound", 0, "s.wav")});
    b.resize(b.size() - 1);
    return b;
  }();
  // The rows cover a cut text, a missing count, a negative count, a count of 0x40000000 with no
  // bytes behind it, and two bytes that are just the low half of the version word 544, or 0x220.
  // The last four are well formed but empty: these tables must have at least one element, unlike
  // Anime.dat, which may be empty.
  for (const Case& c : {Case{"Sound.dat", truncated}, Case{"Bgm.dat", ByteBuilder().I32(544).Data() /* no count */},
                        Case{"Picture.dat", ByteBuilder().I32(544).I32(-1).Data()},
                        Case{"Anime.dat", ByteBuilder().I32(544).I32(0x40000000).Data()},
                        Case{"Anime.dat", {0x20, 0x02}},
                        Case{"SwordType.dat", fx::Table(544, {})}, Case{"Effect.dat", fx::Table(544, {})},
                        Case{"CharaEffect.dat", fx::Table(544, {})}, Case{"ScrEffect.dat", fx::Table(544, {})}}) {
    SCOPED_TRACE(c.szFile);
    // Rewrites the full set, which also undoes the damage of the case before.
    WriteAll();
    Write(c.szFile, c.bytes);
    // A recorder of its own starts each case at zero boxes. It is declared before the scoped
    // object that refers to it, so it is destroyed after it.
    cRecordingBoxService boxes;
    cScopedBoxService scoped(boxes);
    cDatabase db;
    EXPECT_EQ(db.LoadDatabase(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].strText, std::string("data\\database\\") + c.szFile + " のロードに失敗！");
  }
}

// The count in the file replaces the default length in both directions: Anime goes from two
// elements to none, Bgm from two to one. Files of different versions may stand side by side, here
// 120 among 544.
TEST_F(DatabaseLoad, CountsDecideTheTableLength) {
  WriteAll();
  Write("Anime.dat", fx::Table(544, {}));
  Write("Bgm.dat", fx::Table(120, {fx::FileEntry(120, "only", 0, "x.mid")}));
  cDatabase db;
  ASSERT_EQ(db.LoadDatabase(), 1);
  EXPECT_TRUE(db.m_Anime.empty());
  ASSERT_EQ(db.m_Bgm.size(), 1u);
  EXPECT_EQ(db.m_Bgm.At(0).m_strName, "only");
}

TEST_F(DatabaseLoad, OneAnimationLoadsOverTheDefaultAnimationZero) {
  WriteAll();
  Write("Anime.dat", fx::Table(54, {fx::Anime(54, "", {{4, 4, 0}})}));
  cDatabase db;
  ASSERT_EQ(db.LoadDatabase(), 1);
  ASSERT_EQ(db.m_Anime.size(), 1u);
  EXPECT_EQ(db.m_Anime.At(0).m_strName, "");  // the file's name, over "なし"
  // Version 54 stores no small fields, so this 1 is the default of the member.
  EXPECT_EQ(db.m_Anime.At(0).m_nExtraB, 1);
}

// Only the carriage return goes and the line feed stays, so "a\r\nb" becomes "a\nb". The switch
// must be set before the load, as the texts are changed while they are read.
TEST_F(DatabaseLoad, CarriageReturnsAreStrippedWhenSwitchedOn) {
  WriteAll();
  Write("Picture.dat", fx::Table(544, {fx::FileEntry(544, "a\r\nb", 0, "c\r")}));
  g_bStripCR = 1;
  cDatabase db;
  ASSERT_EQ(db.LoadDatabase(), 1);
  EXPECT_EQ(db.m_Picture.At(0).m_strName, "a\nb");
  EXPECT_EQ(db.m_Picture.At(0).m_strFile, "c");
}

TEST(DatabaseDefaults, ConstructorFillsEveryTable) {
  cDatabase db;
  EXPECT_EQ(db.m_AnimeSet.size(), 1u);
  ASSERT_EQ(db.m_Anime.size(), 2u);
  EXPECT_EQ(db.m_Anime.At(0).m_strName, "なし");
  EXPECT_EQ(db.m_Anime.At(1).m_strName, "アクションA");
  EXPECT_EQ(db.m_SwordType.size(), 1u);
  for (std::size_t n : {db.m_BmpCharaExc.size(), db.m_Effect.size(), db.m_CharaEffect.size(), db.m_ScrEffect.size(),
                        db.m_Picture.size(), db.m_Sound.size(), db.m_Bgm.size()}) {
    EXPECT_EQ(n, 2u);
  }
  // The reversed tables stay empty until MakeReversedEffectTables fills them.
  EXPECT_TRUE(db.m_CharaEffectRev.empty());
  EXPECT_TRUE(db.m_ScrEffectRev.empty());
}

// ---- derived tables ----

using Steps = std::vector<std::array<int, 3>>;

// Turns a pattern into plain number triples of frame, duration and flag, which compare directly
// with a literal list.
Steps AsSteps(const ANIMPATTERN& p) {
  Steps s;
  for (const ANIMSTEP& a : p) s.push_back({a.nFrame, a.nDuration, a.bFlag});
  return s;
}

cAnime MakeAnime(const std::vector<fx::Frame>& frames) {
  cAnime a;
  // Clearing first makes the result hold exactly the given frames, whatever a new cAnime starts
  // with.
  a.m_Frames.clear();
  for (const fx::Frame& f : frames) {
    cAnimeFrame frame;
    frame.m_nCell = f.nCell;
    frame.m_nTime = f.nTime;
    frame.m_bActionMark = f.bMark;
    a.m_Frames.push_back(frame);
  }
  return a;
}

// Durations are the stored times multiplied by 6, so 2 and 3 become 12 and 18, and a step with
// frame -4 ends the pattern. Animations 0 and 5 have the same frames, so the difference between
// their patterns comes from the index alone.
TEST(DatabaseDerived, AnimePatterns) {
  cDatabase db;
  db.m_Anime.assign(6, MakeAnime({}));
  db.m_Anime.At(0) = MakeAnime({{7, 2, 0}, {8, 3, 0}});
  db.m_Anime.At(3) = MakeAnime({{1, 1, 0}, {2, 1, 1}, {3, 1, 0}});
  db.m_Anime.At(5) = MakeAnime({{7, 2, 0}, {8, 3, 0}});
  // Starts with one element, so the build has to resize the caller's array to one pattern per
  // animation.
  cArray<ANIMPATTERN> out(1);
  db.BuildAnimeTables(out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(AsSteps(out.At(5)), (Steps{{7, 12, 0}, {8, 18, 0}, {-4, 0, 0}}));
  // Index 0 is special: durations are 0, the flag is 1 throughout, and the end step is -2 instead
  // of -4.
  EXPECT_EQ(AsSteps(out.At(0)), (Steps{{7, 0, 1}, {8, 0, 1}, {-2, 0, 1}}));
  // The flag switches on at the marked frame and stays on, so the third frame has 1 although its
  // own mark is 0. The end step goes back to 0.
  EXPECT_EQ(AsSteps(out.At(3)), (Steps{{1, 6, 0}, {2, 6, 1}, {3, 6, 1}, {-4, 0, 0}}));
  EXPECT_EQ(AsSteps(out.At(1)), (Steps{{-4, 0, 0}}));
}

// Effects follow the same rules as animations: a time of 2 gives 12, index 0 gets zero durations
// and ends in -2, and an effect without parts is the end step alone.
TEST(DatabaseDerived, EffectPatterns) {
  cDatabase db;
  db.m_Effect.assign(3, cEffectInfo());
  cEffectPart part;
  part.m_nCell = 4;
  part.m_nTime = 2;
  db.m_Effect.At(0).m_Parts.assign(2, part);
  db.m_Effect.At(1).m_Parts.assign(2, part);
  cArray<ANIMPATTERN> out;
  db.BuildEffectTables(out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(AsSteps(out.At(0)), (Steps{{4, 0, 1}, {4, 0, 1}, {-2, 0, 1}}));
  EXPECT_EQ(AsSteps(out.At(1)), (Steps{{4, 12, 0}, {4, 12, 0}, {-4, 0, 0}}));
  EXPECT_EQ(AsSteps(out.At(2)), (Steps{{-4, 0, 0}}));
}

// Sets the kind and all five parameters, so a test does not lean on the defaults of a new effect.
cCharaEffectInfo CharaEffect(int kind, std::array<int, 5> p) {
  cCharaEffectInfo e;
  e.m_nKind = kind;
  for (int i = 0; i < 5; ++i) e.m_nParam[i] = p[static_cast<std::size_t>(i)];
  return e;
}

cScrEffectInfo ScrEffect(int kind, std::array<int, 5> p) {
  cScrEffectInfo e;
  e.m_nKind = kind;
  for (int i = 0; i < 5; ++i) e.m_nParam[i] = p[static_cast<std::size_t>(i)];
  return e;
}

TEST(DatabaseDerived, CharaEffectParametersNormalAndReversed) {
  cDatabase db;
  db.m_CharaEffect = {CharaEffect(0, {5, 0, 32, 0, 0}), CharaEffect(1, {5, 0, 32, 0, 0}), CharaEffect(6, {10, 2, 0, 0, 0}),
                      CharaEffect(4, {5, 0, 32, 2, 2}), CharaEffect(99, {1, 2, 3, 4, 5})};
  // Must run before the build, which takes its reversed entries from the tables filled here.
  db.MakeReversedEffectTables();
  ASSERT_EQ(db.m_CharaEffectRev.size(), 5u);
  cArray<CHARAEFFECTPARAM> normal, reversed;
  db.BuildCharaEffectTables(normal, reversed);
  ASSERT_EQ(normal.size(), 5u);
  ASSERT_EQ(reversed.size(), 5u);

  // 破裂 5, 0, 32: 32 / 30 per frame, reversed from 32 back to 0.
  EXPECT_EQ(normal.At(1).nStart, 0);
  EXPECT_EQ(normal.At(1).nEnd, 32);
  EXPECT_EQ(normal.At(1).dCurrent, 0);
  // Parameter 0 is the run time in tenths of a second, at six frames each: 5 gives 30 frames for
  // the way from 0 to 32.
  EXPECT_DOUBLE_EQ(normal.At(1).dStep, 32.0 / 30.0);
  EXPECT_EQ(reversed.At(1).nStart, 32);
  EXPECT_EQ(reversed.At(1).nEnd, 0);
  EXPECT_EQ(reversed.At(1).dCurrent, 32);
  // The step has the same sign in both directions, so the direction has to be read from nStart and
  // nEnd.
  EXPECT_EQ(reversed.At(1).dStep, normal.At(1).dStep);
  // The entries point into the tables of db, so they can be used only while those tables stay in
  // place.
  EXPECT_EQ(reversed.At(1).pInfo, &db.m_CharaEffectRev.At(1));
  EXPECT_EQ(normal.At(1).pInfo, &db.m_CharaEffect.At(1));
  EXPECT_EQ(db.m_CharaEffect.At(1).m_nParam[1], 0);  // the table itself is unchanged
  EXPECT_EQ(db.m_CharaEffectRev.At(1).m_nParam[1], 32);

  // 点滅 runs from 0 to its run time at 1/6 per frame and is never exchanged.
  EXPECT_EQ(reversed.At(2).nStart, 0);
  EXPECT_EQ(reversed.At(2).nEnd, 10);
  // A run time of 10 is 60 frames, and 60 steps of 1/6 reach the end value 10.
  EXPECT_EQ(reversed.At(2).dStep, 1.0 / 6.0);
  EXPECT_EQ(db.m_CharaEffectRev.At(2).m_nParam[1], 2);

  // No effect and unknown kinds fill only the id and the definition.
  EXPECT_EQ(normal.At(0).nEnd, 0);
  EXPECT_EQ(normal.At(4).nId, 4);
  EXPECT_EQ(normal.At(4).dStep, 0);
}

TEST(DatabaseDerived, ScreenEffectParametersNormalAndReversed) {
  cDatabase db;
  db.m_ScrEffect = {ScrEffect(1, {10, 1, 2, 3, 4}), ScrEffect(4, {10, 0, 640, 15, 0}), ScrEffect(2, {10, 4, 4, 0, 0})};
  db.MakeReversedEffectTables();
  cArray<SCREENEFFECTPARAM> normal, reversed;
  db.BuildScrEffectTables(normal, reversed);
  ASSERT_EQ(normal.size(), 3u);
  // 移動: the reversed run starts at the end point.
  EXPECT_EQ(normal.At(0).nExtra1, 1);
  EXPECT_EQ(normal.At(0).nExtra2, 2);
  EXPECT_EQ(reversed.At(0).nExtra1, 3);
  EXPECT_EQ(reversed.At(0).nExtra2, 4);
  EXPECT_EQ(reversed.At(0).dStep, 1.0 / 6.0);
  EXPECT_EQ(db.m_ScrEffectRev.At(0).m_nParam[3], 1);
  EXPECT_EQ(db.m_ScrEffect.At(0).m_nParam[3], 3);
  // 分割（横）: start and end exchanged.
  EXPECT_EQ(normal.At(1).dCurrent, 0);
  EXPECT_EQ(reversed.At(1).dCurrent, 640);
  // 640 over the 60 frames of run time 10.
  EXPECT_DOUBLE_EQ(reversed.At(1).dStep, 640.0 / 60.0);
  // 振動: nothing exchanged.
  EXPECT_EQ(db.m_ScrEffectRev.At(2).m_nParam[1], 4);
  EXPECT_EQ(reversed.At(2).dStep, 1.0 / 6.0);
}

TEST(DatabaseDerived, ProgramWideTablesComeFromTheProgramWideDatabase) {
  // g_Database is shared by the whole test program, so the entry is kept aside and put back at the
  // end. The checks between are EXPECTs, which do not leave the test early, so the restore is
  // reached even when one fails.
  cCharaEffectInfo saved = g_Database.m_CharaEffect.At(1);
  g_Database.m_CharaEffect.At(1) = CharaEffect(7, {10, 0, 1440, 0, 0});
  g_Database.MakeReversedEffectTables();
  CHARAEFFECTPARAM entry;
  MakeCharaEffectParam(entry, 1, 1);
  // The table runs from 0 to 1440, so a start of 1440 shows that the reversed entry was taken.
  EXPECT_EQ(entry.nStart, 1440);
  EXPECT_EQ(entry.pInfo, &g_Database.m_CharaEffectRev.At(1));
  g_Database.m_CharaEffect.At(1) = saved;
  // The reversed tables of a new database are empty, so clearing this one leaves no entry of this
  // test behind.
  g_Database.m_CharaEffectRev.clear();
}

}  // namespace
