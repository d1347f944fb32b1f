/*
 * Loads, saves, copies and describes records by walking lists of their members. SetVersionLayout
 * fills m_Fields and m_Strings with pointers to the data, and the base methods work through these
 * lists without knowing the class. A file starts with a version word; a record is a count and its
 * numbers, a count and its texts, then whatever tables the derived class adds. Reader and writer
 * remember a failure and refuse further work, so a caller can run a whole load or save and check
 * the outcome once. A saved file is built under a temporary name and replaces the target in
 * CloseRecordFile.
 */
#include "data/record.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <utility>
#include "platform/fs/files.h"

// The version whose layout records have in memory; Load returns to it after reading an older file,
// and Save writes by it.
int g_nDataVersion = CURRENT_DATA_VERSION;
int g_nFileVersion = 0;
// When set, LoadStrings removes carriage returns from the record's texts after reading.
int g_bStripCR = 0;
// Gives discard fields an address. Their bytes do not pass through it: loading skips them and
// saving writes zeros.
int g_nDiscard = 0;

namespace {

// Sizes of the two list entries on the system's original 32-bit layout: the bad-index line of an
// excess field or text names them.
constexpr int kFieldEntrySize = 16;
constexpr int kStringEntrySize = 8;

std::size_t EntryBytes(const RECORDFIELD& f) {
  return static_cast<std::size_t>(f.cbSize) * static_cast<std::size_t>(f.nCount);
}

// "user_data\" or "user_data/" at the start, without regard to case.
bool IsUserDataPath(const char* szPath) {
  // The array size includes the closing NUL, so the loop compares the nine letters and index 9 is
  // the separator. A shorter path stops at its own NUL before anything past it is read.
  static const char kFolder[] = "user_data";
  for (std::size_t i = 0; i + 1 < sizeof kFolder; ++i) {
    const char c = szPath[i];
    if (c == '\0' || std::tolower(static_cast<unsigned char>(c)) != kFolder[i]) return false;
  }
  const char cSep = szPath[sizeof kFolder - 1];
  return cSep == '\\' || cSep == '/';
}

void EraseCR(std::string& s) {
  std::erase(s, '\r');
}

}  // namespace

// ---- cRecordReader ----

cRecordReader::cRecordReader(plat::UniqueFile file, int nVersion) : m_File(std::move(file)), m_nVersion(nVersion) {
  // Measures the bytes from the current position to the end and then goes back, because reads,
  // skips and counts are checked against m_nRemaining. If seeking fails, m_nRemaining is not set
  // here.
  std::FILE* f = m_File.get();
  if (!f) return;
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return;
  const long end = std::ftell(f);
  if (end < here || std::fseek(f, here, SEEK_SET) != 0) return;
  m_nRemaining = static_cast<std::size_t>(end - here);
}

// The bytes are copied, so the caller's buffer need not outlive the reader.
cRecordReader::cRecordReader(const void* data, std::size_t size, int nVersion)
    : m_Bytes(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size),
      m_nRemaining(size),
      m_nVersion(nVersion) {}

cRecordReader::~cRecordReader() = default;

bool cRecordReader::ReadVersion() {
  int v = 0;
  if (!ReadInt(v)) {
    // Replaces the general text ReadInt left through Fail with one that names the missing part.
    m_strDamage = "the file has no version word";
    return false;
  }
  m_nVersion = v;
  g_nFileVersion = v;
  return true;
}

bool cRecordReader::Read(void* p, std::size_t n) {
  if (m_bDamaged) return false;
  // Checked before reading, so a short file does not leave a value half filled.
  if (n > m_nRemaining) {
    Fail("the file ends early");
    return false;
  }
  if (n == 0) return true;
  if (m_File) {
    if (std::fread(p, 1, n, m_File.get()) != n) {
      Fail("the file cannot be read");
      return false;
    }
  } else {
    std::memcpy(p, m_Bytes.data() + m_nOffset, n);
  }
  m_nOffset += n;
  m_nRemaining -= n;
  return true;
}

