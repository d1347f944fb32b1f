/*
 * Checks block collision on a stage map of 32-pixel cells: building the map, the probes that
 * choose one cell from several, and the side, floor, ceiling, screen-edge and place tests that act
 * on the choice. A typical test makes a fresh fixture, places a character by pixel, sets hit kinds
 * in the global g_BlockMap and calls one scene method. It then checks the return value, the
 * corrected position and flags, and sometimes the order of triggers in m_Log. The movement tests
 * return 0 when the object carries on, pushed out or not, and 2 when it dies. Because the map and
 * the installed queries are shared state, a scene must be set up again before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/stage_data.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::SetBox;
using stagetest::StageFixture;

// Every cell reads its conditions as holding (or not).
class FixedQueries : public cStageQueries {
 public:
  // Installing from the constructor makes the object's lifetime the period in which its answer
  // counts. The destructor installs nullptr and not the previous queries, so two of these must not
  // be nested: the inner one would leave the outer one uninstalled.
  explicit FixedQueries(bool bHold) : m_bHold(bHold) { StageQueries().Install(this); }
  ~FixedQueries() override { StageQueries().Install(nullptr); }
  // A copy would install nothing, yet its destructor would still remove the original's
  // installation.
  FixedQueries(const FixedQueries&) = delete;
  FixedQueries& operator=(const FixedQueries&) = delete;
  // The cell is ignored, so a test decides only whether conditions hold, not which condition is
  // evaluated.
  bool CheckBlockConditions(cBlockCell& /*cell*/) override { return m_bHold; }

 private:
  bool m_bHold;
};

// Builds the expected log in firing order, because callers compare whole vectors: serial 4 with
// {9, 10} gives "trigger 4 9", then "trigger 4 10". An extra, absent or swapped trigger therefore
// fails the comparison.
std::vector<std::string> Triggers(int nSerial, const std::vector<int>& numbers) {
  std::vector<std::string> lines;
  for (int n : numbers) lines.push_back("trigger " + std::to_string(nSerial) + " " + std::to_string(n));
  return lines;
}

// ---- The map.

TEST(BlockMap, BuildSizesByPitchAndPlacesBlocksAtTheirCells) {
  struct Case {
    int nWidth, nHeight, nPitch, nShift;
  };
  // The pitch is the width plus 20 border columns, rounded up to a power of two so that a row can
  // be reached by shifting. Width 1 needs 21 and gets 32, width 12 needs exactly 32, and width 13
  // needs 33 and gets 64. The heights are all above 1, so blocks a and b land in different cells
  // even when the stage is one column wide.
  for (const Case& c : {Case{1, 3, 32, 5}, Case{12, 2, 32, 5}, Case{13, 4, 64, 6}}) {
    SCOPED_TRACE(c.nWidth);
    StageFixture f;
    cStageData stage;
    stage.m_nWidth = c.nWidth;
    stage.m_nHeight = c.nHeight;
    // Each block is filled in completely before the next emplace_back, since growing a vector can
    // invalidate references to its elements.
    cBlockData& a = stage.m_vBlocks.emplace_back();
    a.m_nX = 0;
    a.m_nY = 0;
    a.m_nGraphicNumber = 7;
    a.m_nHitKind = BLOCK_HIT_DEADLY;
    a.m_bFixed = 1;
    a.m_nPassTeam = 3;
    cBlockData& b = stage.m_vBlocks.emplace_back();
    b.m_nX = static_cast<short>(c.nWidth - 1);
    b.m_nY = static_cast<short>(c.nHeight - 1);
    b.m_nGraphicNumber = 9;
    b.m_nHitKind = BLOCK_HIT_SOLID;
    ASSERT_EQ(f.m_Scene.SetUpAxes(stage), 1);
    f.m_Scene.BuildBlockMap(stage);

    EXPECT_EQ(f.m_Scene.m_AxisX.m_nPitch, c.nPitch);
    EXPECT_EQ(f.m_Scene.m_AxisX.m_nShift, c.nShift);
    // Rows get the same border of 20 but no rounding: for 13 x 4 the map holds 64 * 24 = 1536
    // cells.
    ASSERT_EQ(g_BlockMap.size(), static_cast<std::size_t>(c.nPitch * (c.nHeight + 20)));
    // Stage cell (0, 0) sits 10 columns and 10 rows into the map, which is index 330 with shift 5
    // and 650 with shift 6.
    const cBlockCell& cellA = g_BlockMap.At((10 << c.nShift) + 10);
    EXPECT_EQ(cellA.m_nGraphicNumber, 7);
    EXPECT_EQ(cellA.m_nHitKind, BLOCK_HIT_DEADLY);
    EXPECT_EQ(cellA.m_bFixed, 1);
    EXPECT_EQ(cellA.m_nPassTeam, 3);
    // The far corner of the 13 x 4 stage is (12, 3), so its index is (13 << 6) + 22 = 854. A wrong
    // shift or a forgotten border would put it elsewhere.
    const int nB = ((c.nHeight - 1 + 10) << c.nShift) + c.nWidth - 1 + 10;
    EXPECT_EQ(g_BlockMap.At(nB).m_nGraphicNumber, 9);
    EXPECT_EQ(g_BlockMap.At(nB).m_nHitKind, BLOCK_HIT_SOLID);
    int nPlaced = 0;
    for (const cBlockCell& cell : g_BlockMap) {
      if (cell.m_nHitKind != BLOCK_HIT_NONE || cell.m_nGraphicNumber != 0 || cell.m_bFixed != 0) ++nPlaced;
    }
    EXPECT_EQ(nPlaced, 2);  // every other cell is empty, unfixed and shows nothing
  }
}

