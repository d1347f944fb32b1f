/*
 * Keeps a recording as two run-length coded channels of 16-bit words, plays it back frame by
 * frame, and moves it to and from files together with its stage and progress data. Recording
 * extends the last run or starts a new one; playback walks the runs with a position and a frame
 * counter per channel. The file order is stage, replay, progress, and the save and load functions
 * must agree on it. A file is loaded into local objects and handed to the caller after a clean
 * read. The last part proposes a file name that is not yet taken.
 */
#include "data/replay_data.h"

#include <algorithm>
#include <vector>
#include "base/logs.h"
#include "base/paths.h"
#include "data/rank_data.h"
#include "platform/core/win_types.h"
#include "platform/fs/files.h"

cReplayData g_Replay;
cReplayData g_PrevReplay;
cProgressData g_ReplayProgress;
cProgressData g_PrevReplayProgress;

namespace {

void LoadShortTable(cRecordReader& r, cArray<short>& table) {
  int n = 0;
  // Two bytes per element bound the count by what is left in the file, so a damaged count cannot
  // cause a huge allocation. On failure the table keeps its old contents.
  if (!r.ReadCount(n, 2)) return;
  table.assign(static_cast<std::size_t>(n), 0);
  r.Read(table.data(), table.size() * 2);
}

void SaveShortTable(cRecordWriter& w, const cArray<short>& table) {
  w.WriteInt(static_cast<int>(table.size()));
  w.Write(table.data(), table.size() * 2);
}

// The words 5, 5, 5, 0 become values {5, 0} and runs {3, 1}. Both tables grow together, so an
// index means the same run in each.
void AppendRun(cArray<short>& values, cArray<int>& runs, short word) {
  if (!values.empty() && !runs.empty() && values.back() == word) {
    ++runs.back();
    return;
  }
  values.push_back(word);
  runs.push_back(1);
}

bool Exhausted(const cArray<short>& values, const cArray<int>& runs, int nPos) {
  return nPos < 0 || static_cast<std::size_t>(nPos) >= values.size() || static_cast<std::size_t>(nPos) >= runs.size();
}

// One frame of a channel: its value, and on to the next run when this one has been played out
// (a run length below 1 from a damaged file lasts one frame).
short StepChannel(const cArray<short>& values, const cArray<int>& runs, int& nPos, int& nCount) {
  // The word is fetched before the position moves. With runs {3, 1} the first two calls count to 1
  // and 2; the third reaches 3, resets the counter and moves to run 1, yet still returns the word
  // of run 0.
  const short word = values.At(nPos);
  if (++nCount >= runs.At(nPos)) {
    nCount = 0;
    ++nPos;
  }
  return word;
}

}  // namespace

cReplayData::cReplayData() {
  ClearFields();
  Clear();
}

// The seed is the one declared member in every format version, so the version is ignored.
void cReplayData::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nRandomSeed);
}

void cReplayData::Clear() {
  ClearFields();
  m_DirValue.clear();
  m_BtnValue.clear();
  m_DirRun.clear();
  m_BtnRun.clear();
  // Playback is rewound too, so that old positions do not point into the next recording.
  m_nDirPos = m_nBtnPos = m_nDirCount = m_nBtnCount = 0;
}

void cReplayData::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadShortTable(r, m_DirValue);
  LoadShortTable(r, m_BtnValue);
  LoadIntTable(r, m_DirRun);
  LoadIntTable(r, m_BtnRun);
  // Values and runs are parallel tables, so unequal lengths refuse the file. The test waits until
  // all four are read, and Ok() keeps half-read tables out of it.
  if (r.Ok() && (m_DirRun.size() != m_DirValue.size() || m_BtnRun.size() != m_BtnValue.size())) {
    r.Fail("run lengths that do not match their values");
  }
  // AppendRun starts each run at 1 and only counts up, so a recording holds no shorter run.
  const auto shortRun = [](int n) { return n < 1; };
  if (r.Ok() && (std::any_of(m_DirRun.begin(), m_DirRun.end(), shortRun) ||
                 std::any_of(m_BtnRun.begin(), m_BtnRun.end(), shortRun))) {
    r.Fail("a run shorter than one frame");
  }
}

void cReplayData::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveShortTable(w, m_DirValue);
  SaveShortTable(w, m_BtnValue);
  SaveIntTable(w, m_DirRun);
  SaveIntTable(w, m_BtnRun);
}

void cReplayData::DescribeTables(cRecordVisitor& v) {
  // The visitor takes int values, so the shorts are widened into temporary copies.
  const std::vector<int> dir(m_DirValue.begin(), m_DirValue.end());
  const std::vector<int> btn(m_BtnValue.begin(), m_BtnValue.end());
  v.IntValues("m_DirValue", dir.data(), dir.size());
  v.IntValues("m_BtnValue", btn.data(), btn.size());
  v.Ints("m_DirRun", m_DirRun);
  v.Ints("m_BtnRun", m_BtnRun);
}

// Both channels get one word per call, so their runs add up to the same number of frames.
void cReplayData::RecordFrame(const short words[2]) {
  AppendRun(m_DirValue, m_DirRun, words[0]);
  AppendRun(m_BtnValue, m_BtnRun, words[1]);
}

