// Records as JSON text (the inspection tool): members by their declared names, in file order,
// texts converted from Shift-JIS to UTF-8.
#pragma once
#include <string>
#include "data/record.h"

// Writes one JSON value: a record's Describe, or a sequence of calls that the caller brackets.
class cJsonRecordWriter : public cRecordVisitor {
 public:
  void BeginRecord() override;
  void EndRecord() override;
  void Field(const RECORDFIELD& f) override;
  void Text(const char* szName, const std::string& s) override;
  void BeginTable(const char* szName) override;
  void EndTable() override;
  void BeginMember(const char* szName) override;
  void IntValues(const char* szName, const int* p, std::size_t n) override;
  void ByteValues(const char* szName, const unsigned char* p, std::size_t n, bool bSigned) override;
  void TextValues(const char* szName, const std::string* p, std::size_t n) override;

  // A member of the current object (the caller's own keys, e.g. "version").
  void Number(const char* szName, long long n);
  // A bare array of records (a table file): BeginArray, each Describe, EndArray.
  void BeginArray();
  void EndArray();

  const std::string& Text() const { return m_strOut; }

 private:
  void Key(const char* szName);  // the next value's key; nullptr inside an array
  void Separate();
  void Quoted(const std::string& sjis);
  std::string m_strOut;
  std::string m_strPendingKey;
  bool m_bHasPendingKey = false;
  std::vector<bool> m_First;  // per open object or array: nothing written in it yet
  int m_nIndent = 0;
  void NewLine();
};

// The record as one JSON object.
std::string RecordToJson(cRecord& rec);
