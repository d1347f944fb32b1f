/*
 * Plays small generated wave files through the effect functions on an offline mixer and checks the
 * rendered samples, the volumes and the lines written to the logs. The first fixture opens
 * DirectSound on a window of its own and tests single effects; the second fills the system data
 * and the sound database and tests the tables and the start-up built on them. There each file
 * holds one constant level, so the level heard tells which effect is playing. The effect tables,
 * options and databases are global, so the fixtures clear or restore them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "base/key_input.h"
#include "base/main_window.h"
#include "data/database.h"
#include "data/option_data.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "platform/audio/audio_device.h"
#include "platform/core/messages.h"
#include "sound/sound_effects.h"
#include "sound/sound_requests.h"
#include "sound/sound_setup.h"
#include "sound_test_support.h"

namespace {

using soundtest::Bytes;

// Answers every message with 0. The windows made with it serve only as the handle that DirectSound
// asks for.
plat::LRESULT NoProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }

std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> left;
  // Stereo samples are interleaved, left first, so the even positions are the left channel.
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

bool Silent(const std::vector<float>& stereo) {
  for (float s : stereo) {
    // An exact comparison: a mix with nothing playing is expected to be precisely zero, not merely
    // quiet.
    if (s != 0.0f) return false;
  }
  return true;
}

// Effects on the offline mixer, DirectSound opened as the start-up does.
class SoundEffectsTest : public soundtest::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // The tables are global and outlive a test. Effects left in them would count as made already,
    // and LoadSoundEffects would pass over them.
    g_SoundEffects.clear();
    g_SoundFiles.clear();
    hWnd = plat::CreateWindowHandle(NoProc);
    ASSERT_TRUE(DS_Init(hWnd, 22050, 8, 1));
  }
  void TearDown() override {
    // DirectSound was opened on this window, so it is closed before the window is destroyed.
    UninitDirectSound();
    g_SoundEffects.clear();
    g_SoundFiles.clear();
    plat::DestroyWindow(hWnd);
    SoundTest::TearDown();
  }

  // An 8-bit 22050 Hz mono file: a rising ramp, or one level throughout.
  std::string Ramp(const std::string& name, int frames = 2000) {
    Bytes samples;
    // In 8-bit wave data 128 is silence. The samples climb from 128 to 191 and start over every 64
    // frames, so neighbouring positions can be told apart.
    for (int i = 0; i < frames; ++i) samples.push_back(static_cast<std::uint8_t>(128 + i % 64));
    return temp.Write(name, soundtest::WaveFileBytes(1, 1, 22050, 8, samples));
  }
  std::string Level(const std::string& name, int level, int frames = 4000) {
    // The level is stored as an offset from the silent 128, so it can be 127 at most before the
    // byte wraps.
    return temp.Write(name, soundtest::WaveFileBytes(1, 1, 22050, 8, Bytes(frames, static_cast<std::uint8_t>(128 + level))));
  }
  // The value the mixer gives for a file made by Level, full scale being 128: level 40 gives
  // 0.3125.
  static float LevelOf(int level) { return static_cast<float>(level) / 128.0f; }

  plat::audio::OfflineAudio audio;
  plat::HWND hWnd;
};

TEST_F(SoundEffectsTest, AnEffectPlayedTwiceRestartsFromTheBeginning) {
  SOUNDEFFECTDATA effect;
  ASSERT_TRUE(CreateSoundEffect(&effect, Ramp("ramp.wav").c_str(), 1, 0));
  PlaySoundEffect(&effect, 0);
  const std::vector<float> first = Left(audio.render(600));
  // Without this check two silent renderings would count as equal.
  ASSERT_FALSE(Silent(first));
  // The 600 frames rendered are 300 frames of the file, and 300 % 64 is 44. Had the sound gone on
  // instead of restarting, the ramp would stand elsewhere and the samples would differ.
  PlaySoundEffect(&effect, 0);
  EXPECT_EQ(Left(audio.render(600)), first);
}

TEST_F(SoundEffectsTest, BuffersTakeTurnsSoTheEarlierPlayGoesOn) {
  const std::string path = Ramp("ramp.wav");
  SOUNDEFFECTDATA effect;
  SOUNDEFFECTDATA alone;
  ASSERT_TRUE(CreateSoundEffect(&effect, path.c_str(), 2, 0));
  ASSERT_TRUE(CreateSoundEffect(&alone, path.c_str(), 1, 0));
  PlaySoundEffect(&alone, 0);
  // 600 frames, because the comparison below needs the sound at 400 + i as well as at i, for i up
  // to 199. The 2000 frames of the file last about 4000 mixer frames, so 10000 more are enough to
  // end it.
  const std::vector<float> reference = Left(audio.render(600));
  audio.render(10000);  // it has ended

  PlaySoundEffect(&effect, 0);
  audio.render(400);
  PlaySoundEffect(&effect, 0);  // the duplicate starts; the first buffer goes on
  const std::vector<float> both = Left(audio.render(200));
  // The two buffers are mixed by adding: the first is 400 frames into the ramp when the second
  // starts at its beginning.
  for (int i = 0; i < 200; ++i) EXPECT_FLOAT_EQ(both[i], reference[400 + i] + reference[i]) << i;
  EXPECT_EQ(effect.nNextBuffer, 0) << "back to the first buffer";
}

TEST_F(SoundEffectsTest, ReleasingTheEffectsIsSilentAtOnce) {
  MakeSoundFileTable();
  // Entry 3 gets a file of its own. LoadSoundEffects reads the table, so the name has to be in
  // place before it is called.
  std::snprintf(g_SoundFiles.At(3).szFileName, kSoundNameBytes, "%s", Level("level.wav", 40).c_str());
  LoadSoundEffects(g_SoundEffects, g_SoundFiles, 0);
  PlaySoundEffect(&g_SoundEffects.At(3), 0);
  EXPECT_FLOAT_EQ(Left(audio.render(100))[50], LevelOf(40));
  UninitDirectSound();
  // The file lasts about 8000 mixer frames and only 100 have been rendered, so silence here comes
  // from the release and not from the end of the sound.
  EXPECT_TRUE(Silent(audio.render(2000)));
}

TEST_F(SoundEffectsTest, AFailedEffectStaysSilentWithoutBuffers) {
  const std::string ok = Ramp("ok.wav");
  Bytes noData = soundtest::WaveFileBytes(1, 1, 22050, 8, Bytes(10, 128));
  // The RIFF header takes 12 bytes and the format chunk 8 + 16, which puts the id of the data
  // chunk at offset 36.
  std::copy_n("junk", 4, noData.begin() + 36);  // the "data" chunk's id
  // The file cases ask for one buffer, so the file is what makes them fail. The last two use a
  // good file and fail by the buffer count alone, with another message.
  const struct {
    const char* name;
    std::string path;
    int buffers;
    const char* line;  // after the file name
  } cases[] = {
      {"missing file", temp.Program("none.wav"), 1, "読み込み失敗！"},
      {"not PCM", temp.Write("float.wav", soundtest::WaveFileBytes(3, 1, 22050, 32, Bytes(400, 0))), 1,
       "読み込み失敗！"},
      {"no channels", temp.Write("mute.wav", soundtest::WaveFileBytes(1, 0, 22050, 8, Bytes(400, 0))), 1,
       "読み込み失敗！"},
      {"rate 0", temp.Write("still.wav", soundtest::WaveFileBytes(1, 1, 0, 8, Bytes(400, 0))), 1, "読み込み失敗！"},
      {"12 bits", temp.Write("b12.wav", soundtest::WaveFileBytes(1, 1, 22050, 12, Bytes(400, 0))), 1,
       "読み込み失敗！"},
      {"32-bit PCM", temp.Write("b32.wav", soundtest::WaveFileBytes(1, 1, 22050, 32, Bytes(400, 0))), 1,
       "読み込み失敗！"},
      {"not RIFF", temp.Write("text.wav", std::string("hello, world")), 1, "読み込み失敗！"},
      {"no data chunk", temp.Write("nodata.wav", noData), 1, "読み込み失敗！"},
      {"no buffers", ok, 0, "のメモリ確保失敗！"},
      {"negative buffers", ok, -3, "のメモリ確保失敗！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SOUNDEFFECTDATA effect;
    EXPECT_FALSE(CreateSoundEffect(&effect, c.path.c_str(), c.buffers, -100));
    EXPECT_TRUE(effect.lplpBuffers.empty());
    EXPECT_EQ(effect.nBufferCount, 0);
    // The line holds the path as the caller gave it, directly followed by the message.
    EXPECT_NE(TraceText().find(c.path + c.line + "\n"), std::string::npos);
    // Playing a failed effect must do nothing. With a count of 0 there is no next buffer to turn
    // to, so nNextBuffer stays 0 however often it is played.
    for (int i = 0; i < 3; ++i) PlaySoundEffect(&effect, 0);
    EXPECT_EQ(effect.nNextBuffer, 0);
    EXPECT_EQ(SetSoundEffectVolume(&effect, 0, -500, 0), 0);
    EXPECT_TRUE(Silent(audio.render(500)));
  }
}

TEST_F(SoundEffectsTest, VolumesAreClampedToTheDirectSoundRange) {
  SOUNDEFFECTDATA effect;
  ASSERT_TRUE(CreateSoundEffect(&effect, Ramp("ramp.wav").c_str(), 2, -9800));
  EXPECT_EQ(GetSoundEffectVolume(&effect, 1), -9800);
  // DirectSound volumes are hundredths of a decibel from -10000 to 0. The steps build on each
  // other: buffer 0 goes from -9800 to the lower limit, is set to 0, lowered to -50, and raised by
  // 100 to a sum of 50, which is cut to 0. Buffer 1 is set outright to -20000 and stops at -10000.
  const struct {
    int buffer, volume;
    unsigned char relative;
    int result;
  } steps[] = {
      {0, -500, 1, -10000},  // -9800 - 500
      {0, 300, 0, 0},
      {0, -50, 1, -50},
      {0, 100, 1, 0},
      {1, -20000, 0, -10000},
      {2, -100, 0, 0},  // no such buffer
      {-1, -100, 0, 0},
  };
  for (const auto& s : steps) {
    // The flag is an unsigned char and would be printed as a character without the conversion to
    // int.
    SCOPED_TRACE(testing::Message() << s.buffer << " " << s.volume << " " << int{s.relative});
    EXPECT_EQ(SetSoundEffectVolume(&effect, s.buffer, s.volume, s.relative), s.result);
    // Volumes are read back only for the two buffers that exist. For the other numbers the
    // returned 0 is all there is to check.
    if (s.buffer >= 0 && s.buffer < 2) {
      EXPECT_EQ(GetSoundEffectVolume(&effect, s.buffer), s.result);
    }
  }
}

TEST_F(SoundEffectsTest, TheOptionVolumeOverridesTheEntriesUnlessItIsZero) {
  const std::string path = Ramp("ramp.wav");
  const struct {
    int option;
    // An option volume other than 0 replaces the volume of each entry, even the third's -700.
    // Option 10 gives volume 0, and then the entries' own volumes hold.
    std::vector<int> volumes;  // of the three effects, whose own volumes are 0, 0 and -700
  } cases[] = {{0, {-10000, -10000, -10000}}, {5, {-500, -500, -500}}, {10, {0, 0, -700}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    cArray<SOUNDFILEDATA> files(3);
    // New arrays for each case, since loading leaves effects alone that are made already.
    cArray<SOUNDEFFECTDATA> effects(3);
    for (SOUNDFILEDATA& f : files) {
      std::snprintf(f.szFileName, kSoundNameBytes, "%s", path.c_str());
      f.nBuffers = 1;
    }
    files.At(2).nVolume = -700;
    EXPECT_EQ(LoadSoundEffects(effects, files, SeVolumeOfOption(c.option)), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetSoundEffectVolume(&effects.At(i), 0), c.volumes[i]) << i;
    LoadSoundEffects(effects, files, -1234);  // made already: left as they are
    EXPECT_EQ(GetSoundEffectVolume(&effects.At(0), 0), c.volumes[0]);
    // These effects are not in the global table, so they are released here while DirectSound is
    // still open.
    for (SOUNDEFFECTDATA& e : effects) ReleaseSoundEffect(&e);
  }
  // Options outside 0 to 10 are treated like the nearest end of the range.
  EXPECT_EQ(SeVolumeOfOption(-3), -10000);
  EXPECT_EQ(SeVolumeOfOption(42), 0);
}

TEST_F(SoundEffectsTest, WithoutDirectSoundNothingPlays) {
  UninitDirectSound();
  SOUNDEFFECTDATA effect;
  // With DirectSound closed this reports success but makes no buffers, so a true result does not
  // mean that the effect can be heard.
  EXPECT_TRUE(CreateSoundEffect(&effect, Ramp("ramp.wav").c_str(), 1, 0));
  EXPECT_TRUE(effect.lplpBuffers.empty());
  PlaySoundEffect(&effect, 0);
  EXPECT_TRUE(Silent(audio.render(500)));
  EXPECT_EQ(GetSoundEffectVolume(&effect, 0), 0);
}

TEST_F(SoundEffectsTest, DirectSoundNeedsAWindow) {
  // The fixture has opened DirectSound already; it is closed first so that DS_Init starts afresh.
  UninitDirectSound();
  EXPECT_FALSE(DS_Init(plat::NULL_HWND, 22050, 8, 1));
  EXPECT_NE(TraceText().find("SETCOOPERATIVELEVEL_ERR!\n"), std::string::npos);
}

// The start-up tables, from the system data and the sound database.
class SoundTablesTest : public SoundEffectsTest {
 protected:
  void SetUp() override {
    SoundEffectsTest::SetUp();
    g_SystemData.m_SystemSounds.clear();
    // File i has level i + 1, so each effect is recognized by its level and none of them is
    // confused with silence.
    for (int i = 0; i < cSystemData::kSystemSoundCount; ++i)
      g_SystemData.m_SystemSounds.push_back(Level("se" + std::to_string(i) + ".wav", i + 1));
    g_Database.m_Sound.clear();
    savedOption = g_OptionData;
    g_OptionData.m_bBgm = 0;
    // Option 10 leaves the effects at volume 0, undamped, so the levels rendered are those of the
    // files.
    g_OptionData.m_nSeVolume = 10;
  }
  void TearDown() override {
    g_Database.m_Sound.clear();
    // Puts back the options the game code shares, which the tests change freely.
    g_OptionData = savedOption;
    SoundEffectsTest::TearDown();
  }
  void AddDatabaseSound(const std::string& file) {
    cSoundInfo info;
    info.m_strFile = file;
    g_Database.m_Sound.push_back(info);
  }
  // The effect that sounds now, by its level (0: silence).
  int LevelPlaying() {
    // Takes a sample from the middle of the block and reverses LevelOf. Each call renders 64
    // frames, so the sound moves on; two effects at once would give the sum of their levels.
    const float v = Left(audio.render(64))[32];
    return static_cast<int>(std::lround(v * 128.0f));
  }

  cOptionData savedOption;
};

TEST_F(SoundTablesTest, TheTablesHoldTheBuiltInEffectsAndTheDatabaseFromEntryOne) {
  // Called first with an empty database, then with three entries. Entries 0 to 16 are built in,
  // and database entry i goes to 16 + i, so entry 1 is at 17 and entry 2 at 18. The second size is
  // 19, which shows that the table is rebuilt and not added to.
  MakeSoundFileTable();
  ASSERT_EQ(g_SoundFiles.size(), 17u) << "an empty sound database still leaves effect 16";
  EXPECT_EQ(g_SoundEffects.size(), 17u);
  EXPECT_EQ(std::string(g_SoundFiles.At(16).szFileName), g_SystemData.m_SystemSounds.At(16));

  AddDatabaseSound("unused entry 0");
  AddDatabaseSound(Level("db1.wav", 50));
  AddDatabaseSound(Level("db2.wav", 60));
  MakeSoundFileTable();
  ASSERT_EQ(g_SoundFiles.size(), 19u);
  EXPECT_EQ(std::string(g_SoundFiles.At(17).szFileName), g_Database.m_Sound.At(1).m_strFile);
  EXPECT_EQ(std::string(g_SoundFiles.At(18).szFileName), g_Database.m_Sound.At(2).m_strFile);
  for (const SOUNDFILEDATA& f : g_SoundFiles) {
    EXPECT_EQ(f.nBuffers, 1);
    EXPECT_EQ(f.nVolume, 0);
  }
}

TEST_F(SoundTablesTest, RequestsFromTheGameThreadPlayOnTheMainThread) {
  // The database is filled before InitGameSound, which makes the effects from it.
  AddDatabaseSound("unused entry 0");
  AddDatabaseSound(Level("db1.wav", 50));
  // The fixture's DirectSound is closed so that the start-up opens its own.
  UninitDirectSound();
  ASSERT_TRUE(InitGameSound(hWnd));
  cProgressData live;
  soundtest::RequestWindow window(live);
  const struct {
    const char* name;
    std::function<void()> request;
    int level;
  } cases[] = {
      {"built-in 16", [] { RequestSE(16); }, 17},
      {"built-in 0", [] { RequestSE(0); }, 1},
      {"database entry 1", [] { RequestUserSE(1); }, 50},
      {"database entry 0 plays nothing", [] { RequestUserSE(0); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The files last about 8000 mixer frames. A sound left over from the case before would add to
    // the level or hide that nothing played.
    audio.render(20000);  // every earlier effect has ended
    window.RunOnGameThread(c.request);
    EXPECT_EQ(LevelPlaying(), c.level);
  }
  // The requests were made on another thread, yet the window procedure that plays them ran on this
  // one, which dispatches the messages.
  EXPECT_EQ(window.LastHandlerThread(), plat::GetCurrentThreadId());
}

TEST_F(SoundTablesTest, ABadEffectNumberIsTheArraysFaultAndPlaysEffectZero) {
  UninitDirectSound();
  ASSERT_TRUE(InitGameSound(hWnd));
  cProgressData live;
  soundtest::RequestWindow window(live);
  window.RunOnGameThread([] { RequestSE(99); });
  // The table has 17 entries, so 99 is outside it. The array reports index and size and hands out
  // entry 0, whose file has level 1.
  EXPECT_EQ(LevelPlaying(), 1);
  EXPECT_NE(ReportText().find("err V[99] ( 17 ,"), std::string::npos);
}

// The cursor sound plays on the calling thread itself, once per chosen axis that is pressed.
TEST_F(SoundTablesTest, TheCursorSoundPlaysOnTheCallingThreadPerPressedAxis) {
  UninitDirectSound();
  ASSERT_TRUE(InitGameSound(hWnd));
  struct Case {
    const char* szName;
    unsigned wDirection;
    int nAxes, nPlays;
  };
  // The direction bits are 1 left, 2 right, 4 up and 8 down; in the axes 1 is horizontal and 2
  // vertical. A diagonal of 2 | 8 presses both axes and gives two plays, while up with only the
  // horizontal axis chosen gives none.
  const Case cases[] = {
      {"left, horizontal axis", 1, 1, 1},   {"up, horizontal axis only", 4, 1, 0},
      {"down, vertical axis", 8, 2, 1},     {"a diagonal on both axes", 2 | 8, 3, 2},
      {"nothing pressed", 0, 3, 0},         {"no axis chosen", 1 | 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    audio.render(20000);  // every earlier effect has ended
    cKeyInput keys;
    keys.m_wDirection = static_cast<std::uint16_t>(c.wDirection);
    EXPECT_EQ(PlayCursorSound(keys, c.nAxes, 6), c.nPlays);
    // Effect 6 has level 7. The effects have one buffer each, so the second play of a diagonal
    // restarts it and the level stays 7 instead of doubling.
    EXPECT_EQ(LevelPlaying(), c.nPlays > 0 ? 7 : 0);  // no main window was asked: it plays already
  }
  UninitDirectSound();
  cKeyInput keys;
  keys.m_wDirection = 1;
  g_SoundEffects.clear();
  EXPECT_EQ(PlayCursorSound(keys, 3, 0), 0);  // no effects: nothing, no fault
}

TEST_F(SoundTablesTest, StartUpFailsWithoutDirectSound) {
  UninitDirectSound();
  EXPECT_FALSE(InitGameSound(plat::NULL_HWND));
  EXPECT_NE(TraceText().find("DS_Init失敗！\n"), std::string::npos);
}

// Only the dummy output is silence for the report; the offline mixer of the tests is not.
TEST_F(SoundTablesTest, TheOfflineMixerIsNotReportedAsSilent) {
  UninitDirectSound();
  ASSERT_TRUE(InitGameSound(hWnd));
  EXPECT_EQ(ReportText().find("Sound : silent"), std::string::npos);
}

// Without a sound card the report says once that the sound is silent.
class SilentStartTest : public soundtest::SoundTest {};

TEST_F(SilentStartTest, ADummyOutputIsReportedAsSilent) {
  // Has to exist before InitGameSound opens the output. This fixture has no offline mixer, so the
  // start-up looks for a device itself.
  const plat::audio::NoSoundDeviceFault noCard;
  const plat::HWND hWnd = plat::CreateWindowHandle(NoProc);
  const cOptionData saved = g_OptionData;
  g_OptionData.m_bBgm = 0;
  g_SystemData.m_SystemSounds.clear();
  g_Database.m_Sound.clear();
  ASSERT_TRUE(InitGameSound(hWnd));
  EXPECT_EQ(plat::audio::OpenAudioDriverName(), "dummy");
  // Shut down before the report is read, so that a second line written on the way out would be
  // counted too.
  UnInitGameSound();
  g_SoundEffects.clear();
  g_SoundFiles.clear();
  g_OptionData = saved;
  plat::DestroyWindow(hWnd);
  const std::string strReport = ReportText();
  const std::size_t at = strReport.find("Sound : silent (no sound device)\n");
  EXPECT_NE(at, std::string::npos) << strReport;
  // The search goes on just behind the first match and looks for the shorter text, so a repetition
  // with another ending is found as well.
  EXPECT_EQ(strReport.find("Sound : silent", at + 1), std::string::npos);
}

TEST_F(SoundTablesTest, StartUpVolumeFollowsTheSoundOption) {
  UninitDirectSound();
  // Set before the start-up, because the volume is given to the effects when they are made. Option
  // 3 gives -1300 while option 5 gives -500: the steps of the option are not even.
  g_OptionData.m_nSeVolume = 3;
  ASSERT_TRUE(InitGameSound(hWnd));
  for (int i = 0; i < 17; ++i) EXPECT_EQ(GetSoundEffectVolume(&g_SoundEffects.At(i), 0), -1300) << i;
}

}  // namespace
