// The program's file names and the path helpers.
//
// Every name is relative to the working folder, the project's folder, and is a Shift-JIS byte string
// with backslashes. The helpers work on buffers of MAX_PATH (260) bytes: a result that would not fit
// makes the function fail (result 0) without writing past the buffer.
#pragma once
#include <string>
#include "platform/core/win_types.h"

// The path table. Rows that nothing reads are empty texts; the indexes are those of the full table.
inline constexpr int kPathCount = 47;
extern const char* const g_szPath[kPathCount];

enum PathIndex {
  PATH_DATA = 0,                // "data\"
  PATH_DEFAULT = 1,             // "default\"
  PATH_COMMON_PALETTE = 7,      // "data\CommonPalette.cplt4"
  PATH_WORLD_MAP = 13,          // "data\WorldMap.dat"
  PATH_DB_ANIME_SET = 15,       // the ten database files, every other row
  PATH_DB_ANIME = 17,
  PATH_DB_BMP_CHARA_EXC = 19,
  PATH_DB_SWORD_TYPE = 21,
  PATH_DB_EFFECT = 23,
  PATH_DB_CHARA_EFFECT = 25,
  PATH_DB_SCR_EFFECT = 27,
  PATH_DB_PICTURE = 29,
  PATH_DB_SOUND = 31,
  PATH_DB_BGM = 33,
  PATH_SYSTEM_DATA = 35,        // "data\System.dat"
  PATH_CHALLENGE_STAGE = 37,    // "data\stg4\c": prefix of the challenge stage files
  PATH_RANKING_STORY = 38,      // 38..40: ranking folders by play mode 0, 1, 2
  PATH_RANKING_CHALLENGE = 39,
  PATH_RANKING_FREE = 40,
  PATH_STORY_SLOT = 41,         // "user_data\story\Story": + two-digit slot + ".dat"
  PATH_CHALLENGE_DATA = 42,     // "user_data\challenge\Challenge.dat"
  PATH_OPTION = 43,             // "user_data\Option.dat"
  PATH_KEY_CONFIG = 45,         // "user_data\KeyConfig.dat"
  PATH_BOOT = 46,               // "user_data\Boot.dat"
};

// The extension table; rows 0 and 2 are not read and are empty.
inline constexpr int kExtCount = 4;
extern const char* const g_szExt[kExtCount];
enum ExtIndex { EXT_STAGE = 1 /* "stg4" */, EXT_RANKING = 3 /* "rkg" */ };

// The folder table, a parent before its children.
inline constexpr int kFolderCount = 22;
extern const char* const g_szFolder[kFolderCount];

// Creates every folder of the folder table in table order; existing folders and failures are
// passed over silently.
void CreateProjectFolders();

// A relative path becomes the full path against the current folder; an absolute one is left as it
// is. 0 (path unchanged) when the current folder cannot be read or the full path cannot be formed.
int MakeAbsolutePath(char* szPath);
// An absolute path becomes the path relative to the current folder; a relative one is left as it
// is. 0 (path unchanged) when the current folder cannot be read or no relative path exists.
int MakeRelativePath(char* szPath);
int MakeRelativePathStr(std::string& strPath);

// Keeps only the part after the last backslash that is not the trail byte of a double-byte
// character.
void StripDirectory(char* szPath);

// Copies the name to out; when it has a dot, what follows the last dot becomes szExt (the dot kept),
// or with szExt null the last dot and what follows are removed: result 1. Without a dot out is the
// plain copy and the result 0. The last dot is searched over the whole text, folders included.
int ChangeExtension(char* szOut, const char* szName, const char* szExt);
// The text after the last dot; 0 without a dot (out unchanged).
int GetExtension(char* szOut, const char* szName);
// "name.ext" -> "name_ab.ext", each digit written as '0' + value; 0 without a dot or with an
// extension longer than 31 bytes.
int MakeNumberedName(char* szOut, const char* szName, int nA, int nB);

// The newest existing numbered variant "<name with szExt>_NNN" (NNN from 999 down to 000) of
// szBase: 1 and out set when one exists (file or folder), else 0 and out unchanged.
int FindNumberedFile(char* szOut, const char* szBase, const char* szExt);
int FindNumberedFileStr(std::string& strOut, const std::string& strBase, const char* szExt);
// The same in place: the text is replaced by the variant found.
int FindNumberedFileStr(std::string& strName, const char* szExt);
