/*
 * Builds the sounds in memory as byte vectors; nothing here writes a file. An effect goes from a
 * row of TONE parts through Synth, which returns samples in -1 .. 1, to EncodeWave8, which wraps
 * them as a WAVE file. The MIDI tune is gathered as NOTE lists, turned into timed events by
 * NoteTrack and framed by Chunk, with the header written first. The Ogg tune is computed as one
 * block of floats and fed piecewise to cVorbisEncoder, whose object serves for one encoding. No
 * clock or outside random source is read here.
 */
#include "sound_files.h"

#include <vorbis/vorbisenc.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include "file_output.h"
#include "project_layout.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- sound effects ----

enum class eWave { Square, Triangle, Noise };

// One part of an effect: the pitch glides from f0 to f1 over the part, the volume fades to 0 at
// its end when bFade is set.
struct TONE {
  eWave wave;
  double f0, f1;
  double dSeconds;
  double dVolume;
  bool bFade;
};

// A linear congruential generator that relies on unsigned wrap-around. It starts from a fixed
// value, so an effect gets the same noise on each run.
class cNoise {
 public:
  double Next() {
    m_n = m_n * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones in such a generator, and scales the other 24: 0
    // gives -1.0 and the largest value gives just under 1.0.
    return static_cast<double>(m_n >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  }

 private:
  unsigned m_n = 12345u;
};

// Renders the parts one after another into one buffer. Phase and held noise value live outside the
// part loop, so a new part carries on where the last one stopped, while the glide, the fade and
// the attack start again with each part.
std::vector<double> Synth(std::initializer_list<TONE> parts) {
  std::vector<double> out;
  cNoise noise;
  double dPhase = 0.0;
  double dHeld = 0.0;
  for (const TONE& t : parts) {
    // Truncates to whole samples: 0.035 s at 22050 Hz is 771.75, so 771.
    const int n = static_cast<int>(t.dSeconds * kEffectRate);
    for (int i = 0; i < n; ++i) {
      // Runs from 0 at the first sample to exactly 1 at the last, so a fading part ends at volume
      // 0. The test keeps a part of one sample from dividing by zero.
      const double k = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
      const double f = t.f0 + (t.f1 - t.f0) * k;
      // Adds up the phase step by step instead of computing it from the time, which keeps the wave
      // continuous while f glides. The floor below keeps it in 0 .. 1, as the wave formulas
      // expect.
      dPhase += f / kEffectRate;
      dPhase -= std::floor(dPhase);
      double v = 0.0;
      switch (t.wave) {
        case eWave::Square: v = dPhase < 0.5 ? 1.0 : -1.0; break;
        // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back: phase 0.25 gives 0, and so
        // does 0.75.
        case eWave::Triangle: v = dPhase < 0.5 ? 4.0 * dPhase - 1.0 : 3.0 - 4.0 * dPhase; break;
        case eWave::Noise:
          // a new random value at the part's pitch
          if (dPhase < f / kEffectRate) dHeld = noise.Next();
          // The value is held until the phase wraps again. At 3000 Hz a step is about 0.136, so a
          // new value comes roughly every 7 samples; a lower pitch holds longer and sounds
          // rougher.
          v = dHeld;
          break;
      }
      // At f0 = f1 only this envelope shapes the part; without the fade it stays at full volume up
      // to the cut.
      const double dEnv = t.bFade ? 1.0 - k : 1.0;
      // a few samples of attack against clicks
      const double dAttack = std::min(1.0, i / 40.0);
      out.push_back(v * t.dVolume * dEnv * dAttack);
    }
  }
  return out;
}

// The maker is a plain function pointer, so the lambdas in the table must not capture anything.
// Samples are made when it is called, not when the table is set up.
struct EFFECT {
  const char* szFile;
  std::vector<double> (*pfnMake)();
};

using W = eWave;
// Values in a part follow the order of TONE: wave, start and end pitch in Hz, seconds, volume,
// fade. In the rows with several parts the earlier ones do not fade. The row for index 13 ends
// with a part of volume 0, which adds 0.03 s of silence after the beep.
const EFFECT kEffects[] = {
    {kSystemSoundFiles[0], [] { return Synth({{W::Square, 1400, 1400, 0.035, 0.35, true}}); }},
    {kSystemSoundFiles[1], [] { return Synth({{W::Square, 880, 880, 0.05, 0.4, false}, {W::Square, 1320, 1320, 0.08, 0.4, true}}); }},
    {kSystemSoundFiles[2], [] { return Synth({{W::Square, 660, 660, 0.05, 0.4, false}, {W::Square, 440, 440, 0.08, 0.4, true}}); }},
    {kSystemSoundFiles[3], [] { return Synth({{W::Square, 140, 130, 0.22, 0.5, true}}); }},
    {kSystemSoundFiles[4], [] { return Synth({{W::Triangle, 523, 523, 0.06, 0.6, false}, {W::Triangle, 784, 784, 0.1, 0.6, true}}); }},
    {kSystemSoundFiles[5], [] {
       // Climbs through a C major chord, C5, E5, G5 and C6, and lets the last note ring longer.
       return Synth({{W::Triangle, 523, 523, 0.06, 0.6, false}, {W::Triangle, 659, 659, 0.06, 0.6, false},
                     {W::Triangle, 784, 784, 0.06, 0.6, false}, {W::Triangle, 1047, 1047, 0.15, 0.6, true}});
     }},
    {kSystemSoundFiles[6], [] { return Synth({{W::Square, 2000, 2000, 0.02, 0.3, true}}); }},
    {kSystemSoundFiles[7], [] { return Synth({{W::Noise, 3000, 3000, 0.05, 0.5, false}, {W::Square, 400, 150, 0.15, 0.4, true}}); }},
    {kSystemSoundFiles[8], [] { return Synth({{W::Square, 700, 90, 0.6, 0.45, true}}); }},
    {kSystemSoundFiles[9], [] { return Synth({{W::Noise, 2500, 600, 0.25, 0.55, true}}); }},
    {kSystemSoundFiles[10], [] { return Synth({{W::Square, 200, 1200, 0.18, 0.4, true}}); }},
    {kSystemSoundFiles[11], [] { return Synth({{W::Triangle, 660, 990, 0.08, 0.5, true}}); }},
    {kSystemSoundFiles[12], [] { return Synth({{W::Triangle, 990, 990, 0.03, 0.5, true}}); }},
    {kSystemSoundFiles[13], [] { return Synth({{W::Square, 1760, 1760, 0.07, 0.35, false}, {W::Square, 1760, 1760, 0.03, 0.0, false}}); }},
    {kSystemSoundFiles[14], [] { return Synth({{W::Triangle, 1047, 1047, 0.3, 0.6, true}}); }},
    {kSystemSoundFiles[15], [] {
       return Synth({{W::Square, 659, 659, 0.07, 0.35, false}, {W::Square, 784, 784, 0.07, 0.35, false},
                     {W::Square, 1319, 1319, 0.07, 0.35, false}, {W::Square, 1047, 1047, 0.07, 0.35, false},
                     {W::Square, 1175, 1175, 0.07, 0.35, false}, {W::Square, 1568, 1568, 0.15, 0.35, true}});
     }},
    {kSystemSoundFiles[16], [] { return Synth({{W::Triangle, 1568, 1568, 0.25, 0.5, true}}); }},
    {kCoinSoundFile, [] { return Synth({{W::Square, 988, 988, 0.05, 0.35, false}, {W::Square, 1319, 1319, 0.2, 0.35, true}}); }},
    {kJumpSoundFile, [] { return Synth({{W::Square, 300, 700, 0.15, 0.35, true}}); }},
    {kShotSoundFile, [] { return Synth({{W::Square, 1600, 400, 0.1, 0.35, true}}); }},
    {kStompSoundFile, [] { return Synth({{W::Noise, 1200, 300, 0.12, 0.55, true}}); }},
};

// ---- MIDI ----

void VarLen(cByteBuilder& b, std::uint32_t v) {
  // Collects groups of 7 bits, lowest first, and writes them in reverse, with the top bit set on
  // all but the last byte. 480 gives the groups 0x60 and 3, so the output is 83 60. Four groups
  // hold 28 bits; a value of 2^28 or more would lose its upper bits.
  std::uint8_t bytes[4];
  int n = 0;
  // The first group is stored outside the loop so that 0 still produces one byte.
  bytes[n++] = static_cast<std::uint8_t>(v & 0x7F);
  while ((v >>= 7) != 0 && n < 4) bytes[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) b.U8(bytes[--n]);
}

// A note on the absolute time line of the tune; NoteTrack turns the times into the differences a
// track stores.
struct NOTE {
  std::uint32_t nStart;  // ticks
  std::uint32_t nLength;
  int nKey;
  int nVelocity;
};

// One track: a program change (unless nProgram is negative), then the notes, each with an
// explicit status byte, then the end of the track.
std::vector<std::uint8_t> NoteTrack(int nChannel, int nProgram, std::vector<NOTE> notes) {
  // Half of a note: its start or its end.
  struct EVENT {
    std::uint32_t nTime;
    bool bOn;
    int nKey, nVelocity;
  };
  // A note yields two events, and they are out of time order until the sort, because notes may
  // overlap and the drum list mixes two patterns.
  std::vector<EVENT> events;
  for (const NOTE& n : notes) {
    events.push_back({n.nStart, true, n.nKey, n.nVelocity});
    events.push_back({n.nStart + n.nLength, false, n.nKey, 0});
  }
  // note-offs before note-ons at the same time
  std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) {
    // With this order a key struck again at the very tick its last note ends is released first;
    // the other way round the release would cut off the new note.
    return a.nTime != b.nTime ? a.nTime < b.nTime : (!a.bOn && b.bOn);
  });
  cByteBuilder b;
  if (nProgram >= 0) {
    VarLen(b, 0);
    // The low four bits of a status byte carry the channel, so nChannel must be 0 to 15.
    b.U8(0xC0 | nChannel);
    b.U8(static_cast<unsigned>(nProgram));
  }
  std::uint32_t nNow = 0;
  for (const EVENT& e : events) {
    // A track stores the time since the previous event. The sort guarantees that this difference
    // is not negative; otherwise it would wrap to a huge delay.
    VarLen(b, e.nTime - nNow);
    nNow = e.nTime;
    b.U8((e.bOn ? 0x90 : 0x80) | nChannel);
    b.U8(static_cast<unsigned>(e.nKey));
    b.U8(static_cast<unsigned>(e.nVelocity));
  }
  // The end-of-track event, FF 2F 00, placed at the same tick as the last note-off.
  VarLen(b, 0);
  b.U8(0xFF);
  b.U8(0x2F);
  b.U8(0x00);
  return b.Bytes();
}

