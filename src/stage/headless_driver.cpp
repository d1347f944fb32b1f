/*
 * Drives a stage scene without a real window. The constructor puts the driver's own window, log
 * files, message boxes, frame output and sub-loop frames into the program-wide places, and the
 * destructor restores the window, boxes and outputs. In between, a stage or replay is loaded into
 * the global play copy, Start creates the scene, and each Step feeds scripted input, runs one
 * frame and collects messages, log lines, hashes and the outcome. Sub-loops opened inside a frame
 * read a script of their own, and both kinds of frame share one fake clock derived from their
 * counts.
 */
#include "stage/headless_driver.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/frame_timer.h"
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/paths.h"
#include "base/user_messages.h"
#include "data/database.h"
#include "data/progress_data.h"
#include "data/record.h"
#include "data/replay_data.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "dd/frame_output.h"
#include "platform/core/messages.h"
#include "platform/fs/files.h"
#include "platform/input/keyboard.h"
#include "platform/text/sjis.h"
#include "data/replay_data.h"
#include "stage/modal_loop.h"
#include "stage/stage_scene.h"
#include "ui/name_dialog.h"

namespace {

// The window procedure is handed no object, so it finds the driver here. Null outside a driver's
// life, when messages are answered with 0.
cHeadlessDriver* s_pDriver = nullptr;

plat::LRESULT DriverWindowProc(plat::HWND /*hWnd*/, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return s_pDriver ? s_pDriver->OnWindowMessage(msg, wParam, lParam) : 0;
}

// A program path (Shift-JIS, backslashes) of an OS path.
std::string ProgramPath(const std::string& strOsPath) {
  const std::optional<std::string> path = plat::FromOsPath(strOsPath);
  return path ? *path : std::string();
}

// Reads hexadecimal digits without a prefix. The limit is checked after every digit, and with the
// cap of 16 digits the value cannot overflow before it is refused: 10000 with a limit of FFFF
// fails at the fifth digit. After a failure nValue may hold part of the number.
bool ParseHex(std::string_view token, unsigned long long nMax, unsigned long long& nValue) {
  if (token.empty() || token.size() > 16) return false;
  nValue = 0;
  for (const char c : token) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    nValue = nValue * 16 + static_cast<unsigned>(d);
    if (nValue > nMax) return false;
  }
  return true;
}

// The tokens are views into the line, so the script text must outlive them. A carriage return
// counts as a separator, so lines ending in CR LF parse like the others.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// The play-mode values a driver changes, put back when it ends.
cModeValues s_SavedModes;

}  // namespace

cModeValues::cModeValues()
    : nTitleChoice(g_nTitleChoice),
      nPlayMode(g_nPlayMode),
      bStartFilePlay(g_bStartFilePlay),
      bRankingOn(g_bRankingOn),
      bFromEditor(g_bFromEditor),
      nFrameRate(g_nFrameRate),
      nFadeSpeed(g_nFadeSpeed) {}

void cModeValues::Restore() const {
  g_nTitleChoice = nTitleChoice;
  g_nPlayMode = nPlayMode;
  g_bStartFilePlay = bStartFilePlay;
  g_bRankingOn = bRankingOn;
  g_bFromEditor = bFromEditor;
  g_nFrameRate = nFrameRate;
  g_nFadeSpeed = nFadeSpeed;
}

// Each line that is not skipped must have exactly three tokens: "A 2 1" appends ten frames with
// direction word 2 and button word 1. When a bad line ends the reading, the entries of the lines
// before it stay in out.
bool ParseInputScript(std::string_view text, std::vector<cInputWords>& out, int& nBadLine, std::size_t nMaxFrames) {
  nBadLine = 0;
  int nLine = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++nLine;
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty() || tokens[0][0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    unsigned long long nFrames = 0, nDir = 0, nBtn = 0;
    if (tokens.size() != 3 || !ParseHex(tokens[0], 0xFFFFFFFFull, nFrames) || nFrames == 0 ||
        !ParseHex(tokens[1], 0xFFFF, nDir) || !ParseHex(tokens[2], 0xFFFF, nBtn)) {
      nBadLine = nLine;
      return false;
    }
    const cInputWords words{static_cast<std::uint16_t>(nDir), static_cast<std::uint16_t>(nBtn)};
    // At the limit just the appending stops; later lines are still parsed, so a bad one among them
    // is still reported.
    for (unsigned long long i = 0; i < nFrames && out.size() < nMaxFrames; ++i) out.push_back(words);
    if (end == text.size()) break;
  }
  return true;
}

