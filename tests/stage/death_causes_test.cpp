// The player's deaths in the play frame, one small stage per cause: each writes its own trace line
// (a crush with the contact flags first), requests sound 8, leaves the player dying and the frame
// undrawn. A crush grace suspends the crush deaths only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "stage/generated_stage.h"
#include "stage/scene_test_support.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::StageFixture;

// Map cells: 32 px each, so column c covers x 32c..32c+31 and row r covers y 32r..32r+31. The stage
// is 40 x 30 cells: the stage bottom is at y 1280; the views are 640 x 480; N = 1, gravity 0.4.
struct MapCell {
  int nColumn, nRow;
  char kind;  // '#' hit, 'x' deadly to the player
};

struct Box {
  double x, y;
  int w, h;
};

// A solid character without gravity that moves by its added speeds in the solid pass.
struct Solid {
  Box box;
  double dAddX, dAddY;
};

struct DeathRow {
  const char* szName;
  std::vector<std::string> trace;  // the frame's trace lines
  std::vector<MapCell> cells;
  Box player;
  double dVY;            // the player's vertical speed before gravity
  double dAddX;          // its walking speed
  double dViewY;         // the y view before the axis step (0: the view follows the player)
  double dScrollY;       // vertical auto-scroll per sub-step (0: none)
  std::vector<Solid> solids;
  bool bCrush;           // a crush death: suspended by a crush grace
  bool bRestored;        // the crush test put the player back where the sub-step found it
};

const std::vector<DeathRow>& DeathRows() {
  static const std::vector<DeathRow> rows = {
      // Walking right into a deadly column: the right edge reaches x 672 (column 21).
      {"walk into a deadly cell", {"Dead 1"}, {{21, 18, 'x'}, {21, 19, 'x'}}, {655, 600, 16, 24}, 0, 3, 0, 0, {},
       false, false},
      // Falling through the stage's bottom at y 1280.
      {"fall out of the stage", {"Dead 2"}, {}, {640, 1255, 16, 24}, 3, 0, 0, 0, {}, false, false},
      // The view rises to y 600: the 32-px cell at y 1048 reaches the screen's bottom row.
      {"below the scrolling screen", {"Dead 3"}, {}, {640, 1047, 16, 24}, 1, 0, 601, -1, {}, false, false},
      // Falling from y 615 onto the deadly row 20 at y 640.
      {"land on a deadly cell", {"Dead 4"}, {{20, 20, 'x'}}, {640, 615, 16, 24}, 2, 0, 0, 0, {}, false, false},
      // Rising into the ceiling row 30 (y 960..991) in a view at y 544: the bump pushes the player
      // down to y 992, whose cell ends on the screen's bottom row.
      {"ceiling bump below the screen", {"Dead 5"}, {{20, 30, '#'}}, {640, 994, 16, 24}, -4, 0, 545, -1, {},
       false, false},
      // The view descends to y 620: its top edge pushes the player down into the floor row 20 and
      // the landing pushes it back up.
      {"screen top against a floor",
       {"Player[P1].LRUD = 0,0,1,1", "Dead SP"},
       {{20, 20, '#'}},
       {640, 610, 16, 24},
       0, 0, 618, 2, {}, true, true},
      // A solid character coming down on the player's head while another rises under its feet.
      {"between two solid characters", {"Dead 6"}, {}, {640, 600, 16, 24}, 0, 0, 0, 0,
       {{{632, 570, 40, 32}, 0, 1}, {{632, 621, 40, 32}, 0, -1}}, true, false},
      // A solid character pushes the player from the left into the deadly column 21.
      {"pushed into a deadly side", {"Dead 7"}, {{21, 18, 'x'}, {21, 19, 'x'}}, {650, 600, 20, 24}, 0, 0, 0, 0,
       {{{618, 590, 32, 40}, 6, 0}}, true, false},
      // A solid character pushes the player down into the deadly row 20.
      {"pushed onto a deadly floor", {"Dead 8"}, {{20, 20, 'x'}}, {640, 600, 16, 24}, 0, 0, 0, 0,
       {{{632, 585, 32, 32}, 0, 6}}, true, false},
      // A solid character pushes the player from the left into a wall: the wall pushes back.
      {"pushed against a wall",
       {"Player[P1].LRUD = 1,1,0,0", "Dead 9"},
       {{21, 18, '#'}, {21, 19, '#'}},
       {650, 600, 20, 24},
       0, 0, 0, 0,
       {{{618, 590, 32, 40}, 6, 0}},
       true, true},
  };
  return rows;
}

class DeathCauseTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    stagetest::UseDefaultDatabase();
    g_KeyInput.assign(1, cKeyInput{});
    g_nTitleChoice = 0;
    g_SystemData.m_bRecordReplay = 0;
    g_SystemData.m_bKeepDefeatedChara = 0;
    TraceOn();
  }
  void TearDown() override {
    f.reset();
    LogFixture::TearDown();
  }

  // The row's stage with the player (and its crush grace) ready for a frame of play.
  cPlayer& Build(const DeathRow& row, int nCrushGrace) {
    f.reset();
    f = std::make_unique<StageFixture>();
    for (const MapCell& cell : row.cells) {
      f->Cell(cell.nColumn, cell.nRow).m_nHitKind = cell.kind == '#' ? BLOCK_HIT_SOLID : BLOCK_HIT_DEADLY;
    }
    for (const Solid& s : row.solids) {
      cChara& chara = f->AddChara(s.box.x, s.box.y, s.box.w, s.box.h);
      chara.m_Data.m_bBlockChara = 1;
      chara.m_bNoGravity = 1;
      chara.m_dAddX = s.dAddX;
      chara.m_dAddY = s.dAddY;
      chara.m_bActive = 1;
      chara.m_bSkipScreenX = chara.m_bSkipScreenY = 1;
    }
    cPlayer& player = f->AddPlayer(row.player.x, row.player.y, row.player.w, row.player.h);
    player.m_dVY = row.dVY;
    player.m_dAddX = row.dAddX;
    player.m_nCrushGrace = nCrushGrace;
    if (row.dScrollY != 0) {
      f->m_Scene.m_AxisY.m_dPos = row.dViewY;
      f->m_Scene.m_AxisY.m_dSpeed = row.dScrollY;
      f->m_Scene.m_AxisY.m_bAuto = 1;
    }
    f->m_Scene.m_nState = STAGE_PLAY;
    return player;
  }

  // The frame's trace lines (the trace log is emptied for the next row).
  std::vector<std::string> TakeTrace() {
    const std::vector<std::string> lines = logtest::SplitLines(TraceText());
    temp.WriteFile("ZI_Radi.txt", "");
    return lines;
  }
  std::vector<std::string> Calls(const std::string& word) const {
    std::vector<std::string> lines;
    for (const std::string& line : f->m_Log) {
      if (line.compare(0, word.size() + 1, word + " ") == 0) lines.push_back(line);
    }
    return lines;
  }

  stagetest::SavedGlobals saved;
  std::unique_ptr<StageFixture> f;
};

TEST_F(DeathCauseTest, EachCauseWritesItsLineAndEndsTheFrameUndrawn) {
  for (const DeathRow& row : DeathRows()) {
    SCOPED_TRACE(row.szName);
    cPlayer& player = Build(row, 0);
    f->m_Scene.StatePlay();
    EXPECT_EQ(TakeTrace(), row.trace);
    EXPECT_EQ(Calls("sound"), std::vector<std::string>{"sound 0 8"});
    EXPECT_EQ(player.m_bDying, 1);
    EXPECT_TRUE(Calls("draw").empty());
    EXPECT_EQ(f->m_Scene.m_nState, STAGE_PLAY);
    EXPECT_EQ(f->m_Scene.m_nSubStepTotal, 1);
    if (row.bRestored) {
      EXPECT_EQ(player.m_dX, row.player.x);
      EXPECT_EQ(player.m_dY, row.player.y);
    }
  }
}

// A positive crush grace (counted down by the player's update) suspends the crush deaths: the
// frame goes on and is drawn. The block, fall and screen deaths do not wait for it.
TEST_F(DeathCauseTest, CrushGraceSuspendsOnlyTheCrushDeaths) {
  for (const DeathRow& row : DeathRows()) {
    SCOPED_TRACE(row.szName);
    cPlayer& player = Build(row, 2);
    f->m_Scene.StatePlay();
    if (row.bCrush) {
      EXPECT_EQ(player.m_nCrushGrace, 1);
      EXPECT_TRUE(TakeTrace().empty());
      EXPECT_TRUE(Calls("sound").empty());
      EXPECT_EQ(player.m_bDying, 0);
      EXPECT_EQ(Calls("draw"), std::vector<std::string>{"draw 0 1"});
    } else {
      EXPECT_EQ(TakeTrace(), row.trace);
      EXPECT_EQ(player.m_bDying, 1);
      EXPECT_TRUE(Calls("draw").empty());
    }
  }
}

}  // namespace
