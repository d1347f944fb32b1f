// The input recording of one stage play: the random seed and the first player's two input words
// (direction and buttons), each stored as runs of equal values.
//
// Its part of a replay file: the record part (int32 1, int32 seed, int32 0); the direction values
// and the button values (each int32 n, then n int16); the direction runs and the button runs
// (each int32 n, then n int32 frame counts). A replay file holds, after its version word, the
// stage part, this part and (above version 172) the progress snapshot of the play's start.
#pragma once
#include "base/checked_array.h"
#include "data/progress_data.h"
#include "data/record.h"
#include "data/stage_data.h"

class cReplayData : public cRecord {
 public:
  // Clear.
  cReplayData();
  void SetVersionLayout(int nVersion) override;
  // The record part and the four tables. A run table whose length differs from its value table's,
  // or a run shorter than one frame, damages the read.
  void Load(cRecordReader& r) override;
  void Save(cRecordWriter& w) override;
  void DescribeTables(cRecordVisitor& v) override;

  // Seed 0, no runs, the playback at the start.
  void Clear();
  // Appends one frame: words[0] the direction word, words[1] the button word. A word equal to
  // the last run's value lengthens that run; another starts a run of 1.
  void RecordFrame(const short words[2]);
  // The words of the next frame; 0, or 1 (words unchanged) when either channel is exhausted.
  int PlayFrame(short words[2]);

  cArray<short> m_DirValue;  // run values of the direction word
  cArray<short> m_BtnValue;  // run values of the button word
  cArray<int> m_DirRun;      // run lengths in frames, one per value
  cArray<int> m_BtnRun;
  int m_nRandomSeed = 0;
  // Playback: the current run of each channel, and the frames of it already played.
  int m_nDirPos = 0;
  int m_nBtnPos = 0;
  int m_nDirCount = 0;
  int m_nBtnCount = 0;
};

// The parts of a replay file that follow its stage part: the replay record, then, when the file's
// version is above 172, the progress snapshot (older files leave `progress` as it is). 1 when the
// read is undamaged.
int LoadReplayRecords(cRecordReader& r, cReplayData& replay, cProgressData& progress);
// The same parts in the current version (always with the progress snapshot).
void SaveReplayRecords(cRecordWriter& w, cReplayData& replay, cProgressData& progress);
// A whole replay file after its version word: the stage part into `stage`, then the parts above.
int LoadReplayRecords(cRecordReader& r, cStageData& stage, cReplayData& replay, cProgressData& progress);
// The stage part as the replay of a play stores it (the stage's kinds and placements, the rest
// from its start snapshot `start`), then the parts above.
void SaveReplayRecords(cRecordWriter& w, cStageData& stage, cStageData& start, cReplayData& replay,
                       cProgressData& progress);

// The current and the previous replay, each with the progress record of its start.
extern cReplayData g_Replay;
extern cReplayData g_PrevReplay;
extern cProgressData g_ReplayProgress;
extern cProgressData g_PrevReplayProgress;

// The seed and the four tables of src (the playback cursors stay).
void AssignReplay(cReplayData& target, const cReplayData& src);
// A replay file: the version word, the play stage's part (the start snapshot's header), the
// replay, the progress snapshot. 1 written; 0 when the file cannot be created or written (an old
// file is kept).
int SaveReplayFile(cReplayData& replay, const char* szPath, cStageData& stage, cStageData& start,
                   cProgressData& progress);
// Reads a replay file as a whole into temporary records and only then hands them over: the stage,
// its start snapshot (header copy, empty kind and placed tables), the replay and (above version
// 172) the progress. 0 with every target unchanged when the file cannot be opened or read whole.
int LoadReplayFile(cReplayData& replay, const char* szPath, cStageData& stage, cStageData& start,
                   cProgressData& progress, std::string* pFailure = nullptr);

// The extension of replay files, "rpl4_" and the data version.
std::string ReplayExtension();
// The name offered for saving a replay of the stage: its file part with the replay extension and
// the first "_ij" (i, j 0..8) for which no file exists in user_data\rpl4 ("_88" when all do), as a
// file name only; empty for an empty stage name.
std::string ProposeReplayName(const std::string& strStageName);
