/*
 * Tests the DirectSound layer in two ways. The first fixture plays buffers into an offline mixer,
 * where a test asks for a number of frames and compares the samples exactly or within a small
 * tolerance. The second opens the real audio device and checks who keeps it open and which driver
 * it ends up on. Small helpers build PCM formats and sample bytes, so that the expected output can
 * be worked out by hand from the input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/audio/audio_device.h"
#include "platform/audio/dsound.h"
#include "platform/audio/vox.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"

namespace plat {
namespace {

using audio::kMixPeriod;
using audio::OfflineAudio;

LRESULT NoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  // Needs the block size set just above: 16-bit stereo has 4 bytes per frame, so 44100 Hz makes
  // 176400 bytes per second.
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// Writes the low byte first, as PCM data requires. A negative sample keeps its two's complement
// bits: -16384 is 0xC000 and becomes 00 C0.
std::vector<BYTE> Pcm16(const std::vector<int>& samples) {
  std::vector<BYTE> bytes;
  for (int s : samples) {
    bytes.push_back(static_cast<BYTE>(s & 0xFF));
    bytes.push_back(static_cast<BYTE>(s >> 8 & 0xFF));
  }
  return bytes;
}

// As the effect player does: cut and start from the beginning.
void PlayFromStart(IDirectSoundBuffer* b) {
  b->Stop();
  // Play goes on from the kept position, so without this a stopped sound would resume in the
  // middle.
  b->SetCurrentPosition(0);
  b->Play(0, 0, 0);
}

// A DirectSound object on the offline mixer, with secondary buffers made as the effect loader does.
class OfflineSound : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DirectSoundCreate(&ds_), DS_OK); }
  void TearDown() override {
    // Releases the references taken by Buffer and Duplicate. A test that releases a buffer itself
    // has to take it off this list first, or it would be released twice.
    for (IDirectSoundBuffer* b : buffers_) b->Release();
    if (ds_) ds_->Release();
  }

  IDirectSoundBuffer* Buffer(WAVEFORMATEX format, const std::vector<BYTE>& bytes,
                             DWORD caps = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME) {
    DSBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = caps;
    desc.dwBufferBytes = static_cast<DWORD>(bytes.size());
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b), DS_OK);
    if (!b) return nullptr;
    // Listed before it is filled, so the buffer is released even when Fill fails.
    buffers_.push_back(b);
    Fill(b, bytes);
    return b;
  }

  static void Fill(IDirectSoundBuffer* b, const std::vector<BYTE>& bytes) {
    void* p = nullptr;
    DWORD n = 0;
    // With this flag the offset and size of 0 are ignored and the whole buffer is locked. A failed
    // ASSERT leaves Fill alone; the calling test runs on.
    ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(n, bytes.size());
    std::memcpy(p, bytes.data(), n);
    ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
  }

  IDirectSoundBuffer* Duplicate(IDirectSoundBuffer* original) {
    IDirectSoundBuffer* d = nullptr;
    EXPECT_EQ(ds_->DuplicateSoundBuffer(original, &d), DS_OK);
    if (d) buffers_.push_back(d);
    return d;
  }

  // As the effect player does: cut and start from the beginning.
 public:
  static void PlayFromStart(IDirectSoundBuffer* b) {
    b->Stop();
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
  }


 protected:
  // The position is in bytes, not frames, which is why the 16-bit mono tests expect the frame
  // number times 2.
  static DWORD PlayPosition(IDirectSoundBuffer* b) {
    DWORD play = 0;
    DWORD write = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    return play;
  }

  OfflineAudio audio_;
  IDirectSound* ds_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

// Left channel of rendered stereo frames.
std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

bool Silent(const std::vector<float>& stereo) {
  for (float s : stereo) {
    if (s != 0.0f) return false;
  }
  return true;
}

TEST_F(OfflineSound, SamplesOfEachFormatReachTheMixUnchanged) {
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    std::vector<BYTE> bytes;
    std::vector<float> stereo;  // the frames expected from the mixer
  };
  // 8-bit samples are unsigned with silence at 0x80: 0xC0 is 192, and (192 - 128) / 128 = 0.5.
  // 16-bit samples are signed and divided by 32768. A mono sample appears in both output channels.
  const Case cases[] = {
      {"8-bit mono", Pcm(1, 44100, 8), {0x80, 0xC0, 0x00, 0xFF}, {0, 0, 0.5f, 0.5f, -1, -1, 127 / 128.0f, 127 / 128.0f}},
      {"8-bit stereo", Pcm(2, 44100, 8), {0x40, 0xC0, 0x80, 0x00}, {-0.5f, 0.5f, 0, -1}},
      {"16-bit mono", Pcm(1, 44100, 16), Pcm16({16384, -32768}), {0.5f, 0.5f, -1, -1}},
      {"16-bit stereo", Pcm(2, 44100, 16), Pcm16({-16384, 8192, 32767, 0}),
       {-0.5f, 0.25f, 32767 / 32768.0f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirectSoundBuffer* b = Buffer(c.format, c.bytes);
    ASSERT_NE(b, nullptr);
    b->Play(0, 0, 0);
    // Two frames more than the buffer holds, so that the silence after its end can be checked too.
    const std::vector<float> out = audio_.render(static_cast<int>(c.stereo.size() / 2) + 2);
    for (std::size_t i = 0; i < c.stereo.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.stereo[i]) << "sample " << i;
    EXPECT_EQ(out[c.stereo.size()], 0.0f) << "the buffer ends after its samples";
    // Starts at 1 so that the 0 expected below must have been written by GetStatus.
    DWORD status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
  }
}

TEST_F(OfflineSound, OwnRateIsConvertedOnceToTheMixerRate) {
  // 22050 Hz: every source frame becomes two mixer frames, the second halfway to the next.
  IDirectSoundBuffer* b = Buffer(Pcm(1, 22050, 16), Pcm16({0, 16384, 8192}));
  b->Play(0, 0, 0);
  const std::vector<float> left = Left(audio_.render(8));
  // The samples are 0, 0.5 and 0.25, with the midpoints 0.25 and 0.375 between them. The last
  // frame has no successor and is held for its second mixer frame.
  const std::vector<float> expected = {0, 0.25f, 0.5f, 0.375f, 0.25f, 0.25f, 0, 0};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(left[i], expected[i]) << i;
}

// Frame i holds i x 16, so a rendered sample tells which frame was played. From frame 2048 on the
// value passes 32767 and wraps to negative in Pcm16, so the tests compare earlier frames.
std::vector<BYTE> Ramp(int frames) {
  std::vector<int> s;
  for (int i = 0; i < frames; ++i) s.push_back(i * 16);
  return Pcm16(s);
}

TEST_F(OfflineSound, PlayingAgainCutsAndRestartsFromTheBeginning) {
  IDirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Ramp(2000));
  PlayFromStart(b);
  const std::vector<float> first = Left(audio_.render(500));
  EXPECT_FLOAT_EQ(first[499], 499 * 16 / 32768.0f);
  PlayFromStart(b);
  const std::vector<float> second = Left(audio_.render(500));
  EXPECT_EQ(second, first);
}

TEST_F(OfflineSound, StopIsSilentAtOnceAndKeepsThePosition) {
  IDirectSoundBuffer* b = Buffer(Pcm(1, 22050, 16), Ramp(4000));
  b->Play(0, 0, 0);
  audio_.render(1000);  // 500 source frames
  ASSERT_EQ(b->Stop(), DS_OK);
  // Rendering while stopped must not move the position, which is checked right after.
  EXPECT_TRUE(Silent(audio_.render(kMixPeriod)));
  EXPECT_EQ(PlayPosition(b), 500u * 2);
  b->Play(0, 0, 0);  // goes on where it stopped
  EXPECT_FLOAT_EQ(Left(audio_.render(1))[0], 500 * 16 / 32768.0f);
}

TEST_F(OfflineSound, PlayingToTheEndStopsAndRewinds) {
  IDirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Ramp(100));
  b->Play(0, 0, 0);
  audio_.render(300);
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(PlayPosition(b), 0u);

  // Starts without setting a position, relying on the rewind at the end of the first run. The 200
  // frames are two full passes, so output frame 100 is source frame 0 again.
  b->Play(0, 0, DSBPLAY_LOOPING);
  const std::vector<float> looped = Left(audio_.render(200));
  EXPECT_FLOAT_EQ(looped[100], 0.0f);
  EXPECT_FLOAT_EQ(looped[101], 16 / 32768.0f);
  EXPECT_EQ(PlayPosition(b), 0u) << "the end of a loop is its start";
  audio_.render(50);
  EXPECT_EQ(PlayPosition(b), 50u * 2);
}

TEST_F(OfflineSound, VolumeIsHundredthsOfADecibelAndReadsBackExactly) {
  const std::vector<BYTE> half = Pcm16(std::vector<int>(64, 16384));
  struct Case {
    LONG volume;
    float gain;
  };
  // The gain is 10 to the power of volume / 2000, so -600 gives 10^-0.3 = 0.501187. The minimum is
  // full silence, and the tolerance of 1e-6 still tells it from -9999, whose sample is 5e-6.
  for (const Case c : {Case{0, 1.0f}, Case{-600, 0.501187f}, Case{-2000, 0.1f}, Case{-9999, 1.0e-5f},
                       Case{DSBVOLUME_MIN, 0.0f}}) {
    SCOPED_TRACE(c.volume);
    IDirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), half);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    LONG read = 1;
    ASSERT_EQ(b->GetVolume(&read), DS_OK);
    EXPECT_EQ(read, c.volume);
    b->Play(0, 0, 0);
    EXPECT_NEAR(audio_.render(1)[0], 0.5f * c.gain, 1e-6);
    // One of the 64 frames has been played; left running, the buffer would add to the next case's
    // sample.
    b->Stop();
  }
  IDirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), half);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  // Made without DSBCAPS_CTRLVOLUME, so even a volume within the range is refused.
  IDirectSoundBuffer* fixed = Buffer(Pcm(1, 44100, 16), half, DSBCAPS_STATIC);
  EXPECT_EQ(fixed->SetVolume(-100), DSERR_CONTROLUNAVAIL);
}

TEST_F(OfflineSound, DuplicatesShareTheSamplesButPlayOnTheirOwn) {
  IDirectSoundBuffer* original = Buffer(Pcm(1, 44100, 16), Pcm16(std::vector<int>(1000, 8192)));
  original->SetVolume(-600);
  IDirectSoundBuffer* copy = Duplicate(original);
  ASSERT_NE(copy, nullptr);
  LONG volume = 0;
  copy->GetVolume(&volume);
  EXPECT_EQ(volume, -600);
  // The copy takes over the volume at duplication, but from then on each has its own: the original
  // stays at -600.
  copy->SetVolume(0);

  Fill(original, Pcm16(std::vector<int>(1000, 16384)));  // written through the original, heard in both
  copy->Play(0, 0, 0);
  EXPECT_FLOAT_EQ(audio_.render(1)[0], 0.5f);
  original->Play(0, 0, 0);
  EXPECT_NEAR(audio_.render(1)[0], 0.5f + 0.5f * 0.501187f, 1e-6);
  copy->Stop();
  EXPECT_NEAR(audio_.render(1)[0], 0.5f * 0.501187f, 1e-6);
  // Both have played two frames, though not the same two renders: the copy in the first and
  // second, the original in the second and third.
  EXPECT_EQ(PlayPosition(copy), 2u * 2);
  EXPECT_EQ(PlayPosition(original), 2u * 2);

  copy->Release();  // the original plays on without its duplicate
  // The copy was added last, so this takes its entry off before TearDown would release it again.
  buffers_.pop_back();
  EXPECT_NEAR(audio_.render(1)[0], 0.5f * 0.501187f, 1e-6);
}

TEST_F(OfflineSound, LockPastTheEndContinuesAtTheStart) {
  IDirectSoundBuffer* b = Buffer(Pcm(1, 44100, 8), std::vector<BYTE>(100, 0x80));
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  // 20 bytes from offset 90 of 100 split into 10 up to the end and 10 from the start. The second
  // pointer is the buffer's start, hence the distance of 90.
  ASSERT_EQ(b->Lock(90, 20, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 10u);
  EXPECT_EQ(n2, 10u);
  EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 90);
  EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

TEST_F(OfflineSound, OnlyPlayableFormatsMakeBuffers) {
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    DWORD bytes;
    HRESULT result;
  };
  WAVEFORMATEX floatFormat = Pcm(1, 44100, 16);
  floatFormat.wFormatTag = 3;
  WAVEFORMATEX badAlign = Pcm(2, 44100, 16);
  // 16-bit stereo needs 4 bytes per frame, so 2 contradicts the other fields.
  badAlign.nBlockAlign = 2;
  const Case cases[] = {
      {"not PCM", floatFormat, 64, DSERR_BADFORMAT},
      {"24 bits", Pcm(1, 44100, 24), 63, DSERR_BADFORMAT},
      {"3 channels", Pcm(3, 44100, 16), 60, DSERR_BADFORMAT},
      {"rate too low", Pcm(1, 99, 8), 64, DSERR_BADFORMAT},
      {"rate too high", Pcm(1, 200001, 8), 64, DSERR_BADFORMAT},
      {"block align", badAlign, 64, DSERR_BADFORMAT},
      {"too small", Pcm(1, 8000, 8), 3, DSERR_INVALIDPARAM},
      {"smallest", Pcm(1, 8000, 8), 4, DS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WAVEFORMATEX format = c.format;
    DSBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC;
    desc.dwBufferBytes = c.bytes;
    desc.lpwfxFormat = &format;
    // A non-null start value shows that a failed creation sets the pointer to null itself.
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b), c.result);
    if (c.result == DS_OK) {
      ASSERT_NE(b, nullptr);
      b->Release();
    } else {
      EXPECT_EQ(b, nullptr);
    }
  }
}

TEST_F(OfflineSound, StartUpSequenceOfTheEffectPlayer) {
  const HWND window = CreateWindowHandle(NoProc);
  EXPECT_EQ(ds_->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(ds_->SetCooperativeLevel(NULL_HWND, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  DSBUFFERDESC desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary), DS_OK);
  // A primary buffer gets its format through SetFormat after creation, unlike the secondary
  // buffers above. Playing or duplicating it is refused as an invalid call.
  const WAVEFORMATEX format = Pcm(1, 22050, 8);
  EXPECT_EQ(primary->SetFormat(&format), DS_OK);
  EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDCALL);
  IDirectSoundBuffer* dup = nullptr;
  EXPECT_EQ(ds_->DuplicateSoundBuffer(primary, &dup), DSERR_INVALIDCALL);
  primary->Release();
  DestroyWindow(window);
}

// The real device, on SDL's dummy driver where there is no sound card.
class SoundDevice : public ::testing::Test {
 protected:
  // The last argument 0 keeps a driver that is already chosen in the environment.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};

TEST_F(SoundDevice, EffectsAndMusicShareOneDeviceThatClosesAfterBoth) {
  ASSERT_FALSE(audio::IsAudioDeviceOpen());
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
  // Acquire hands out the device that is already open, so this reference is the one the sound
  // object and the music use.
  std::shared_ptr<audio::AudioDevice> seen = audio::AudioDevice::Acquire();
  IVox* music = CreateVox();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(audio::AudioDevice::Acquire(), seen);

  DSBUFFERDESC desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME;
  WAVEFORMATEX format = Pcm(1, 22050, 8);
  desc.dwBufferBytes = 64;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* effect = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &effect), DS_OK);
  IDirectSoundBuffer* twin = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(effect, &twin), DS_OK);
  effect->Play(0, 0, DSBPLAY_LOOPING);
  // Restarts and volume changes run against the mixer thread here, and the position read meanwhile
  // must stay inside the 64 bytes.
  for (int i = 0; i < 50; ++i) {  // while the device's mixer thread plays them
    PlayFromStart(twin);
    twin->SetVolume(-100 * i);
    DWORD play = 0;
    effect->GetCurrentPosition(&play, nullptr);
    EXPECT_LT(play, 64u);
    Sleep(1);
  }
  twin->Release();
  ds->Release();
  // A weak reference can tell when the device is gone without holding it open, which the strong
  // one in seen would do.
  const std::weak_ptr<audio::AudioDevice> device = seen;
  seen.reset();

  // The buffer outlived its sound object, released above, and goes last among the effects; the
  // music is now the remaining holder.
  effect->Release();
  EXPECT_TRUE(audio::IsAudioDeviceOpen()) << "the music still holds it";
  music->Destroy();
  EXPECT_FALSE(audio::IsAudioDeviceOpen());
  EXPECT_TRUE(device.expired());
}

// Probing the real drivers (ALSA on a machine without a card) prints nothing on the terminal.
TEST_F(SoundDevice, ChoosingTheOutputIsQuiet) {
  ASSERT_FALSE(audio::IsAudioDeviceOpen());
  EXPECT_EQ(audio::OpenAudioDriverName(), "");
  const char* szOld = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string strOld = szOld ? szOld : "";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  testing::internal::CaptureStderr();
  std::shared_ptr<audio::AudioDevice> device = audio::AudioDevice::Acquire();
  const std::string strPrinted = testing::internal::GetCapturedStderr();
  // The environment is restored before the assertions, so a failure cannot leave the changed
  // driver to later tests.
  if (szOld) {
    setenv("SDL_AUDIODRIVER", strOld.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  ASSERT_TRUE(device);
  EXPECT_EQ(strPrinted, "");
  // Compared with the device's own answer and not with a fixed name, since the driver in use
  // depends on the machine.
  EXPECT_EQ(audio::OpenAudioDriverName(), device->DriverName());
  device.reset();
  EXPECT_EQ(audio::OpenAudioDriverName(), "");
}

TEST_F(SoundDevice, WithoutASoundCardTheDummyDriverIsUsed) {
  // Has to exist before the device is opened by the call below, as the driver is chosen at that
  // point.
  audio::NoSoundDeviceFault noCard;
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
  EXPECT_EQ(audio::AudioDevice::Acquire()->DriverName(), "dummy");
  ds->Release();
}

}  // namespace
}  // namespace plat
