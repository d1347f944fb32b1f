/*
 * Plays streams of timed MIDI events, each at its own mixer frame. midiStreamOpen joins a stream
 * to the one shared engine, midiStreamOut checks and copies a buffer into the stream's queue, and
 * the engine's Mix takes events from there and sends them to the sink. A stream starts paused, so
 * nothing plays before midiStreamRestart. The API calls and Mix share the stream state under the
 * mixer lock, which most calls take through WithStream. Streams own the engine and the global only
 * watches it, so it goes away with the last of them.
 */
#include "platform/audio/midi_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>
#include "platform/audio/audio_device.h"
#include "platform/audio/midi_sink.h"
#include "platform/core/handle_table.h"
#include "platform/core/messages.h"

namespace plat {
namespace {

using audio::AudioDevice;
using audio::MidiSink;

// Ticks per quarter note and microseconds per quarter note, the usual MIDI defaults: 120 beats a
// minute, about 5208 microseconds a tick.
constexpr DWORD kDefaultDivision = 96;
constexpr DWORD kDefaultTempo = 500000;
constexpr std::size_t kEventSize = 12;  // delta time, stream id, event word
constexpr DWORD kCallbackTypeMask = 0x00070000;

// Reading byte by byte needs no alignment, which event data in a byte vector does not promise.
DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Bytes the event at `at` takes, or 0 when it does not fit in `size` bytes.
std::size_t EventLength(const BYTE* data, std::size_t at, std::size_t size) {
  // Needs at <= size, or the unsigned subtraction wraps.
  if (size - at < kEventSize) return 0;
  const DWORD event = Le32(data + at + 8);
  if (!(event & MEVT_F_LONG)) return kEventSize;
  const std::size_t params = MEVT_EVENTPARM(event);
  if (params > size - at - kEventSize) return 0;
  // Parameters are padded to four bytes: 5 bytes make an event of 12 + 8 = 20. The last event may
  // lack its padding, so the length is cut to what is left.
  return std::min(kEventSize + ((params + 3) & ~std::size_t{3}), size - at);
}

void MarkDone(MIDIHDR* header) { header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE; }

// The header stays the caller's and must remain valid until MarkDone has written to it; the events
// are a copy, so playing does not read the caller's data.
struct QueuedBuffer {
  MIDIHDR* header;
  std::vector<BYTE> data;  // the events as given to midiStreamOut
};

class MidiEngine;

// One open stream. Everything but the constant members is under the mixer lock.
struct Stream {
  HMIDISTRM handle;
  DWORD callbackThread = 0;  // 0: no callbacks
  // Keeps the engine alive. The engine points back with a raw pointer, so there is no ownership
  // cycle.
  std::shared_ptr<MidiEngine> engine;

  // Tells a call that found the stream just before midiStreamClose that it came too late.
  bool closed = false;
  bool paused = true;
  DWORD division = kDefaultDivision;
  DWORD tempo = kDefaultTempo;
  std::deque<QueuedBuffer> queue;
  std::size_t offset = 0;       // of the next event in queue.front()
  bool haveEvent = false;       // its delta has been added to eventFrame
  std::int64_t eventFrame = 0;  // when the next (or last played) event is due, in frames of play
  std::uint64_t frameFraction = 0;  // remainder of eventFrame (see AddTicks)
  // Stands still while paused, so the wait for the next event resumes where it stopped.
  std::int64_t playedFrames = 0;    // frames played since the start (position 0)
};

// The streams' voice in the mixer: it plays every open stream's events at their frames and renders
// the synthesizer between them. Exists while a stream is open.
class MidiEngine final : private audio::MixerVoice {
 public:
  static std::shared_ptr<MidiEngine> Acquire();
  MidiEngine(std::shared_ptr<AudioDevice> device, std::shared_ptr<MidiSink> sink)
      : device_(std::move(device)), sink_(std::move(sink)) {
    {
      // The process-wide synthesizer outlives engines; without the reset, programs and controllers
      // set by earlier streams would carry over.
      auto lk = Lock();
      sink_->Reset();
    }
    device_->mixer().Attach(this);
  }
  ~MidiEngine() override { device_->mixer().Detach(this); }
  MidiEngine(const MidiEngine&) = delete;
  MidiEngine& operator=(const MidiEngine&) = delete;

