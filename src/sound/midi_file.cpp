#include "sound/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include "base/logs.h"
#include "platform/fs/files.h"

using plat::BYTE;
using plat::DWORD;

namespace {

constexpr std::size_t kSourceFirstTrack = 14;  // "MTrk" of the first track
constexpr std::size_t kChunkHeader = 8;
constexpr BYTE kMeta = 0xFF;
constexpr BYTE kEndOfTrackType = 0x2F;

// The refusals; each takes the file name.
constexpr const char* kNotMidi4 = "Midi %s Init 標準MIDIでない(4)";
constexpr const char* kNotMidi6 = "Midi %s Init 標準MIDIでない(6)";
constexpr const char* kFormat2 = "Midi %s Init 対応フォーマットが2でない";
constexpr const char* kFormatOther = "Midi %s Init 対応フォーマットが0または1でない";
constexpr const char* kCannotOpen = "Midi %s Create ファイルが開けません";
constexpr const char* kNoTracks = "Midi %s Init the header announces no tracks";
constexpr const char* kTruncated = "Midi %s Init the file ends inside a track";
constexpr const char* kBadNumber = "Midi %s Init a variable-length number is longer than 4 bytes";
constexpr const char* kDeltaTooLong = "Midi %s Init a delta time of the merged track is too long";
constexpr const char* kNoMemory = "Midi %s Init not enough memory";

int Be16(const BYTE* p) { return p[0] << 8 | p[1]; }

// One source event: its absolute time, its track, its status and where its data bytes are.
struct SourceEvent {
  std::uint64_t nTime;
  int nTrack;
  BYTE byStatus;
  std::size_t nData;    // offset of the data in the source
  std::size_t cbData;   // number of data bytes
};

enum class ParseResult { Ok, Truncated, BadNumber };

// The data that follows a status byte at `at`: its length in `length`, or a failure.
ParseResult DataLength(const std::vector<BYTE>& bytes, std::size_t at, BYTE status, std::size_t& length) {
  const std::size_t size = bytes.size();
  auto counted = [&](std::size_t lead) {  // `lead` bytes, a variable-length count, that many bytes
    if (at + lead > size) return ParseResult::Truncated;
    DWORD n = 0;
    const int k = ReadVarLen(bytes.data() + at + lead, size - at - lead, n);
    if (k == 0) return at + lead + 4 <= size ? ParseResult::BadNumber : ParseResult::Truncated;
    if (n > size - at - lead - static_cast<std::size_t>(k)) return ParseResult::Truncated;
    length = lead + static_cast<std::size_t>(k) + n;
    return ParseResult::Ok;
  };
  if (status == 0xF0 || status == 0xF7) return counted(0);
  if (status == kMeta) return counted(1);
  length = (status >= 0xC0 && status <= 0xDF) ? 1 : 2;
  return at + length <= size ? ParseResult::Ok : ParseResult::Truncated;
}

// A refusal line, or null when the step succeeded.
using Refusal = const char*;

// The events of every source track, in file order with absolute times.
struct SourceTracks {
  std::vector<SourceEvent> events;
  std::uint64_t nEndTime = 0;  // the latest end of track
};

// The event at `at` (its delta first) into `event`, whose time and status are those of the
// track's previous event (the status is the running status): `at` moves past it.
Refusal ReadEvent(const std::vector<BYTE>& bytes, std::size_t& at, SourceEvent& event) {
  const std::size_t size = bytes.size();
  DWORD delta = 0;
  const int k = ReadVarLen(bytes.data() + at, size - at, delta);
  if (k == 0) return size - at >= 4 ? kBadNumber : kTruncated;
  at += static_cast<std::size_t>(k);
  event.nTime += delta;
  if (at >= size) return kTruncated;
  if (bytes[at] >= 0x80) event.byStatus = bytes[at++];  // else running status
  const ParseResult r = DataLength(bytes, at, event.byStatus, event.cbData);
  if (r != ParseResult::Ok) return r == ParseResult::BadNumber ? kBadNumber : kTruncated;
  event.nData = at;
  at += event.cbData;
  return nullptr;
}

bool IsEndOfTrack(const std::vector<BYTE>& bytes, const SourceEvent& event) {
  return event.byStatus == kMeta && bytes[event.nData] == kEndOfTrackType;
}

std::uint64_t ChunkLength(const std::vector<BYTE>& bytes, std::size_t at) {
  const BYTE* p = bytes.data() + at + 4;
  return static_cast<std::uint64_t>(p[0]) << 24 | static_cast<std::uint64_t>(p[1]) << 16 |
         static_cast<std::uint64_t>(p[2]) << 8 | p[3];
}

// Moves `at` past every chunk that is not a track ("MTrk"), each by the length its header gives.
void SkipOtherChunks(const std::vector<BYTE>& bytes, std::size_t& at) {
  while (bytes.size() - at >= kChunkHeader && std::memcmp(bytes.data() + at, "MTrk", 4) != 0) {
    const std::uint64_t end = at + kChunkHeader + ChunkLength(bytes, at);
    at = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
  }
}

// The track whose chunk header is at `at`, up to its end-of-track event: `at` moves past that
// event and on to the end the chunk header gives (bytes after the end of track are skipped; a
// length that ends before the end of track is not followed back).
Refusal ReadTrack(const std::vector<BYTE>& bytes, int nTrack, std::size_t& at, SourceTracks& tracks) {
  if (bytes.size() - at < kChunkHeader) return kTruncated;
  const std::uint64_t chunkEnd = at + kChunkHeader + ChunkLength(bytes, at);
  at += kChunkHeader;
  SourceEvent event{0, nTrack, 0, 0, 0};
  for (;;) {
    if (const Refusal r = ReadEvent(bytes, at, event)) return r;
    if (IsEndOfTrack(bytes, event)) break;
    tracks.events.push_back(event);
  }
  if (chunkEnd > at) at = static_cast<std::size_t>(std::min<std::uint64_t>(chunkEnd, bytes.size()));
  tracks.nEndTime = std::max(tracks.nEndTime, event.nTime);
  return nullptr;
}

Refusal ReadTracks(const std::vector<BYTE>& bytes, int nTracks, SourceTracks& tracks) {
  std::size_t at = kSourceFirstTrack;
  for (int t = 0; t < nTracks; ++t) {
    SkipOtherChunks(bytes, at);
    if (const Refusal r = ReadTrack(bytes, t, at, tracks)) return r;
  }
  return nullptr;
}

// One sequence: by time, and on equal times by track (a stable sort keeps file order).
void MergeByTime(std::vector<SourceEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const SourceEvent& a, const SourceEvent& b) {
    if (a.nTime != b.nTime) return a.nTime < b.nTime;
    return a.nTrack < b.nTrack;
  });
}

