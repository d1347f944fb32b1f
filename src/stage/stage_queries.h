// Stage play's answer to what the block map asks of it (data/block_data.h): a cell's appear
// conditions are tested by the live stage-play scene. The game installs the one instance.
#pragma once
#include "data/block_data.h"

class cStageSceneQueries : public cStageQueries {
 public:
  // The cell's conditions by the stage-play scene behind g_pStageScene (which sets the cell's
  // satisfied flag when they hold); false while there is no such scene.
  bool CheckBlockConditions(cBlockCell& cell) override;
};

// The one instance, for StageQueries().Install.
cStageSceneQueries& StageSceneQueries();
