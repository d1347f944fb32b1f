/*
 * Runs the game's scene manager one frame at a time on the caller's thread, with scripted input, a
 * fake clock, and sounds, music requests, dialogs and message boxes kept as records. The
 * constructor saves the program-wide values and starts a second thread that owns the main window
 * and answers its messages; the destructor stops that thread and puts the values back. LoadProject
 * runs the start-up's loads on a copy of a project, Start chooses the scene, and each Step runs a
 * frame, has the window's thread empty its message queue, then moves the clock. The game's state
 * and the window hook are global, so only one driver can be alive at a time.
 */
#include "game/scene_driver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/frame_timer.h"
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/system_ini.h"
#include "base/user_messages.h"
#include "dd/dd_font.h"
#include "dd/dd_frame_output.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "dd/dd_types.h"
#include "dd/frame_output.h"
#include "data/option_data.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/replay_data.h"
#include "data/save_slots.h"
#include "data/stage_data.h"
#include "game/game_init.h"
#include "game/main_window_proc.h"
#include "modes/challenge_scene.h"
#include "modes/title_scene.h"
#include "modes/world_map_scene.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "platform/fs/files.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/softdd.h"
#include "platform/input/keyboard.h"
#include "platform/text/sjis.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_types.h"
#include "scene/frame_palette.h"
#include "scene/menu_cursor.h"
#include "sound/bgm.h"
#include "sound/sound_effects.h"
#include "stage/modal_loop.h"
#include "stage/stage_scene.h"
#include "stage/stage_world.h"
#include "ui/dialog_resources.h"

namespace {

// The driver's own messages to its main window: handle every posted message now; end the window's
// thread.
constexpr plat::UINT kDrainPosted = plat::WM_APP + 0x300;
constexpr plat::UINT kEndServing = plat::WM_APP + 0x301;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// The thread serving the main window is inside a UM_PLAYSE: its play is that request's.
thread_local bool t_bInSoundRequest = false;

// Gives the empty string when the path has no form the program can use; LoadProject tests for that
// before it enters the folder.
std::string ProgramPath(const std::string& strOsPath) {
  const std::optional<std::string> path = plat::FromOsPath(strOsPath);
  return path ? *path : std::string();
}

// The program-wide values a driver changes and puts back.
struct cSavedValues {
  // The member initialisers read the globals at construction, so an object of this type has to be
  // built before anything it covers is changed.
  cModeValues modes;
  int bWindowed = g_bWindowed;
  int bNoFlip = g_bNoFlip;
  plat::DWORD dwTransparent = g_dwTransparent;
  SystemIni systemIni = g_SystemIni;
  cOptionData option = g_OptionData;
  plat::PALETTEENTRY palette[kPaletteSize];
  plat::PALETTEENTRY paletteWork[kPaletteSize];
  int nScene = g_SceneManager.m_nScene;
  int nNextScene = g_SceneManager.m_nNextScene;
  int nPrevScene = g_SceneManager.m_nPrevScene;
  bool bAppActive = g_bAppActive.load();
  bool bOutputNoFlip = DDFrameOutput().IsNoFlip();
  plat::POINT ptTitleMenu = g_ptTitleMenu;
  std::vector<SYSBITMAPDATA> systemBitmaps{std::begin(g_SystemBitmap), std::end(g_SystemBitmap)};
  plat::POINT ptSlotList = g_ptSlotList;
  FONTDATA fontData[kFontCount];
  // Of each font only the bGlyph flag is kept; the font objects themselves are not copied.
  int bFontGlyph[kFontCount];