bool cRecordReader::Skip(std::size_t n) {
  if (m_bDamaged) return false;
  if (n > m_nRemaining) {
    Fail("the file ends early");
    return false;
  }
  // Bytes in memory need no seek, since m_nOffset alone is their read position.
  if (m_File && n > 0 && std::fseek(m_File.get(), static_cast<long>(n), SEEK_CUR) != 0) {
    Fail("the file cannot be read");
    return false;
  }
  m_nOffset += n;
  m_nRemaining -= n;
  return true;
}

// Reads into a local of fixed width, so v keeps its old value on failure. The short, byte and
// double readers below do the same.
bool cRecordReader::ReadInt(int& v) {
  std::int32_t x = 0;
  if (!Read(&x, 4)) return false;
  v = x;
  return true;
}

bool cRecordReader::ReadShort(short& v) {
  std::int16_t x = 0;
  if (!Read(&x, 2)) return false;
  v = x;
  return true;
}

bool cRecordReader::ReadByte(char& v) {
  char x = 0;
  if (!Read(&x, 1)) return false;
  v = x;
  return true;
}

bool cRecordReader::ReadDouble(double& v) {
  double x = 0;
  if (!Read(&x, 8)) return false;
  v = x;
  return true;
}

bool cRecordReader::ReadCount(int& n, std::size_t nMinBytes) {
  n = 0;
  int v = 0;
  if (!ReadInt(v)) return false;
  if (v < 0) {
    Fail("a negative count");
    return false;
  }
  // nMinBytes is the least one element takes in the file. With 40 bytes left and 4 per element, 10
  // passes and 11 fails, before the caller allocates for it. Dividing avoids an overflow that
  // multiplying could cause; 0 turns the check off.
  if (nMinBytes > 0 && static_cast<std::size_t>(v) > m_nRemaining / nMinBytes) {
    Fail("a count larger than the rest of the file");
    return false;
  }
  n = v;
  return true;
}

bool cRecordReader::ReadText(std::string& s) {
  int nLen = 0;
  if (!ReadInt(nLen)) return false;
  if (nLen < 1) {
    Fail("a text length below 1");
    return false;
  }
  // The stored length includes the NUL. An empty text is the length 1 alone, with no byte after
  // it, just as WriteText writes it; reading one here would put the stream out of step.
  if (nLen == 1) {
    s.clear();
    return true;
  }
  if (static_cast<std::size_t>(nLen) > m_nRemaining) {
    Fail("a text longer than the rest of the file");
    return false;
  }
  std::string bytes(static_cast<std::size_t>(nLen), '\0');
  if (!Read(bytes.data(), bytes.size())) return false;
  bytes.resize(std::strlen(bytes.c_str()));  // the text ends at its first NUL
  s = std::move(bytes);
  return true;
}

// A refused Enter does not raise the depth, so Leave belongs only after an Enter that returned
// true.
bool cRecordReader::Enter() {
  if (m_bDamaged) return false;
  if (m_nDepth >= kRecordNestingLimit) {
    Fail("records nested too deep");
    return false;
  }
  ++m_nDepth;
  return true;
}

void cRecordReader::Leave() {
  if (m_nDepth > 0) --m_nDepth;
}

void cRecordReader::Fail(const char* szWhat) {
  // The first failure is kept, since later ones are mostly its consequences. The offset moves only
  // after a successful read, so a short read is reported at its start and a bad count just past
  // the count word.
  if (m_bDamaged) return;
  m_bDamaged = true;
  m_strDamage = std::string(szWhat) + " at byte " + std::to_string(m_nOffset);
}

// ---- cRecordWriter ----

cRecordWriter::cRecordWriter() = default;

cRecordWriter::cRecordWriter(plat::UniqueFile file) : m_File(std::move(file)) {
  if (!m_File) m_bFailed = true;
}

