/*
 * Checks the report, the trace log, the message boxes and the system report by their return
 * values, the text left on disk and the boxes recorded. Tests on the fixture begin with an empty
 * report, tracing off and an IDOK-style recorder in place, so a test that needs the trace calls
 * TraceOn first. System report tests either feed fixed facts and compare the exact text, or query
 * the running machine and check what holds on any host, such as prefixes and ranges.
 */
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/logs.h"
#include "base/message_box.h"
#include "base/system_report.h"
#include "log_test_fixture.h"

namespace {

using logtest::SplitLines;
using Logs = logtest::LogFixture;
using Lines = std::vector<std::string>;

// The "%d" inside the argument has to come out as it went in, giving "5-x%dy", since arguments are
// not formatted a second time. The 6000 byte text comes back as its first 5119 bytes, and the
// earlier content of the string is replaced both times.
TEST(FormatString, FormatsAndCutsAtItsLimit) {
  std::string out = "old";
  FormatString(out, "%d-%s", 5, "x%dy");
  EXPECT_EQ(out, "5-x%dy");
  const std::string longText(6000, 'a');
  FormatString(out, "%s", longText.c_str());
  EXPECT_EQ(out, std::string(5119, 'a'));
}

TEST_F(Logs, SetLogFileStartsFreshAndLinesAppend) {
  // SetUp has already selected this file; the planted line shows that selecting it again empties
  // it.
  temp.WriteFile("Report_Game.txt", "old content\n");
  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  EXPECT_EQ(ReportText(), "");
  EXPECT_EQ(WriteLog("App : ver %s", "544"), 1);
  EXPECT_EQ(WriteLog("second %d%%", 50), 1);
  EXPECT_EQ(ReportText(), "App : ver 544\nsecond 50%\n");
}

TEST_F(Logs, UncreatableReportIsRefusedAndTheOldOneKept) {
  // The folder "missing" does not exist, so the file cannot be created. The return of 0 must leave
  // the report chosen in SetUp in use, which the next line written proves.
  EXPECT_EQ(SetLogFile(temp.Program("missing\\Report_Game.txt").c_str()), 0);
  EXPECT_EQ(WriteLog("still here"), 1);
  EXPECT_EQ(ReportLines(), Lines{"still here"});
}

TEST_F(Logs, ReportThatIsGoneIsNotRecreated) {
  // Writers report 0 when the file has been deleted during the run, and must not bring it back
  // with a partial content.
  std::filesystem::remove(temp.Os("Report_Game.txt"));
  EXPECT_EQ(WriteLog("lost"), 0);
  EXPECT_EQ(WriteLogDebug("lost"), 0);
  EXPECT_EQ(WriteLogText("lost"), 0);
  EXPECT_FALSE(logtest::FileExists(temp.Os("Report_Game.txt")));
}

TEST_F(Logs, PerCentSignsFromDataPassUnchanged) {
  TraceOn();
  // If any stage used the finished text as a format again, these signs would ask for arguments
  // that are not there. The same bytes are therefore expected in the report, the trace and the
  // box.
  const char* fileName = "stage%d%s%%.stg4";
  EXPECT_EQ(WriteLogBox("%s", fileName), 1);
  EXPECT_EQ(ReportLines(), Lines{fileName});
  EXPECT_EQ(SplitLines(TraceText()), Lines{fileName});
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].strText, fileName);
  EXPECT_EQ(shown[0].strCaption, "エラー");
  EXPECT_EQ(shown[0].nType, MB_OK);
}

TEST_F(Logs, FormattedTextsAreCutAt1023Bytes) {
  struct Case {
    const char* name;
    // The functions under test take variable arguments, so lambdas without captures wrap them into
    // one plain pointer type.
    void (*write)(const char*);
    bool bReport;  // the text goes to the report and the trace log
    bool bBox;
  };
  const Case cases[] = {
      {"WriteLogDebug", [](const char* t) { WriteLogDebug("%s", t); }, true, false},
      {"WriteLogBox", [](const char* t) { WriteLogBox("%s", t); }, true, true},
      {"ErrorBoxF", [](const char* t) { ErrorBoxF("%s", t); }, false, true},
      {"DebugErrorBoxF", [](const char* t) { DebugErrorBoxF("%s", t); }, false, true},
  };
  const std::string longText(3000, 'b');
  const std::string cut(1023, 'b');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    // Each case needs an empty trace: the old file is deleted, and the report is reset just above.
    // Otherwise the line from WriteLogDebug would still be there for the cases that expect none.
    std::filesystem::remove(temp.Os("ZI_Radi.txt"));
    TraceOn();
    // A recorder per case keeps the box counts apart. It is declared before the scope that refers
    // to it, so the scope ends first.
    cRecordingBoxService fresh;
    cScopedBoxService scoped(fresh);
    c.write(longText.c_str());
    // The 3000 byte text is cut to 1023 wherever it goes. The two error box functions write no
    // line to either log.
    EXPECT_EQ(ReportLines(), c.bReport ? Lines{cut} : Lines{});
    EXPECT_EQ(SplitLines(TraceText()), c.bReport ? Lines{cut} : Lines{});
    const auto shown = fresh.Boxes();
    ASSERT_EQ(shown.size(), c.bBox ? 1u : 0u);
    if (c.bBox) {
      EXPECT_EQ(shown[0].strText, cut);
    }
  }
}

