/*
 * Prints what the player's MIDI and WAVE readers make of a file, as JSON lines. InspectMedia
 * refuses folders and special files, converts the command-line path to a program path and picks
 * one of the two describing functions. These collect their text in a string, which reaches stdout
 * only after success; a refusal goes to stderr with exit code 1.
 */
#include "inspect_media.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include "platform/fs/files.h"
#include "platform/text/sjis.h"
#include "sha256.h"
#include "sound/midi_file.h"
#include "sound/wave_file.h"

namespace {

// Two lower-case digits per byte, high half first: 0x9F gives "9f".
std::string Hex(const plat::BYTE* p, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 0xF];
  }
  return s;
}

}  // namespace

bool DescribeMidi(const char* szPath, std::string& strOut, std::string& strError) {
  strOut.clear();
  const cMidiFile file(szPath);
  if (!file.HasImage()) {
    strError = plat::SjisToUtf8Lossy(file.RefusalText());
    return false;
  }
  const std::vector<plat::BYTE>& image = file.lpImage;
  unsigned long long nTick = 0;
  // Each round reads a delta time of k bytes and an event of n bytes, then steps over both. A
  // delta that cannot be read (k is 0) makes n 0 and ends the loop, so the position moves forward
  // in every round that goes on.
  for (std::size_t at = kMidiImageHeader; at < image.size();) {
    plat::DWORD delta = 0;
    const int k = ReadVarLen(image.data() + at, image.size() - at, delta);
    const std::size_t n = k == 0 ? 0 : ImageEventLength(image.data() + at + k, image.size() - at - k);
    if (n == 0) break;  // the reader writes whole events only
    // The deltas add up to absolute time: 0, 96, 96 are printed as ticks 0, 96, 192.
    nTick += delta;
    char szTick[32];
    std::snprintf(szTick, sizeof szTick, "%llu", nTick);
    strOut += std::string("{\"tick\": ") + szTick + ", \"bytes\": \"" + Hex(image.data() + at + k, n) + "\"}\n";
    at += static_cast<std::size_t>(k) + n;
  }
  // The division is stored high byte first in the header: 0x01 0xE0 gives 480.
  strOut += "{\"division\": " + std::to_string(image[12] << 8 | image[13]) + "}\n";
  return true;
}

bool DescribeWave(const char* szPath, std::string& strOut, std::string& strError) {
  strOut.clear();
  WAVEDATA wave;
  if (!LoadWaveFile(szPath, wave)) {
    strError = "not a PCM WAVE file the player reads";
    return false;
  }
  const plat::WAVEFORMATEX& f = wave.wfx;
  // A block size of 0 falls back to channels times bits: 2 channels of 16 bits make 4 bytes a
  // frame. If that is 0 too, the frame count is 0 instead of a division by zero.
  unsigned nFrameBytes = f.nBlockAlign != 0 ? f.nBlockAlign : f.nChannels * f.wBitsPerSample / 8u;
  const std::size_t nFrames = nFrameBytes != 0 ? wave.samples.size() / nFrameBytes : 0;
  char szLine[256];
  std::snprintf(szLine, sizeof szLine,
                "{\"format\": %u, \"channels\": %u, \"rate\": %u, \"bits\": %u, \"frames\": %zu, \"sha256\": \"",
                static_cast<unsigned>(f.wFormatTag), static_cast<unsigned>(f.nChannels),
                static_cast<unsigned>(f.nSamplesPerSec), static_cast<unsigned>(f.wBitsPerSample), nFrames);
  // The hash covers all sample bytes, also a last incomplete frame that the frame count leaves
  // out.
  strOut = szLine + Sha256Hex(wave.samples.data(), wave.samples.size()) + "\"}\n";
  return true;
}

std::string NonFileRefusal(const char* szOsPath) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(szOsPath, ec);
  // A missing path or a failed status query gives no refusal here; the later open has to report
  // it.
  if (ec || !std::filesystem::exists(st) || std::filesystem::is_regular_file(st)) return {};
  return std::filesystem::is_directory(st) ? "is a folder" : "is not a regular file";
}

int InspectMedia(const std::string& strCommand, const char* szOsPath) {
  if (const std::string strRefusal = NonFileRefusal(szOsPath); !strRefusal.empty()) {
    std::fprintf(stderr, "qm-inspect: %s: %s\n", szOsPath, strRefusal.c_str());
    return 1;
  }
  const std::optional<std::string> path = plat::FromOsPath(szOsPath);
  if (!path) {
    std::fprintf(stderr, "qm-inspect: %s: the path cannot be used\n", szOsPath);
    return 1;
  }
  std::string strOut;
  std::string strError;
  // Any command other than "midi" is read as a wave, so the caller must pass one of the two names.
  const bool bOk = strCommand == "midi" ? DescribeMidi(path->c_str(), strOut, strError)
                                        : DescribeWave(path->c_str(), strOut, strError);
  if (!bOk) {
    std::fprintf(stderr, "qm-inspect: %s: %s\n", szOsPath, strError.c_str());
    return 1;
  }
  std::fputs(strOut.c_str(), stdout);
  return 0;
}