// The length is big-endian and counts the track data alone, without the 8 bytes of name and
// length.
void Chunk(cByteBuilder& file, const std::vector<std::uint8_t>& track) {
  file.Text("MTrk");
  file.U32BE(static_cast<std::uint32_t>(track.size()));
  file.Append(track);
}

// ---- Ogg Vorbis ----

// Four chords of two seconds, each a soft pad under a plucked arpeggio.
std::vector<float> OggTuneSamples() {
  // Must equal the rate that MakeOggTune hands to the encoder, or the tune would play at another
  // pitch and speed.
  constexpr int kRate = 22050;
  constexpr double kChordSeconds = 2.0;
  static const double kChords[4][3] = {
      {220.00, 261.63, 329.63},  // A minor
      {174.61, 220.00, 261.63},  // F major
      {261.63, 329.63, 392.00},  // C major
      {196.00, 246.94, 293.66},  // G major
  };
  // 44100 samples a chord, 176400 for the whole tune.
  const int nPerChord = static_cast<int>(kChordSeconds * kRate);
  std::vector<float> out(static_cast<std::size_t>(4 * nPerChord), 0.0f);
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < nPerChord; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // the pad fades in and out inside its chord so that the loop joins without a click
      const double env = std::sin(kPi * i / nPerChord);
      double v = 0.0;
      // Three voices at 0.12 and a pluck at 0.18 add up to at most 0.54, so the sum stays clear of
      // the limit of 1.
      for (double f : kChords[c]) v += 0.12 * env * std::sin(2.0 * kPi * f * t);
      // eighth-note plucks one octave up
      const int nPluck = static_cast<int>(t / 0.25);
      // Time since the current pluck began. At t = 0.5 the pluck number is 2 and tp is 0, so the
      // third chord note starts: 659.26 Hz in the first chord.
      const double tp = t - nPluck * 0.25;
      const double fp = 2.0 * kChords[c][nPluck % 3];
      // Using tp for the sine as well starts each pluck at zero. By its end the decay has brought
      // it down to about a tenth, exp(-2.25).
      v += 0.18 * std::exp(-tp * 9.0) * std::sin(2.0 * kPi * fp * tp);
      out[static_cast<std::size_t>(c * nPerChord + i)] = static_cast<float>(v);
    }
  }
  return out;
}

