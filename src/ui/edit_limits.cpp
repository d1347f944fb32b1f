/*
 * Holds the text of an edit box to its limits in size, line length and number of lines, for
 * Shift-JIS text with CR LF line ends. ApplyEditLimits cuts the changed text, may refuse a
 * backspace, breaks long lines and falls back to another text if there are then too many.
 * Selection ends are byte offsets and move with each insertion and removal. Cuts are found by
 * scanning forward from a known character boundary, as a trail byte cannot be recognised on its
 * own.
 */
#include "ui/edit_limits.h"

#include <algorithm>
#include "platform/text/sjis.h"

namespace {

bool IsLead(const std::string& s, std::size_t i) {
  // A lead byte at the very end counts as a single byte, so a step of two never passes the end.
  return plat::IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
}

// The last character boundary at or before `cut`, scanning from `from` (a boundary).
int FloorToChar(const std::string& s, int from, int cut) {
  // For two double-byte characters and a cut at 3, the result is 2.
  int i = from;
  while (i < cut) {
    const int step = IsLead(s, static_cast<std::size_t>(i)) ? 2 : 1;
    if (i + step > cut) return i;
    i += step;
  }
  return i;
}

int CountLines(const std::string& s) {
  // "a\r\n" counts as two lines, the second one empty.
  return s.empty() ? 0 : 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

int Measure(const std::string& s, int from, int to, bool bCountChars) {
  return MeasureEditText(s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)), bCountChars);
}

// The longest start of the text that is no longer than nMax, ending at a character boundary.
std::string CutToLength(const std::string& s, int nMax, bool bCountChars) {
  int end = 0;
  while (end < static_cast<int>(s.size())) {
    const int next = end + (IsLead(s, static_cast<std::size_t>(end)) ? 2 : 1);
    if (Measure(s, 0, next, bCountChars) > nMax) break;
    end = next;
  }
  return s.substr(0, static_cast<std::size_t>(end));
}

// A selection end moved for bytes inserted (n > 0) or deleted (n < 0) at `at`.
void Shift(int& pos, int at, int n) {
  // Inserting 2 bytes at 5 moves an end from 5 to 7. Deleting 2 bytes at 5 moves 9 to 7, and 6
  // only to 5.
  if (n > 0 && pos >= at) pos += n;
  if (n < 0 && pos > at) pos = std::max(at, pos + n);
}

// Breaks each of the first nMaxLines lines that is too long where it fits; the overflow joins the
// line after it.
void BreakLongLines(const EditLimits& limits, EditState& st) {
  if (limits.nMaxLineLen <= 0) return;
  std::string& text = st.strText;
  int pos = 0;
  for (int line = 0; line < limits.nMaxLines; ++line) {
    const std::size_t cr = text.find('\r', static_cast<std::size_t>(pos));
    int end = cr == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(cr);
    // With 4 characters allowed, "abcdef\r\ngh" becomes "abcd\r\nefgh": a break goes in after
    // "abcd" and the old one is taken out.
    if (Measure(text, pos, end, limits.bCountChars) > limits.nMaxLineLen) {
      int cut = end;
      const int nMaxRemovals = limits.bCountChars ? 2 * limits.nMaxLineLen : limits.nMaxLineLen;
      for (int r = 0; r < nMaxRemovals && cut > pos && Measure(text, pos, cut, limits.bCountChars) > limits.nMaxLineLen; ++r)
        --cut;
      // The loop steps by bytes and may stop inside a pair. Two double-byte characters with a
      // limit of 3 bytes stop at 3, and the break moves back to 2.
      cut = FloorToChar(text, pos, cut);
      text.insert(static_cast<std::size_t>(cut), "\r\n");
      Shift(st.nSelStart, cut, 2);
      Shift(st.nSelEnd, cut, 2);
      const std::size_t next = text.find('\r', static_cast<std::size_t>(cut) + 2);
      if (next != std::string::npos) {
        const int n = next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        text.erase(next, static_cast<std::size_t>(n));
        Shift(st.nSelStart, static_cast<int>(next), -n);
        Shift(st.nSelEnd, static_cast<int>(next), -n);
      }
      end = cut;
    }
    if (end >= static_cast<int>(text.size())) break;
    // This is the '\n' of the break, so the next line's range begins with it; counting characters
    // skips it, counting bytes includes it.
    pos = end + 1;
  }
}

void SettleSelectionEnd(const std::string& text, int& pos) {
  const int size = static_cast<int>(text.size());
  // An end between '\r' and '\n' moves behind the pair.
  if (pos >= 0 && pos < size && text[static_cast<std::size_t>(pos)] == '\n') ++pos;
  pos = std::clamp(pos, 0, size);
}

}  // namespace

int MeasureEditText(const std::string& s, bool bCountChars) {
  if (!bCountChars) return static_cast<int>(s.size());
  int n = 0;
  for (std::size_t i = 0; i < s.size();) {
    // In characters '\n' is free but '\r' counts, so "a\r\nb" measures 3, against 4 in bytes.
    if (s[i] == '\n') {
      ++i;
      continue;
    }
    i += IsLead(s, i) ? 2 : 1;
    ++n;
  }
  return n;
}

EditState ApplyEditLimits(const EditLimits& limits, const EditState& changed, const std::string& strAccepted,
                          const std::string& strBound, bool bFilling, bool bBackHeld) {
  EditState st = changed;
  if (static_cast<int>(st.strText.size()) > kEditTextLimit)
    st.strText.resize(static_cast<std::size_t>(FloorToChar(st.strText, 0, kEditTextLimit)));
  if (limits.nMaxLines <= 0 && limits.nMaxLineLen <= 0) return st;

  // Backspace at the start of a line does not join it to a full line before it.
  if (bBackHeld && st.nSelStart == st.nSelEnd && strAccepted.size() == st.strText.size() + 2 &&
      CountLines(st.strText) < CountLines(strAccepted)) {
    const std::string before = strAccepted.substr(0, std::min<std::size_t>(static_cast<std::size_t>(std::max(st.nSelEnd, 0)), strAccepted.size()));
    const std::size_t lastCr = before.rfind('\r');
    const std::string segment = lastCr == std::string::npos ? before : before.substr(lastCr);
    // With a limit of 4, accepted "abcd\r\nef" and a backspace before "ef", the box holds "abcdef"
    // with the caret at 4. "abcd" is already full, so the accepted text comes back and the caret
    // stays at its end.
    if (MeasureEditText(segment, limits.bCountChars) >= limits.nMaxLineLen) {
      st.strText = strAccepted;
      return st;
    }
  }

  BreakLongLines(limits, st);
  if (CountLines(st.strText) > limits.nMaxLines) {
    if (bFilling) {
      // During filling the accepted text is the bound text itself and no way back, so its start is
      // used, up to one line's length.
      st.strText = CutToLength(strBound, limits.nMaxLineLen, limits.bCountChars);
    } else {
      st.strText = strAccepted;
      // The offsets moved by BreakLongLines belong to the rejected text, so the original ones are
      // taken.
      st.nSelStart = changed.nSelStart;
      st.nSelEnd = changed.nSelEnd;
    }
  }
  // Done last, because the text may have been replaced by a shorter one that the offsets must
  // still fit.
  SettleSelectionEnd(st.strText, st.nSelStart);
  SettleSelectionEnd(st.strText, st.nSelEnd);
  return st;
}