// Counts what the scene manager and the nested loops hand to the display.
class cHeadlessDriver::cCountingOutput : public cFrameOutput {
 public:
  int Present() override {
    ++m_nPresents;
    return 1;
  }
  void BltToWindow() override { ++m_nPresents; }
  void BltToPrimary() override { ++m_nPresents; }
  void Flip() override { ++m_nPresents; }
  int m_nPresents = 0;
};

// The sub-loops' frames: the fake clock, the modal script, presents counted with the steps'.
class cHeadlessDriver::cModalFrames : public cModalFrame {
 public:
  explicit cModalFrames(cHeadlessDriver& driver) : m_Driver(driver) {}
  bool HasFrames() override { return true; }
  bool IsAppActive() override { return m_Driver.m_bAppActive; }
  // The count goes up before the clock and the hook, so the first frame after SetModalScript is
  // number 1 for the hook and entry 0 for ReadInput.
  void WaitFrame() override {
    ++m_Driver.m_nModalFrames;
    m_Driver.SetClock();
    if (m_Driver.m_fnModalHook) m_Driver.m_fnModalHook(m_Driver.m_nModalFrames - m_Driver.m_nModalScriptStart);
  }
  void ReadInput(cArray<cKeyInput>& input) override {
    // If no frame has been waited for since the script was set, the index is -1, which turns into
    // a huge unsigned number and gives zero words, like the end of the script.
    const std::size_t nIndex = static_cast<std::size_t>(m_Driver.m_nModalFrames - m_Driver.m_nModalScriptStart - 1);
    const cInputWords words = nIndex < m_Driver.m_ModalScript.size() ? m_Driver.m_ModalScript[nIndex] : cInputWords{};
    cKeyInput& keys = input.At(0);
    keys.m_wDirection = words.wDirection;
    keys.m_wButton = words.wButton;
    keys.m_nDirCode = DirectionToNumpad(words.wDirection);
  }
  void PresentFrame() override { m_Driver.m_pOutput->BltToWindow(); }
  void Idle() override {
    ++m_Driver.m_nIdleMs;
    m_Driver.SetClock();
  }

 private:
  cHeadlessDriver& m_Driver;
};

cHeadlessDriver::cHeadlessDriver(plat::DWORD nClockStart) : m_Clock(nClockStart), m_nClockStart(nClockStart) {
  // Taken before the frame rate and fade speed are set below; a later snapshot would bring back
  // the driver's own values.
  s_SavedModes = cModeValues{};
  s_pDriver = this;
  char szPattern[] = "/tmp/qm-headless-XXXXXX";
  if (::mkdtemp(szPattern)) m_strFolder = szPattern;
  m_strTracePath = m_strFolder + "/ZI_Radi.txt";
  m_strReportPath = m_strFolder + "/Report_Game.txt";
  SetDebugLog(1, ProgramPath(m_strTracePath).c_str());
  SetLogFile(ProgramPath(m_strReportPath).c_str());
  m_hWnd = plat::CreateWindowHandle(DriverWindowProc);
  m_hPreviousWnd = g_hWnd.load();
  g_hWnd = m_hWnd;
  m_ScopedBoxes.emplace(m_Boxes);
  m_pOutput = std::make_unique<cCountingOutput>();
  m_pPreviousOutput = &FrameOutput().Get();
  FrameOutput().Install(m_pOutput.get());
  m_pModalFrames = std::make_unique<cModalFrames>(*this);
  m_pPreviousModalFrames = &ModalFrame().Get();
  ModalFrame().Install(m_pModalFrames.get());
  ResetFrameTimers();
  // The frame values the game's start-up sets.
  g_nFrameRate = 60;
  g_nFadeSpeed = 10;
  for (std::size_t i = 0; i < g_KeyInput.size(); ++i) g_KeyInput[i].SetRepeat(18, 6);
  for (int nKey : {plat::VK_SPACE, plat::VK_F1, plat::VK_F1 + 1, plat::VK_F1 + 2}) plat::input::SetKeyDown(nKey, false);
}

