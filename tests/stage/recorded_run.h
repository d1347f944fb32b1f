// Whole-play runs recorded and replayed from the replay file: every play frame's state hash, the
// record of one chosen frame, the trace.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/stage_data.h"
#include "stage/headless_driver.h"
#include "stage/state_hash.h"

namespace stagetest {

// A scratch folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const char* szName) const { return m_strPath + "/" + szName; }

 private:
  std::string m_strPath;
};

struct RunResult {
  std::vector<std::uint64_t> hashes;
  cStateRecord captured;  // the record of the frame asked for
  std::vector<std::string> trace;
};

// Called after every frame of a recorded run.
using FrameHook = std::function<void(cHeadlessDriver&)>;

// The default database, replay recording on, the replays and the progress records fresh.
void PrepareRecordedPlay();

// Plays the stage in free mode (clock 424242, the seed) with the script until nFrames play
// frames, a clear or a death, then saves the current replay to the file.
RunResult RecordRun(const cStageData& stage, const std::vector<cInputWords>& words, int nFrames,
                    const std::string& strReplay, int nCapture, const FrameHook& fnEachFrame = {});
// Plays the replay file back (another clock) for as many frames.
RunResult ReplayRun(const std::string& strReplay, int nFrames, int nCapture, const FrameHook& fnEachFrame = {});

}  // namespace stagetest