  // The mutex is not recursive. StopStream, NotesOff, Add and Remove expect it to be held already
  // and must not take it again.
  std::unique_lock<std::mutex> Lock() { return device_->mixer().Lock(); }
  void Add(Stream* s) { streams_.push_back(s); }
  void Remove(Stream* s) { streams_.erase(std::remove(streams_.begin(), streams_.end(), s), streams_.end()); }

  // Every buffer done, the clock at 0, the notes off; the stream stays paused.
  void StopStream(Stream& s) {
    // Buffers that never played are marked done too, without a position callback.
    for (QueuedBuffer& q : s.queue) MarkDone(q.header);
    s.queue.clear();
    s.offset = 0;
    s.haveEvent = false;
    s.eventFrame = 0;
    s.frameFraction = 0;
    s.playedFrames = 0;
    // The tempo returns to its default, but the division set through midiStreamProperty stays.
    s.tempo = kDefaultTempo;
    s.paused = true;
    NotesOff();
  }

  // The channels are the sink's and shared by the open streams, so this ends the notes of all of
  // them. Sustain goes first, since a held pedal would keep notes sounding. For channel 2 the
  // messages are 0x40B2 and 0x7BB2, both with value 0.
  void NotesOff() {
    const std::int64_t frame = device_->mixer().FramesRenderedLocked();
    for (DWORD channel = 0; channel < 16; ++channel) {
      sink_->ShortMessage(0xB0 | channel | 64 << 8, frame);   // sustain off
      sink_->ShortMessage(0xB0 | channel | 123 << 8, frame);  // all notes off
    }
  }

 private:
  void Mix(float* stereo, int frames, std::int64_t firstFrame) override {
    int pos = 0;
    // Cuts the block at event times. With 512 frames and an event due in 200, it renders 200
    // frames, plays the event, then renders the other 312. An event due exactly at the end of the
    // block is played at the start of the next one.
    for (;;) {
      std::int64_t step = frames - pos;
      for (Stream* s : streams_) {
        if (s->paused) continue;
        while (CurrentEvent(*s) && s->eventFrame <= s->playedFrames) PlayEvent(*s, firstFrame + pos);
        // The loop above left only events later than playedFrames, so the step is at least 1 and
        // the outer loop moves on.
        if (CurrentEvent(*s)) step = std::min(step, s->eventFrame - s->playedFrames);
      }
      if (step > 0) {
        // Rendered even when all streams are paused, so released notes can fade out.
        sink_->Render(stereo + 2 * pos, static_cast<int>(step));
        for (Stream* s : streams_) {
          if (!s->paused) s->playedFrames += step;
        }
        pos += static_cast<int>(step);
      }
      if (pos >= frames) return;
    }
  }

  // Makes the front buffer's next event current (its time added); finishes buffers without events.
  static bool CurrentEvent(Stream& s) {
    // haveEvent makes repeated calls add a delta only once. While the queue is empty, eventFrame
    // stays at the last event and playedFrames runs on, so the deltas of a buffer queued late
    // count from that last event, not from its arrival.
    while (!s.haveEvent && !s.queue.empty()) {
      const QueuedBuffer& q = s.queue.front();
      if (s.offset + kEventSize > q.data.size()) {
        MarkDone(q.header);
        s.queue.pop_front();
        s.offset = 0;
        continue;
      }
      AddTicks(s, Le32(q.data.data() + s.offset));
      s.haveEvent = true;
    }
    return s.haveEvent;
  }

