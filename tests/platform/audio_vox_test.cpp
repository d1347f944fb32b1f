/*
 * Plays generated Ogg Vorbis tones through the vox player into an offline mixer and checks the
 * rendered samples. The fixture encodes a stereo tone into a temporary folder and creates a
 * player; Start then loads and plays a path, and render hands back interleaved stereo frames.
 * ExpectNoGap looks for sound over a stretch and SilentFrom for its exact end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "fs_temp_folder.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/vox.h"
#include "vorbis_encoder.h"

namespace plat {
namespace {

using audio::kMixPeriod;
using audio::kMixRate;
using soundtest::VorbisEncoder;

// A 441 Hz tone at half scale, starting at its peak so that the first and last frames are loud.
float Tone(int frame, int rate) { return 0.5f * static_cast<float>(std::cos(2 * M_PI * 441.0 * frame / rate)); }

// Level over both channels, `to` not included. The range needs at least one frame, as the sum is
// divided by its length.
float Rms(const std::vector<float>& stereo, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += stereo[2 * i] * stereo[2 * i] + stereo[2 * i + 1] * stereo[2 * i + 1];
  return static_cast<float>(std::sqrt(sum / (2.0 * (to - from))));
}

// Compares with exact zero, so even a faint decoder tail counts as sound. The index is doubled
// because left and right alternate.
bool SilentFrom(const std::vector<float>& stereo, int from) {
  for (std::size_t i = 2 * static_cast<std::size_t>(from); i < stereo.size(); ++i) {
    if (stereo[i] != 0.0f) return false;
  }
  return true;
}

class VoxTest : public ::testing::Test {
 protected:
  static constexpr int kFrames = 11025;  // a quarter second at the mixer rate

  void SetUp() override {
    ASSERT_TRUE(encoder_) << "libvorbisenc.so.2 (from libvorbis-dev) is needed to make the test tunes";
    temp_.MakeFolder("Music");
    // The right channel is the left one negated, so swapped or mixed-down channels show in the
    // very first frame.
    temp_.MakeFile("Music/Tune.ogg", encoder_.Encode(kMixRate, 2, kFrames, [](int i, int c) {
      return c == 0 ? Tone(i, kMixRate) : -Tone(i, kMixRate);
    }));
    player_ = CreateVox();
    ASSERT_NE(player_, nullptr);
  }
  void TearDown() override {
    // A failed assertion in SetUp can leave no player, and TearDown still runs then. The player
    // goes while audio_ is still alive.
    if (player_) player_->Destroy();
  }

  // Loaded as the music player does: reset, load, loop count, play.
  bool Start(const std::string& path, int loops) {
    player_->Reset();
    if ((player_->Load(path.c_str()) & 0xFF) == 0) return false;
    player_->SetLoop(loops);
    player_->Play();
    return true;
  }
  // Through the program's path rules: backslashes, another case.
  std::string Tune() const { return temp_.Program("music\\TUNE.OGG"); }

  // Windows of 100 frames, none quiet, from `from` to `to`.
  static void ExpectNoGap(const std::vector<float>& out, int from, int to) {
    // At 44100 frames a second one cycle of the 441 Hz tone is 100 frames, so a window holds a
    // whole cycle and its level is about 0.5 / sqrt(2) = 0.354 at any phase. A remainder under 100
    // frames is not looked at.
    for (int w = from; w + 100 <= to; w += 100) ASSERT_GT(Rms(out, w, w + 100), 0.25f) << "gap at frame " << w;
  }

  VorbisEncoder encoder_;
  qmtest::TempFolder temp_;
  audio::OfflineAudio audio_;
  IVox* player_ = nullptr;
};

TEST_F(VoxTest, PlayedOnceItEndsInSilenceAfterItsLength) {
  ASSERT_TRUE(Start(Tune(), 0));
  const std::vector<float> out = audio_.render(kFrames + 3 * kMixPeriod);
  ExpectNoGap(out, 0, kFrames);
  EXPECT_TRUE(SilentFrom(out, kFrames));
  EXPECT_NEAR(out[0], 0.5f, 0.05f);
  EXPECT_NEAR(out[1], -0.5f, 0.05f);
}

TEST_F(VoxTest, EndlessLoopPlaysOnWithoutAGap) {
  ASSERT_TRUE(Start(Tune(), kVoxLoopEndless));
  const std::vector<float> out = audio_.render(kFrames * 7 / 2);
  ExpectNoGap(out, 0, kFrames * 7 / 2);
  // Each round is the same file from its first sample on, straight after the last one.
  for (int i = 0; i < 2 * kFrames; i += 97) ASSERT_NEAR(out[2 * (kFrames + i)], out[2 * i], 1e-4f) << i;
}

// The count is of repeats after the first pass: 2 gives three passes, 33075 frames, and then
// silence.
TEST_F(VoxTest, LoopCountRepeatsThatManyTimes) {
  ASSERT_TRUE(Start(Tune(), 2));
  const std::vector<float> out = audio_.render(3 * kFrames + 2 * kMixPeriod);
  ExpectNoGap(out, 0, 3 * kFrames);
  EXPECT_TRUE(SilentFrom(out, 3 * kFrames));
}

TEST_F(VoxTest, StopIsSilentAtOnce) {
  ASSERT_TRUE(Start(Tune(), kVoxLoopEndless));
  audio_.render(5000);
  EXPECT_EQ(player_->Stop(), 0);
  EXPECT_TRUE(SilentFrom(audio_.render(kMixPeriod), 0));
  player_->Play();  // from the start again
  const std::vector<float> again = audio_.render(kMixPeriod);
  EXPECT_NEAR(again[0], 0.5f, 0.05f);
}

TEST_F(VoxTest, OtherRatesAndMonoPlayAtTheirOwnSpeed) {
  // 5000 frames at 22050 Hz last as long as 10000 at 44100 Hz, so silence must begin at output
  // frame 10000.
  temp_.MakeFile("Music/Low.ogg", encoder_.Encode(22050, 1, 5000, [](int i, int) { return Tone(i, 22050); }));
  ASSERT_TRUE(Start(temp_.Program("Music\\Low.ogg"), 0));
  const std::vector<float> out = audio_.render(10000 + kMixPeriod);
  ExpectNoGap(out, 0, 10000);
  EXPECT_TRUE(SilentFrom(out, 10000));
  EXPECT_EQ(out[0], out[1]) << "mono on both sides";
}

// One player goes through all four bad paths, the last an empty string, and must still load a good
// file afterwards.
TEST_F(VoxTest, WhatIsNotOggVorbisDoesNotLoad) {
  temp_.MakeFile("Music/Sound.wav", "RIFF\x04\0\0\0WAVE");
  temp_.MakeFile("Music/Empty.ogg", "");
  for (const std::string& path : {temp_.Program("Music\\Sound.wav"), temp_.Program("Music\\Empty.ogg"),
                                  temp_.Program("Music\\Missing.ogg"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(player_->Load(path.c_str()) & 0xFF, 0);
    player_->Play();
    EXPECT_TRUE(SilentFrom(audio_.render(kMixPeriod), 0));
  }
  ASSERT_TRUE(Start(Tune(), 0));
  player_->Reset();
  player_->Play();
  EXPECT_TRUE(SilentFrom(audio_.render(kMixPeriod), 0)) << "reset forgets the file";
}

TEST(VoxLibrary, GivesItsPlayerFactory) {
  const HMODULE vox = LoadLibrary("vox.DLL");
  ASSERT_TRUE(vox);
  EXPECT_FALSE(LoadLibrary("other.dll"));
  EXPECT_EQ(GetProcAddress(vox, "DestroyVox"), nullptr);
  const auto create = reinterpret_cast<CREATEVOXPROC>(GetProcAddress(vox, "CreateVox"));
  ASSERT_NE(create, nullptr);
  audio::OfflineAudio audio;
  IVox* player = create();
  ASSERT_NE(player, nullptr);
  player->Destroy();
  EXPECT_TRUE(FreeLibrary(vox));
  // The one load was matched by the free above, so a second free fails and the old handle finds no
  // export.
  EXPECT_FALSE(FreeLibrary(vox));
  EXPECT_EQ(GetProcAddress(vox, "CreateVox"), nullptr);
}

}  // namespace
}  // namespace plat
