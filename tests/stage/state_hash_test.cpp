/*
 * Checks that a record of the stage state notices single changes, names the first field that
 * differs and hashes equal states alike. World builds a small fixed stage; a test records it with
 * RecordStageState, changes something, records again and compares the two records by Hash and
 * FirstDifferentField. The remaining tests cover hand-made records, the search for the first
 * differing frame in two hash sequences, and the text form of a hash.
 */
#include "stage/state_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/key_input.h"
#include "data/progress_data.h"
#include "platform/core/crt_random.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::StageFixture;

// A small world: the player, three characters of two teams, an item and a shot of team 1.
struct World {
  World() {
    f.AddPlayer(400, 300);
    a = &f.AddChara(450, 300, 16, 16, 1);
    b = &f.AddChara(480, 300, 16, 16, 2);
    c = &f.AddChara(510, 300, 16, 16, 1);
    cItem& item = g_Items.emplace_back();
    stagetest::SetBox(item, 420, 280, 16, 16);
    item.m_nSerial = 7;
    cShot& shot = f.m_Scene.m_Shots.emplace_back();
    stagetest::SetBox(shot, 460, 300, 8, 8);
    shot.m_nSerial = 3;
    shot.m_nTeam = 1;
    // The shot is appended by hand, so its team list entry has to be made here too. The list holds
    // a pointer into m_Shots, whose nodes do not move when others are added.
    f.m_Scene.m_TeamShots.At(1).push_back(&shot);
    // The random state, the score and the keys live outside the fixture and are part of the
    // record, so they need a known start.
    plat::srand(11);
    g_LiveProgress.m_nScore = 0;
    g_KeyInput.At(0).ClearDirection();
    g_KeyInput.At(0).ClearButtons();
  }
  ~World() {
    g_LiveProgress.m_nScore = 0;
    g_KeyInput.At(0).ClearButtons();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  StageFixture f;
  cChara* a = nullptr;
  cChara* b = nullptr;
  cChara* c = nullptr;
};

// Every part of the state is seen: one change, a different hash, and the change is named.
TEST(StateHash, EachChangeIsNamedByItsField) {
  struct Case {
    const char* szField;
    std::function<void(World&)> fnChange;
  };
  // Some changes are picked because a loose comparison would miss them: nextafter moves x by the
  // smallest possible step, -0.0 compares equal to 0.0 although its bits differ, and the splice
  // and the reverse change nothing but order. FirstDifferentField stops at the first difference,
  // so a change must not disturb a field recorded earlier than the one named.
  const Case cases[] = {
      {"player[0].x", [](World&) { g_Players.front().m_dX = std::nextafter(400.0, 500.0); }},
      {"player[0].vy", [](World&) { g_Players.front().m_dVY = -0.0; }},
      {"player[0].hp", [](World&) { g_Players.front().m_nHP = 9; }},
      {"player[0].sp", [](World&) { g_Players.front().m_nSP = 1; }},
      {"chara[1].dying", [](World& t) { t.b->m_bDying = 1; }},
      {"chara[2].vx", [](World& t) { t.c->m_dVX = std::nan("1"); }},
      {"chara[0].serial", [](World&) { g_Charas.splice(g_Charas.end(), g_Charas, g_Charas.begin()); }},
      {"group1[0]", [](World& t) { t.f.m_Scene.m_Groups.At(1).reverse(); }},
      {"teamShots1.count", [](World& t) { t.f.m_Scene.m_TeamShots.At(1).clear(); }},
      {"item[0].y", [](World&) { g_Items.front().m_dY += 1; }},
      {"shot[0].vx", [](World& t) { t.f.m_Scene.m_Shots.front().m_dVX = 2; }},
      {"rand", [](World&) { plat::rand(); }},
      {"axisX.pos", [](World& t) { t.f.m_Scene.m_AxisX.m_dPos += 0.5; }},
      {"axisY.speed", [](World& t) { t.f.m_Scene.m_AxisY.m_dSpeed = 0.1; }},
      {"scene.timeLimit", [](World& t) { t.f.m_Scene.m_nTimeLimit = 5; }},
      {"scene.playFrames", [](World& t) { t.f.m_Scene.m_nPlayFrames = 1; }},
      {"scene.request", [](World& t) { t.f.m_Scene.m_nRequest = 1; }},
      {"scene.holdDecide", [](World& t) { t.f.m_Scene.m_bHoldDecide = 1; }},
      {"scene.shotSerial", [](World& t) { t.f.m_Scene.m_nShotSerial = 4; }},
      {"score", [](World&) { g_LiveProgress.m_nScore = 100; }},
      {"input.button", [](World&) { g_KeyInput.At(0).m_wButton = 1; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.szField);
    World w;
    const cStateRecord before = RecordStageState(w.f.m_Scene);
    test.fnChange(w);
    const cStateRecord after = RecordStageState(w.f.m_Scene);
    EXPECT_NE(before.Hash(), after.Hash());
    EXPECT_EQ(FirstDifferentField(before, after), test.szField);
  }
}

// A record depends on the state only; a character erased during a walk is not part of it.
TEST(StateHash, SameStateSameHashAndTombstonesLeftOut) {
  World w;
  StageFixture& f = w.f;
  const cStateRecord first = RecordStageState(f.m_Scene);
  EXPECT_EQ(first.Hash(), RecordStageState(f.m_Scene).Hash());
  EXPECT_EQ(FirstDifferentField(first, RecordStageState(f.m_Scene)), "");

  // b leaves as a tombstone while a walk runs, then for good: both records are the same.
  cStateRecord whileWalking;
  {
    cStageScene::cListWalk walk(f.m_Scene);
    f.m_Scene.EraseCharaNode(*w.b);
    whileWalking = RecordStageState(f.m_Scene);
  }
  const cStateRecord afterWalk = RecordStageState(f.m_Scene);
  EXPECT_EQ(whileWalking.Hash(), afterWalk.Hash());
  EXPECT_NE(first.Hash(), afterWalk.Hash());
  // Indices count the characters still present, so c moves up into place 1 and its serial is the
  // first field that differs.
  EXPECT_EQ(FirstDifferentField(first, afterWalk), "chara[1].serial");
}

TEST(StateHash, RecordsOfDifferentLengthDifferAtTheNextField) {
  cStateRecord a, b;
  a.AddInt("x", 1);
  b.AddInt("x", 1);
  b.AddInt("y", 2);
  EXPECT_EQ(FirstDifferentField(a, b), "y");
  EXPECT_EQ(FirstDifferentField(b, a), "y");
  EXPECT_NE(a.Hash(), b.Hash());
  // The same value under another name is another state.
  cStateRecord c;
  c.AddInt("z", 1);
  EXPECT_EQ(FirstDifferentField(a, c), "x");
  EXPECT_NE(a.Hash(), c.Hash());
}

TEST(StateHash, FirstDifferentFrameCountsFromOne) {
  struct Case {
    std::vector<std::uint64_t> a, b;
    int nFrame;
  };
  // 0 means no difference. When one run is a prefix of the other, the first frame that only the
  // longer one has is reported: {1, 2, 3} against {1} gives 2.
  const Case cases[] = {
      {{}, {}, 0},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{1, 2, 3}, {9, 2, 3}, 1},
      {{1, 2, 3}, {1, 2, 4}, 3},
      {{1, 2}, {1, 2, 3}, 3},
      {{1, 2, 3}, {1}, 2},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(FirstDifferentFrame(test.a, test.b), test.nFrame);
  }
}

TEST(StateHash, HashTextHasSixteenDigits) {
  EXPECT_EQ(HashText(0), "0000000000000000");
  EXPECT_EQ(HashText(0xABCull), "0000000000000abc");
  EXPECT_EQ(HashText(0xFEDCBA9876543210ull), "fedcba9876543210");
}

}  // namespace
