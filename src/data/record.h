// The versioned record base and the record file format.
//
// Every persistent file is a record file: an int32 format version, then one root record. A record
// declares its plain members and its texts for a given format version in SetVersionLayout; the base
// reads, writes, clears and copies whatever the two lists name. A derived class reads and writes its
// own tables after the base part, and migrates older versions at the end of its Load.
//
// Record layout (little-endian, no padding):
//   int32 N, then the N declared fields (nCount elements of cbSize bytes each)
//   int32 S, then S texts: int32 L = length + 1, then (when L != 1) the bytes and a NUL
//   the class's own tables (int32 count, then the elements)
//
// Reading is bounded: the reader knows how many bytes remain. A count or a text length that cannot
// fit in the rest of the file, a negative one, more fields or texts than the layout declares, or
// nesting deeper than kRecordNestingLimit damages the read: the reader stops (every later read
// fails and leaves its target unchanged) and the load fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "base/checked_array.h"
#include "platform/fs/files.h"

// The data-format version of this system.
inline constexpr int CURRENT_DATA_VERSION = 544;

// The decimal digits of a non-negative number, as a NUL-terminated text.
struct DECIMALTEXT {
  char sz[12] = {};
  explicit constexpr DECIMALTEXT(int n) {
    int nLen = 0;
    for (int v = n; v > 9; v /= 10) ++nLen;
    for (int i = nLen; i >= 0; --i, n /= 10) sz[i] = static_cast<char>('0' + n % 10);
  }
};
inline constexpr DECIMALTEXT kDataVersionDigits{CURRENT_DATA_VERSION};
// CURRENT_DATA_VERSION as text ("544"), made from the number.
inline constexpr const char* kDataVersionText = kDataVersionDigits.sz;
// The version written and laid out for; the game initialisation sets it to CURRENT_DATA_VERSION
// (it starts with that value, so tools and tests need not set it).
extern int g_nDataVersion;
// The version of the record file read last (ReadVersion stores it): for showing only, the records
// lay themselves out for their reader's Version().
extern int g_nFileVersion;
// When set, carriage returns are deleted from the declared texts of every loaded record.
extern int g_bStripCR;
// Receives members that an old version stores and the current layout has dropped.
extern int g_nDiscard;

// Deepest nesting of record tables a reader accepts (the root record's tables are depth 1).
inline constexpr int kRecordNestingLimit = 32;

// How a field's bytes are shown (dumps only; the file format knows only sizes).
enum class eFieldType : signed char { Signed, Unsigned, Float, Discard };

class cRecord;
class cRecordReader;
class cRecordWriter;

// One declared plain member.
struct RECORDFIELD {
  cRecord* lpOwner = nullptr;
  void* lpData = nullptr;     // g_nDiscard (or nothing) for a dropped member
  int nCount = 0;             // elements
  signed char cbSize = 0;     // bytes per element: 1, 2, 4 or 8
  eFieldType type = eFieldType::Signed;
  const char* szName = "";    // member name, for dumps
};

// One declared text member.
struct RECORDSTRING {
  cRecord* lpOwner = nullptr;
  std::string* lpString = nullptr;
  const char* szName = "";
};

// Reads the bytes of one record file (or of a byte buffer) with the remaining bytes always known.
class cRecordReader {
 public:
  // Reads from an open file, from its current position to its end, and closes it at the end.
  // nVersion: the layout version until ReadVersion reads one.
  explicit cRecordReader(plat::UniqueFile file, int nVersion = CURRENT_DATA_VERSION);
  // Reads from a copy of the bytes.
  cRecordReader(const void* data, std::size_t size, int nVersion = CURRENT_DATA_VERSION);
  cRecordReader(const cRecordReader&) = delete;
  cRecordReader& operator=(const cRecordReader&) = delete;
  ~cRecordReader();

  // Reads the int32 format version into Version() and g_nFileVersion; fewer than 4 bytes damage the
  // read (and both are left as they were). The file helpers call it; readers of a whole file do not.
  bool ReadVersion();
  // The format version the records read lay themselves out for and migrate from.
  int Version() const { return m_nVersion; }

