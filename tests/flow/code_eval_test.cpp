// The code evaluator: one table of codes over a character, its target and player 0 (state before,
// state after, result, boxes, report lines, effects), rand and the nesting limit, the command's one
// box per start, and hostile texts that must end.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "data/command.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "flow/code_eval.h"
#include "flow/flow_builders.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "platform/core/crt_random.h"
#include "platform/core/messages.h"
#include "stage/scene_test_support.h"
#include "stage/stage_fixture.h"

namespace {

// The effects of a run as text: "hp-5", "sp+3", "speed x 1 30", "sight self".
class RecordingEffects : public cCodeEffects {
 public:
  std::function<std::string(const cCharaBase&)> name;
  std::vector<std::string> calls;

  void StartHPGauge(cCharaBase& c, int nDelta) override { calls.push_back(Signed("hp", nDelta) + Who(c)); }
  void StartSPGauge(cCharaBase& c, int nDelta) override { calls.push_back(Signed("sp", nDelta) + Who(c)); }
  void SetScrollSpeed(int nAxis, int bOn, int nValue) override {
    calls.push_back(std::string("speed ") + (nAxis == 0 ? "x " : "y ") + std::to_string(bOn) + " " +
                    std::to_string(nValue));
  }
  void RecalcSight(cCharaBase& c) override {
    cCodeEffects::RecalcSight(c);
    calls.push_back("sight" + Who(c));
  }