// Building twice on one scene shows that the second build starts from empty cells and doesn't
// merely write the new blocks over the old ones. Stage cell (2, 2) is map cell (12, 12) once the
// border of 10 is added.
TEST(BlockMap, RebuildEmptiesTheOldBlocks) {
  StageFixture f;
  cStageData stage;
  stage.m_nWidth = 5;
  stage.m_nHeight = 5;
  cBlockData& block = stage.m_vBlocks.emplace_back();
  block.m_nX = 2;
  block.m_nY = 2;
  block.m_nGraphicNumber = 1;
  ASSERT_EQ(f.m_Scene.SetUpAxes(stage), 1);
  f.m_Scene.BuildBlockMap(stage);
  stage.m_vBlocks.clear();
  ASSERT_EQ(f.m_Scene.SetUpAxes(stage), 1);
  f.m_Scene.BuildBlockMap(stage);
  EXPECT_EQ(g_BlockMap.At(f.m_Scene.BlockIndex(12, 12)).m_nHitKind, BLOCK_HIT_NONE);
  EXPECT_EQ(g_BlockMap.At(f.m_Scene.BlockIndex(12, 12)).m_nGraphicNumber, 0);
}

TEST(BlockMap, PlacementsOutsideTheMapLeaveCellZeroEmpty) {
  StageFixture f;
  cStageData stage;
  stage.m_nWidth = 5;
  stage.m_nHeight = 5;
  // The map has 5 + 20 = 25 rows, and the border moves these placements to rows -20, 35 and 32010,
  // all outside it. The values cover a negative index, one a little past the end and one near the
  // limit of short. The blocks must be dropped, neither wrapped into another row nor collected in
  // cell 0.
  for (short y : {short{-30}, short{25}, short{32000}}) {
    cBlockData& block = stage.m_vBlocks.emplace_back();
    block.m_nX = 0;
    block.m_nY = y;
    block.m_nGraphicNumber = 4;
  }
  ASSERT_EQ(f.m_Scene.SetUpAxes(stage), 1);
  f.m_Scene.BuildBlockMap(stage);
  EXPECT_EQ(g_BlockMap.At(0).m_nHitKind, BLOCK_HIT_NONE);
  EXPECT_EQ(g_BlockMap.At(0).m_nGraphicNumber, 0);
  for (const cBlockCell& cell : g_BlockMap) EXPECT_EQ(cell.m_nGraphicNumber, 0);
}

// ---- Probes.

// A character whose hit box starts at (392, 392), 32 x 32 at size factor 1. Its samples fall in
// map columns (rows) 12, 13 and, with a third sample, 14.
cChara& ProbeObject(StageFixture& f, int nSizeFactor) {
  // The hit box grows with the factor but the base size stays 32, so factor 2 gives a 64-pixel box
  // with more samples along it. Factors below 2 all give the 32-pixel box.
  const int nSize = nSizeFactor >= 2 ? 32 * nSizeFactor : 32;
  cChara& chara = f.AddChara(392, 392, nSize, nSize);
  chara.m_nBaseHitW = chara.m_nBaseHitH = 32;
  chara.m_Data.m_nSizeFactor = static_cast<signed char>(nSizeFactor);
  return chara;
}

// With a 32-pixel edge the samples are 392 and 423, in cells 12 and 13, so a block in cell 14 goes
// unseen. Factor 2 adds a sample at 454, which is in cell 14. A probe that finds no block still
// returns a valid index, here that of cell 12, so callers have to look at the cell's hit kind and
// can't treat the index as a hit.
TEST(BlockProbe, EdgeSamplesBySizeFactorBelowOneCountingAsOne) {
  struct Case {
    int nSizeFactor;
    int nBlockAt;  // column (row) of the only block, 12 + k for sample k
    bool bFound;
  };
  const Case cases[] = {
      {-1, 13, true}, {0, 13, true}, {1, 13, true}, {2, 13, true},
      {-1, 14, false}, {0, 14, false}, {1, 14, false}, {2, 14, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.nSizeFactor << " block " << c.nBlockAt);
    {  // vertical edge at x = 400 (column 12)
      StageFixture f;
      cChara& obj = ProbeObject(f, c.nSizeFactor);
      f.Cell(12, c.nBlockAt).m_nHitKind = BLOCK_HIT_SOLID;
      const int nIndex = f.m_Scene.ProbeBlockEdge(obj, 400, 392, 400, 392 + obj.m_nHitH - 1);
      EXPECT_EQ(nIndex, c.bFound ? f.m_Scene.BlockIndex(12, c.nBlockAt) : f.m_Scene.BlockIndex(12, 12));
    }
    {  // horizontal edge at y = 400 (row 12)
      StageFixture f;
      cChara& obj = ProbeObject(f, c.nSizeFactor);
      f.Cell(c.nBlockAt, 12).m_nHitKind = BLOCK_HIT_SOLID;
      const int nIndex = f.m_Scene.ProbeBlockEdge(obj, 392, 400, 392 + obj.m_nHitW - 1, 400);
      EXPECT_EQ(nIndex, c.bFound ? f.m_Scene.BlockIndex(c.nBlockAt, 12) : f.m_Scene.BlockIndex(12, 12));
    }
  }
}