cRecordWriter::~cRecordWriter() {
  // Not closed by CloseRecordFile: the temporary file goes.
  if (m_File && !m_strTemp.empty()) {
    // Closed before deleting, because Windows normally refuses to delete an open file.
    m_File.reset();
    plat::DeleteFile(m_strTemp.c_str());
  }
}

// After one failure further writes do nothing, so callers may ignore single results and check Ok
// at the end.
bool cRecordWriter::Write(const void* p, std::size_t n) {
  if (m_bFailed) return false;
  if (n == 0) return true;
  if (m_File) {
    if (std::fwrite(p, 1, n, m_File.get()) != n) m_bFailed = true;
  } else {
    const auto* b = static_cast<const unsigned char*>(p);
    m_Bytes.insert(m_Bytes.end(), b, b + n);
  }
  return !m_bFailed;
}

bool cRecordWriter::WriteText(const std::string& s) {
  // The text ends at its first NUL. "abc" is written as length 4 and four bytes, an empty text as
  // length 1 alone. The limit below keeps the length plus one within int.
  const std::size_t nLen = std::strlen(s.c_str());
  if (nLen >= static_cast<std::size_t>(INT_MAX)) {
    m_bFailed = true;
    return false;
  }
  WriteInt(static_cast<int>(nLen) + 1);
  if (nLen > 0) Write(s.c_str(), nLen + 1);
  return !m_bFailed;
}

// ---- cRecordVisitor ----

void cRecordVisitor::Member(const char* szName, cRecord& rec) {
  BeginMember(szName);
  rec.Describe(*this);
}

// ---- cRecord ----

cRecord& cRecord::operator=(const cRecord& src) {
  if (this != &src) {
    // The lists point to their owner's members, so they are emptied instead of copied; with the
    // source's pointers this object would load into and save from the source. ClearFields,
    // CopyFrom, Load, Save and Describe rebuild them before use.
    m_Fields.clear();
    m_Strings.clear();
    const_cast<cRecord&>(src).OnCopySource(g_nDataVersion);
  }
  return *this;
}

cRecord::~cRecord() = default;

void cRecord::OnCopySource(int) {}
// A class that declares nothing saves its record part as two zero counts.
void cRecord::SetVersionLayout(int) { ClearLayout(); }
void cRecord::ValidateRecord() {}
void cRecord::DescribeTables(cRecordVisitor&) {}

// A SetVersionLayout must start with this: layouts are rebuilt many times on one object, and the
// entries would otherwise pile up and be stored twice.
void cRecord::ClearLayout() {
  m_Fields.clear();
  m_Strings.clear();
}

// Keeps the address itself, so p must stay valid as long as the layout is used. The element size
// is held in a signed char and must not exceed 127; longer data goes into nCount.
void cRecord::AddRawField(void* p, int nCount, int cbSize, eFieldType type, const char* szName) {
  RECORDFIELD f;
  f.lpOwner = this;
  f.lpData = p;
  f.nCount = nCount;
  f.cbSize = static_cast<signed char>(cbSize);
  f.type = type;
  f.szName = szName ? szName : "";
  m_Fields.push_back(f);
}

// The overloads of this group differ in width and sign. Loading and saving move raw bytes whatever
// the sign; the type is there for the visitor and to mark discard fields.
void cRecord::AddByteField(char* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 1, eFieldType::Signed, szName);
}
void cRecord::AddByteField(signed char* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 1, eFieldType::Signed, szName);
}
void cRecord::AddByteField(unsigned char* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 1, eFieldType::Unsigned, szName);
}
void cRecord::AddShortField(short* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 2, eFieldType::Signed, szName);
}
void cRecord::AddShortField(unsigned short* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 2, eFieldType::Unsigned, szName);
}
void cRecord::AddIntField(int* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 4, eFieldType::Signed, szName);
}
void cRecord::AddIntField(unsigned* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 4, eFieldType::Unsigned, szName);
}
void cRecord::AddDoubleField(double* p, int nCount, const char* szName) {
  AddRawField(p, nCount, 8, eFieldType::Float, szName);
}
// Keeps the place of a stored value that has no member. Its size may exceed g_nDiscard, so code
// that walks m_Fields must test for Discard before it touches lpData.
void cRecord::AddDiscardField(int cbSize, int nCount, const char* szName) {
  AddRawField(&g_nDiscard, nCount, cbSize, eFieldType::Discard, szName);
}

