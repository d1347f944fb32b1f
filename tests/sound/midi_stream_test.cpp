/*
 * Runs MIDI files built in memory through the player on an offline mixer and checks which messages
 * reach a recording sink and at which frame. Time moves when a test renders frames, so a note's
 * frame minus the start frame is its time in the tune. Buffers are refilled on the player's
 * callback thread, so a test that renders past a buffer's end waits for the callback count before
 * it renders on. Other tests build a cMidiStream directly and compare the words FillStreamBuffer
 * writes, and the last one renders on a second thread while players are replaced.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include "platform/audio/audio_device.h"
#include "platform/audio/midi_sink.h"
#include "platform/audio/mixer.h"
#include "platform/core/threads.h"
#include "sound/midi_stream.h"
#include "sound_test_support.h"

namespace {

using plat::audio::kMixRate;
using soundtest::Bytes;
using soundtest::MidiFileBytes;
using soundtest::MidiTrack;
using soundtest::NoteOn;

constexpr double kOneMs = kMixRate / 1000.0;  // 44.1 frames

// Players on the offline mixer; the synthesizer is a recording sink.
class MidiPlayerTest : public soundtest::SoundTest {
 protected:
  void TearDown() override {
    // The players end while the debug log and scopedBoxes_ of the base fixture are still in place;
    // its TearDown takes both away.
    players.Clear();
    SoundTest::TearDown();
  }

  std::string Write(const Bytes& bytes, const std::string& name = "tune.mid") { return temp.Write(name, bytes); }

  // Plays the file on channel 0 and records the frame it starts at.
  cMidiStream* Play(const Bytes& bytes, int bLoop = 0) {
    const std::string path = Write(bytes);
    // Read before PlayFile. Nothing renders between the two, so an event at tick 0 should come out
    // at this very frame.
    start = audio.mixer().FramesRendered();
    EXPECT_EQ(players.PlayFile(0, path.c_str(), bLoop), 1);
    return players.Player(0);
  }

  void Render(std::int64_t frames) {
    while (frames > 0) {
      // The minimum is taken in 64 bits and is at most 1000, so the cast cannot lose anything.
      // 66150 frames become 66 blocks of 1000 and one of 150.
      const int n = static_cast<int>(std::min<std::int64_t>(frames, 1000));
      audio.render(n);
      frames -= n;
    }
  }

  // Waits until the player's callback thread has handled n callbacks.
  static void WaitForCallbacks(cMidiStream* p, int n) {
    // Gives up after 20000 sleeps of 1 ms, so a dead callback thread fails the test and does not
    // hang it. The ASSERT below leaves only this helper; the calling test goes on.
    for (int i = 0; i < 20000 && p->CallbacksHandled() < n; ++i) plat::Sleep(1);
    ASSERT_GE(p->CallbacksHandled(), n) << "the callback thread did not answer";
  }

  // Frames of the note-ons from the tune's start, and their keys.
  std::vector<std::int64_t> NoteFrames() const {
    std::vector<std::int64_t> frames;
    // Covers the notes recorded since the sink was made, not just those after start. A test that
    // moves start gets negative frames for the earlier notes.
    for (const auto& m : sink.NoteOns()) frames.push_back(m.frame - start);
    return frames;
  }
  std::vector<int> NoteKeys() const {
    std::vector<int> keys;
    // A short message holds the status in its lowest byte, then the key, then the velocity.
    // 0x00643C90 >> 8 is 0x643C, and the mask leaves 0x3C, key 60.
    for (const auto& m : sink.NoteOns()) keys.push_back(static_cast<int>(m.shortMessage >> 8 & 0x7F));
    return keys;
  }

  static void ExpectNear(const std::vector<std::int64_t>& frames, const std::vector<double>& seconds) {
    // The sizes must agree before the loop, which indexes seconds by the positions of frames.
    ASSERT_EQ(frames.size(), seconds.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_NEAR(static_cast<double>(frames[i]), seconds[i] * kMixRate, kOneMs) << "note " << i;
  }

  plat::audio::RecordingMidiSink sink;
  plat::audio::OfflineAudio audio;
  // Declared after the sink and the mixer, so it is destroyed before them.
  cMidiPlayerSet players;
  std::int64_t start = 0;

 public:
  // One channel is enough: Play uses channel 0 throughout.
  MidiPlayerTest() { players.SetChannels(1); }
};

// The file sets no tempo, so the default of 500000 microseconds per quarter note applies: 480
// ticks at division 480 are one quarter note, 0.5 s.
TEST_F(MidiPlayerTest, TicksBecomeSecondsAtTheTempo) {
  Play(MidiFileBytes(0, 480, {MidiTrack().Event(0, NoteOn(60)).Event(480, NoteOn(62)).End(480)}));
  Render(kMixRate * 3 / 2);
  ExpectNear(NoteFrames(), {0.0, 0.5});
}

TEST_F(MidiPlayerTest, TempoChangesOfAConductorTrackApplyToTheOtherTracks) {
  Play(MidiFileBytes(1, 480,
                     {MidiTrack().Event(960, soundtest::Tempo(250000)).Event(480, soundtest::Tempo(1000000)).End(),
                      MidiTrack()
                          .Event(0, NoteOn(60))
                          .Event(480, NoteOn(61))    // 0.5 s
                          .Event(960, NoteOn(62))    // 1.0 + 0.25 s at 250000
                          .Event(240, NoteOn(63))    // + 0.5 s at 1000000
                          .End(10)}));
  Render(kMixRate * 3);
  ExpectNear(NoteFrames(), {0.0, 0.5, 1.25, 1.75});
}

// The two skipped events before the last note carry 48 ticks each, so that note is at tick 288,
// which is 1.5 s. Dropping either delta would bring it forward by 0.25 s.
TEST_F(MidiPlayerTest, SkippedMetaEventsKeepTheirTime) {
  // A text event 96 ticks after the first note and the second note 96 ticks after it: the second
  // note is at tick 192, one second at division 96.
  Play(MidiFileBytes(0, 96,
                     {MidiTrack()
                          .Event(0, NoteOn(60))
                          .Event(96, soundtest::Meta(0x01, {'t', 'e', 'x', 't'}))
                          .Event(96, NoteOn(62))
                          .Event(48, soundtest::Meta(0x03, {'n'}))
                          .Event(48, soundtest::Meta(0x58, {4, 2, 24, 8}))
                          .Event(0, NoteOn(64))
                          .End()}));
  Render(kMixRate * 2);
  ExpectNear(NoteFrames(), {0.0, 1.0, 1.5});
}

TEST_F(MidiPlayerTest, LongTunesAreRefilledAsTheyPlayWithoutLosingTime) {
  // 4500 notes of one tick each (96 per quarter note at 500000: 1/192 s): three buffers of up
  // to 2000 events, refilled by the callback thread.
  constexpr int kNotes = 4500;
  MidiTrack track;
  // The first delta is 0, so note i is at tick i and its expected time is simply i / 192 s.
  for (int i = 0; i < kNotes; ++i) track.Event(i == 0 ? 0 : 1, NoteOn(40 + i % 40));
  cMidiStream* p = Play(MidiFileBytes(0, 96, {track.End(1)}));
  const std::int64_t length = static_cast<std::int64_t>(kNotes) * kMixRate / 192;
  // Goes on for one second beyond the last note, so that a note played twice or late would still
  // be recorded.
  while (audio.mixer().FramesRendered() - start < length + kMixRate) {
    Render(4096);
    // When the last note of buffer k has played, its callback must refill it before the next
    // buffer runs out: wait for it (counting the notes played low, never high).
    const std::int64_t played = (audio.mixer().FramesRendered() - start - 2) * 192 / kMixRate;
    // Two of the three buffers are filled to 2000 notes, hence the limit of 2. Note 2000 is due at
    // frame 459375, so from frame 459377 on one callback is awaited.
    const int done = static_cast<int>(std::min<std::int64_t>(played / 2000, 2));
    WaitForCallbacks(p, done);
  }
  ASSERT_EQ(sink.NoteOns().size(), static_cast<std::size_t>(kNotes)) << "every note once";
  // Each note is compared with its absolute time, not with the note before it, so a small loss at
  // a change of buffer would show in all the notes after it.
  const std::vector<std::int64_t> frames = NoteFrames();
  for (int i = 0; i < kNotes; ++i) EXPECT_NEAR(static_cast<double>(frames[i]), i * kMixRate / 192.0, kOneMs) << i;
}

TEST_F(MidiPlayerTest, LoopingRestartsAtTheFirstEvent) {
  cMidiStream* p = Play(MidiFileBytes(0, 96, {MidiTrack().Event(0, NoteOn(60)).Event(96, NoteOn(62)).End(96)}), 1);
  Render(kMixRate + 10);  // past the end at one second
  WaitForCallbacks(p, 1);
  // Nothing is rendered while the callback is awaited, so the mixer still stands at the frame
  // where the refilled buffer begins. The second round is measured from here and not from the
  // nominal end at one second, because the test rendered 10 frames past it.
  const std::int64_t restart = audio.mixer().FramesRendered() - start;
  Render(kMixRate + 10);
  WaitForCallbacks(p, 2);
  EXPECT_EQ(NoteKeys(), (std::vector<int>{60, 62, 60, 62}));
  const double again = static_cast<double>(restart) / kMixRate;
  ExpectNear(NoteFrames(), {0.0, 0.5, again, again + 0.5});
  // State 1 means playing. Here the tune has ended twice and has been restarted both times.
  EXPECT_EQ(p->GetState(), 1);
}

TEST_F(MidiPlayerTest, WithoutLoopingTheEndStopsAndRewinds) {
  cMidiStream* p = Play(MidiFileBytes(0, 96, {MidiTrack().Event(0, NoteOn(60)).End(96)}));
  Render(kMixRate + 10);
  WaitForCallbacks(p, 1);
  // Without looping the callback leaves state 0, stopped, and the two seconds rendered next must
  // add no note.
  EXPECT_EQ(p->GetState(), 0);
  Render(kMixRate * 2);
  EXPECT_EQ(NoteKeys(), std::vector<int>{60});
  // Moves the origin to the second start. The first note now has a negative frame, so only the
  // last entry of NoteFrames is compared.
  start = audio.mixer().FramesRendered();
  p->Play(0);  // from the beginning
  Render(100);
  EXPECT_EQ(NoteKeys(), (std::vector<int>{60, 60}));
  EXPECT_EQ(NoteFrames().back(), 0);
}

TEST_F(MidiPlayerTest, PauseHoldsThePositionAndPlayResumes) {
  cMidiStream* p = Play(MidiFileBytes(0, 96, {MidiTrack().Event(0, NoteOn(60)).Event(96, NoteOn(62)).End(96)}));
  Render(kMixRate / 4);
  // The argument 1 pauses: the state becomes 2, not 0, and the position is kept.
  players.StopAll(1);
  EXPECT_EQ(p->GetState(), 2);
  Render(kMixRate * 2);
  EXPECT_EQ(NoteKeys(), std::vector<int>{60});
  // The pause came 0.25 s into the tune and lasted 2 s. The second note was due at 0.5 s, so 0.25
  // s remain and it sounds at 0.25 + 2 + 0.25 = 2.5 s.
  p->Play(0);
  Render(kMixRate);
  ExpectNear(NoteFrames(), {0.0, 2.5});  // 0.25 s after resuming
}

TEST_F(MidiPlayerTest, SystemExclusiveGoesOutWhole) {
  Play(MidiFileBytes(0, 96, {MidiTrack().Event(0, soundtest::SysEx({0x7E, 0x7F, 9, 1, 0xF7})).End(1)}));
  Render(kMixRate / 10);
  const auto messages = sink.Messages();
  std::vector<Bytes> longs;
  for (const auto& m : messages) {
    // Short messages leave longBytes empty, so this keeps the long ones. A message sent in pieces
    // would give more than one entry.
    if (!m.longBytes.empty()) longs.emplace_back(m.longBytes.begin(), m.longBytes.end());
  }
  // The file stores F0, a length byte of 5 and the data. The synthesizer gets F0 and the data
  // without the length.
  EXPECT_EQ(longs, (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 9, 1, 0xF7}}));
}

// The message of 30000 bytes is left out, but its 48 ticks are added to the 48 of the next note.
// That makes 96 ticks, and the note stays at 0.5 s.
TEST_F(MidiPlayerTest, SystemExclusiveLargerThanABufferIsSkippedAndTheTuneGoesOn) {
  Play(MidiFileBytes(0, 96,
                     {MidiTrack()
                          .Event(0, NoteOn(60))
                          .Event(48, soundtest::SysEx(Bytes(30000, 0x11)))
                          .Event(48, NoteOn(62))
                          .End(10)}));
  Render(kMixRate * 2);
  ExpectNear(NoteFrames(), {0.0, 0.5});
  // Not even a part of the oversized message may go out.
  for (const auto& m : sink.Messages()) EXPECT_TRUE(m.longBytes.empty());
  EXPECT_NE(ReportText().find("Midi " + temp.Program("tune.mid") +
                              " Out system exclusive of 30000 bytes skipped: larger than a stream buffer"),
            std::string::npos);
}

TEST_F(MidiPlayerTest, PlayFileTakesOnlyAcceptedFilesNamedMid) {
  const Bytes tune = MidiFileBytes(0, 96, {MidiTrack().Event(0, NoteOn(60)).End(96)});
  // The first four cases hold the same good tune, so the name alone decides: the extension must be
  // exactly ".mid" in lower case. The last has a good name and a content that is no MIDI file.
  const struct {
    const char* name;
    Bytes bytes;
    int result;
  } cases[] = {
      {"tune.mid", tune, 1},
      {"tune.MID", tune, 0},
      {"tune.midi", tune, 0},
      {"tune", tune, 0},
      {"bad.mid", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.bytes, c.name);
    EXPECT_EQ(players.PlayFile(0, path.c_str(), 0), c.result);
  }
  EXPECT_EQ(players.PlayFile(0, temp.Program("missing.mid").c_str(), 0), 0);
}

// The stream words of a buffer: delta, stream id and event word of each event, then any parameters.
std::vector<plat::DWORD> Words(const plat::MIDIHDR& h) {
  std::vector<plat::DWORD> words(h.dwBytesRecorded / 4);
  // The buffer is an array of char, so its words are copied out and not read through a cast
  // pointer. An empty buffer copies nothing, as the vector then has no storage.
  if (!words.empty()) std::memcpy(words.data(), h.lpData, words.size() * 4);
  return words;
}

TEST_F(MidiPlayerTest, EventsBecomeStreamEvents) {
  const std::string path = Write(MidiFileBytes(0, 96,
                                               {MidiTrack()
                                                    .Event(0, {0x92, 60, 100})
                                                    .Event(5, {0xC3, 7})
                                                    .Event(6, {0xD4, 50})
                                                    .Event(7, {0xE5, 1, 64})
                                                    .Event(8, soundtest::Tempo(0x123456))
                                                    .Event(9, soundtest::Meta(0x06, {'m'}))
                                                    .Event(10, soundtest::SysEx({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
                                                    .End(11)}));
  // The stream is used without a player, so nothing is played and the test itself asks for each
  // buffer.
  cMidiStream stream(path.c_str());
  ASSERT_TRUE(stream.HasImage());
  std::vector<char> data(cMidiStream::kBufferBytes);
  plat::MIDIHDR h;
  h.lpData = data.data();
  h.dwBufferLength = static_cast<plat::DWORD>(data.size());
  // The events begin after the header of the image, which FillStreamBuffer does not expect to see.
  const int consumed = stream.FillStreamBuffer(stream.lpImage.data() + kMidiImageHeader, &h);
  // The consumed count covers image bytes, including those of the skipped event. The recorded
  // count covers the stream words, so the two differ.
  EXPECT_EQ(consumed, static_cast<int>(stream.lpImage.size() - kMidiImageHeader));
  // The system exclusive message of 10 data bytes takes 12 + 12 bytes (11 rounded up to 12).
  EXPECT_EQ(h.dwBytesRecorded, 6u * 12 + 12 + 12);
  // Each event takes three words. The event word holds the status in its low byte, with unused
  // data bytes left 0. A tempo event has 0x01 on top and the 24-bit tempo below. The long event
  // has 0x80 on top and its length below, F0 plus 10 bytes making 0x0B; its data follow, filled up
  // with a zero byte to whole words.
  const std::vector<plat::DWORD> expected = {
      0,      0, 0x00643C92,  //
      5,      0, 0x000007C3,  //
      6,      0, 0x000032D4,  //
      7,      0, 0x004001E5,  //
      8,      0, 0x01123456,  // tempo
      9 + 10, 0, 0x8000000B,  // the skipped meta event's delta goes to the next event
      0x030201F0, 0x07060504, 0x000A0908,  //
      11,     0, cMidiStream::kEndOfTrackEvent,
  };
  EXPECT_EQ(Words(h), expected);
}

TEST_F(MidiPlayerTest, AFullBufferEndsWithACallbackEvent) {
  MidiTrack track;
  for (int i = 0; i < 2100; ++i) track.Event(1, NoteOn(60));
  const std::string path = Write(MidiFileBytes(0, 96, {track.End()}));
  cMidiStream stream(path.c_str());
  std::vector<char> data(cMidiStream::kBufferBytes);
  plat::MIDIHDR h;
  h.lpData = data.data();
  h.dwBufferLength = static_cast<plat::DWORD>(data.size());
  const int consumed = stream.FillStreamBuffer(stream.lpImage.data() + kMidiImageHeader, &h);
  EXPECT_EQ(consumed, 2000 * 4) << "2000 events of 12 bytes, each 4 bytes in the image";
  const std::vector<plat::DWORD> words = Words(h);
  ASSERT_EQ(words.size(), 6000u);
  // Event i has its event word at 3 * i + 2. Event 1999 is the last at word 5999 and carries the
  // callback flag; event 1998 at word 5996 must not.
  EXPECT_EQ(words[5999], plat::MEVT_F_CALLBACK | 0x00643C90u);
  EXPECT_EQ(words[5996], 0x00643C90u);
}

TEST_F(MidiPlayerTest, ABufferEndsBetweenEventsAndTheNextGoesOn) {
  // A buffer takes 2000 short events; this message takes 12 + 24 bytes (F0 and 20 data bytes).
  const Bytes sysex = soundtest::SysEx(Bytes(20, 0x11));
  constexpr plat::DWORD kNote = 0x00643C90;
  constexpr plat::DWORD kSysExEvent = plat::MEVT_F_LONG | 21;
  constexpr plat::DWORD kCallback = plat::MEVT_F_CALLBACK;
  constexpr plat::DWORD kEnd = cMidiStream::kEndOfTrackEvent;
  // The 21 bytes fill six words after the event word: F0 with three data bytes, four words of
  // four, and the twentieth data byte with three bytes of padding.
  const std::vector<plat::DWORD> sysexWords = {kSysExEvent, 0x111111F0, 0x11111111, 0x11111111,
                                               0x11111111,  0x11111111, 0x00000011};
  auto notes = [](int n) {
    MidiTrack track;
    for (int i = 0; i < n; ++i) track.Event(1, NoteOn(60));
    return track;
  };
  auto join = [](std::vector<plat::DWORD> a, const std::vector<plat::DWORD>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The sizes follow from 12 bytes per short event and 36 for the long message. With 1998 notes
  // 23976 bytes are used and only 24 remain, so the message moves on and the last note, at 1997 *
  // 12 = 23964, gets the callback. With 1997 notes exactly 36 bytes remain and the message fits.
  // In the skipped case the deltas 5 and 7 add up to 12.
  const struct {
    const char* name;
    MidiTrack track;
    std::size_t recorded;  // bytes of the first buffer
    std::size_t lastAt;    // its last event: the only one with a callback
    plat::DWORD last;
    std::vector<plat::DWORD> next;  // the second buffer
  } cases[] = {
      {"the end of track fills the buffer", notes(1999).End(3), 24000, 23988, kEnd, {}},
      {"the end of track goes to the next buffer", notes(2000).End(3), 24000, 23988, kCallback | kNote, {3, 0, kEnd}},
      {"a skipped event's delta goes to the next buffer", notes(2000).Event(5, soundtest::Meta(0x01, {'x'})).End(7),
       24000, 23988, kCallback | kNote, {12, 0, kEnd}},
      {"a long message that does not fit goes to the next buffer", notes(1998).Event(4, sysex).End(2), 23976, 23964,
       kCallback | kNote, join(join({4, 0}, sysexWords), {2, 0, kEnd})},
      {"a long message fills the buffer", notes(1997).Event(4, sysex).End(2), 24000, 23964,
       kCallback | kSysExEvent, {2, 0, kEnd}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(MidiFileBytes(0, 96, {c.track}));
    cMidiStream stream(path.c_str());
    ASSERT_TRUE(stream.HasImage());
    std::vector<char> first(cMidiStream::kBufferBytes), second(cMidiStream::kBufferBytes);
    plat::MIDIHDR h1, h2;
    h1.lpData = first.data();
    h1.dwBufferLength = static_cast<plat::DWORD>(first.size());
    h2.lpData = second.data();
    h2.dwBufferLength = static_cast<plat::DWORD>(second.size());
    const plat::BYTE* source = stream.lpImage.data() + kMidiImageHeader;
    const int consumed = stream.FillStreamBuffer(source, &h1);
    // The second call takes up the image where the first stopped. The two counts must add up to
    // all the event bytes, so nothing is lost or read twice; when the first buffer took
    // everything, this call returns 0 and records nothing.
    const int rest = stream.FillStreamBuffer(source + consumed, &h2);
    EXPECT_EQ(static_cast<std::size_t>(consumed + rest), stream.lpImage.size() - kMidiImageHeader);

    ASSERT_EQ(h1.dwBytesRecorded, c.recorded);
    const std::vector<plat::DWORD> words = Words(h1);
    // lastAt is a byte offset. Its event word lies 8 bytes further on, and dividing by 4 gives the
    // index into the words.
    EXPECT_EQ(words[(c.lastAt + 8) / 4], c.last);
    // Steps of 12 bytes are valid because only short notes come before the last event. Comparing
    // with the bare note also shows that none of them has the callback flag.
    for (std::size_t at = 0; at < c.lastAt; at += 12) ASSERT_EQ(words[(at + 8) / 4], kNote) << at;
    EXPECT_EQ(Words(h2), c.next);
  }
}

TEST_F(MidiPlayerTest, PlayersDeletedWhilePlayingLeaveNoCallbackBehind) {
  // The mixer runs on a thread of its own, as the device's does; each player is deleted while its
  // buffers are being played and refilled.
  // Tempo events go to no synthesizer: the buffers run out fast without a flood of recorded notes.
  MidiTrack track;
  track.Event(0, NoteOn(60));
  // At 5000 microseconds per 960 ticks, a buffer of 2000 events lasts about 10.4 ms, or 459
  // frames: less than two of the mixer's blocks of 256.
  for (int i = 0; i < 6000; ++i) track.Event(1, soundtest::Tempo(5000));
  const std::string path = Write(MidiFileBytes(0, 960, {track.End()}));
  std::atomic<bool> mixing{true};
  std::thread mixer([&] {
    while (mixing) audio.render(256);
  });
  for (int round = 0; round < 30; ++round) {
    ASSERT_EQ(players.PlayFile(0, path.c_str(), 1), 1);
    cMidiStream* p = players.Player(0);
    // Waits for 0, 1 or 2 callbacks by turns, so the players are replaced at different stages of
    // refilling. The wait is limited and not asserted, as the count only varies the moment.
    for (int i = 0; i < 200 && p->CallbacksHandled() < round % 3; ++i) plat::Sleep(1);
  }
  // The last player too is removed while the mixer thread still renders. Only then is the thread
  // told to stop and joined, which must happen before the flag it reads goes out of scope.
  players.Clear();
  mixing = false;
  mixer.join();
  EXPECT_FALSE(sink.NoteOns().empty());
}

}  // namespace
