/*
 * Runs one piece of stage code against a state described in JSON and prints the state afterwards
 * as one line of JSON. InspectEval reads the file and parses it with cJsonReader; Run then fills
 * the global stage, progress and character data, calls EvalCode and writes the outcome with
 * cJsonOut. Side effects are caught on the way: effect calls by cRecordedEffects, message boxes by
 * a recording service, close requests by a window's message queue and fault lines by a report file
 * in a temporary folder. Because the state is global, Run sets it up before the call and empties
 * the character lists after it.
 */
#include "inspect_eval.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "base/logs.h"
#include "base/main_window.h"
#include "base/message_box.h"
#include "base/numeric.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "flow/code_eval.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "platform/core/crt_random.h"
#include "platform/core/messages.h"
#include "platform/text/sjis.h"
#include "stage/stage_scene.h"
#include "stage/stage_world.h"

namespace {

// Entry counts of the two variable tables. The output lists hold as many entries as the tables, so
// input beyond these sizes is ignored.
constexpr int kCommonSize = 256;
constexpr int kStageSize = 255;
// Value calls itself for nested arrays and objects; the limit keeps a hostile depth of brackets
// from using up the stack.
constexpr int kMaxJsonDepth = 64;

// ---- A small JSON reader (UTF-8 text, numbers as integers).

struct Json {
  // The kind tells which field counts: n for NUMBER and BOOL, s for STRING, items for ARRAY,
  // members for OBJECT. Members stay in file order.
  enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  std::int64_t n = 0;
  std::string s;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // Gives null for a missing key and also for a value that is no object, so callers need not check
  // the kind first. With a repeated key the first one wins.
  const Json* Find(const std::string& key) const {
    if (kind != OBJECT) return nullptr;
    for (const auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
};

// A recursive-descent reader with one position that moves forward through the text. A method
// returning false ends the whole read, so the position need not be restored on failure.
class cJsonReader {
 public:
  explicit cJsonReader(const std::string& text) : m_Text(text) {}

  // Succeeds only if a single value fills the text, apart from white space around it. A reason is
  // set for too deep nesting; other syntax errors get the general message.
  bool Read(Json& out, std::string& why) {
    if (!Value(out, 0)) {
      why = m_Why.empty() ? "not valid JSON" : m_Why;
      return false;
    }
    Space();
    if (m_nPos != m_Text.size()) {
      why = "text after the JSON value";
      return false;
    }
    return true;
  }

 private:
  void Space() {
    while (m_nPos < m_Text.size() && (m_Text[m_nPos] == ' ' || m_Text[m_nPos] == '\t' || m_Text[m_nPos] == '\r' ||
                                      m_Text[m_nPos] == '\n'))
      ++m_nPos;
  }
  // Moves on only when the whole word matches. What follows the word is left to the caller: in
  // "nullx" the x fails as the next token.
  bool Literal(const char* sz) {
    const std::string_view word(sz);
    if (m_Text.compare(m_nPos, word.size(), word) != 0) return false;
    m_nPos += word.size();
    return true;
  }
  bool Value(Json& out, int nDepth) {
    // The outermost value has depth 0, so 65 levels pass and the next one fails.
    if (nDepth > kMaxJsonDepth) {
      m_Why = "JSON nested too deeply";
      return false;
    }
    Space();
    if (m_nPos >= m_Text.size()) return false;
    const char ch = m_Text[m_nPos];
    if (ch == '{') return Object(out, nDepth);
    if (ch == '[') return Array(out, nDepth);
    if (ch == '"') {
      out.kind = Json::STRING;
      return String(out.s);
    }
    if (Literal("null")) {
      out.kind = Json::NUL;
      return true;
    }
    if (Literal("true") || Literal("false")) {
      out.kind = Json::BOOL;
      // Looks back at the 4 characters just read: "true" after true, but "alse" after false.
      out.n = m_Text.compare(m_nPos - 4, 4, "true") == 0 ? 1 : 0;
      return true;
    }
    return Number(out);
  }
  // Expects at least one digit after an optional minus sign. Anything that is no other kind of
  // value also lands here and fails for lack of digits.
  bool Number(Json& out) {
    const std::size_t nStart = m_nPos;
    if (m_nPos < m_Text.size() && m_Text[m_nPos] == '-') ++m_nPos;
    const std::size_t nDigits = m_nPos;
    while (m_nPos < m_Text.size() && m_Text[m_nPos] >= '0' && m_Text[m_nPos] <= '9') ++m_nPos;
    if (m_nPos == nDigits) return false;
    bool bFraction = false;
    // A fraction or exponent sends the text through strtod below: 1.5e3 becomes 1500 and 2.9
    // becomes 2, cut toward zero.
    while (m_nPos < m_Text.size() && std::string_view(".eE+-").find(m_Text[m_nPos]) != std::string_view::npos) {
      bFraction = true;
      ++m_nPos;
      while (m_nPos < m_Text.size() && m_Text[m_nPos] >= '0' && m_Text[m_nPos] <= '9') ++m_nPos;
    }
    const std::string text = m_Text.substr(nStart, m_nPos - nStart);
    out.kind = Json::NUMBER;
    if (bFraction) {
      const double d = std::strtod(text.c_str(), nullptr);
      // Converting a double outside the 64-bit range is undefined in C++, so large values are
      // pinned to the ends first; 1e400, which strtod turns into infinity, gives INT64_MAX.
      out.n = d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : static_cast<std::int64_t>(d);
    } else {
      // strtoll itself stops at the 64-bit limits when the digits overflow.
      out.n = std::strtoll(text.c_str(), nullptr, 10);
    }
    return true;
  }
  // Splits a code point into groups of 6 bits behind a lead byte that tells the length. U+3042
  // takes the third branch and gives E3 81 82.
  static void AppendUtf8(std::string& s, std::uint32_t c) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Reads exactly four hex digits, in either case, and leaves the position behind them.
  bool Hex4(std::uint32_t& c) {
    if (m_nPos + 4 > m_Text.size()) return false;
    c = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = m_Text[m_nPos++];
      c <<= 4;
      if (h >= '0' && h <= '9') c |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') c |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') c |= static_cast<std::uint32_t>(h - 'A' + 10);
      else return false;
    }
    return true;
  }
  // Called with the position on the opening quote and returns with it behind the closing one.
  // Bytes outside escapes are copied as they are, so UTF-8 passes through unchanged.
  bool String(std::string& s) {
    ++m_nPos;  // the opening quote
    while (m_nPos < m_Text.size()) {
      const char ch = m_Text[m_nPos++];
      if (ch == '"') return true;
      if (ch != '\\') {
        s += ch;
        continue;
      }
      if (m_nPos >= m_Text.size()) return false;
      const char e = m_Text[m_nPos++];
      switch (e) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          std::uint32_t c = 0;
          if (!Hex4(c)) return false;
          // Characters above U+FFFF come as two escapes. D83D and DE00 give 0x10000 + (0x3D << 10)
          // + 0x200 = 0x1F600; a second escape outside DC00 .. DFFF is an error.
          if (c >= 0xD800 && c < 0xDC00 && m_Text.compare(m_nPos, 2, "\\u") == 0) {
            m_nPos += 2;
            std::uint32_t low = 0;
            if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(s, c);
          break;
        }
        default: return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }
  bool Array(Json& out, int nDepth) {
    out.kind = Json::ARRAY;
    ++m_nPos;
    Space();
    // The empty array is handled before the loop, which demands a value after each comma; that is
    // why [1,] is rejected.
    if (m_nPos < m_Text.size() && m_Text[m_nPos] == ']') {
      ++m_nPos;
      return true;
    }
    for (;;) {
      Json item;
      if (!Value(item, nDepth + 1)) return false;
      out.items.push_back(std::move(item));
      Space();
      if (m_nPos >= m_Text.size()) return false;
      const char ch = m_Text[m_nPos++];
      if (ch == ']') return true;
      if (ch != ',') return false;
    }
  }
  bool Object(Json& out, int nDepth) {
    out.kind = Json::OBJECT;
    ++m_nPos;
    Space();
    // As with arrays, the empty object is taken first; a comma before the closing brace then fails
    // at the test for a quote.
    if (m_nPos < m_Text.size() && m_Text[m_nPos] == '}') {
      ++m_nPos;
      return true;
    }
    for (;;) {
      Space();
      if (m_nPos >= m_Text.size() || m_Text[m_nPos] != '"') return false;
      std::string key;
      if (!String(key)) return false;
      Space();
      if (m_nPos >= m_Text.size() || m_Text[m_nPos++] != ':') return false;
      Json value;
      if (!Value(value, nDepth + 1)) return false;
      // Repeated keys are all kept. Find returns the first, while a walk over the members lets the
      // last one win.
      out.members.emplace_back(std::move(key), std::move(value));
      Space();
      if (m_nPos >= m_Text.size()) return false;
      const char ch = m_Text[m_nPos++];
      if (ch == '}') return true;
      if (ch != ',') return false;
    }
  }

  // A reference, so the text must outlive the reader.
  const std::string& m_Text;
  std::size_t m_nPos = 0;
  std::string m_Why;
};

// ---- Output.

class cJsonOut {
 public:
  // Leaves the writer in the state where the next value follows the colon without a comma.
  void Key(const char* szKey) {
    Separate();
    Quoted(szKey);
    m_strOut += ':';
    m_bFirst = true;
    m_bAfterKey = true;
  }
  void Number(std::int64_t n) {
    Separate();
    m_strOut += std::to_string(n);
  }
  void Text(const std::string& utf8) {
    Separate();
    Quoted(utf8);
  }
  void Null() {
    Separate();
    m_strOut += "null";
  }
  // Starts a container in which the first entry takes no comma.
  void Open(char ch) {
    Separate();
    m_strOut += ch;
    m_bFirst = true;
  }
  // The closed container was itself an entry of the one around it, so whatever follows needs a
  // comma. This is why one flag is enough and no stack is kept; pairing the brackets is up to the
  // caller.
  void Close(char ch) {
    m_strOut += ch;
    m_bFirst = false;
  }
  const std::string& Str() const { return m_strOut; }

