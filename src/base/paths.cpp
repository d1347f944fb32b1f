/*
 * Holds the path, extension and folder tables and edits names in MAX_PATH buffers. Apart from
 * StripDirectory, which shortens its buffer in place, the editing helpers build the new name
 * locally and hand it to CopyOut last, so a result that does not fit leaves the caller's buffer as
 * it was. The std::string functions wrap the buffer versions. Relative names are resolved against
 * the folder that is current at the time of the call, so changing it changes what the conversions
 * and the numbered-file search find.
 */
#include "base/paths.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include "platform/fs/files.h"
#include "platform/text/sjis.h"

using plat::MAX_PATH;

// The position of a row is its PathIndex value, so an empty row has to stay: removing one would
// move every later name to the wrong index.
const char* const g_szPath[kPathCount] = {
    "data\\",                               // 0
    "default\\",                            // 1
    "", "", "", "", "",                     // 2..6
    "data\\CommonPalette.cplt4",            // 7
    "", "", "", "", "",                     // 8..12
    "data\\WorldMap.dat",                   // 13
    "",                                     // 14
    "data\\database\\AnimeSet.dat",         // 15
    "",
    "data\\database\\Anime.dat",            // 17
    "",
    "data\\database\\Bmp_CharaExc.dat",     // 19
    "",
    "data\\database\\SwordType.dat",        // 21
    "",
    "data\\database\\Effect.dat",           // 23
    "",
    "data\\database\\CharaEffect.dat",      // 25
    "",
    "data\\database\\ScrEffect.dat",        // 27
    "",
    "data\\database\\Picture.dat",          // 29
    "",
    "data\\database\\Sound.dat",            // 31
    "",
    "data\\database\\Bgm.dat",              // 33
    "",
    "data\\System.dat",                     // 35
    "",
    "data\\stg4\\c",                        // 37
    "user_data\\story\\",                   // 38
    "user_data\\challenge\\",               // 39
    "user_data\\free\\",                    // 40
    "user_data\\story\\Story",              // 41
    "user_data\\challenge\\Challenge.dat",  // 42
    "user_data\\Option.dat",                // 43
    "",                                     // 44
    "user_data\\KeyConfig.dat",             // 45
    "user_data\\Boot.dat",                  // 46
};

const char* const g_szExt[kExtCount] = {"", "stg4", "", "rkg"};

const char* const g_szFolder[kFolderCount] = {
    "user_data",      "user_data\\story", "user_data\\challenge", "user_data\\free",
    "user_data\\rpl4", "data",             "data\\database",      "data\\stg4",
    "data\\stg4\\old_ver", "data\\work",   "data\\plt4",          "bmp",
    "bmp\\back",      "bmp\\chara_sp",    "bmp\\effect",         "bmp\\picture",
    "bmp\\sword",     "bmp\\convert",     "bmp\\plt",            "bmp\\hbt",
    "wave",           "bgm",
};

namespace {

constexpr std::size_t kMaxExtension = 31;

// Writes s with its terminator into a MAX_PATH buffer; false (buffer untouched) when it would not fit.
bool CopyOut(char* szOut, std::string_view s) {
  // Equality is refused too, because the terminator needs a byte of its own: 259 bytes of text
  // fit, 260 do not.
  if (s.size() >= static_cast<std::size_t>(MAX_PATH)) return false;
  std::memcpy(szOut, s.data(), s.size());
  szOut[s.size()] = '\0';
  return true;
}

// The text held in a MAX_PATH buffer; false when the buffer holds no terminator.
bool ReadBuffer(const char* szBuf, std::string_view& out) {
  // The scan stops after MAX_PATH bytes, so a full-size buffer without a terminator is not read
  // past its end; a count of 260 then means that none was found.
  const std::size_t n = strnlen(szBuf, MAX_PATH);
  if (n >= static_cast<std::size_t>(MAX_PATH)) return false;
  out = std::string_view(szBuf, n);
  return true;
}

bool IsTerminated(const char* szBuf) {
  std::string_view text;
  return ReadBuffer(szBuf, text);
}

// A lead byte followed by a valid trail byte: one double-byte character.
bool IsDbcsPair(unsigned char lead, unsigned char trail) {
  return plat::IsSjisLeadByte(lead) && plat::IsSjisTrailByte(trail);
}

bool ReadCurrentDirectory(char* szCur) {
  const plat::DWORD n = plat::GetCurrentDirectory(MAX_PATH, szCur);
  // Zero is a failure, and a count of MAX_PATH or more is taken as a path that did not fit, so
  // szCur may be used only after true.
  return n != 0 && n < static_cast<plat::DWORD>(MAX_PATH);
}

}  // namespace

void CreateProjectFolders() {
  for (const char* szFolder : g_szFolder) plat::CreateDirectory(szFolder);
}

int MakeAbsolutePath(char* szPath) {
  if (!IsTerminated(szPath)) return 0;
  if (!plat::PathIsRelative(szPath)) return 1;
  char szCur[MAX_PATH];
  if (!ReadCurrentDirectory(szCur)) return 0;
  char szFull[MAX_PATH];
  const plat::DWORD n = plat::GetFullPathName(szPath, MAX_PATH, szFull);
  if (n == 0 || n >= static_cast<plat::DWORD>(MAX_PATH)) return 0;
  // The first write to szPath; every failure above returns before it and leaves the path
  // unchanged.
  return CopyOut(szPath, std::string_view(szFull, n)) ? 1 : 0;
}

