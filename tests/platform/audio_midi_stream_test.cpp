/*
 * Plays MIDI stream buffers through the platform's midiStream calls and checks timing, header
 * flags, callbacks and refusals. Events packs events into stream bytes, Buffer wraps them in a
 * MIDIHDR, and the fixture queues that header, restarts the stream and renders frames by hand, so
 * note positions can be compared to the exact frame. Callbacks arrive as thread messages, which
 * the fixture's tests drain from their own queue between renders. The device tests instead let a
 * real mixer thread run against a separate message-loop thread. A stream opens paused, so queued
 * buffers make no sound until midiStreamRestart.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <vector>
#include "platform/audio/audio_device.h"
#include "platform/audio/midi_sink.h"
#include "platform/audio/midi_stream.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"

// FluidSynth loads soundfont samples with OpenMP tasks. The OpenMP runtime is not built for
// ThreadSanitizer, which therefore cannot see its synchronisation and reports its own memory reuse.
extern "C" const char* __tsan_default_suppressions() { return "race:libgomp.so\n"; }

namespace plat {
namespace {

using audio::kMixRate;
using audio::OfflineAudio;
using audio::RecordingMidiSink;

constexpr DWORD kEndOfTrack = 0x40002FFF;  // the player's end-of-track marker: a callback event
// Packs a short message with the status in the low byte, then key, then velocity: key 60 gives
// 0x643C90, which is channel 0 at velocity 100.
DWORD NoteOn(int key) { return 0x90 | static_cast<DWORD>(key) << 8 | 100u << 16; }
// `us` is microseconds per quarter note and must fit the low 24 bits, because the event type sits
// in the top byte.
DWORD Tempo(DWORD us) { return static_cast<DWORD>(MEVT_TEMPO) << 24 | us; }

// `delta` counts ticks from the previous event, not from the start of the buffer. It carries over
// from one queued buffer to the next.
struct Event {
  DWORD delta;
  DWORD event;
  std::vector<BYTE> params = {};  // of a long event, padded to 4 bytes in the buffer
};

// Stream buffer bytes of `events`.
std::vector<BYTE> Events(const std::vector<Event>& events) {
  std::vector<BYTE> bytes;
  // Appends a DWORD low byte first, whatever the byte order of the host.
  auto put = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  for (const Event& e : events) {
    put(e.delta);
    // The stream ID field of a MIDIEVENT. With it a short event takes 12 bytes, which is where the
    // dwOffset values 12 and 24 in the callback test come from.
    put(0);
    put(e.event);
    // The next event must start on a DWORD boundary, so a 6-byte message gets 2 zero bytes and the
    // whole event takes 12 + 8 = 20.
    bytes.insert(bytes.end(), e.params.begin(), e.params.end());
    while (bytes.size() % 4) bytes.push_back(0);
  }
  return bytes;
}

// `n` is the true message length without padding, so the reader has to round it up itself to find
// the next event.
DWORD Long(std::size_t n) { return MEVT_F_LONG | static_cast<DWORD>(MEVT_LONGMSG) << 24 | static_cast<DWORD>(n); }

// A prepared header over its own buffer.
struct Buffer {
  // `length` is the capacity and the events are only the recorded part. Capacity grows to fit
  // longer events, and the spare room lets a test refill the buffer in place.
  explicit Buffer(std::vector<BYTE> events, DWORD length = 24000) : data(std::max<std::size_t>(length, events.size())) {
    std::copy(events.begin(), events.end(), data.begin());
    // The header points straight into `data`, so `data` must not be resized while the header is in
    // use.
    header.lpData = reinterpret_cast<char*>(data.data());
    header.dwBufferLength = static_cast<DWORD>(data.size());
    header.dwBytesRecorded = static_cast<DWORD>(events.size());
  }
  std::vector<BYTE> data;
  MIDIHDR header;
};

// Empties the calling thread's whole queue without waiting and keeps the order in which messages
// were posted.
std::vector<MSG> TakeMessages() {
  std::vector<MSG> taken;
  MSG m;
  while (PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE)) taken.push_back(m);
  return taken;
}

// Messages of other kinds are removed and dropped too, so after this call the queue holds nothing
// older.
std::vector<MSG> TakeCallbacks() {
  std::vector<MSG> callbacks;
  for (const MSG& m : TakeMessages()) {
    if (m.message == MM_MOM_POSITIONCB) callbacks.push_back(m);
  }
  return callbacks;
}

// A stream on the offline mixer whose callbacks come to the test's thread and whose messages are
// recorded with the mixer frame they were played at.
class MidiStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests of this fixture share one thread and so one message queue; a callback left by an
    // earlier test would otherwise be counted in this one.
    TakeMessages();
    UINT device = MIDI_MAPPER;
    ASSERT_EQ(midiStreamOpen(&stream_, &device, 1, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  }
  void TearDown() override {
    // A test that closes the stream itself must clear stream_, or this would close a dead handle
    // and fail.
    if (stream_) {
      // Reset hands queued buffers back first, since unpreparing a header that is still queued is
      // refused with MIDIERR_STILLPLAYING.
      midiOutReset(stream_);
      for (Buffer& b : buffers_) midiOutUnprepareHeader(stream_, &b.header, sizeof(MIDIHDR));
      EXPECT_EQ(midiStreamClose(stream_), MMSYSERR_NOERROR);
    }
  }

  // A buffer that lives as long as the stream.
  Buffer& NewBuffer(std::vector<BYTE> events, DWORD length = 24000) {
    // A std::list never moves its elements, so the header addresses held by the stream and
    // returned in lParam stay valid as buffers are added.
    return buffers_.emplace_back(std::move(events), length);
  }

  void SetDivision(DWORD division) {
    MIDIPROPTIMEDIV prop;
    prop.dwTimeDiv = division;
    ASSERT_EQ(midiStreamProperty(stream_, reinterpret_cast<BYTE*>(&prop), MIDIPROP_SET | MIDIPROP_TIMEDIV),
              MMSYSERR_NOERROR);
  }

  MMRESULT Out(Buffer& b) {
    // A header stays prepared after it has played, so a second Out of the same buffer queues it
    // again without preparing it twice.
    if (!(b.header.dwFlags & MHDR_PREPARED)) {
      EXPECT_EQ(midiOutPrepareHeader(stream_, &b.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    }
    return midiStreamOut(stream_, &b.header, sizeof(MIDIHDR));
  }

  // Frames of the recorded note-ons, counted from the first frame rendered after `start`.
  std::vector<std::int64_t> NoteFrames(std::int64_t start) const {
    std::vector<std::int64_t> frames;
    for (const auto& m : sink_.NoteOns()) frames.push_back(m.frame - start);
    return frames;
  }

  // Members are destroyed in reverse order, so the sink outlives the mixer and the buffers.
  // TearDown has closed the stream before any of them goes.
  RecordingMidiSink sink_;
  OfflineAudio audio_;
  std::list<Buffer> buffers_;
  HMIDISTRM stream_;
};

TEST_F(MidiStreamTest, TicksBecomeFramesExactlyAcrossTempoChanges) {
  // At 480 ticks per quarter note and 500000 microseconds per quarter, 480 ticks last 0.5 s.
  SetDivision(480);
  Buffer& b = NewBuffer(Events({{0, NoteOn(60)},
                   {480, NoteOn(62)},      // 0.5 s at the opening tempo 500000
                   {0, Tempo(250000)},
                   {480, NoteOn(64)},      // + 0.25 s
                   {96, Tempo(1000000)},   // + 0.05 s
                   {240, NoteOn(65)},      // + 0.5 s
                   {0, kEndOfTrack}}));
  ASSERT_EQ(Out(b), MMSYSERR_NOERROR);
  audio_.render(777);  // opened paused: nothing plays
  EXPECT_TRUE(sink_.NoteOns().empty());

  // Taken after the paused render, so the frames rendered before the restart don't count towards
  // the note positions.
  const std::int64_t start = audio_.mixer().FramesRendered();
  ASSERT_EQ(midiStreamRestart(stream_), MMSYSERR_NOERROR);
  for (int i = 0; i < 100; ++i) audio_.render(713);  // periods that do not line up with the events
  // The 96 ticks at tempo 250000 last 96 / 480 * 0.25 = 0.05 s, or 2205 frames at 44100. The notes
  // fall at 0, 22050, 33075 and 57330, inside the 71300 frames rendered.
  const std::vector<std::int64_t> expected = {0, kMixRate / 2, kMixRate * 3 / 4, kMixRate * 3 / 4 + 2205 + kMixRate / 2};
  EXPECT_EQ(NoteFrames(start), expected);
  EXPECT_EQ(sink_.Resets(), 1) << "a tune starts from the synthesizer's power-on state";
}

TEST_F(MidiStreamTest, CallbackMarksTheLastEventsBufferDoneBeforeItIsPosted) {
  SetDivision(96);
  // At division 96 and the opening tempo, 96 ticks are half a second, so the two callbacks fall at
  // kMixRate / 2 and kMixRate frames.
  Buffer& first = NewBuffer(Events({{0, NoteOn(60)}, {96, MEVT_F_CALLBACK | NoteOn(61)}, {96, MEVT_F_CALLBACK | NoteOn(62)}}));
  Buffer& second = NewBuffer(Events({{96, NoteOn(63)}, {0, kEndOfTrack}}));
  ASSERT_EQ(Out(first), MMSYSERR_NOERROR);
  ASSERT_EQ(Out(second), MMSYSERR_NOERROR);
  // MHDR_DONE is in the mask but not in the expected value: a queued header must have it clear.
  EXPECT_EQ(first.header.dwFlags & (MHDR_INQUEUE | MHDR_ISSTRM | MHDR_PREPARED | MHDR_DONE),
            MHDR_INQUEUE | MHDR_ISSTRM | MHDR_PREPARED);
  midiStreamRestart(stream_);

  audio_.render(kMixRate / 2 + 10);  // past the note at tick 96, before the one at 192
  std::vector<MSG> cb = TakeCallbacks();
  ASSERT_EQ(cb.size(), 1u);
  EXPECT_EQ(cb[0].wParam, stream_.id);
  EXPECT_EQ(reinterpret_cast<MIDIHDR*>(cb[0].lParam), &first.header);
  // dwOffset is the byte position of the event that called back, here the second 12-byte event. It
  // belongs to the header, so it must be read before the next callback from the same buffer
  // overwrites it.
  EXPECT_EQ(first.header.dwOffset, 12u);
  EXPECT_TRUE(first.header.dwFlags & MHDR_INQUEUE) << "not the buffer's last event";

  audio_.render(kMixRate / 2);
  cb = TakeCallbacks();
  ASSERT_EQ(cb.size(), 1u);
  EXPECT_EQ(first.header.dwOffset, 24u);
  // The event at offset 24 is the buffer's last, so by the time its message can be read the header
  // has already left the queue.
  EXPECT_EQ(first.header.dwFlags & (MHDR_INQUEUE | MHDR_DONE), MHDR_DONE);

  audio_.render(kMixRate);
  cb = TakeCallbacks();
  ASSERT_EQ(cb.size(), 1u);
  EXPECT_EQ(reinterpret_cast<MIDIHDR*>(cb[0].lParam), &second.header);
  // The offset leads back to the event itself; masking off the top byte removes the callback flag
  // and leaves the marker's parameter bits.
  const auto* ended = reinterpret_cast<const MIDIEVENT*>(second.header.lpData + second.header.dwOffset);
  EXPECT_EQ(ended->dwEvent & 0x00FFFFFF, 0x002FFFu);
  EXPECT_EQ(second.header.dwFlags & (MHDR_INQUEUE | MHDR_DONE), MHDR_DONE);

  EXPECT_EQ(sink_.NoteOns().size(), 4u);
  for (const auto& m : sink_.Messages()) EXPECT_NE(m.shortMessage & 0xFF, 0xFFu) << "the marker is no message";
}

TEST_F(MidiStreamTest, ARefilledBufferGoesOnWhereTheLastEnded) {
  // The player's refill: each callback at a buffer's end gives that buffer back with new events.
  SetDivision(96);
  Buffer& a = NewBuffer(Events({{0, NoteOn(60)}, {96, MEVT_F_CALLBACK | NoteOn(61)}}));
  Buffer& b = NewBuffer(Events({{96, MEVT_F_CALLBACK | NoteOn(62)}}));
  Out(a);
  Out(b);
  midiStreamRestart(stream_);
  int refills = 0;
  // Each period is 1000 frames and each refill brings 22050 frames of ticks. The other buffer is
  // still playing when a callback is handled, so the queue does not run dry while refills go on.
  for (int period = 0; period < 200; ++period) {
    audio_.render(1000);
    for (const MSG& m : TakeCallbacks()) {
      auto* h = reinterpret_cast<MIDIHDR*>(m.lParam);
      ASSERT_FALSE(h->dwFlags & MHDR_INQUEUE);
      // Four refills of one note follow the three notes queued at the start, which makes the seven
      // counted below. Later callbacks give nothing back and the stream runs out.
      if (refills++ < 4) {
        const std::vector<BYTE> more = Events({{96, MEVT_F_CALLBACK | NoteOn(70 + refills)}});
        std::memcpy(h->lpData, more.data(), more.size());
        // Must be set again with each refill: buffer `a` first held 24 bytes and now holds 12, and
        // the old count would replay the stale second event.
        h->dwBytesRecorded = static_cast<DWORD>(more.size());
        ASSERT_EQ(midiStreamOut(stream_, h, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
      }
    }
  }
  const std::vector<std::int64_t> frames = NoteFrames(sink_.NoteOns().at(0).frame);
  ASSERT_EQ(frames.size(), 7u);
  // Equal spacing across buffer changes shows that a refill's first delta counts from the last
  // event played, not from the moment it was queued.
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], static_cast<std::int64_t>(i) * kMixRate / 2);
}

TEST_F(MidiStreamTest, PauseHoldsThePositionAndStopRewinds) {
  SetDivision(100);
  // At division 100 the first 100 ticks last 0.5 s. After the tempo change the next 100 last only
  // 0.1 s, so the third note still falls within the render after the pause.
  Buffer& b = NewBuffer(Events({{0, NoteOn(60)}, {100, NoteOn(61)}, {0, Tempo(100000)}, {100, NoteOn(62)}}));
  Out(b);
  midiStreamRestart(stream_);
  audio_.render(kMixRate / 4);
  ASSERT_EQ(midiStreamPause(stream_), MMSYSERR_NOERROR);
  const std::int64_t paused = audio_.mixer().FramesRendered();
  audio_.render(kMixRate);
  EXPECT_EQ(sink_.NoteOns().size(), 1u);
  midiStreamRestart(stream_);
  const std::int64_t resumed = audio_.mixer().FramesRendered();
  audio_.render(kMixRate / 2);
  ASSERT_EQ(sink_.NoteOns().size(), 3u);
  // A quarter second was played before the pause, so the second note comes 22050 - 11025 = 11025
  // frames after the resume, however long the pause was.
  EXPECT_EQ(sink_.NoteOns()[1].frame - resumed, kMixRate / 2 - (paused - sink_.NoteOns()[0].frame));

  // Stop: buffers back, notes off, position 0 and the opening tempo again.
  Buffer& again = NewBuffer(Events({{0, NoteOn(60)}, {100, NoteOn(61)}}));
  Out(again);
  const std::size_t before = sink_.Messages().size();
  ASSERT_EQ(midiStreamStop(stream_), MMSYSERR_NOERROR);
  EXPECT_EQ(again.header.dwFlags & (MHDR_INQUEUE | MHDR_DONE), MHDR_DONE);
  const std::vector<RecordingMidiSink::Message> all = sink_.Messages();
  int notesOff = 0;
  // Counts controller 123, all notes off, with value 0. The mask drops the channel nibble, so one
  // message on each of the 16 channels adds up to 16.
  for (std::size_t i = before; i < all.size(); ++i) notesOff += (all[i].shortMessage & 0xFFFFF0) == (0xB0 | 123 << 8);
  EXPECT_EQ(notesOff, 16);
  MIDIPROPTEMPO tempo;
  midiStreamProperty(stream_, reinterpret_cast<BYTE*>(&tempo), MIDIPROP_GET | MIDIPROP_TEMPO);
  // The tune had set 100000, so this value can only come from the stop putting the opening tempo
  // back.
  EXPECT_EQ(tempo.dwTempo, 500000u);

  Out(again);
  audio_.render(kMixRate);
  EXPECT_EQ(sink_.NoteOns().size(), 3u) << "stopped: waits for a restart";
  midiStreamRestart(stream_);
  const std::int64_t restarted = audio_.mixer().FramesRendered();
  audio_.render(kMixRate);
  ASSERT_EQ(sink_.NoteOns().size(), 5u);
  EXPECT_EQ(sink_.NoteOns()[3].frame, restarted);
  // Division 100 outlives the stop while the tempo does not: 100 ticks are 22050 frames again,
  // where the tune's last tempo would give 4410.
  EXPECT_EQ(sink_.NoteOns()[4].frame, restarted + kMixRate / 2);
}

TEST_F(MidiStreamTest, SystemExclusiveGoesOutWholeAndOversizedBuffersAreRefused) {
  const std::vector<BYTE> gmOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  Buffer& b = NewBuffer(Events({{0, Long(gmOn.size()), gmOn}, {0, NoteOn(60)}}));
  ASSERT_EQ(Out(b), MMSYSERR_NOERROR);
  midiStreamRestart(stream_);
  audio_.render(100);
  const std::vector<RecordingMidiSink::Message> all = sink_.Messages();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().shortMessage, NoteOn(60) & 0xFFFFFF);
  // Checked from the end of the list, so messages sent when the tune starts don't matter. The sink
  // must get the 6 message bytes without the 2 padding bytes.
  EXPECT_EQ(all[all.size() - 2].longBytes, gmOn);

  // A long event whose data runs past the recorded bytes, as a message larger than the buffer would.
  std::vector<BYTE> cut = Events({{0, Long(30000)}});
  Buffer& tooLong = NewBuffer(cut);
  EXPECT_EQ(Out(tooLong), MMSYSERR_INVALPARAM);
  EXPECT_FALSE(tooLong.header.dwFlags & MHDR_INQUEUE);
  // One whole 12-byte event and a stray byte: the recorded bytes must end exactly at the end of an
  // event.
  Buffer& partial = NewBuffer(std::vector<BYTE>(13, 0));
  EXPECT_EQ(Out(partial), MMSYSERR_INVALPARAM);
  // The limit applies to dwBufferLength, so this buffer is refused although it records only 12
  // bytes.
  Buffer& huge = NewBuffer(Events({{0, NoteOn(60)}}), kMidiStreamBufferMax + 4);
  EXPECT_EQ(Out(huge), MMSYSERR_INVALPARAM);
}

TEST_F(MidiStreamTest, HeadersFollowThePrepareRules) {
  Buffer& b = NewBuffer(Events({{0, NoteOn(60)}, {1000, NoteOn(61)}}));
  EXPECT_EQ(midiStreamOut(stream_, &b.header, sizeof(MIDIHDR)), MIDIERR_UNPREPARED);
  ASSERT_EQ(Out(b), MMSYSERR_NOERROR);
  EXPECT_EQ(midiStreamOut(stream_, &b.header, sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiOutUnprepareHeader(stream_, &b.header, sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
  // The stream was never restarted, yet reset still returns the queued buffer, which is what lets
  // the unprepare succeed.
  midiOutReset(stream_);
  EXPECT_EQ(midiOutUnprepareHeader(stream_, &b.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  EXPECT_FALSE(b.header.dwFlags & MHDR_PREPARED);

  MIDIPROPTIMEDIV div;
  EXPECT_EQ(midiStreamProperty(stream_, reinterpret_cast<BYTE*>(&div), MIDIPROP_GET | MIDIPROP_TIMEDIV),
            MMSYSERR_NOERROR);
  // The division a stream has until one is set; tests that skip SetDivision count on it.
  EXPECT_EQ(div.dwTimeDiv, 96u);
  div.dwTimeDiv = 0;
  EXPECT_EQ(midiStreamProperty(stream_, reinterpret_cast<BYTE*>(&div), MIDIPROP_SET | MIDIPROP_TIMEDIV),
            MMSYSERR_INVALPARAM);
  // With bit 15 set, a MIDI division counts parts of a time-code frame instead of ticks per
  // quarter note.
  div.dwTimeDiv = 0xE728;  // SMPTE
  EXPECT_EQ(midiStreamProperty(stream_, reinterpret_cast<BYTE*>(&div), MIDIPROP_SET | MIDIPROP_TIMEDIV),
            MMSYSERR_INVALPARAM);

  char text[512];
  EXPECT_TRUE(mciGetErrorString(MIDIERR_STILLPLAYING, text, sizeof text));
  EXPECT_GT(std::strlen(text), 0u);
}

TEST_F(MidiStreamTest, ClosedDuringPlaybackNothingIsCalledBack) {
  std::vector<Event> events;
  // Ten ticks at division 96 are about 2297 frames, so the half second rendered below plays 9 of
  // the 200 events and the close comes in mid-buffer.
  for (int i = 0; i < 200; ++i) events.push_back({10, MEVT_F_CALLBACK | NoteOn(60)});
  Buffer& b = NewBuffer(Events(events));
  Out(b);
  midiStreamRestart(stream_);
  audio_.render(kMixRate / 2);
  ASSERT_FALSE(TakeCallbacks().empty());
  ASSERT_EQ(midiStreamClose(stream_), MMSYSERR_NOERROR);
  // Closing gives back the unfinished buffer, marked done as if it had played.
  EXPECT_EQ(b.header.dwFlags & (MHDR_INQUEUE | MHDR_DONE), MHDR_DONE);
  const std::size_t heard = sink_.NoteOns().size();
  audio_.render(kMixRate);
  EXPECT_TRUE(TakeCallbacks().empty());
  EXPECT_EQ(sink_.NoteOns().size(), heard);
  EXPECT_EQ(midiStreamRestart(stream_), MMSYSERR_INVALHANDLE);
  // Tells TearDown that there is nothing left to close.
  stream_ = {};
}

TEST(MidiStreamOpen, RefusesWhatItDoesNotOffer) {
  OfflineAudio audio;
  HMIDISTRM s;
  UINT other = 3;
  EXPECT_EQ(midiStreamOpen(&s, &other, 1, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(midiStreamOpen(&s, nullptr, 2, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
  EXPECT_EQ(midiStreamOpen(&s, nullptr, 1, 0, 0, 0x00030000), MMSYSERR_INVALFLAG);  // CALLBACK_FUNCTION
  // CALLBACK_THREAD needs a thread to post to, and a thread ID of 0 names none.
  EXPECT_EQ(midiStreamOpen(&s, nullptr, 1, 0, 0, CALLBACK_THREAD), MMSYSERR_INVALPARAM);
  EXPECT_EQ(midiStreamClose(HMIDISTRM{}), MMSYSERR_INVALHANDLE);
}

// The callback thread of the player: takes the stream's callbacks and, after the stream is closed,
// a marker; anything after the marker was posted after the close.
struct CallbackThread {
  static unsigned Proc(void* arg) {
    auto* self = static_cast<CallbackThread*>(arg);
    MSG m;
    // GetMessage returns 0 on WM_QUIT, which ends the loop and the thread.
    while (GetMessage(&m, NULL_HWND, 0, 0) > 0) {
      if (m.message == WM_APP + 1) self->closed = true;
      if (m.message == MM_MOM_POSITIONCB) (self->closed ? self->late : self->early)++;
    }
    return 0;
  }
  // These fields need no lock: the thread alone touches them while it runs, and the test reads
  // them only after WaitForThread.
  bool closed = false;
  int early = 0;
  int late = 0;
};

TEST(MidiStreamDevice, ClosedWhileTheMixerThreadPlaysNothingIsCalledBack) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  RecordingMidiSink sink;
  std::vector<Event> events;
  // One tick lasts about 5.2 ms, so 2000 events need some 10 s and each close, 20 to 60 ms in,
  // interrupts a stream busy posting callbacks.
  for (int i = 0; i < 2000; ++i) events.push_back({1, MEVT_F_CALLBACK | NoteOn(60)});
  for (int round = 0; round < 5; ++round) {
    CallbackThread cb;
    DWORD tid = 0;
    ThreadHandle thread = BeginThread(&CallbackThread::Proc, &cb, &tid);
    ASSERT_TRUE(thread);
    HMIDISTRM s;
    ASSERT_EQ(midiStreamOpen(&s, nullptr, 1, tid, 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    Buffer b(Events(events));
    midiOutPrepareHeader(s, &b.header, sizeof(MIDIHDR));
    midiStreamOut(s, &b.header, sizeof(MIDIHDR));
    midiStreamRestart(s);
    Sleep(20 + 10 * round);
    ASSERT_EQ(midiStreamClose(s), MMSYSERR_NOERROR);
    // Posted from this thread after the close has returned. Messages are taken in posting order,
    // so a callback counted as late was posted after that point.
    PostThreadMessage(tid, WM_APP + 1, 0, 0);
    PostThreadMessage(tid, WM_QUIT, 0, 0);
    // The thread writes into `cb` on this stack frame, so it must have ended before the round
    // does.
    ASSERT_TRUE(WaitForThread(thread, INFINITE));
    EXPECT_EQ(cb.late, 0);
  }
}

// The player's refill loop on its own thread against the device's mixer thread: every buffer whose
// last event calls back is already done when the callback arrives, so it can be refilled at once.
struct RefillThread {
  static unsigned Proc(void* arg) {
    auto* self = static_cast<RefillThread*>(arg);
    MSG m;
    while (GetMessage(&m, NULL_HWND, 0, 0) > 0) {
      if (m.message != MM_MOM_POSITIONCB) continue;
      auto* h = reinterpret_cast<MIDIHDR*>(m.lParam);
      if (h->dwFlags & MHDR_INQUEUE) ++self->stillQueued;
      // Queues the same events again untouched: bytes, recorded length and prepared flag still
      // stand from the first time.
      midiStreamOut(self->stream, h, sizeof(MIDIHDR));
      ++self->callbacks;
    }
    return 0;
  }
  // Filled in by the test before the restart. Proc reads it only on a callback, and callbacks come
  // only from playback.
  HMIDISTRM stream;
  // Atomic because the test polls it while the thread is still counting.
  std::atomic<int> callbacks{0};
  int stillQueued = 0;
};

TEST(MidiStreamDevice, CallbackThreadCanRefillTheBufferItIsGiven) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  RecordingMidiSink sink;
  RefillThread refill;
  DWORD tid = 0;
  // The thread starts before the stream exists, because opening the stream needs its ID.
  ThreadHandle thread = BeginThread(&RefillThread::Proc, &refill, &tid);
  ASSERT_TRUE(thread);
  ASSERT_EQ(midiStreamOpen(&refill.stream, nullptr, 1, tid, 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  std::list<Buffer> buffers;
  for (int i = 0; i < 2; ++i) {
    Buffer& b = buffers.emplace_back(Events({{2, NoteOn(60)}, {2, MEVT_F_CALLBACK | NoteOn(61)}}));
    midiOutPrepareHeader(refill.stream, &b.header, sizeof(MIDIHDR));
    midiStreamOut(refill.stream, &b.header, sizeof(MIDIHDR));
  }
  midiStreamRestart(refill.stream);
  // Two buffers alone give two callbacks, so reaching 20 proves the refills work. Each lasts 4
  // ticks, about 21 ms, so this takes under half a second; the 10 s limit only stops a hang.
  for (int waited = 0; refill.callbacks < 20 && waited < 10000; waited += 10) Sleep(10);
  midiStreamClose(refill.stream);
  PostThreadMessage(tid, WM_QUIT, 0, 0);
  ASSERT_TRUE(WaitForThread(thread, INFINITE));
  EXPECT_GE(refill.callbacks, 20);
  EXPECT_EQ(refill.stillQueued, 0);
}

bool IsFile(const std::string& path) {
  // Succeeds for whatever stat can reach, without looking at the kind of entry.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The largest absolute sample over both interleaved channels, or 0 for an empty vector.
float Peak(const std::vector<float>& stereo) {
  float peak = 0;
  for (float s : stereo) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(MidiSynth, TheSoundFontsNotesReachTheMixer) {
  if (!IsFile(audio::DefaultSoundFontPath())) GTEST_SKIP() << "no soundfont at " << audio::DefaultSoundFontPath();
  OfflineAudio audio;
  HMIDISTRM s;
  ASSERT_EQ(midiStreamOpen(&s, nullptr, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // Program 0, then a note held for 96 ticks, half a second, so the quarter second measured after
  // the restart lies wholly inside it.
  Buffer b(Events({{0, 0xC0 | 0u << 8}, {0, NoteOn(64)}, {96, 0x80 | 64u << 8}}));
  midiOutPrepareHeader(s, &b.header, sizeof(MIDIHDR));
  midiStreamOut(s, &b.header, sizeof(MIDIHDR));
  EXPECT_LT(Peak(audio.render(kMixRate / 10)), 1e-4f) << "paused";
  midiStreamRestart(s);
  EXPECT_GT(Peak(audio.render(kMixRate / 4)), 0.01f);
  midiOutReset(s);
  midiOutUnprepareHeader(s, &b.header, sizeof(MIDIHDR));
  midiStreamClose(s);
}

TEST(MidiSynth, WithoutASoundFontItIsSilent) {
  audio::FluidSynthSink sink("/nonexistent/none.sf2");
  EXPECT_FALSE(sink.HasSoundFont());
  sink.ShortMessage(NoteOn(60), 0);
  // Room for 512 stereo frames: Render counts frames, not single samples.
  std::vector<float> out(2 * 512, 0.0f);
  sink.Render(out.data(), 512);
  EXPECT_EQ(Peak(out), 0.0f);
}

}  // namespace
}  // namespace plat