 private:
  // Called ahead of each key and value. For two members of an object: the first key finds m_bFirst
  // set and writes no comma, its value uses up m_bAfterKey, and the second key then writes the
  // comma.
  void Separate() {
    if (m_bAfterKey) {
      m_bAfterKey = false;
      m_bFirst = false;
      return;
    }
    if (!m_bFirst) m_strOut += ',';
    m_bFirst = false;
  }
  void Quoted(const std::string& s) {
    m_strOut += '"';
    for (const char ch : s) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (ch == '"' || ch == '\\') {
        m_strOut += '\\';
        m_strOut += ch;
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        m_strOut += buf;
      } else {
        m_strOut += ch;
      }
    }
    m_strOut += '"';
  }
  std::string m_strOut;
  bool m_bFirst = true;
  bool m_bAfterKey = false;
};

// ---- The run.

std::int64_t Int(const Json* p) { return p && (p->kind == Json::NUMBER || p->kind == Json::BOOL) ? p->n : 0; }
// A missing field, or one that is neither number nor boolean, counts as 0, and true as 1. Large
// numbers go through SaturateToInt instead of a plain cast.
int Int32(const Json* p) { return SaturateToInt(Int(p)); }

// The bytes of one UTF-8 sequence starting at i (1 for a byte that starts none).
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The top bits of the lead byte give the length: E3 starts with 1110, so 3. A sequence cut off
  // by the end of the text counts as 1, and the result is never 0, so the loop in ToSjis always
  // moves on.
  const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return i + n <= s.size() ? n : 1;
}

