/*
 * Keeps progress records in numbered slot files and one challenge file, together with the table a
 * menu lists them from. Loading goes through LoadProgressFile, which reads into a local record and
 * copies it out on success; its callers add the path and the lives rule. The list mirrors the
 * files: BuildSaveSlotList reads them anew, while SaveToSlot updates just the entry it wrote.
 */
#include "data/save_slots.h"

#include "base/logs.h"
#include "base/paths.h"
#include "data/system_data.h"
#include "platform/fs/files.h"

cArray<SAVESLOTENTRY> g_SaveSlots(kSaveSlotCount);

namespace {

void ReportUnreadable(const char* szPath, const std::string& strReason) {
  WriteLog("%s を読み込めません（%s）", szPath, strReason.c_str());
}

bool FileIsThere(const char* szPath) { return plat::GetFileAttributes(szPath) != plat::INVALID_FILE_ATTRIBUTES; }

// A mode outside the table gives nDefault, so a settings table that is too short is never indexed
// past its end.
int ModeValue(const cArray<int>& values, int nPlayMode, int nDefault) {
  if (nPlayMode < 0 || static_cast<std::size_t>(nPlayMode) >= values.size()) return nDefault;
  return values[static_cast<std::size_t>(nPlayMode)];
}

}  // namespace

void MakeSlotPath(std::string& strOut, int nSlot) {
  FormatString(strOut, "%s%02d.dat", g_szPath[PATH_STORY_SLOT], nSlot + 1);
}

int LoadProgressFile(const char* szPath, cProgressData& progress) {
  if (!FileIsThere(szPath)) return 0;
  cProgressData loaded;
  std::string strReason;
  if (!loaded.LoadFile(szPath, &strReason)) {
    ReportUnreadable(szPath, strReason.empty() ? std::string("the file cannot be opened") : strReason);
    return 0;
  }
  progress = loaded;
  return 1;
}

void BuildSaveSlotList(cArray<SAVESLOTENTRY>& list) {
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    SAVESLOTENTRY& entry = list[static_cast<std::size_t>(i)];
    entry = SAVESLOTENTRY{};
    std::string strPath;
    MakeSlotPath(strPath, i);
    if (!FileIsThere(strPath.c_str())) continue;
    entry.bUsed = 1;
    cProgressData loaded;
    if (LoadProgressFile(strPath.c_str(), loaded)) {
      entry.stSaved = loaded.m_SaveTime;
    } else {
      entry.bDamaged = 1;
    }
  }
}

int SaveToSlot(cProgressData& progress, cArray<SAVESLOTENTRY>& list, int nSlot) {
  std::string strPath;
  MakeSlotPath(strPath, nSlot);
  // The new time is part of the saved record, so it must be set before the write; the old one is
  // kept for a failed write.
  const SYSTEMTIME before = progress.m_SaveTime;
  plat::GetLocalTime(&progress.m_SaveTime);
  if (!progress.SaveFile(strPath.c_str())) {
    progress.m_SaveTime = before;
    return 0;
  }
  // A slot number outside the list still gets its file; it just has no entry to update.
  if (nSlot >= 0 && static_cast<std::size_t>(nSlot) < list.size()) {
    SAVESLOTENTRY& entry = list[static_cast<std::size_t>(nSlot)];
    entry.bUsed = 1;
    entry.bDamaged = 0;
    entry.stSaved = progress.m_SaveTime;
  }
  return 1;
}

void ApplyLoadedLives(cProgressData& progress, int nPlayMode) {
  if (ModeValue(g_SystemData.m_InfiniteLives, nPlayMode, 0)) {
    progress.m_nStartLives = progress.m_nLives = cProgressData::kUnlimitedLives;
  } else if (progress.m_nLives == cProgressData::kUnlimitedLives) {
    // A mode without an entry falls back to the current value and so stays unlimited.
    progress.m_nLives = ModeValue(g_SystemData.m_StartLives, nPlayMode, progress.m_nLives);
  }
}

int LoadFromSlot(cProgressData& progress, int nSlot) {
  std::string strPath;
  MakeSlotPath(strPath, nSlot);
  cProgressData loaded;
  if (!LoadProgressFile(strPath.c_str(), loaded)) return 0;
  ApplyLoadedLives(loaded, 0);
  progress = loaded;
  return 1;
}

int LoadChallenge(cProgressData& progress) {
  cProgressData loaded;
  if (!LoadProgressFile(g_szPath[PATH_CHALLENGE_DATA], loaded)) return 0;
  ApplyLoadedLives(loaded, 1);
  progress = loaded;
  return 1;
}
