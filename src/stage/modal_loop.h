// The nested sub-loops of stage play, run inline on the game thread: ModalLoopProc shows the
// frozen stage while a modal request (m_Modal) waits, RankingLoopProc shows the ranking window after
// a ranking entry. Each runs its own frames through the installed frame services (cModalFrame)
// and returns when it has ended; the interrupted frame then goes on where it stopped.
//
// cStageScene::RunModalLoop runs ModalLoopProc unless a test installed a runner of its own
// (SetModalRunner); cStageScene::RunRankingLoop runs RankingLoopProc.
#pragma once
#include <atomic>
#include <functional>

#include "base/checked_array.h"
#include "base/installed.h"

class cKeyInput;
class cStageScene;

using ModalRunner = std::function<void(cStageScene& scene)>;

// Installs a runner in place of ModalLoopProc; an empty one puts ModalLoopProc back. The previous
// runner.
ModalRunner SetModalRunner(ModalRunner fnRun);

// The scene manager's frame services as the sub-loops use them. The default has no frames: a
// sub-loop then ends at once (nothing can be shown before the game installs its own).
class cModalFrame {
 public:
  virtual ~cModalFrame() = default;
  virtual bool HasFrames() { return false; }
  virtual bool IsAppActive() { return true; }
  virtual void WaitFrame() {}
  // 0 when lost surfaces could not be restored.
  virtual int RestoreLostSurfaces() { return 1; }
  // Player 0's state into entry 0 of the table.
  virtual void ReadInput(cArray<cKeyInput>& /*input*/) {}
  virtual void PresentFrame() {}
  // A pass of a loop that ran no frame (the application inactive, or waiting for its end).
  virtual void Idle() {}
};

// Installed by the game's start-up and by the stage's headless driver.
cInstalled<cModalFrame>& ModalFrame();

// 1 when the request has ended or m_bQuit is set at the start (0 then, nothing shown).
int ModalLoopProc(cStageScene& scene);
int RankingLoopProc(cStageScene& scene);

// While a modal sub-loop runs, its scene's quit flag and the request that ends the loop, behind
// one lock shared with the main window's close. Loops may nest; the innermost one is active.
class cModalLoopScope {
 public:
  explicit cModalLoopScope(std::atomic<int>& bQuit);
  ~cModalLoopScope();
  cModalLoopScope(const cModalLoopScope&) = delete;
  cModalLoopScope& operator=(const cModalLoopScope&) = delete;

  // The close asked this loop to end.
  bool EndRequested() const { return m_bEnd.load(); }

 private:
  friend bool EndModalLoopOnClose();
  std::atomic<int>& m_bQuit;
  std::atomic<bool> m_bEnd{false};
  cModalLoopScope* m_pOuter = nullptr;
};

// From the main window's close (any thread): when a modal sub-loop runs, sets its scene's quit
// flag, asks the loop to end and returns true; false when none runs (the ranking loop is none).
bool EndModalLoopOnClose();
bool IsModalLoopActive();
