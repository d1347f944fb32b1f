/*
 * Keeps ranking tables of fixed length and stores them in one file per play mode and stage.
 * LoadRanking reads such a file whole or falls back to default tables, AddRank asks FindRankPos
 * for a place and shifts the lines below it down, and SaveRanking writes to the path MakeDataPath
 * builds. A successful load ends with full tables, so insertion need not handle a missing table or
 * line. The helpers at the end turn numbers and times into padded text.
 */
#include "data/rank_data.h"

#include "base/logs.h"
#include "base/paths.h"
#include "platform/text/sjis.h"

cRankFile g_RankFile;

namespace {

// The genre whose smaller value ranks first (the clear time).
constexpr int kLowIsBetterTable = 2;

}  // namespace

// ---- cRankEntry ----

cRankEntry::cRankEntry() { ClearFields(); }

// One layout serves all file versions. The numbers are stored before the texts, so m_strName comes
// last in the file although the class declares it between the two ints.
void cRankEntry::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_bValid);
  RECORD_FIELD(m_nScore);
  RECORD_STRING(m_strName);
}

// ---- cRankTable ----

cRankTable::cRankTable() { Clear(); }

void cRankTable::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_bHighIsBetter);
}

// ClearFields zeroes the ranking direction too, so whoever clears a table must set it again, as
// ResetRanking does.
void cRankTable::Clear() {
  ClearFields();
  m_Entries.assign(static_cast<std::size_t>(kLines), cRankEntry());
}

void cRankTable::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadRecordTable(r, m_Entries, cRankEntry());
}

void cRankTable::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Entries);
}

void cRankTable::DescribeTables(cRecordVisitor& v) { v.Records("m_Entries", m_Entries); }

// ---- cRankFile ----

cRankFile::cRankFile() {
  ClearFields();
  ResetRanking();
}

void cRankFile::SetVersionLayout(int) { ClearLayout(); }

void cRankFile::ResetRanking() {
  m_Tables.assign(static_cast<std::size_t>(kTables), cRankTable());
  for (int i = 0; i < kTables; ++i) m_Tables.At(i).m_bHighIsBetter = i == kLowIsBetterTable ? 0 : 1;
}

void cRankFile::Load(cRecordReader& r) {
  cRecord::Load(r);
  // Every table reads its own lines, so the tables start without any.
  cRankTable empty;
  empty.m_Entries.clear();
  LoadRecordTable(r, m_Tables, empty);
  // A damaged read leaves before the repairs below, with the tables perhaps half filled;
  // LoadRanking therefore loads into a local object.
  if (!r.Ok()) return;
  if (r.Version() <= 180) {
    m_Tables.resize(static_cast<std::size_t>(kTables));
    // Tables added by the resize start with direction 0, which would rank the smallest HP and SP
    // first.
    m_Tables.At(3).m_bHighIsBetter = 1;
    m_Tables.At(4).m_bHighIsBetter = 1;
  }
  // A newer file with fewer tables or lines would be read past their ends when drawn.
  if (m_Tables.size() > static_cast<std::size_t>(kTables)) m_Tables.resize(static_cast<std::size_t>(kTables));
  for (int i = static_cast<int>(m_Tables.size()); i < kTables; ++i) {
    cRankTable table;
    table.m_bHighIsBetter = i == kLowIsBetterTable ? 0 : 1;
    m_Tables.push_back(table);
  }
  // Lines are stored best first, so cutting a longer table drops its lowest ranks; a shorter one
  // is filled with free lines.
  for (cRankTable& table : m_Tables) table.m_Entries.resize(static_cast<std::size_t>(cRankTable::kLines), cRankEntry());
}

void cRankFile::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveRecordTable(w, m_Tables);
}

void cRankFile::DescribeTables(cRecordVisitor& v) { v.Records("m_Tables", m_Tables); }

// ---- insertion ----

int FindRankPos(const cRankTable& table, int nValue) {
  // Relies on sorted lines with the free ones last. With 900, 500, 500 and a free line, larger
  // first, 700 enters at 1 and 500 at 3.
  for (int i = 0; i < static_cast<int>(table.m_Entries.size()); ++i) {
    const cRankEntry& line = table.m_Entries[static_cast<std::size_t>(i)];
    if (!line.m_bValid) return i;
    if (table.m_bHighIsBetter ? nValue > line.m_nScore : nValue < line.m_nScore) return i;
  }
  return -1;
}