int cReplayData::PlayFrame(short words[2]) {
  // Both channels are tested before either one steps. At the end the result is 1, with the words
  // and positions unchanged.
  if (Exhausted(m_DirValue, m_DirRun, m_nDirPos) || Exhausted(m_BtnValue, m_BtnRun, m_nBtnPos)) return 1;
  words[0] = StepChannel(m_DirValue, m_DirRun, m_nDirPos, m_nDirCount);
  words[1] = StepChannel(m_BtnValue, m_BtnRun, m_nBtnPos, m_nBtnCount);
  return 0;
}

int LoadReplayRecords(cRecordReader& r, cReplayData& replay, cProgressData& progress) {
  replay.Load(r);
  // Version 172 and older files carry no progress part; for them the caller's progress stays as it
  // was and the load still succeeds.
  if (r.Ok() && r.Version() > 172) progress.Load(r);
  return r.Ok() ? 1 : 0;
}

void SaveReplayRecords(cRecordWriter& w, cReplayData& replay, cProgressData& progress) {
  replay.Save(w);
  progress.Save(w);
}

int LoadReplayRecords(cRecordReader& r, cStageData& stage, cReplayData& replay, cProgressData& progress) {
  stage.Load(r);
  if (!r.Ok()) return 0;
  return LoadReplayRecords(r, replay, progress);
}

void SaveReplayRecords(cRecordWriter& w, cStageData& stage, cStageData& start, cReplayData& replay,
                       cProgressData& progress) {
  stage.SaveForReplay(w, start);
  SaveReplayRecords(w, replay, progress);
}

// Copies the recording but not the playback state: the target keeps its own positions and
// counters.
void AssignReplay(cReplayData& target, const cReplayData& src) {
  if (&target == &src) return;
  target.m_nRandomSeed = src.m_nRandomSeed;
  target.m_DirValue = src.m_DirValue;
  target.m_BtnValue = src.m_BtnValue;
  target.m_DirRun = src.m_DirRun;
  target.m_BtnRun = src.m_BtnRun;
}

int SaveReplayFile(cReplayData& replay, const char* szPath, cStageData& stage, cStageData& start,
                   cProgressData& progress) {
  std::unique_ptr<cRecordWriter> w = OpenRecordWrite(szPath);
  if (!w) return 0;
  SaveReplayRecords(*w, stage, start, replay, progress);
  // The writes need no checks of their own: the writer remembers a failure, and closing then
  // returns 0 and leaves the old file in place.
  return CloseRecordFile(w);
}

int LoadReplayFile(cReplayData& replay, const char* szPath, cStageData& stage, cStageData& start,
                   cProgressData& progress, std::string* pFailure) {
  std::unique_ptr<cRecordReader> r = OpenRecordRead(szPath);
  if (!r) {
    if (pFailure) *pFailure = "the file cannot be opened";
    return 0;
  }
  // Set before any record is read, so that surplus fields or texts in a replay outside user_data
  // are not reported as a program fault either.
  r->SetUserFile(true);
  cStageData loadedStage;
  cReplayData loadedReplay;
  cProgressData loadedProgress = progress;  // older files carry none: it stays as it is
  if (r->Ok()) {
    STAGELOADCONTROL control;
    control.bCheckEndMark = true;
    loadedStage.LoadStage(*r, control);
  }
  if (r->Ok()) LoadReplayRecords(*r, loadedReplay, loadedProgress);
  // The outcome and the damage text are taken while the reader still exists. After a failed read
  // the function returns here with the caller's stage, start, replay and progress untouched.
  const bool bOk = r->Ok();
  if (pFailure) *pFailure = r->DamageText();
  CloseRecordFile(r);
  if (!bOk) return 0;
  // The snapshot must come before the move, which leaves loadedStage without dependable contents.
  loadedStage.MakeStartSnapshot(start);
  stage = std::move(loadedStage);
  replay = loadedReplay;
  progress = loadedProgress;
  return 1;
}

std::string ReplayExtension() { return std::string("rpl4_") + kDataVersionText; }

std::string ProposeReplayName(const std::string& strStageName) {
  if (strStageName.empty()) return {};
  const std::string strExt = ReplayExtension();
  const std::string strFile = StageFilePart(strStageName);
  char szName[plat::MAX_PATH] = "";
  // Leaves room for a dot and the closing NUL in the buffer; a longer name gives an empty result.
  if (strFile.size() + strExt.size() + 1 >= sizeof szName) return {};
  ChangeExtension(szName, strFile.c_str(), strExt.c_str());
  std::string strBase;
  FormatString(strBase, "user_data\\rpl4\\%s", szName);
  if (strBase.size() + 3 >= sizeof szName) return {};
  std::string strChosen = strBase;
  // Tries up to 81 number pairs, j running fastest, and returns the first whose path has no file
  // attributes. If all are taken, the last name made is returned although that file exists, so the
  // caller may be offered an existing file.
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8; ++j) {
      char szNumbered[plat::MAX_PATH] = "";
      if (!MakeNumberedName(szNumbered, strBase.c_str(), i, j)) continue;
      strChosen = szNumbered;
      if (plat::GetFileAttributes(szNumbered) == plat::INVALID_FILE_ATTRIBUTES) return StageFilePart(strChosen);
    }
  }
  return StageFilePart(strChosen);
}