void cRecord::AddStringFields(std::string* p, int n, const char* szName) {
  for (int i = 0; i < n; ++i) {
    RECORDSTRING s;
    s.lpOwner = this;
    s.lpString = p;
    s.szName = szName ? szName : "";
    m_Strings.push_back(s);
  }
}

// Resets declared members only; tables are left to the derived class, as in cRankTable::Clear.
// Called from a constructor, it reaches the SetVersionLayout of the class being constructed, not
// that of a class derived from it.
void cRecord::ClearFields() {
  SetVersionLayout(g_nDataVersion);
  for (const RECORDFIELD& f : m_Fields) {
    if (f.type != eFieldType::Discard) std::memset(f.lpData, 0, EntryBytes(f));
  }
  for (const RECORDSTRING& s : m_Strings) s.lpString->clear();
}

void cRecord::CopyFrom(const cRecord& src) {
  SetVersionLayout(g_nDataVersion);
  cRecord& from = const_cast<cRecord&>(src);
  // Both sides get the same version's layout, so for two records of one class entry i is the same
  // member in both. Tables outside the layout are not copied.
  if (&from != this) from.SetVersionLayout(g_nDataVersion);
  const std::size_t nFields = std::min(m_Fields.size(), from.m_Fields.size());
  for (std::size_t i = 0; i < nFields; ++i) {
    const RECORDFIELD& to = m_Fields[i];
    const RECORDFIELD& fr = from.m_Fields[i];
    if (to.type == eFieldType::Discard || fr.type == eFieldType::Discard) continue;
    // The smaller size limits the copy: if the target's array is longer, its last elements keep
    // their values.
    std::memmove(to.lpData, fr.lpData, std::min(EntryBytes(to), EntryBytes(fr)));
  }
  const std::size_t nStrings = std::min(m_Strings.size(), from.m_Strings.size());
  for (std::size_t i = 0; i < nStrings; ++i) {
    if (m_Strings[i].lpString != from.m_Strings[i].lpString) *m_Strings[i].lpString = *from.m_Strings[i].lpString;
  }
}

void cRecord::Load(cRecordReader& r) {
  const int nVersion = r.Version();
  // The layout has to match the version that wrote the stream, or values would land in the wrong
  // members.
  SetVersionLayout(nVersion);
  int nFields = 0;
  if (r.ReadInt(nFields)) {
    if (nFields < 0) r.Fail("a negative field count");
    const int nDeclared = static_cast<int>(m_Fields.size());
    // The file's count drives the loop. If it holds 2 fields and the layout declares 3, the third
    // keeps the value it had before the load.
    for (int i = 0; i < nFields && r.Ok(); ++i) {
      if (i >= nDeclared) {
        // More fields than the layout of the file's version declares: the stream would go out of
        // step, so the read stops here.
        if (!r.UserFile()) ReportContainerFault('V', i, nDeclared, kFieldEntrySize);
        r.Fail("more fields than the record declares");
        break;
      }
      const RECORDFIELD& f = m_Fields[static_cast<std::size_t>(i)];
      if (f.type == eFieldType::Discard) {
        r.Skip(EntryBytes(f));
      } else {
        r.Read(f.lpData, EntryBytes(f));
      }
    }
  }
  // Runs after a failure too, where it reads nothing, so that the layout below is restored in
  // either case.
  LoadStrings(r);
  if (g_nDataVersion != nVersion) SetVersionLayout(g_nDataVersion);
}