// The higher hit kind wins first, whatever the direction. Only among equals does direction matter:
// a vertical edge keeps the first sample from the top, a horizontal one takes the sample nearest
// its middle. With kinds {1, 0, 1} the outer samples 392 and 454 are both 31 pixels from 423, so
// the left one stays.
TEST(BlockProbe, EdgeTieRules) {
  // Size factor 2, base 32: samples 31 px apart at 392, 423, 454 (cells 12, 13, 14); the middle of
  // the horizontal edge 392..455 is 423.
  struct Case {
    const char* szName;
    bool bVertical;
    int kinds[3];  // hit kind of cells 12, 13, 14
    int nWinner;   // cell 12 + k
  };
  const Case cases[] = {
      {"vertical tie keeps the upper cell", true, {1, 1, 1}, 12},
      {"vertical strictly higher wins", true, {1, 2, 1}, 13},
      {"vertical later stronger wins", true, {0, 1, 2}, 14},
      {"horizontal tie nearest the middle", false, {1, 1, 1}, 13},
      {"horizontal equal distance keeps the left", false, {1, 0, 1}, 12},
      {"horizontal stronger beats nearer", false, {0, 1, 2}, 14},
      {"horizontal empty cells tie at the middle", false, {0, 0, 0}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = ProbeObject(f, 2);
    for (int k = 0; k < 3; ++k) {
      cBlockCell& cell = c.bVertical ? f.Cell(12, 12 + k) : f.Cell(12 + k, 12);
      // The kinds are written as plain numbers because the probe compares them by size: 0 is
      // empty, 1 solid and 2 deadly.
      cell.m_nHitKind = static_cast<unsigned char>(c.kinds[k]);
    }
    const int nIndex = c.bVertical ? f.m_Scene.ProbeBlockEdge(obj, 400, 392, 400, 455)
                                   : f.m_Scene.ProbeBlockEdge(obj, 392, 400, 455, 400);
    EXPECT_EQ(nIndex, c.bVertical ? f.m_Scene.BlockIndex(12, c.nWinner) : f.m_Scene.BlockIndex(c.nWinner, 12));
  }
  StageFixture f;
  cChara& obj = ProbeObject(f, 1);
  f.Cell(12, 12).m_nHitKind = BLOCK_HIT_SOLID;
  // A slanted line gives index 0 although its start lies in a solid cell. Callers must pass end
  // points that share an x or a y.
  EXPECT_EQ(f.m_Scene.ProbeBlockEdge(obj, 392, 392, 400, 400), 0);  // neither vertical nor horizontal
}

// The span probe looks along the object's bottom row and, like the horizontal edge probe, prefers
// the higher kind and then the sample nearest the middle. Its extra sample at 416 is 1 pixel from
// the middle 415, while 400 is 15 away, so equal kinds give column 13. With kinds 1 and 0 the
// stronger column 12 wins in spite of the distance.
TEST(BlockProbe, SpanSamplesEvenlyUpToTheRightEdge) {
  // Box 400..431 (hit width 32): samples 400, 416, 431 for size factors up to 2 (cells 12, 13, 13),
  // middle 415. Size factor 3: five samples 400, 408, 416, 424, 431.
  struct Case {
    int nSizeFactor;
    int kind12, kind13;
    int nWinner;
  };
  const Case cases[] = {
      {-1, 1, 1, 13}, {0, 1, 1, 13}, {1, 1, 1, 13}, {2, 1, 1, 13}, {3, 1, 1, 13},
      {1, 1, 0, 12},  {0, 2, 1, 12}, {0, 0, 0, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.nSizeFactor << " kinds " << c.kind12 << c.kind13);
    StageFixture f;
    cChara& obj = f.AddChara(400, 360, 32, 32);  // bottom 391 in row 12
    obj.m_Data.m_nSizeFactor = static_cast<signed char>(c.nSizeFactor);
    f.Cell(12, 12).m_nHitKind = static_cast<unsigned char>(c.kind12);
    f.Cell(13, 12).m_nHitKind = static_cast<unsigned char>(c.kind13);
    EXPECT_EQ(f.m_Scene.ProbeBlockSpan(obj), f.m_Scene.BlockIndex(c.nWinner, 12));
  }
}

// A later corner replaces the current choice only if its kind is strictly higher. Equal solids at
// top-right and bottom-right therefore give top-right, and four empty corners give top-left.
// Deadly at bottom-left beats the solid at top-left although it is looked at later.
TEST(BlockProbe, CornersStrictlyHighestInCornerOrder) {
  struct Case {
    const char* szName;
    int tl, tr, bl, br;
    int nCol, nRow;
  };
  const Case cases[] = {
      {"all empty: top-left", 0, 0, 0, 0, 5, 6},
      {"top-right before bottom-right", 0, 1, 0, 1, 7, 6},
      {"deadly bottom-left over solid top-left", 1, 0, 2, 1, 5, 8},
      {"only bottom-right", 0, 0, 0, 2, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    f.Cell(5, 6).m_nHitKind = static_cast<unsigned char>(c.tl);
    f.Cell(7, 6).m_nHitKind = static_cast<unsigned char>(c.tr);
    f.Cell(5, 8).m_nHitKind = static_cast<unsigned char>(c.bl);
    f.Cell(7, 8).m_nHitKind = static_cast<unsigned char>(c.br);
    EXPECT_EQ(f.m_Scene.ProbeBlockCorners(5, 6, 7, 8, 1), f.m_Scene.BlockIndex(c.nCol, c.nRow));
  }
}

// ---- Kind rules.

TEST(BlockKindRules, HitKindFactionPassTeamAndConditions) {
  enum Outcome { PASS, STOP, KILL };
  for (int nHitKind = 0; nHitKind <= 2; ++nHitKind) {
    for (int nFaction = 0; nFaction <= 1; ++nFaction) {
      for (bool bPassTeam : {false, true}) {
        for (int nConditions : {0, 1, 2}) {  // none, held, not held
          SCOPED_TRACE(testing::Message() << "kind " << nHitKind << " faction " << nFaction << " pass "
                                          << bPassTeam << " conditions " << nConditions);
          // Without conditions the installed answer is false, yet the block must still act. This
          // shows that a cell with an empty condition list counts as present whatever the queries
          // would say.
          FixedQueries queries(nConditions == 1);
          StageFixture f;
          cChara& obj = f.AddChara(64.25, 400, 16, 16, 2, nFaction);
          cBlockCell& cell = f.Cell(2, 12);
          cell.m_nHitKind = static_cast<unsigned char>(nHitKind);
          // The object is created with 2 as its team argument, so 2 lets it through and 5 doesn't.
          cell.m_nPassTeam = static_cast<signed char>(bPassTeam ? 2 : 5);
          if (nConditions != 0) cell.m_Conditions.emplace_back().m_nKind = 1;
          const bool bAbsent = bPassTeam || nConditions == 2;
          const Outcome expected = bAbsent || nHitKind == 0             ? PASS
                                   : nHitKind == 1 || nFaction == 1 ? STOP
                                                                    : KILL;
          const int nResult = f.m_Scene.TestBlockLeft(obj);
          EXPECT_EQ(nResult, expected == KILL ? 2 : 0);
          // A stop moves the left edge to the start of the next column, 64.25 + 32 = 96.25.
          // Passing and dying both leave the position alone, so only the return value tells them
          // apart.
          EXPECT_EQ(obj.m_dX, expected == STOP ? 96.25 : 64.25);
          EXPECT_EQ(obj.m_bHitLeft, expected == STOP ? 1 : 0);
        }
      }
    }
  }
}

// The deadly cell and faction 0 make the held case return 2 without a push or a trigger. Position
// and log can then be checked in the same way for both answers, and the return value alone shows
// whether the block was there. The place test has no death result and reports 1.
TEST(BlockKindRules, UnmetConditionsMakeTheBlockAbsentForEveryTest) {
  // An object (400..415, 400..415) inside a solid cell (12, 12) whose conditions do not hold.
  struct Case {
    const char* szName;
    // The lambdas give methods with possibly different parameter types one common signature, so a
    // single table can drive them.
    int (*test)(cStageScene&, cChara&);
  };
  const Case cases[] = {
      {"left", [](cStageScene& s, cChara& o) { return s.TestBlockLeft(o); }},
      {"right", [](cStageScene& s, cChara& o) { return s.TestBlockRight(o); }},
      {"ceiling", [](cStageScene& s, cChara& o) { return s.TestBlockCeiling(o); }},
      {"floor", [](cStageScene& s, cChara& o) { return s.TestBlockFloor(o); }},
      {"after push", [](cStageScene& s, cChara& o) { return s.TestBlocksYAfterPush(o); }},
      {"place", [](cStageScene& s, cChara& o) { return s.IsPlaceBlocked(o); }},
  };
  for (bool bHold : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.szName << (bHold ? " held" : " not held"));
      FixedQueries queries(bHold);
      StageFixture f;
      cChara& obj = f.AddChara(400, 400, 16, 16, 1, 0);  // player side: deadly would kill
      obj.FitX();
      obj.FitY();
      cBlockCell& cell = f.Cell(12, 12);
      cell.m_nHitKind = BLOCK_HIT_DEADLY;
      cell.m_Conditions.emplace_back().m_nKind = 1;
      const int nResult = c.test(f.m_Scene, obj);
      EXPECT_EQ(nResult, bHold ? (std::string(c.szName) == "place" ? 1 : 2) : 0);
      EXPECT_EQ(obj.m_dX, 400);
      EXPECT_EQ(obj.m_dY, 400);
      EXPECT_TRUE(f.m_Log.empty());
    }
  }
}

