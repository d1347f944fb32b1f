// The MIDI stream player: the merged track of a MIDI file (midi_file.h) is converted a buffer at a
// time into stream events, with two buffers of 24000 bytes kept queued. A callback thread of the
// player's own receives the position callback of every buffer's last event, refills the buffer
// that came back and, at the end of the track, rewinds and (when looping) starts again.
//
// The player's state is shared by the thread that controls it (the main thread) and its callback
// thread; one lock guards it. Deleting a player closes its stream, then ends and joins its callback
// thread before anything is freed, so no callback outlives the player.
#pragma once
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include "base/checked_array.h"
#include "platform/audio/midi_stream.h"
#include "platform/core/threads.h"
#include "sound/midi_file.h"

namespace plat::audio {
class AudioDevice;
}

class cMidiStream : public cMidiFile {
 public:
  static constexpr int kHeaders = 2;
  static constexpr int kBufferBytes = 24000;
  // The stream event word of the end of the track: a callback with the bytes 0xFF 0x2F 0x00.
  static constexpr plat::DWORD kEndOfTrackEvent = 0x40002FFF;

  // Loads the file; when it was accepted, opens the stream (Open).
  explicit cMidiStream(const char* szPath);
  // Close.
  ~cMidiStream() override;

  // Starts the callback thread, opens the stream with the image's division and queues the first
  // buffer; the stream waits paused at the first event.
  void Open();
  // Plays, or resumes after a pause. Nothing without an image.
  void Play(int bLoop);
  // bPause 0: stops and rewinds, the first buffer queued again; 1: pauses while playing.
  void Stop(int bPause);
  // Fills the next buffer from the read offset and queues it, unless the track has been read to
  // its end or that buffer is still queued.
  void QueueBuffer();
  // Converts events from pSource (inside the image) into the header's buffer, the last one
  // flagged for a callback: the image bytes consumed.
  int FillStreamBuffer(const plat::BYTE* pSource, plat::MIDIHDR* pHeader);
  // Closes the stream and ends the callback thread. A second call does nothing.
  void Close();

  // The callback thread's work for a played callback event of pHeader.
  void OnPositionCallback(plat::MIDIHDR* pHeader);
  // 0 stopped, 1 playing, 2 paused.
  int GetState();
  // Position callbacks handled so far by the callback thread.
  int CallbacksHandled() const { return m_nCallbacks.load(); }

 private:
  std::size_t EndOfTrack() const;
  void PlayLocked(int bLoopTune);
  void StopLocked(int bPause);
  void QueueBufferLocked();
  int FillStreamBufferLocked(const plat::BYTE* pSource, plat::MIDIHDR* pHeader);
  bool IsQueued(const plat::MIDIHDR& header);
  void LogError(const char* szCall, plat::MMRESULT r) const;

  std::mutex m_Mutex;  // guards everything below that the callback thread touches
  int nNextHeader = 0;
  plat::HMIDISTRM hStream;
  std::array<plat::MIDIHDR, kHeaders> lpHeaders{};
  std::array<std::vector<char>, kHeaders> m_Buffers;
  int nHeaders = kHeaders;
  int cbBuffer = kBufferBytes;
  int nReadOffset = static_cast<int>(kMidiImageHeader);
  int nState = 0;
  plat::ThreadHandle hThread;
  plat::DWORD m_dwThreadId = 0;
  int bLoop = 0;
  // The delta times of skipped events, added to the next event written.
  plat::DWORD m_dwCarriedDelta = 0;
  bool m_bClosing = false;
  bool m_bOpen = false;
  std::shared_ptr<plat::audio::AudioDevice> m_pDevice;  // its mixer lock guards the header flags
  std::atomic<int> m_nCallbacks{0};
};

// The callback thread: handles MM_MOM_POSITIONCB until WM_QUIT.
unsigned MidiThreadProc(void* pStream);

// One MIDI stream player per channel; a new player for every tune.
class cMidiPlayerSet {
 public:
  // nChannels empty places; the players there before are deleted.
  void SetChannels(int nChannels);
  // Pauses and deletes every player, then plays the file on nChannel in a new player: 1 playing,
  // 0 when the extension is not exactly "mid" or the file was not accepted.
  int PlayFile(int nChannel, const char* szPath, int bLoop);
  // Stop(bPause) on every player.
  void StopAll(int bPause);
  // Every player deleted; the places stay.
  void DeleteAll();
  // Every player deleted and every place removed.
  void Clear();
  int Channels() const { return static_cast<int>(m_Players.size()); }
  // The player on a channel, or null.
  cMidiStream* Player(int nChannel);

 private:
  cArray<std::unique_ptr<cMidiStream>> m_Players;
};