// Shift-JIS of a UTF-8 text that may hold zero bytes; a character Shift-JIS cannot hold becomes "?".
std::string ToSjis(const std::string& utf8) {
  std::string out;
  std::size_t nStart = 0;
  for (;;) {
    // The text is converted in pieces between zero bytes, and the zeros are put back between them.
    const std::size_t nZero = utf8.find('\0', nStart);
    const std::string_view part(utf8.data() + nStart, (nZero == std::string::npos ? utf8.size() : nZero) - nStart);
    if (const std::optional<std::string> sjis = plat::Utf8ToSjis(part)) {
      out += *sjis;
    } else {
      // Reached when the piece as a whole cannot be converted: it is tried again one character at
      // a time, so just the failing characters are replaced.
      for (std::size_t i = 0; i < part.size();) {
        const std::size_t n = SequenceLength(part, i);
        const std::optional<std::string> one = plat::Utf8ToSjis(part.substr(i, n));
        out += one ? *one : std::string("?");
        i += n;
      }
    }
    if (nZero == std::string::npos) return out;
    out += '\0';
    nStart = nZero + 1;
  }
}

// Accepts a list, filled from index 0, or an object with indices as keys, such as {"12": 5} to set
// one entry. Entries not named are 0, and indices outside the table are dropped.
void FillTable(cArray<int>& table, int nSize, const Json* p) {
  table.assign(static_cast<std::size_t>(nSize), 0);
  if (!p) return;
  if (p->kind == Json::ARRAY) {
    for (std::size_t i = 0; i < p->items.size() && i < table.size(); ++i) table[i] = Int32(&p->items[i]);
  } else if (p->kind == Json::OBJECT) {
    for (const auto& [key, value] : p->members) {
      char* end = nullptr;
      const long long n = std::strtoll(key.c_str(), &end, 10);
      // The end pointer shows whether the whole key was a number; "7x" stops at the x and is
      // skipped.
      if (end && *end == '\0' && n >= 0 && n < nSize) table[static_cast<std::size_t>(n)] = Int32(&value);
    }
  }
}