void AddRank(cRankTable& table, const std::string& strName, int nValue) {
  const int nPos = FindRankPos(table, nValue);
  if (nPos < 0) return;  // appended and removed again: the table stays as it was
  cRankEntry line;
  line.m_bValid = 1;
  line.m_strName = strName;
  line.m_nScore = nValue;
  // The table is one line too long until pop_back, which restores its length.
  table.m_Entries.insert(table.m_Entries.begin() + nPos, line);
  table.m_Entries.pop_back();
}

// ---- the file ----

std::string StageFilePart(const std::string& strName) {
  std::size_t nStart = 0;
  for (std::size_t i = 0; i < strName.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(strName[i]);
    // The second byte of a Shift JIS character can equal a backslash, so the pair is skipped
    // together; otherwise the name would be cut inside that character.
    if (plat::IsSjisLeadByte(c) && i + 1 < strName.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') nStart = i + 1;
  }
  return strName.substr(nStart);
}

int MakeDataPath(std::string& strOut, int nPlayMode, const std::string& strStageName) {
  // The mode is an offset from PATH_RANKING_STORY, so the three ranking folders must stand in mode
  // order in g_szPath.
  if (nPlayMode < 0 || nPlayMode > 2) return 0;
  const std::string strFile = StageFilePart(strStageName);
  FormatString(strOut, "%s%s%s", g_szPath[PATH_RANKING_STORY + nPlayMode], strFile.c_str(), g_szExt[EXT_RANKING]);
  return 1;
}

int LoadRanking(cRankFile& file, int nPlayMode, const std::string& strStageName) {
  std::string strPath;
  cRankFile loaded;
  if (!MakeDataPath(strPath, nPlayMode, strStageName) || !loaded.LoadFile(strPath.c_str())) {
    file.ResetRanking();
    return 0;
  }
  file = loaded;
  return 1;
}

int SaveRanking(cRankFile& file, int nPlayMode, const std::string& strStageName) {
  std::string strPath;
  if (!MakeDataPath(strPath, nPlayMode, strStageName)) return 0;
  return file.SaveFile(strPath.c_str());
}

// ---- numbers as text ----

int CountDigits(int n) {
  // Widened before negation, because the smallest int has no positive counterpart in int.
  long long v = n < 0 ? -static_cast<long long>(n) : n;
  int nDigits = 1;
  while (v >= 10) {
    v /= 10;
    ++nDigits;
  }
  return nDigits;
}

void IntToPadStr(std::string& strOut, int v, int nWidth, int bZero, int bPlus) {
  const int nDigits = CountDigits(v);
  // The width counts digits without the sign: -5 at width 3 gives "-005" with bZero and "-  5"
  // without.
  if (nWidth <= 0 || nWidth < nDigits) nWidth = nDigits;
  long long nAbs = v < 0 ? -static_cast<long long>(v) : v;
  std::string strText;
  for (int i = 0; i < nWidth; ++i) {
    strText.insert(strText.begin(), static_cast<char>('0' + nAbs % 10));
    nAbs /= 10;
  }
  if (!bZero) {
    // Stops before the last character, so 0 still shows one digit.
    for (std::size_t i = 0; i + 1 < strText.size() && strText[i] == '0'; ++i) strText[i] = ' ';
  }
  if (v < 0) {
    strText.insert(strText.begin(), '-');
  } else if (bPlus) {
    strText.insert(strText.begin(), '+');
  }
  strOut = strText;
}

void FormatTime(std::string& strOut, int nTime) {
  // For example, 12345 is 123 seconds and 45 hundredths, shown as "02:03.45".
  const int nSeconds = nTime / 100;
  const int nMin = nSeconds / 60;
  const int nSec = nSeconds % 60;
  std::string strMin;
  std::string strSec;
  std::string strHundredths;
  IntToPadStr(strMin, nMin, 2, 1, 0);
  IntToPadStr(strSec, nSec, 2, 1, 0);
  IntToPadStr(strHundredths, nTime % 100, 2, 1, 0);
  FormatString(strOut, "%s:%s.%s", strMin.c_str(), strSec.c_str(), strHundredths.c_str());
}

int CountValue(const std::vector<int>& values, int nValue) {
  int n = 0;
  for (const int v : values) n += v == nValue ? 1 : 0;
  return n;
}