TEST_F(Logs, WriteLogBoxWithoutReportDoesNothing) {
  TraceOn();
  // Tracing stays on here, so the missing trace file shows that a failed report write stops
  // WriteLogBox before both the trace and the box.
  std::filesystem::remove(temp.Os("Report_Game.txt"));
  EXPECT_EQ(WriteLogBox("fault %d", 1), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(TraceExists());
}

TEST_F(Logs, TraceOffWritesNothingButStillCloses) {
  DebugLog("a");
  SoundDebugLog("b");
  DebugLogF("%s", "c");
  // The close request does not depend on the trace flag: no line is written, yet WM_CLOSE is
  // posted to the window.
  DebugLogFClose(hWnd, "%s", "d");
  EXPECT_EQ(DebugErrorBoxF("%s", "e"), 0);
  EXPECT_EQ(WriteLogDebug("report only"), 1);
  EXPECT_FALSE(TraceExists());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(ReportLines(), Lines{"report only"});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

TEST_F(Logs, TraceFirstWriteTruncatesLaterOnesAppend) {
  // Content from before must vanish with the first traced line, while the next three append. The
  // box function at the end returns IDOK but adds no line, so four lines remain.
  temp.WriteFile("ZI_Radi.txt", "from an earlier run\n");
  TraceOn();
  DebugLog("In SetStage");
  SoundDebugLog("sound");
  DebugLogF("Dead %d", 1);
  DebugLogFClose(hWnd, "%s %d%%", "close", 100);
  EXPECT_EQ(DebugErrorBoxF("debug %d", 2), IDOK);
  EXPECT_EQ(SplitLines(TraceText()), (Lines{"In SetStage", "sound", "Dead 1", "close 100%"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].strText, "debug 2");
}

TEST_F(Logs, TraceFileThatCannotOpenLosesLinesOnly) {
  // A trace path that cannot be opened must not affect the report: WriteLogDebug still returns 1
  // and its line is kept.
  SetDebugLog(1, temp.Program("missing\\ZI_Radi.txt").c_str());
  DebugLog("lost");
  DebugLog("lost again");
  EXPECT_EQ(WriteLogDebug("kept"), 1);
  EXPECT_EQ(ReportLines(), Lines{"kept"});
}

TEST_F(Logs, LinesOfSeveralThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) WriteLog("thread %d line %d of a longer text", t, i);
    });
  for (std::thread& th : threads) th.join();
  const Lines lines = ReportLines();
  // 4 threads times 200 lines must give exactly 800 lines, so none may be lost or merged with
  // another.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  // Threads may interleave freely, but the lines of one thread must keep their order. Each entry
  // holds the number expected next from that thread; if thread 2 has written 0 and 1, its next
  // line must carry 2.
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d of a longer text", &t, &i), 2) << line;
    // Has to stay an ASSERT, because t is used as an index on the following line.
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]++);
  }
}

TEST_F(Logs, BoxesWorkWithoutReport) {
  std::filesystem::remove(temp.Os("Report_Game.txt"));
  // The recorder answers a plain OK box with IDOK and a yes/no box with IDYES until SetAnswer
  // changes that.
  EXPECT_EQ(ShowMessageBox("既に起動しています", "二重起動", MB_OK), IDOK);
  EXPECT_EQ(ShowMessageBox("question", "caption", MB_YESNO), IDYES);
  boxes.SetAnswer(IDNO);
  EXPECT_EQ(ShowMessageBox("question", "caption", MB_YESNO), IDNO);
  // Shows a box of its own, the fourth, and then asks the window to close.
  ExitOutOfMemory();
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].strCaption, "二重起動");
  EXPECT_EQ(shown[3].strText, "メモリが不足しています！");
  EXPECT_EQ(shown[3].strCaption, "エラー");
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

