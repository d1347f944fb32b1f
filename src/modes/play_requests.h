// What the game modes and stage play do for the main window's file requests
// (game/main_window_proc.h). The start-up installs the game modes' implementation; until then the
// defaults below serve: a load succeeds, no replay is saved.
#pragma once
#include "base/installed.h"

class cPlayRequests {
 public:
  virtual ~cPlayRequests() = default;
  // LoadStageOrReplay(path, 0): 0 when the file could not be loaded.
  virtual int LoadStageOrReplay(const char* /*szPath*/) { return 1; }
  // The file into the current replay record; 0 on failure.
  virtual int LoadReplayFile(const char* /*szPath*/) { return 1; }
  // AskReplaySavePath with the current stage's name: 1 with the chosen path (260 bytes), 0 when
  // cancelled.
  virtual int AskReplaySavePath(char* /*szPath*/) { return 0; }
  // The current (bPrevious 0) or the previous replay into the file; 0 on failure.
  virtual int SaveReplayFile(int /*bPrevious*/, const char* /*szPath*/) { return 1; }
};

cInstalled<cPlayRequests>& PlayRequests();
