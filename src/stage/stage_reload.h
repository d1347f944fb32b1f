// Starting a play from a stage or replay file: the main window's open-stage request, the start
// file of the start-up and stage play's restart of a free play all go through LoadStageOrReplay.
#pragma once

class cProgressData;

// The lives of a free play: unlimited (cProgressData::kUnlimitedLives) for a start file or when
// the free mode's unlimited-lives switch is on, else the mode's starting lives with one in use.
void SetFreePlayLives(cProgressData& progress, int bStartFilePlay);

// The live progress reset (world-map position and round included), then the file loaded for play
// (the newest numbered variant of the name with bNumbered) with its start snapshot; stage 1, the
// free play's lives and the stage name from the path relative to the working folder. 1 loaded;
// 0 when the load failed (it has shown its own message).
int LoadStageOrReplay(const char* szName, int bNumbered);