// Owns the libvorbis and libogg state for one stream. The flags record how far Encode got, so the
// destructor clears just what was set up, in the reverse order of set-up.
class cVorbisEncoder {
 public:
  cVorbisEncoder() {
    vorbis_info_init(&m_vi);
    vorbis_comment_init(&m_vc);
  }
  ~cVorbisEncoder() {
    if (m_bStream) ogg_stream_clear(&m_os);
    if (m_bBlock) vorbis_block_clear(&m_vb);
    if (m_bDsp) vorbis_dsp_clear(&m_vd);
    vorbis_comment_clear(&m_vc);
    vorbis_info_clear(&m_vi);
  }
  // The library's states point to one another, the block to the analysis state and that to the
  // info, so a member-wise copy would point into the old object.
  cVorbisEncoder(const cVorbisEncoder&) = delete;
  cVorbisEncoder& operator=(const cVorbisEncoder&) = delete;

  // Both failures come before the first page is appended, so out is then still as the caller
  // passed it.
  bool Encode(const std::vector<float>& samples, int nRate, std::vector<std::uint8_t>& out, std::string& strError) {
    // One channel, variable bit rate, quality 0.3.
    if (vorbis_encode_init_vbr(&m_vi, 1, nRate, 0.3f) != 0) {
      strError = "the Vorbis encoder does not take this format";
      return false;
    }
    // Has to come before the header packets are made, since the second of them carries the tags.
    vorbis_comment_add_tag(&m_vc, "TITLE", "Lantern");
    if (vorbis_analysis_init(&m_vd, &m_vi) != 0) {
      strError = "the Vorbis encoder cannot start";
      return false;
    }
    m_bDsp = true;
    vorbis_block_init(&m_vd, &m_vb);
    m_bBlock = true;
    // The serial number marks the pages of this logical stream; a constant keeps it the same from
    // run to run.
    ogg_stream_init(&m_os, 0x51A7);
    m_bStream = true;

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&m_vd, &m_vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&m_os, &header);
    ogg_stream_packetin(&m_os, &comments);
    ogg_stream_packetin(&m_os, &codebooks);
    // Flushing forces the three headers out now, so the audio begins on a new page, as the Vorbis
    // mapping for Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&m_os, &page) != 0) Append(page, out);

