// Calls of stage play into parts that come later: the reload of the stage file. The clear and
// ranking-entry members of cStageScene (stage_later.cpp) are neutral too until their parts arrive.
#pragma once
#include <string>

#include "data/progress_data.h"

// The stage or replay file at a path again (LoadStageForPlay until the replay reader joins); 0
// when it cannot be loaded.
int LoadStageOrReplay(const char* szPath);