int MakeRelativePath(char* szPath) {
  if (!IsTerminated(szPath)) return 0;
  if (plat::PathIsRelative(szPath)) return 1;
  char szCur[MAX_PATH];
  if (!ReadCurrentDirectory(szCur)) return 0;
  char szRel[MAX_PATH];
  // The directory attribute marks szCur as a folder, so the relative path starts inside it; taken
  // as a file name, it would start from the parent folder.
  if (!plat::PathRelativePathTo(szRel, szCur, plat::FILE_ATTRIBUTE_DIRECTORY, szPath,
                                plat::FILE_ATTRIBUTE_ARCHIVE))
    return 0;
  std::string_view rel;
  if (!ReadBuffer(szRel, rel)) return 0;
  return CopyOut(szPath, rel) ? 1 : 0;
}

int MakeRelativePathStr(std::string& strPath) {
  char szPath[MAX_PATH];
  if (!CopyOut(szPath, strPath)) return 0;
  const int nResult = MakeRelativePath(szPath);
  // Assigned only on success, so a text too long for the buffer or without a relative path is
  // kept.
  if (nResult) strPath = szPath;
  return nResult;
}

// In Shift-JIS the second byte of 表 is 0x5C, the same as a backslash. For "bmp\表.bmp" the walk
// steps over that byte and keeps the separator at index 3, leaving "表.bmp"; a plain search for the
// last backslash would leave ".bmp".
void StripDirectory(char* szPath) {
  std::string_view path;
  if (!ReadBuffer(szPath, path)) return;
  // Walk forward so that every byte is classed as the start or the second half of a character.
  std::size_t nSep = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // A lead byte at the very end has no partner and counts as a single character, which keeps the
    // look-ahead inside the text.
    if (i + 1 < path.size() && IsDbcsPair(c, static_cast<unsigned char>(path[i + 1]))) {
      ++i;
    } else if (c == '\\') {
      nSep = i;
    }
  }
  if (nSep == std::string_view::npos) return;
  const std::size_t nRest = path.size() - nSep - 1;
  // Source and destination overlap in the same buffer, so this has to be memmove. After a trailing
  // backslash nRest is 0 and the name becomes empty.
  std::memmove(szPath, szPath + nSep + 1, nRest);
  szPath[nRest] = '\0';
}

// "a.b.stg4" with "rkg" gives "a.b.rkg", and with null "a.b". Result 0 has two meanings: there was
// no dot, and szOut holds the plain copy if it fits, or the new name was too long and szOut is
// untouched.
int ChangeExtension(char* szOut, const char* szName, const char* szExt) {
  const std::string_view name(szName);
  const std::size_t nDot = name.rfind('.');
  if (nDot == std::string_view::npos) {
    CopyOut(szOut, name);
    return 0;
  }
  std::string result(name.substr(0, nDot));
  if (szExt) {
    result += '.';
    result += szExt;
  }
  return CopyOut(szOut, result) ? 1 : 0;
}

int GetExtension(char* szOut, const char* szName) {
  const std::string_view name(szName);
  const std::size_t nDot = name.rfind('.');
  if (nDot == std::string_view::npos) return 0;
  // A name ending in a dot succeeds with an empty extension.
  return CopyOut(szOut, name.substr(nDot + 1)) ? 1 : 0;
}

// "Stage.stg4" with 0 and 7 gives "Stage_07.stg4". Both values must be 0 to 9, since they are not
// checked and 10 would write ':' instead of a digit.
int MakeNumberedName(char* szOut, const char* szName, int nA, int nB) {
  const std::string_view name(szName);
  const std::size_t nDot = name.rfind('.');
  if (nDot == std::string_view::npos) return 0;
  if (name.size() - nDot - 1 > kMaxExtension) return 0;
  std::string result(name.substr(0, nDot));
  result += '_';
  result += static_cast<char>('0' + nA);
  result += static_cast<char>('0' + nB);
  result += name.substr(nDot);
  return CopyOut(szOut, result) ? 1 : 0;
}

int FindNumberedFile(char* szOut, const char* szBase, const char* szExt) {
  char szName[MAX_PATH];
  // szExt is used only when the base has a dot somewhere; a base without one is searched as it
  // stands.
  if (std::strchr(szBase, '.')) {
    if (!ChangeExtension(szName, szBase, szExt)) return 0;
  } else if (!CopyOut(szName, szBase)) {
    return 0;
  }
  char szTry[MAX_PATH];
  // Counting down makes the first hit the highest number. For n = 42 the digits are 0, 4 and 2, so
  // the name ends in "_042"; a search without a hit asks for the attributes of all 1000 names.
  for (int n = 999; n >= 0; --n) {
    const int nLen = std::snprintf(szTry, sizeof szTry, "%s_%d%d%d", szName, n / 100, n / 10 % 10, n % 10);
    if (nLen < 0 || nLen >= MAX_PATH) return 0;  // every candidate has the same length
    if (plat::GetFileAttributes(szTry) != plat::INVALID_FILE_ATTRIBUTES) {
      CopyOut(szOut, std::string_view(szTry, static_cast<std::size_t>(nLen)));
      return 1;
    }
  }
  return 0;
}

// strOut is assigned only after the search has finished with strBase, so both may be the same
// string, as the in-place overload below requires.
int FindNumberedFileStr(std::string& strOut, const std::string& strBase, const char* szExt) {
  char szFound[MAX_PATH];
  if (!FindNumberedFile(szFound, strBase.c_str(), szExt)) return 0;
  strOut = szFound;
  return 1;
}

int FindNumberedFileStr(std::string& strName, const char* szExt) {
  return FindNumberedFileStr(strName, strName, szExt);
}