void cRecord::LoadStrings(cRecordReader& r) {
  int nTexts = 0;
  if (r.ReadInt(nTexts)) {
    if (nTexts < 0) r.Fail("a negative text count");
    const int nDeclared = static_cast<int>(m_Strings.size());
    for (int i = 0; i < nTexts && r.Ok(); ++i) {
      if (i >= nDeclared) {
        if (!r.UserFile()) ReportContainerFault('V', i, nDeclared, kStringEntrySize);
        r.Fail("more texts than the record declares");
        break;
      }
      // Read into a local first, so a damaged text leaves the member unchanged.
      std::string text;
      if (!r.ReadText(text)) break;
      *m_Strings[static_cast<std::size_t>(i)].lpString = std::move(text);
    }
  }
  if (g_bStripCR) StripCR();
}

void cRecord::Save(cRecordWriter& w) {
  // The current layout is used whatever version the record was loaded from, so saving brings an
  // old record to the present form.
  SetVersionLayout(g_nDataVersion);
  w.WriteInt(static_cast<int>(m_Fields.size()));
  for (const RECORDFIELD& f : m_Fields) {
    if (f.type == eFieldType::Discard) {
      // Zeros of the full size keep the fields behind it at the position the layout expects.
      const std::vector<unsigned char> zeros(EntryBytes(f), 0);
      w.Write(zeros.data(), zeros.size());
    } else {
      w.Write(f.lpData, EntryBytes(f));
    }
  }
  SaveStrings(w);
}

void cRecord::SaveStrings(cRecordWriter& w) {
  w.WriteInt(static_cast<int>(m_Strings.size()));
  for (const RECORDSTRING& s : m_Strings) {
    std::string& text = *s.lpString;
    const std::size_t nul = text.find('\0');
    // Shortens the member itself, so after saving the record in memory equals what a load would
    // give back.
    if (nul != std::string::npos) text.resize(nul);
    w.WriteText(text);
  }
}

void cRecord::SaveValidated(cRecordWriter& w) {
  ValidateRecord();
  // The qualified call bypasses overrides: a derived Save can use this for its record part without
  // calling itself, but tables are not written here.
  cRecord::Save(w);
}

void cRecord::StripCR() {
  for (const RECORDSTRING& s : m_Strings) EraseCR(*s.lpString);
}

void cRecord::Describe(cRecordVisitor& v) {
  // Describing rebuilds the layout too, so the visitor gets pointers to this object's present
  // members, numbers first, then texts, then tables.
  SetVersionLayout(g_nDataVersion);
  v.BeginRecord();
  for (const RECORDFIELD& f : m_Fields) {
    if (f.type != eFieldType::Discard) v.Field(f);
  }
  for (const RECORDSTRING& s : m_Strings) v.Text(s.szName, *s.lpString);
  DescribeTables(v);
  v.EndRecord();
}

int cRecord::LoadFile(const char* szPath, std::string* pFailure) {
  std::unique_ptr<cRecordReader> r = OpenRecordRead(szPath);
  if (!r) {
    if (pFailure) *pFailure = "the file cannot be opened";
    return 0;
  }
  // Without a readable version word the record stays untouched. A failure later in the load leaves
  // it partly overwritten, so callers that need the old state should load into a second object.
  if (r->Ok()) Load(*r);
  const bool bOk = r->Ok();
  if (pFailure) *pFailure = r->DamageText();
  CloseRecordFile(r);
  return bOk ? 1 : 0;
}

int cRecord::SaveFile(const char* szPath) {
  std::unique_ptr<cRecordWriter> w = OpenRecordWrite(szPath);
  if (!w) return 0;
  // Save returns nothing; write errors collect in the writer, and CloseRecordFile turns them into
  // the result.
  Save(*w);
  return CloseRecordFile(w);
}

int cRecord::LoadBytes(const void* data, std::size_t size, std::string* pDamage) {
  cRecordReader r(data, size);
  if (r.ReadVersion()) Load(r);
  if (pDamage) *pDamage = r.DamageText();
  return r.Ok() ? 1 : 0;
}