// Appends a delta time: false when it is too long for a variable-length number.
bool AppendDelta(std::vector<BYTE>& image, std::uint64_t delta) {
  BYTE var[4];
  const int n = delta <= kMidiVarLenMax ? WriteVarLen(var, static_cast<DWORD>(delta)) : 0;
  image.insert(image.end(), var, var + n);
  return n != 0;
}

// The format-0 image of the merged events of `bytes`, with the source's division and the end of
// track at the latest end.
Refusal WriteImage(const std::vector<BYTE>& bytes, const SourceTracks& tracks, std::vector<BYTE>& image) {
  image = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, bytes[12], bytes[13], 'M', 'T', 'r', 'k', 0, 0, 0, 0};
  std::uint64_t nPrevTime = 0;
  for (const SourceEvent& e : tracks.events) {
    if (!AppendDelta(image, e.nTime - nPrevTime)) return kDeltaTooLong;
    nPrevTime = e.nTime;
    image.push_back(e.byStatus);
    image.insert(image.end(), bytes.begin() + static_cast<std::ptrdiff_t>(e.nData),
                 bytes.begin() + static_cast<std::ptrdiff_t>(e.nData + e.cbData));
  }
  if (!AppendDelta(image, tracks.nEndTime - nPrevTime)) return kDeltaTooLong;
  image.insert(image.end(), {kMeta, kEndOfTrackType, 0x00});
  const std::size_t nLength = image.size() - kMidiImageHeader;
  for (int i = 0; i < 4; ++i) image[18 + i] = static_cast<BYTE>(nLength >> (8 * (3 - i)));
  return nullptr;
}

}  // namespace