    constexpr std::size_t kChunk = 1024;
    // 176400 samples take 173 rounds, the last with 272 samples. Draining after each round keeps
    // the library's buffer small.
    for (std::size_t i = 0; i < samples.size(); i += kChunk) {
      const std::size_t n = std::min(kChunk, samples.size() - i);
      float** buffer = vorbis_analysis_buffer(&m_vd, static_cast<int>(n));
      std::copy(samples.begin() + static_cast<std::ptrdiff_t>(i), samples.begin() + static_cast<std::ptrdiff_t>(i + n), buffer[0]);
      vorbis_analysis_wrote(&m_vd, static_cast<int>(n));
      Drain(out);
    }
    // A count of 0 tells the library that the input has ended; the Drain after it then gets the
    // last blocks and the packet marked as end of stream.
    vorbis_analysis_wrote(&m_vd, 0);
    Drain(out);
    return true;
  }

 private:
  static void Append(const ogg_page& page, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }

  // Moves whatever is ready through the stages: block, analysis, bitrate management, packet, page.
  // Any stage may have nothing to give yet, and the rest waits for the next call.
  void Drain(std::vector<std::uint8_t>& out) {
    while (vorbis_analysis_blockout(&m_vd, &m_vb) == 1) {
      // No packet is taken here, because the bitrate calls below hand the packets out.
      vorbis_analysis(&m_vb, nullptr);
      vorbis_bitrate_addblock(&m_vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&m_vd, &packet) == 1) {
        ogg_stream_packetin(&m_os, &packet);
        ogg_page page;
        while (ogg_stream_pageout(&m_os, &page) != 0) Append(page, out);
      }
    }
    ogg_page page;
    // Until the end-marked packet has gone in, a part-filled page stays in the stream to be filled
    // by later packets; flushing it earlier would produce many small pages.
    if (ogg_stream_eos(&m_os) == 0) return;
    while (ogg_stream_flush(&m_os, &page) != 0) Append(page, out);
  }

  vorbis_info m_vi{};
  vorbis_comment m_vc{};
  vorbis_dsp_state m_vd{};
  vorbis_block m_vb{};
  ogg_stream_state m_os{};
  bool m_bDsp = false;
  bool m_bBlock = false;
  bool m_bStream = false;
};

}  // namespace

