// Shared by the sound tests: MIDI and WAVE files built in code, a temporary folder with the report
// and the trace log in it, and a main window on the test thread that serves the sound requests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "base/message_box.h"
#include "platform/core/win_types.h"

class cProgressData;

namespace soundtest {

using Bytes = std::vector<std::uint8_t>;

// u8"..." stays UTF-8 whatever the execution character set.
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

Bytes VarLen(std::uint32_t v);

// Events of a MIDI track, each a delta and the bytes as the file stores them.
class MidiTrack {
 public:
  MidiTrack& Event(std::uint32_t delta, const Bytes& bytes);
  // The end-of-track event.
  MidiTrack& End(std::uint32_t delta = 0);
  // Bytes as they stand (running status, damage).
  MidiTrack& Raw(const Bytes& bytes);
  const Bytes& Data() const { return data_; }

 private:
  Bytes data_;
};

Bytes NoteOn(int key, int channel = 0, int velocity = 100);
Bytes Tempo(std::uint32_t microseconds);
Bytes Meta(int type, const Bytes& data);
Bytes SysEx(const Bytes& data);
// "MThd" (length 6, format, track count, division) and each track as an "MTrk" chunk.
Bytes MidiFileBytes(int format, int division, const std::vector<MidiTrack>& tracks);
// A RIFF WAVE file with a "fmt " chunk of 16 bytes and a "data" chunk.
Bytes WaveFileBytes(int formatTag, int channels, int rate, int bits, const Bytes& samples);
// 16-bit little-endian samples.
Bytes Pcm16(const std::vector<int>& samples);

// A folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string Os(const std::string& name) const { return path_ + "/" + name; }
  // The program path (backslashes) of a file in the folder.
  std::string Program(const std::string& name) const;
  // Writes the file (creating folders on the way); its program path.
  std::string Write(const std::string& name, const Bytes& bytes) const;
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string ReadAll(const std::string& osPath);

// A temporary folder with the report and the trace log (switched on) in it, and boxes recorded.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string ReportText() const { return ReadAll(temp.Os("Report_Game.txt")); }
  std::string TraceText() const { return ReadAll(temp.Os("ZI_Radi.txt")); }

  TempFolder temp;
  cRecordingBoxService boxes;

 private:
  std::optional<cScopedBoxService> scopedBoxes_;
};

// The main window on the test thread: UM_PLAYSE, UM_PLAYBGM (with `live` as the live progress
// record) and UM_RESETBGM go to the sound handlers; g_hWnd names it while it exists.
class RequestWindow {
 public:
  explicit RequestWindow(cProgressData& live);
  ~RequestWindow();
  RequestWindow(const RequestWindow&) = delete;
  RequestWindow& operator=(const RequestWindow&) = delete;
  plat::HWND Handle() const { return hWnd_; }
  // Runs fn on a thread of its own while this thread serves the window, until fn has returned.
  void RunOnGameThread(const std::function<void()>& fn);
  // The thread that handled the last request.
  plat::DWORD LastHandlerThread() const;

 private:
  plat::HWND hWnd_;
};

}  // namespace soundtest
