// Standard MIDI Files (format 0 or 1), read whole and rebuilt as a format-0 image with one track in
// which the events of every source track are merged in time order, each with its status byte.
//
// The image: "MThd", 6, format 0, 1 track, the source's division (bytes 12..13), "MTrk", the
// big-endian length of the track data (bytes 18..21), then from byte 22 the events: a
// variable-length delta, the status and its data (0xC0..0xDF one data byte; 0xF0 / 0xF7 a
// variable-length length and the data; 0xFF the type, a variable-length length and the data; any
// other status two data bytes). The last event is the end of track 0xFF 0x2F 0x00 at the latest
// end time of all tracks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/core/win_types.h"

inline constexpr std::size_t kMidiImageHeader = 22;  // offset of the first event of an image
inline constexpr plat::DWORD kMidiVarLenMax = 0x0FFFFFFF;

// Writes v as a variable-length quantity into out (4 bytes): the bytes written, 0 when v is above
// kMidiVarLenMax.
int WriteVarLen(plat::BYTE* out, plat::DWORD v);
// Reads a variable-length quantity from the `avail` bytes at in: the bytes read (1..4), 0 when the
// bytes run out or a fourth byte still has the high bit.
int ReadVarLen(const plat::BYTE* in, std::size_t avail, plat::DWORD& v);
// Bytes of the event (status and data, without its delta) at p among `avail` bytes of an image,
// 0 when it does not fit.
std::size_t ImageEventLength(const plat::BYTE* p, std::size_t avail);

class cMidiFile {
 public:
  // Loads at once.
  explicit cMidiFile(const char* szPath);
  virtual ~cMidiFile() = default;
  cMidiFile(const cMidiFile&) = delete;
  cMidiFile& operator=(const cMidiFile&) = delete;

  // Reads the file and rebuilds it; lpImage stays empty when the file is not accepted (the reason
  // goes to the report and the trace log).
  void Load(const char* szPath);
  // The merged image of a file's bytes, or an empty one (with the reason logged).
  std::vector<plat::BYTE> CheckHeader(const std::vector<plat::BYTE>& bytes);
  // The same after the header checks; empty when the tracks are damaged.
  std::vector<plat::BYTE> MergeTracks(const std::vector<plat::BYTE>& bytes);

  bool HasImage() const { return !lpImage.empty(); }
  // The log line of the last refusal (empty when the file was accepted).
  const std::string& RefusalText() const { return m_strRefusal; }

  std::vector<plat::BYTE> lpImage;  // the merged image; empty when the file was not accepted
  std::string strFileName;

 private:
  void Refuse(const char* szReason);

  std::string m_strRefusal;
};