cHeadlessDriver::~cHeadlessDriver() {
  // The scene goes first, detached from the call log, while the global lists of players,
  // characters, items and cells still hold their contents.
  if (m_pScene) m_pScene->m_pCallLog = nullptr;
  m_pScene.reset();
  g_Players.clear();
  g_Charas.clear();
  g_Items.clear();
  g_BlockMap.clear();
  for (int nKey : m_HeldKeys) plat::input::SetKeyDown(nKey, false);
  if (!g_KeyInput.empty()) {
    g_KeyInput[0].ClearDirection();
    g_KeyInput[0].ClearButtons();
  }
  FrameOutput().Install(m_pPreviousOutput);
  ModalFrame().Install(m_pPreviousModalFrames);
  m_ScopedBoxes.reset();
  g_hWnd = m_hPreviousWnd;
  // s_pDriver is cleared at the very end, so messages sent while the window is destroyed still
  // reach a driver whose members exist.
  if (m_hWnd) plat::DestroyWindow(m_hWnd);
  SetDebugLog(0, "");
  s_SavedModes.Restore();
  if (m_bChangedFolder) plat::SetCurrentDirectory(m_strPreviousFolder.c_str());
  std::error_code ec;
  // The error code keeps a failed removal from throwing a filesystem error out of the destructor.
  // An empty name means that no folder was made.
  if (!m_strFolder.empty()) std::filesystem::remove_all(m_strFolder, ec);
  ResetFrameTimers();
  s_pDriver = nullptr;
}

bool cHeadlessDriver::LoadProject(const std::string& strOsFolder, std::string& strError) {
  std::error_code ec;
  if (!std::filesystem::is_directory(strOsFolder, ec)) {
    strError = strOsFolder + ": no such folder";
    return false;
  }
  // Remembered at the first successful change only: a second load starts from the first project's
  // folder, and the destructor must go back to the one before both.
  if (!m_bChangedFolder) {
    char szCurrent[plat::MAX_PATH] = {};
    if (plat::GetCurrentDirectory(sizeof szCurrent, szCurrent) == 0) {
      strError = "the current folder cannot be read";
      return false;
    }
    m_strPreviousFolder = szCurrent;
  }
  const std::string strFolder = ProgramPath(strOsFolder);
  if (strFolder.empty() || !plat::SetCurrentDirectory(strFolder.c_str())) {
    strError = strOsFolder + ": the folder cannot be entered";
    return false;
  }
  m_bChangedFolder = true;
  g_nDataVersion = CURRENT_DATA_VERSION;
  g_bStripCR = 1;
  if (!g_Database.LoadDatabase()) {
    strError = strOsFolder + ": the database cannot be loaded";
    return false;
  }
  g_Database.MakeReversedEffectTables();
  g_Database.BuildAnimeTables(g_AnimePatterns);
  g_Database.BuildEffectTables(g_EffectPatterns);
  g_Database.BuildCharaEffectTables(g_CharaEffectParam, g_CharaEffectParamRev);
  g_Database.BuildScrEffectTables(g_ScreenEffectParam, g_ScreenEffectParamRev);
  std::string strFailure;
  if (!g_SystemData.LoadFile(g_szPath[PATH_SYSTEM_DATA], &strFailure)) {
    strError = strOsFolder + ": the system data cannot be loaded: " + strFailure;
    return false;
  }
  return true;
}

bool cHeadlessDriver::LoadStageFile(const std::string& strOsPath, std::string& strError) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(strOsPath, ec)) {
    strError = strOsPath + ": no such stage file";
    return false;
  }
  const std::string strPath = ProgramPath(strOsPath);
  // The loader may give its reason in a message box. The count before the call tells whether the
  // last box belongs to this failure or to something earlier.
  const std::size_t nBoxes = m_Boxes.Boxes().size();
  if (strPath.empty() || strPath.size() >= plat::MAX_PATH || LoadStageForPlay(strPath.c_str(), 0, &g_StageStart) == 0) {
    strError = strOsPath + ": the stage cannot be loaded";
    const std::vector<cRecordingBoxService::Box> boxes = m_Boxes.Boxes();
    if (boxes.size() > nBoxes) strError += " (" + plat::SjisToUtf8Lossy(boxes.back().strText) + ")";
    return false;
  }
  // Messages posted during the load are taken now, so that they are not mixed with those of the
  // next Step.
  TakePosted();
  return true;
}

