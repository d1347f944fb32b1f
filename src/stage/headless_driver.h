// Stage play without a window: the stage-play scene stepped frame by frame as the scene manager
// runs it, with player 0's words scripted per play frame, the fake clock, the trace log and the
// report captured into a folder of the driver's own, the main window's sound, music and close
// requests recorded, message boxes recorded, and every presentation counted.
//
// One driver at a time, on the thread that steps it. While it lives it owns the program-wide
// values of a run: g_hWnd, the trace log and report paths, the box service, the frame output, the
// clock, the play-mode and frame values, g_KeyInput[0] and the current folder (LoadProject changes
// it). The destructor removes the stage's objects and puts back g_hWnd, the box service, the frame
// output, the play-mode and frame values and the current folder; the trace log is switched off and
// its folder removed (the report path is left pointing there, so later report lines are lost).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "platform/core/clock.h"
#include "platform/core/win_types.h"
#include "stage/state_hash.h"

class cFrameOutput;
class cModalFrame;
class cStageData;
class cStageScene;

// Player 0's two words of one play frame: direction (1 left, 2 right, 4 up, 8 down) and buttons
// (bit i is button i + 1).
// The program-wide values of the play mode that a headless run changes, taken when made and put
// back by Restore.
struct cModeValues {
  int nTitleChoice;
  int nPlayMode;
  int bStartFilePlay;
  int bRankingOn;
  bool bFromEditor;
  int nFrameRate;
  int nFadeSpeed;
  cModeValues();
  void Restore() const;
};

struct cInputWords {
  std::uint16_t wDirection = 0;
  std::uint16_t wButton = 0;
  bool operator==(const cInputWords&) const = default;
};

// Reads player 0's input as a replay records it: lines "FRAMES WORD0 WORD1", all hexadecimal
// (FRAMES at least 1, words at most FFFF); blank lines and lines starting with # are skipped.
// The words are appended to `out`, one entry per frame, at most nMaxFrames in all (the rest of a
// longer script is not needed). false at a bad line, with its number (from 1) in nBadLine.
bool ParseInputScript(std::string_view text, std::vector<cInputWords>& out, int& nBadLine,
                      std::size_t nMaxFrames = 1u << 24);

// How a run is started (g_nTitleChoice, g_nPlayMode, and for the editor's test play of a stage
// file g_bStartFilePlay and g_bFromEditor).
enum class eDriverMode : int { Story, Challenge, Free, Replay, EditorTest };

// How the last play frame left the stage.
enum class ePlayOutcome : int { None, Clear, Death, TimeUp };

class cHeadlessDriver {
 public:
  using StageFactory = std::function<std::unique_ptr<cStageScene>()>;

  // The fake clock starts at nClockStart (a set-up outside replay mode takes it as the seed) and
  // moves on by 1/60 s per step.
  explicit cHeadlessDriver(plat::DWORD nClockStart = 0);
  ~cHeadlessDriver();
  cHeadlessDriver(const cHeadlessDriver&) = delete;
  cHeadlessDriver& operator=(const cHeadlessDriver&) = delete;

  // Makes the folder (an OS path) the current folder and loads the database and the system data
  // from it. false with the reason (UTF-8) when the folder or a file cannot be used.
  bool LoadProject(const std::string& strOsFolder, std::string& strError);
  // Loads a stage file (an OS path, relative to the project folder or absolute) for play, as the
  // player loads its start file: the play copy and its load snapshot.
  bool LoadStageFile(const std::string& strOsPath, std::string& strError);
  // An in-memory stage becomes the play copy and the load snapshot.
  void UseStage(const cStageData& stage);
  // Writes a replay file (an OS path) of the current replay with its progress snapshot, the play
  // copy's kinds and placements and the load snapshot's header, as a save from stage play does.
  bool SaveCurrentReplay(const std::string& strOsPath, std::string& strError);
  // Reads a replay file for replay mode, as the title's replay entry does: its stage becomes the
  // play copy (the file's path kept, so that a restart reads it again) and the load snapshot, its
  // record the current replay, and its progress part (when it has one) the live progress record
  // and the current replay's snapshot.
  bool LoadReplayFile(const std::string& strOsPath, std::string& strError);

  // Tests give scenes of their own; null restores the plain stage-play scene.
  void SetStageFactory(StageFactory fnCreate);
  // Sets the play-mode values and creates the scene; the first step runs its Init. A scene of an
  // earlier Start is deleted first.
  void Start(eDriverMode mode);

  // Player 0's words: entry k is read during the (k + 1)-th play frame, and before it by the
  // steps that are no play frames; once the script ends, the words are 0.
  void SetScript(std::vector<cInputWords> script);
  // A key state (Space, F1 to F3 ...) held from the next step on.
  void SetKey(int nVirtualKey, bool bDown);

  // The nested sub-loops' frames (stage/modal_loop.h) run inside a step, on the fake clock (1/60 s
  // each; a pass without a frame moves it on by 1 ms). Player 0's words of the k-th sub-loop frame
  // since the script was set are its entry k - 1 (0 after it); the hook runs at the start of each
  // such frame, with that k.
  void SetModalScript(std::vector<cInputWords> script);
  void SetModalHook(std::function<void(int nModalFrame)> fnHook);
  // The application-active flag the sub-loops see (true at first).
  void SetAppActive(bool bActive) { m_bAppActive = bActive; }
  int ModalFrames() const { return m_nModalFrames; }
  // Replay saves asked for (UM_SAVEREPLAY's wParam), in order; each is answered as cancelled.
  const std::vector<int>& SaveRequests() const { return m_SaveRequests; }

