// The game modes' side of the main window's replay requests, and the requests the game thread
// makes for replays and save slots.
//
// A replay that cannot be saved or read shows its box and gives 0; nothing closes, and a refused
// open changes no record (stage, start snapshot, replays, live progress, stage path).
#pragma once
#include <string>
#include "base/checked_array.h"
#include "data/save_slots.h"
#include "modes/play_requests.h"

class cModeRequests : public cPlayRequests {
 public:
  // The chosen stage or replay file for free play (LoadStageOrReplay, not numbered).
  int LoadStageOrReplay(const char* szPath) override;
  // The file into the current replay, the play stage, its start snapshot and the live progress;
  // "リプレイファイル %s が読み込めません！" and 0 when it cannot be read.
  int LoadReplayFile(const char* szPath) override;
  // AskReplaySavePath with the live progress record's stage name.
  int AskReplaySavePath(char* szPath) override;
  // The current (0) or previous (1) replay with its progress snapshot; "%s の保存に失敗しました！"
  // and 0 when the file cannot be written.
  int SaveReplayFile(int bPrevious, const char* szPath) override;
};

// The one object the game installs into PlayRequests().
cModeRequests& ModeRequests();

// The save dialog for a replay (shown with GDI visible), offering the first free numbered name of
// the stage in user_data\rpl4; szPath (260 bytes) gets the chosen path. 1 chosen, 0 cancelled.
int AskReplaySavePath(char* szPath, const std::string& strStageName);
// From the game thread: the main window runs the open dialog and loads the chosen replay. 1 when a
// replay was loaded.
int RequestReplayOpen();

// The menus' save into a slot of the list: SE 5 when saved; else SE 3 and the box
// "%s の保存に失敗しました！" with the slot's path, the entry as it was. The save's result.
int SaveSlotFromMenu(cProgressData& progress, cArray<SAVESLOTENTRY>& list, int nSlot);
// The same without a sound on success (the autosaves).
int SaveSlotOrReport(cProgressData& progress, cArray<SAVESLOTENTRY>& list, int nSlot);
// The menus' load of a chosen slot: an empty or damaged slot (or one that fails now) is refused
// with SE 3 and the record stays; 1 loaded.
int LoadSlotFromMenu(cProgressData& progress, const cArray<SAVESLOTENTRY>& list, int nSlot);