 private:
  static std::string Signed(const char* sz, int n) { return sz + std::string(n >= 0 ? "+" : "") + std::to_string(n); }
  std::string Who(const cCharaBase& c) const { return name(c) == "self" ? "" : " " + name(c); }
};

using Values = std::vector<std::pair<std::string, int>>;

class CodeTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    ResetState();
    effects.name = [this](const cCharaBase& c) { return NameOf(c); };
    SetCodeEffects(&effects);
  }
  void TearDown() override {
    SetCodeEffects(nullptr);
    LogFixture::TearDown();
  }

  // The state every case of a table starts from: no report lines, nothing posted.
  void ResetState() {
    for (cCharaBase* p : Charas()) p->m_Vars.assign(kCharaVarCount, 0);
    self.m_pTarget = &target;
    g_LiveProgress.m_Variable.assign(256, 0);
    g_LiveProgress.m_nLives = 3;
    g_LiveProgress.m_nStageScore = 0;
    g_StageData.m_nScrollModeX = 1;
    g_StageData.m_nScrollModeY = 0;
    g_StageData.m_nAutoScrollX = 0;
    g_StageData.m_nAutoScrollY = 0;
    f.m_Scene.m_bNoTimeLimit = 0;
    f.m_Scene.m_nTimeLimit = 100;
    f.m_Scene.m_bCheckHp = 0;
    self.m_nFaction = 1;
    self.m_nSight = 0;
    player.m_nSight = 0;
    for (cCharaBase* p : Charas()) {
      p->m_Data = cCharaData{};
      p->m_Data.m_nMaxHP = 100;
      p->m_nHP = 100;
      p->m_Data.m_nMaxSP = 50;
      p->m_nSP = 50;
    }
    effects.calls.clear();
    SetLogFile(temp.Program("Report_Game.txt").c_str());
    TakePosted(plat::WM_CLOSE);
  }

  std::vector<cCharaBase*> Charas() { return {&self, &target, &player}; }
  std::string NameOf(const cCharaBase& c) const {
    return &c == &self ? "self" : &c == &target ? "target" : &c == &player ? "player" : "?";
  }

  // A state field by name: "v0".."v8" and the member words of the code (prefix "tg." for the
  // target, "pl." for the player), "C<n>", "S<n>", the system words, "nolimit", "checkhp",
  // "friction" (not read), "pixels" (the sight in pixels), "notarget" (1 clears the target).
  struct Field {
    std::function<int()> get;
    std::function<void(int)> set;
  };
  template <class T>
  static Field Of(T& v) {
    return {[&v] { return static_cast<int>(v); }, [&v](int n) { v = static_cast<T>(n); }};
  }
  Field FieldOf(std::string name) {
    cCharaBase* o = &self;
    if (name.rfind("tg.", 0) == 0) o = &target;
    if (name.rfind("pl.", 0) == 0) o = &player;
    if (o != &self) name = name.substr(3);
    cCharaData& d = o->m_Data;
    if (name.size() == 2 && name[0] == 'v') return Of(o->m_Vars.At(name[1] - '0'));
    if (name == "hp") return Of(o->m_nHP);
    if (name == "sp") return Of(o->m_nSP);
    if (name == "mhp") return Of(d.m_nMaxHP);
    if (name == "msp") return Of(d.m_nMaxSP);
    if (name == "cid") return Of(d.m_nCharaID);
    if (name == "z") return Of(d.m_nZOrder);
    if (name == "mark") return Of(d.m_nMarkNumber);
    if (name == "sight") return Of(d.m_nSightRange);
    if (name == "pixels") return Of(o->m_nSight);
    if (name == "power") return Of(d.m_nContactPower);
    if (name == "imp") return Of(d.m_nContactImpact);
    if (name == "def") return Of(d.m_nDefence);
    if (name == "impd") return Of(d.m_nImpactResist);
    if (name == "stop") return Of(d.m_nStopFactor);
    if (name == "getsc") return Of(d.m_nScore);
    if (name == "faction") return Of(o->m_nFaction);
    if (name[0] == 'C') return Of(g_LiveProgress.m_Variable.At(std::stoi(name.substr(1))));
    if (name[0] == 'S') return Of(f.m_Scene.m_StageVars.At(std::stoi(name.substr(1))));
    if (name == "time") return Of(f.m_Scene.m_nTimeLimit);
    if (name == "nolimit") return Of(f.m_Scene.m_bNoTimeLimit);
    if (name == "scrlx") return Of(g_StageData.m_nAutoScrollX);
    if (name == "scrly") return Of(g_StageData.m_nAutoScrollY);
    if (name == "score") return Of(g_LiveProgress.m_nStageScore);
    if (name == "life") return Of(g_LiveProgress.m_nLives);
    if (name == "checkhp") return Of(f.m_Scene.m_bCheckHp);
    if (name == "notarget") {
      return {[this] { return self.m_pTarget ? 0 : 1; }, [this](int n) { self.m_pTarget = n ? nullptr : &target; }};
    }
    ADD_FAILURE() << "no field " << name;
    static int s_nDummy = 0;
    return Of(s_nDummy);
  }

  stagetest::SavedGlobals saved;
  stagetest::StageFixture f;
  cPlayer& player = f.AddPlayer(200, 400);
  cChara& self = f.AddChara(400, 400, 16, 16, 1, 1);
  cChara& target = f.AddChara(500, 400, 16, 16, 1, 1);
  RecordingEffects effects;
};

std::vector<std::string> Texts(const std::vector<cRecordingBoxService::Box>& boxes) {
  std::vector<std::string> texts;
  for (const auto& b : boxes) texts.push_back(b.strText);
  return texts;
}

struct Case {
  Case(std::string c, Values b, Values a, int r = 1, std::vector<std::string> x = {}, std::vector<std::string> rep = {},
       std::vector<std::string> e = {}, int n = 0)
      : code(std::move(c)), before(std::move(b)), after(std::move(a)), nResult(r), boxes(std::move(x)),
        reports(std::move(rep)), effects(std::move(e)), nCloses(n) {}
  std::string code;
  Values before;
  Values after;
  int nResult;
  std::vector<std::string> boxes;
  std::vector<std::string> reports;
  std::vector<std::string> effects;
  int nCloses;  // WM_CLOSE posted
};

std::string Nested(int nDepth, const std::string& inner) {
  const std::size_t n = static_cast<std::size_t>(nDepth);
  return std::string(n, '(') + inner + std::string(n, ')');
}