  // The plain arrays cannot be initialised from other arrays, so they are filled here.
  cSavedValues() {
    std::copy(std::begin(g_Palette), std::end(g_Palette), palette);
    std::copy(std::begin(g_PaletteWork), std::end(g_PaletteWork), paletteWork);
    std::copy(std::begin(g_FontData), std::end(g_FontData), fontData);
    for (int i = 0; i < kFontCount; ++i) bFontGlyph[i] = g_Font[i].bGlyph;
  }
  // The destructor calls this after the window's thread has been joined, so no message handler can
  // change a value while it is being put back.
  void Restore() const {
    modes.Restore();
    g_bWindowed = bWindowed;
    g_bNoFlip = bNoFlip;
    g_dwTransparent = dwTransparent;
    g_SystemIni = systemIni;
    g_OptionData = option;
    std::copy(std::begin(palette), std::end(palette), g_Palette);
    std::copy(std::begin(paletteWork), std::end(paletteWork), g_PaletteWork);
    g_SceneManager.m_nScene = nScene;
    g_SceneManager.m_nNextScene = nNextScene;
    g_SceneManager.m_nPrevScene = nPrevScene;
    g_bAppActive = bAppActive;
    DDFrameOutput().SetNoFlip(bOutputNoFlip);
    g_ptTitleMenu = ptTitleMenu;
    std::copy(systemBitmaps.begin(), systemBitmaps.end(), std::begin(g_SystemBitmap));
    g_ptSlotList = ptSlotList;
    std::copy(std::begin(fontData), std::end(fontData), g_FontData);
    for (int i = 0; i < kFontCount; ++i) g_Font[i].bGlyph = bFontGlyph[i];
  }
};

// The records of a run back as a program starts with them: progress, replays, save slots,
// rankings, the stage records, the menu cursor and the colour cycling.
void ResetRunRecords() {
  g_LiveProgress = cProgressData{};
  g_Replay = cReplayData{};
  g_PrevReplay = cReplayData{};
  g_ReplayProgress = cProgressData{};
  g_PrevReplayProgress = cProgressData{};
  // Gives the list exactly kSaveSlotCount empty entries, whatever length it had before.
  g_SaveSlots.assign(static_cast<std::size_t>(kSaveSlotCount), SAVESLOTENTRY{});
  g_RankFile = cRankFile{};
  g_StageData = cStageData{};
  g_StageStart = cStageData{};
  g_bStageLoaded = 0;
  g_MenuCursor.Reset();
  g_ColorCycle = COLORCYCLESTATE{};
  g_nChallengeRow = 0;
  g_nChallengeTop = 0;
}

}  // namespace

// The state shared by the stepping thread and the window's thread. The window's thread adds to the
// records while it handles messages, and the stepping thread waits for it in Step before going on.
struct cSceneDriver::cImpl {
  class cOutput;
  class cRecordingBuffer;
  enum class eServing { None, OpenStage, OpenReplay, SaveReplay, NameEntry };

  explicit cImpl(plat::DWORD nStart) : clock(nStart), nClockStart(nStart) {}

  // The main window, served on a thread of its own as the main thread serves the game thread.
  void Serve();
  plat::LRESULT OnMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
  plat::LRESULT Forward(eServing serving, const char* szDialog, plat::HWND hWnd, plat::UINT msg,
                        plat::WPARAM wParam, plat::LPARAM lParam);
  void Answer(plat::ui::DialogDriver& d);
  void RecordSound(int n) {
    std::lock_guard lock(recordMutex);
    sounds.push_back(n);
  }
  void ReadInput(cKeyInput& first);
  void ReadNewLines(const std::string& strOsPath, std::size_t& nOffset, std::vector<std::string>& lines);
  void ReadLogs() {
    ReadNewLines(strTracePath, nTraceOffset, traceLines);
    ReadNewLines(strReportPath, nReportOffset, reportLines);
  }
  void WrapSoundEffects();
  void MoveClock();

  // The first member, so it is constructed before the clock and everything else here, and holds
  // the values from before the driver touched them.
  cSavedValues saved;
  plat::FakeClock clock;
  plat::DWORD nClockStart = 0;
  std::string strFolder, strProject, strTracePath, strReportPath;
  // The number of bytes of each log file already turned into lines; ReadNewLines moves them on.
  std::size_t nTraceOffset = 0, nReportOffset = 0;
  std::string strPreviousFolder;
  bool bChangedFolder = false;
  bool bLoaded = false;  // the start-up's loads ran (released by UnInitGame)

  cRecordingBoxService boxes;
  std::optional<cScopedBoxService> scopedBoxes;
  std::unique_ptr<cOutput> pOutput;
  std::optional<plat::ui::ScopedResponder> responder;
  // Whether the constructing thread was the dialog thread. Serve takes that role for the window's
  // thread, and the destructor gives it back if this is set.
  bool bWasDialogThread = false;

  std::thread server;
  std::mutex serverMutex;
  std::condition_variable serverReady;
  bool bServerUp = false;
  plat::HWND hWnd{};
  plat::HWND hPreviousWnd{};
  plat::HWND hPreviousMainWindow{};
  // The request whose dialog is open, set around the MainWndProc call in Forward. Answer reads it
  // to pick the right queue.
  eServing serving = eServing::None;

  // Answers waiting for dialogs to come, used from the front, one for each dialog. An empty
  // string, or an empty queue, means cancel.
  std::deque<std::string> openStage, openReplay, saveReplay, names;
  std::map<int, std::function<cNewScene()>> creators;
  std::vector<cInputWords> script;
  // Counts calls of the input reader, not steps; it is the index of the next script entry.
  std::size_t nReads = 0;
  // Keys pressed through SetKey, so that the destructor can release them even if the caller did
  // not.
  std::vector<int> heldKeys;

