#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "fs_temp_folder.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/vox.h"

namespace plat {
namespace {

using audio::kMixPeriod;
using audio::kMixRate;

// The Vorbis encoder, loaded at run time so that the test program needs no extra link library.
class VorbisEncoder {
 public:
  VorbisEncoder() : lib_(dlopen("libvorbisenc.so.2", RTLD_NOW | RTLD_LOCAL)) {}
  ~VorbisEncoder() {
    if (lib_) dlclose(lib_);
  }
  VorbisEncoder(const VorbisEncoder&) = delete;
  VorbisEncoder& operator=(const VorbisEncoder&) = delete;
  explicit operator bool() const { return lib_ != nullptr; }

  // An Ogg Vorbis file of `frames` frames; `wave(frame, channel)` gives the samples.
  std::string Encode(int rate, int channels, int frames, const std::function<float(int, int)>& wave) const {
#define QM_VORBIS(name) const auto name = Symbol<decltype(&::name)>(#name)
    QM_VORBIS(vorbis_info_init);
    QM_VORBIS(vorbis_encode_init_vbr);
    QM_VORBIS(vorbis_comment_init);
    QM_VORBIS(vorbis_analysis_init);
    QM_VORBIS(vorbis_block_init);
    QM_VORBIS(vorbis_analysis_headerout);
    QM_VORBIS(vorbis_analysis_buffer);
    QM_VORBIS(vorbis_analysis_wrote);
    QM_VORBIS(vorbis_analysis_blockout);
    QM_VORBIS(vorbis_analysis);
    QM_VORBIS(vorbis_bitrate_addblock);
    QM_VORBIS(vorbis_bitrate_flushpacket);
    QM_VORBIS(vorbis_block_clear);
    QM_VORBIS(vorbis_dsp_clear);
    QM_VORBIS(vorbis_comment_clear);
    QM_VORBIS(vorbis_info_clear);
    QM_VORBIS(ogg_stream_init);
    QM_VORBIS(ogg_stream_packetin);
    QM_VORBIS(ogg_stream_flush);
    QM_VORBIS(ogg_stream_pageout);
    QM_VORBIS(ogg_stream_clear);
    QM_VORBIS(ogg_page_eos);
#undef QM_VORBIS
    std::string out;
    auto write = [&](const ogg_page& page) {
      out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    };
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return {};
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) write(page);
    for (int at = 0; at <= frames;) {
      const int n = std::min(1024, frames - at);
      if (n == 0) {
        vorbis_analysis_wrote(&vd, 0);  // the end
      } else {
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i) {
          for (int c = 0; c < channels; ++c) buffer[c][i] = wave(at + i, c);
        }
        vorbis_analysis_wrote(&vd, n);
      }
      at += n == 0 ? 1 : n;
      bool eos = false;
      while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&vd, &packet)) {
          ogg_stream_packetin(&os, &packet);
          while (!eos && ogg_stream_pageout(&os, &page)) {
            write(page);
            eos = ogg_page_eos(&page) != 0;
          }
        }
      }
    }
    while (ogg_stream_flush(&os, &page)) write(page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
  }

 private:
  template <class F>
  F Symbol(const char* name) const {
    return reinterpret_cast<F>(dlsym(lib_, name));
  }
  void* lib_;
};

// A 441 Hz tone at half scale, starting at its peak so that the first and last frames are loud.
float Tone(int frame, int rate) { return 0.5f * static_cast<float>(std::cos(2 * M_PI * 441.0 * frame / rate)); }

float Rms(const std::vector<float>& stereo, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += stereo[2 * i] * stereo[2 * i] + stereo[2 * i + 1] * stereo[2 * i + 1];
  return static_cast<float>(std::sqrt(sum / (2.0 * (to - from))));
}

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
    temp_.MakeFile("Music/Tune.ogg", encoder_.Encode(kMixRate, 2, kFrames, [](int i, int c) {
      return c == 0 ? Tone(i, kMixRate) : -Tone(i, kMixRate);
    }));
    player_ = CreateVox();
    ASSERT_NE(player_, nullptr);
  }
  void TearDown() override {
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
  temp_.MakeFile("Music/Low.ogg", encoder_.Encode(22050, 1, 5000, [](int i, int) { return Tone(i, 22050); }));
  ASSERT_TRUE(Start(temp_.Program("Music\\Low.ogg"), 0));
  const std::vector<float> out = audio_.render(10000 + kMixPeriod);
  ExpectNoGap(out, 0, 10000);
  EXPECT_TRUE(SilentFrom(out, 10000));
  EXPECT_EQ(out[0], out[1]) << "mono on both sides";
}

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
  EXPECT_FALSE(FreeLibrary(vox));
  EXPECT_EQ(GetProcAddress(vox, "CreateVox"), nullptr);
}

}  // namespace
}  // namespace plat
