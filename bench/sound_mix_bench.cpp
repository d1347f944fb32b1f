// Mixing the game's sound: 16 looping sound effects (8-bit 22050 Hz, as the start-up makes them),
// an Ogg Vorbis tune through the outside player, and a 16-channel MIDI tune through the MIDI
// stream player into FluidSynth, each alone and all together, rendered a mixer period at a time
// on the offline mixer. The CPU time of the whole process (the MIDI callback thread included) is
// printed as a ratio to the real duration of the audio rendered; nothing is asserted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../tests/platform/vorbis_encoder.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/core/messages.h"
#include "ratio_reporter.h"
#include "sound/midi_stream.h"
#include "sound/sound_effects.h"
#include "sound/vox_player.h"

namespace {

using plat::audio::kMixPeriod;
using plat::audio::kMixRate;
using Bytes = std::vector<unsigned char>;

constexpr int kEffects = 16;
constexpr double kPeriodMicroseconds = 1e6 * kMixPeriod / kMixRate;

void Put(Bytes& b, std::uint32_t v, int n, bool bigEndian) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * (bigEndian ? n - 1 - i : i))));
}

Bytes VarLen(std::uint32_t v) {
  Bytes out;
  int n = 1;
  while (n < 4 && (v >> (7 * n)) != 0) ++n;
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>((v >> (7 * i) & 0x7F) | (i ? 0x80 : 0)));
  return out;
}

// Two seconds of noise at one of 16 levels.
Bytes EffectWave(int n) {
  Bytes samples;
  std::uint32_t seed = static_cast<std::uint32_t>(n + 1);
  for (int i = 0; i < 44100; ++i) {
    seed = seed * 214013 + 2531011;
    samples.push_back(static_cast<unsigned char>(128 + static_cast<int>(seed >> 16 & 0x7FFF) % (8 + n) - (4 + n / 2)));
  }
  Bytes b = {'R', 'I', 'F', 'F'};
  Put(b, static_cast<std::uint32_t>(36 + samples.size()), 4, false);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<unsigned char>(c));
  Put(b, 16, 4, false);
  Put(b, 1, 2, false);
  Put(b, 1, 2, false);
  Put(b, 22050, 4, false);
  Put(b, 22050, 4, false);
  Put(b, 1, 2, false);
  Put(b, 8, 2, false);
  for (char c : std::string("data")) b.push_back(static_cast<unsigned char>(c));
  Put(b, static_cast<std::uint32_t>(samples.size()), 4, false);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