  // eventFrame += ticks at the current tempo and division, exactly: ticks x tempo counts
  // microseconds x division, of which a second is 1e6 x division; the remainder is carried.
  static void AddTicks(Stream& s, DWORD ticks) {
    // Example: 48 ticks at the defaults give units = 24,000,000 and perSecond = 96,000,000, a
    // quarter of kMixRate in frames. Whole seconds are split off first so that the product with
    // the rate stays well inside 64 bits.
    const std::uint64_t perSecond = std::uint64_t{1000000} * s.division;
    const std::uint64_t units = std::uint64_t{ticks} * s.tempo;
    const std::uint64_t rate = audio::kMixRate;
    const std::uint64_t part = (units % perSecond) * rate + s.frameFraction;
    s.eventFrame += static_cast<std::int64_t>(units / perSecond * rate + part / perSecond);
    // Dropping this remainder would lose part of a frame at each event, and the music would drift.
    s.frameFraction = part % perSecond;
  }

  // Call only after CurrentEvent returned true: the queue then has a front buffer, and
  // midiStreamOut has checked that the event fits.
  void PlayEvent(Stream& s, std::int64_t frame) {
    QueuedBuffer& q = s.queue.front();
    const BYTE* data = q.data.data();
    const std::size_t at = s.offset;
    const DWORD event = Le32(data + at + 8);
    // The callback bit is removed so that the type still compares equal. Example: 0x4107A120 has
    // type 0x01 and parameter 500000, a tempo event that also asks for a callback.
    const BYTE type = static_cast<BYTE>(MEVT_EVENTTYPE(event) & ~(MEVT_F_CALLBACK >> 24));
    if (event & MEVT_F_LONG) {
      if (type == MEVT_LONGMSG && MEVT_EVENTPARM(event) > 0)
        sink_->LongMessage(data + at + kEventSize, MEVT_EVENTPARM(event), frame);
    } else if (type == MEVT_SHORTMSG) {
      const DWORD status = event & 0xFF;
      // Only channel messages pass; data bytes without a status and system messages are skipped.
      if (status >= 0x80 && status < 0xF0) sink_->ShortMessage(MEVT_EVENTPARM(event), frame);
    } else if (type == MEVT_TEMPO) {
      // Applies from the next event on, since this event's delta was already converted at the old
      // tempo.
      s.tempo = MEVT_EVENTPARM(event);
    }
    s.haveEvent = false;
    s.offset += EventLength(data, at, q.data.size());
    // Copied out because q and data dangle once the buffer is popped below.
    MIDIHDR* header = q.header;
    // Tells the receiver of the callback which event in the buffer raised it.
    if (event & MEVT_F_CALLBACK) header->dwOffset = static_cast<DWORD>(at);
    if (s.offset + kEventSize > q.data.size()) {  // the buffer's last event: done before the callback
      MarkDone(header);
      s.queue.pop_front();
      s.offset = 0;
    }
    if ((event & MEVT_F_CALLBACK) && s.callbackThread != 0)
      PostThreadMessage(s.callbackThread, MM_MOM_POSITIONCB, s.handle.id, reinterpret_cast<LPARAM>(header));
  }