// Overwrites the listed fields, with 0 where the JSON names none, so a test has to give each value
// it depends on.
void FillChara(cCharaBase& c, const Json& j) {
  c.m_Vars.assign(kCharaVarCount, 0);
  if (const Json* vars = j.Find("vars")) {
    if (vars->kind == Json::ARRAY) {
      for (std::size_t i = 0; i < vars->items.size() && i < kCharaVarCount; ++i) c.m_Vars[i] = Int32(&vars->items[i]);
    } else if (vars->kind == Json::OBJECT) {
      for (const auto& [key, value] : vars->members) {
        const long long n = std::strtoll(key.c_str(), nullptr, 10);
        if (n >= 0 && n < kCharaVarCount) c.m_Vars[static_cast<std::size_t>(n)] = Int32(&value);
      }
    }
  }
  cCharaData& d = c.m_Data;
  c.m_nHP = Int32(j.Find("hp"));
  c.m_nSP = Int32(j.Find("sp"));
  d.m_nMaxHP = Int32(j.Find("mhp"));
  d.m_nMaxSP = Int32(j.Find("msp"));
  // The cast keeps the low 8 bits, so 200 is stored as -56; the short fields below keep 16 bits in
  // the same way.
  d.m_nCharaID = static_cast<signed char>(Int(j.Find("cid")));
  d.m_nZOrder = static_cast<signed char>(Int(j.Find("z")));
  d.m_nMarkNumber = static_cast<short>(Int(j.Find("mark")));
  d.m_nSightRange = static_cast<signed char>(Int(j.Find("sight")));
  d.m_nContactPower = Int32(j.Find("power"));
  d.m_nContactImpact = static_cast<signed char>(Int(j.Find("imp")));
  d.m_nDefence = Int32(j.Find("def"));
  d.m_nImpactResist = static_cast<signed char>(Int(j.Find("impd")));
  d.m_nStopFactor = static_cast<short>(Int(j.Find("stop")));
  d.m_nScore = Int32(j.Find("getsc"));
  c.m_nFaction = Int32(j.Find("faction"));
  // Derived from the range, so it has to come after m_nSightRange is set.
  c.m_nSight = CalcSight(d.m_nSightRange);
}

