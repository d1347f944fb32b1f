/*
 * Drives the global music manager through choosing files, playing, stopping and resetting, while
 * the test itself pulls audio with render(). Ogg playback is judged by the rendered samples and
 * MIDI playback by the note-on messages a recording sink collects, so each MIDI tune is known by
 * its first key. The first fixture calls g_Bgm directly; the second goes through OnPlayBgmRequest,
 * which picks entries from g_Database by way of g_SystemData or the request's own number. All of
 * this is process-wide state, so SetUp must fill it before a request is made and TearDown releases
 * the manager before the options are restored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "base/main_window.h"
#include "data/database.h"
#include "data/option_data.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/midi_sink.h"
#include "platform/core/messages.h"
#include "sound/bgm.h"
#include "sound/sound_requests.h"
#include "sound_test_support.h"
#include "platform/vorbis_encoder.h"

namespace {

using plat::audio::kMixRate;
using soundtest::Bytes;
using soundtest::MidiFileBytes;
using soundtest::MidiTrack;

// A tune whose first note is `key`, `seconds` long (96 ticks per quarter note at 500000: 192 a second).
Bytes Tune(int key, double seconds) {
  // No tempo event is written, so the MIDI default of 500000 microseconds per quarter note
  // applies. The cast drops fractions of a tick: 0.25 s gives 48 ticks and 0.1 s gives 19,
  // slightly less than asked for.
  return MidiFileBytes(0, 96, {MidiTrack().Event(0, soundtest::NoteOn(key)).End(static_cast<std::uint32_t>(seconds * 192))});
}

// Compares exactly with zero, so one faint sample is enough to fail. An empty block counts as
// silent.
bool Silent(const std::vector<float>& stereo) {
  for (float s : stereo) {
    if (s != 0.0f) return false;
  }
  return true;
}

// The music manager enabled as at start-up, on the offline mixer with a recording synthesizer.
class BgmTest : public soundtest::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const char* const ogg[kBgmSlots] = {"bgm\\Title.ogg", "bgm\\WorldMap.ogg", "bgm\\Challenge.ogg",
                                        "bgm\\Option.ogg", "bgm\\Stage.ogg"};
    for (int i = 0; i < kBgmSlots; ++i) {
      std::strcpy(g_szBgmOgg[i], ogg[i]);
      std::strcpy(g_szBgmMid[i], ogg[i]);
      // Overwrites the three letters of the extension in place and keeps the terminator that
      // strcpy placed. For "bgm\\Title.ogg", 13 characters long, the write covers offsets 10 to
      // 12.
      std::memcpy(g_szBgmMid[i] + std::strlen(ogg[i]) - 3, "mid", 3);
    }
    // Saved before the music flag is forced on, so that TearDown can give later tests the options
    // they would have had.
    savedOption = g_OptionData;
    g_OptionData.m_bBgm = 1;
    ASSERT_EQ(g_Bgm.SetBgmSlots(1, g_szBgmOgg, g_szBgmMid, kBgmSlots), 1);
  }
  // Runs before the fixture's members are destroyed, so the manager lets go of its players while
  // the mixer and the sink still exist.
  void TearDown() override {
    g_Bgm.ReleaseBgm();
    g_OptionData = savedOption;
    SoundTest::TearDown();
  }

  // An Ogg file of a quarter second of a loud tone (mixer rate, stereo).
  std::string OggFile(const std::string& name) {
    // Encoded once per process; later calls only write the same bytes under another name. The
    // lambda ignores the channel, so left and right are equal.
    static const std::string bytes = soundtest::VorbisEncoder().Encode(kMixRate, 2, kMixRate / 4, [](int frame, int) {
      return 0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * frame / kMixRate));
    });
    // An empty name tells the caller that nothing was encoded; the tests that need an Ogg file
    // skip themselves on it.
    if (bytes.empty()) return {};
    return temp.Write(name, bytes);
  }
  std::vector<int> NoteKeys() const {
    std::vector<int> keys;
    // A short message holds the status in its low byte and the key in the next. Key 60 at velocity
    // 100 is 0x643C90; shifted by 8 and masked it leaves 0x3C, which is 60.
    for (const auto& m : sink.NoteOns()) keys.push_back(static_cast<int>(m.shortMessage >> 8 & 0x7F));
    return keys;
  }
  int Kind(int slot) const { return g_Bgm.m_nSlotKind.At(slot); }

  // Declared before the mixer because members are destroyed in reverse order: the sink outlives
  // the audio that may send to it.
  plat::audio::RecordingMidiSink sink;
  plat::audio::OfflineAudio audio;
  cOptionData savedOption;
};

// A recognised extension fills the name of its own kind and leaves the other alone. Only ".mid",
// ".MID", ".ogg" and ".OGG" are accepted here; ".MID" is stored in lower case while ".OGG" keeps
// its case. An unknown extension returns 0 yet copies the text to both names, and a name without a
// dot empties both.
TEST_F(BgmTest, TheExtensionChoosesTheSlotsPlayer) {
  const struct {
    const char* file;
    int result, kind;
    const char* ogg;  // the names afterwards
    const char* mid;
  } cases[] = {
      {"bgm\\a.mid", 1, BGM_MIDI, "old.ogg", "bgm\\a.mid"},
      {"bgm\\a.MID", 1, BGM_MIDI, "old.ogg", "bgm\\a.mid"},
      {"bgm\\a.ogg", 1, BGM_OGG, "bgm\\a.ogg", "old.mid"},
      {"bgm\\a.OGG", 1, BGM_OGG, "bgm\\a.OGG", "old.mid"},
      {"bgm\\a.Mid", 0, BGM_EITHER, "bgm\\a.Mid", "bgm\\a.Mid"},
      {"bgm\\a.wav", 0, BGM_EITHER, "bgm\\a.wav", "bgm\\a.wav"},
      {"bgm\\noext", 0, BGM_EITHER, "", ""},
      {"", 0, BGM_EITHER, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Names and kind are reset for every row, so a value left by the previous row cannot satisfy
    // the checks.
    std::strcpy(g_szBgmOgg[2], "old.ogg");
    std::strcpy(g_szBgmMid[2], "old.mid");
    g_Bgm.m_nSlotKind.At(2) = -1;
    EXPECT_EQ(g_Bgm.SetBgmFile(2, c.file), c.result);
    EXPECT_EQ(Kind(2), c.kind);
    EXPECT_STREQ(g_szBgmOgg[2], c.ogg);
    EXPECT_STREQ(g_szBgmMid[2], c.mid);
  }
}

TEST_F(BgmTest, ANameThatDoesNotFitItsSlotIsRefused) {
  // The name alone is as long as the buffer, which leaves no room for the terminator. The refusal
  // empties the slot's name rather than cutting the new one short or keeping "bgm\\Title.ogg".
  const std::string ogg = std::string(kOggNameBytes - 4, 'a') + ".ogg";  // 260 bytes
  EXPECT_EQ(g_Bgm.SetBgmFile(0, ogg.c_str()), 0);
  EXPECT_STREQ(g_szBgmOgg[0], "");
  // One character less than the buffer, so the terminator takes the last byte. This pins the limit
  // from the accepted side.
  const std::string mid = std::string(kMidNameBytes - 5, 'a') + ".mid";  // 263 bytes: fits
  EXPECT_EQ(g_Bgm.SetBgmFile(0, mid.c_str()), 1);
  EXPECT_EQ(std::string(g_szBgmMid[0]), mid);
}

TEST_F(BgmTest, AForcedRequestRestartsTheTuneAndAnUnforcedOneKeepsIt) {
  const std::string ogg = OggFile("title.ogg");
  if (ogg.empty()) GTEST_SKIP() << "no Vorbis encoder";
  ASSERT_EQ(g_Bgm.SetBgmFile(0, ogg.c_str()), 1);
  ASSERT_EQ(g_Bgm.PlayBgm(0, 0, 1, 0, 1), 1);
  // Kept as a fingerprint of the tune's beginning: a later block equal to it means that playback
  // started again from the first frame.
  const std::vector<float> opening = audio.render(4096);
  ASSERT_FALSE(Silent(opening));
  EXPECT_EQ(g_Bgm.m_nPlaying.At(0), BGM_OGG);
  // Moves playback to 5096 frames in, so an unforced request that wrongly restarted the tune would
  // show up as the opening block.
  audio.render(1000);
  EXPECT_EQ(g_Bgm.PlayBgm(0, 0, 1, 0, 0), 1);
  EXPECT_NE(audio.render(4096), opening) << "the tune went on";
  EXPECT_EQ(g_Bgm.PlayBgm(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(audio.render(4096), opening) << "the tune started again";
}

// Stopping leaves nCurrentSlot as it was for both kinds of player, unlike a failed PlayBgm, which
// sets it to -1.
TEST_F(BgmTest, StopIsSilentAndKeepsTheSlot) {
  const std::string ogg = OggFile("title.ogg");
  if (ogg.empty()) GTEST_SKIP() << "no Vorbis encoder";
  g_Bgm.SetBgmFile(0, ogg.c_str());
  ASSERT_EQ(g_Bgm.PlayBgm(0, 0, 1, 0, 1), 1);
  audio.render(2000);
  EXPECT_EQ(g_Bgm.StopBgm(), 1);
  EXPECT_TRUE(Silent(audio.render(kMixRate)));
  EXPECT_EQ(g_Bgm.nCurrentSlot, 0);

  g_Bgm.SetBgmFile(4, temp.Write("stage.mid", Tune(70, 0.25)).c_str());
  ASSERT_EQ(g_Bgm.PlayBgm(0, 4, 1, 0, 1), 1);
  audio.render(100);
  EXPECT_EQ(g_Bgm.StopBgm(), 1);
  // A second is four times the length of this tune, leaving room for key 70 to sound again if the
  // stop had not held.
  audio.render(kMixRate);
  EXPECT_EQ(NoteKeys(), std::vector<int>{70}) << "stopped and rewound: nothing more plays";
  EXPECT_EQ(g_Bgm.nCurrentSlot, 4);
}

TEST_F(BgmTest, AMidiTuneStopsTheOggAndTheOtherWayRound) {
  const std::string ogg = OggFile("title.ogg");
  if (ogg.empty()) GTEST_SKIP() << "no Vorbis encoder";
  g_Bgm.SetBgmFile(0, ogg.c_str());
  // Five seconds is longer than all the audio rendered below, so the MIDI player's state 0 at the
  // end cannot come from the tune running out.
  g_Bgm.SetBgmFile(4, temp.Write("stage.mid", Tune(70, 5)).c_str());
  ASSERT_EQ(g_Bgm.PlayBgm(0, 0, 1, 0, 1), 1);
  audio.render(2000);
  ASSERT_EQ(g_Bgm.PlayBgm(0, 4, 1, 0, 1), 1);
  EXPECT_EQ(g_Bgm.m_nPlaying.At(0), BGM_MIDI);
  EXPECT_TRUE(Silent(audio.render(kMixRate / 2))) << "the recording synthesizer is silent, the Ogg stopped";
  EXPECT_EQ(NoteKeys(), std::vector<int>{70});
  ASSERT_EQ(g_Bgm.PlayBgm(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(g_Bgm.m_Midi.Player(0)->GetState(), 0) << "the MIDI player stopped";
}

TEST_F(BgmTest, SlotsOfEitherKindTryOggThenMidi) {
  // The start-up names, relative to the working folder: only the MIDI file of slot 1 exists.
  temp.Write("bgm/WorldMap.mid", Tune(61, 5));
  // Member initializers run before the constructor body, so saved holds the old folder by the time
  // the new one is entered. The destructor goes back when the test body returns, before TearDown.
  struct InFolder {
    explicit InFolder(const std::string& path) { std::filesystem::current_path(path); }
    ~InFolder() { std::filesystem::current_path(saved); }
    std::filesystem::path saved = std::filesystem::current_path();
  } inTemp(temp.Path());
  EXPECT_EQ(g_Bgm.PlayBgm(0, 1, 1, 0, 1), 1);
  EXPECT_EQ(g_Bgm.m_nPlaying.At(0), BGM_MIDI);
  audio.render(100);
  EXPECT_EQ(NoteKeys(), std::vector<int>{61});

  // A request that finds no file still ends the tune that was playing. It leaves no current slot
  // and no active player, so success must be read from the result.
  EXPECT_EQ(g_Bgm.PlayBgm(0, 2, 1, 0, 1), 0) << "neither file of slot 2 exists";
  EXPECT_EQ(g_Bgm.nCurrentSlot, -1);
  EXPECT_EQ(g_Bgm.m_nPlaying.At(0), BGM_NONE);
  audio.render(kMixRate);
  EXPECT_EQ(NoteKeys(), std::vector<int>{61}) << "the old tune stopped";
}

// The main window's handling of UM_PLAYBGM, with music entries whose tunes start with their own key.
class PlayBgmRequestTest : public BgmTest {
 protected:
  void SetUp() override {
    BgmTest::SetUp();
    g_Database.m_Bgm.clear();
    // Entry i opens with key 60 + i, which lets a recorded key name the entry that was played.
    // Thirty seconds is longer than any of these tests renders, so a repeated key means a restart
    // and not a loop.
    for (int i = 0; i < 6; ++i) {
      cBgmInfo info;
      info.m_strFile = temp.Write("bgm" + std::to_string(i) + ".mid", Tune(60 + i, 30));
      g_Database.m_Bgm.push_back(info);
    }
    // Requests 0 to 3 index these lists: request 1 leads to entry 2 and so to key 62. Request 4
    // takes its entry from lParam instead.
    g_SystemData.m_SceneBgm = {1, 2, 3, 4};
    g_SystemData.m_SceneBgmLoop = {1, 1, 1, 1};
  }
  void TearDown() override {
    g_Database.m_Bgm.clear();
    BgmTest::TearDown();
  }
  // A request, between the world map and its menu when bWorldMapPair; then a moment of music.
  void Request(int wParam, plat::LPARAM lParam = 0, bool bWorldMapPair = false) {
    OnPlayBgmRequest(static_cast<plat::WPARAM>(wParam), lParam, live, bWorldMapPair);
    // The first note lies at tick 0, so a few frames are enough for it to reach the sink.
    audio.render(200);
  }

  // Receives the number of a stage request in m_nBgmNo and supplies the loop flag for it.
  cProgressData live;
};

TEST_F(PlayBgmRequestTest, MovingBetweenTheWorldMapAndItsMenuKeepsTheTune) {
  // The rows build on each other and must stay in order. An unchanged list means the tune went on;
  // an added key means a fresh start, as when request 3 selects entry 4 and adds 64.
  const struct {
    int wParam;
    bool bWorldMapPair;
    std::vector<int> keys;  // every note played so far
  } steps[] = {
      {0, false, {61}},                  // title: entry 1
      {1, false, {61, 62}},              // title -> world map: entry 2 starts
      {1, true, {61, 62}},               // world map -> menu: goes on
      {1, true, {61, 62}},               // menu -> world map: goes on
      {0, false, {61, 62, 61}},          // back to the title
      {0, false, {61, 62, 61, 61}},      // the title again: forced, restarts
      {3, false, {61, 62, 61, 61, 64}},  // options
      {1, false, {61, 62, 61, 61, 64, 62}},
      {0, true, {61, 62, 61, 61, 64, 62, 61}},  // the pair keeps only the world map's tune
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.wParam << " pair " << s.bWorldMapPair);
    Request(s.wParam, 0, s.bWorldMapPair);
    EXPECT_EQ(NoteKeys(), s.keys);
  }
}

TEST_F(PlayBgmRequestTest, StageMusicZeroStopsAndAFollowingNumberPlays) {
  live.m_bBgmLoop = 1;
  Request(4, 3);
  EXPECT_EQ(live.m_nBgmNo, 3);
  EXPECT_EQ(NoteKeys(), std::vector<int>{63});
  // Zero is a command to stop and does not select entry 0, though it is stored in the record like
  // any other number.
  Request(4, 0);
  EXPECT_EQ(live.m_nBgmNo, 0);
  EXPECT_EQ(g_Bgm.nCurrentSlot, 4) << "the slot is kept";
  audio.render(kMixRate);
  EXPECT_EQ(NoteKeys(), std::vector<int>{63});
  Request(4, 3);
  EXPECT_EQ(NoteKeys(), (std::vector<int>{63, 63})) << "forced: plays again";
}

TEST_F(PlayBgmRequestTest, TheLoopFlagComesFromTheSystemDataOrTheProgressRecord) {
  // Nineteen ticks last about 0.099 s, just under the tenth of a second rendered below, so each
  // row gets past the end of the tune.
  g_Database.m_Bgm.At(5).m_strFile = temp.Write("short.mid", Tune(80, 0.1));
  // Scene 2 now leads to the same entry that the stage rows name through lParam, so both sources
  // of the loop flag are tried on one tune.
  g_SystemData.m_SceneBgm.At(2) = 5;
  // The two flags are opposite in each row, so reading the wrong one would turn one note into two
  // or two into one.
  const struct {
    int wParam;
    int loopInTable;
    int loopInProgress;
    std::vector<int> keys;
  } cases[] = {
      {2, 1, 0, {80, 80}},
      {2, 0, 1, {80}},
      {4, 0, 1, {80, 80}},
      {4, 1, 0, {80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wParam << " " << c.loopInTable << " " << c.loopInProgress);
    g_Bgm.StopBgm();
    g_SystemData.m_SceneBgmLoop.At(2) = static_cast<unsigned char>(c.loopInTable);
    live.m_bBgmLoop = c.loopInProgress;
    const std::size_t before = sink.NoteOns().size();
    Request(c.wParam, 5);
    audio.render(kMixRate / 10);  // past the end
    cMidiStream* p = g_Bgm.m_Midi.Player(0);
    ASSERT_NE(p, nullptr);
    // The end of the tune is handled outside this thread, so rendering alone does not show that it
    // is done. The wait is in real time and bounded, so a callback that never comes ends in a
    // failed check rather than a hang.
    for (int i = 0; i < 20000 && p->CallbacksHandled() < 1; ++i) plat::Sleep(1);
    audio.render(100);
    const std::vector<int> keys = NoteKeys();
    // The sink keeps notes from earlier rows; only those after the count taken before the request
    // belong to this one.
    EXPECT_EQ(std::vector<int>(keys.begin() + static_cast<long>(before), keys.end()), c.keys);
  }
}

TEST_F(PlayBgmRequestTest, AnUpperCaseMidExtensionPlaysTheLowerCaseName) {
  const std::string path = temp.Write("Upper.mid", Tune(75, 5));
  // The file on disk ends in "mid". On a case-sensitive file system it opens only because the
  // manager lowers the extension before use.
  g_Database.m_Bgm.At(1).m_strFile = path.substr(0, path.size() - 3) + "MID";
  Request(0);
  EXPECT_EQ(std::string(g_szBgmMid[0]), path);
  EXPECT_EQ(NoteKeys(), std::vector<int>{75});
}

TEST_F(PlayBgmRequestTest, WithTheMusicOptionOffOnlyTheStageNumberIsStored) {
  // The option flag is still 1 from SetUp; releasing the manager is what makes the requests play
  // nothing. The stage request still replaces 7 with 3, and the scene request after it leaves the
  // number alone.
  g_Bgm.ReleaseBgm();
  live.m_nBgmNo = 7;
  std::strcpy(g_szBgmMid[4], "unchanged");
  Request(4, 3);
  Request(0);
  EXPECT_EQ(live.m_nBgmNo, 3);
  EXPECT_STREQ(g_szBgmMid[4], "unchanged");
  EXPECT_TRUE(NoteKeys().empty());
}

TEST_F(PlayBgmRequestTest, ASlotPastTheStageSlotDoesNothing) {
  Request(0);
  for (const plat::WPARAM wParam : {plat::WPARAM{5}, plat::WPARAM{6}, ~plat::WPARAM{0}}) {
    SCOPED_TRACE(wParam);
    live.m_nBgmNo = 9;
    // The all-ones value becomes -1 here and Request turns it back into all ones. It would pass a
    // signed "not above 4" test, so it checks that the bound is applied to the unsigned value.
    Request(static_cast<int>(wParam), 3);
    EXPECT_EQ(live.m_nBgmNo, 9);
    EXPECT_EQ(g_Bgm.nCurrentSlot, 0);
    EXPECT_EQ(NoteKeys(), std::vector<int>{61});
  }
  EXPECT_EQ(ReportText().find("err V"), std::string::npos) << "no table was read";
}

TEST_F(PlayBgmRequestTest, RequestsFromTheGameThreadRunOnTheMainThread) {
  soundtest::RequestWindow window(live);
  // Sent from the other thread but handled on this one, as the thread check below confirms. The
  // note is recorded only once this thread renders.
  window.RunOnGameThread([] { plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 0, 0); });
  audio.render(200);
  EXPECT_EQ(NoteKeys(), std::vector<int>{61});
  EXPECT_EQ(window.LastHandlerThread(), plat::GetCurrentThreadId());

  // The options scene resets the music player through the main window; nothing plays after it.
  const struct {
    int option;
    int enabled;
  } cases[] = {{0, 0}, {1, 1}};
  // Enabling follows the option in both directions, and the second row starts from a disabled
  // manager. Either way the old player is gone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    g_OptionData.m_bBgm = c.option;
    window.RunOnGameThread([] { RequestResetBgm(); });
    EXPECT_EQ(window.LastHandlerThread(), plat::GetCurrentThreadId());
    EXPECT_EQ(g_Bgm.bEnabled, c.enabled);
    EXPECT_EQ(g_Bgm.m_Midi.Player(0), nullptr);
  }
  const std::size_t notes = sink.NoteOns().size();
  audio.render(kMixRate);
  EXPECT_EQ(sink.NoteOns().size(), notes);
}

}  // namespace