  // Every read fails (false, target unchanged) once the reader is damaged, and damages it when the
  // bytes asked for are not there.
  bool Read(void* p, std::size_t n);
  bool Skip(std::size_t n);
  bool ReadInt(int& v);
  bool ReadShort(short& v);
  bool ReadByte(char& v);
  bool ReadDouble(double& v);
  // An int32 element count: negative, or more elements of at least nMinBytes each than the rest
  // of the file can hold, damages the read (n is then 0).
  bool ReadCount(int& n, std::size_t nMinBytes);
  // A text as records store it (int32 L = length + 1, then L bytes when L != 1; the text is the
  // bytes before the first NUL). L below 1 or past the end damages the read. No CR stripping.
  bool ReadText(std::string& s);

  // Nesting of record tables: Enter fails (and damages the read) beyond kRecordNestingLimit.
  bool Enter();
  void Leave();
  int Depth() const { return m_nDepth; }

  // A user file (under user_data, or a replay): a damaged read is refused like any other, but
  // fields or texts beyond the layout are not reported as a program fault (no WM_CLOSE).
  void SetUserFile(bool bUserFile) { m_bUserFile = bUserFile; }
  bool UserFile() const { return m_bUserFile; }

  bool Ok() const { return !m_bDamaged; }
  bool Damaged() const { return m_bDamaged; }
  // Damages the read; the first reason (with the offset it was found at) is kept.
  void Fail(const char* szWhat);
  const std::string& DamageText() const { return m_strDamage; }
  std::size_t Remaining() const { return m_nRemaining; }
  std::size_t Offset() const { return m_nOffset; }

 private:
  plat::UniqueFile m_File;  // none: the reader reads m_Bytes
  std::vector<unsigned char> m_Bytes;
  std::size_t m_nOffset = 0;
  std::size_t m_nRemaining = 0;
  int m_nDepth = 0;
  int m_nVersion = CURRENT_DATA_VERSION;
  bool m_bDamaged = false;
  bool m_bUserFile = false;
  std::string m_strDamage;
};

// Writes one record file (or a byte buffer). Every write is checked; a failure is kept.
class cRecordWriter {
 public:
  // Into a byte buffer (Bytes()).
  cRecordWriter();
  // Into an open file, closed when the writer ends (CloseRecordFile closes it with a check).
  explicit cRecordWriter(plat::UniqueFile file);
  cRecordWriter(const cRecordWriter&) = delete;
  cRecordWriter& operator=(const cRecordWriter&) = delete;
  ~cRecordWriter();

  bool Write(const void* p, std::size_t n);
  bool WriteInt(int v) { return Write(&v, 4); }
  bool WriteShort(short v) { return Write(&v, 2); }
  bool WriteByte(char v) { return Write(&v, 1); }
  bool WriteDouble(double v) { return Write(&v, 8); }
  // The record text format; the text is written up to its first NUL.
  bool WriteText(const std::string& s);
  bool WriteVersion() { return WriteInt(g_nDataVersion); }

  bool Ok() const { return !m_bFailed; }
  const std::vector<unsigned char>& Bytes() const { return m_Bytes; }

 private:
  friend std::unique_ptr<cRecordWriter> OpenRecordWrite(const char* szPath);
  friend int CloseRecordFile(std::unique_ptr<cRecordWriter>& w);
  plat::UniqueFile m_File;  // none: the writer fills m_Bytes
  std::vector<unsigned char> m_Bytes;
  bool m_bFailed = false;
  // Set by OpenRecordWrite: the file is a temporary one beside the target, renamed over it when
  // closed after a clean write, deleted otherwise.
  std::string m_strTarget;
  std::string m_strTemp;
};

// Walks a record for dumps: fields, texts, then the class's own tables.
class cRecordVisitor {
 public:
  virtual ~cRecordVisitor() = default;
  virtual void BeginRecord() = 0;
  virtual void EndRecord() = 0;
  virtual void Field(const RECORDFIELD& f) = 0;
  virtual void Text(const char* szName, const std::string& s) = 0;
  // A table of records: BeginTable, each element's Describe, EndTable.
  virtual void BeginTable(const char* szName) = 0;
  virtual void EndTable() = 0;
  // A nested record that is a member (not a table element): BeginMember, its Describe.
  virtual void BeginMember(const char* szName) = 0;
  // Tables of plain values.
  virtual void IntValues(const char* szName, const int* p, std::size_t n) = 0;
  virtual void ByteValues(const char* szName, const unsigned char* p, std::size_t n, bool bSigned) = 0;
  virtual void TextValues(const char* szName, const std::string* p, std::size_t n) = 0;

