// The project's sounds, synthesised from code: short WAVE effects (8-bit mono PCM at 22050 Hz, the
// format the sound-effect device is opened with), a Standard MIDI File tune written byte by byte,
// and an Ogg Vorbis tune encoded with libvorbisenc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SOUNDFILE {
  std::string strFile;  // program path
  std::vector<std::uint8_t> bytes;
};

inline constexpr int kEffectRate = 22050;

// Every sound effect the system data and the sound database name.
std::vector<SOUNDFILE> MakeSoundEffects();
// A WAVE file of 8-bit unsigned mono samples; samples are -1 .. 1.
std::vector<std::uint8_t> EncodeWave8(const std::vector<double>& samples, int nRate);
// A format-1 Standard MIDI File: a tempo track, a melody, a bass line and drums, 8 bars.
std::vector<std::uint8_t> MakeMidiTune();
// An 8-second Ogg Vorbis tune (mono, 22050 Hz); empty with strError set when encoding fails.
std::vector<std::uint8_t> MakeOggTune(std::string& strError);
