/*
 * Brings game sound up and down. InitGameSound sets up the music slots first, then sizes and fills
 * the effect tables, opens DirectSound and loads the effects; the tables must be filled before
 * LoadSoundEffects reads them. If DirectSound fails, the music slots and tables remain but no
 * effect is loaded.
 */
#include "sound/sound_setup.h"

#include <algorithm>
#include <cstdio>
#include "base/logs.h"
#include "data/database.h"
#include "data/option_data.h"
#include "data/system_data.h"
#include "platform/audio/audio_device.h"
#include "sound/bgm.h"
#include "sound/sound_effects.h"

const int g_nSeVolumeTable[kSeVolumeSteps] = {-10000, -3000, -2000, -1300, -800, -500, -300, -150, -80, -30, 0};

namespace {

constexpr int kBuiltInEffects = cSystemData::kSystemSoundCount;
constexpr int kUserEffectBase = 16;

void SetFileEntry(SOUNDFILEDATA& entry, const std::string& strName) {
  std::snprintf(entry.szFileName, sizeof entry.szFileName, "%s", strName.c_str());
  entry.nBuffers = 1;
  entry.nVolume = 0;
}

}  // namespace

int SeVolumeOfOption(int nOption) { return g_nSeVolumeTable[std::clamp(nOption, 0, kSeVolumeSteps - 1)]; }

// With 5 database entries there are 16 + 5 = 21 effects, 0..20; with none, the maximum of 16 and
// 17 keeps 17.
void MakeSoundFileTable() {
  // 16 + the number of database entries (entry 0 included), but never fewer than the built-in
  // effects: with an empty sound database effect 16 still exists.
  const int nEntries = std::max(kUserEffectBase + static_cast<int>(g_Database.m_Sound.size()), kBuiltInEffects);
  g_SoundFiles.resize(static_cast<std::size_t>(nEntries));
  g_SoundEffects.resize(static_cast<std::size_t>(nEntries));
  for (int i = 0; i < kBuiltInEffects; ++i) {
    const int n = static_cast<int>(g_SystemData.m_SystemSounds.size());
    SetFileEntry(g_SoundFiles.At(i), i < n ? g_SystemData.m_SystemSounds.At(i) : std::string());
  }
  // Starts at 1 because entry 0 would land on 16 + 0 and overwrite the last built-in effect.
  for (int k = 1; k < static_cast<int>(g_Database.m_Sound.size()); ++k)
    SetFileEntry(g_SoundFiles.At(kUserEffectBase + k), g_Database.m_Sound.At(k).m_strFile);
}

bool InitGameSound(plat::HWND hWnd) {
  if (g_OptionData.m_bBgm != 0) g_Bgm.SetBgmSlots(1, g_szBgmOgg, g_szBgmMid, kBgmSlots);
  MakeSoundFileTable();
  if (!DS_Init(hWnd, 22050, 8, 1)) {
    DebugLog("DS_Init失敗！");
    return false;
  }
  if (plat::audio::OpenAudioDriverName() == "dummy") WriteLog("Sound : silent (no sound device)");
  // Option 10 gives volume 0, which LoadSoundEffects reads as "use the entry's own"; that is 0
  // too, so the buffers stay as loaded.
  LoadSoundEffects(g_SoundEffects, g_SoundFiles, SeVolumeOfOption(g_OptionData.m_nSeVolume));
  return true;
}

void UnInitGameSound() {
  UninitDirectSound();
  g_Bgm.ReleaseBgm();
}
