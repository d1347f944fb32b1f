/*
 * Runs the scene's hit judging, item pickup and death handling on small hand-built worlds and
 * checks HP, lists and logged actions. World forces known global settings and its helpers place 16
 * x 16 objects; a test then calls a method such as JudgeTeamHits and reads what is left. The
 * scene's results are numbers: 0 lets the caller go on, 2 stands for a death on the player's side,
 * and 1 ends an HP test or reports a cleared stage. Judging marks a character as dying, while
 * ReapDeadCharas takes it out of the lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/kind_refs.h"
#include "data/system_data.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::SetBox;
using stagetest::StageFixture;

// Builds a line in the form the fixture logs it, for example "trigger 5 4" for trigger 4 of the
// object with serial 5. Tests compare whole lines, so spacing and order of the parts matter.
std::string Line(const char* szOperation, int nSerial, int nArgument) {
  return std::string(szOperation) + " " + std::to_string(nSerial) + " " + std::to_string(nArgument);
}

long Count(const std::vector<std::string>& log, const std::string& line) {
  return std::count(log.begin(), log.end(), line);
}

// Compares addresses and never reads through p, so it may be asked about a shot that has already
// been destroyed. InShots works the same way on the owning list.
bool InList(const std::list<cShot*>& list, const cShot* p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

bool InShots(const std::list<cShot>& shots, const cShot* p) {
  return std::any_of(shots.begin(), shots.end(), [p](const cShot& s) { return &s == p; });
}

// A stage with every object judged whether on screen or not, shots judged in every sub-step, no
// after-hit invincibility, 30 frames per attacker, and dead characters removed at once; the
// settings are put back afterwards.
class World {
 public:
  // The initialiser list copies the settings before the body overwrites them. A test may change
  // them again after building its World, since the destructor writes back these first copies.
  World()
      : m_nOnScreenOnly(g_StageData.m_bOnScreenOnly),
        m_nTeamHitLevel(g_StageData.m_nTeamHitLevel),
        m_nPlayerHitWait(g_StageData.m_nPlayerHitWait),
        m_nPlayerInvincible(g_StageData.m_nPlayerInvincible),
        m_nCharaHitWait(g_StageData.m_nCharaHitWait),
        m_nCharaInvincible(g_StageData.m_nCharaInvincible),
        m_nKeepDying(g_SystemData.m_bKeepDefeatedChara) {
    g_StageData.m_bOnScreenOnly = 0;
    g_StageData.m_nTeamHitLevel = 0;
    g_StageData.m_nPlayerHitWait = g_StageData.m_nCharaHitWait = 30;
    g_StageData.m_nPlayerInvincible = g_StageData.m_nCharaInvincible = 0;
    g_SystemData.m_bKeepDefeatedChara = 0;
  }
  ~World() {
    g_StageData.m_bOnScreenOnly = m_nOnScreenOnly;
    g_StageData.m_nTeamHitLevel = m_nTeamHitLevel;
    g_StageData.m_nPlayerHitWait = m_nPlayerHitWait;
    g_StageData.m_nPlayerInvincible = m_nPlayerInvincible;
    g_StageData.m_nCharaHitWait = m_nCharaHitWait;
    g_StageData.m_nCharaInvincible = m_nCharaInvincible;
    g_SystemData.m_bKeepDefeatedChara = m_nKeepDying;
  }

  // The boxes are copies of the root box at this moment. A test that moves an object afterwards
  // has to set them again.
  static void SetBodyBoxes(cCharaBase& obj) {
    obj.m_HitBox.rect = obj.m_ShotBox.rect = DRECT{obj.m_dX, obj.m_dY, obj.m_dRight, obj.m_dBottom};
  }

  // A 16 x 16 character whose two boxes are its root box.
  cChara& Body(double x, double y, int nTeam, int nPower = 0, int nFaction = 1) {
    cChara& chara = f.AddChara(x, y, 16, 16, nTeam, nFaction);
    SetBodyBoxes(chara);
    chara.m_Data.m_nContactPower = nPower;
    return chara;
  }

  cPlayer& Player(double x, double y) {
    cPlayer& player = f.AddPlayer(x, y, 16, 16);
    SetBodyBoxes(player);
    player.m_PickupBox.rect = player.m_HitBox.rect;
    return player;
  }

  // A 16 x 16 shot whose attack rectangle is its box, in the shot list and its team list.
  cShot& Shot(double x, double y, int nTeam, int nPower = 0) {
    cShot& shot = f.m_Scene.m_Shots.emplace_back();
    SetBox(shot, x, y, 16, 16);
    shot.m_AttackRect = DRECT{x, y, x + 15, y + 15};
    shot.m_nSerial = 1000 + static_cast<int>(f.m_Scene.m_Shots.size());
    shot.m_nTeam = nTeam;
    shot.m_LaunchParams.m_nPower = nPower;
    f.m_Scene.m_TeamShots.At(nTeam).push_back(&shot);
    return shot;
  }

  // Graphic and appeared flag are set because an item with graphic 0 or one that is not present is
  // refused by ApplyItem.
  cItem& Item(double x, double y, int nSerial, int nTakeMode) {
    cItem& item = g_Items.emplace_back();
    SetBox(item, x, y, 16, 16);
    item.m_nSerial = nSerial;
    item.m_nGraphicId = 1;
    item.m_Data.m_nGraphicNumber = 1;
    item.m_Data.m_nTakeMode = static_cast<signed char>(nTakeMode);
    item.m_bAppeared = 1;
    return item;
  }

  StageFixture f;

 private:
  int m_nOnScreenOnly, m_nTeamHitLevel, m_nPlayerHitWait, m_nPlayerInvincible, m_nCharaHitWait,
      m_nCharaInvincible, m_nKeepDying;
};

// ---- Characters against characters.

TEST(TeamHits, BodiesMeetOnlyAcrossTeamLists) {
  struct Case {
    int nTeamA, nTeamB;
    bool bMeet;
  };
  for (const Case& c : {Case{2, 5, true}, Case{5, 2, true}, Case{3, 3, false}, Case{0, 7, true}}) {
    SCOPED_TRACE(std::to_string(c.nTeamA) + " vs " + std::to_string(c.nTeamB));
    World w;  // a fresh world per case
    cChara& a = w.Body(400, 400, c.nTeamA, 3);
    cChara& b = w.Body(408, 408, c.nTeamB, 4);
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    EXPECT_EQ(a.m_nHP, c.bMeet ? 6 : 10);
    EXPECT_EQ(b.m_nHP, c.bMeet ? 7 : 10);
    EXPECT_EQ(Count(w.f.m_Log, Line("trigger", a.m_nSerial, 4)), c.bMeet ? 1 : 0);
    EXPECT_EQ(Count(w.f.m_Log, Line("trigger", b.m_nSerial, 4)), c.bMeet ? 1 : 0);
  }
}

TEST(TeamHits, ContactWithoutPowerFiresTriggerFourOnBothAndHurtsNobody) {
  World w;
  cChara& a = w.Body(400, 400, 2);
  cChara& b = w.Body(410, 400, 5);
  EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
  EXPECT_EQ(w.f.m_Log, (std::vector<std::string>{Line("trigger", a.m_nSerial, 4), Line("trigger", b.m_nSerial, 4)}));
  EXPECT_EQ(a.m_nHP, 10);
  EXPECT_EQ(b.m_nHP, 10);
  // A touch without power leaves no per-attacker entry, so it cannot shield either side from a
  // later real hit.
  EXPECT_TRUE(a.m_InvincibleFrom.empty() && b.m_InvincibleFrom.empty());
}

TEST(TeamHits, BodiesThatDoNotTouchOrCannotTakePartAreLeftAlone) {
  struct Case {
    const char* szName;
    void (*fnSpoil)(cChara&);
  };
  const Case cases[] = {
      {"apart", [](cChara& c) { c.m_HitBox.rect = DRECT{500, 500, 515, 515}; }},
      {"solid", [](cChara& c) { c.m_Data.m_bBlockChara = 1; }},
      {"absent", [](cChara& c) { c.m_bAppeared = 0; }},
      {"dying", [](cChara& c) { c.m_bDying = 1; }},
      {"off screen, judged on screen only",
       [](cChara& c) {
         g_StageData.m_bOnScreenOnly = 1;
         c.m_bOnScreen = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    World w;
    cChara& a = w.Body(400, 400, 1, 3);
    cChara& b = w.Body(400, 400, 2, 3);
    // Both start on screen, so the last case differs from a normal contact by b's flag alone. The
    // two bodies share one place and have power 3, so without the spoiling step they would log
    // triggers and lose HP.
    a.m_bOnScreen = b.m_bOnScreen = 1;
    c.fnSpoil(b);
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    EXPECT_TRUE(w.f.m_Log.empty());
    EXPECT_EQ(a.m_nHP, 10);
  }
}

// Per-attacker invincibility: one attacker cannot hit again while its entry runs; another can as
// soon as the after-hit time is over.
TEST(TeamHits, BodyHitsArePerAttackerForTheirTime) {
  struct Case {
    int nAfterHit;  // frames of after-hit invincibility of the computer side
    int nHP[3];     // victim's HP after the first judgement, after 30 frames less a sub-step, after 30
  };
  // With no after-hit time both attackers hit at once (98), both are still blocked one sub-step
  // early, and both hit again at 30 frames (96). With 5 frames the first hit (99) shuts out the
  // second attacker, which lands at the next judgement (98). That hit starts the 5 frames again,
  // so the first attacker is held off at 30 although its own entry has run out.
  for (const Case& c : {Case{0, {98, 98, 96}}, Case{5, {99, 98, 98}}}) {
    SCOPED_TRACE(c.nAfterHit);
    World w;
    g_StageData.m_nCharaInvincible = c.nAfterHit;
    cChara& victim = w.Body(400, 400, 1);
    victim.m_Data.m_nMaxHP = victim.m_nHP = 100;
    // The attackers cover 388 to 403 and 412 to 427. Each overlaps the victim's 400 to 415, but
    // they do not touch each other, which matters because they are in different team lists and
    // would otherwise meet.
    cChara& first = w.Body(388, 400, 2, 1);
    cChara& second = w.Body(412, 400, 3, 1);
    w.f.m_Scene.JudgeTeamHits();
    EXPECT_EQ(victim.m_nHP, c.nHP[0]);
    EXPECT_TRUE(victim.IsInvincibleTo(first.m_nSerial));
    // TickInvincible counts sub-steps, not frames, so 30 frames take m_nSubSteps x 30 calls. One
    // call is held back to test the last moment at which the entry still blocks.
    const int nSteps = g_StageData.m_nSubSteps * 30;
    for (int i = 0; i < nSteps - 1; ++i) victim.TickInvincible();
    w.f.m_Scene.JudgeTeamHits();
    EXPECT_EQ(victim.m_nHP, c.nHP[1]);
    victim.TickInvincible();
    w.f.m_Scene.JudgeTeamHits();
    EXPECT_EQ(victim.m_nHP, c.nHP[2]);
    EXPECT_EQ(first.m_nHP, 10) << "the victim has no body power";
    EXPECT_EQ(second.m_nHP, 10);
  }
}

// Any faction-0 object counts as the player: its death is handed back as 2 and it is not killed.
TEST(TeamHits, BodyDeathByFaction) {
  struct Case {
    int nFaction;
    int nResult;
    bool bDying;
    std::vector<std::string> (*fnLog)(int nVictim);
  };
  const Case cases[] = {
      {1, 0, true,
       [](int n) {
         return std::vector<std::string>{Line("sound", 0, 7), Line("sound", 0, 9), Line("kill", n, 0)};
       }},
      {0, 2, false, [](int) { return std::vector<std::string>{Line("sound", 0, 7)}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nFaction);
    World w;
    cChara& victim = w.Body(400, 400, 1, 0, c.nFaction);
    victim.m_nHP = 1;
    w.Body(404, 400, 2, 5);
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), c.nResult);
    EXPECT_EQ(victim.m_nHP, 0);
    EXPECT_EQ(victim.m_bDying != 0, c.bDying);
    std::vector<std::string> log = w.f.m_Log;
    // Trigger lines are dropped because the contact logs them for both bodies. What is left shows
    // the hit sound and, for the computer side alone, the death sound and the kill.
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("trigger", 0) == 0; }),
              log.end());
    EXPECT_EQ(log, c.fnLog(victim.m_nSerial));
    EXPECT_TRUE(victim.m_InvincibleFrom.empty()) << "a dead victim gets no invincibility";
  }
}

// ---- Shots against characters.

TEST(TeamHits, NonPiercingShotHitsEveryCharacterOfOneListThenIsGone) {
  World w;
  w.Shot(400, 400, 0, 3);
  cChara& a = w.Body(404, 400, 1);
  cChara& b = w.Body(396, 404, 1);
  cChara& other = w.Body(400, 396, 2);
  EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
  EXPECT_EQ(a.m_nHP, 7);
  EXPECT_EQ(b.m_nHP, 7);
  EXPECT_EQ(other.m_nHP, 10) << "the shot is gone before the next list";
  EXPECT_TRUE(w.f.m_Scene.m_Shots.empty());
  EXPECT_TRUE(w.f.m_Scene.m_TeamShots.At(0).empty());
  EXPECT_EQ(Count(w.f.m_Log, Line("trigger", a.m_nSerial, 7)), 1);
  EXPECT_EQ(Count(w.f.m_Log, Line("trigger", b.m_nSerial, 7)), 1);
  EXPECT_EQ(Count(w.f.m_Log, Line("trigger", other.m_nSerial, 7)), 0);
  EXPECT_EQ(Count(w.f.m_Log, Line("sound", 0, 7)), 2);
}

TEST(TeamHits, PiercingShotsAndSwordsHitEachCharacterOnce) {
  struct Case {
    const char* szName;
    int bIsShot;
    int bPierce;
  };
  for (const Case& c : {Case{"piercing shot", 1, 1}, Case{"sword", 0, 0}, Case{"piercing sword", 0, 1}}) {
    SCOPED_TRACE(c.szName);
    World w;
    cShot& shot = w.Shot(400, 400, 0, 2);
    shot.m_bIsShot = c.bIsShot;
    shot.m_LaunchParams.m_bPierce = static_cast<signed char>(c.bPierce);
    cChara& a = w.Body(404, 400, 1);
    cChara& b = w.Body(400, 404, 3);
    // Three judgements stand for three sub-steps of continued contact. After-hit time is 0 here,
    // so the shot's own hit list is what stops a second loss; it holds the serials in the order
    // the team lists are walked.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    EXPECT_EQ(a.m_nHP, 8);
    EXPECT_EQ(b.m_nHP, 8);
    EXPECT_EQ(Count(w.f.m_Log, Line("trigger", a.m_nSerial, 7)), 1);
    EXPECT_EQ(shot.m_HitList, (std::list<int>{a.m_nSerial, b.m_nSerial}));
    EXPECT_EQ(w.f.m_Scene.m_Shots.size(), 1u);
  }
}

// A hit without power is not entered in the hit list, so the trigger fires again at each
// judgement. The shot also stays, although it does not pierce.
TEST(TeamHits, HarmlessShotPassesThroughFiringTriggerSevenEachSubStep) {
  World w;
  cShot& shot = w.Shot(400, 400, 0);
  cChara& a = w.Body(404, 400, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
  EXPECT_EQ(w.f.m_Log, std::vector<std::string>(3, Line("trigger", a.m_nSerial, 7)));
  EXPECT_TRUE(InShots(w.f.m_Scene.m_Shots, &shot));
  EXPECT_TRUE(shot.m_HitList.empty());
}

// Invincibility kinds of the definition and the running after-hit counter.
TEST(TeamHits, ShotAgainstInvincibility) {
  struct Case {
    const char* szName;
    int nKind;     // the definition's invincibility kind
    int nCounter;  // m_nInvincible
    bool bTrigger, bShotGone;
    int nHP;
  };
  // The two kinds of protection treat the shot differently. Kind 1 uses it up without loss of HP,
  // while a running after-hit counter fires the trigger but lets the shot fly on. Kind 2 skips the
  // contact entirely. Without protection the loss is 10 - 4 = 6 HP left.
  const Case cases[] = {
      {"none", 0, 0, true, true, 6},
      {"kind 1: shots hit, no loss", 1, 0, true, true, 10},
      {"kind 2: shots pass", 2, 0, false, false, 10},
      {"after-hit counter runs", 0, 5, true, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    World w;
    cShot& shot = w.Shot(400, 400, 0, 4);
    cChara& a = w.Body(404, 400, 1);
    a.m_Data.m_nInvincible = static_cast<signed char>(c.nKind);
    a.m_nInvincible = c.nCounter;
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    EXPECT_EQ(Count(w.f.m_Log, Line("trigger", a.m_nSerial, 7)), c.bTrigger ? 1 : 0);
    EXPECT_EQ(!InShots(w.f.m_Scene.m_Shots, &shot), c.bShotGone);
    EXPECT_EQ(a.m_nHP, c.nHP);
  }
}

TEST(TeamHits, ShotDeathsByFaction) {
  // A computer character's death plays sound 9 and the judgement goes on; a player-side victim
  // ends it with 2 before the shot is used up.
  {
    World w;
    cShot& shot = w.Shot(400, 400, 0, 50);
    // Piercing keeps the shot out of the removal step, so the log holds nothing but the two deaths
    // in list order.
    shot.m_LaunchParams.m_bPierce = 1;
    cChara& a = w.Body(404, 400, 1);
    cChara& b = w.Body(400, 404, 1);
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    EXPECT_EQ(w.f.m_Log, (std::vector<std::string>{Line("trigger", a.m_nSerial, 7), Line("sound", 0, 9),
                                                 Line("kill", a.m_nSerial, 0), Line("trigger", b.m_nSerial, 7),
                                                 Line("sound", 0, 9), Line("kill", b.m_nSerial, 0)}));
    // Both can still be read here: judging kills but does not erase, and no erase line is in the
    // log.
    EXPECT_TRUE(a.m_bDying && b.m_bDying);
  }
  World w;
  cShot& shot = w.Shot(400, 400, 1, 50);
  cPlayer& player = w.Player(404, 400);
  // The early return leaves the player with 0 HP but not dying; the kill is up to the caller. The
  // shot does not pierce and is still in the list, which shows that the return comes before its
  // removal.
  EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 2);
  EXPECT_EQ(player.m_nHP, 0);
  EXPECT_FALSE(player.m_bDying);
  EXPECT_TRUE(InShots(w.f.m_Scene.m_Shots, &shot));
}

// The schedule of shot judging: entry 0 of the current sub-step lets shots pass while bodies
// still hit; with no judgement count every sub-step judges shots.
TEST(TeamHits, ScheduleEntryZeroLetsShotsPassWhileBodiesHit) {
  struct Case {
    int nLevel;
    int nEntry;
    bool bShotHits;
  };
  for (const Case& c : {Case{1, 0, false}, Case{1, 1, true}, Case{0, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.nLevel) + "/" + std::to_string(c.nEntry));
    World w;
    g_StageData.m_nTeamHitLevel = c.nLevel;
    // Sub-step 2 reads the second entry, so sub-steps count from one. The body costs 10 and the
    // shot 1, which makes 90 without and 89 with the shot. At level 0 the entry 0 is not looked
    // at.
    w.f.m_Scene.m_HitSteps = cArray<int>{1, c.nEntry};
    w.f.m_Scene.m_nSubStep = 2;
    w.Shot(400, 400, 0, 1);
    cChara& victim = w.Body(404, 400, 1);
    victim.m_Data.m_nMaxHP = victim.m_nHP = 100;
    w.Body(400, 404, 2, 10);
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    EXPECT_EQ(victim.m_nHP, c.bShotHits ? 89 : 90);
    EXPECT_EQ(w.f.m_Scene.m_Shots.empty(), c.bShotHits);
  }
}

TEST(TeamHits, OnScreenOnlyJudgingLeavesOutShotsAndCharactersOffScreen) {
  struct Case {
    int bShotOnScreen, bCharaOnScreen;
    bool bHit;
  };
  for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.bShotOnScreen) + std::to_string(c.bCharaOnScreen));
    World w;
    g_StageData.m_bOnScreenOnly = 1;
    cShot& shot = w.Shot(400, 400, 0, 1);
    shot.m_bOnScreen = c.bShotOnScreen;
    cChara& a = w.Body(404, 400, 1);
    a.m_bOnScreen = c.bCharaOnScreen;
    w.f.m_Scene.JudgeTeamHits();
    EXPECT_EQ(a.m_nHP, c.bHit ? 9 : 10);
  }
}

// A shot's item goes to player 0 when its list and index name one; bad references give nothing.
TEST(TeamHits, ShotItemGoesToPlayerZero) {
  cArray<cItemData> kinds(2);
  kinds[1].m_nGraphicNumber = 7;
  kinds[1].m_nSound = 3;
  // List number 2 in the launch parameters leads to the list registered here for the stage. The
  // registration lasts as long as this object, so it has to be declared before the worlds that use
  // it.
  const cScopedKindLists lists(eKindOwner::Stage, KINDLISTS{nullptr, nullptr, &kinds});
  struct Case {
    int nList, nIndex;
    bool bGiven;
  };
  // Kind 0 exists but has no graphic, so nothing is given for it; the other false rows point
  // outside the list or name no list. Those shots are used up all the same: a reference that leads
  // nowhere still counts as a hit.
  for (const Case& c : {Case{2, 1, true}, Case{2, 0, false}, Case{2, 999, false}, Case{2, -1, false},
                        Case{7, 1, false}, Case{-3, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.nList) + "/" + std::to_string(c.nIndex));
    World w;
    w.Player(100, 100);
    cShot& shot = w.Shot(400, 400, 0);
    shot.m_LaunchParams.m_nItemList = static_cast<signed char>(c.nList);
    shot.m_LaunchParams.m_nItemIndex = static_cast<short>(c.nIndex);
    cChara& a = w.Body(404, 400, 1);
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    EXPECT_EQ(Count(w.f.m_Log, Line("item", 0, 0)), c.bGiven ? 1 : 0);
    // Item sounds are played 16 places further on: the kind's 3 is logged as 19.
    EXPECT_EQ(Count(w.f.m_Log, Line("sound", 0, 3 + 16)), c.bGiven ? 1 : 0);
    EXPECT_EQ(a.m_nHP, 10);
    EXPECT_TRUE(w.f.m_Scene.m_Shots.empty()) << "an item makes the shot hit";
  }
  // The item's result ends the judgement: a player without HP gives 2.
  World w;
  w.Player(100, 100).m_nHP = 0;
  cShot& shot = w.Shot(400, 400, 0);
  shot.m_LaunchParams.m_nItemList = 2;
  shot.m_LaunchParams.m_nItemIndex = 1;
  shot.m_LaunchParams.m_bPierce = 1;
  w.Body(404, 400, 1);
  // Two bodies in one place and a piercing shot: without the early end the second would be hit as
  // well, so its missing trigger shows that the item's result 2 stopped the loop.
  cChara& b = w.Body(404, 400, 1);
  EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 2);
  EXPECT_EQ(Count(w.f.m_Log, Line("trigger", b.m_nSerial, 7)), 0);
}

// Damage and knock-back of one shot hit.
TEST(TeamHits, TakeDamageFromShot) {
  struct Case {
    const char* szName;
    int bIsShot, nFacing;
    int nPower, nDefence, nImpact;
    double dVX, dVY;
    int nHP;
    int nKnockSignX;  // -1, 0, +1
    bool bKnockY;
    int nResult;
  };
  // The loss is power less defence, but not below 0: 10 - 15 costs nothing and 10 - 4 = 6 leaves
  // 14. Negative power heals by its full size, 20 + 5 = 25, without defence entering. A shot
  // pushes along its own speeds; a sword pushes sideways by its facing, so the last row goes left
  // although dVX is 3.
  const Case cases[] = {
      {"power below defence", 1, 0, 10, 15, 0, 0, 0, 20, 0, false, 0},
      {"power above defence", 1, 0, 10, 4, 0, 0, 0, 14, 0, false, 0},
      {"negative power heals", 1, 0, -5, 4, 0, 0, 0, 25, 0, false, 0},
      {"fatal", 1, 0, 40, 0, 0, 0, 0, 0, 0, false, 1},
      {"shot knocks along its speeds", 1, 0, 0, 0, 5, -2, 1, 20, -1, true, 0},
      {"sword facing right knocks right only", 0, 1, 0, 0, 5, -2, 1, 20, 1, false, 0},
      {"sword facing left knocks left", 0, 0, 0, 0, 5, 3, 0, 20, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    World w;
    cChara& a = w.Body(404, 400, 1);
    a.m_Data.m_nMaxHP = 30;
    a.m_nHP = 20;
    a.m_Data.m_nDefence = c.nDefence;
    cShot& shot = w.Shot(400, 400, 0, c.nPower);
    shot.m_bIsShot = c.bIsShot;
    shot.m_nFacing = c.nFacing;
    shot.m_LaunchParams.m_nImpact = static_cast<signed char>(c.nImpact);
    shot.m_dVX = c.dVX;
    shot.m_dVY = c.dVY;
    EXPECT_EQ(a.TakeDamageFromShot(shot), c.nResult);
    EXPECT_EQ(a.m_nHP, c.nHP);
    // Gives -1, 0 or 1 as the sign of the knock, so the test does not depend on its size.
    EXPECT_EQ((a.m_dKnockX > 0) - (a.m_dKnockX < 0), c.nKnockSignX);
    EXPECT_EQ(a.m_dKnockY != 0, c.bKnockY);
    EXPECT_EQ(a.m_bKnock != 0, c.nImpact != 0);
  }
}

// ---- Shots against shots.

TEST(TeamHits, ShotsAgainstShots) {
  struct Case {
    int bBreakA, nStrengthA, bBreakB, nStrengthB;
    bool bOverlap;
    bool bKeepA, bKeepB;
  };
  // Between two breakable shots the lower strength is destroyed, compared as signed numbers: -3
  // loses to -2. Two unbreakable shots pass through each other.
  const Case cases[] = {
      {1, 0, 1, 0, true, false, false},  // equal strength: both go
      {1, 4, 0, 9, true, false, true},   // breakable meets unbreakable: destroyed alone
      {0, 9, 1, 4, true, true, false},
      {1, 5, 1, 3, true, true, false},
      {1, 3, 1, 5, true, false, true},
      {1, -2, 1, -3, true, true, false},
      {0, 0, 0, 0, true, true, true},
      {1, 0, 1, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bBreakA << "/" << c.nStrengthA << " vs " << c.bBreakB << "/"
                                      << c.nStrengthB << (c.bOverlap ? "" : " apart"));
    World w;
    cShot& a = w.Shot(400, 400, 1);
    // The corner at (415, 415) is the last pixel of a, so b at 415 overlaps by a single pixel and
    // at 416 by none.
    cShot& b = w.Shot(c.bOverlap ? 415 : 416, 415, 4);
    a.m_LaunchParams.m_bHitShots = static_cast<signed char>(c.bBreakA);
    a.m_LaunchParams.m_nShotStrength = static_cast<signed char>(c.nStrengthA);
    b.m_LaunchParams.m_bHitShots = static_cast<signed char>(c.bBreakB);
    b.m_LaunchParams.m_nShotStrength = static_cast<signed char>(c.nStrengthB);
    EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
    auto& scene = w.f.m_Scene;
    EXPECT_EQ(InShots(scene.m_Shots, &a), c.bKeepA);
    EXPECT_EQ(InList(scene.m_TeamShots.At(1), &a), c.bKeepA);
    EXPECT_EQ(InShots(scene.m_Shots, &b), c.bKeepB);
    EXPECT_EQ(InList(scene.m_TeamShots.At(4), &b), c.bKeepB);
    // A destroyed shot must leave the team list together with the owning list, or a pointer to
    // freed memory would stay behind. Equal totals show that nothing was left over.
    EXPECT_EQ(scene.m_TeamShots.At(1).size() + scene.m_TeamShots.At(4).size(), scene.m_Shots.size());
  }
}

// Equal strength destroys both sides, yet a is removed only after the whole list of team 6 has
// been walked. It therefore takes both shots with it, not just the first.
TEST(TeamHits, UsedShotBreaksEveryShotItMeetsBeforeItGoes) {
  World w;
  cShot& a = w.Shot(400, 400, 2);
  a.m_LaunchParams.m_bHitShots = 1;
  a.m_LaunchParams.m_nShotStrength = 5;
  for (int i = 0; i < 2; ++i) {
    cShot& b = w.Shot(404 + i, 404, 6);
    b.m_LaunchParams.m_bHitShots = 1;
    b.m_LaunchParams.m_nShotStrength = 5;
  }
  cShot& same = w.Shot(400, 400, 2);  // same list as a, weaker: never met
  same.m_LaunchParams.m_bHitShots = 1;
  same.m_LaunchParams.m_nShotStrength = 1;
  EXPECT_EQ(w.f.m_Scene.JudgeTeamHits(), 0);
  EXPECT_EQ(w.f.m_Scene.m_Shots.size(), 1u);
  EXPECT_TRUE(InShots(w.f.m_Scene.m_Shots, &same));
  EXPECT_TRUE(w.f.m_Scene.m_TeamShots.At(6).empty());
}

// ---- Items.

TEST(TeamHits, TakeModesOverContactOnOffOn) {
  struct Case {
    int nMode;
    std::vector<int> items;     // items given at each step
    std::vector<int> triggers;  // trigger 8 at each step
    bool bKept;
  };
  // Steps: on, on, off, on.
  const Case cases[] = {
      {0, {1, 0, 0, 0}, {1, 0, 0, 0}, false},
      {1, {1, 0, 0, 1}, {1, 1, 0, 1}, true},
      {2, {0, 0, 0, 0}, {0, 0, 0, 0}, true},
  };
  const bool contact[] = {true, true, false, true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nMode);
    World w;
    cPlayer& player = w.Player(400, 400);
    w.Item(404, 404, 77, c.nMode);
    for (std::size_t i = 0; i < 4; ++i) {
      w.f.m_Log.clear();
      const double x = contact[i] ? 400 : 300;
      player.m_PickupBox.rect = DRECT{x, 400, x + 15, 415};
      EXPECT_EQ(w.f.m_Scene.HitPlayerVsItems(player), 0);
      EXPECT_EQ(Count(w.f.m_Log, Line("item", 77, 0)), c.items[i]) << "step " << i;
      EXPECT_EQ(Count(w.f.m_Log, Line("trigger", 0, 8)), c.triggers[i]) << "step " << i;
    }
    EXPECT_EQ(g_Items.size(), c.bKept ? 1u : 0u);
  }
}

TEST(TeamHits, HiddenOrAbsentItemsAreNotTouched) {
  World w;
  cPlayer& player = w.Player(400, 400);
  w.Item(404, 404, 5, 0).m_Data.m_bTransparent = 1;
  w.Item(404, 404, 6, 0).m_bAppeared = 0;
  EXPECT_EQ(w.f.m_Scene.HitPlayerVsItems(player), 0);
  EXPECT_TRUE(w.f.m_Log.empty());
  EXPECT_EQ(g_Items.size(), 2u);
}

// The first item is given and removed before its result is looked at; the result 2 then stops the
// walk, so the second stays in the list untouched.
TEST(TeamHits, ItemResultEndsThePickupAfterTheItemIsTaken) {
  World w;
  cPlayer& player = w.Player(400, 400);
  player.m_nHP = 0;
  w.Item(404, 404, 5, 0);
  w.Item(404, 404, 6, 0);
  EXPECT_EQ(w.f.m_Scene.HitPlayerVsItems(player), 2);
  ASSERT_EQ(g_Items.size(), 1u);
  EXPECT_EQ(g_Items.front().m_nSerial, 6);
  EXPECT_EQ(Count(w.f.m_Log, Line("item", 6, 0)), 0);
}

TEST(TeamHits, ApplyItem) {
  struct Case {
    const char* szName;
    void (*fnSet)(cItem&, cPlayer&);
    int nResult;
    bool bGiven;
  };
  const Case cases[] = {
      {"given", [](cItem&, cPlayer&) {}, 0, true},
      {"graphic 0", [](cItem& i, cPlayer&) { i.m_nGraphicId = 0; }, 0, false},
      {"never taken", [](cItem& i, cPlayer&) { i.m_Data.m_nTakeMode = ITEM_TAKE_NEVER; }, 0, false},
      {"not present", [](cItem& i, cPlayer&) { i.m_bAppeared = 0; }, 0, false},
      {"player without HP", [](cItem&, cPlayer& p) { p.m_nHP = 0; }, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    World w;
    cPlayer& player = w.Player(100, 100);
    cItem item;
    item.m_nSerial = 9;
    item.m_nGraphicId = 4;
    item.m_bAppeared = 1;
    item.m_Data.m_nSound = 2;
    c.fnSet(item, player);
    // Set beforehand so that the clearing shows: a given item resets the flag, a refused one
    // leaves it at 1.
    w.f.m_Scene.m_bItemMessage = 1;
    EXPECT_EQ(w.f.m_Scene.ApplyItem(&item, &player), c.nResult);
    // The item is a local object outside g_Items, so this tests the giving alone; removal belongs
    // to HitPlayerVsItems. Sound 2 appears as 2 + 16 = 18.
    const std::vector<std::string> given{Line("item", 9, 0), Line("sound", 0, 18)};
    EXPECT_EQ(w.f.m_Log, c.bGiven ? given : std::vector<std::string>{});
    EXPECT_EQ(w.f.m_Scene.m_bItemMessage, c.bGiven ? 0 : 1);
  }
  World w;
  cChara& notPlayer = w.Body(100, 100, 1);
  cItem item;
  item.m_nGraphicId = 4;
  item.m_bAppeared = 1;
  EXPECT_EQ(w.f.m_Scene.ApplyItem(nullptr, Player0()), 0);
  EXPECT_EQ(w.f.m_Scene.ApplyItem(&item, nullptr), 0);
  // The parameter accepts a plain character as well, so the method itself has to refuse a taker
  // that is not a player.
  EXPECT_EQ(w.f.m_Scene.ApplyItem(&item, &notPlayer), 0);
  EXPECT_TRUE(w.f.m_Log.empty());
}

// ---- Deaths and the HP test.

TEST(TeamHits, DeathTest) {
  struct Case {
    const char* szName;
    int nFaction, bDying, nRequest;
    int nResult;
    bool bKilled;
  };
  // DeathTest only reports the player side with 2 and does not kill it, while a computer character
  // is killed on the spot. One that is already dying is not killed a second time. With a clear
  // requested the kill still happens, but the result becomes 1.
  const Case cases[] = {
      {"player side", 0, 0, 0, 2, false},
      {"computer side", 1, 0, 0, 0, true},
      {"already dying", 1, 1, 0, 0, false},
      {"clear requested", 1, 0, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    World w;
    cChara& a = w.Body(400, 400, 1, 0, c.nFaction);
    a.m_bDying = c.bDying;
    w.f.m_Scene.m_nRequest = c.nRequest;
    EXPECT_EQ(w.f.m_Scene.DeathTest(a), c.nResult);
    EXPECT_EQ(Count(w.f.m_Log, Line("kill", a.m_nSerial, 0)), c.bKilled ? 1 : 0);
  }
}

TEST(TeamHits, DieAfterTest) {
  // A faction-0 computer character takes player 0 with it.
  {
    World w;
    cPlayer& player = w.Player(100, 100);
    cChara& a = w.Body(400, 400, 1, 0, 0);
    EXPECT_EQ(w.f.m_Scene.DieAfterTest(a), 2);
    EXPECT_EQ(w.f.m_Log, (std::vector<std::string>{Line("sound", 0, 8), Line("kill", 0, 0)}));
    EXPECT_TRUE(player.m_bDying);
    EXPECT_NE(w.f.m_Scene.m_nState, 4);
  }
  // A death while a clear is requested clears the stage: the result state.
  struct Case {
    int nFaction;
    int nResult;
  };
  for (const Case& c : {Case{1, 1}, Case{0, 2}}) {
    SCOPED_TRACE(c.nFaction);
    World w;
    w.Player(100, 100);
    cChara& a = w.Body(400, 400, 1, 0, c.nFaction);
    w.f.m_Scene.m_nRequest = 1;
    // A step other than 0 is set so that the reset on entering the result state can be seen.
    w.f.m_Scene.m_nStep = 3;
    EXPECT_EQ(w.f.m_Scene.DieAfterTest(a), c.nResult);
    EXPECT_EQ(w.f.m_Scene.m_nState, 4);
    EXPECT_EQ(w.f.m_Scene.m_nStep, 0);
  }
}

// Player 0 is tested before the characters and its death ends the call with 1, so the dead
// character logs nothing here. The state changes to 4 only when a clear was requested.
TEST(TeamHits, HpTestOfPlayerZero) {
  struct Case {
    int nRequest;
    int nState;
  };
  for (const Case& c : {Case{0, -1}, Case{1, 4}}) {
    World w;
    cPlayer& player = w.Player(100, 100);
    player.m_nHP = 0;
    cChara& a = w.Body(400, 400, 1);
    a.m_nHP = 0;
    w.f.m_Scene.m_nRequest = c.nRequest;
    EXPECT_EQ(w.f.m_Scene.ReapDeadCharas(), 1);
    EXPECT_EQ(w.f.m_Log, (std::vector<std::string>{Line("sound", 0, 8), Line("kill", 0, 0)}))
        << "the characters wait for the next test";
    EXPECT_EQ(w.f.m_Scene.m_nState, c.nState);
  }
}

TEST(TeamHits, HpTestRemovesVanishedAndDeadCharacters) {
  World w;
  cChara& vanish = w.Body(400, 400, 1);
  vanish.m_bVanish = 1;
  cChara& dead = w.Body(400, 400, 2);
  dead.m_nHP = 0;
  cChara& alive = w.Body(400, 400, 2);
  // The link is made in both directions, as erasing uses m_Followers to find whose m_pTarget has
  // to be cleared. Without that, alive would keep a pointer to a destroyed character.
  alive.m_pTarget = &dead;
  dead.m_Followers.push_back(&alive);
  // The serials are copied first because two of these characters are destroyed by the call. A
  // vanished one is erased without a kill, a dead one is killed and then erased.
  const int nVanish = vanish.m_nSerial, nDead = dead.m_nSerial, nAlive = alive.m_nSerial;
  EXPECT_EQ(w.f.m_Scene.ReapDeadCharas(), 0);
  EXPECT_EQ(w.f.m_Log, (std::vector<std::string>{Line("erase", nVanish, 0), Line("kill", nDead, 0),
                                               Line("erase", nDead, 0)}));
  ASSERT_EQ(g_Charas.size(), 1u);
  EXPECT_EQ(g_Charas.front().m_nSerial, nAlive);
  EXPECT_EQ(alive.m_pTarget, nullptr);
  EXPECT_TRUE(w.f.m_Scene.m_Groups.At(1).empty());
  EXPECT_EQ(w.f.m_Scene.m_Groups.At(2).size(), 1u);
}

// With keep-dying on, a dead character stays while its death runs and every later HP test
// requests sound 9 again; a death that clears the stage removes it and ends the test.
TEST(TeamHits, HpTestWithKeepDying) {
  World w;
  g_SystemData.m_bKeepDefeatedChara = 1;
  cChara& a = w.Body(400, 400, 1);
  a.m_nHP = 0;
  const int nA = a.m_nSerial;
  EXPECT_EQ(w.f.m_Scene.ReapDeadCharas(), 0);
  EXPECT_EQ(w.f.m_Log, (std::vector<std::string>{Line("kill", nA, 0), Line("sound", 0, 9)}));
  for (int i = 0; i < 2; ++i) {
    w.f.m_Log.clear();
    EXPECT_EQ(w.f.m_Scene.ReapDeadCharas(), 0);
    EXPECT_EQ(w.f.m_Log, std::vector<std::string>{Line("sound", 0, 9)});
  }
  EXPECT_EQ(g_Charas.size(), 1u);
  EXPECT_TRUE(a.m_bDying);

  cChara& b = w.Body(400, 400, 1);
  b.m_nHP = 0;
  cChara& c = w.Body(400, 400, 1);
  c.m_nHP = 0;
  const int nB = b.m_nSerial;
  w.f.m_Scene.m_nRequest = 1;
  w.f.m_Log.clear();
  EXPECT_EQ(w.f.m_Scene.ReapDeadCharas(), 1);
  // The dying a comes first and repeats its sound. Then b's death clears the stage, and b is
  // erased even though dead characters are being kept; the call returns before it reaches c. That
  // leaves a and c.
  EXPECT_EQ(w.f.m_Log, (std::vector<std::string>{Line("sound", 0, 9), Line("kill", nB, 0), Line("erase", nB, 0)}));
  EXPECT_EQ(g_Charas.size(), 2u);
  EXPECT_FALSE(c.m_bDying) << "the test ended before the next character";
  EXPECT_EQ(w.f.m_Scene.m_nState, 4);
}

// Non-zero death results end the test with 1, whether the character stays or not.
TEST(TeamHits, HpTestOfAPlayerSideCharacter) {
  for (int bKeep : {0, 1}) {
    SCOPED_TRACE(bKeep);
    World w;
    g_SystemData.m_bKeepDefeatedChara = bKeep;
    w.Player(100, 100);
    cChara& a = w.Body(400, 400, 1, 0, 0);
    a.m_nHP = 0;
    const int nA = a.m_nSerial;
    cChara& b = w.Body(400, 400, 1);
    b.m_nHP = 0;
    EXPECT_EQ(w.f.m_Scene.ReapDeadCharas(), 1);
    // The character takes player 0 with it, so the kill line carries the player's serial 0. After
    // that the character either stays and plays sound 9 or is erased; b is not reached in either
    // case.
    std::vector<std::string> expected{Line("sound", 0, 8), Line("kill", 0, 0)};
    expected.push_back(bKeep ? Line("sound", 0, 9) : Line("erase", nA, 0));
    EXPECT_EQ(w.f.m_Log, expected);
    EXPECT_EQ(g_Charas.size(), bKeep ? 2u : 1u);
  }
}

// The HP test run inside a walk of the character list erases the current and the next
// character; the walk goes on with the right one.
TEST(TeamHits, HpTestInsideAWalkErasesCurrentAndNext) {
  World w;
  cChara& a = w.Body(400, 400, 1);
  cChara& b = w.Body(400, 400, 1);
  cChara& c = w.Body(400, 400, 2);
  cChara& d = w.Body(400, 400, 2);
  const int nA = a.m_nSerial, nB = b.m_nSerial, nD = d.m_nSerial;
  std::vector<int> visited;
  {
    // While this object lives, erased characters stay in the list as marked nodes, so the loop's
    // iterator remains valid. Its end removes them, which is why the remaining characters are
    // counted after the block.
    cStageScene::cListWalk walk(w.f.m_Scene);
    for (cChara& chara : g_Charas) {
      if (chara.m_bErased) continue;
      visited.push_back(chara.m_nSerial);
      if (&chara == &b) {
        b.m_nHP = 0;
        c.m_bVanish = 1;
        EXPECT_EQ(w.f.m_Scene.ReapDeadCharas(), 0);
      }
    }
  }
  // c is missing because it was erased before the loop got to it, while b had already been noted.
  // The walk then continues with d.
  EXPECT_EQ(visited, (std::vector<int>{nA, nB, nD}));
  std::vector<int> left;
  for (const cChara& chara : g_Charas) left.push_back(chara.m_nSerial);
  EXPECT_EQ(left, (std::vector<int>{nA, nD}));
  EXPECT_EQ(w.f.m_Scene.m_Groups.At(1).size(), 1u);
  EXPECT_EQ(w.f.m_Scene.m_Groups.At(2).size(), 1u);
}

}  // namespace