// Uses the same keys as FillChara, so a printed character can serve as input for another run.
void WriteChara(cJsonOut& out, const cCharaBase& c) {
  const cCharaData& d = c.m_Data;
  out.Open('{');
  out.Key("vars");
  out.Open('[');
  // Writes a fixed number of entries even if the code left the list shorter, filling up with 0.
  for (std::size_t i = 0; i < kCharaVarCount; ++i) out.Number(i < c.m_Vars.size() ? c.m_Vars[i] : 0);
  out.Close(']');
  const std::pair<const char*, int> fields[] = {
      {"hp", c.m_nHP},           {"sp", c.m_nSP},
      {"mhp", d.m_nMaxHP},       {"msp", d.m_nMaxSP},
      {"cid", d.m_nCharaID},     {"z", d.m_nZOrder},
      {"mark", d.m_nMarkNumber}, {"sight", d.m_nSightRange},
      {"power", d.m_nContactPower}, {"imp", d.m_nContactImpact},
      {"def", d.m_nDefence},     {"impd", d.m_nImpactResist},
      {"stop", d.m_nStopFactor}, {"getsc", d.m_nScore},
      {"faction", c.m_nFaction},
  };
  for (const auto& [szKey, n] : fields) {
    out.Key(szKey);
    out.Number(n);
  }
  out.Close('}');
}

// A character may be given as the name of another one, "self" or "player", instead of an object;
// both then share one object in the run.
bool IsAlias(const Json* p, const char* sz) { return p && p->kind == Json::STRING && p->s == sz; }
bool IsChara(const Json* p) { return p && p->kind == Json::OBJECT; }

// The effects of the run, recorded, then done as the stage does them.
class cRecordedEffects : public cCodeEffects {
 public:
  // Labels by address, filled by Run before the code is evaluated; RecalcSight uses them to report
  // whom a call concerned.
  std::map<const cCharaBase*, std::string> names;
  std::vector<int> gaugeHp, gaugeSp;
  std::vector<std::tuple<int, int, int>> speeds;
  std::vector<std::string> sights;

  // Like the other overrides, notes the arguments and then calls the base class, so the effect
  // still takes place and can change the state printed later.
  void StartHPGauge(cCharaBase& c, int nDelta) override {
    gaugeHp.push_back(nDelta);
    cCodeEffects::StartHPGauge(c, nDelta);
  }
  void StartSPGauge(cCharaBase& c, int nDelta) override {
    gaugeSp.push_back(nDelta);
    cCodeEffects::StartSPGauge(c, nDelta);
  }
  void SetScrollSpeed(int nAxis, int bOn, int nValue) override {
    speeds.emplace_back(nAxis, bOn, nValue);
    cCodeEffects::SetScrollSpeed(nAxis, bOn, nValue);
  }
  void RecalcSight(cCharaBase& c) override {
    const auto it = names.find(&c);
    // A character that Run did not set up is listed as "?".
    sights.push_back(it != names.end() ? it->second : "?");
    cCodeEffects::RecalcSight(c);
  }
};

// The window exists to receive posted messages; Run reads them from the queue itself.
plat::LRESULT IgnoreMessages(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }

