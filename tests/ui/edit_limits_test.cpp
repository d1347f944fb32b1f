/*
 * Checks the rules that decide what an edit box shows after a change, without any window. Each row
 * of a table gives the limits, the changed text with its selection, the text accepted before and
 * the state of the box, and one parameterised test passes them to ApplyEditLimits and compares
 * text and selection. Two further tests cover how a text is measured and the upper bound on its
 * length. Positions are byte offsets, so a double-byte character moves them by two.
 */
#include "ui/edit_limits.h"

#include <gtest/gtest.h>

namespace {

// A text with its selection, as literals.
struct Text {
  const char* text;
  int start;
  int end;
  // Builds the EditState at run time, which lets the table itself consist of plain literals.
  EditState State() const { return EditState{text, start, end}; }
};

struct LimitCase {
  const char* name;
  EditLimits limits;
  Text changed;
  // The text before the change; a change that does not fit goes back to it.
  const char* accepted;
  const char* bound;
  // Set when the program fills the box from the bound text. Such a text is cut to fit instead of
  // refused: "abcdef" shows "abc".
  bool bFilling;
  bool bBackHeld;
  Text expected;
};

// The name box: 3 characters on one line, counting a double-byte pair as one.
constexpr EditLimits kName{3, 1, true};
// Three characters on each of two lines, so a fourth one can move down instead of being refused.
constexpr EditLimits kTwoLines{3, 2, true};
constexpr EditLimits kBytes{3, 1, false};
constexpr EditLimits kTwoLinesBytes{3, 2, false};

// In OverflowJoinsTheNextLine the "d" of "abcd" moves in front of "ef", and the caret behind it
// goes from 4 to 6, past the two bytes of the line break. In SelectionOnALineFeedMovesOn offset 3
// lies between the two bytes of a break and moves on to 4. Limits of 0 mean no limit.
const LimitCase kCases[] = {
    {"FourthLetterRefused", kName, {"abcd", 4, 4}, "abc", "", false, false, {"abc", 3, 3}},
    {"FourthDoubleByteRefused", kName, {"あいうえ", 8, 8}, "あいう", "", false, false, {"あいう", 6, 6}},
    {"ThreeDoubleByteAccepted", kName, {"あいう", 6, 6}, "あい", "", false, false, {"あいう", 6, 6}},
    {"SixLettersPastedIntoEmptyRefused", kName, {"abcdef", 6, 6}, "", "", false, false, {"", 0, 0}},
    // The box is read with room for 7 bytes, so the paste over "ab" arrives cut.
    {"PasteOverTwoLettersGivesThemBack", kName, {"abcdefg", 7, 7}, "ab", "", false, false, {"ab", 2, 2}},
    {"ReplacingTheSelectionFits", kName, {"x", 1, 1}, "aaa", "", false, false, {"x", 1, 1}},
    {"BoundSixLettersShowFirstThree", kName, {"abcdef", 0, 0}, "abcdef", "abcdef", true, false, {"abc", 0, 0}},
    {"BoundDoubleByteCutAtCharacter", kName, {"あいうえ", 0, 0}, "あいうえ", "あいうえ", true, false, {"あいう", 0, 0}},
    {"BytesFourthByteRefused", kBytes, {"ああ", 4, 4}, "あ", "", false, false, {"あ", 2, 2}},
    {"BytesBreakNeverSplitsAPair", kTwoLinesBytes, {"ああ", 4, 4}, "あ", "", false, false, {"あ\r\nあ", 6, 6}},
    {"LongLineBreaksWithinTheLines", kTwoLines, {"abcd", 4, 4}, "abc", "", false, false, {"abc\r\nd", 6, 6}},
    {"OverflowJoinsTheNextLine", kTwoLines, {"abcd\r\nef", 4, 4}, "abc\r\nef", "", false, false, {"abc\r\ndef", 6, 6}},
    {"BackspaceDoesNotJoinToAFullLine", kTwoLines, {"abcde", 3, 3}, "abc\r\nde", "", false, true, {"abc\r\nde", 3, 3}},
    {"BackspaceJoinsToAShortLine", kTwoLines, {"abd", 2, 2}, "ab\r\nd", "", false, true, {"abd", 2, 2}},
    {"SelectionOnALineFeedMovesOn", kTwoLines, {"ab\r\ncd", 3, 3}, "ab\r\ncd", "", false, false, {"ab\r\ncd", 4, 4}},
    {"NoLimitsLeaveTheText", {0, 0, true}, {"abcdefgh", 8, 8}, "", "", false, false, {"abcdefgh", 8, 8}},
};

// GoogleTest finds this function by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class EditLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(EditLimitsTest, GivesTheShownText) {
  const LimitCase& c = GetParam();
  const EditState shown = ApplyEditLimits(c.limits, c.changed.State(), c.accepted, c.bound, c.bFilling, c.bBackHeld);
  const EditState expected = c.expected.State();
  EXPECT_EQ(shown.strText, expected.strText);
  EXPECT_EQ(shown.nSelStart, expected.nSelStart);
  EXPECT_EQ(shown.nSelEnd, expected.nSelEnd);
}

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, EditLimitsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& p) { return std::string(p.param.name); });

// With pairs counted as one, "aあb" is 1 + 1 + 1 = 3; in bytes it is 1 + 2 + 1 = 4. The line feed
// is left out only in the first way of counting.
TEST(EditLimitsMeasure, CountsPairsAsOneAndLineFeedsAsNone) {
  EXPECT_EQ(MeasureEditText("aあb", true), 3);
  EXPECT_EQ(MeasureEditText("aあb", false), 4);
  EXPECT_EQ(MeasureEditText("\nab", true), 2);
  EXPECT_EQ(MeasureEditText("\nab", false), 3);
  EXPECT_EQ(MeasureEditText("ｱｲ", true), 2);  // half-width katakana are single bytes
}

// Even with both limits at 0 the text is cut, here by the 100 letters it has too many.
TEST(EditLimitsLength, WorksOnAtMostTheTextLimit) {
  const std::string huge(kEditTextLimit + 100, 'a');
  const EditState shown = ApplyEditLimits({0, 0, false}, {huge, 0, 0}, "", "", false, false);
  EXPECT_EQ(shown.strText.size(), static_cast<std::size_t>(kEditTextLimit));
}

}  // namespace