  std::mutex recordMutex;
  std::vector<int> sounds;
  std::vector<std::pair<int, int>> music;
  int nBgmResets = 0;
  int nRestores = 0;
  std::vector<std::string> dialogs;
  std::vector<int> switches;
  std::vector<std::string> traceLines, reportLines;
  // Written on the window's thread and read by the stepping thread, hence atomic.
  std::atomic<bool> bClose{false};
  // Counts from construction and is not reset by Start, so the clock derived from it keeps running
  // forward over a restart.
  int nSteps = 0;
  int nLastScene = 0;
};

namespace {

// The live driver's main window.
std::function<plat::LRESULT(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM)> s_fnWindow;

// A window procedure is a plain function and cannot carry the driver, so it goes through
// s_fnWindow. Without a live driver the message is answered with 0.
plat::LRESULT DriverWindowProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return s_fnWindow ? s_fnWindow(hWnd, msg, wParam, lParam) : 0;
}

}  // namespace

// The display's frame output, with the busy frame wait moving the fake clock on (a nested frame
// loop waits for the next frame as the game thread does).
class cSceneDriver::cImpl::cOutput : public cFrameOutput {
 public:
  explicit cOutput(plat::FakeClock& clock) : m_Clock(clock) {}
  bool IsDirect3D() override { return Out().IsDirect3D(); }
  bool IsWindowed() override { return Out().IsWindowed(); }
  bool IsNoFlip() override { return Out().IsNoFlip(); }
  // A loop that waits for a later time would never end on a clock that stands still, so every turn
  // of the wait counts as one tick of the fake clock.
  void OnFrameWait() override {
    m_Clock.Advance(1);
    Out().OnFrameWait();
  }
  std::unique_lock<std::mutex> HoldFrame() override { return Out().HoldFrame(); }
  bool IsPrimaryLost() override { return Out().IsPrimaryLost(); }
  bool Restore() override { return Out().Restore(); }
  bool RestoreSurfaceLists() override { return Out().RestoreSurfaceLists(); }
  int Present() override { return Out().Present(); }
  // There is no wait here: time in the driver comes from the fake clock, not from a display.
  void WaitForVerticalBlank() override {}
  void BltToWindow() override { Out().BltToWindow(); }
  void BltToPrimary() override { Out().BltToPrimary(); }
  void Flip() override { Out().Flip(); }
  void DrawFpsText(const char* szText) override { Out().DrawFpsText(szText); }

 private:
  static cDDFrameOutput& Out() { return DDFrameOutput(); }
  plat::FakeClock& m_Clock;
};

// A sound-effect buffer whose plays are recorded: the cursor sounds, played on the calling thread,
// and the main window's UM_PLAYSE (recorded with its request, not here).
class cSceneDriver::cImpl::cRecordingBuffer : public plat::IDirectSoundBuffer {
 public:
  cRecordingBuffer(SoundBufferPtr pInner, int nEffect, cImpl& impl)
      : m_pInner(std::move(pInner)), m_nEffect(nEffect), m_Impl(impl) {}
  plat::HRESULT SetFormat(const plat::WAVEFORMATEX* format) override { return m_pInner->SetFormat(format); }
  plat::HRESULT Lock(plat::DWORD offset, plat::DWORD bytes, void** part1, plat::DWORD* bytes1, void** part2,
                     plat::DWORD* bytes2, plat::DWORD flags) override {
    return m_pInner->Lock(offset, bytes, part1, bytes1, part2, bytes2, flags);
  }
  plat::HRESULT Unlock(void* part1, plat::DWORD bytes1, void* part2, plat::DWORD bytes2) override {
    return m_pInner->Unlock(part1, bytes1, part2, bytes2);
  }
  // The flag is thread_local, so a cursor sound played on the stepping thread is still recorded
  // while the window's thread is inside a UM_PLAYSE.
  plat::HRESULT Play(plat::DWORD reserved, plat::DWORD priority, plat::DWORD flags) override {
    if (!t_bInSoundRequest) m_Impl.RecordSound(m_nEffect);
    return m_pInner->Play(reserved, priority, flags);
  }
  plat::HRESULT Stop() override { return m_pInner->Stop(); }
  plat::HRESULT SetCurrentPosition(plat::DWORD position) override { return m_pInner->SetCurrentPosition(position); }
  plat::HRESULT GetCurrentPosition(plat::DWORD* play, plat::DWORD* write) override {
    return m_pInner->GetCurrentPosition(play, write);
  }
  plat::HRESULT SetVolume(plat::LONG volume) override { return m_pInner->SetVolume(volume); }
  plat::HRESULT GetVolume(plat::LONG* volume) override { return m_pInner->GetVolume(volume); }
  plat::HRESULT GetStatus(plat::DWORD* status) override { return m_pInner->GetStatus(status); }

