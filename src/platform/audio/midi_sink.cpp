/*
 * Turns packed MIDI messages into sound through FluidSynth, or records them for tests. Each short
 * message is split into status, channel and data bytes and passed to the matching synth call;
 * Render then adds what the synth produces to the mixer's block. One synthesizer serves the whole
 * process, while a recorder is published through a mutex-guarded global for as long as its owner
 * lives. The synthesizer sink has no lock of its own and relies on the mixer lock held by its
 * callers; the recorder locks itself, because its getters run without that lock.
 */
#include "platform/audio/midi_sink.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include "platform/audio/mixer.h"

namespace plat::audio {
namespace {

constexpr const char* kDebianSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The synth goes before the settings it was built from. Either may be null when the constructor
// gave up early.
struct FluidSynthSink::Fluid {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Fluid() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

FluidSynthSink::FluidSynthSink(const std::string& soundFont) : fluid_(std::make_unique<Fluid>()) {
  // FluidSynth's log handlers are global to the process, so they are set once. A null handler
  // drops the level; errors and panics keep theirs.
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  });
  fluid_->settings = new_fluid_settings();
  if (!fluid_->settings) return;
  // Settings go in before the synth is created from them. At kMixRate one synth frame is one mixer
  // frame, so Render needs no resampling.
  fluid_settings_setnum(fluid_->settings, "synth.sample-rate", kMixRate);
  fluid_settings_setnum(fluid_->settings, "synth.gain", 0.5);
  fluid_->synth = new_fluid_synth(fluid_->settings);
  if (!fluid_->synth) return;
  // A path that is no regular file leaves soundFont_ at -1, which HasSoundFont reports and Render
  // checks.
  if (IsFile(soundFont)) {
    const int id = fluid_synth_sfload(fluid_->synth, soundFont.c_str(), 1);
    if (id != FLUID_FAILED) soundFont_ = id;
  }
}

FluidSynthSink::~FluidSynthSink() = default;

// The frame is not used: a message acts at once, and its timing comes from the caller rendering up
// to that frame first. Example: 0x643C90 gives status 0x90, channel 0, key 60, velocity 100.
void FluidSynthSink::ShortMessage(DWORD message, std::int64_t) {
  if (!fluid_->synth) return;
  const int status = static_cast<int>(message & 0xFF);
  const int channel = status & 0x0F;
  const int d1 = static_cast<int>(message >> 8 & 0x7F);
  const int d2 = static_cast<int>(message >> 16 & 0x7F);
  fluid_synth_t* s = fluid_->synth;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, channel, d1); break;
    // By the MIDI standard a note-on with velocity 0 is a note-off.
    case 0x90: d2 == 0 ? fluid_synth_noteoff(s, channel, d1) : fluid_synth_noteon(s, channel, d1, d2); break;
    case 0xA0: fluid_synth_key_pressure(s, channel, d1, d2); break;
    case 0xB0: fluid_synth_cc(s, channel, d1, d2); break;
    case 0xC0: fluid_synth_program_change(s, channel, d1); break;
    case 0xD0: fluid_synth_channel_pressure(s, channel, d1); break;
    // Fourteen bits, low seven first: d1 = 0 and d2 = 0x40 give 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(s, channel, d1 | d2 << 7); break;
    default: break;
  }
}

void FluidSynthSink::LongMessage(const BYTE* bytes, std::size_t length, std::int64_t) {
  if (!fluid_->synth || length == 0) return;
  // FluidSynth takes the data without the framing bytes.
  std::size_t first = bytes[0] == 0xF0 || bytes[0] == 0xF7 ? 1 : 0;
  std::size_t last = length;
  // F0 7E 7F 09 01 F7 gives first = 1 and last = 5, so four bytes are sent. A lone F7 leaves last
  // equal to first and is dropped below.
  if (last > first && bytes[last - 1] == 0xF7) --last;
  if (last <= first) return;
  fluid_synth_sysex(fluid_->synth, reinterpret_cast<const char*>(bytes + first), static_cast<int>(last - first),
                    nullptr, nullptr, nullptr, 0);
}

void FluidSynthSink::Reset() {
  if (fluid_->synth) fluid_synth_system_reset(fluid_->synth);
}

