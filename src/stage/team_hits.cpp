#include "stage/stage_scene.h"

int cStageScene::ApplyItem(cItem* /*pItem*/, cCharaBase* /*pPlayer*/) { return 0; }
