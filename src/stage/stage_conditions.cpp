#include "stage/stage_scene.h"

int cStageScene::CheckFlowConditions(cFlowRun& /*flow*/, cCharaBase& /*chara*/) { return 1; }
