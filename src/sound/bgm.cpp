/*
 * Serves background music from a table of slots through either the Ogg player or the MIDI player
 * set. SetBgmSlots has to come first, as it enables the manager and sizes the tables; SetBgmFile
 * then records a name and a kind for a slot, and PlayBgm picks the player by that kind and quiets
 * the other one. While the manager is disabled, SetBgmFile and PlayBgm report success without
 * doing anything.
 */
#include "sound/bgm.h"

#include <cstring>
#include <string_view>
#include "base/logs.h"

char g_szBgmOgg[kBgmSlots][kOggNameBytes] = {"bgm\\Title.ogg", "bgm\\WorldMap.ogg", "bgm\\Challenge.ogg",
                                               "bgm\\Option.ogg", "bgm\\Stage.ogg"};
char g_szBgmMid[kBgmSlots][kMidNameBytes] = {"bgm\\Title.mid", "bgm\\WorldMap.mid", "bgm\\Challenge.mid",
                                               "bgm\\Option.mid", "bgm\\Stage.mid"};
cBgm g_Bgm;

namespace {

// Copies a name that fits with its terminating zero; false (nothing copied) otherwise.
template <std::size_t N>
bool CopyName(char (&out)[N], std::string_view name) {
  if (name.size() >= N) return false;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  return true;
}

}  // namespace

cBgm::~cBgm() { ReleaseBgm(); }

int cBgm::SlotIndex(int nSlot) {
  if (nSlot >= 0 && nSlot < static_cast<int>(m_nSlotKind.size())) return nSlot;
  m_nSlotKind.At(nSlot);
  return 0;
}

int cBgm::SetBgmSlots(int nChannels, char (*ogg)[kOggNameBytes], char (*mid)[kMidNameBytes], int nSlots) {
  bEnabled = 1;
  m_Midi.Clear();
  if (!m_Vox.Init()) {
    SoundDebugLog("m_Vox.Init失敗！");
    bEnabled = 0;
    return 0;
  }
  m_Midi.SetChannels(nChannels);
  m_Vox.CreatePlayers(nChannels);
  m_nPlaying.assign(static_cast<std::size_t>(nChannels > 0 ? nChannels : 0), BGM_NONE);
  lpszOggNames = ogg;
  lpszMidNames = mid;
  // Slots start as BGM_EITHER, so the names already in the tables can play without a SetBgmFile
  // call.
  m_nSlotKind.assign(static_cast<std::size_t>(nSlots > 0 ? nSlots : 0), BGM_EITHER);
  return 1;
}

int cBgm::SetBgmFile(int nSlot, const char* szFile) {
  if (!bEnabled) return 1;
  if (m_nSlotKind.empty()) return 0;
  const int i = SlotIndex(nSlot);
  char* szOgg = lpszOggNames[i];
  char* szMid = lpszMidNames[i];
  const std::string_view file = szFile ? szFile : "";
  const std::size_t dot = file.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : file.substr(dot + 1);
  int& nKind = m_nSlotKind.At(i);

  // A name that does not fit its slot is refused like a name without a kind.
  const bool bMidi = ext == "mid" || ext == "MID";
  // A name that is not MIDI may go into both tables, so it is held to the smaller size: 259
  // characters fit, 260 do not.
  const bool bFits = file.size() < static_cast<std::size_t>(bMidi ? kMidNameBytes : kOggNameBytes);
  if (dot == std::string_view::npos || !bFits) {
    if (!bFits) SoundDebugLog("BGM file name too long for its slot");
    szOgg[0] = '\0';
    szMid[0] = '\0';
    nKind = BGM_EITHER;
    return 0;
  }
  if (bMidi) {
    CopyName(lpszMidNames[i], file);
    // cMidiPlayerSet::PlayFile accepts only lower-case "mid", so "bgm\A.MID" has bytes 6 to 8
    // rewritten.
    std::memcpy(szMid + dot + 1, "mid", 3);
    nKind = BGM_MIDI;
    return 1;
  }
  if (ext == "ogg" || ext == "OGG") {
    CopyName(lpszOggNames[i], file);
    nKind = BGM_OGG;
    return 1;
  }
  CopyName(lpszOggNames[i], file);
  CopyName(lpszMidNames[i], file);
  nKind = BGM_EITHER;
  return 0;
}

int cBgm::PlayBgm(int nChannel, int nSlot, int bLoop, int bPauseMidi, int bForce) {
  if (!bEnabled) return 1;
  // StopBgm keeps nCurrentSlot, so restarting the same slot after a stop needs bForce.
  if (nSlot == nCurrentSlot && !bForce) return 1;
  if (m_nSlotKind.empty() || m_nPlaying.empty()) return 0;
  nCurrentSlot = nSlot;
  const int i = SlotIndex(nSlot);
  const int nKind = m_nSlotKind.At(i);
  int& nPlaying = m_nPlaying.At(nChannel);

  if (nKind == BGM_EITHER || nKind == BGM_OGG) {
    if (m_Vox.Play(nChannel, lpszOggNames[i], bLoop)) {
      nPlaying = BGM_OGG;
      m_Midi.StopAll(bPauseMidi);
      return 1;
    }
  }
  // A BGM_EITHER slot gets here only after the Ogg player failed, which makes MIDI the fallback.
  if (nKind == BGM_EITHER || nKind == BGM_MIDI) {
    if (m_Midi.PlayFile(nChannel, lpszMidNames[i], bLoop)) {
      nPlaying = BGM_MIDI;
      m_Vox.Stop();
      return 1;
    }
  }
  nPlaying = BGM_NONE;
  // Forgetting the slot lets the next request for it try again instead of returning early as
  // already current.
  nCurrentSlot = -1;
  m_Vox.Stop();
  m_Midi.StopAll(0);
  return 0;
}

int cBgm::StopBgm() {
  if (!bEnabled) return 0;
  m_Midi.StopAll(0);
  m_Vox.Stop();
  return 1;
}

void cBgm::ReleaseBgm() {
  m_Vox.Release();
  m_Midi.Clear();
  m_nPlaying.clear();
  m_nSlotKind.clear();
  bEnabled = 0;
}