  std::shared_ptr<AudioDevice> device_;  // first member: outlives the detach in the destructor
  std::shared_ptr<MidiSink> sink_;
  std::vector<Stream*> streams_;
};

std::mutex g_engineMu;
std::weak_ptr<MidiEngine> g_engine;

std::shared_ptr<MidiEngine> MidiEngine::Acquire() {
  // Held across lookup and creation, so two streams opened at once cannot build two engines.
  std::lock_guard lk(g_engineMu);
  if (auto engine = g_engine.lock()) return engine;
  std::shared_ptr<AudioDevice> device = AudioDevice::Acquire();
  if (!device) return nullptr;
  // The sink is chosen only when an engine is made; a recorder installed while a stream is open
  // waits for the next engine.
  std::shared_ptr<MidiSink> sink = audio::InstalledRecordingSink();
  if (!sink) sink = audio::TheMidiSynth();
  auto engine = std::make_shared<MidiEngine>(std::move(device), std::move(sink));
  g_engine = engine;
  return engine;
}

HandleTable<Stream, HMIDISTRM>& Streams() {
  static HandleTable<Stream, HMIDISTRM> table;
  return table;
}

// Runs `op(stream, engine)` under the mixer lock on an open stream.
template <class Op>
MMRESULT WithStream(HMIDISTRM h, Op&& op) {
  // Holding the stream also holds its engine and the mutex. The lock is declared after it and so
  // released before it; the other way round, the last reference could destroy the engine with the
  // lock still held.
  const std::shared_ptr<Stream> s = Streams().Find(h);
  if (!s) return MMSYSERR_INVALHANDLE;
  auto lk = s->engine->Lock();
  if (s->closed) return MMSYSERR_INVALHANDLE;
  return op(*s, *s->engine);
}

}  // namespace

MMRESULT midiStreamOpen(HMIDISTRM* stream, UINT* deviceId, DWORD cMidi, DWORD_PTR callback, DWORD_PTR,
                        DWORD flags) {
  if (!stream) return MMSYSERR_INVALPARAM;
  *stream = {};
  if (deviceId && *deviceId != MIDI_MAPPER && *deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (cMidi != 1) return MMSYSERR_INVALPARAM;
  const DWORD kind = flags & kCallbackTypeMask;
  if ((flags & ~kCallbackTypeMask) != 0 || (kind != CALLBACK_NULL && kind != CALLBACK_THREAD))
    return MMSYSERR_INVALFLAG;
  // The callback value is a thread id and must fit 32 bits.
  if (kind == CALLBACK_THREAD && (callback == 0 || callback > 0xFFFFFFFFu)) return MMSYSERR_INVALPARAM;

  std::shared_ptr<MidiEngine> engine = MidiEngine::Acquire();
  if (!engine) return MMSYSERR_NODRIVER;
  auto s = std::make_shared<Stream>();
  s->callbackThread = kind == CALLBACK_THREAD ? static_cast<DWORD>(callback) : 0;
  s->engine = engine;
  s->handle = Streams().Add(s);  // read only by the engine, which gets the stream below
  {
    // Comes last: from here on Mix may read the stream, so its fields must be complete.
    auto lk = engine->Lock();
    engine->Add(s.get());
  }
  *stream = s->handle;
  return MMSYSERR_NOERROR;
}

MMRESULT midiStreamClose(HMIDISTRM stream) {
  const std::shared_ptr<Stream> s = Streams().Take(stream);
  if (!s) return MMSYSERR_INVALHANDLE;
  {
    // Queued headers are given back first, then the engine's raw pointer is removed, which must
    // happen before the stream can be freed.
    auto lk = s->engine->Lock();
    s->engine->StopStream(*s);
    s->engine->Remove(s.get());
    s->closed = true;
  }
  return MMSYSERR_NOERROR;  // the engine (and the device) go with the last stream, outside the lock
}

MMRESULT midiStreamProperty(HMIDISTRM stream, BYTE* data, DWORD flags) {
  const DWORD op = flags & (MIDIPROP_SET | MIDIPROP_GET);
  const DWORD what = flags & ~(MIDIPROP_SET | MIDIPROP_GET);
  if (!data) return MMSYSERR_INVALPARAM;
  // Exactly one of set and get, and exactly one property; both or neither match no case.
  if ((op != MIDIPROP_SET && op != MIDIPROP_GET) || (what != MIDIPROP_TIMEDIV && what != MIDIPROP_TEMPO))
    return MMSYSERR_INVALFLAG;
  DWORD prop[2];  // cbStruct and the value, as both property records lay them out
  std::memcpy(prop, data, sizeof prop);
  if (prop[0] < sizeof prop) return MMSYSERR_INVALPARAM;
  const MMRESULT r = WithStream(stream, [&](Stream& s, MidiEngine&) {
    DWORD& value = what == MIDIPROP_TIMEDIV ? s.division : s.tempo;
    if (op == MIDIPROP_GET) {
      prop[1] = value;
      return MMSYSERR_NOERROR;
    }
    // A division of 0 would divide by zero in AddTicks, and values with bit 15 set are SMPTE time
    // formats, not ticks per quarter note. The tempo limit is the 24 bits a tempo event can carry.
    const bool valid = what == MIDIPROP_TIMEDIV ? prop[1] >= 1 && prop[1] <= 0x7FFF : prop[1] <= 0xFFFFFF;
    if (!valid) return MMSYSERR_INVALPARAM;
    value = prop[1];
    return MMSYSERR_NOERROR;
  });
  // The caller's record is written only after a successful get.
  if (r == MMSYSERR_NOERROR && op == MIDIPROP_GET) std::memcpy(data, prop, sizeof prop);
  return r;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT stream, MIDIHDR* header, UINT headerSize) {
  if (!header || headerSize < sizeof(MIDIHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
  return WithStream(stream, [&](Stream&, MidiEngine&) {
    // Needs the lock, because the mixer side changes the same flags in MarkDone and one of the two
    // updates could be lost.
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT stream, MIDIHDR* header, UINT headerSize) {
  if (!header || headerSize < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  return WithStream(stream, [&](Stream&, MidiEngine&) {
    // The queue still points to this header and will write to it.
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamOut(HMIDISTRM stream, MIDIHDR* header, UINT headerSize) {
  if (!header || headerSize < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  return WithStream(stream, [&](Stream& s, MidiEngine&) {
    if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    if (!header->lpData || header->dwBufferLength > kMidiStreamBufferMax ||
        header->dwBytesRecorded > header->dwBufferLength)
      return MMSYSERR_INVALPARAM;
    const auto* bytes = reinterpret_cast<const BYTE*>(header->lpData);
    const std::size_t size = header->dwBytesRecorded;
    // Checks every event before queueing, so one bad event refuses the whole buffer and PlayEvent
    // never meets a length of 0. An empty buffer passes and is finished by CurrentEvent.
    for (std::size_t at = 0; at < size;) {
      const std::size_t length = EventLength(bytes, at, size);
      if (length == 0) return MMSYSERR_INVALPARAM;
      at += length;
    }
    s.queue.push_back({header, std::vector<BYTE>(bytes, bytes + size)});
    // Set under the same lock as the push, so the engine cannot finish the buffer before it is
    // marked as queued.
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE | MHDR_ISSTRM;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamRestart(HMIDISTRM stream) {
  return WithStream(stream, [](Stream& s, MidiEngine&) {
    s.paused = false;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamPause(HMIDISTRM stream) {
  return WithStream(stream, [](Stream& s, MidiEngine& engine) {
    // Pausing a paused stream sends nothing, which spares the notes of other streams.
    if (!s.paused) {
      s.paused = true;
      engine.NotesOff();
    }
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamStop(HMIDISTRM stream) {
  return WithStream(stream, [](Stream& s, MidiEngine& engine) {
    engine.StopStream(s);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiOutReset(HMIDIOUT stream) { return midiStreamStop(stream); }

BOOL mciGetErrorString(DWORD error, char* buffer, UINT length) {
  const char* text = nullptr;
  switch (error) {
    case MMSYSERR_NOERROR: text = "The specified command was carried out."; break;
    case MMSYSERR_ERROR: text = "Undefined external error."; break;
    case MMSYSERR_BADDEVICEID: text = "A device ID has been used that is out of range for your system."; break;
    case MMSYSERR_INVALHANDLE: text = "The specified device handle is invalid."; break;
    case MMSYSERR_NODRIVER: text = "There is no driver installed on your system."; break;
    case MMSYSERR_NOMEM: text = "Not enough memory available for this task."; break;
    case MMSYSERR_INVALFLAG: text = "An invalid flag was passed to a system function."; break;
    case MMSYSERR_INVALPARAM: text = "An invalid parameter was passed to a system function."; break;
    case MIDIERR_UNPREPARED: text = "The MIDI buffer has not been prepared."; break;
    case MIDIERR_STILLPLAYING: text = "The MIDI buffer is still playing."; break;
    default: break;
  }
  // An unknown code still fills the buffer, though the result is FALSE. Long text is cut and
  // terminated: "Undefined external error." with length 10 becomes "Undefined".
  if (buffer && length > 0) {
    if (text) {
      std::snprintf(buffer, length, "%s", text);
    } else {
      std::snprintf(buffer, length, "Unknown error %u.", static_cast<unsigned>(error));
    }
  }
  return text ? TRUE : FALSE;
}

}  // namespace plat