void FluidSynthSink::Render(float* stereo, int frames) {
  if (!fluid_->synth || soundFont_ < 0 || frames <= 0) return;
  left_.assign(static_cast<std::size_t>(frames), 0.0f);
  right_.assign(static_cast<std::size_t>(frames), 0.0f);
  // FluidSynth writes the two channels into separate arrays; the loop interleaves them and adds,
  // so sound already in the block stays.
  fluid_synth_write_float(fluid_->synth, frames, left_.data(), 0, 1, right_.data(), 0, 1);
  for (int i = 0; i < frames; ++i) {
    stereo[2 * i] += left_[static_cast<std::size_t>(i)];
    stereo[2 * i + 1] += right_[static_cast<std::size_t>(i)];
  }
}

std::string DefaultSoundFontPath() {
  const char* setting = std::getenv("QM_SOUNDFONT");
  return setting && *setting ? setting : kDebianSoundFont;
}

// Callers get a sink even when no soundfont loads.
std::shared_ptr<MidiSink> TheMidiSynth() {
  // Made once and kept to the end of the process: streams of detached threads may still hold it.
  static std::shared_ptr<MidiSink>* synth = [] {
    const std::string wanted = DefaultSoundFontPath();
    auto sink = std::make_unique<FluidSynthSink>(wanted);
    if (!sink->HasSoundFont() && wanted != kDebianSoundFont) {
      std::fprintf(stderr, "MIDI: cannot load the soundfont %s of QM_SOUNDFONT; trying %s\n", wanted.c_str(),
                   kDebianSoundFont);
      sink = std::make_unique<FluidSynthSink>(kDebianSoundFont);
    }
    if (!sink->HasSoundFont())
      std::fprintf(stderr,
                   "MIDI: no General MIDI soundfont (install timgm6mb-soundfont or set QM_SOUNDFONT); "
                   "MIDI music is silent\n");
    return new std::shared_ptr<MidiSink>(std::move(sink));
  }();
  return *synth;
}

class RecordingMidiSink::Recorder final : public MidiSink {
 public:
  void ShortMessage(DWORD message, std::int64_t frame) override {
    std::lock_guard lk(mu);
    messages.push_back({frame, message, {}});
  }
  void LongMessage(const BYTE* bytes, std::size_t length, std::int64_t frame) override {
    std::lock_guard lk(mu);
    messages.push_back({frame, 0, std::vector<BYTE>(bytes, bytes + length)});
  }
  void Reset() override {
    std::lock_guard lk(mu);
    ++resets;
  }
  // Adds nothing, so recorded streams are silent while their clocks still advance.
  void Render(float*, int) override {}

  mutable std::mutex mu;
  std::vector<Message> messages;
  int resets = 0;
};

namespace {
std::mutex g_recorderMu;
std::shared_ptr<RecordingMidiSink::Recorder> g_recorder;
}  // namespace

RecordingMidiSink::RecordingMidiSink() : recorder_(std::make_shared<Recorder>()) {
  std::lock_guard lk(g_recorderMu);
  g_recorder = recorder_;
}

RecordingMidiSink::~RecordingMidiSink() {
  std::lock_guard lk(g_recorderMu);
  // A newer recorder may have replaced this one; only the one still installed is cleared.
  if (g_recorder == recorder_) g_recorder.reset();
}

std::vector<RecordingMidiSink::Message> RecordingMidiSink::Messages() const {
  std::lock_guard lk(recorder_->mu);
  return recorder_->messages;
}

std::vector<RecordingMidiSink::Message> RecordingMidiSink::NoteOns() const {
  std::vector<Message> notes;
  for (Message& m : Messages()) {
    // Long messages hold 0 here and fail the status test. Moving is fine because Messages()
    // returned a copy.
    if ((m.shortMessage & 0xF0) == 0x90 && (m.shortMessage >> 16 & 0x7F) != 0) notes.push_back(std::move(m));
  }
  return notes;
}

int RecordingMidiSink::Resets() const {
  std::lock_guard lk(recorder_->mu);
  return recorder_->resets;
}

std::shared_ptr<MidiSink> InstalledRecordingSink() {
  std::lock_guard lk(g_recorderMu);
  return g_recorder;
}

}  // namespace plat::audio
