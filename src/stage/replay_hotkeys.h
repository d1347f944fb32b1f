// The replay save keys of stage play: F1 saves the current replay, F2 the previous one, through the
// main window's save request (its dialog and file write run on the main thread).
#pragma once

// Once a frame in the play, pause, result, continue and game-over states and in the nested frame
// loops. Nothing in replay mode or with replay recording off. An empty replay only plays SE 3, at
// most once per 60 calls. 1 when a save was asked for this frame (SE 1, then UM_SAVEREPLAY with
// wParam 0 current or 1 previous; F1 wins over F2).
int CheckReplayHotkeys();
// The refusal's cool-down back to 0 (the program starts so).
void ResetReplayHotkeyCooldown();
