#include "base/system_ini.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include "platform/fs/files.h"

SystemIni g_SystemIni;

namespace {

constexpr int kMaxRounds = 10000;
constexpr std::size_t kMaxText = kIniBufferSize - 1;  // the buffer keeps its terminating byte
constexpr std::size_t kFreeStageSize = sizeof(SystemIni{}.m_szFreeStage);

enum KeyEnd { kKeyValue, kKeyLine, kEndOfFile, kEndMark };

// One key or value of at most kMaxText bytes. A longer one is read to its end like any other,
// but the round's key and value are dropped: nothing is stored from it.
struct BoundedText {
  std::string strText;
  bool bTooLong = false;
  void Add(int c) {
    if (strText.size() < kMaxText)
      strText.push_back(static_cast<char>(c));
    else
      bTooLong = true;
  }
};

// Reads a key up to "=" (kKeyValue) or a line feed (kKeyLine). Carriage returns, spaces and tabs
// are skipped; a byte 0 ends the file (kEndMark).
KeyEnd ReadKey(std::FILE* file, BoundedText& key) {
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) return kEndOfFile;
    if (c == '\r' || c == ' ' || c == '\t') continue;
    if (c == '\0') return kEndMark;
    if (c == '=') return kKeyValue;
    if (c == '\n') return kKeyLine;
    key.Add(c);
  }
}

// Reads a value up to a space, tab, "/", line feed or byte 0 (consumed) or the end of the file.
// A carriage return is part of the value.
void ReadValue(std::FILE* file, BoundedText& value) {
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF || c == ' ' || c == '\t' || c == '/' || c == '\n' || c == '\0') return;
    value.Add(c);
  }
}

// Leading decimal digits with an optional sign; no digits give 0; out-of-range values saturate.
int ParseIniInt(const std::string& text) {
  std::size_t pos = 0;
  bool bNegative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) bNegative = text[pos++] == '-';
  long long n = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    if (n <= INT_MAX) n = n * 10 + (text[pos] - '0');
  if (bNegative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

void StoreValue(SystemIni& ini, int nEntry, const std::string& value) {
  switch (nEntry) {
    case 0: ini.m_nDirect3D = ParseIniInt(value); break;
    case 1: ini.m_nWindowMode = ParseIniInt(value); break;
    case 2: ini.m_nBpp = ParseIniInt(value); break;
    case 3: ini.m_nVSync = ParseIniInt(value); break;
    case 4: ini.m_nShowFps = ParseIniInt(value); break;
    case 5:
      if (value.size() > 1 && value.size() < kFreeStageSize)
        std::memcpy(ini.m_szFreeStage, value.c_str(), value.size() + 1);
      break;
    default: break;  // no key, or an entry this record has no member for
  }
}

}  // namespace

void SetFreeStageDefault(SystemIni& ini, std::string_view strDefault) {
  const bool bTake = !strDefault.empty() && strDefault.size() < kFreeStageSize;
  const std::size_t length = bTake ? strDefault.size() : 0;
  if (length != 0) std::memcpy(ini.m_szFreeStage, strDefault.data(), length);
  ini.m_szFreeStage[length] = '\0';
}

int ReadSystemIni(const char* fileName, SystemIni& ini, const std::function<int(std::string_view)>& findKey) {
  plat::UniqueFile file = plat::OpenFile(fileName, "rb");
  if (!file) return 0;
  for (int nRound = 0; nRound < kMaxRounds; ++nRound) {
    BoundedText key;
    switch (ReadKey(file.get(), key)) {
      case kEndOfFile: return 0;
      case kEndMark: return 1;
      case kKeyLine:
        if (!key.bTooLong && key.strText == "Exit") return 1;
        continue;
      case kKeyValue: break;
    }
    BoundedText value;
    ReadValue(file.get(), value);
    if (key.bTooLong || value.bTooLong) continue;
    StoreValue(ini, findKey(key.strText), value.strText);
  }
  return 1;
}