 private:
  SoundBufferPtr m_pInner;
  int m_nEffect;
  // The buffer refers to the driver's state, so it must be released before that state is
  // destroyed; the destructor calls UnInitGame first.
  cImpl& m_Impl;
};

// Puts each loaded buffer inside a recording one that owns it; the index in g_SoundEffects is the
// number recorded. It has to follow LoadGameResources, which fills the list, and run once: a
// second pass would wrap the wrappers and record each play twice.
void cSceneDriver::cImpl::WrapSoundEffects() {
  for (std::size_t i = 0; i < g_SoundEffects.size(); ++i) {
    for (SoundBufferPtr& pBuffer : g_SoundEffects[i].lplpBuffers) {
      if (!pBuffer) continue;
      pBuffer = SoundBufferPtr(new cRecordingBuffer(std::move(pBuffer), static_cast<int>(i), *this));
    }
  }
}

// The window is created on this thread because its messages are delivered to the thread that made
// it. The handle is published under the lock before the constructor is woken, and the loop ends
// when kEndServing posts the quit message.
void cSceneDriver::cImpl::Serve() {
  plat::ui::AdoptDialogThread();
  const plat::HWND hOwn = plat::CreateWindowHandle(DriverWindowProc);
  {
    std::lock_guard lock(serverMutex);
    hWnd = hOwn;
    bServerUp = true;
  }
  serverReady.notify_all();
  plat::MSG m{};
  while (plat::GetMessage(&m, plat::NULL_HWND, 0, 0) > 0) {
    // Posted messages are passed on here; sent ones, such as kDrainPosted, reach OnMessage through
    // DriverWindowProc while this thread waits in GetMessage.
    if (m.hwnd == hOwn) OnMessage(m.hwnd, m.message, m.wParam, m.lParam);
  }
}

// Lets the real MainWndProc open its dialog, which Answer then fills in before the call returns.
// The request is noted first because Answer sees only the kind of dialog, and opening a stage and
// opening a replay are the same kind.
plat::LRESULT cSceneDriver::cImpl::Forward(eServing what, const char* szDialog, plat::HWND hOwn, plat::UINT msg,
                                            plat::WPARAM wParam, plat::LPARAM lParam) {
  {
    std::lock_guard lock(recordMutex);
    dialogs.emplace_back(szDialog);
  }
  serving = what;
  const plat::LRESULT result = MainWndProc(hOwn, msg, wParam, lParam);
  serving = eServing::None;
  return result;
}

// Records the game thread's requests and passes most of them to the real MainWndProc, so its own
// handling still runs. Messages not listed get 0 and do not reach MainWndProc.
plat::LRESULT cSceneDriver::cImpl::OnMessage(plat::HWND hOwn, plat::UINT msg, plat::WPARAM wParam,
                                              plat::LPARAM lParam) {
  switch (msg) {
    case UM_PLAYSE: {
      // The sound is recorded from the request itself, so it counts even if no buffer plays. The
      // flag then keeps the wrapped buffer from recording it again: a request for effect 5 adds
      // one 5, not two.
      RecordSound(static_cast<int>(wParam));
      t_bInSoundRequest = true;
      MainWndProc(hOwn, msg, wParam, lParam);
      t_bInSoundRequest = false;
      return 0;
    }
    case UM_PLAYBGM: {
      {
        std::lock_guard lock(recordMutex);
        music.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
      }
      // The music player is off: the handler keeps the stage's number and plays nothing.
      return MainWndProc(hOwn, msg, wParam, lParam);
    }
    case UM_RESETBGM: {
      // Only counted; this request is not passed on to MainWndProc.
      std::lock_guard lock(recordMutex);
      ++nBgmResets;
      return 0;
    }
    case UM_OPENSTAGE: return Forward(eServing::OpenStage, "open stage", hOwn, msg, wParam, lParam);
    case UM_OPENREPLAY: return Forward(eServing::OpenReplay, "open replay", hOwn, msg, wParam, lParam);
    case UM_SAVEREPLAY: return Forward(eServing::SaveReplay, "save replay", hOwn, msg, wParam, lParam);
    case UM_NAMEENTRY: return Forward(eServing::NameEntry, "name entry", hOwn, msg, wParam, lParam);
    case UM_RESTORESURFACE:
      ++nRestores;
      return MainWndProc(hOwn, msg, wParam, lParam);
    case plat::WM_CLOSE:
      // A running sub-loop of stage play alone ends, as at the main window; stage play then posts
      // the close again.
      if (EndModalLoopOnClose()) return 0;
      // Only the flag is set and the window stays, so the driver can still be inspected; StepN and
      // StepUntil stop on it.
      bClose = true;
      return 0;
    // Sent by Step, so it runs on the window's thread while the stepping thread waits. The loop
    // goes on until the queue is empty and so also takes messages posted by the handlers it calls.
    case kDrainPosted: {
      plat::MSG m{};
      while (plat::PeekMessage(&m, hOwn, 0, 0, plat::PM_REMOVE)) {
        if (m.message == plat::WM_QUIT) break;
        OnMessage(hOwn, m.message, m.wParam, m.lParam);
      }
      return 0;
    }
    case kEndServing:
      // The quit message goes to the calling thread's queue, which is why the end is requested by
      // a message to the window and not called from the destructor.
      plat::PostQuitMessage(0);
      return 0;
    default: return 0;
  }
}

