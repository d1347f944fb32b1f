// The limits of a bound edit box: the longest line and the number of lines, in characters (a
// Shift-JIS double-byte pair counts one, a line feed none) or in bytes. Run on every change of the
// box's text; the box then shows the result. Needs no display.
#pragma once
#include <string>

struct EditLimits {
  int nMaxLineLen = 0;
  int nMaxLines = 0;
  bool bCountChars = false;
};

// A text with a selection (byte offsets, end = caret).
struct EditState {
  std::string strText;
  int nSelStart = 0;
  int nSelEnd = 0;
  friend bool operator==(const EditState&, const EditState&) = default;
};

// The longest text the handling works on.
inline constexpr int kEditTextLimit = 5119;

// The length of a text in the unit of the limits.
int MeasureEditText(const std::string& strText, bool bCountChars);

// One run: `changed` is the box's text as read after the change, with its selection;
// strAccepted the last text the box accepted; strBound the bound text (used while bFilling, when
// the initial text is put in); bBackHeld: Backspace is held. Returns the text and selection the
// box shows next (the selection is not applied while filling).
//
// A line over the limit is broken where it fits, the overflow joining the next line; a text with
// too many lines goes back to the accepted one (while filling: the bound text cut to the longest
// line). Cuts never split a double-byte character.
EditState ApplyEditLimits(const EditLimits& limits, const EditState& changed, const std::string& strAccepted,
                          const std::string& strBound, bool bFilling, bool bBackHeld);