void cHeadlessDriver::UseStage(const cStageData& stage) {
  g_StageData = stage;
  g_StageData.m_bLoaded = 1;
  g_StageData.MakeStartSnapshot(g_StageStart);
}

bool cHeadlessDriver::SaveCurrentReplay(const std::string& strOsPath, std::string& strError) {
  const std::string strPath = ProgramPath(strOsPath);
  std::unique_ptr<cRecordWriter> w = strPath.empty() ? nullptr : OpenRecordWrite(strPath.c_str());
  if (w) SaveReplayRecords(*w, g_StageData, g_StageStart, g_Replay, g_ReplayProgress);
  // The close is checked as well: a 0 from it fails the save even when the records were all handed
  // over.
  if (!w || CloseRecordFile(w) == 0) {
    strError = strOsPath + ": the replay cannot be written";
    return false;
  }
  return true;
}

bool cHeadlessDriver::LoadReplayFile(const std::string& strOsPath, std::string& strError) {
  const std::string strPath = ProgramPath(strOsPath);
  std::unique_ptr<cRecordReader> r = strPath.empty() ? nullptr : OpenRecordRead(strPath.c_str());
  auto pStage = std::make_unique<cStageData>();
  cReplayData replay;
  // Starts as a copy of the live record, so a replay without a progress part leaves those values
  // as they are. Reading goes into locals and the globals are changed after success, so an
  // unreadable file leaves the loaded stage and replay in place.
  cProgressData progress = g_LiveProgress;
  const bool bRead = r && r->Ok() && LoadReplayRecords(*r, *pStage, replay, progress) != 0;
  if (r) CloseRecordFile(r);
  if (!bRead) {
    strError = strOsPath + ": the replay cannot be read";
    return false;
  }
  g_StageData = std::move(*pStage);
  g_StageData.m_strPath = strPath;
  g_StageData.m_bLoaded = 1;
  g_StageData.MakeStartSnapshot(g_StageStart);
  AssignReplay(g_Replay, replay);
  g_ReplayProgress = progress;
  g_LiveProgress = progress;
  return true;
}

void cHeadlessDriver::SetStageFactory(StageFactory fnCreate) { m_fnCreate = std::move(fnCreate); }

// Free play and the editor's test differ only in the two flags, which are reset first so that an
// earlier test run does not leave them set. Counters, hashes and log lines run on across a second
// Start, and because m_nPlayFrames does too, so does the place in the script.
void cHeadlessDriver::Start(eDriverMode mode) {
  m_pScene.reset();
  g_bStartFilePlay = 0;
  g_bFromEditor = false;
  switch (mode) {
    case eDriverMode::Story:
      g_nTitleChoice = 0;
      g_nPlayMode = PLAYMODE_STORY;
      break;
    case eDriverMode::Challenge:
      g_nTitleChoice = 2;
      g_nPlayMode = PLAYMODE_CHALLENGE;
      break;
    case eDriverMode::Free:
      g_nTitleChoice = kTitleChoiceFreePlay;
      g_nPlayMode = PLAYMODE_FREE;
      break;
    case eDriverMode::Replay:
      g_nTitleChoice = 4;
      g_nPlayMode = PLAYMODE_REPLAY;
      break;
    case eDriverMode::EditorTest:
      g_nTitleChoice = kTitleChoiceFreePlay;
      g_nPlayMode = PLAYMODE_FREE;
      g_bStartFilePlay = 1;
      g_bFromEditor = true;
      break;
  }
  g_bRankingOn = 0;
  m_pScene = m_fnCreate ? m_fnCreate() : std::make_unique<cStageScene>();
  m_CallLog.clear();
  m_pScene->m_pCallLog = &m_CallLog;
}

