/*
 * Builds small RIFF files as byte strings, reads them back through the mmio calls and checks what
 * is found or where the walk stops. Le16, Le32, Chunk, Riff and Fmt compose a file from the inside
 * out, and ReadWave then descends from the RIFF chunk to "fmt " and on to "data", reporting the
 * first step that fails. The last test carries the result on into a DirectSound buffer and
 * compares the rendered samples with the file's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "fs_temp_folder.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/dsound.h"
#include "platform/audio/mmio.h"

namespace plat {
namespace {

using namespace std::string_literals;

// Low byte first, as RIFF stores numbers: 0x1234 becomes 34 12. The result is a std::string built
// by length, so zero bytes survive.
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A chunk with its pad byte; `size` overrides the size written (for damaged files).
std::string Chunk(const std::string& id, const std::string& data, long size = -1) {
  // The size field counts the data only, neither the 8 header bytes nor the pad. Three data bytes
  // write size 3 but take 12 bytes in the file.
  std::string c = id + Le32(size < 0 ? static_cast<unsigned>(data.size()) : static_cast<unsigned>(size)) + data;
  if (data.size() % 2) c += '\0';
  return c;
}
std::string Riff(const std::string& type, const std::string& chunks) { return Chunk("RIFF", type + chunks); }
std::string Fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits) {
  // Bytes per frame: 16-bit stereo gives 4. The division is whole, so 4-bit mono gives 0, and the
  // byte rate with it.
  const unsigned align = channels * bits / 8;
  // The data is 16 bytes, so the whole chunk takes 24, the figure used in the hand-written RIFF
  // sizes below.
  return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits));
}

// The outcome of one ReadWave: `step` is set only on failure, and format and data hold whatever
// was read up to that point.
struct Wave {
  MMRESULT result = MMSYSERR_NOERROR;  // of the step that failed
  std::string step;
  WAVEFORMATEX format;
  std::vector<BYTE> data;
};

// The effect loader's walk: the RIFF chunk of form "WAVE", its "fmt " chunk read into the format
// record, then its "data" chunk.
Wave ReadWave(const char* path) {
  Wave w;
  const HMMIO h = mmioOpen(path, MMIO_READ | MMIO_ALLOCBUF);
  // Returns without `fail`, since there is no open handle to close.
  if (!h) {
    w.result = MMSYSERR_INVALHANDLE;
    w.step = "open";
    return w;
  }
  // Every failure after the open goes through here, so the handle is closed on each way out.
  auto fail = [&](MMRESULT r, const char* step) {
    w.result = r;
    w.step = step;
    mmioClose(h, 0);
    return w;
  };
  MMCKINFO riff;
  // MMIO_FINDRIFF takes the wanted form type from this field, so it must be set before the
  // descend.
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (MMRESULT r = mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF)) return fail(r, "RIFF");
  MMCKINFO ck;
  ck.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (MMRESULT r = mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK)) return fail(r, "fmt");
  // Reads no more than the record holds when the chunk is longer, and no more than the chunk holds
  // when it is shorter. A 16-byte chunk does not reach cbSize, which keeps its starting value.
  const LONG want = static_cast<LONG>(std::min<DWORD>(ck.cksize, sizeof w.format));
  if (mmioRead(h, reinterpret_cast<char*>(&w.format), want) != want) return fail(MMIOERR_CANNOTREAD, "fmt read");
  // Moves to the end of "fmt ", past any part not read and any pad byte, so the next search starts
  // on a chunk header.
  if (MMRESULT r = mmioAscend(h, &ck, 0)) return fail(r, "ascend");
  ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
  // Passing `riff` as the parent bounds the search: a "data" chunk beyond the end of the RIFF
  // chunk is not found.
  if (MMRESULT r = mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK)) return fail(r, "data");
  w.data.resize(ck.cksize);
  if (mmioRead(h, reinterpret_cast<char*>(w.data.data()), static_cast<LONG>(ck.cksize)) !=
      static_cast<LONG>(ck.cksize))
    return fail(MMIOERR_CANNOTREAD, "data read");
  mmioClose(h, 0);
  return w;
}

class WaveFiles : public ::testing::Test {
 protected:
  // Returns the path in the program's form, which is what mmioOpen is given, rather than the host
  // path.
  std::string Write(const std::string& name, const std::string& bytes) {
    temp_.MakeFile(name, bytes);
    return temp_.Program(name);
  }
  qmtest::TempFolder temp_;
};

TEST_F(WaveFiles, ChunksAreFoundAroundOthersAndPadding) {
  const std::string pcm8 = "\x80\xC0\x40";  // odd length: padded in the file
  struct Case {
    const char* name;
    std::string file;
    WORD channels, bits;
    std::string data;
  };
  // The LIST data is 17 bytes, so it is padded as well; its literal needs the `s` suffix to keep
  // the zero bytes. In the case without a pad byte the RIFF size is added up by hand: form type 4,
  // "fmt " 24, data header 8 and 3 samples. The last case claims 4096 bytes in a much shorter file
  // and must still be read.
  const Case cases[] = {
      {"8-bit mono", Riff("WAVE", Fmt(1, 1, 22050, 8) + Chunk("data", pcm8)), 1, 8, pcm8},
      {"16-bit stereo", Riff("WAVE", Fmt(1, 2, 44100, 16) + Chunk("data", "\x01\x02\x03\x04")), 2, 16,
       "\x01\x02\x03\x04"},
      {"LIST before data", Riff("WAVE", Fmt(1, 1, 8000, 8) + Chunk("LIST", "INFOISFT\x05\0\0\0abcde"s) +
                                            Chunk("data", pcm8)),
       1, 8, pcm8},
      {"odd chunk padded", Riff("WAVE", Chunk("junk", "xyz") + Fmt(1, 1, 8000, 16) + Chunk("fact", "\x07") +
                                            Chunk("data", "\x10\x20")),
       1, 16, "\x10\x20"},
      {"data chunk last without its pad byte",
       "RIFF" + Le32(4 + 24 + 8 + 3) + "WAVE" + Fmt(1, 1, 8000, 8) + "data" + Le32(3) + pcm8, 1, 8, pcm8},
      {"RIFF size beyond the file", Chunk("RIFF", "WAVE" + Fmt(1, 1, 8000, 8) + Chunk("data", pcm8), 4096), 1, 8,
       pcm8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wave w = ReadWave(Write("sound.wav", c.file).c_str());
    ASSERT_EQ(w.result, MMSYSERR_NOERROR) << w.step;
    EXPECT_EQ(w.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(w.format.nChannels, c.channels);
    EXPECT_EQ(w.format.wBitsPerSample, c.bits);
    EXPECT_EQ(w.format.cbSize, 0) << "a 16-byte fmt chunk leaves the rest of the record";
    EXPECT_EQ(std::string(w.data.begin(), w.data.end()), c.data);
  }
}

TEST_F(WaveFiles, DamagedFilesAreRefused) {
  struct Case {
    const char* name;
    std::string file;
    std::string step;
    MMRESULT result;
  };
  // A chunk that claims more than the file holds is already refused by the descend, so the failed
  // step is "data" or "fmt" and not the read after it: 100 bytes claimed with 40 present, or 16
  // with 2. In the third case the RIFF size of 4 + 24 ends right after "fmt ", leaving "data"
  // outside.
  const Case cases[] = {
      {"truncated data", Riff("WAVE", Fmt(1, 1, 8000, 8) + Chunk("data", std::string(40, 'x'), 100)), "data",
       MMIOERR_CANNOTREAD},
      {"no data chunk", Riff("WAVE", Fmt(1, 1, 8000, 8) + Chunk("LIST", "INFO")), "data", MMIOERR_CHUNKNOTFOUND},
      {"data after the end of the RIFF chunk",
       Chunk("RIFF", "WAVE" + Fmt(1, 1, 8000, 8), 4 + 24) + Chunk("data", "ab"), "data", MMIOERR_CHUNKNOTFOUND},
      {"not a WAVE form", Riff("AVI ", Fmt(1, 1, 8000, 8) + Chunk("data", "ab")), "RIFF", MMIOERR_CHUNKNOTFOUND},
      {"not RIFF", "RIFX" + Le32(4) + "WAVE", "RIFF", MMIOERR_CHUNKNOTFOUND},
      {"shorter than a chunk header", "RIF", "RIFF", MMIOERR_CHUNKNOTFOUND},
      {"fmt cut short", Riff("WAVE", "fmt " + Le32(16) + "\x01\0"s), "fmt", MMIOERR_CANNOTREAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wave w = ReadWave(Write("bad.wav", c.file).c_str());
    EXPECT_EQ(w.step, c.step);
    EXPECT_EQ(w.result, c.result);
  }
  EXPECT_EQ(ReadWave(temp_.Program("missing.wav").c_str()).step, "open");
}

TEST_F(WaveFiles, OpensThroughProgramPathsWithoutRegardToCase) {
  temp_.MakeFolder("Sound");
  temp_.MakeFile("Sound/Hit.wav", Riff("WAVE", Fmt(1, 1, 8000, 8) + Chunk("data", "ab")));
  // Both the folder and the file name differ in case from what is on disk, and the separator is a
  // backslash.
  EXPECT_EQ(ReadWave(temp_.Program("sound\\HIT.WAV").c_str()).result, MMSYSERR_NOERROR);
  EXPECT_FALSE(mmioOpen(temp_.Program("sound\\HIT.WAV").c_str(), 1));  // writing is not offered
  EXPECT_EQ(mmioClose(HMMIO{}, 0), MMSYSERR_INVALHANDLE);
}

// Read and played as the effect loader does: the buffer takes the file's format and data; a format
// that is not PCM makes no buffer.
TEST_F(WaveFiles, ReadSoundsPlayInTheirFormatAndOthersAreRefused) {
  audio::OfflineAudio audio;
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
  struct Case {
    const char* name;
    std::string file;
    HRESULT result;
    std::vector<float> stereo;
  };
  // 8-bit samples are unsigned around 0x80, so 0xC0 is 64 / 128 = 0.5 and 0x40 is -0.5. 16-bit
  // samples are signed, so 0x4000 is 16384 / 32768 = 0.5. Mono goes to both channels, and a rate
  // of 44100 matches the mixer, so samples come out unchanged. ReadWave accepts the last two
  // files; only the buffer creation refuses their format.
  const Case cases[] = {
      {"8-bit mono", Riff("WAVE", Fmt(1, 1, 44100, 8) + Chunk("data", "\xC0\x40\x80\x80")), DS_OK,
       {0.5f, 0.5f, -0.5f, -0.5f}},
      {"16-bit stereo", Riff("WAVE", Fmt(1, 2, 44100, 16) + Chunk("data", std::string("\x00\x40\x00\xC0", 4))),
       DS_OK, {0.5f, -0.5f}},
      {"IEEE float", Riff("WAVE", Fmt(3, 1, 44100, 32) + Chunk("data", std::string(8, '\0'))), DSERR_BADFORMAT, {}},
      {"ADPCM", Riff("WAVE", Fmt(2, 1, 22050, 4) + Chunk("data", std::string(8, '\0'))), DSERR_BADFORMAT, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wave w = ReadWave(Write("effect.wav", c.file).c_str());
    ASSERT_EQ(w.result, MMSYSERR_NOERROR) << w.step;
    DSBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = static_cast<DWORD>(w.data.size());
    desc.lpwfxFormat = &w.format;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b), c.result);
    // A refused format must leave `b` null; such a case has nothing to play.
    if (!b) continue;
    void* p = nullptr;
    DWORD n = 0;
    // The whole-buffer flag overrides the zero size, and `n` comes back as the full length, equal
    // to w.data.size(). Starting at 0 the region cannot wrap, so no second pointer is asked for.
    b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    std::memcpy(p, w.data.data(), n);
    b->Unlock(p, n, nullptr, 0);
    b->Play(0, 0, 0);
    // Renders only as many frames as there are expected pairs: 2 for the mono case, so its two
    // trailing 0x80 samples are not compared.
    const std::vector<float> out = audio.render(static_cast<int>(c.stereo.size() / 2));
    for (std::size_t i = 0; i < c.stereo.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.stereo[i]) << i;
    b->Release();
  }
  ds->Release();
}

}  // namespace
}  // namespace plat
