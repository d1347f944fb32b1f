/*
 * Runs a stage without a window for a number of play frames and prints one JSON line per frame,
 * then a result line. InspectPlay parses the arguments, reads the optional input script and hands
 * both to RunPlay, which loads the project, the stage and the display before it steps the driver.
 * JSON goes to stdout and reasons go to stderr. Bad arguments or input give exit code 2, and a
 * failed load or picture write gives 1. A finished run gives 0, whether the stage was cleared or
 * not.
 */
#include "inspect_play.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "data/progress_data.h"
#include "inspect_display.h"
#include "inspect_media.h"
#include "platform/text/sjis.h"
#include "stage/headless_driver.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kDefaultFrames = 3600;
// Frames a run may spend outside play (set-up, fades) before it counts as stuck.
constexpr int kMaxExtraSteps = 100000;

struct PlayArgs {
  std::string strProject;
  std::string strStage;
  std::string strInput;
  int nFrames = kDefaultFrames;
  unsigned nSeed = 0;
  // Null when --display was not given; ParseArgs needs the difference to refuse --ppm, and RunPlay
  // then picks a mode itself.
  const cDisplayMode* pDisplay = nullptr;
  std::string strPpmPrefix;
  std::vector<int> PpmFrames;
};

// Returns the exit code, so that a caller can print the reason and leave in one statement.
int BadArguments(const char* szWhy) {
  std::fprintf(stderr,
               "qm-inspect play: %s\n"
               "usage: qm-inspect play PROJECT-FOLDER STAGE-FILE [--frames N] [--input FILE] [--seed S]\n"
               "       [--display MODE [--ppm PREFIX --ppm-frames N,N...]]\n",
               szWhy);
  return 2;
}

// A decimal number in [nMin, nMax].
bool ParseDecimal(const char* sz, unsigned long long nMin, unsigned long long nMax, unsigned long long& nOut) {
  // Only digits are accepted, so an empty text, "-1", "+5" and " 5" are all refused. nOut is
  // written on success only.
  if (!*sz) return false;
  unsigned long long n = 0;
  for (const char* p = sz; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, which keeps n at or below nMax before the next multiplication; a
    // very long number is refused early and cannot wrap round into the range.
    if (n > nMax) return false;
  }
  if (n < nMin) return false;
  nOut = n;
  return true;
}

// "N,N,..." of play-frame numbers.
bool ParseFrameList(const std::string& strList, std::vector<int>& frames) {
  std::size_t nStart = 0;
  // The end position itself still counts as a start, so "10," yields an empty last part and is
  // refused, as is an empty list. For "10" the next start is 3, past the size of 2, and the loop
  // ends.
  while (nStart <= strList.size()) {
    // Without a further comma find gives npos, which min cuts down to the end of the text.
    const std::size_t nComma = std::min(strList.find(',', nStart), strList.size());
    unsigned long long n = 0;
    if (!ParseDecimal(strList.substr(nStart, nComma - nStart).c_str(), 1, 1000000000ull, n)) return false;
    frames.push_back(static_cast<int>(n));
    nStart = nComma + 1;
  }
  return true;
}

bool IsPpmFrame(const PlayArgs& args, int nFrame) {
  return std::find(args.PpmFrames.begin(), args.PpmFrames.end(), nFrame) != args.PpmFrames.end();
}

// 0 when the arguments are whole, else the exit code (the reason printed).
int ParseArgs(int argc, char** argv, PlayArgs& args) {
  std::vector<std::string> positional;
  // Starts at 2, behind the program name and the subcommand.
  for (int i = 2; i < argc; ++i) {
    const std::string strArg = argv[i];
    // Only a leading "--" marks an option; "-x" counts as a positional argument.
    if (strArg.rfind("--", 0) != 0) {
      positional.push_back(strArg);
      continue;
    }
    // Every option takes a value, so the next argument is consumed whatever it looks like, even
    // when it starts with "--".
    if (i + 1 >= argc) return BadArguments(("a value is missing after " + strArg).c_str());
    const char* szValue = argv[++i];
    unsigned long long n = 0;
    if (strArg == "--frames") {
      if (!ParseDecimal(szValue, 1, 1000000000ull, n))
        return BadArguments("--frames takes a number from 1 to 1000000000");
      args.nFrames = static_cast<int>(n);
    } else if (strArg == "--seed") {
      if (!ParseDecimal(szValue, 0, 0xFFFFFFFFull, n))
        return BadArguments("--seed takes a number from 0 to 4294967295");
      args.nSeed = static_cast<unsigned>(n);
    } else if (strArg == "--input") {
      args.strInput = szValue;
    } else if (strArg == "--display") {
      args.pDisplay = FindDisplayMode(szValue);
      if (!args.pDisplay) return BadArguments((std::string("--display takes one of ") + DisplayModeNames()).c_str());
    } else if (strArg == "--ppm") {
      args.strPpmPrefix = szValue;
    } else if (strArg == "--ppm-frames") {
      if (!ParseFrameList(szValue, args.PpmFrames))
        return BadArguments("--ppm-frames takes play-frame numbers from 1 to 1000000000, comma-separated");
    } else {
      return BadArguments(("unknown option " + strArg).c_str());
    }
  }
  if (positional.size() != 2) return BadArguments("a project folder and a stage file are needed");
  // Giving either picture option requires all three of prefix, frame list and display mode;
  // --display alone is fine. An empty prefix counts as not given.
  if ((!args.strPpmPrefix.empty() || !args.PpmFrames.empty()) &&
      (!args.pDisplay || args.strPpmPrefix.empty() || args.PpmFrames.empty()))
    return BadArguments("--ppm and --ppm-frames go together, with --display");
  args.strProject = positional[0];
  args.strStage = positional[1];
  return 0;
}

