#include "sound/midi_stream.h"

#include <cstring>
#include <string>
#include <string_view>
#include "base/logs.h"
#include "platform/audio/audio_device.h"
#include "platform/core/messages.h"

using plat::BYTE;
using plat::DWORD;
using plat::MIDIHDR;
using plat::MMRESULT;

namespace {

constexpr std::size_t kEventBytes = 12;  // delta time, stream id, event word
constexpr BYTE kMeta = 0xFF;
constexpr BYTE kTempoType = 0x51;
constexpr BYTE kEndOfTrackType = 0x2F;

void PutDword(char* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

DWORD GetDword(const char* p) {
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<BYTE>(p[i]);
  return v;
}

DWORD AddDelta(DWORD a, DWORD b) { return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b; }

// An image event as a stream event.
struct StreamEvent {
  enum class Kind {
    kDamaged,     // not a whole event: the rest of the track is dropped
    kSkipped,     // nothing written; its delta goes to the next event
    kShort,       // the event word only
    kLong,        // the event word, then the status and the data bytes
    kEndOfTrack,  // the track's last event
  };
  Kind kind = Kind::kDamaged;
  std::size_t cbImage = 0;  // image bytes: the delta, the status and the data
  DWORD dwDelta = 0;        // with the delta carried from skipped events
  DWORD dwEvent = 0;
  BYTE byStatus = 0;             // of a long message
  const BYTE* pData = nullptr;   // a long message's data bytes
  std::size_t cbData = 0;

  // Bytes in a stream buffer: a long message's bytes follow the event in whole words.
  std::size_t Size() const {
    return kind == Kind::kLong ? kEventBytes + ((cbData + 1 + 3) & ~std::size_t{3}) : kEventBytes;
  }
};

void EncodeMeta(const BYTE* ev, std::size_t length, StreamEvent& e) {
  if (ev[1] == kEndOfTrackType) {
    e.kind = StreamEvent::Kind::kEndOfTrack;
    e.dwEvent = cMidiStream::kEndOfTrackEvent;
    return;
  }
  DWORD n = 0;
  const int kn = ReadVarLen(ev + 2, length - 2, n);
  if (ev[1] != kTempoType || n < 3) {
    e.kind = StreamEvent::Kind::kSkipped;
    return;
  }
  const BYTE* t = ev + 2 + kn;
  e.kind = StreamEvent::Kind::kShort;
  e.dwEvent = static_cast<DWORD>(plat::MEVT_TEMPO) << 24 | static_cast<DWORD>(t[0]) << 16 |
              static_cast<DWORD>(t[1]) << 8 | t[2];
}

// A system exclusive message larger than a buffer of `capacity` bytes is skipped (and logged).
void EncodeSystemExclusive(const BYTE* ev, std::size_t length, std::size_t capacity, const std::string& strFile,
                           StreamEvent& e) {
  DWORD n = 0;
  const int kn = ReadVarLen(ev + 1, length - 1, n);
  e.kind = StreamEvent::Kind::kLong;
  e.byStatus = ev[0];
  e.pData = ev + 1 + kn;
  e.cbData = n;
  if (e.Size() > capacity) {
    WriteLogDebug("Midi %s Out system exclusive of %u bytes skipped: larger than a stream buffer",
                  strFile.c_str(), static_cast<unsigned>(n));
    e.kind = StreamEvent::Kind::kSkipped;
    return;
  }
  e.dwEvent = plat::MEVT_F_LONG | static_cast<DWORD>(e.cbData + 1);  // the status and the data
}

void EncodeChannelMessage(const BYTE* ev, StreamEvent& e) {
  const BYTE status = ev[0];
  e.kind = StreamEvent::Kind::kShort;
  e.dwEvent = static_cast<DWORD>(status) | static_cast<DWORD>(ev[1]) << 8;
  if (status < 0xC0 || status > 0xDF) e.dwEvent |= static_cast<DWORD>(ev[2]) << 16;
}

// The image event at p (its delta first, `avail` image bytes from there) for a buffer of `capacity`
// bytes, `dwCarried` ticks after the last event written.
StreamEvent EncodeEvent(const BYTE* p, std::size_t avail, DWORD dwCarried, std::size_t capacity,
                        const std::string& strFile) {
  StreamEvent e;
  DWORD delta = 0;
  const int k = ReadVarLen(p, avail, delta);
  const std::size_t length = k == 0 ? 0 : ImageEventLength(p + k, avail - k);
  if (length == 0) return e;
  const BYTE* ev = p + k;
  e.cbImage = static_cast<std::size_t>(k) + length;
  e.dwDelta = AddDelta(dwCarried, delta);
  if (ev[0] == kMeta) {
    EncodeMeta(ev, length, e);
  } else if (ev[0] == 0xF0 || ev[0] == 0xF7) {
    EncodeSystemExclusive(ev, length, capacity, strFile, e);
  } else {
    EncodeChannelMessage(ev, e);
  }
  return e;
}

// Writes the event at out, where Size() bytes are free and zero: the bytes written.
std::size_t WriteStreamEvent(char* out, const StreamEvent& e) {
  PutDword(out, e.dwDelta);
  PutDword(out + 4, 0);
  PutDword(out + 8, e.dwEvent);
  if (e.kind == StreamEvent::Kind::kLong) {
    out[kEventBytes] = static_cast<char>(e.byStatus);
    std::memcpy(out + kEventBytes + 1, e.pData, e.cbData);
  }
  return e.Size();
}

void FlagCallback(char* event) { PutDword(event + 8, GetDword(event + 8) | plat::MEVT_F_CALLBACK); }

// The header as a buffer of `recorded` bytes, not yet prepared or queued.
void SetRecorded(MIDIHDR& header, std::size_t recorded) {
  header.dwBytesRecorded = static_cast<DWORD>(recorded);
  header.dwFlags = 0;
  header.lpNext = nullptr;
  header.reserved = 0;
  header.dwOffset = 0;
  std::memset(header.dwReserved, 0, sizeof header.dwReserved);
}

}  // namespace

cMidiStream::cMidiStream(const char* szPath) : cMidiFile(szPath) {
  if (HasImage()) Open();
}

cMidiStream::~cMidiStream() { Close(); }

std::size_t cMidiStream::EndOfTrack() const {
  const BYTE* p = lpImage.data() + 18;
  const std::size_t length = static_cast<std::size_t>(p[0]) << 24 | static_cast<std::size_t>(p[1]) << 16 |
                             static_cast<std::size_t>(p[2]) << 8 | p[3];
  return kMidiImageHeader + length;
}

void cMidiStream::LogError(const char* szCall, MMRESULT r) const {
  if (r == plat::MMSYSERR_NOERROR) return;
  char szText[512];
  plat::mciGetErrorString(r, szText, sizeof szText);
  WriteLogDebug("Midi %s %s %s", strFileName.c_str(), szCall, szText);
}

bool cMidiStream::IsQueued(const MIDIHDR& header) {
  if (!m_pDevice) return false;
  auto lock = m_pDevice->mixer().Lock();
  return (header.dwFlags & plat::MHDR_INQUEUE) != 0;
}

void cMidiStream::Open() {
  std::lock_guard lock(m_Mutex);
  if (m_bOpen || !HasImage()) return;
  m_bOpen = true;
  nNextHeader = 0;
  for (int i = 0; i < kHeaders; ++i) {
    m_Buffers[i].assign(static_cast<std::size_t>(cbBuffer), 0);
    lpHeaders[i] = MIDIHDR{};
    lpHeaders[i].lpData = m_Buffers[i].data();
    lpHeaders[i].dwBufferLength = static_cast<DWORD>(cbBuffer);
    lpHeaders[i].dwUser = static_cast<plat::DWORD_PTR>(i);
  }

  hThread = plat::BeginThread(MidiThreadProc, this, &m_dwThreadId);
  // The thread's queue exists once a post succeeds: no callback can be lost.
  while (hThread && plat::IsThreadRunning(hThread) &&
         !plat::PostThreadMessage(m_dwThreadId, plat::WM_APP, 0, 0)) {
    plat::Sleep(1);
  }

  plat::UINT device = plat::MIDI_MAPPER;
  LogError("Open", plat::midiStreamOpen(&hStream, &device, 1, m_dwThreadId, 0, plat::CALLBACK_THREAD));
  if (hStream) m_pDevice = plat::audio::AudioDevice::Acquire();

  plat::MIDIPROPTIMEDIV division;
  division.dwTimeDiv = static_cast<DWORD>(lpImage[12]) << 8 | lpImage[13];
  LogError("Property", plat::midiStreamProperty(hStream, reinterpret_cast<BYTE*>(&division),
                                                plat::MIDIPROP_SET | plat::MIDIPROP_TIMEDIV));
  nReadOffset = static_cast<int>(kMidiImageHeader);
  m_dwCarriedDelta = 0;
  nState = 0;
  QueueBufferLocked();
}

void cMidiStream::QueueBuffer() {
  std::lock_guard lock(m_Mutex);
  if (m_bOpen && !m_bClosing) QueueBufferLocked();
}

void cMidiStream::QueueBufferLocked() {
  if (static_cast<std::size_t>(nReadOffset) >= EndOfTrack()) return;
  MIDIHDR& header = lpHeaders[nNextHeader];
  if (IsQueued(header)) return;
  nReadOffset += FillStreamBufferLocked(lpImage.data() + nReadOffset, &header);
  LogError("Prepare", plat::midiOutPrepareHeader(hStream, &header, sizeof header));
  LogError("Out", plat::midiStreamOut(hStream, &header, sizeof header));
  nNextHeader = (nNextHeader + 1) % kHeaders;
}

int cMidiStream::FillStreamBuffer(const BYTE* pSource, MIDIHDR* pHeader) {
  std::lock_guard lock(m_Mutex);
  return FillStreamBufferLocked(pSource, pHeader);
}

int cMidiStream::FillStreamBufferLocked(const BYTE* pSource, MIDIHDR* pHeader) {
  char* out = pHeader->lpData;
  const std::size_t capacity = pHeader->dwBufferLength;
  std::memset(out, 0, capacity);
  const BYTE* end = lpImage.data() + EndOfTrack();
  const std::size_t avail = pSource < end ? static_cast<std::size_t>(end - pSource) : 0;

  std::size_t used = 0;
  std::size_t consumed = 0;
  std::size_t last = capacity;  // offset of the last event written; capacity: none yet
  bool bFlagLast = false;       // the buffer ends before the end of the track
  while (consumed < avail) {
    const StreamEvent e = EncodeEvent(pSource + consumed, avail - consumed, m_dwCarriedDelta, capacity, strFileName);
    if (e.kind == StreamEvent::Kind::kDamaged) {
      consumed = avail;
      bFlagLast = true;
      break;
    }
    if (e.kind == StreamEvent::Kind::kSkipped) {
      m_dwCarriedDelta = e.dwDelta;
      consumed += e.cbImage;
      continue;
    }
    if (used + e.Size() > capacity) {
      bFlagLast = true;
      break;
    }
    last = used;
    used += WriteStreamEvent(out + used, e);
    consumed += e.cbImage;
    m_dwCarriedDelta = 0;
    if (e.kind == StreamEvent::Kind::kEndOfTrack) break;
  }
  if (bFlagLast && last != capacity) FlagCallback(out + last);
  SetRecorded(*pHeader, used);
  return static_cast<int>(consumed);
}

void cMidiStream::Play(int bLoopTune) {
  std::lock_guard lock(m_Mutex);
  if (m_bOpen && !m_bClosing) PlayLocked(bLoopTune);
}

void cMidiStream::PlayLocked(int bLoopTune) {
  bLoop = bLoopTune;
  if (nState == 1) return;
  LogError("Restart", plat::midiStreamRestart(hStream));
  const int nPrevious = nState;
  nState = 1;
  if (nPrevious == 2) return;  // the queued buffers go on
  QueueBufferLocked();
}

void cMidiStream::Stop(int bPause) {
  std::lock_guard lock(m_Mutex);
  if (m_bOpen && !m_bClosing) StopLocked(bPause);
}

void cMidiStream::StopLocked(int bPause) {
  if (!bPause) {
    LogError("Stop", plat::midiStreamStop(hStream));
    nState = 0;
    nReadOffset = static_cast<int>(kMidiImageHeader);
    m_dwCarriedDelta = 0;
    QueueBufferLocked();  // the beginning is ready for the next play
  } else if (nState == 1) {
    LogError("Pause", plat::midiStreamPause(hStream));
    nState = 2;
  }
}

int cMidiStream::GetState() {
  std::lock_guard lock(m_Mutex);
  return nState;
}

void cMidiStream::OnPositionCallback(MIDIHDR* pHeader) {
  {
    std::lock_guard lock(m_Mutex);
    if (!m_bOpen || m_bClosing || !pHeader || !m_pDevice) return;
    DWORD dwOffset = 0;
    {
      auto mixerLock = m_pDevice->mixer().Lock();
      dwOffset = pHeader->dwOffset;
    }
    DWORD dwEvent = 0;
    if (static_cast<std::size_t>(dwOffset) + kEventBytes <= pHeader->dwBytesRecorded)
      dwEvent = GetDword(pHeader->lpData + dwOffset + 8);
    if ((dwEvent & 0x00FFFFFF) == (kEndOfTrackEvent & 0x00FFFFFF)) {
      // A stop or pause since the end was played wins over it.
      if (nState == 1) {
        StopLocked(0);
        if (bLoop) PlayLocked(1);
      }
    } else if (static_cast<std::size_t>(nReadOffset) < EndOfTrack()) {
      QueueBufferLocked();
    }
  }
  ++m_nCallbacks;
}

void cMidiStream::Close() {
  {
    std::lock_guard lock(m_Mutex);
    if (!m_bOpen || m_bClosing) return;
    m_bClosing = true;  // the callback thread does nothing from now on
  }
  // No other thread touches the stream now.
  if (hStream) {
    LogError("Reset", plat::midiOutReset(hStream));
    for (MIDIHDR& header : lpHeaders) {
      if (header.dwFlags & plat::MHDR_PREPARED)
        LogError("Unprepare", plat::midiOutUnprepareHeader(hStream, &header, sizeof header));
    }
    LogError("Close", plat::midiStreamClose(hStream));
    hStream = {};
  }
  if (hThread) {
    while (plat::IsThreadRunning(hThread) && !plat::PostThreadMessage(m_dwThreadId, plat::WM_QUIT, 0, 0))
      plat::Sleep(1);
    plat::WaitForThread(hThread, plat::INFINITE);
    hThread.Close();
  }
  m_pDevice.reset();
  for (std::vector<char>& buffer : m_Buffers) std::vector<char>().swap(buffer);
}

unsigned MidiThreadProc(void* pStream) {
  auto* stream = static_cast<cMidiStream*>(pStream);
  plat::MSG msg;
  for (;;) {
    const plat::BOOL r = plat::GetMessage(&msg, plat::NULL_HWND, 0, 0);
    if (r == 0 || r == -1) break;
    if (msg.message == plat::MM_MOM_POSITIONCB) stream->OnPositionCallback(reinterpret_cast<MIDIHDR*>(msg.lParam));
  }
  return 0;
}

// The player set.

namespace {

// The text after the last dot (empty without one).
std::string_view Extension(const char* szPath) {
  const std::string_view path = szPath ? szPath : "";
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}

}  // namespace

void cMidiPlayerSet::SetChannels(int nChannels) {
  Clear();
  m_Players.resize(static_cast<std::size_t>(nChannels > 0 ? nChannels : 0));
}

int cMidiPlayerSet::PlayFile(int nChannel, const char* szPath, int bLoop) {
  StopAll(1);
  DeleteAll();
  if (Extension(szPath) != "mid" || m_Players.empty()) return 0;
  std::unique_ptr<cMidiStream>& place = m_Players.At(nChannel);
  place = std::make_unique<cMidiStream>(szPath);
  if (!place->HasImage()) return 0;
  place->Play(bLoop);
  return 1;
}

void cMidiPlayerSet::StopAll(int bPause) {
  for (std::unique_ptr<cMidiStream>& p : m_Players) {
    if (p) p->Stop(bPause);
  }
}

void cMidiPlayerSet::DeleteAll() {
  for (std::unique_ptr<cMidiStream>& p : m_Players) p.reset();
}

void cMidiPlayerSet::Clear() {
  DeleteAll();
  m_Players.clear();
}

cMidiStream* cMidiPlayerSet::Player(int nChannel) {
  if (nChannel < 0 || nChannel >= Channels()) return nullptr;
  return m_Players[static_cast<std::size_t>(nChannel)].get();
}
