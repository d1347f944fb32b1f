// A stage-play scene for stage tests, built in a few lines: both scroll axes from a stage size in
// cells, the block map from a text grid of map cells ('#' hit, 'x' deadly to the player side, '.'
// or anything else empty; row 0, column 0 is the map's top-left cell, margins included), the
// collision constants of a hit-check level, and objects placed by their boxes. The call log is on.
#pragma once
#include <string>
#include <vector>

#include "stage/stage_scene.h"

namespace stagetest {

class StageFixture {
 public:
  explicit StageFixture(const std::vector<std::string>& grid = {}, int nCellsX = 40, int nCellsY = 30,
                        int nHitCheckLevel = 1, double dGravity = 0.4);
  ~StageFixture();
  StageFixture(const StageFixture&) = delete;
  StageFixture& operator=(const StageFixture&) = delete;

  // The map cell at a column and row (margins included).
  cBlockCell& Cell(int nColumn, int nRow);
  // A character (or player) with its hit box at (x, y), w x h pixels, size factor 1, present, with
  // an endless life, appended to its list (and, for a character, to the team list).
  cChara& AddChara(double x, double y, int w, int h, int nTeam = 1, int nFaction = 1);
  cPlayer& AddPlayer(double x, double y, int w = 16, int h = 24);

  cStageScene m_Scene;
  std::vector<std::string> m_Log;  // the scene's call log

 private:
  int m_nNextSerial = 1;
};

// Sets an object's hit box (position, size, base size) and its right and bottom edges.
void SetBox(cGameObject& obj, double x, double y, int w, int h);

}  // namespace stagetest
