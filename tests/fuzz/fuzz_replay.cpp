// Fuzz target: a replay file (the stage part, the replay record and, above version 172, the
// progress snapshot), read as the replay reader reads it.
#include "data/replay_data.h"
#include "fuzz_target.h"

namespace {

struct ReplayFile {
  cStageData stage;
  cStageData start;
  cReplayData replay;
  cProgressData progress;
};

std::vector<unsigned char> SaveParts(ReplayFile& f) {
  cRecordWriter w;
  w.WriteVersion();
  SaveReplayRecords(w, f.stage, f.start, f.replay, f.progress);
  return w.Bytes();
}

bool LoadParts(const std::uint8_t* data, std::size_t size, ReplayFile& f) {
  cRecordReader r(data, size);
  const bool bOk = r.ReadVersion() && LoadReplayRecords(r, f.stage, f.replay, f.progress) != 0;
  f.stage.MakeStartSnapshot(f.start);
  return bOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PlayerSwitches();
  ReplayFile file;
  if (!LoadParts(data, size, file)) return 0;
  // Playback of whatever the runs hold (the first frames; a run may last for years).
  short words[2];
  for (int i = 0; i < 4096 && file.replay.PlayFrame(words) == 0; ++i) {
  }
  const std::vector<unsigned char> once = SaveParts(file);
  ReplayFile again;
  fuzz::Check(LoadParts(once.data(), once.size(), again), "a saved replay file loads");
  fuzz::Check(SaveParts(again) == once, "a saved replay file saves the same again");
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  ReplayFile f;
  f.stage.m_nWidth = 30;
  cCharaData hero;
  hero.m_nFaction = CHARA_FACTION_PLAYER;
  hero.m_nGraphicNumber = 1;
  f.stage.m_vCharas = {hero};
  f.stage.MakeStartSnapshot(f.start);
  f.replay.m_nRandomSeed = 12345;
  for (int i = 0; i < 40; ++i) {
    const short words[2] = {static_cast<short>(i / 7), static_cast<short>(i / 13)};
    f.replay.RecordFrame(words);
  }
  f.progress.m_ClearFlag.assign(2, 1);
  f.progress.m_Variable.assign(2, 3);
  const std::vector<unsigned char> now = SaveParts(f);
  // Version 172: no end mark after the stage part, no progress snapshot.
  g_nDataVersion = 172;
  cRecordWriter w;
  w.WriteVersion();
  f.stage.SaveForReplay(w, f.start);
  f.replay.Save(w);
  g_nDataVersion = CURRENT_DATA_VERSION;
  return {Bytes(now.begin(), now.end()), Bytes(w.Bytes().begin(), w.Bytes().end())};
}