void cHeadlessDriver::SetScript(std::vector<cInputWords> script) { m_Script = std::move(script); }
void cHeadlessDriver::SetModalScript(std::vector<cInputWords> script) {
  m_ModalScript = std::move(script);
  // Makes the script relative to this moment: when it is set after 5 sub-loop frames, the sixth
  // reads entry 0.
  m_nModalScriptStart = m_nModalFrames;
}
void cHeadlessDriver::SetModalHook(std::function<void(int)> fnHook) { m_fnModalHook = std::move(fnHook); }

// 1/60 s per step and per sub-loop frame, 1 ms per sub-loop pass without a frame.
void cHeadlessDriver::SetClock() {
  // The time is computed from the totals instead of being added up, so rounding does not
  // accumulate: 1, 2 and 3 frames give 16, 33 and 50 ms, and 60 give 1000. The 64-bit count keeps
  // the product from overflowing.
  const unsigned long long nFrames = static_cast<unsigned long long>(m_nSteps) + static_cast<unsigned>(m_nModalFrames);
  m_Clock.Set(m_nClockStart + static_cast<plat::DWORD>(nFrames * 1000u / 60u) + m_nIdleMs);
}

void cHeadlessDriver::SetKey(int nVirtualKey, bool bDown) {
  plat::input::SetKeyDown(nVirtualKey, bDown);
  // A release does not take the key off the list, so a key may be listed twice or be up already
  // when the destructor releases it; doing so again changes nothing.
  if (bDown) m_HeldKeys.push_back(nVirtualKey);
}

cInputWords cHeadlessDriver::ScriptWords() const {
  const std::size_t nIndex = static_cast<std::size_t>(m_nPlayFrames);
  return nIndex < m_Script.size() ? m_Script[nIndex] : cInputWords{};
}

// Valid only after Start, since the scene pointer is followed unchecked.
cStageScene& cHeadlessDriver::Scene() { return *m_pScene; }
const cStageScene& cHeadlessDriver::Scene() const { return *m_pScene; }
int cHeadlessDriver::Presents() const { return m_pOutput->m_nPresents; }

// The words go in before Run, and messages and log lines are collected after it, so they belong to
// this frame. The clock moves last: the first step of a new driver begins at m_nClockStart.
// Without a scene nothing happens and no step is counted.
void cHeadlessDriver::Step() {
  if (!m_pScene) return;
  cStageScene& scene = *m_pScene;
  const cInputWords words = ScriptWords();
  cKeyInput& input = g_KeyInput.At(0);
  input.m_wDirection = words.wDirection;
  input.m_wButton = words.wButton;
  input.m_nDirCode = DirectionToNumpad(words.wDirection);
  const bool bPlayFrame = scene.m_nState == STAGE_PLAY;
  const cPlayer* pPlayer = Player0();
  const int bWasDying = pPlayer ? pPlayer->m_bDying : 0;
  const std::size_t nTraceBefore = m_TraceLines.size();

  scene.Run();
  TakePosted();
  ReadNewLines(m_strTracePath, m_nTraceOffset, m_TraceLines);
  ReadNewLines(m_strReportPath, m_nReportOffset, m_ReportLines);
  m_nLastFrameTrace = nTraceBefore;
  m_pOutput->BltToWindow();
  ++m_nSteps;
  SetClock();

  // A frame that went to the pause menu (or, in a replay, back to the start) before it read the
  // input played nothing.
  if (!bPlayFrame || scene.m_nState == STAGE_PAUSE || scene.m_nState == STAGE_START) return;
  ++m_nPlayFrames;
  m_LastRecord = RecordStageState(scene);
  m_Hashes.push_back(m_LastRecord.Hash());
  if (m_fnRecord) m_fnRecord(m_nPlayFrames, m_LastRecord);
  // An outcome holds until the next play frame clears it. A player who was already dying before
  // the frame is not judged again, so one death is reported once.
  m_nOutcome = ePlayOutcome::None;
  m_strCause.clear();
  if (!bWasDying) JudgeOutcome(nTraceBefore);
}

