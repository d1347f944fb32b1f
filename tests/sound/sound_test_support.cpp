/*
 * Builds MIDI and wave files byte by byte, writes them to a temporary folder and gives the sound
 * tests their common surroundings. The byte helpers check nothing, so a test can write bad values
 * on purpose. TempFolder hands out paths in the backslash form the game code is given, and
 * SoundTest puts both logs there. RequestWindow stands in for the main window: it runs a function
 * on another thread and handles the sound requests it sends on the test's own thread.
 */
#include "sound_test_support.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "base/logs.h"
#include "base/main_window.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "sound/sound_requests.h"

namespace soundtest {

namespace {

// MIDI files store numbers with the high byte first; the Le variants below serve the wave files.
void Put32Be(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16Be(Bytes& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void Put32Le(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16Le(Bytes& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

cProgressData* g_pLive = nullptr;
// Atomic, as it can be read apart from the dispatching. It is not reset between windows, so a test
// must send a handled request before it reads it.
std::atomic<plat::DWORD> g_dwHandlerThread{0};

plat::LRESULT ServeRequests(plat::HWND, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (msg) {
    case UM_PLAYSE:
      OnPlaySeRequest(wParam);
      break;
    case UM_PLAYBGM:
      OnPlayBgmRequest(wParam, lParam, *g_pLive, false);
      break;
    case UM_RESETBGM:
      ResetBgm();
      break;
    default:
      // Returns before the thread is noted, so messages other than the sound requests leave the
      // recorded thread alone.
      return 0;
  }
  g_dwHandlerThread = plat::GetCurrentThreadId();
  return 0;
}

// p points to the caller's function object, which has to outlive the thread; RunOnGameThread sees
// to that by waiting.
unsigned RunFunction(void* p) {
  (*static_cast<const std::function<void()>*>(p))();
  return 0;
}

}  // namespace

// Writes 7 bits per byte, high group first, with the top bit set on all but the last byte. 480
// gives 0x83 0x60, and 0 gives a single zero byte. Four bytes are the limit, so values from 1 <<
// 28 on lose their upper bits.
Bytes VarLen(std::uint32_t v) {
  Bytes out;
  int n = 1;
  while (n < 4 && (v >> (7 * n)) != 0) ++n;
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>((v >> (7 * i) & 0x7F) | (i ? 0x80 : 0)));
  return out;
}

// The bytes must be a complete event with its status byte, since running status is not used here.
// Returning the track allows calls to be chained.
MidiTrack& MidiTrack::Event(std::uint32_t delta, const Bytes& bytes) {
  Append(data_, VarLen(delta));
  Append(data_, bytes);
  return *this;
}

// An end is not added by MidiFileBytes, so a track without this call has none.
MidiTrack& MidiTrack::End(std::uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }

// Adds no delta time, which allows tracks that Event cannot produce.
MidiTrack& MidiTrack::Raw(const Bytes& bytes) {
  Append(data_, bytes);
  return *this;
}

// The channel is merged into the status byte and must be 0 to 15.
Bytes NoteOn(int key, int channel, int velocity) {
  return {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)};
}

// The tempo has three bytes; bits above the 24th are dropped.
Bytes Tempo(std::uint32_t us) {
  return {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
          static_cast<std::uint8_t>(us)};
}

Bytes Meta(int type, const Bytes& data) {
  Bytes b = {0xFF, static_cast<std::uint8_t>(type)};
  Append(b, VarLen(static_cast<std::uint32_t>(data.size())));
  Append(b, data);
  return b;
}

// The length counts the data alone, without F0. A closing F7 is written only if the caller
// includes it.
Bytes SysEx(const Bytes& data) {
  Bytes b = {0xF0};
  Append(b, VarLen(static_cast<std::uint32_t>(data.size())));
  Append(b, data);
  return b;
}

Bytes MidiFileBytes(int format, int division, const std::vector<MidiTrack>& tracks) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  Put16Be(b, format);
  Put16Be(b, static_cast<int>(tracks.size()));
  Put16Be(b, division);
  for (const MidiTrack& t : tracks) {
    Append(b, {'M', 'T', 'r', 'k'});
    Put32Be(b, static_cast<std::uint32_t>(t.Data().size()));
    Append(b, t.Data());
  }
  return b;
}

Bytes WaveFileBytes(int formatTag, int channels, int rate, int bits, const Bytes& samples) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size counts "WAVE", both chunk headers, the format data, the samples and the pad byte
  // of an odd length. 10 samples of 8 bits give 46.
  Put32Le(b, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + samples.size() + (samples.size() & 1)));
  Append(b, {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32Le(b, 16);
  const int align = channels * bits / 8;
  Put16Le(b, formatTag);
  Put16Le(b, channels);
  Put32Le(b, static_cast<std::uint32_t>(rate));
  Put32Le(b, static_cast<std::uint32_t>(rate * align));
  Put16Le(b, align);
  Put16Le(b, bits);
  Append(b, {'d', 'a', 't', 'a'});
  // The chunk states the length without the pad byte that follows it.
  Put32Le(b, static_cast<std::uint32_t>(samples.size()));
  Append(b, samples);
  if (samples.size() & 1) b.push_back(0);
  return b;
}

Bytes Pcm16(const std::vector<int>& samples) {
  Bytes b;
  // Negative samples come out in two's complement: -2 becomes FE FF.
  for (int s : samples) Put16Le(b, s);
  return b;
}

TempFolder::TempFolder() {
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
  char pattern[] = "/tmp/qm-sound-XXXXXX";
  // If no folder can be made, path_ stays empty and SetUp stops the test there.
  if (::mkdtemp(pattern)) path_ = std::filesystem::canonical(pattern).string();
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Program(const std::string& name) const {
  std::string p = Os(name);
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = Os(name);
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary and closes at the end of the statement, so the bytes are written out
  // before the path is returned.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return Program(name);
}

std::string TempFolder::Write(const std::string& name, const Bytes& bytes) const {
  return Write(name, std::string(bytes.begin(), bytes.end()));
}

std::string ReadAll(const std::string& osPath) {
  std::ifstream in(osPath, std::ios::binary);
  // A file that cannot be opened gives an empty string, so a missing log reads like an empty one.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void SoundTest::SetUp() {
  ASSERT_FALSE(temp.Path().empty());
  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  SetDebugLog(1, temp.Program("ZI_Radi.txt").c_str());
  scopedBoxes_.emplace(boxes);
}

void SoundTest::TearDown() {
  scopedBoxes_.reset();
  SetDebugLog(0, "");
}

RequestWindow::RequestWindow(cProgressData& live) : hWnd_(plat::CreateWindowHandle(ServeRequests)) {
  // The data are set before the window is published in g_hWnd, so a request finds both. The
  // destructor goes the other way round and withdraws the window first.
  g_pLive = &live;
  g_hWnd = hWnd_;
}

RequestWindow::~RequestWindow() {
  g_hWnd = plat::NULL_HWND;
  plat::DestroyWindow(hWnd_);
  g_pLive = nullptr;
}

void RequestWindow::RunOnGameThread(const std::function<void()>& fn) {
  plat::DWORD id = 0;
  const plat::ThreadHandle h = plat::BeginThread(RunFunction, const_cast<std::function<void()>*>(&fn), &id);
  ASSERT_TRUE(h);
  // Handles messages while the thread runs, instead of blocking until it ends, so a function that
  // waits for its request to be handled can finish.
  while (!plat::WaitForThread(h, 0)) {
    plat::MSG m;
    while (plat::PeekMessage(&m, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
    plat::Sleep(1);
  }
  // Requests posted after the last round of the loop and before the thread ended are still in the
  // queue and are handled here.
  plat::MSG m;
  while (plat::PeekMessage(&m, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
}

plat::DWORD RequestWindow::LastHandlerThread() const { return g_dwHandlerThread.load(); }

}  // namespace soundtest