// Result handed back by the fake display; the test sets it before each call.
int g_nFullScreenBoxResult = 0;
int g_nFullScreenBoxCalls = 0;
class cFakeBoxDisplay : public cBoxDisplay {
 public:
  bool IsFullScreen() override { return true; }
  int ShowOverDisplay(const char*, const char*, unsigned) override {
    ++g_nFullScreenBoxCalls;
    return g_nFullScreenBoxResult;
  }
};

// With a full-screen display installed, boxes go to it and the usual service sees none. Any button
// becomes 1, so even IDNO does not come back as itself; a result of 0 is passed on and traced as a
// failure. The "%s" in the text has to survive in that trace line.
TEST_F(Logs, FullScreenBoxGivesOneWhicheverButton) {
  TraceOn();
  cFakeBoxDisplay display;
  // The display is a local object, so the pointer must not be used after the test body; TearDown
  // replaces it with null.
  BoxDisplay().Install(&display);
  g_nFullScreenBoxCalls = 0;
  g_nFullScreenBoxResult = IDNO;
  EXPECT_EQ(ShowMessageBox("q", "c", MB_YESNO), 1);
  g_nFullScreenBoxResult = 0;  // the display could not be switched
  EXPECT_EQ(ErrorBox("t%s"), 0);
  EXPECT_EQ(g_nFullScreenBoxCalls, 2);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(SplitLines(TraceText()), Lines{"DDMesBox 失敗! t%s, エラー"});
}

// Both literals go in using the execution character set, while the expected text is fixed as
// UTF-8, so the service has to convert.
TEST(StderrBoxService, WritesCaptionAndTextInUtf8) {
  cStderrBoxService service;
  testing::internal::CaptureStderr();
  const int nResult = service.Show("ウインドウが生成出来ません！", "エラー", MB_OK);
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(nResult, IDOK);
  EXPECT_EQ(written, logtest::Utf8(u8"エラー: ウインドウが生成出来ません！\n"));
}

// The environment report.

TEST(SystemReport, SevenLinesInTheirFormats) {
  SYSTEMFACTS facts;
  facts.strOs = "Linux 6.1.0 #1 SMP PID 2 Build 0";
  std::strcpy(facts.cpu.szVendor, "GenuineIntel");
  std::strcpy(facts.cpu.szName, "Some CPU @ 3.00GHz");
  // The clock is printed in whole MHz and cut, not rounded: 2999999999 gives 2999.
  facts.cpu.dClock = 2999999999.0;
  // One byte below 4096 MB, which three decimals round up to 4096.000. The free values have no
  // decimals and are padded to three places, so 1.5 MB prints as "  2".
  facts.dwMemTotal = 0xFFFFFFFFu;
  facts.dwMemFree = 1572864;  // 1.5 MB
  facts.dwVirTotal = 2147352576u;
  facts.dwVirFree = 1048576;
  // The largest int, again one byte short of a full 2048 MB, rounds to 2048.
  facts.nDiskFree = 2147483647;
  EXPECT_EQ(FormatSystemReport(facts),
            "OS : Linux 6.1.0 #1 SMP PID 2 Build 0\n"
            "CPU : GenuineIntel Some CPU @ 3.00GHz 2999\n"
            "Mem Total : 4096.000MB\n"
            "Mem Free :   2MB\n"
            "Vir Total : 2047.875MB\n"
            "Vir Free :   1MB\n"
            "HD Free : 2048MB\n");
}

TEST(SystemReport, ProcessorWithoutIdentificationGivesEmptyTexts) {
  SYSTEMFACTS facts;
  facts.cpu.dClock = 1.5e9;
  const Lines lines = SplitLines(FormatSystemReport(facts));
  ASSERT_EQ(lines.size(), 7u);
  // Vendor and name are empty but their separating spaces remain, hence three spaces before 1500.
  EXPECT_EQ(lines[1], "CPU :   1500");
}