// rand() calls from the seed to the generator's state now (the period is 2^32).
std::int64_t CountRandCalls(unsigned seed) {
  // Replays the generator from the seed until it reaches the present state and counts the steps.
  // This holds only while the formula below is the one the generator behind GetRandState uses. If
  // the state is still the seed, the count is 0.
  const std::uint32_t now = plat::GetRandState();
  std::uint32_t state = seed;
  std::int64_t n = 0;
  // The bound ends the search after one full period if the state is never met.
  while (state != now && n < (std::int64_t{1} << 32)) {
    state = state * 214013u + 2531011u;
    ++n;
  }
  return n;
}

std::vector<std::string> ReportFaults(const std::string& osPath) {
  std::ifstream in(osPath, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return of lines ended by CR LF, so it does not show up in the JSON.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind with position 0 tests for a prefix. Other lines of the report are left out.
    if (line.rfind("err V[", 0) == 0 || line.rfind("err L[", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A temporary folder, removed with the object.
class cTempFolder {
 public:
  cTempFolder() {
    // mkdtemp replaces the X characters in place, so this must be a writable array. On failure the
    // path stays empty, which Run checks.
    char pattern[] = "/tmp/qm-inspect-eval-XXXXXX";
    if (::mkdtemp(pattern)) m_strPath = pattern;
  }
  ~cTempFolder() {
    // The overload with an error code does not throw for file-system errors, which matters in a
    // destructor.
    std::error_code ec;
    if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
  }
  cTempFolder(const cTempFolder&) = delete;
  cTempFolder& operator=(const cTempFolder&) = delete;
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
};

// Returns the exit code 1, so callers can report and leave in one statement.
int Fail(const char* szFile, const std::string& why) {
  std::fprintf(stderr, "qm-inspect eval: %s: %s\n", szFile, why.c_str());
  return 1;
}

int Run(const char* szFile, const Json& input) {
  const Json* code = input.Find("code");
  const Json* state = input.Find("state");
  // Input errors are found before any global state is touched, so returning here needs no
  // clean-up.
  if (!code || code->kind != Json::STRING) return Fail(szFile, "no \"code\" text");
  if (!IsChara(state) || !IsChara(state->Find("self"))) return Fail(szFile, "no \"state\" with a \"self\" character");
  const std::string sjis = ToSjis(code->s);

  cTempFolder temp;
  if (temp.Path().empty()) return Fail(szFile, "no temporary folder");
  // Two spellings of one path: ReportFaults opens the file by the form with slashes, while the
  // program's log function gets the one with backslashes.
  const std::string reportOs = temp.Path() + "/Report_Game.txt";
  std::string reportProgram = reportOs;
  for (char& ch : reportProgram)
    if (ch == '/') ch = '\\';
  SetDebugLog(0, "");
  // From here on the log goes to the temporary folder, where the fault lines are picked up after
  // the run.
  if (SetLogFile(reportProgram.c_str()) != 1) return Fail(szFile, "the report cannot be created");
  const plat::HWND hWnd = plat::CreateWindowHandle(IgnoreMessages);
  // Messages that the code sends to the main window now arrive at this one, where close requests
  // can be counted.
  g_hWnd = hWnd;
  cRecordingBoxService boxes;
  // Swaps in the recording service until Run returns, so a message box does not stop the tool to
  // wait for a user.
  const cScopedBoxService scopedBoxes(boxes);

  // The stage: its record, the live progress record and the scene.
  g_StageData.m_dSubSteps = 1;
  g_StageData.m_dSubStepsSq = 1;
  g_StageData.m_nAutoScrollX = Int32(state->Find("scroll_x"));
  g_StageData.m_nAutoScrollY = Int32(state->Find("scroll_y"));
  g_StageData.m_nScrollModeX = Int32(state->Find("auto_x"));
  g_StageData.m_nScrollModeY = Int32(state->Find("auto_y"));
  FillTable(g_LiveProgress.m_Variable, kCommonSize, state->Find("common"));
  g_LiveProgress.m_nStageScore = Int32(state->Find("score"));
  g_LiveProgress.m_nLives = Int32(state->Find("lives"));
  auto scene = std::make_unique<cStageScene>();
  FillTable(scene->m_StageVars, kStageSize, state->Find("stage"));
  scene->m_nTimeLimit = Int32(state->Find("time_limit"));
  scene->m_bNoTimeLimit = Int32(state->Find("no_time_limit"));
  scene->m_bCheckHp = Int32(state->Find("check_hp"));

  // The characters: self, player 0 (self when aliased) and the target.
  const Json* jPlayer = state->Find("player");
  const Json* jTarget = state->Find("target");
  // An aliased player must be the same object as self, since a change to one has to show in the
  // other.
  const bool bSelfIsPlayer = IsAlias(jPlayer, "self");
  cCharaBase* self = nullptr;
  cCharaBase* player = nullptr;
  cCharaBase* target = nullptr;
  if (bSelfIsPlayer) {
    self = player = &g_Players.emplace_back();
  } else {
    // These pointers are kept while more characters are added below, so the containers must not
    // move their elements when they grow.
    self = &g_Charas.emplace_back();
    if (IsChara(jPlayer)) player = &g_Players.emplace_back();
  }
  FillChara(*self, *state->Find("self"));
  // Skipped for an alias, which has been filled as self already.
  if (player && player != self) FillChara(*player, *jPlayer);
  if (IsAlias(jTarget, "self")) {
    target = self;
  } else if (IsAlias(jTarget, "player")) {
    // Stays null if the input names no player; the output then shows the target as null.
    target = player;
  } else if (IsChara(jTarget)) {
    target = &g_Charas.emplace_back();
    FillChara(*target, *jTarget);
  }
  self->m_pTarget = target;

  cRecordedEffects effects;
  if (target) effects.names[target] = "target";
  if (player) effects.names[player] = "player";
  // Written last so that a character with several roles is reported as "self", and a target that
  // is also the player as "player".
  effects.names[self] = "self";
  SetCodeEffects(&effects);

  const unsigned seed = static_cast<unsigned>(Int(state->Find("seed")));
  // Seeded right before the evaluation and counted right after it, so the set-up and the output
  // have no share in rand_calls.
  plat::srand(seed);
  const int nResult = EvalCode(sjis, self);
  // The pointer refers to a local object and must not stay registered past this function.
  SetCodeEffects(nullptr);
  const std::int64_t nRandCalls = CountRandCalls(seed);

  int nCloses = 0;
  plat::MSG m{};
  // Empties the queue of the window; messages other than WM_CLOSE are thrown away.
  while (plat::PeekMessage(&m, hWnd, 0, 0, plat::PM_REMOVE))
    if (m.message == plat::WM_CLOSE) ++nCloses;

  cJsonOut out;
  out.Open('{');
  // The optional name is passed through, which lets a caller match results to cases.
  if (const Json* name = input.Find("name"); name && name->kind == Json::STRING) {
    out.Key("name");
    out.Text(name->s);
  }
  out.Key("result");
  out.Number(nResult);
  out.Key("rand_calls");
  out.Number(nRandCalls);
  out.Key("self");
  WriteChara(out, *self);
  out.Key("target");
  // The order matters: an alias to a missing player is null, and an alias to an existing character
  // is written as its name, not as a second copy.
  if (!target) out.Null();
  else if (IsAlias(jTarget, "self")) out.Text("self");
  else if (IsAlias(jTarget, "player")) out.Text("player");
  else WriteChara(out, *target);
  out.Key("player");
  if (bSelfIsPlayer) out.Text("self");
  else if (player) WriteChara(out, *player);
  else out.Null();
  // Printed in full after the run, so the caller can compare them with the input to see what the
  // code changed.
  const std::pair<const char*, const cArray<int>*> tables[] = {{"common", &g_LiveProgress.m_Variable},
                                                                {"stage", &scene->m_StageVars}};
  for (const auto& [szKey, pTable] : tables) {
    out.Key(szKey);
    out.Open('[');
    for (const int v : *pTable) out.Number(v);
    out.Close(']');
  }
  // Read after the run as well. Several close requests still give 1 for "close".
  const std::pair<const char*, int> values[] = {
      {"time_limit", scene->m_nTimeLimit},  {"no_time_limit", scene->m_bNoTimeLimit},
      {"scroll_x", g_StageData.m_nAutoScrollX}, {"scroll_y", g_StageData.m_nAutoScrollY},
      {"auto_x", g_StageData.m_nScrollModeX},   {"auto_y", g_StageData.m_nScrollModeY},
      {"score", g_LiveProgress.m_nStageScore},  {"lives", g_LiveProgress.m_nLives},
      {"check_hp", scene->m_bCheckHp},          {"close", nCloses > 0 ? 1 : 0},
  };
  for (const auto& [szKey, n] : values) {
    out.Key(szKey);
    out.Number(n);
  }
  out.Key("boxes");
  out.Open('[');
  // The recorded text is Shift-JIS and has to become UTF-8 for the JSON output.
  for (const cRecordingBoxService::Box& box : boxes.Boxes()) out.Text(plat::SjisToUtf8Lossy(box.strText));
  out.Close(']');
  out.Key("reports");
  out.Open('[');
  // Must happen while temp is alive, because its destructor deletes the report.
  for (const std::string& line : ReportFaults(reportOs)) out.Text(line);
  out.Close(']');
  const std::pair<const char*, const std::vector<int>*> gauges[] = {{"gauge_hp", &effects.gaugeHp},
                                                                     {"gauge_sp", &effects.gaugeSp}};
  for (const auto& [szKey, pList] : gauges) {
    out.Key(szKey);
    out.Open('[');
    for (const int n : *pList) out.Number(n);
    out.Close(']');
  }
  // A list of triples in call order, for example ["x",1,3] for axis 0, bOn 1 and value 3.
  out.Key("set_speed");
  out.Open('[');
  for (const auto& [nAxis, bOn, nValue] : effects.speeds) {
    out.Open('[');
    out.Text(nAxis == 0 ? "x" : "y");
    out.Number(bOn);
    out.Number(nValue);
    out.Close(']');
  }
  out.Close(']');
  out.Key("sight_recalc");
  out.Open('[');
  for (const std::string& who : effects.sights) out.Text(who);
  out.Close(']');
  out.Close('}');
  std::printf("%s\n", out.Str().c_str());

  // Cleared before the lists, so no character is left pointing to one already destroyed; the
  // window handle is likewise reset before its window goes.
  self->m_pTarget = nullptr;
  g_Charas.clear();
  g_Players.clear();
  scene.reset();
  g_hWnd = plat::NULL_HWND;
  plat::DestroyWindow(hWnd);
  // Faults in the evaluated code do not change the exit code; they appear under "reports".
  return 0;
}

}  // namespace

// Exit codes: 2 for wrong usage, 1 for input or set-up that fails, 0 once the JSON is printed.
// argv[1] is the subcommand, so the file is argv[2].
int InspectEval(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qm-inspect eval FILE.json\n");
    return 2;
  }
  const char* szFile = argv[2];
  std::error_code ec;
  // Turns away folders and missing files before opening; the error code keeps the check from
  // throwing.
  if (!std::filesystem::is_regular_file(szFile, ec)) return Fail(szFile, "not a readable file");
  std::ifstream in(szFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading up to the end sets eof, which is no error; any other failed state is.
  if (!in.good() && !in.eof()) return Fail(szFile, "cannot be read");
  Json input;
  std::string why;
  if (!cJsonReader(text).Read(input, why)) return Fail(szFile, why);
  if (input.kind != Json::OBJECT) return Fail(szFile, "not a JSON object");
  return Run(szFile, input);
}