// Answers on the dialog thread (the window's), from the scripts of the request being served.
void cSceneDriver::cImpl::Answer(plat::ui::DialogDriver& d) {
  // Takes the front answer, or gives an empty string when none is left, so an unscripted dialog is
  // cancelled instead of blocking the run.
  auto take = [](std::deque<std::string>& answers) {
    std::string strAnswer;
    if (!answers.empty()) {
      strAnswer = std::move(answers.front());
      answers.pop_front();
    }
    return strAnswer;
  };
  switch (d.Kind()) {
    case plat::ui::ModalKind::OpenFile:
    case plat::ui::ModalKind::SaveFile: {
      // Any request other than opening or saving a replay draws from the stage answers.
      std::deque<std::string>& answers = serving == eServing::OpenReplay   ? openReplay
                                         : serving == eServing::SaveReplay ? saveReplay
                                                                           : openStage;
      const std::string strPath = take(answers);
      if (strPath.empty()) {
        d.Click(plat::IDCANCEL);
      } else {
        d.Choose(strPath);
      }
      return;
    }
    case plat::ui::ModalKind::Dialog: {
      // An empty name closes the dialog without pressing OK; otherwise the name is typed and
      // confirmed.
      const std::string strName = take(names);
      if (strName.empty()) {
        d.Close();
      } else {
        d.Type(strName);
        d.Click(IDC_OK);
      }
      return;
    }
    case plat::ui::ModalKind::MessageBox: d.Click(plat::IDOK); return;
  }
}

// Once the script is used up each read gets default words. The direction code is derived from the
// same direction word, so the two fields agree.
void cSceneDriver::cImpl::ReadInput(cKeyInput& first) {
  const cInputWords words = nReads < script.size() ? script[nReads] : cInputWords{};
  ++nReads;
  first.m_wDirection = words.wDirection;
  first.m_wButton = words.wButton;
  first.m_nDirCode = DirectionToNumpad(words.wDirection);
}

// Works out the due time from the whole step count, so rounding does not add up: steps 1, 2 and 3
// give 16, 33 and 50 ms after the start, and step 60 exactly 1000, where adding 16 each time would
// give 960. The product is taken in 64 bits, as it would pass 32 bits after about 4.29 million
// steps.
void cSceneDriver::cImpl::MoveClock() {
  const plat::DWORD nDue =
      nClockStart + static_cast<plat::DWORD>(static_cast<unsigned long long>(nSteps) * 1000u / 60u);
  // A nested frame loop may have moved the clock further already.
  if (plat::TimeBefore(clock.Now(), nDue)) clock.Set(nDue);
}