void cHeadlessDriver::JudgeOutcome(std::size_t nTraceBefore) {
  const cStageScene& scene = *m_pScene;
  if (scene.m_nState == STAGE_RESULT) {
    m_nOutcome = ePlayOutcome::Clear;
    return;
  }
  const cPlayer* pPlayer = Player0();
  if (!pPlayer || !pPlayer->m_bDying) return;
  for (std::size_t i = nTraceBefore; i < m_TraceLines.size(); ++i) {
    if (m_TraceLines[i].rfind("Dead ", 0) == 0) m_strCause = m_TraceLines[i];
  }
  // A dying player without a "Dead " line counts as timed out if the limit applies and is down to
  // 0 or less. With such a line it is a death even then, and the last one of the step is the
  // cause.
  m_nOutcome = m_strCause.empty() && !scene.m_bNoTimeLimit && scene.m_nTimeLimit <= 0 ? ePlayOutcome::TimeUp
                                                                                      : ePlayOutcome::Death;
}

int cHeadlessDriver::StepN(int n) {
  int nRun = 0;
  while (nRun < n && !m_bClose) {
    Step();
    ++nRun;
  }
  return nRun;
}

// A step runs before the first check, even if the close was requested earlier; with nMaxSteps 0
// the predicate is not called. It is asked before the close is looked at, so a frame that meets
// both gives true.
bool cHeadlessDriver::StepUntil(const std::function<bool(const cHeadlessDriver&)>& fnDone, int nMaxSteps) {
  for (int i = 0; i < nMaxSteps; ++i) {
    Step();
    if (fnDone(*this)) return true;
    if (m_bClose) return false;
  }
  return false;
}

std::vector<std::string> cHeadlessDriver::LastFrameTrace() const {
  return std::vector<std::string>(m_TraceLines.begin() + static_cast<std::ptrdiff_t>(m_nLastFrameTrace),
                                  m_TraceLines.end());
}

plat::LRESULT cHeadlessDriver::OnWindowMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (msg == UM_PLAYSE) {
    m_Sounds.push_back(static_cast<int>(wParam));
  } else if (msg == UM_PLAYBGM) {
    m_Music.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
  } else if (msg == plat::WM_CLOSE) {
    m_bClose = true;
  } else if (msg == UM_SAVEREPLAY) {
    m_SaveRequests.push_back(static_cast<int>(wParam));
    // The result is written before the done flag, so code that waits for the flag finds the answer
    // ready: cancelled, with no dialog shown.
    g_bDlgResult = 0;
    g_bDlgDone = 1;
  } else if (msg == UM_NAMEENTRY) {
    ++m_nNameEntries;
    if (g_pStageRankName) *g_pStageRankName = m_strEnteredName;
    // Set even when there is no name to fill in, so that a wait for the dialog can end.
    g_bNameDlgDone = 1;
  }
  return 0;
}

void cHeadlessDriver::TakePosted() {
  plat::MSG m{};
  while (plat::PeekMessage(&m, m_hWnd, 0, 0, plat::PM_REMOVE)) {
    if (m.message == plat::WM_QUIT) break;
    OnWindowMessage(m.message, m.wParam, m.lParam);
  }
}

// Reads the bytes added since nOffset and moves it past the last newline. If the file holds "ab",
// a newline and "cd", reading from 0 gives the line "ab" and offset 3; "cd" is read again once its
// line is complete.
void cHeadlessDriver::ReadNewLines(const std::string& strOsPath, std::size_t& nOffset,
                                   std::vector<std::string>& lines) {
  std::ifstream in(strOsPath, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const std::streamoff nSize = in.tellg();
  if (nSize < 0 || static_cast<std::size_t>(nSize) < nOffset) nOffset = 0;  // truncated: read again
  if (static_cast<std::size_t>(nSize) == nOffset) return;
  in.seekg(static_cast<std::streamoff>(nOffset));
  std::string text(static_cast<std::size_t>(nSize) - nOffset, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Only whole lines; a line still being written is read at the next frame.
  const std::size_t nLast = text.rfind('\n');
  if (nLast == std::string::npos) return;
  nOffset += nLast + 1;
  std::size_t start = 0;
  while (start <= nLast) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
}