// The bytes begin with the version word, as a file does, so LoadBytes can read them back.
std::vector<unsigned char> cRecord::SaveBytes() {
  cRecordWriter w;
  w.WriteVersion();
  Save(w);
  return w.Bytes();
}

// ---- file helpers ----

std::unique_ptr<cRecordReader> OpenRecordRead(const char* szPath) {
  if (!szPath || !*szPath) szPath = "err";
  if (std::strlen(szPath) >= static_cast<std::size_t>(plat::MAX_PATH)) return nullptr;
  plat::UniqueFile f = plat::OpenFile(szPath, "rb");
  if (!f) return nullptr;
  auto r = std::make_unique<cRecordReader>(std::move(f));
  // Set before any record is read, because Load and LoadStrings report excess entries only for
  // files outside the user folder; a user file just fails to load.
  r->SetUserFile(IsUserDataPath(szPath));
  // The result is left in the reader: a file without a version word still gives a non-null reader,
  // and the caller has to test Ok.
  r->ReadVersion();
  return r;
}

std::unique_ptr<cRecordWriter> OpenRecordWrite(const char* szPath) {
  if (!szPath || !*szPath) return nullptr;
  if (std::strlen(szPath) >= static_cast<std::size_t>(plat::MAX_PATH)) return nullptr;
  // The temporary file stands beside the target, so the final move stays within one folder.
  std::string strTemp = std::string(szPath) + ".tmp";
  plat::UniqueFile f = plat::OpenFile(strTemp.c_str(), "wb");
  if (!f) return nullptr;
  auto w = std::make_unique<cRecordWriter>(std::move(f));
  w->m_strTarget = szPath;
  w->m_strTemp = std::move(strTemp);
  w->WriteVersion();
  return w;
}

void CloseRecordFile(std::unique_ptr<cRecordReader>& r) {
  r.reset();
}

int CloseRecordFile(std::unique_ptr<cRecordWriter>& w) {
  if (!w) return 0;
  int nResult = w->Ok() ? 1 : 0;
  if (w->m_File && !w->m_strTemp.empty()) {
    // The order matters: the data is flushed to disk, the file closed, and only then moved over
    // the target. If a step fails, the move is skipped or has failed, the temporary file is
    // deleted and the result is 0. A writer in memory skips all this and returns just its state.
    if (nResult && !plat::SyncFile(w->m_File)) nResult = 0;
    if (!plat::CloseFile(w->m_File)) nResult = 0;
    if (nResult && !plat::MoveFileReplace(w->m_strTemp.c_str(), w->m_strTarget.c_str())) nResult = 0;
    if (!nResult) plat::DeleteFile(w->m_strTemp.c_str());
  }
  w.reset();
  return nResult;
}

// ---- plain tables ----

void LoadIntTable(cRecordReader& r, cArray<int>& table) {
  int n = 0;
  // On a bad count the table keeps its old contents.
  if (!r.ReadCount(n, 4)) return;
  table.assign(static_cast<std::size_t>(n), 0);
  // The values are read as one block straight into the ints, which relies on int being 4 bytes.
  r.Read(table.data(), table.size() * 4);
}

// An empty table is just the count 0, since Write does nothing for zero bytes.
void SaveIntTable(cRecordWriter& w, const cArray<int>& table) {
  w.WriteInt(static_cast<int>(table.size()));
  w.Write(table.data(), table.size() * 4);
}

void LoadByteTable(cRecordReader& r, cArray<unsigned char>& table) {
  int n = 0;
  // One byte per element, so a count up to the number of bytes left is accepted.
  if (!r.ReadCount(n, 1)) return;
  table.assign(static_cast<std::size_t>(n), 0);
  r.Read(table.data(), table.size());
}

void SaveByteTable(cRecordWriter& w, const cArray<unsigned char>& table) {
  w.WriteInt(static_cast<int>(table.size()));
  w.Write(table.data(), table.size());
}
