// The game's scenes without a window: the scene manager stepped frame by frame from any scene, in
// a copy of a project folder, with the display open headless, player 0's words scripted per frame,
// the fake clock, and what the scenes ask of the main window recorded: sound requests (the cursor
// sounds too), music requests and music resets, boxes, the dialogs served and the scene switches.
// The main window's dialog requests (open stage, open replay, name entry) are served by the main
// window's own handlers, the dialogs answered from a script.
//
// One driver at a time, on the thread that steps it; it owns the program-wide values of a run as
// the stage driver does (stage/headless_driver.h) and puts them back when destroyed.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "game/scene_manager.h"
#include "platform/core/win_types.h"
#include "stage/headless_driver.h"

struct DDSURFACEDATA;

// The display the driver opens: Direct3D or DirectDraw, and the colour depth.
struct cDriverDisplay {
  int bD3D = 1;
  int nBpp = 32;
};

class cSceneDriver {
 public:
  // The fake clock starts at nClockStart and moves on by 1/60 s per step.
  explicit cSceneDriver(plat::DWORD nClockStart = 0);
  ~cSceneDriver();
  cSceneDriver(const cSceneDriver&) = delete;
  cSceneDriver& operator=(const cSceneDriver&) = delete;

  // Copies the project folder (an OS path) into the driver's own folder, makes the copy the
  // current folder and loads from it what the start-up loads (database, system data, options,
  // palettes, system surfaces, sounds), with the display opened headless. false with the reason
  // (UTF-8).
  bool LoadProject(const std::string& strOsProject, std::string& strError, cDriverDisplay display = {});
  // The OS path of the project copy (the current folder while the driver lives).
  const std::string& ProjectFolder() const;

  // A test's own creator of a scene id; the ids without one come from CreateGameScene.
  void SetSceneCreator(int nScene, std::function<cNewScene()> fnCreate);
  // The scene manager switched to nScene (its Init runs in the first step).
  void Start(int nScene);

  // Player 0's words: entry k is read by the (k + 1)-th step; after the script, 0.
  void SetScript(std::vector<cInputWords> script);
  // A key held from the next step on (F1, F3, Space ...).
  void SetKey(int nVirtualKey, bool bDown);

  // Scripted answers of the dialogs, used in order; an empty path (or none left) cancels. Names
  // are Shift-JIS; an empty name leaves the edited text as it was (the dialog closed).
  void AnswerOpenStage(const std::string& strOsPath);
  void AnswerOpenReplay(const std::string& strOsPath);
  void AnswerNameEntry(const std::string& strName);
  // The save dialog of a replay (F1, F2 in stage play), the same way.
  void AnswerSaveReplay(const std::string& strOsPath);

  // One frame of the scene manager, the messages posted to the main window served, the clock
  // moved on.
  void Step();
  // Up to n frames; stops after the frame that requested the close.
  int StepN(int n);
  bool StepUntil(const std::function<bool(const cSceneDriver&)>& fnDone, int nMaxSteps);

  int CurrentScene() const;  // g_SceneManager.m_nScene
  cScene* Scene() const;     // the current scene object
  int Steps() const;
  bool CloseRequested() const;

  // In order since Start: UM_PLAYSE effect numbers, UM_PLAYBGM {slot, number}, the UM_RESETBGM
  // count, boxes, the dialogs served ("open stage", "open replay", "name entry"), and each scene
  // id the manager switched to.
  const std::vector<int>& SoundRequests() const;
  const std::vector<std::pair<int, int>>& MusicRequests() const;
  int BgmResets() const;
  std::vector<cRecordingBoxService::Box> Boxes() const;
  const std::vector<std::string>& Dialogs() const;
  const std::vector<int>& SceneSwitches() const;
  const std::vector<std::string>& ReportLines() const;
  const std::vector<std::string>& TraceLines() const;

  // The back buffer of the last presented frame (640 x 480), for golden comparisons.
  DDSURFACEDATA* PresentedFrame() const;
  // The next frame runs after a lost Direct3D device (the frame output's restore is served).
  void InjectDeviceLoss();
  // The UM_RESTORESURFACE requests served since Start.
  int SurfaceRestores() const;

 private:
  struct cImpl;
  std::unique_ptr<cImpl> m_pImpl;
};
