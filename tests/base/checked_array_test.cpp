/*
 * Drives cArray and cList with good and bad indices and checks three effects of a bad one: a line
 * in the report file, a posted WM_CLOSE and the element that At still hands back. An array falls
 * back to element 0 and, when empty, throws; a list falls back to a spare element. ReportLines
 * gathers the lines since the last SetLogFile, while TakePosted counts the posted closes and
 * removes them.
 */
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/checked_array.h"
#include "base/logs.h"
#include "log_test_fixture.h"
#include "platform/core/win_types.h"

namespace {

using CheckedArray = logtest::LogFixture;

struct BadIndexCase {
  int nIndex;
  int nCount;
  const char* expectedLine;
};

TEST_F(CheckedArray, BadIndexReportsOnceClosesOnceAndYieldsElementZero) {
  // The brackets hold the count and the element size, 4 for an int. The lowest int is written as
  // -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
  const BadIndexCase cases[] = {
      {5, 3, "err V[5] ( 3 , 4 )"},
      {3, 3, "err V[3] ( 3 , 4 )"},  // the count itself is past the end
      {-1, 100, "err V[-1] ( 100 , 4 )"},
      {-2147483647 - 1, 1, "err V[-2147483648] ( 1 , 4 )"},
  };
  for (const BadIndexCase& c : cases) {
    SCOPED_TRACE(c.expectedLine);
    // Starts the report afresh, so that the case finds its own line alone and not those of earlier
    // cases.
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    cArray<int> array(static_cast<std::size_t>(c.nCount), 7);
    array[0] = 11;

    int& element = array.At(c.nIndex);
    EXPECT_EQ(&element, &array[0]);
    element = 42;  // a caller writing through the reference writes element 0
    EXPECT_EQ(array[0], 42);

    EXPECT_EQ(ReportLines(), std::vector<std::string>{c.expectedLine});
    EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  }
}

TEST_F(CheckedArray, LineGivesTheElementSize) {
  cArray<std::array<char, 12>> array(2);
  array.At(2);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[2] ( 2 , 12 )"});
}

TEST_F(CheckedArray, GoodIndexAndFillOnEmptyTouchNothing) {
  cArray<int> array(3, 0);
  array.At(0) = 1;
  array.At(2) = 3;
  EXPECT_EQ(array, (cArray<int>{1, 0, 3}));
  array.Fill(9);
  EXPECT_EQ(array, (cArray<int>{9, 9, 9}));
  cArray<unsigned char> empty;
  empty.Fill(1);
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(ReportText(), "");
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

TEST_F(CheckedArray, EmptyArrayThrowsAfterReportAndClose) {
  cArray<int> empty;
  // Caught by hand rather than with EXPECT_THROW, to check the text and that the report and the
  // close came before the throw.
  try {
    empty.At(-1);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[-1] ( 0 , 4 )"});
    EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  }
  const cArray<int>& constEmpty = empty;
  EXPECT_THROW(constEmpty.At(0), std::out_of_range);
}

TEST_F(CheckedArray, EachFaultWritesItsLineAndPostsItsClose) {
  TraceOn();
  cArray<int> array(1, 0);
  array.At(1);
  array.At(-5);
  const std::vector<std::string> expected{"err V[1] ( 1 , 4 )", "err V[-5] ( 1 , 4 )"};
  EXPECT_EQ(ReportLines(), expected);
  EXPECT_EQ(logtest::SplitLines(TraceText()), expected);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 2);
}

TEST_F(CheckedArray, MissingReportStillClosesAndYieldsElementZero) {
  // The line is lost and the file is not created again, yet the close and the fallback to element
  // 0 do not depend on it.
  std::filesystem::remove(temp.Os("Report_Game.txt"));
  cArray<int> array{5, 6};
  EXPECT_EQ(array.At(9), 5);
  EXPECT_FALSE(logtest::FileExists(temp.Os("Report_Game.txt")));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

TEST_F(CheckedArray, ListWalksToPositionAndSharesOneSparePerType) {
  cList<int> list{10, 20, 30};
  EXPECT_EQ(list.At(2), 30);
  EXPECT_EQ(&list.At(1), &*std::next(list.begin()));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);

  // The spare belongs to no list and is not reset between faults: the 77 written here is what the
  // next bad index on a cList<int> finds.
  int& spare = list.At(3);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err L[3] ( 3 , 4 )"});
  spare = 77;
  cList<int> other;
  int& again = other.At(-1);  // another list of the same type: the very same spare
  EXPECT_EQ(&again, &spare);
  EXPECT_EQ(again, 77);
  EXPECT_EQ(list, (cList<int>{10, 20, 30}));
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"err L[3] ( 3 , 4 )", "err L[-1] ( 0 , 4 )"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 2);

  cList<std::string> texts;
  EXPECT_EQ(texts.At(0), "");  // another type has a spare of its own
}

}  // namespace