TEST_F(CodeTest, CodesChangeTheStateAsWritten) {
  const std::vector<Case> cases = {
      // Precedence, left to right within one, truncating division.
      {"v1 = 3 + 4 * 2", {}, {{"v1", 11}}},
      {"v1 = 10 - 3 - 2", {}, {{"v1", 5}}},
      {"v1 = 7 / 2", {}, {{"v1", 3}}},
      {"v1 = -7 % 3", {}, {{"v1", -1}}},
      {"v1 = 2 * 3 + 8 / 4 % 3 - 1", {}, {{"v1", 7}}},
      {"v1 = (2 + 3) * 4", {}, {{"v1", 20}}},
      {"v1 = ((1 + 1) * (2 + 1)) - (4)", {}, {{"v1", 2}}},
      {"v1 = v1 + 1", {{"v1", 41}}, {{"v1", 42}}},
      {"C3 = C3 + 1", {{"C3", 9}}, {{"C3", 10}}},
      {"S254 = S254 - C0", {{"S254", 5}, {"C0", 7}}, {{"S254", -2}}},
      {"v1 = 5 v2 = 6", {}, {{"v1", 5}, {"v2", 6}}},
      // An assignment is limited to its left side's range; the right side reads the value the word
      // had when the text was split.
      {"v1 = 5000000", {}, {{"v1", 999999}}},
      {"v1 = 1 v2 = v1", {{"v1", 8}}, {{"v1", 1}, {"v2", 8}}},
      {"hp = 99999999", {{"mhp", 50}, {"hp", 20}}, {{"hp", 50}}, 1, {}, {}, {"hp+30"}},
      {"hp = hp - 5 sp = 3", {}, {{"hp", 95}, {"sp", 3}}, 1, {}, {}, {"hp-5", "sp-47"}},
      {"mhp = 40", {{"hp", 0}}, {{"mhp", 40}, {"hp", 1}}, 1, {}, {}, {"hp+1"}},
      {"mhp = 40", {}, {{"mhp", 40}, {"hp", 40}}, 1, {}, {}, {"hp-60"}},
      {"mhp = 0", {}, {{"mhp", 1}, {"hp", 1}}, 1, {}, {}, {"hp-99"}},
      {"msp = 5", {{"sp", 0}}, {{"msp", 5}, {"sp", 1}}, 1, {}, {}, {"sp+1"}},
      {"tg.msp = 9", {}, {{"tg.msp", 9}, {"tg.sp", 9}}},
      {"cid = 150 z = -1 mark = 500 imp = -30 impd = 21 stop = 201 def = -5 power = -1000000 getsc = 1000000",
       {},
       {{"cid", 99}, {"z", 0}, {"mark", 119}, {"imp", -20}, {"impd", 20}, {"stop", 200}, {"def", 0},
        {"power", -999999}, {"getsc", 999999}}},
      // The target and player 0; a death of another character asks for the HP test.
      {"tg.hp = 0", {}, {{"tg.hp", 0}, {"checkhp", 1}}},
      {"hp = 0", {}, {{"hp", 0}, {"checkhp", 0}}, 1, {}, {}, {"hp-100"}},
      {"pl.v8 = tg.v2 + my.v3", {{"tg.v2", 4}, {"v3", 5}}, {{"pl.v8", 9}}},
      {"pl.hp = 7", {}, {{"pl.hp", 7}, {"checkhp", 0}}},
      // The sight: recomputed for the player side only.
      {"sight = 45", {{"faction", 0}}, {{"sight", 40}, {"pixels", 640}}, 1, {}, {}, {"sight"}},
      {"sight = 3", {}, {{"sight", 3}, {"pixels", 0}}},
      {"pl.sight = 2", {}, {{"pl.sight", 2}, {"pl.pixels", 32}}, 1, {}, {}, {"sight player"}},
      // System values.
      {"sys.time = sys.time + 2000", {}, {{"time", 999}}},
      {"v1 = sys.time", {{"nolimit", 1}, {"time", 999}}, {{"v1", 999}}},
      {"sys.scrlx = -900 sys.scrly = 25", {}, {{"scrlx", -480}, {"scrly", 25}}, 1, {}, {},
       {"speed x 1 -480", "speed y 0 25"}},
      {"sys.score = sys.score - 1", {{"score", 10}}, {{"score", 9}}},
      {"sys.life = 200", {}, {{"life", 99}}},
      {"sys.life = 5 v1 = sys.life + 1", {{"life", cProgressData::kUnlimitedLives}},
       {{"life", cProgressData::kUnlimitedLives}, {"v1", 1}}},
      {"life = 1", {}, {{"life", 1}}},
      // Words that are no names read as numbers.
      {"v1 =(2)", {{"v1", 6}}, {{"v1", 6}}},
      {"v1=5", {{"v1", 6}}, {{"v1", 6}}},
      {"v1 = 12abc + 3", {}, {{"v1", 15}}},
      {"v1 = foo(1) + bar(2,3)", {}, {{"v1", 0}}},
      {"v1 = v0 + v9 + 2 v0 = 5 v9 = 6", {{"v0", 3}}, {{"v1", 2}, {"v0", 3}}},
      // Byte members read signed.
      {"v1 = cid v2 = z", {{"cid", 200}, {"z", 255}}, {{"v1", -56}, {"v2", -1}}},
      // An operator as an operand is 0 with no target; an empty word makes no token.
      {"v1 = 5 + + 2", {}, {{"v1", 5}}},
      {"v1 = = 3", {{"v1", 6}}, {{"v1", 0}}},
      {"v1 = * 3", {{"v1", 6}}, {{"v1", 6}}},
      {"v1  =   3 ", {}, {{"v1", 3}}},
      // A prefix that is not one: an error when it comes first, dropped after an operand.
      {"xx.hp = 1", {{"hp", 9}}, {{"hp", 9}}, 0, {"オブジェクト \"xx.\" が認識できません！"}},
      {". = 1", {}, {}, 0, {"オブジェクト \".\" が認識できません！"}},
      {"v1 = xx.hp", {{"hp", 9}}, {{"v1", 9}}},
      {"v1 = 3 + xx.yy.hp", {}, {{"v1", 0}}, 0, {"オブジェクト \"yy.\" が認識できません！"}},
      // No target: the prefix "tg" stops silently.
      {"v1 = 4 tg.v1 = 5", {{"notarget", 1}}, {{"v1", 0}}, 0},
      // Division by zero: the box names the flat text; a group counts 0 and the run still assigns.
      {"v1 = 5 / 0", {{"v1", 6}}, {{"v1", 6}}, 0, {"0除算が行われました！(v1 = 5 / 0)"}},
      {"v1 = 5 % 0", {{"v1", 6}}, {{"v1", 6}}, 0, {"0除算が行われました！(v1 = 5 % 0)"}},
      {"v1 = (5 / 0)", {{"v1", 6}}, {{"v1", 0}}, 0, {"0除算が行われました！(5 / 0)"}},
      {"hp = 1 v1 = (5 / 0)", {}, {{"hp", 1}}, 0, {"0除算が行われました！(5 / 0)"}},
      {"v1 = ((5 / 0) + 3) * 2", {}, {{"v1", 6}}, 0, {"0除算が行われました！(5 / 0)"}},
      {"v1 = (2", {{"v1", 6}}, {{"v1", 6}}, 0, {"\")\"が見つかりません！"}},
      {"v1 = foo(2", {{"v1", 6}}, {{"v1", 6}}, 0, {"\")\"が見つかりません！"}},
      // Arithmetic wraps to 32 bits; INT_MIN / -1 is INT_MIN, % -1 is 0; numbers are clamped.
      {"v1 = 2147483647 + 2147483647 + 5", {}, {{"v1", 3}}},
      {"v1 = 65536 * 65536 + 7", {}, {{"v1", 7}}},
      {"v1 = -2147483648 / -1 / 1000000", {}, {{"v1", -2147}}},
      {"v1 = -2147483648 % -1 + 7", {}, {{"v1", 7}}},
      {"v1 = 99999999999 / 10000 v2 = -99999999999 / 10000", {}, {{"v1", 214748}, {"v2", -214748}}},
      // An operator at either end is a code error.
      {"v1 = 3 +", {{"v1", 6}}, {{"v1", 6}}, 0, {"演算子 + の前後に値がありません！(v1 = 3 +)"}},
      {"* 2", {}, {}, 0, {"演算子 * の前後に値がありません！(* 2)"}},
      {"= 5", {}, {}, 0, {"演算子 = の前後に値がありません！(= 5)"}},
      {"v1 = (-)", {{"v1", 6}}, {{"v1", 0}}, 0, {"演算子 - の前後に値がありません！(-)"}},
      // No target to store into: nothing stored. sys members read 0 and store nothing.
      {"3 = 4", {}, {}},
      {"v1 = v2 = 3", {{"v2", 8}}, {{"v1", 8}, {"v2", 8}}},
      {"sys.hp = 5 v1 = sys.v1 + sys.mhp + 1", {{"hp", 9}}, {{"hp", 9}, {"v1", 1}}},
      // A zero byte ends the text; other control bytes belong to words.
      {std::string("v1 = 4\0 + 5", 11), {}, {{"v1", 4}}},
      {"v1\r\n= 3", {{"v1", 6}}, {{"v1", 6}}},
      {"v1 = 3\t+ 1", {}, {{"v1", 3}}},
      // A bad variable index is the checked array's: reported, the close posted, entry 0 used.
      {"C300 = 5", {}, {{"C0", 5}}, 1, {}, {"err V[300] ( 256 , 4 )"}, {}, 1},
      {"S-1 = 2", {}, {{"S0", 2}}, 1, {}, {"err V[-1] ( 255 , 4 )"}, {}, 1},
      {"v1 = C99999999999", {{"C0", 4}}, {{"v1", 4}}, 1, {}, {"err V[2147483647] ( 256 , 4 )"}, {}, 1},
      // Texts are carried whole; a box is cut at 1023 bytes.
      {std::string(6000, ' ') + "v1 = 3", {}, {{"v1", 3}}},
      {"v1 = 5 / 0" + std::string(2000, ' '), {}, {}, 0,
       {("0除算が行われました！(v1 = 5 / 0" + std::string(2000, ' ') + ")").substr(0, 1023)}},
      // Groups nest up to 256 deep.
      {"v1 = " + Nested(256, "7"), {}, {{"v1", 7}}},
      {"v1 = " + Nested(257, "7"), {{"v1", 6}}, {{"v1", 0}}, 0, {"括弧の入れ子が深すぎます！"}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code: " + c.code);
    ResetState();
    cRecordingBoxService caseBoxes;
    const cScopedBoxService scoped(caseBoxes);
    for (const auto& [name, value] : c.before) FieldOf(name).set(value);
    EXPECT_EQ(EvalCode(c.code, &self), c.nResult);
    for (const auto& [name, value] : c.after) EXPECT_EQ(FieldOf(name).get(), value) << name;
    EXPECT_EQ(Texts(caseBoxes.Boxes()), c.boxes);
    EXPECT_EQ(ReportLines(), c.reports);
    EXPECT_EQ(effects.calls, c.effects);
    EXPECT_EQ(TakePosted(plat::WM_CLOSE), c.nCloses);
    EXPECT_EQ(g_bCodeError, c.nResult == 0 ? 1 : 0);
  }
}

// Without a recorder the effects act on the stage: the axis scrolls, the gauge runs, the darkness
// follows player 0's new sight.
TEST_F(CodeTest, DefaultEffectsActOnTheStage) {
  SetCodeEffects(nullptr);
  g_StageData.m_nScrollModeY = 1;
  EXPECT_EQ(EvalCode("hp = hp - 50 sys.scrly = 30 sys.scrlx = 0 pl.sight = 2", &self), 1);
  EXPECT_EQ(self.m_HPGauge.nFrames, 120);
  EXPECT_EQ(f.m_Scene.m_AxisY.m_dSpeed, 30 * 0.1 / g_StageData.m_dSubSteps);
  EXPECT_EQ(f.m_Scene.m_AxisY.m_bAuto, 1);
  EXPECT_EQ(f.m_Scene.m_AxisX.m_dSpeed, 0);
  EXPECT_EQ(player.m_nSight, 32);
  EXPECT_EQ(target.m_HPGauge.nFrames, 0);
}

// The two stages of the evaluation on their own: the groups reduced first, then a flat text by
// precedence.
TEST_F(CodeTest, GroupsAndFlatTextsHaveTheirValues) {
  g_bCodeError = 0;
  self.m_Vars.At(1) = 5;
  EXPECT_EQ(ReduceParens("(2 + 3) * (v1 - 1)", &self), 20);
  EXPECT_EQ(EvalFlat("3 + 4 * 2 - 6 / 3", &self), 9);
  EXPECT_EQ(g_bCodeError, 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// rand(a,b) takes one number of the generator; the range is taken in 64 bits.
TEST_F(CodeTest, RandTakesOneNumberInItsRange) {
  const auto first = [](unsigned seed) {
    const std::uint32_t state = seed * 214013u + 2531011u;
    return static_cast<std::int64_t>((state >> 16) & 0x7FFF);
  };
  struct RandCase {
    std::string code;
    std::int64_t (*expected)(std::int64_t r);
  };
  const RandCase cases[] = {
      {"v2 = rand(1,6)", [](std::int64_t r) { return r % 6 + 1; }},
      {"v2 = rand(6,1)", [](std::int64_t r) { return r % 6 + 1; }},
      {"v2 = rand(-3, -3)", [](std::int64_t) -> std::int64_t { return -3; }},
      {"v2 = rand((2 * 5),,20)", [](std::int64_t r) { return r % 11 + 10; }},
      {"v2 = rand(-2147483648,2147483647) / 1000000", [](std::int64_t r) { return (r - 2147483648) / 1000000; }},
  };
  for (const RandCase& c : cases) {
    SCOPED_TRACE(c.code);
    for (unsigned seed : {1u, 77u, 12345u}) {
      plat::srand(seed);
      EXPECT_EQ(EvalCode(c.code, &self), 1);
      EXPECT_EQ(self.m_Vars.At(2), static_cast<int>(c.expected(first(seed))));
      EXPECT_EQ(plat::GetRandState(), seed * 214013u + 2531011u);
    }
  }
  // A wrong argument count is an error of the whole level; the arguments were computed.
  plat::srand(5);
  self.m_Vars.At(2) = 9;
  EXPECT_EQ(EvalCode("v2 = rand(1,2,rand(3,4))", &self), 0);
  EXPECT_EQ(self.m_Vars.At(2), 9);
  EXPECT_EQ(plat::GetRandState(), 5u * 214013u + 2531011u);
  EXPECT_EQ(EvalCode("v2 = rand(1)", &self), 0);
  EXPECT_EQ(Texts(boxes.Boxes()),
            (std::vector<std::string>{"関数 rand の引数が不正です！", "関数 rand の引数が不正です！"}));
  // Only a word that is exactly the name calls it.
  plat::srand(5);
  EXPECT_EQ(EvalCode("v2 = my.rand(1,2) + xrand(1,2) + (1)rand(1,2)", &self), 1);
  EXPECT_EQ(self.m_Vars.At(2), 1);
  EXPECT_EQ(plat::GetRandState(), 5u);
}

// Parentheses and rand arguments share the nesting limit.
TEST_F(CodeTest, RandArgumentsCountTowardTheNestingLimit) {
  std::string code = "v1 = ";
  std::string close;
  for (int i = 0; i < 256; ++i) {
    code += "rand(1,";
    close += ")";
  }
  self.m_Vars.At(1) = 6;
  EXPECT_EQ(EvalCode(code + "1" + close, &self), 1);
  EXPECT_EQ(self.m_Vars.At(1), 1);
  EXPECT_EQ(EvalCode(code + "(1)" + close, &self), 0);
  EXPECT_EQ(Texts(boxes.Boxes()), std::vector<std::string>{"括弧の入れ子が深すぎます！"});
}

// ---- The command: one box from a start of the command to the next.

class CodeCommandTest : public flowtest::FlowTest {};

TEST_F(CodeCommandTest, OneBoxPerStartOfTheCommand) {
  cChara& chara = AddChara();
  chara.m_Vars.assign(kCharaVarCount, 0);
  const flowtest::Cmd code = flowtest::Cmd(CMD_CODE).time(10).text("v1 = v1 + 1 v2 = (1 / 0) + (2 / 0)");
  cArray<cFlowRun>& flows = GiveFlows(chara, {flowtest::Flow(FLOW_TRIGGER_NONE).cmds({code})});
  StartFlow(chara);
  Steps(chara, 3);
  EXPECT_EQ(chara.m_Vars.At(1), 3);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(g_bCodeError, 1);
  // A reset of the command state (its next run) and a start of its flow each allow one more.
  flows.At(0).m_Commands.At(0).Reset();
  EXPECT_EQ(StepKind(chara, flows.At(0).m_Commands.At(0)), 0);
  EXPECT_EQ(StepKind(chara, flows.At(0).m_Commands.At(0)), 0);
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  StartFlow(chara);
  EXPECT_EQ(StepKind(chara, flows.At(0).m_Commands.At(0)), 0);
  EXPECT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_EQ(Texts(boxes.Boxes()), std::vector<std::string>(3, "0除算が行われました！(1 / 0)"));
}

TEST_F(CodeCommandTest, ItemListRunsShowOneBoxEach) {
  cPlayer& hero = AddPlayer();
  hero.m_Vars.assign(kCharaVarCount, 0);
  cArray<cCommandData> list;
  const int nItemKind = static_cast<int>(CMD_CODE) - static_cast<int>(ITEMCMD_FULL_OFFSET);
  const cCommandData command = flowtest::Cmd(nItemKind).set(1).text("v4 = v4 + 2 v1 = (1 / 0) + (2 / 0)").data();
  list.push_back(command);
  EXPECT_EQ(hero.RunItemCommands(list), 0);
  EXPECT_EQ(hero.RunItemCommands(list), 0);
  EXPECT_EQ(hero.m_Vars.At(4), 4);
  EXPECT_EQ(Texts(boxes.Boxes()), std::vector<std::string>(2, "0除算が行われました！(1 / 0)"));
}

// ---- Hostile texts end, each with at most one box per command start.

TEST_F(CodeTest, HostileTextsEnd) {
  const std::size_t kMega = 1 << 20;
  std::vector<std::string> texts = {
      std::string(kMega, '('),
      std::string(kMega, ')'),
      std::string(kMega, '.'),
      std::string(kMega, ' '),
      std::string(kMega, '9'),
      Nested(static_cast<int>(kMega / 2), "1"),
      std::string("v1 = 1\0(((", 10),
  };
  std::string repeated;
  while (repeated.size() < kMega) repeated += "v1 = v1 + rand(1,(2 * 3)) * tg.hp - C7 / 3 ";
  texts.push_back(repeated);
  std::string calls;
  while (calls.size() < kMega) calls += "a()(b)rand(1,2)x(";
  texts.push_back(calls + std::string(kMega / 16, ')'));
  std::string ends;
  while (ends.size() < kMega) ends += "1 * ";
  texts.push_back(ends);
  std::string lines;
  while (lines.size() < kMega) lines += "v1 = 1\r\nv2 = (2)\n";
  texts.push_back(lines);
  std::mt19937 gen(12345);
  static const char kAlphabet[] = "()., =+-*/%0123456789vChptgrands\r\n\t\0\x81\x82\xff";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int n = 0; n < 20; ++n) {
    std::string s;
    for (std::size_t i = 0; i < 4096; ++i) s += alphabet[gen() % alphabet.size()];
    texts.push_back(s);
  }
  cCommandData command;
  command.m_nKind = static_cast<signed char>(CMD_CODE);
  for (const std::string& text : texts) {
    ResetState();
    cRecordingBoxService caseBoxes;
    const cScopedBoxService scoped(caseBoxes);
    command.m_strText = text;
    const int nResult = CmdRunCode(&self, command);
    EXPECT_TRUE(nResult == 0 || nResult == 1);
    EXPECT_LE(caseBoxes.Boxes().size(), 1u);
  }
}

}  // namespace