TEST(SystemReport, OsLineAndVersionPair) {
  struct Case {
    const char* release;
    const char* expectedText;
    int nMajor;
    int nMinor;
  };
  // The third number of the release becomes the build: "4.19.260-1" gives 260, and "5.15", having
  // none, gives 0.
  const Case cases[] = {
      {"6.1.0-18-amd64", "Linux 6.1.0-18-amd64 #1 SMP PID 2 Build 0", 6, 1},
      {"4.19.260-1", "Linux 4.19.260-1 #1 SMP PID 2 Build 260", 4, 19},
      {"5.15", "Linux 5.15 #1 SMP PID 2 Build 0", 5, 15},
      {"custom", "Linux custom #1 SMP PID 2 Build 0", 5, 1},  // no version numbers: the preset pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    const OSRELEASE release{"Linux", c.release, "#1 SMP"};
    std::string text;
    // Starting from 0 shows that the pair 5, 1 for "custom" is written by DescribeOs and not left
    // over.
    int nMajor = 0, nMinor = 0;
    DescribeOs(&release, &text, &nMajor, &nMinor);
    EXPECT_EQ(text, c.expectedText);
    EXPECT_EQ(nMajor, c.nMajor);
    EXPECT_EQ(nMinor, c.nMinor);
  }
  std::string unknown;
  // Null is accepted for the release and for the two version outputs.
  DescribeOs(nullptr, &unknown, nullptr, nullptr);
  EXPECT_EQ(unknown, "  PID 2 Build 0");  // the name part is empty
}

TEST(SystemReport, IsOsAtLeastComparesTheRunningPair) {
  int nMajor = 0, nMinor = 0;
  GetOsName(nullptr, &nMajor, &nMinor);
  EXPECT_TRUE(IsOsAtLeast(nMajor, nMinor));
  // The major number decides first: a lower major passes even with a minor 100 above the running
  // one.
  EXPECT_TRUE(IsOsAtLeast(nMajor - 1, nMinor + 100));
  EXPECT_FALSE(IsOsAtLeast(nMajor, nMinor + 1));
  EXPECT_FALSE(IsOsAtLeast(nMajor + 1, 0));
}

TEST(SystemReport, DiskFreeIsCappedAndZeroOnFailure) {
  logtest::TempFolder temp;
  const int nFree = GetDiskFree(temp.Program("").c_str());
  EXPECT_GT(nFree, 0);
  EXPECT_LE(nFree, 2147483647);
  // A folder that does not exist gives 0, not an error value.
  EXPECT_EQ(GetDiskFree(temp.Program("no such folder").c_str()), 0);
}

class SystemReportFile : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    // Shortens the clock measurement for these tests. The setting outlives the fixture object, so
    // TearDown puts 1000 back for later tests.
    SetCpuClockInterval(20);
  }
  void TearDown() override {
    SetCpuClockInterval(1000);
    LogFixture::TearDown();
  }
};

TEST_F(SystemReportFile, StartOfTheReport) {
  ASSERT_EQ(WriteLog("App : ver %s", "544"), 1);
  ASSERT_EQ(WriteSystemReport(), 1);
  const Lines lines = ReportLines();
  // One version line plus the seven lines of the system report.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "App : ver 544");
  std::string os;
  GetOsName(&os, nullptr, nullptr);
  EXPECT_EQ(lines[1], "OS : " + os);
  const char* prefixes[] = {"CPU : ", "Mem Total : ", "Mem Free : ", "Vir Total : ", "Vir Free : ", "HD Free : "};
  // rfind with position 0 matches at the start alone, so it works as a prefix test. The offset of
  // 2 skips the version and OS lines.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i + 2].rfind(prefixes[i], 0), 0u) << lines[i + 2];
  double dDiskMB = 0;
  ASSERT_EQ(std::sscanf(lines[7].c_str(), "HD Free : %lfMB", &dDiskMB), 1);
  // Free space is limited to 2147483647 bytes, which prints as 2048, so a larger disk cannot
  // exceed this.
  EXPECT_LE(dDiskMB, 2048.0);

  std::filesystem::remove(temp.Os("Report_Game.txt"));
  EXPECT_EQ(WriteSystemReport(), 0);
}

TEST(SystemReport, ProcessorDescription) {
  SetCpuClockInterval(20);
  CPUINFO info;
  GetCpuInfo(&info);
  SetCpuClockInterval(1000);
#if defined(__i386__) || defined(__x86_64__)
  // The x86 vendor text is always 12 characters, and the processor name at most 48; other
  // processors give an empty vendor.
  EXPECT_EQ(std::strlen(info.szVendor), 12u);
  EXPECT_GT(info.dClock, 0.0);
#else
  EXPECT_STREQ(info.szVendor, "");
#endif
  EXPECT_LE(std::strlen(info.szName), 48u);
}

}  // namespace