std::vector<std::uint8_t> EncodeWave8(const std::vector<double>& samples, int nRate) {
  cByteBuilder b;
  const std::uint32_t nData = static_cast<std::uint32_t>(samples.size());
  b.Text("RIFF");
  // The RIFF size leaves out its own 8 bytes but includes the pad byte. For 771 samples it is 36 +
  // 771 + 1 = 808, and the file has 816 bytes.
  b.U32LE(4 + 8 + 16 + 8 + nData + (nData & 1));
  b.Text("WAVE");
  b.Text("fmt ");
  b.U32LE(16);
  b.U16LE(1);  // PCM
  b.U16LE(1);  // mono
  b.U32LE(static_cast<std::uint32_t>(nRate));
  b.U32LE(static_cast<std::uint32_t>(nRate));  // bytes per second
  b.U16LE(1);                                  // block align
  b.U16LE(8);                                  // bits per sample
  b.Text("data");
  // The pad byte is not counted here, although the RIFF size above counts it.
  b.U32LE(nData);
  // 8-bit WAVE samples are unsigned with silence at 128: -1 becomes 1, 0 becomes 128 and 1 becomes
  // 255. The clamp keeps louder input from wrapping round.
  for (double s : samples) b.U8(static_cast<unsigned>(std::lround(128.0 + 127.0 * std::clamp(s, -1.0, 1.0))));
  // RIFF chunks are padded to an even length.
  if (nData & 1) b.U8(0);
  return b.Bytes();
}

std::vector<SOUNDFILE> MakeSoundEffects() {
  std::vector<SOUNDFILE> out;
  for (const EFFECT& e : kEffects) out.push_back({e.szFile, EncodeWave8(e.pfnMake(), kEffectRate)});
  return out;
}