  // What a record's DescribeTables calls.
  template <class T>
  void Records(const char* szName, cArray<T>& table);
  void Member(const char* szName, cRecord& rec);
  void Ints(const char* szName, const cArray<int>& t) { IntValues(szName, t.data(), t.size()); }
  void Bytes(const char* szName, const cArray<unsigned char>& t) { ByteValues(szName, t.data(), t.size(), false); }
  void Bytes(const char* szName, const cArray<char>& t) {
    ByteValues(szName, reinterpret_cast<const unsigned char*>(t.data()), t.size(), true);
  }
  void Texts(const char* szName, const cArray<std::string>& t) { TextValues(szName, t.data(), t.size()); }
};

class cRecord {
 public:
  cRecord() = default;
  // The lists are not copied: every operation lays the record out again before it uses them.
  cRecord(const cRecord&) {}
  // The base part of every record assignment: calls OnCopySource(g_nDataVersion) on src; the lists
  // are left to the next operation's layout. The derived assignment copies its members and tables.
  cRecord& operator=(const cRecord& src);
  virtual ~cRecord();

  virtual void OnCopySource(int nVersion);
  // Re-declares the lists for format version v; the base declares nothing.
  virtual void SetVersionLayout(int nVersion);
  // Generic load: the fields and texts of r.Version()'s layout, then the current layout again.
  // A derived Load calls it first, then reads its tables (LoadRecordTable...), then migrates.
  virtual void Load(cRecordReader& r);
  // Generic save in the current layout; a derived Save calls it first, then writes its tables.
  virtual void Save(cRecordWriter& w);
  // The validation hook of SaveValidated (and of readers that call it after a load); empty here.
  virtual void ValidateRecord();
  // Dumps: the class's own tables, in file order (DescribeTables), after the fields and texts.
  virtual void DescribeTables(cRecordVisitor& v);

  void ClearLayout();
  void ClearFields();
  void CopyFrom(const cRecord& src);
  void LoadStrings(cRecordReader& r);
  void SaveStrings(cRecordWriter& w);
  void SaveValidated(cRecordWriter& w);
  void StripCR();
  // The whole record for a dump, laid out for g_nDataVersion.
  void Describe(cRecordVisitor& v);

  // 1 loaded, 0 when the file does not open or its read is damaged (pFailure then says why).
  int LoadFile(const char* szPath, std::string* pFailure = nullptr);
  // 1 written (the file replaced as a whole), 0 when it cannot be created or a write failed; a
  // failure keeps the old file.
  int SaveFile(const char* szPath);
  // The same on bytes (a version word, then the record); LoadBytes sets g_nFileVersion as well.
  int LoadBytes(const void* data, std::size_t size, std::string* pDamage = nullptr);
  std::vector<unsigned char> SaveBytes();

  const cArray<RECORDFIELD>& Fields() const { return m_Fields; }
  const cArray<RECORDSTRING>& Strings() const { return m_Strings; }

 protected:
  // Layout helpers: each appends one entry with lpOwner = this.
  void AddByteField(char* p, int nCount, const char* szName = "");
  void AddByteField(signed char* p, int nCount, const char* szName = "");
  void AddByteField(unsigned char* p, int nCount, const char* szName = "");
  void AddShortField(short* p, int nCount, const char* szName = "");
  void AddShortField(unsigned short* p, int nCount, const char* szName = "");
  void AddIntField(int* p, int nCount, const char* szName = "");
  void AddIntField(unsigned* p, int nCount, const char* szName = "");
  void AddDoubleField(double* p, int nCount, const char* szName = "");
  void AddStringFields(std::string* p, int n, const char* szName = "");
  // A member that version v stores and the current format has dropped: its bytes are consumed.
  void AddDiscardField(int cbSize, int nCount = 1, const char* szName = "");
  // Any entry built directly (a member read with the width an old version used, and the like).
  void AddRawField(void* p, int nCount, int cbSize, eFieldType type, const char* szName = "");