// Appends the lines written since the last call and moves nOffset past them. With "ab\ncd" in the
// file and offset 0, "ab" is added and the offset becomes 3; "cd" is read again later, once its
// newline is there. A file that cannot be opened adds nothing.
void cSceneDriver::cImpl::ReadNewLines(const std::string& strOsPath, std::size_t& nOffset,
                                       std::vector<std::string>& lines) {
  std::ifstream in(strOsPath, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const std::streamoff nSize = in.tellg();
  if (nSize < 0) return;
  if (static_cast<std::size_t>(nSize) < nOffset) nOffset = 0;  // truncated: read again
  if (static_cast<std::size_t>(nSize) == nOffset) return;
  in.seekg(static_cast<std::streamoff>(nOffset));
  std::string text(static_cast<std::size_t>(nSize) - nOffset, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const std::size_t nLast = text.rfind('\n');
  if (nLast == std::string::npos) return;  // only whole lines
  // Moves on only to just after the last newline, so an unfinished line stays unread.
  nOffset += nLast + 1;
  std::size_t start = 0;
  while (start <= nLast) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // The file is read in binary mode, so a carriage return before the newline has to be removed
    // here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
}

// The order matters: the message hook, logs, box service and dialog responder are in place before
// the window's thread starts, and the global window handles are set only after that thread has
// published its own.
cSceneDriver::cSceneDriver(plat::DWORD nClockStart) : m_pImpl(std::make_unique<cImpl>(nClockStart)) {
  cImpl& impl = *m_pImpl;
  ResetRunRecords();
  s_fnWindow = [&impl](plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
    return impl.OnMessage(hWnd, msg, wParam, lParam);
  };
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char szPattern[] = "/tmp/qm-scenes-XXXXXX";
  if (::mkdtemp(szPattern)) impl.strFolder = szPattern;
  impl.strTracePath = impl.strFolder + "/ZI_Radi.txt";
  impl.strReportPath = impl.strFolder + "/Report_Game.txt";
  SetDebugLog(1, ProgramPath(impl.strTracePath).c_str());
  SetLogFile(ProgramPath(impl.strReportPath).c_str());
  impl.scopedBoxes.emplace(impl.boxes);
  impl.responder.emplace([&impl](plat::ui::DialogDriver& d) { impl.Answer(d); });
  // Asked before the server thread starts, because Serve takes the role over at once.
  impl.bWasDialogThread = plat::ui::IsDialogThread();
  impl.server = std::thread([&impl] { impl.Serve(); });
  {
    std::unique_lock lock(impl.serverMutex);
    // The condition is tested under the lock, so a notify that came before this wait is not
    // missed.
    impl.serverReady.wait(lock, [&impl] { return impl.bServerUp; });
  }
  impl.hPreviousWnd = g_hWnd.load();
  impl.hPreviousMainWindow = g_MainWindow.m_hWnd;
  g_hWnd = impl.hWnd;
  g_MainWindow.m_hWnd = impl.hWnd;
  impl.pOutput = std::make_unique<cImpl::cOutput>(impl.clock);
  FrameOutput().Install(impl.pOutput.get());
  ResetFrameTimers();
  g_bAppActive = true;  // the game window has the focus
  g_nFrameRate = 60;
  g_nFadeSpeed = 10;
  for (std::size_t i = 0; i < g_KeyInput.size(); ++i) g_KeyInput[i].SetRepeat(18, 6);
  // Clears keys that an earlier user of the global keyboard state may have left down; VK_F1 + 1
  // and + 2 are F2 and F3.
  for (int nKey : {plat::VK_SPACE, plat::VK_F1, plat::VK_F1 + 1, plat::VK_F1 + 2}) plat::input::SetKeyDown(nKey, false);
  g_SceneManager.ReleaseScenes();
  g_SceneManager.SetInputReader([&impl](cKeyInput& first) { impl.ReadInput(first); });
}

// Takes things down in dependency order: scenes and game data go while the window and its thread
// still work, then the thread is ended, and only then are the responder, the box service and the
// message hook it uses removed.
cSceneDriver::~cSceneDriver() {
  cImpl& impl = *m_pImpl;
  g_SceneManager.ReleaseScenes();
  g_SceneManager.SetSceneFactory(nullptr);
  g_SceneManager.SetInputReader(nullptr);
  g_Players.clear();
  g_Charas.clear();
  g_Items.clear();
  g_BlockMap.clear();
  if (impl.bLoaded) UnInitGame();
  // The surface records as a program starts with them (a record keeps its size after a release).
  for (DDSURFACEDATA& surface : g_SystemSurface) {
    DDReleaseSurface(&surface);
    surface.lpDT.reset();
    surface.lpDDS.reset();
    surface.szSurfaceType.clear();
    surface.nWidth = surface.nHeight = surface.nTexWidth = surface.nTexHeight = 0;
    surface.szFileName.clear();
    surface.nMemory = surface.nMirrorWidth = surface.nMirrorHeight = 0;
    surface.lpPartner = nullptr;
  }
  ResetRunRecords();
  FrameOutput().Install(nullptr);
  for (int nKey : impl.heldKeys) plat::input::SetKeyDown(nKey, false);
  if (!g_KeyInput.empty()) {
    g_KeyInput[0].ClearDirection();
    g_KeyInput[0].ClearButtons();
  }
  // The thread must be joined before the saved handles and values return, since its handlers use
  // the same globals.
  plat::SendMessage(impl.hWnd, kEndServing, 0, 0);
  if (impl.server.joinable()) impl.server.join();
  if (impl.bWasDialogThread) plat::ui::AdoptDialogThread();
  impl.responder.reset();
  g_hWnd = impl.hPreviousWnd;
  g_MainWindow.m_hWnd = impl.hPreviousMainWindow;
  impl.scopedBoxes.reset();
  SetDebugLog(0, "");
  impl.saved.Restore();
  // The current folder is the project copy inside the temporary folder, so it has to be left
  // before that folder is deleted.
  if (impl.bChangedFolder) plat::SetCurrentDirectory(impl.strPreviousFolder.c_str());
  std::error_code ec;
  if (!impl.strFolder.empty()) std::filesystem::remove_all(impl.strFolder, ec);
  ResetFrameTimers();
  s_fnWindow = nullptr;
}

// Returns false with the reason in strError. Errors up to entering the folder leave the driver
// able to try again; after that bLoaded is set, and a further call is refused even if the load
// failed.
bool cSceneDriver::LoadProject(const std::string& strOsProject, std::string& strError, cDriverDisplay display) {
  cImpl& impl = *m_pImpl;
  std::error_code ec;
  if (impl.bLoaded) {
    strError = "a project is loaded already";
    return false;
  }
  if (!std::filesystem::is_directory(strOsProject, ec)) {
    strError = strOsProject + ": no such folder";
    return false;
  }
  impl.strProject = impl.strFolder + "/project";
  // The game runs inside this copy, so files it writes by relative path do not change the caller's
  // project.
  std::filesystem::copy(strOsProject, impl.strProject, std::filesystem::copy_options::recursive, ec);
  if (ec) {
    strError = strOsProject + ": the project cannot be copied: " + ec.message();
    return false;
  }
  char szCurrent[plat::MAX_PATH] = {};
  if (plat::GetCurrentDirectory(sizeof szCurrent, szCurrent) == 0) {
    strError = "the current folder cannot be read";
    return false;
  }
  impl.strPreviousFolder = szCurrent;
  const std::string strFolder = ProgramPath(impl.strProject);
  if (strFolder.empty() || !plat::SetCurrentDirectory(strFolder.c_str())) {
    strError = impl.strProject + ": the folder cannot be entered";
    return false;
  }
  impl.bChangedFolder = true;
  // Set before the loads run, so that a start-up that fails half way is also released by the
  // destructor.
  impl.bLoaded = true;
  // The number of boxes shown so far, so that fail quotes a box only if this load showed one.
  const std::size_t nBoxes = impl.boxes.Boxes().size();
  auto fail = [&](const char* szStep) {
    strError = strOsProject + ": " + szStep;
    // Adds the text of the last error box, converted from Shift-JIS to UTF-8, since the game
    // reports the cause of a failed load to the user that way.
    const std::vector<cRecordingBoxService::Box> shown = impl.boxes.Boxes();
    if (shown.size() > nBoxes) strError += " (" + plat::SjisToUtf8Lossy(shown.back().strText) + ")";
    impl.ReadLogs();
    return false;
  };
  InstallGameImplementations();
  // Boxes are recorded (not drawn over the display); frames go through the driver's output.
  BoxDisplay().Install(nullptr);
  // Installed again after InstallGameImplementations, so the driver's output is in force whatever
  // that call set.
  FrameOutput().Install(impl.pOutput.get());
  if (!LoadGameProject()) return fail("the project data cannot be loaded");
  // These settings follow LoadGameProject, so that they replace what it loaded, and precede
  // OpenGameDisplay, which has to open the display the caller asked for.
  g_SystemIni.m_nDirect3D = display.bD3D;
  g_SystemIni.m_nBpp = display.nBpp;
  g_SystemIni.m_nVSync = 0;
  g_bWindowed = 0;
  // Default adapters and no pending faults, so a device loss injected by an earlier driver does
  // not reach this display.
  plat::d3d::SetAdapterConfig(plat::d3d::AdapterConfig{});
  plat::dd::SetAdapterConfig(plat::dd::AdapterConfig{});
  plat::d3d::fault::ClearAll();
  if (!OpenGameDisplay(1)) return fail("the display cannot be opened");
  if (!LoadGameResources()) return fail("the resources cannot be loaded");
  // No music plays in the driver: its requests are recorded.
  g_Bgm.ReleaseBgm();
  impl.WrapSoundEffects();
  impl.ReadLogs();
  return true;
}

const std::string& cSceneDriver::ProjectFolder() const { return m_pImpl->strProject; }

// Replaces the game's own scene for this number. The table is searched when a scene is made, so a
// creator set after Start still counts; an empty function falls back to CreateGameScene.
void cSceneDriver::SetSceneCreator(int nScene, std::function<cNewScene()> fnCreate) {
  m_pImpl->creators[nScene] = std::move(fnCreate);
}

// Clears the sounds, music, dialogs and switches of an earlier run, but not the boxes, the log
// lines or the step count. The factory is installed before SwitchScene, which needs it to make the
// first scene.
void cSceneDriver::Start(int nScene) {
  cImpl& impl = *m_pImpl;
  g_SceneManager.ReleaseScenes();
  g_SceneManager.SetSceneFactory([&impl](int n) {
    const auto it = impl.creators.find(n);
    return it != impl.creators.end() && it->second ? it->second() : CreateGameScene(n);
  });
  g_SceneManager.m_nScene = nScene;
  g_SceneManager.m_nNextScene = nScene;
  g_SceneManager.m_nPrevScene = 0;
  // The starting scene is taken as already seen, so SceneSwitches lists only later changes.
  impl.nLastScene = nScene;
  {
    std::lock_guard lock(impl.recordMutex);
    impl.sounds.clear();
    impl.music.clear();
    impl.nBgmResets = 0;
    impl.nRestores = 0;
    impl.dialogs.clear();
    impl.switches.clear();
  }
  impl.bClose = false;
  g_SceneManager.SwitchScene(nScene);
}

void cSceneDriver::SetScript(std::vector<cInputWords> script) {
  m_pImpl->script = std::move(script);
  // The new script begins with the next input read, wherever the old one had got to.
  m_pImpl->nReads = 0;
}

// Sets the keyboard state itself, apart from the direction and button words of the script. The key
// stays down over later steps until it is released.
void cSceneDriver::SetKey(int nVirtualKey, bool bDown) {
  plat::input::SetKeyDown(nVirtualKey, bDown);
  if (bDown) m_pImpl->heldKeys.push_back(nVirtualKey);
}

void cSceneDriver::AnswerOpenStage(const std::string& strOsPath) { m_pImpl->openStage.push_back(strOsPath); }
void cSceneDriver::AnswerOpenReplay(const std::string& strOsPath) { m_pImpl->openReplay.push_back(strOsPath); }
void cSceneDriver::AnswerSaveReplay(const std::string& strOsPath) { m_pImpl->saveReplay.push_back(strOsPath); }
void cSceneDriver::AnswerNameEntry(const std::string& strName) { m_pImpl->names.push_back(strName); }

void cSceneDriver::Step() {
  cImpl& impl = *m_pImpl;
  // The game loop closes the program when a frame cannot go on.
  if (g_SceneManager.Step() == 0) plat::PostMessage(impl.hWnd, plat::WM_CLOSE, 0, 0);
  // Does not return until the window's thread has emptied its queue, so requests posted during the
  // frame are in the records when the step ends.
  plat::SendMessage(impl.hWnd, kDrainPosted, 0, 0);
  impl.ReadLogs();
  // Compared once a step: a scene that changes twice within one frame gives a single entry, the
  // last.
  if (g_SceneManager.m_nScene != impl.nLastScene) {
    impl.nLastScene = g_SceneManager.m_nScene;
    std::lock_guard lock(impl.recordMutex);
    impl.switches.push_back(impl.nLastScene);
  }
  // Counted before the clock moves, so the clock already stands at the next frame's time when Step
  // returns.
  ++impl.nSteps;
  impl.MoveClock();
}

// Returns the number of steps really run: fewer than n when a close comes, and 0 when one was
// requested before the call.
int cSceneDriver::StepN(int n) {
  int nRun = 0;
  while (nRun < n && !m_pImpl->bClose) {
    Step();
    ++nRun;
  }
  return nRun;
}

// Runs at least one step before the first test if nMaxSteps is positive. The test comes before the
// close check, so a step that meets the condition and also requests a close counts as success.
bool cSceneDriver::StepUntil(const std::function<bool(const cSceneDriver&)>& fnDone, int nMaxSteps) {
  for (int i = 0; i < nMaxSteps; ++i) {
    Step();
    if (fnDone(*this)) return true;
    if (m_pImpl->bClose) return false;
  }
  return false;
}

int cSceneDriver::CurrentScene() const { return g_SceneManager.m_nScene; }
cScene* cSceneDriver::Scene() const { return g_SceneManager.GetScene(g_SceneManager.m_nScene); }
int cSceneDriver::Steps() const { return m_pImpl->nSteps; }
bool cSceneDriver::CloseRequested() const { return m_pImpl->bClose; }

// Refers to the live record and takes no lock, so read it between steps and copy it if it must
// outlast the next Step or Start.
const std::vector<int>& cSceneDriver::SoundRequests() const { return m_pImpl->sounds; }
const std::vector<std::pair<int, int>>& cSceneDriver::MusicRequests() const { return m_pImpl->music; }
int cSceneDriver::BgmResets() const { return m_pImpl->nBgmResets; }
std::vector<cRecordingBoxService::Box> cSceneDriver::Boxes() const { return m_pImpl->boxes.Boxes(); }
const std::vector<std::string>& cSceneDriver::Dialogs() const { return m_pImpl->dialogs; }
const std::vector<int>& cSceneDriver::SceneSwitches() const { return m_pImpl->switches; }
const std::vector<std::string>& cSceneDriver::ReportLines() const { return m_pImpl->reportLines; }
const std::vector<std::string>& cSceneDriver::TraceLines() const { return m_pImpl->traceLines; }

DDSURFACEDATA* cSceneDriver::PresentedFrame() const { return &BackBuffer; }

int cSceneDriver::SurfaceRestores() const { return m_pImpl->nRestores; }

void cSceneDriver::InjectDeviceLoss() { plat::d3d::fault::LoseDevice(); }
