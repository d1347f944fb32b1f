// The MIDI stream interface: a stream takes buffers of 12-byte stream events (delta time in ticks,
// stream id, event word, then any parameters) and plays them with sample accuracy in the mixer,
// into the General MIDI synthesizer (midi_sink.h).
//
// A stream opens paused, with a time division of 96 ticks per quarter note and a tempo of 500000
// microseconds per quarter note. Buffers play in the order given; a buffer is MHDR_INQUEUE from
// midiStreamOut until its last event has played (or the stream stops or resets), then MHDR_DONE.
// The data of a buffer is taken when it is given: the caller may refill it once it is done.
//
// An event with MEVT_F_CALLBACK, once played, sets the buffer's dwOffset to the event's offset and
// posts MM_MOM_POSITIONCB (wParam the stream handle, lParam the MIDIHDR*) to the thread named at
// open (CALLBACK_THREAD); when it is the buffer's last event the buffer is marked done first.
// That is the only message posted (no open, close or done messages), and nothing is posted once
// midiStreamClose has returned. Only channel messages reach the synthesizer:
// a short event with another status (the end-of-track marker 0xFF 0x2F 0x00) is timing only.
#pragma once
#include <cstdint>
#include "platform/audio/mmio.h"
#include "platform/core/win_types.h"

namespace plat {

using DWORD_PTR = std::uintptr_t;

struct HMIDISTRM {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(HMIDISTRM, HMIDISTRM) = default;
};
// The midiOut calls take the stream handle.
using HMIDIOUT = HMIDISTRM;

struct MIDIHDR {
  char* lpData = nullptr;
  DWORD dwBufferLength = 0;
  DWORD dwBytesRecorded = 0;
  DWORD_PTR dwUser = 0;
  DWORD dwFlags = 0;
  MIDIHDR* lpNext = nullptr;
  DWORD_PTR reserved = 0;
  DWORD dwOffset = 0;  // offset of the last callback event played
  DWORD_PTR dwReserved[8] = {};
};

struct MIDIEVENT {
  DWORD dwDeltaTime;
  DWORD dwStreamID;
  DWORD dwEvent;
  DWORD dwParms[1];
};

struct MIDIPROPTIMEDIV {
  DWORD cbStruct = sizeof(MIDIPROPTIMEDIV);
  DWORD dwTimeDiv = 0;
};
struct MIDIPROPTEMPO {
  DWORD cbStruct = sizeof(MIDIPROPTEMPO);
  DWORD dwTempo = 0;
};

inline constexpr UINT MIDI_MAPPER = 0xFFFFFFFFu;
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_THREAD = 0x00020000;
inline constexpr UINT MM_MOM_POSITIONCB = 0x3CA;

inline constexpr DWORD MHDR_DONE = 0x00000001;
inline constexpr DWORD MHDR_PREPARED = 0x00000002;
inline constexpr DWORD MHDR_INQUEUE = 0x00000004;
inline constexpr DWORD MHDR_ISSTRM = 0x00000008;

inline constexpr BYTE MEVT_SHORTMSG = 0x00;
inline constexpr BYTE MEVT_TEMPO = 0x01;
inline constexpr BYTE MEVT_NOP = 0x02;
inline constexpr BYTE MEVT_LONGMSG = 0x80;
inline constexpr BYTE MEVT_COMMENT = 0x82;
inline constexpr BYTE MEVT_VERSION = 0x84;
inline constexpr DWORD MEVT_F_SHORT = 0x00000000;
inline constexpr DWORD MEVT_F_LONG = 0x80000000;
inline constexpr DWORD MEVT_F_CALLBACK = 0x40000000;
constexpr BYTE MEVT_EVENTTYPE(DWORD event) { return static_cast<BYTE>(event >> 24 & 0xFF); }
constexpr DWORD MEVT_EVENTPARM(DWORD event) { return event & 0x00FFFFFF; }

inline constexpr DWORD MIDIPROP_SET = 0x80000000;
inline constexpr DWORD MIDIPROP_GET = 0x40000000;
inline constexpr DWORD MIDIPROP_TIMEDIV = 0x00000001;
inline constexpr DWORD MIDIPROP_TEMPO = 0x00000002;

inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MIDIERR_UNPREPARED = 64;
inline constexpr MMRESULT MIDIERR_STILLPLAYING = 65;

// The largest buffer a stream takes.
inline constexpr DWORD kMidiStreamBufferMax = 65536;

// `deviceId` MIDI_MAPPER (or device 0; null means the mapper), one stream (cMidi 1), and
// CALLBACK_THREAD with a thread id in `callback`, or CALLBACK_NULL.
MMRESULT midiStreamOpen(HMIDISTRM* stream, UINT* deviceId, DWORD cMidi, DWORD_PTR callback, DWORD_PTR instance,
                        DWORD flags);
// Closes the stream, resetting it first when buffers are still queued (they are marked done); the
// handle is invalid afterwards and no callback comes any more.
MMRESULT midiStreamClose(HMIDISTRM stream);
// MIDIPROP_SET or MIDIPROP_GET with MIDIPROP_TIMEDIV (ticks per quarter note, 1..0x7FFF) or
// MIDIPROP_TEMPO (microseconds per quarter note). A new tempo applies from the next event on.
MMRESULT midiStreamProperty(HMIDISTRM stream, BYTE* data, DWORD flags);
// Queues a prepared buffer. MMSYSERR_INVALPARAM for a buffer over kMidiStreamBufferMax, more bytes
// recorded than its length, or events that do not fit in the recorded bytes (a long event larger than
// the buffer); nothing is queued then.
MMRESULT midiStreamOut(HMIDISTRM stream, MIDIHDR* header, UINT headerSize);
// Starts or resumes playing.
MMRESULT midiStreamRestart(HMIDISTRM stream);
// Holds the position; the notes sounding are released (and the sustain pedals).
MMRESULT midiStreamPause(HMIDISTRM stream);
// Pauses at position 0 with every buffer done, every note and sustain pedal off; the tempo returns
// to 500000, so a tune played again from the start keeps its time.
MMRESULT midiStreamStop(HMIDISTRM stream);
// As midiStreamStop.
MMRESULT midiOutReset(HMIDIOUT stream);
MMRESULT midiOutPrepareHeader(HMIDIOUT stream, MIDIHDR* header, UINT headerSize);
// MIDIERR_STILLPLAYING while the buffer is queued.
MMRESULT midiOutUnprepareHeader(HMIDIOUT stream, MIDIHDR* header, UINT headerSize);

// The text of an error of these calls, into `buffer` (always terminated); FALSE for an unknown code.
BOOL mciGetErrorString(DWORD error, char* buffer, UINT length);

}  // namespace plat
