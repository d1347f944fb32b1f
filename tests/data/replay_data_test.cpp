/*
 * Checks cReplayData, which stores input as two independent run-length channels, directions and
 * buttons, each with a value table and a run table. Record feeds frames in one at a time and
 * PlayAll reads them back until PlayFrame reports the end, so a test can compare the two lists.
 * Other tests fill the tables or the file bytes by hand to reach states that recording does not
 * produce. The last test joins a replay with a progress snapshot in one record stream.
 */
#include <gtest/gtest.h>

#include <vector>
#include "byte_builder.h"
#include "data/replay_data.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

struct Frame {
  short dir, btn;
  bool operator==(const Frame&) const = default;
};

void Record(cReplayData& rec, const std::vector<Frame>& frames) {
  for (const Frame& f : frames) {
    const short words[2] = {f.dir, f.btn};
    rec.RecordFrame(words);
  }
}

// Starts at the recording's current position and leaves it at the end, so a second call without a
// rewind returns no frames.
std::vector<Frame> PlayAll(cReplayData& rec) {
  std::vector<Frame> out;
  short words[2] = {-1, -1};
  while (rec.PlayFrame(words) == 0) {
    out.push_back({words[0], words[1]});
    if (out.size() > 100000) break;  // a playback that never ends
  }
  return out;
}

TEST(ReplayData, HeldInputIsOneRunPerChannel) {
  cReplayData rec;
  Record(rec, std::vector<Frame>(300, Frame{4, 1}));
  EXPECT_EQ(rec.m_DirValue, cArray<short>{4});
  EXPECT_EQ(rec.m_DirRun, cArray<int>{300});
  EXPECT_EQ(rec.m_BtnValue, cArray<short>{1});
  EXPECT_EQ(rec.m_BtnRun, cArray<int>{300});

  // A direction change with the buttons unchanged adds to the direction channel only.
  Record(rec, {{8, 1}, {8, 1}, {4, 1}});
  EXPECT_EQ(rec.m_DirValue, (cArray<short>{4, 8, 4}));
  EXPECT_EQ(rec.m_DirRun, (cArray<int>{300, 2, 1}));
  // The button stays 1 throughout, so its single run grows to 300 + 3 = 303 frames.
  EXPECT_EQ(rec.m_BtnRun, cArray<int>{303});
}

TEST(ReplayData, PlaybackGivesTheRecordedFramesThenEnds) {
  // The two channels change on different frames, and -32768 and 32767 are the ends of the int16
  // range.
  const std::vector<Frame> frames = {{0, 0}, {0, 0}, {2, 0}, {2, 16}, {-32768, 16}, {0, 32767}, {0, 32767}};
  cReplayData rec;
  Record(rec, frames);
  EXPECT_EQ(PlayAll(rec), frames);
  short words[2] = {11, 12};
  EXPECT_EQ(rec.PlayFrame(words), 1);
  EXPECT_EQ(words[0], 11);
  EXPECT_EQ(words[1], 12);
}

TEST(ReplayData, PlaybackEndsWithTheShorterChannel) {
  cReplayData rec;
  rec.m_DirValue = {1, 2};
  rec.m_DirRun = {2, 3};
  rec.m_BtnValue = {7};
  rec.m_BtnRun = {3};
  // Direction 1 lasts 2 frames and direction 2 would last 3, but button 7 runs out after 3 frames,
  // so only one frame of direction 2 is played.
  EXPECT_EQ(PlayAll(rec), (std::vector<Frame>{{1, 7}, {1, 7}, {2, 7}}));
}

TEST(ReplayData, ClearEmptiesTheRecordingAndRewinds) {
  cReplayData rec;
  rec.m_nRandomSeed = 99;
  Record(rec, {{1, 2}, {3, 4}});
  short words[2];
  rec.PlayFrame(words);
  rec.Clear();
  EXPECT_EQ(rec.m_nRandomSeed, 0);
  EXPECT_TRUE(rec.m_DirValue.empty() && rec.m_BtnValue.empty() && rec.m_DirRun.empty() && rec.m_BtnRun.empty());
  EXPECT_EQ(rec.m_nDirPos + rec.m_nBtnPos + rec.m_nDirCount + rec.m_nBtnCount, 0);
}

// The replay part: the record part with the seed, the two value tables (int16), the two run
// tables (int32).
TEST(ReplayData, PartLayout) {
  RecordGlobalsGuard guard;
  cReplayData rec;
  rec.m_nRandomSeed = 77;
  Record(rec, {{1, 5}, {1, 5}, {1, 5}, {2, 5}, {2, 5}, {2, 5}, {2, 5}});
  ByteBuilder want;
  want.I32(544).Fields({77}).Texts({});
  // Both value tables come before both run tables, directions first, each behind its int32 count.
  // The direction runs 3 + 4 cover the same 7 frames as the single button run.
  want.I32(2).I16(1).I16(2).I32(1).I16(5);
  want.I32(2).I32s({3, 4}).I32(1).I32(7);
  const Bytes b = ToBytes(rec.SaveBytes());
  EXPECT_EQ(b, want.Data());
  cReplayData back;
  ASSERT_EQ(back.LoadBytes(b.data(), b.size()), 1);
  EXPECT_EQ(back.m_nRandomSeed, 77);
  EXPECT_EQ(PlayAll(back), PlayAll(rec));
}