// 0, or the exit code (the reason printed).
int ReadInput(const PlayArgs& args, std::vector<cInputWords>& words) {
  // No input file leaves the script empty, which is not an error.
  if (args.strInput.empty()) return 0;
  const char* szPath = args.strInput.c_str();
  std::string strRefusal = NonFileRefusal(szPath);
  std::ifstream in(args.strInput, std::ios::binary);
  if (strRefusal.empty() && !in) strRefusal = "cannot be read";
  if (!strRefusal.empty()) {
    std::fprintf(stderr, "qm-inspect play: %s: %s\n", szPath, strRefusal.c_str());
    return 2;
  }
  // Read in binary mode, so the parser gets the line ends as they are in the file.
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  int nBadLine = 0;
  if (!ParseInputScript(text, words, nBadLine, static_cast<std::size_t>(args.nFrames))) {
    std::fprintf(stderr, "qm-inspect play: %s: line %d is not \"FRAMES WORD0 WORD1\" in hexadecimal\n", szPath,
                 nBadLine);
    return 2;
  }
  return 0;
}

// JSON has no NaN or infinity, so these become quoted strings. Seventeen significant digits are
// enough to get the same double back, which lets two runs be compared exactly: 0.1 prints as
// 0.10000000000000001.
std::string Number(double d) {
  if (std::isnan(d)) return "\"NaN\"";
  if (std::isinf(d)) return d > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char sz[40];
  std::snprintf(sz, sizeof sz, "%.17g", d);
  return sz;
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char sz[8];
      std::snprintf(sz, sizeof sz, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += sz;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Needs at least one hash in the driver, as it takes the last; RunPlay calls it only after a step
// that advanced the play frames.
void PrintFrame(const cHeadlessDriver& driver) {
  const cStageScene& scene = driver.Scene();
  const cPlayer* pPlayer = Player0();
  const cPlayer none;
  // When there is no player 0, the values of a default-made player are printed, so the line keeps
  // the same members.
  const cPlayer& player = pPlayer ? *pPlayer : none;
  std::printf(
      "{\"frame\": %d, \"state\": %d, \"hash\": \"%s\", \"player\": {\"x\": %s, \"y\": %s, \"vx\": %s, \"vy\": %s, "
      "\"hp\": %d, \"sp\": %d}, \"time\": %d, \"score\": %d, \"scroll\": {\"x\": %s, \"y\": %s}}\n",
      driver.PlayFrames(), scene.m_nState, HashText(driver.Hashes().back()).c_str(), Number(player.m_dX).c_str(),
      Number(player.m_dY).c_str(), Number(player.m_dVX).c_str(), Number(player.m_dVY).c_str(), player.m_nHP,
      player.m_nSP, scene.m_nTimeLimit, g_LiveProgress.m_nScore, Number(scene.m_AxisX.m_dPos).c_str(),
      Number(scene.m_AxisY.m_dPos).c_str());
}

const char* ResultName(ePlayOutcome nOutcome) {
  switch (nOutcome) {
    case ePlayOutcome::Clear:
      return "clear";
    case ePlayOutcome::Death:
      return "death";
    case ePlayOutcome::TimeUp:
      return "time up";
    case ePlayOutcome::None:
      break;
  }
  // An undecided run gets "frames", both when it used up its frames and when it ended early;
  // stderr tells the two apart.
  return "frames";
}

// The stage file as given when it exists there, else inside the project folder; absolute, as the
// project folder becomes the current folder.
std::string StagePath(const PlayArgs& args) {
  // The error code overloads keep a failed file query from throwing. An absolute path that does
  // not exist is left alone, and the load reports it.
  std::error_code ec;
  std::filesystem::path path(args.strStage);
  if (!std::filesystem::exists(path, ec) && path.is_relative()) path = std::filesystem::path(args.strProject) / path;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path.string() : absolute.string();
}

// Why a run ended before its frames: the close request, the boxes shown, the last trace line.
void ReportEarlyEnd(const cHeadlessDriver& driver) {
  // A decided outcome is a regular end, so nothing is reported.
  if (driver.Outcome() != ePlayOutcome::None) return;
  std::fprintf(stderr, "qm-inspect play: the run ended after %d frames (%d in play)%s\n", driver.Steps(),
               driver.PlayFrames(), driver.CloseRequested() ? ": the stage asked to close" : "");
  for (const cRecordingBoxService::Box& box : driver.Boxes()) {
    std::fprintf(stderr, "qm-inspect play: box: %s\n", plat::SjisToUtf8Lossy(box.strText).c_str());
  }
  if (!driver.TraceLines().empty()) {
    std::fprintf(stderr, "qm-inspect play: last trace line: %s\n",
                 plat::SjisToUtf8Lossy(driver.TraceLines().back()).c_str());
  }
}

// The run itself; the display is opened after the project is loaded and closed by the caller once
// the driver and its scene are gone.
int RunPlay(const PlayArgs& args, std::vector<cInputWords> words) {
  // Must come before LoadProject, since a relative path would afterwards be resolved against the
  // project folder.
  const std::string strStage = StagePath(args);
  cHeadlessDriver driver(args.nSeed);
  std::string strError;
  // Without --display the run still has a display (Direct3D, 32 bits): the stage's pictures are
  // loaded into surfaces as they are in the player.
  const cDisplayMode* pDisplay = args.pDisplay ? args.pDisplay : FindDisplayMode("d3d32");
  // The order counts: each step runs only if the one before succeeded, so strError holds the
  // reason of the first failure.
  if (!driver.LoadProject(args.strProject, strError) || !driver.LoadStageFile(strStage, strError) ||
      !pDisplay || !OpenInspectDisplay(*pDisplay, strError)) {
    std::fprintf(stderr, "qm-inspect play: %s\n", strError.c_str());
    return 1;
  }
  driver.SetScript(std::move(words));
  driver.Start(eDriverMode::EditorTest);
  // With the default of 3600 frames the run stops after 103600 steps at the latest, even if play
  // never begins.
  const long long nMaxSteps = static_cast<long long>(args.nFrames) + kMaxExtraSteps;
  while (driver.PlayFrames() < args.nFrames && !driver.CloseRequested() && driver.Steps() < nMaxSteps) {
    const int nBefore = driver.PlayFrames();
    driver.Step();
    // A step outside play leaves the play-frame count as it was; it prints nothing and counts only
    // towards the step limit.
    if (driver.PlayFrames() == nBefore) continue;
    PrintFrame(driver);
    if (IsPpmFrame(args, driver.PlayFrames())) {
      // The prefix is used as it stands, so "out/f" and frame 60 give "out/f60.ppm"; a folder in
      // it needs its own slash.
      const std::string strPath = args.strPpmPrefix + std::to_string(driver.PlayFrames()) + ".ppm";
      if (!WriteBackBufferPpm(strPath, strError)) {
        std::fprintf(stderr, "qm-inspect play: %s\n", strError.c_str());
        return 1;
      }
    }
    // Tested after printing, so the frame that decided the outcome still has its line and its
    // picture.
    if (driver.Outcome() != ePlayOutcome::None) break;
  }
  // Also reached after a clear, death or time up before the last frame; ReportEarlyEnd stays
  // silent for those.
  if (driver.CloseRequested() || driver.PlayFrames() < args.nFrames) ReportEarlyEnd(driver);
  std::printf("{\"result\": \"%s\", \"frames\": %d, \"cause\": %s}\n", ResultName(driver.Outcome()),
              driver.PlayFrames(), Quoted(driver.OutcomeCause()).c_str());
  return 0;
}

}  // namespace

int InspectPlay(int argc, char** argv) {
  PlayArgs args;
  if (const int nExit = ParseArgs(argc, argv, args); nExit != 0) return nExit;
  std::vector<cInputWords> words;
  if (const int nExit = ReadInput(args, words); nExit != 0) return nExit;
  const int nExit = RunPlay(args, std::move(words));
  // Runs after a failed RunPlay too. The driver is local to RunPlay and so is destroyed by now;
  // closing the display inside that function would come too early.
  CloseInspectDisplay();
  return nExit;
}
