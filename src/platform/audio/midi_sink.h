// Where MIDI streams send their messages: the General MIDI synthesizer that renders into the mixer,
// or, in tests, a recording sink that keeps every message with the mixer frame it was played at.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/core/win_types.h"

namespace plat::audio {

// Called by the MIDI streams with the mixer lock held, in the order the messages are played.
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  // A channel message (status 0x80..0xEF) packed as status | data1 << 8 | data2 << 16.
  virtual void ShortMessage(DWORD message, std::int64_t frame) = 0;
  // A system-exclusive message as in the stream: 0xF0 (or 0xF7) and the data bytes.
  virtual void LongMessage(const BYTE* bytes, std::size_t length, std::int64_t frame) = 0;
  // Back to the power-on state (programs, controllers), all sound off.
  virtual void Reset() = 0;
  // Adds `frames` stereo frames of output into `stereo`.
  virtual void Render(float* stereo, int frames) = 0;
};

// A FluidSynth synthesizer at the mixer rate with one soundfont.
class FluidSynthSink final : public MidiSink {
 public:
  // A sink that renders silence when the soundfont cannot be loaded (HasSoundFont false).
  explicit FluidSynthSink(const std::string& soundFont);
  ~FluidSynthSink() override;
  FluidSynthSink(const FluidSynthSink&) = delete;
  FluidSynthSink& operator=(const FluidSynthSink&) = delete;
  bool HasSoundFont() const { return soundFont_ >= 0; }

  void ShortMessage(DWORD message, std::int64_t frame) override;
  void LongMessage(const BYTE* bytes, std::size_t length, std::int64_t frame) override;
  void Reset() override;
  void Render(float* stereo, int frames) override;

 private:
  struct Fluid;
  std::unique_ptr<Fluid> fluid_;
  int soundFont_ = -1;
  std::vector<float> left_;
  std::vector<float> right_;
};

// The soundfont the synthesizer tries first: QM_SOUNDFONT when it is set, else the one of the
// Debian package timgm6mb-soundfont.
std::string DefaultSoundFontPath();

// The synthesizer of the run: made on first use, with QM_SOUNDFONT's soundfont or, when that is not
// set or does not load, the default one; without any, MIDI plays silently (a line on stderr says so).
std::shared_ptr<MidiSink> TheMidiSynth();

// For tests: while one exists, MIDI streams opened when no other stream is open send to it instead
// of the synthesizer.
class RecordingMidiSink {
 public:
  struct Message {
    std::int64_t frame = 0;       // mixer frame it was played at
    DWORD shortMessage = 0;       // 0 for a long message
    std::vector<BYTE> longBytes;  // a long message's bytes
  };

  RecordingMidiSink();
  ~RecordingMidiSink();
  RecordingMidiSink(const RecordingMidiSink&) = delete;
  RecordingMidiSink& operator=(const RecordingMidiSink&) = delete;

  std::vector<Message> Messages() const;
  // Only the note-ons (velocity above 0) of Messages().
  std::vector<Message> NoteOns() const;
  // How often the sink was reset to its power-on state.
  int Resets() const;

  class Recorder;

 private:
  std::shared_ptr<Recorder> recorder_;
};

// The recording sink installed now, else null (for the MIDI streams).
std::shared_ptr<MidiSink> InstalledRecordingSink();

}  // namespace plat::audio