// 16 channels, each with its own programme, playing a four-note figure in eighth notes for 8 bars
// at 120 beats a minute, chords on every beat; one merged track of 480 ticks per quarter note.
Bytes MidiTune() {
  Bytes track;
  auto event = [&](std::uint32_t delta, Bytes bytes) {
    Bytes d = VarLen(delta);
    track.insert(track.end(), d.begin(), d.end());
    track.insert(track.end(), bytes.begin(), bytes.end());
  };
  for (int ch = 0; ch < 16; ++ch) {
    event(0, {static_cast<unsigned char>(0xC0 | ch), static_cast<unsigned char>(ch == 9 ? 0 : ch * 7)});
    event(0, {static_cast<unsigned char>(0xB0 | ch), 7, 90});
  }
  for (int step = 0; step < 64; ++step) {
    for (int ch = 0; ch < 16; ++ch) {
      const int key = ch == 9 ? 35 + step % 12 : 40 + ch * 2 + (step * 5) % 12;
      event(0, {static_cast<unsigned char>(0x90 | ch), static_cast<unsigned char>(key), 80});
    }
    for (int ch = 0; ch < 16; ++ch) {
      const int key = ch == 9 ? 35 + step % 12 : 40 + ch * 2 + (step * 5) % 12;
      event(ch == 0 ? 240 : 0, {static_cast<unsigned char>(0x80 | ch), static_cast<unsigned char>(key), 0});
    }
  }
  event(0, {0xFF, 0x2F, 0x00});
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  Put(b, static_cast<std::uint32_t>(track.size()), 4, true);
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

// The files, written once into a temporary folder that goes at exit.
class Files {
 public:
  Files() {
    char pattern[] = "/tmp/qm-sound-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    for (int i = 0; i < kEffects; ++i) effects_.push_back(Write("se" + std::to_string(i) + ".wav", EffectWave(i)));
    const std::string ogg = soundtest::VorbisEncoder().Encode(kMixRate, 2, kMixRate * 5, [](int frame, int c) {
      return 0.3f * static_cast<float>(std::sin(2 * M_PI * (220.0 + 110.0 * c) * frame / kMixRate));
    });
    if (!ogg.empty()) ogg_ = Write("tune.ogg", Bytes(ogg.begin(), ogg.end()));
    midi_ = Write("tune.mid", MidiTune());
  }
  ~Files() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  const std::vector<std::string>& Effects() const { return effects_; }
  const std::string& Ogg() const { return ogg_; }
  const std::string& Midi() const { return midi_; }

 private:
  // The program path (backslashes) of the file written.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string os = folder_ + "/" + name;
    std::ofstream(os, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    std::string program = os;
    for (char& c : program) {
      if (c == '/') c = '\\';
    }
    return program;
  }

  std::string folder_;
  std::vector<std::string> effects_;
  std::string ogg_;
  std::string midi_;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

plat::LRESULT NoProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }

// What sounds during one benchmark, on its own offline mixer.
class Mix {
 public:
  Mix(bool bEffects, bool bOgg, bool bMidi) : hWnd_(plat::CreateWindowHandle(NoProc)) {
    const Files& files = TheFiles();
    if (bEffects && DS_Init(hWnd_, 22050, 8, 1)) {
      for (int i = 0; i < kEffects; ++i) {
        CreateSoundEffect(&effects_[i], files.Effects()[static_cast<std::size_t>(i)].c_str(), 1, -600);
        PlaySoundEffect(&effects_[i], plat::DSBPLAY_LOOPING);
      }
    }
    if (bOgg && !files.Ogg().empty() && vox_.Init() && vox_.CreatePlayers(1)) vox_.Play(0, files.Ogg().c_str(), 1);
    if (bMidi) {
      midi_.SetChannels(1);
      midi_.PlayFile(0, files.Midi().c_str(), 1);
    }
  }
  ~Mix() {
    midi_.Clear();
    vox_.Release();
    for (SOUNDEFFECTDATA& e : effects_) ReleaseSoundEffect(&e);
    UninitDirectSound();
    plat::DestroyWindow(hWnd_);
  }
  Mix(const Mix&) = delete;
  Mix& operator=(const Mix&) = delete;

  void Render() {
    std::vector<float> out = audio_.render(kMixPeriod);
    benchmark::DoNotOptimize(out.data());
  }

 private:
  plat::audio::OfflineAudio audio_;
  plat::HWND hWnd_;
  SOUNDEFFECTDATA effects_[kEffects];
  cVox vox_;
  cMidiPlayerSet midi_;
};

void MixPeriods(benchmark::State& state, bool bEffects, bool bOgg, bool bMidi) {
  Mix mix(bEffects, bOgg, bMidi);
  for (int i = 0; i < 8; ++i) mix.Render();  // the synthesizer's first voices, the decoder's first pages
  for (auto _ : state) mix.Render();
}

void BM_Mix16Effects(benchmark::State& state) { MixPeriods(state, true, false, false); }
void BM_MixOggTune(benchmark::State& state) { MixPeriods(state, false, true, false); }
void BM_MixMidiTune16Channels(benchmark::State& state) { MixPeriods(state, false, false, true); }
void BM_MixAll(benchmark::State& state) { MixPeriods(state, true, true, true); }

BENCHMARK(BM_Mix16Effects)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MixOggTune)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MixMidiTune16Channels)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MixAll)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (CPU time / real duration of the audio; below 1 mixes faster than it plays):\n");
  for (const auto& [name, nanos] : reporter.cpu) {
    const std::string label = name.substr(0, name.find('/'));
    std::printf("%-26s / %4d frames at %d Hz = %8.4f\n", label.c_str(), kMixPeriod, kMixRate,
                nanos / 1000.0 / kPeriodMicroseconds);
  }
  benchmark::Shutdown();
  return 0;
}