  // One frame: the words into g_KeyInput[0], the scene's Run, the messages posted to the main
  // window taken, the new trace and report lines read, the frame presented, the clock moved on.
  // A frame that entered in the play state and did not leave it for the pause menu or, at the end
  // of a replay, for the start is a play frame: its state record is taken and the script moves on.
  void Step();
  // Up to n frames; stops after the frame that requested the close. The frames run.
  int StepN(int n);
  // Frames until the predicate holds after a frame (true), at most nMaxSteps (false), or the close
  // (false unless the predicate holds then).
  bool StepUntil(const std::function<bool(const cHeadlessDriver&)>& fnDone, int nMaxSteps);

  cStageScene& Scene();
  const cStageScene& Scene() const;
  int Steps() const { return m_nSteps; }
  int PlayFrames() const { return m_nPlayFrames; }
  int Presents() const;
  bool CloseRequested() const { return m_bClose; }

  // Everything the run wrote to the trace log and to the report, line by line.
  const std::vector<std::string>& TraceLines() const { return m_TraceLines; }
  const std::vector<std::string>& ReportLines() const { return m_ReportLines; }
  // The trace lines written by the last frame.
  std::vector<std::string> LastFrameTrace() const;
  // Effect numbers of UM_PLAYSE, and {slot, number} of UM_PLAYBGM, in order.
  const std::vector<int>& SoundRequests() const { return m_Sounds; }
  const std::vector<std::pair<int, int>>& MusicRequests() const { return m_Music; }
  std::vector<cRecordingBoxService::Box> Boxes() const { return m_Boxes.Boxes(); }
  // The scene's call log (cStageScene::LogCall), kept from Start on.
  const std::vector<std::string>& CallLog() const { return m_CallLog; }

  // One hash per play frame, and the record of the last one.
  const std::vector<std::uint64_t>& Hashes() const { return m_Hashes; }
  const cStateRecord& LastRecord() const { return m_LastRecord; }
  // Called with each play frame's record (after it is hashed).
  void SetRecordHook(std::function<void(int nPlayFrame, const cStateRecord&)> fnHook) {
    m_fnRecord = std::move(fnHook);
  }

  // What the last play frame did to the stage: a clear (the result state was entered), the
  // player's death (the trace line "Dead ..." that named it, when one was written), the death of
  // a time up.
  ePlayOutcome Outcome() const { return m_nOutcome; }
  const std::string& OutcomeCause() const { return m_strCause; }

  // The name the driver's window enters when the stage asks for the name-entry dialog
  // (UM_NAMEENTRY): it becomes the edited ranking name and the dialog counts as done.
  void SetEnteredName(std::string strName) { m_strEnteredName = std::move(strName); }
  int NameEntries() const { return m_nNameEntries; }

  // Handles a message sent or posted to the driver's main window.
  plat::LRESULT OnWindowMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);

 private:
  class cCountingOutput;
  class cModalFrames;

  void ReadNewLines(const std::string& strOsPath, std::size_t& nOffset, std::vector<std::string>& lines);
  void TakePosted();
  void JudgeOutcome(std::size_t nTraceBefore);
  cInputWords ScriptWords() const;
  void SetClock();

  std::string m_strFolder;  // the driver's own folder (OS path)
  std::string m_strTracePath, m_strReportPath;
  std::size_t m_nTraceOffset = 0, m_nReportOffset = 0;
  std::string m_strPreviousFolder;
  bool m_bChangedFolder = false;
  plat::FakeClock m_Clock;
  plat::DWORD m_nClockStart = 0;
  plat::HWND m_hWnd{};
  plat::HWND m_hPreviousWnd{};
  cRecordingBoxService m_Boxes;
  std::optional<cScopedBoxService> m_ScopedBoxes;
  std::unique_ptr<cCountingOutput> m_pOutput;
  cFrameOutput* m_pPreviousOutput = nullptr;
  StageFactory m_fnCreate;
  std::unique_ptr<cStageScene> m_pScene;
  std::vector<cInputWords> m_Script;
  std::vector<cInputWords> m_ModalScript;
  std::function<void(int)> m_fnModalHook;
  std::unique_ptr<cModalFrames> m_pModalFrames;
  cModalFrame* m_pPreviousModalFrames = nullptr;
  bool m_bAppActive = true;
  int m_nModalFrames = 0;
  int m_nModalScriptStart = 0;  // m_nModalFrames when the modal script was set
  plat::DWORD m_nIdleMs = 0;
  std::vector<int> m_SaveRequests;
  std::vector<int> m_HeldKeys;

  int m_nSteps = 0;
  int m_nPlayFrames = 0;
  bool m_bClose = false;
  std::vector<std::string> m_TraceLines, m_ReportLines;
  std::size_t m_nLastFrameTrace = 0;
  std::vector<int> m_Sounds;
  std::vector<std::string> m_CallLog;
  std::vector<std::pair<int, int>> m_Music;
  std::vector<std::uint64_t> m_Hashes;
  cStateRecord m_LastRecord;
  std::function<void(int, const cStateRecord&)> m_fnRecord;
  ePlayOutcome m_nOutcome = ePlayOutcome::None;
  std::string m_strCause;
  std::string m_strEnteredName = "aaa";
  int m_nNameEntries = 0;
};