int WriteVarLen(BYTE* out, DWORD v) {
  int n = 1;
  if (v > kMidiVarLenMax) return 0;
  if (v >= 0x80) n = 2;
  if (v >= 0x4000) n = 3;
  if (v >= 0x200000) n = 4;
  for (int i = 0; i < n; ++i) {
    const int shift = 7 * (n - 1 - i);
    out[i] = static_cast<BYTE>((v >> shift) & 0x7F) | (i + 1 < n ? 0x80 : 0);
  }
  return n;
}

int ReadVarLen(const BYTE* in, std::size_t avail, DWORD& v) {
  v = 0;
  for (int i = 0; i < 4; ++i) {
    if (static_cast<std::size_t>(i) >= avail) return 0;
    v = v << 7 | (in[i] & 0x7F);
    if (!(in[i] & 0x80)) return i + 1;
  }
  return 0;
}

std::size_t ImageEventLength(const BYTE* p, std::size_t avail) {
  if (avail == 0) return 0;
  const BYTE status = p[0];
  std::size_t lead = 0;
  if (status == 0xF0 || status == 0xF7) {
    lead = 1;
  } else if (status == kMeta) {
    lead = 2;
  } else {
    const std::size_t n = (status >= 0xC0 && status <= 0xDF) ? 2 : 3;
    return n <= avail ? n : 0;
  }
  if (lead > avail) return 0;
  DWORD n = 0;
  const int k = ReadVarLen(p + lead, avail - lead, n);
  if (k == 0 || n > avail - lead - static_cast<std::size_t>(k)) return 0;
  return lead + static_cast<std::size_t>(k) + n;
}

cMidiFile::cMidiFile(const char* szPath) { Load(szPath); }

void cMidiFile::Refuse(const char* szReason) {
  FormatString(m_strRefusal, szReason, strFileName.c_str());
  WriteLogDebug("%s", m_strRefusal.c_str());
}

void cMidiFile::Load(const char* szPath) {
  lpImage.clear();
  m_strRefusal.clear();
  strFileName = szPath ? szPath : "";
  plat::UniqueFile file = plat::OpenFile(strFileName.c_str(), "rb");
  if (!file) {
    Refuse(kCannotOpen);
    return;
  }
  std::vector<BYTE> bytes;
  try {
    BYTE chunk[65536];
    for (;;) {
      const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
      bytes.insert(bytes.end(), chunk, chunk + n);
      if (n < sizeof chunk) break;
    }
  } catch (const std::bad_alloc&) {
    Refuse(kNoMemory);
    return;
  }
  if (std::ferror(file.get())) {
    Refuse(kCannotOpen);
    return;
  }
  file.reset();
  bytes.shrink_to_fit();  // exactly the file's size
  lpImage = CheckHeader(bytes);
}

std::vector<BYTE> cMidiFile::CheckHeader(const std::vector<BYTE>& bytes) {
  const std::size_t size = bytes.size();
  const BYTE* p = bytes.data();
  if (size < 4 || std::memcmp(p, "MThd", 4) != 0) {
    Refuse(kNotMidi4);
    return {};
  }
  if (size < 14 || p[4] != 0 || p[5] != 0 || p[6] != 0 || p[7] != 6) {
    Refuse(kNotMidi6);
    return {};
  }
  const int nFormat = Be16(p + 8);
  if (nFormat == 2) {
    Refuse(kFormat2);
    return {};
  }
  if (nFormat > 2) {
    Refuse(kFormatOther);
    return {};
  }
  if (size < kSourceFirstTrack + 4 || std::memcmp(p + kSourceFirstTrack, "MTrk", 4) != 0) {
    Refuse(kNotMidi4);
    return {};
  }
  return MergeTracks(bytes);
}

std::vector<BYTE> cMidiFile::MergeTracks(const std::vector<BYTE>& bytes) {
  if (bytes.size() < kSourceFirstTrack + 4) {
    Refuse(kTruncated);
    return {};
  }
  const int nTracks = Be16(bytes.data() + 10);
  if (nTracks == 0) {
    Refuse(kNoTracks);
    return {};
  }
  try {
    SourceTracks tracks;
    std::vector<BYTE> image;
    Refusal refusal = ReadTracks(bytes, nTracks, tracks);
    if (!refusal) {
      MergeByTime(tracks.events);
      refusal = WriteImage(bytes, tracks, image);
    }
    if (refusal) {
      Refuse(refusal);
      return {};
    }
    return image;
  } catch (const std::bad_alloc&) {
    Refuse(kNoMemory);
    return {};
  }
}
