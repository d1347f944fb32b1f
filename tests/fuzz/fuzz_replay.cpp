// Fuzz target: the replay record and the progress snapshot of a replay file (the parts after its
// stage part), read as the replay reader reads them.
#include "data/replay_data.h"
#include "fuzz_target.h"

namespace {

std::vector<unsigned char> SaveParts(cReplayData& replay, cProgressData& progress) {
  cRecordWriter w;
  w.WriteVersion();
  SaveReplayRecords(w, replay, progress);
  return w.Bytes();
}

bool LoadParts(const std::uint8_t* data, std::size_t size, cReplayData& replay, cProgressData& progress) {
  cRecordReader r(data, size);
  return r.ReadVersion() && LoadReplayRecords(r, replay, progress) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PlayerSwitches();
  cReplayData replay;
  cProgressData progress;
  if (!LoadParts(data, size, replay, progress)) return 0;
  // Playback of whatever the runs hold (the first frames; a run may last for years).
  short words[2];
  for (int i = 0; i < 4096 && replay.PlayFrame(words) == 0; ++i) {
  }
  const std::vector<unsigned char> once = SaveParts(replay, progress);
  cReplayData replay2;
  cProgressData progress2;
  fuzz::Check(LoadParts(once.data(), once.size(), replay2, progress2), "saved parts load");
  fuzz::Check(SaveParts(replay2, progress2) == once, "saved parts save the same again");
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cReplayData replay;
  replay.m_nRandomSeed = 12345;
  for (int i = 0; i < 40; ++i) {
    const short words[2] = {static_cast<short>(i / 7), static_cast<short>(i / 13)};
    replay.RecordFrame(words);
  }
  cProgressData progress;
  progress.m_ClearFlag.assign(2, 1);
  progress.m_Variable.assign(2, 3);
  const std::vector<unsigned char> b = SaveParts(replay, progress);
  const std::vector<unsigned char> part = replay.SaveBytes();
  Bytes old = ByteBuilder().I32(172).Data();
  old.insert(old.end(), part.begin() + 4, part.end());
  return {Bytes(b.begin(), b.end()), old};
}