  // Deduces size, count and type from the member (scalar or array): RECORD_FIELD(m_nX).
  template <class T>
  void AddField(const char* szName, T& member);

 private:
  mutable cArray<RECORDFIELD> m_Fields;
  mutable cArray<RECORDSTRING> m_Strings;
};

// Declares a plain member (scalar or array) or a text member by name, inside SetVersionLayout.
#define RECORD_FIELD(member) AddField(#member, member)
#define RECORD_STRING(member) AddStringFields(&(member), 1, #member)

template <class T>
void cRecord::AddField(const char* szName, T& member) {
  using E = std::remove_all_extents_t<T>;
  static_assert(!std::is_same_v<E, bool>, "declare flags as int or char, not bool");
  static_assert(std::is_arithmetic_v<E>, "plain members only");
  static_assert(sizeof(E) == 1 || sizeof(E) == 2 || sizeof(E) == 4 || sizeof(E) == 8);
  const int nCount = static_cast<int>(sizeof(T) / sizeof(E));
  const eFieldType type = std::is_floating_point_v<E> ? eFieldType::Float
                          : std::is_signed_v<E>       ? eFieldType::Signed
                                                      : eFieldType::Unsigned;
  AddRawField(static_cast<void*>(&member), nCount, static_cast<int>(sizeof(E)), type, szName);
}

// File helpers. OpenRecordRead: a null or empty path becomes "err"; a path of 260 bytes or more is
// not opened; a path in user_data (any case) gives a user-file reader; when the file opens, its
// version word is read into g_nFileVersion (a file too short for it gives a damaged reader).
// OpenRecordWrite: writes into a temporary file beside the target and starts it with
// g_nDataVersion; CloseRecordFile renames it over the target when every write succeeded and the
// file is on the device (result 1), else removes it (result 0).
std::unique_ptr<cRecordReader> OpenRecordRead(const char* szPath);
std::unique_ptr<cRecordWriter> OpenRecordWrite(const char* szPath);
void CloseRecordFile(std::unique_ptr<cRecordReader>& r);
int CloseRecordFile(std::unique_ptr<cRecordWriter>& w);

// Smallest number of bytes one element of a table takes in a file (the count check of the readers).
inline constexpr std::size_t kMinRecordBytes = 8;  // N = 0, S = 0

// Reads a table of records: an int32 count n, then the table is emptied, made n copies of
// `prototype` long, and each element is loaded in order (one nesting level deeper).
template <class T>
void LoadRecordTable(cRecordReader& r, cArray<T>& table, const T& prototype);
template <class T>
void SaveRecordTable(cRecordWriter& w, cArray<T>& table);
// Tables of plain values: an int32 count, then the values (int32 or one byte each).
void LoadIntTable(cRecordReader& r, cArray<int>& table);
void SaveIntTable(cRecordWriter& w, const cArray<int>& table);
void LoadByteTable(cRecordReader& r, cArray<unsigned char>& table);
void SaveByteTable(cRecordWriter& w, const cArray<unsigned char>& table);

// ---- template bodies ----

template <class T>
void cRecordVisitor::Records(const char* szName, cArray<T>& table) {
  BeginTable(szName);
  for (T& e : table) e.Describe(*this);
  EndTable();
}

template <class T>
void LoadRecordTable(cRecordReader& r, cArray<T>& table, const T& prototype) {
  int n = 0;
  if (!r.ReadCount(n, kMinRecordBytes)) return;
  table.clear();
  if (n == 0 || !r.Enter()) return;
  table.assign(static_cast<std::size_t>(n), prototype);
  for (T& e : table) {
    if (!r.Ok()) break;
    e.Load(r);
  }
  r.Leave();
}

template <class T>
void SaveRecordTable(cRecordWriter& w, cArray<T>& table) {
  w.WriteInt(static_cast<int>(table.size()));
  for (T& e : table) e.Save(w);
}