TEST(ReplayData, RunsThatDoNotMatchTheirValuesAreRefused) {
  RecordGlobalsGuard guard;
  // Two direction values are followed by only one direction run, of 5 frames. The button tables
  // agree at 0 entries, so the direction channel alone causes the refusal.
  const Bytes b = RecordFile(544, ByteBuilder().Fields({1}).Texts({}).I32(2).I16(1).I16(2).I32(0).I32(1).I32(5).I32(0));
  cReplayData rec;
  std::string damage;
  EXPECT_EQ(rec.LoadBytes(b.data(), b.size(), &damage), 0);
  EXPECT_NE(damage.find("run"), std::string::npos) << damage;
}

// A run of 0 or below is no recording this program makes: the file is refused (before, it played
// a frame). Held in memory such a run still lasts one frame, so playback always ends.
TEST(ReplayData, RunsBelowOneAreRefusedAndLastOneFrameInMemory) {
  RecordGlobalsGuard guard;
  struct Case {
    const char* szName;
    std::vector<std::int64_t> dirRuns, btnRuns;
    int nResult;
  };
  const Case cases[] = {
      {"zero and negative", {0, -5}, {-1, 2}, 0},
      {"one zero button run", {1, 1}, {2, 0}, 0},
      {"every run one frame or more", {1, 3}, {2, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    ByteBuilder part;
    // Each channel gets two values and two runs, so the counts agree and only the run lengths can
    // decide the result.
    part.Fields({1}).Texts({}).I32(2).I16(1).I16(2).I32(2).I16(3).I16(4).I32(2);
    for (const std::int64_t n : c.dirRuns) part.I32(n);
    part.I32(2);
    for (const std::int64_t n : c.btnRuns) part.I32(n);
    const Bytes b = RecordFile(544, part);
    cReplayData rec;
    std::string damage;
    EXPECT_EQ(rec.LoadBytes(b.data(), b.size(), &damage), c.nResult);
    if (c.nResult == 0) {
      EXPECT_NE(damage.find("run"), std::string::npos) << damage;
    }
  }
  cReplayData rec;
  rec.m_DirValue = {1, 2};
  rec.m_BtnValue = {3, 4};
  rec.m_DirRun = {0, -5};
  rec.m_BtnRun = {-1, 2};
  // Direction runs 0 and -5 count as one frame each, 2 in all; button runs -1 and 2 give 1 + 2 =
  // 3. The direction channel ends first, after two frames.
  EXPECT_EQ(PlayAll(rec), (std::vector<Frame>{{1, 3}, {2, 4}}));
}

// After the stage part: the replay record, then the progress snapshot above version 172.
TEST(ReplayRecords, ProgressSnapshotOnlyAboveVersion172) {
  RecordGlobalsGuard guard;
  cReplayData replay;
  replay.m_nRandomSeed = 5;
  Record(replay, {{1, 2}});
  cProgressData progress;
  progress.m_nScore = 1234;
  cRecordWriter w;
  w.WriteVersion();
  SaveReplayRecords(w, replay, progress);
  Bytes file = ToBytes(w.Bytes());

  cReplayData r1;
  cProgressData p1;
  cRecordReader in(file.data(), file.size());
  ASSERT_TRUE(in.ReadVersion());
  ASSERT_EQ(LoadReplayRecords(in, r1, p1), 1);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(r1.m_nRandomSeed, 5);
  EXPECT_EQ(p1.m_nScore, 1234);

  // Version 172: the replay record alone; the progress record is left as it is.
  const Bytes part = ToBytes(replay.SaveBytes());
  // The first 4 bytes of a saved record are its version word; they are dropped and 172 takes their
  // place.
  Bytes old = ByteBuilder().I32(172).Raw(Bytes(part.begin() + 4, part.end())).Data();
  cReplayData r2;
  cProgressData p2;
  // A value other than the default shows whether the load touched the record.
  p2.m_nScore = 42;
  cRecordReader in2(old.data(), old.size());
  ASSERT_TRUE(in2.ReadVersion());
  ASSERT_EQ(LoadReplayRecords(in2, r2, p2), 1);
  EXPECT_EQ(r2.m_nRandomSeed, 5);
  EXPECT_EQ(p2.m_nScore, 42);
}

}  // namespace