std::vector<std::uint8_t> MakeMidiTune() {
  constexpr std::uint32_t Q = 480;  // ticks per quarter note
  constexpr std::uint32_t kBar = 4 * Q;
  // the melody, one quarter note each, the last bar two half notes
  static const int kMelody[8][4] = {
      {64, 67, 72, 67}, {69, 72, 76, 72}, {65, 69, 72, 69}, {67, 71, 74, 71},
      {76, 74, 72, 67}, {69, 71, 72, 76}, {77, 76, 74, 72}, {74, 74, 67, 67},
  };
  // The bass note of each bar as a MIDI key: C, A, F, G, played twice.
  static const int kRoots[8] = {48, 45, 41, 43, 48, 45, 41, 43};

  std::vector<NOTE> melody, bass, drums;
  for (std::uint32_t bar = 0; bar < 8; ++bar) {
    for (std::uint32_t beat = 0; beat < 4; ++beat) {
      // Leaves beats 1 and 3 of the last bar empty, for the drums too, so the second and fourth
      // entries of the last melody row are not played.
      if (bar == 7 && beat % 2 == 1) continue;
      // Stops 20 ticks short of the next note, 460 or 940 ticks, so that repeated keys are heard
      // apart.
      const std::uint32_t len = bar == 7 ? 2 * Q - 20 : Q - 20;
      melody.push_back({bar * kBar + beat * Q, len, kMelody[bar][beat], beat == 0 ? 100 : 84});
      // Bass drum (36) on even beats and snare (38) on odd ones; the closed hi-hat (42) below
      // plays on the beat and, softer, 240 ticks later.
      drums.push_back({bar * kBar + beat * Q, Q / 4, beat % 2 == 0 ? 36 : 38, 90});
      drums.push_back({bar * kBar + beat * Q, Q / 4, 42, 60});
      drums.push_back({bar * kBar + beat * Q + Q / 2, Q / 4, 42, 50});
    }
    bass.push_back({bar * kBar, 2 * Q - 30, kRoots[bar], 96});
    // The second half of the bar plays the fifth, 7 semitones above the root.
    bass.push_back({bar * kBar + 2 * Q, 2 * Q - 30, kRoots[bar] + 7, 86});
  }

  // Holds only meta events, each a delta time, FF, a type, a length and the data.
  cByteBuilder tempo;
  tempo.U8(0);
  tempo.Text("\xFF\x03");
  VarLen(tempo, 6);
  tempo.Text("Meadow");
  // The time signature stores its denominator as a power of two: 04 02 means 4 over 2^2.
  tempo.U8(0);
  tempo.Text("\xFF\x58\x04\x04\x02\x18\x08");  // 4/4
  tempo.U8(0);
  tempo.Text("\xFF\x51\x03");
  tempo.U8(0x07);  // 500000 microseconds per quarter note: 120 beats a minute
  tempo.U8(0xA1);
  tempo.U8(0x20);
  // Delays the end of this track by 15360 ticks, so it lasts the full 8 bars, 16 seconds at this
  // tempo.
  VarLen(tempo, 8 * kBar);
  tempo.Text("\xFF\x2F");
  tempo.U8(0x00);

  cByteBuilder file;
  file.Text("MThd");
  file.U32BE(6);
  file.U16BE(1);  // format 1
  // Must match the number of Chunk calls below.
  file.U16BE(4);  // tracks
  file.U16BE(Q);
  Chunk(file, tempo.Bytes());
  Chunk(file, NoteTrack(0, 73, melody));  // flute
  Chunk(file, NoteTrack(1, 32, bass));    // acoustic bass
  Chunk(file, NoteTrack(9, -1, drums));   // the drum channel
  return file.Bytes();
}

std::vector<std::uint8_t> MakeOggTune(std::string& strError) {
  std::vector<std::uint8_t> out;
  cVorbisEncoder encoder;
  // Clearing on failure makes an empty vector the sign that strError holds the reason.
  if (!encoder.Encode(OggTuneSamples(), 22050, out, strError)) out.clear();
  return out;
}