// m_nBlockMode is tried on objects without gravity: 0 passes through, 1 is stopped like a walker,
// and 2 dies even on a solid block, which otherwise only pushes.
TEST(BlockKindRules, PassingAndDyingObjects) {
  struct Case {
    const char* szName;
    int bNoGravity;
    int nBlockMode;
    int nResult;
    double dX;
  };
  const Case cases[] = {
      {"falls, stopped", 0, 1, 0, 96.25},
      {"flies through blocks", 1, 0, 0, 64.25},
      {"flies, stopped", 1, 1, 0, 96.25},
      {"flies, dies on blocks", 1, 2, 2, 64.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = f.AddChara(64.25, 400, 16, 16);
    obj.m_bNoGravity = c.bNoGravity;
    obj.m_nBlockMode = static_cast<signed char>(c.nBlockMode);
    f.Cell(2, 12).m_nHitKind = BLOCK_HIT_SOLID;
    EXPECT_EQ(f.m_Scene.TestBlockLeft(obj), c.nResult);
    EXPECT_EQ(obj.m_dX, c.dX);
  }
}

// ---- Side tests.

TEST(BlockSides, LeftAndRightPushOutKeepingTheFraction) {
  StageFixture f({}, 40, 30, 1);
  cChara& left = f.AddChara(64.25, 400, 16, 16);
  left.m_dAddX = 3;
  f.Cell(2, 12).m_nHitKind = BLOCK_HIT_SOLID;
  EXPECT_EQ(f.m_Scene.TestBlockLeft(left), 0);
  EXPECT_EQ(left.m_dX, 96.25);
  EXPECT_EQ(left.m_dRight, 111.25);
  EXPECT_EQ(left.m_nCellLeft, 3);
  EXPECT_EQ(left.m_dAddX, 0);
  EXPECT_EQ(left.m_nLastBlockSide, 0);
  EXPECT_EQ(f.m_Log, Triggers(left.m_nSerial, {9, 10, 11}));

  // The log is shared by both halves of the test, so the left hit's triggers are cleared before
  // the right one is checked.
  f.m_Log.clear();
  cChara& right = f.AddChara(100.75, 500, 16, 16);  // right edge 115.75 in column 3
  right.m_dAddX = -2;
  // Starting from 0, the value a left hit stores, proves that the right hit really writes 1.
  right.m_nLastBlockSide = 0;
  f.Cell(3, 15).m_nHitKind = BLOCK_HIT_SOLID;
  EXPECT_EQ(f.m_Scene.TestBlockRight(right), 0);
  EXPECT_EQ(right.m_dX, 80.75);
  EXPECT_EQ(right.m_dRight, 95.75);
  EXPECT_EQ(right.m_bHitRight, 1);
  EXPECT_EQ(right.m_dAddX, 0);
  EXPECT_EQ(right.m_nLastBlockSide, 1);
  EXPECT_EQ(f.m_Log, Triggers(right.m_nSerial, {9, 10, 12}));
}

// The second wall's push is kept, so the order decides the final place. Right first: the edge 99
// has offset 3, so x falls by 4 to 56, whose offset 24 then pushes it 8 to the right. Left first:
// 60 has offset 28 and moves 4 to 64, then the right edge 103 sends it back by 8. Without gravity
// the velocity is not consulted.
TEST(BlockSides, TestBlocksXOrder) {
  // A 40-pixel box from x = 60 reaches into solid columns 1 and 3. Right first: pushed to 56, then
  // the left wall pushes it to 64. Left first: pushed to 64, then the right wall pushes it to 56.
  struct Case {
    const char* szName;
    int bNoGravity;
    double dVX;
    double dX;
    std::vector<int> triggers;
  };
  const Case cases[] = {
      {"moving right: right first", 0, 1, 64, {9, 10, 12, 9, 10, 11}},
      {"standing: left first", 0, 0, 56, {9, 10, 11, 9, 10, 12}},
      {"moving left: left first", 0, -1, 56, {9, 10, 11, 9, 10, 12}},
      {"stopped flyer: right first whatever vx", 1, -1, 64, {9, 10, 12, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = f.AddChara(60, 400, 40, 16);
    obj.m_bNoGravity = c.bNoGravity;
    obj.m_dVX = c.dVX;
    f.Cell(1, 12).m_nHitKind = BLOCK_HIT_SOLID;
    f.Cell(3, 12).m_nHitKind = BLOCK_HIT_SOLID;
    EXPECT_EQ(f.m_Scene.TestBlocksX(obj), 0);
    EXPECT_EQ(obj.m_dX, c.dX);
    EXPECT_EQ(f.m_Log, Triggers(obj.m_nSerial, c.triggers));
  }
}

// The right wall kills at once, so the left wall must not be tested: the object would otherwise be
// moved to 64 and log triggers. The second case moves left and still meets the right wall first,
// which shows that the after-push form doesn't choose its order by velocity.
TEST(BlockSides, SecondSideTestRunsOnlyAfterZero) {
  struct Case {
    const char* szName;
    double dVX;
    int (cStageScene::*test)(cCharaBase&);
  };
  const Case cases[] = {
      {"TestBlocksX moving right", 1, &cStageScene::TestBlocksX},
      {"TestBlocksXAfterPush", -1, &cStageScene::TestBlocksXAfterPush},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = f.AddChara(60, 400, 40, 16, 0, 0);  // player side: the deadly right wall kills
    obj.m_dVX = c.dVX;
    f.Cell(1, 12).m_nHitKind = BLOCK_HIT_SOLID;
    f.Cell(3, 12).m_nHitKind = BLOCK_HIT_DEADLY;
    // The parentheses are required because a call binds more tightly than the .* operator.
    EXPECT_EQ((f.m_Scene.*c.test)(obj), 2);
    EXPECT_EQ(obj.m_dX, 60);
    EXPECT_TRUE(f.m_Log.empty());
  }
}

// ---- Floor and ceiling.

TEST(BlockFloor, FallingAfterExactlyEightFramesInTheAir) {
  struct Case {
    const char* szName;
    int nFaction;
    int bOnChara;
    int bFalling;
    int bJumpReady;  // player 0's, cleared before
  };
  const Case cases[] = {
      {"computer side", 1, 0, 1, 0},
      {"computer side riding", 1, 1, 1, 0},
      {"player side", 0, 0, 1, 1},
      {"player side riding", 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f({}, 40, 30, 2);  // N = 2: 16 sub-steps
    cPlayer& player = f.AddPlayer(800, 400);
    player.m_bJumpReady = 0;
    cChara& obj = f.AddChara(400, 400, 16, 16, 1, c.nFaction);
    obj.m_bOnChara = c.bOnChara;
    for (int i = 0; i < 15; ++i) EXPECT_EQ(f.m_Scene.TestBlockFloor(obj), 0);
    EXPECT_EQ(obj.m_nAirSteps, 15);
    EXPECT_EQ(obj.m_bFalling, 0);
    EXPECT_EQ(player.m_bJumpReady, 0);
    EXPECT_EQ(f.m_Scene.TestBlockFloor(obj), 0);
    EXPECT_EQ(obj.m_nAirSteps, 16);
    EXPECT_EQ(obj.m_bFalling, c.bFalling);
    EXPECT_EQ(player.m_bJumpReady, c.bJumpReady);
    EXPECT_EQ(obj.m_pFloorCell, nullptr);
  }
}

// The edge probe decides whether the object lands or dies. When faction 0 lands on a solid block,
// the span probe then picks the cell that is stored as the floor, hence column 13 in that one
// case. A death also stores m_pFloorCell, but leaves position, speed and the air count as they
// were.
TEST(BlockFloor, FloorKindsByFaction) {
  // Bottom edge 400..431 in row 13 over cells 12 and 13. The edge probe takes cell 12 (nearer the
  // middle 415), the span probe cell 13 (its sample 416).
  struct Case {
    const char* szName;
    int nFaction;
    int bDiesOnBlocks;
    int nKind;
    int nResult;
    bool bLands;
    int nFloorCol;  // -1: none
  };
  const Case cases[] = {
      {"solid, computer side", 1, 0, 1, 0, true, 12},
      {"solid, player side takes the span cell", 0, 0, 1, 0, true, 13},
      {"solid, dies on blocks", 1, 1, 1, 2, false, 12},
      {"deadly, computer side lands", 1, 0, 2, 0, true, 12},
      {"deadly, player side dies", 0, 0, 2, 2, false, 12},
      {"deadly, computer side dying on blocks", 1, 1, 2, 2, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = f.AddChara(400, 400.5, 32, 32, 1, c.nFaction);  // bottom 431.5, row 13
    obj.m_dVY = 3;
    obj.m_nAirSteps = 5;
    if (c.bDiesOnBlocks) {
      obj.m_bNoGravity = 1;
      obj.m_nBlockMode = 2;
    }
    f.Cell(12, 13).m_nHitKind = static_cast<unsigned char>(c.nKind);
    f.Cell(13, 13).m_nHitKind = static_cast<unsigned char>(c.nKind);
    EXPECT_EQ(f.m_Scene.TestBlockFloor(obj), c.nResult);
    cBlockCell* pExpected = &f.Cell(c.nFloorCol, 13);
    EXPECT_EQ(obj.m_pFloorCell, pExpected);
    // m_pLastFloorCell is compared for every landing and for every deadly floor, but not when an
    // object dies on a solid block.
    if (c.nKind == 2 || c.nResult == 0) {
      EXPECT_EQ(obj.m_pLastFloorCell, pExpected);
    }
    EXPECT_EQ(obj.m_bHitBottom, c.bLands ? 1 : 0);
    EXPECT_EQ(obj.m_dY, c.bLands ? 384.5 : 400.5);  // up by (431 & 31) + 1 = 16
    EXPECT_EQ(obj.m_dVY, c.bLands ? 0 : 3);
    EXPECT_EQ(obj.m_nAirSteps, c.bLands ? 0 : 5);
  }
}

TEST(BlockFloor, AfterPushFormCountsNoAirStepsAndKeepsTheFloorCell) {
  StageFixture f;
  cChara& obj = f.AddChara(400, 400.5, 32, 32);
  obj.m_nAirSteps = 7;
  cBlockCell* pOld = &f.Cell(1, 1);
  obj.m_pFloorCell = pOld;
  // The top edge 380.5 has offset 28 in row 11, so the ceiling pushes it down by 4 to 384.5. The
  // bottom edge is over empty cells, which leaves the floor part with nothing to land on.
  f.Cell(12, 11).m_nHitKind = BLOCK_HIT_SOLID;  // a ceiling over the top edge (row 12 starts at 384)
  obj.m_dY = 380.5;                              // top in row 11, bottom 411.5 in row 12 (empty)
  obj.FitY();
  EXPECT_EQ(f.m_Scene.TestBlocksYAfterPush(obj), 0);
  EXPECT_EQ(obj.m_nAirSteps, 7);
  EXPECT_EQ(obj.m_pFloorCell, pOld);
  EXPECT_EQ(obj.m_bHitTop, 1);  // the ceiling test followed
  EXPECT_EQ(obj.m_dY, 384.5);

  // The normal form counts the air step and clears the floor cell.
  cChara& other = f.AddChara(600, 380.5, 32, 32);
  other.m_nAirSteps = 7;
  other.m_pFloorCell = pOld;
  other.m_dVY = 1;
  EXPECT_EQ(f.m_Scene.TestBlocksY(other), 0);
  EXPECT_EQ(other.m_nAirSteps, 8);
  EXPECT_EQ(other.m_pFloorCell, nullptr);
}

// Landing lifts the object by 16, which puts its top at 384.5 in the empty row 12. The ceiling
// test that follows finds nothing, so the log holds just the three landing triggers. The floor
// cell depends on faction as in the normal floor test.
TEST(BlockFloor, AfterPushLandingThenCeiling) {
  struct Case {
    const char* szName;
    int nFaction;
    int nFloorCol;
  };
  for (const Case& c : {Case{"computer side: probed cell", 1, 12}, Case{"player side: span cell", 0, 13}}) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = f.AddChara(400, 400.5, 32, 32, 1, c.nFaction);
    f.Cell(12, 13).m_nHitKind = BLOCK_HIT_SOLID;
    f.Cell(13, 13).m_nHitKind = BLOCK_HIT_SOLID;
    obj.m_nAirSteps = 4;
    EXPECT_EQ(f.m_Scene.TestBlocksYAfterPush(obj), 0);
    EXPECT_EQ(obj.m_pFloorCell, &f.Cell(c.nFloorCol, 13));
    EXPECT_EQ(obj.m_pLastFloorCell, &f.Cell(c.nFloorCol, 13));
    EXPECT_EQ(obj.m_dY, 384.5);
    EXPECT_EQ(obj.m_nAirSteps, 0);
    EXPECT_EQ(f.m_Log, Triggers(obj.m_nSerial, {9, 13, 15}));
  }
}

// A bump pushes down by 4 pixels, from 380.5 to 384.5, and clears the upward speed. After that the
// bottom edge is at 415.5, still in the empty row 12, so the floor test can't disturb the result.
// A deadly ceiling returns 2 for faction 0 before anything is moved.
TEST(BlockCeiling, HeadBumpAndKinds) {
  struct Case {
    const char* szName;
    int nFaction;
    int nKind;
    int nResult;
    bool bBumps;
  };
  const Case cases[] = {
      {"solid bumps", 1, 1, 0, true},
      {"deadly stops the computer side", 1, 2, 0, true},
      {"deadly kills the player side", 0, 2, 2, false},
      {"empty", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = f.AddChara(400, 380.5, 32, 32, 1, c.nFaction);
    obj.m_dVY = -4;
    f.Cell(12, 11).m_nHitKind = static_cast<unsigned char>(c.nKind);
    f.Cell(13, 11).m_nHitKind = static_cast<unsigned char>(c.nKind);
    EXPECT_EQ(f.m_Scene.TestBlocksY(obj), c.nResult);  // rising: the ceiling first
    EXPECT_EQ(obj.m_bHitTop, c.bBumps ? 1 : 0);
    EXPECT_EQ(obj.m_dY, c.bBumps ? 384.5 : 380.5);
    EXPECT_EQ(obj.m_dVY, c.bBumps ? 0 : -4);
    if (c.bBumps) {
      EXPECT_EQ(f.m_Log, Triggers(obj.m_nSerial, {9, 13, 14}));
    }
  }
}

// ---- Screen walls.

TEST(ScreenWalls, KeepInScreenYDiesWithGravityAndHoldsWithout) {
  struct Case {
    const char* szName;
    int bNoGravity;
    int nAutoScroll;  // 0 none, 1 scrolling, 2 pinned at its end
    double dY;        // relative to the view's top
    int nResult;
    int bHitTop, bHitBottom;
    double dHeldY;  // relative to the view's top; -1: unchanged
  };
  const Case cases[] = {
      {"falls out of a self-scrolling view", 0, 1, 470, 2, 0, 1, 480 - 24 - 1},
      {"falls out of a self-scrolling view pinned at its end", 0, 2, 470, 2, 0, 1, 480 - 24 - 1},
      {"flyer held at the bottom", 1, 0, 470, 0, 0, 1, 480 - 24 - 1},
      {"flyer held at the top", 1, 0, -5, 0, 1, 0, 0},
      {"inside the view", 1, 0, 200, 0, 0, 0, 200},
      {"walker without auto-scroll is not held", 0, 0, 470, 0, 0, 0, 470},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cScrollAxis& axis = f.m_Scene.m_AxisY;
    axis.m_dPos = 400;
    if (c.nAutoScroll != 0) {
      axis.m_dSpeed = 0.5;
      axis.m_bAuto = 1;
    }
    axis.m_bAtBound = c.nAutoScroll == 2;
    cPlayer& player = f.AddPlayer(500, 400 + c.dY);
    player.m_bNoGravity = c.bNoGravity;
    // The view's position is saved before the call because holding the player may scroll the view,
    // and the expected place is measured from where it stood.
    const double dView = axis.m_dPos;
    EXPECT_EQ(f.m_Scene.KeepInScreenY(player), c.nResult);
    EXPECT_EQ(player.m_bHitTop, c.bHitTop);
    EXPECT_EQ(player.m_bHitBottom, c.bHitBottom);
    if (c.bHitTop || c.bHitBottom) {
      EXPECT_EQ(player.m_dY - dView, c.dHeldY);
    }
  }
}

// Sideways the player is held and not killed. This happens in a self-scrolling view, even one at
// its end, or when the player has no gravity; an ordinary walker may cross the edge. On the right
// the held position stops one pixel short, at view + 640 - width - 1, while on the left it is
// exactly the view's edge.
TEST(ScreenWalls, KeepInScreenXWhileScrollingOrFlying) {
  struct Case {
    const char* szName;
    int bNoGravity;
    int nAutoScroll;  // 0 none, 1 scrolling, 2 pinned at its end
    double dX;
    int bHitLeft, bHitRight;
  };
  const Case cases[] = {
      {"left edge while auto-scrolling", 0, 1, -3, 1, 0},
      {"walking back out of an auto-scroll view pinned at its end", 0, 2, -3, 1, 0},
      {"right edge of a flyer", 1, 0, 630, 0, 1},
      {"walker without auto-scroll", 0, 0, -3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cScrollAxis& axis = f.m_Scene.m_AxisX;
    axis.m_dPos = 400;
    if (c.nAutoScroll != 0) {
      axis.m_dSpeed = 1;
      axis.m_bAuto = 1;
    }
    axis.m_bAtBound = c.nAutoScroll == 2;
    cPlayer& player = f.AddPlayer(400 + c.dX, 500);
    player.m_bNoGravity = c.bNoGravity;
    const double dView = axis.m_dPos;  // the view may follow the held player
    f.m_Scene.KeepInScreenX(player);
    EXPECT_EQ(player.m_bHitLeft, c.bHitLeft);
    EXPECT_EQ(player.m_bHitRight, c.bHitRight);
    if (c.bHitLeft) {
      EXPECT_EQ(player.m_dX, dView);
    }
    if (c.bHitRight) {
      EXPECT_EQ(player.m_dX, dView + 640 - player.m_nHitW - 1);
    }
  }
}

// ---- Place test.

TEST(PlaceTest, BlocksSolidsAndPassingObjects) {
  struct Case {
    const char* szName;
    int nCornerKind;
    bool bSolidChara;
    int bPasses;
    int nResult;
  };
  const Case cases[] = {
      {"free", 0, false, 0, 0},
      {"block at a corner", 1, false, 0, 1},
      {"deadly block at a corner", 2, false, 0, 1},
      {"solid character", 0, true, 0, 1},
      {"passes blocks", 1, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = f.AddChara(400, 400, 16, 16);
    obj.FitX();
    obj.FitY();
    if (c.bPasses) {
      obj.m_bNoGravity = 1;
      obj.m_nBlockMode = 0;
    }
    f.Cell(12, 12).m_nHitKind = static_cast<unsigned char>(c.nCornerKind);
    // The other character covers 410..441 and overlaps the object's 400..415 by six pixels on each
    // axis. AddChara must leave earlier characters where they are, since obj is used again
    // afterwards.
    if (c.bSolidChara) f.AddChara(410, 410, 32, 32).m_Data.m_bBlockChara = 1;
    EXPECT_EQ(f.m_Scene.IsPlaceBlocked(obj), c.nResult);
  }
}

}  // namespace
