#include "sound/midi_stream.h"

#include <cstring>
#include <string_view>
#include "app/logs.h"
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
  auto flagLast = [&] {
    if (last != capacity) PutDword(out + last + 8, GetDword(out + last + 8) | plat::MEVT_F_CALLBACK);
  };
  auto put = [&](DWORD delta, DWORD event) {
    last = used;
    PutDword(out + used, delta);
    PutDword(out + used + 4, 0);
    PutDword(out + used + 8, event);
    used += kEventBytes;
  };

  while (consumed < avail) {
    DWORD delta = 0;
    const int k = ReadVarLen(pSource + consumed, avail - consumed, delta);
    const std::size_t length = k == 0 ? 0 : ImageEventLength(pSource + consumed + k, avail - consumed - k);
    if (length == 0) {  // damaged: the rest of the track is dropped
      consumed = avail;
      flagLast();
      break;
    }
    const BYTE* ev = pSource + consumed + k;
    const std::size_t step = static_cast<std::size_t>(k) + length;
    const DWORD dwDelta = AddDelta(m_dwCarriedDelta, delta);
    const BYTE status = ev[0];

    if (status == kMeta && ev[1] == kEndOfTrackType) {
      if (used + kEventBytes <= capacity) {
        put(dwDelta, kEndOfTrackEvent);
        consumed += step;
        m_dwCarriedDelta = 0;
      } else {
        flagLast();
      }
      break;
    }

    DWORD event = 0;
    std::size_t size = kEventBytes;
    const BYTE* params = nullptr;
    std::size_t cbParams = 0;
    bool bSkip = false;
    if (status == kMeta) {
      DWORD n = 0;
      const int kn = ReadVarLen(ev + 2, length - 2, n);
      if (ev[1] == kTempoType && n >= 3) {
        const BYTE* t = ev + 2 + kn;
        event = static_cast<DWORD>(plat::MEVT_TEMPO) << 24 | static_cast<DWORD>(t[0]) << 16 |
                static_cast<DWORD>(t[1]) << 8 | t[2];
      } else {
        bSkip = true;
      }
    } else if (status == 0xF0 || status == 0xF7) {
      DWORD n = 0;
      const int kn = ReadVarLen(ev + 1, length - 1, n);
      cbParams = static_cast<std::size_t>(n) + 1;  // the status and the data
      size = kEventBytes + ((cbParams + 3) & ~std::size_t{3});
      if (size > capacity) {
        WriteLogDebug("Midi %s Out system exclusive of %u bytes skipped: larger than a stream buffer",
                      strFileName.c_str(), static_cast<unsigned>(n));
        bSkip = true;
      } else {
        event = plat::MEVT_F_LONG | static_cast<DWORD>(cbParams);
        params = ev + 1 + kn;
      }
    } else if (status >= 0xC0 && status <= 0xDF) {
      event = static_cast<DWORD>(status) | static_cast<DWORD>(ev[1]) << 8;
    } else {
      event = static_cast<DWORD>(status) | static_cast<DWORD>(ev[1]) << 8 | static_cast<DWORD>(ev[2]) << 16;
    }

    if (bSkip) {  // nothing written; its delta goes to the next event
      m_dwCarriedDelta = dwDelta;
      consumed += step;
      continue;
    }
    if (used + size > capacity) {
      flagLast();
      break;
    }
    put(dwDelta, event);
    if (params) {
      out[used] = static_cast<char>(status);
      std::memcpy(out + used + 1, params, cbParams - 1);
      used += size - kEventBytes;
    }
    consumed += step;
    m_dwCarriedDelta = 0;
  }

  pHeader->dwBytesRecorded = static_cast<DWORD>(used);
  pHeader->dwFlags = 0;
  pHeader->lpNext = nullptr;
  pHeader->reserved = 0;
  pHeader->dwOffset = 0;
  std::memset(pHeader->dwReserved, 0, sizeof pHeader->dwReserved);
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
