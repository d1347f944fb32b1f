// The run-time state of a character's flows: one running flow per flow definition, one command
// state per command of it, and the command handler tables the flow engine fills at start-up.
#pragma once
#include <list>
#include <utility>

#include "base/checked_array.h"
#include "data/command.h"
#include "data/flow.h"

class cCharaBase;
class cCmdRun;

// One animation overlay to start when a flow's frame count reaches nStartFrame.
struct ANIMECUE {
  int nStartFrame = 0;  // the flow's m_nFrame (sub-steps) at which the overlay starts
  short nAnime = 0;     // animation number
  short nSkip = 0;      // frames already past when it starts
  short nLength = 0;    // lead-in frames still to play
  short nHold = 0;      // the command's base duration x 6 (frames)
  int bHold = 0;        // extend the hold step by nHold - 1 frames
};

// The state of one command of a running flow. Plain data; copies copy every field and the list.
class cCmdRun {
 public:
  // Prepares a new run: the full duration left, not finished, step count, begun flag and the
  // circle phases 0.
  void Reset();
  // Runs the execute handler of the command's kind once on the stage's current character and
  // counts a sub-step: 1 when the command has run out (a duration of 0 or 1 runs once).
  int Step();
  // A movement block's distance (base + step x n; pixels, or half blocks x 16) gives the speed
  // (speed mode 1: distance / duration) or the duration (mode 2: distance / speed, truncated and
  // saturated). A duration or speed of 0 gives a speed or duration of 0.
  void ApplyDistance(const cCommandData& command, short nUnitIndex);

  cCommandData* m_lpCommand = nullptr;
  int m_bFinished = 0;  // ran out in the current run of the flow
  int m_nDuration = 0;  // sub-steps
  int m_nRemain = 0;    // sub-steps left; 0: not started
  signed char m_nDir = 0;
  int m_nX = 0;  // target offsets of a movement, pixels
  int m_nY = 0;
  double m_dSpeed = 0;  // pixels per sub-step
  int m_nAngle = 0;
  int m_nRadius = 0;
  int m_nStartAngle = 0;
  int m_nEndAngle = 0;
  std::list<std::pair<double, double>> m_TargetTrail;
  double m_dVX = 0;
  double m_dVY = 0;
  int m_nFaceCode = 0;  // 0 none, 1 face left, 2 face right
  int m_nStep = 0;
  int m_bBegun = 0;
  double m_dPhaseX = 0;
  double m_dPhaseY = 0;
  double m_dMaxSpeed = 0;
  int m_nPrevFacing = 0;
  int m_bCodeBoxShown = 0;  // the code command showed its error box in this start
};

// A running flow. Copies copy every field and the three vectors; the definition and key-condition
// pointers keep pointing where they did until the owner re-indexes its flows.
class cFlowRun {
 public:
  // Starts the flow on the stage's current character; a flow of trigger 18 runs its instant
  // commands at once and ends.
  void Start();
  // One sub-step: every unfinished alongside command up to the current index and the current
  // sequential command step once; 1 when the last command of the list has finished (and for a
  // flow without commands).
  int Update();
  // Ends an active flow on a character: every command back to not started, its exclusive number
  // marked ended.
  void End(cCharaBase& chara);
  void Pause() { m_bPaused = 1; }
  void Resume() { m_bPaused = 0; }
  // Stops the flow for ever; an active one has its commands and exclusive number treated as by
  // End, but stays marked active.
  void Disable(cCharaBase& chara);

  int m_nIndex = 0;
  int m_nKey = 0;
  cFlowData* m_lpFlow = nullptr;
  unsigned char m_bSatisfied = 0;
  cArray<cKeyCondData*> m_KeyConds;
  int m_bKeyHeld = 0;
  cArray<cCmdRun> m_Commands;
  cArray<ANIMECUE> m_AnimeCues;
  int m_bActive = 0;
  int m_bPaused = 0;
  int m_bDisabled = 0;
  int m_bRemove = 0;
  int m_nCommand = 0;
  int m_nFrame = 0;
  int m_nKeyIndex = 0;
  int m_bFired = 0;
  int m_bStarted = 0;
  int m_bWait = 0;
  int m_bBreak = 0;
};

// Handlers of the command kinds, indexed by kind: execute (character, command state) and init
// (command state, character, facing), filled in command_table.cpp.
using CmdExecFunc = int (*)(cCharaBase* pChara, cCmdRun* pCmd);
using CmdInitFunc = void (*)(cCmdRun* pCmd, cCharaBase* pChara, int nFacing);
extern CmdExecFunc g_pfnCmdExec[CMD_COUNT];
extern CmdInitFunc g_pfnCmdInit[CMD_COUNT];

// The guarded dispatch of every command table. The slot of a command in its table: a command of
// a flow (bItemList 0) needs set byte 0 and a kind 0..36, one of an item list set byte non-zero
// and a kind 0..21; any other is -1, and the first time each (set, kind) is met the report gets
// "err Cmd ( set , kind )". A kind that reads a movement block (2 to 7, 20; item kind 5) or a
// launch block (11 to 15) and has none is -1 without a report.
int CommandSlot(const cCommandData& command, int bItemList);
// Forgets which (set, kind) pairs were reported, so that each is reported again.
void ForgetCommandReports();

// The execute handler of a flow command's slot on a character; 0 for slot -1 or an empty slot.
int ExecCommandKind(cCharaBase* pChara, cCmdRun& cmd);
// The init handler of a flow command's slot, when it has one.
void InitCommandKind(cCmdRun& cmd, cCharaBase* pChara, int nFacing);
