/*
 * Plays music files through players created by a library loaded at run time. Init must come before
 * CreatePlayers, which needs the found export, and Play needs the players. nCurrent remembers the
 * one started last, so Play can stop it before starting another.
 */
#include "sound/vox_player.h"

#include "base/logs.h"

cVox::~cVox() { Release(); }

int cVox::Init() {
  hModule = plat::LoadLibrary("Vox.dll");
  lpfnCreateVox = reinterpret_cast<plat::CREATEVOXPROC>(plat::GetProcAddress(hModule, "CreateVox"));
  if (!lpfnCreateVox) {
    ErrorBox("oggの初期化に失敗！");
    return 0;
  }
  return 1;
}

int cVox::CreatePlayers(int nPlayers) {
  nCount = nPlayers;
  lplpPlayers.clear();
  for (int i = 0; i < nPlayers; ++i) {
    VoxPtr pPlayer(lpfnCreateVox ? lpfnCreateVox() : nullptr);
    if (!pPlayer) {
      ExitOutOfMemory();
      return 0;
    }
    lplpPlayers.push_back(std::move(pPlayer));
  }
  return 1;
}

int cVox::Play(int nChannel, const char* szPath, int bLoop) {
  // Checked before Stop, so a call without a path leaves the current tune playing.
  if (!szPath || !*szPath || lplpPlayers.empty()) return 0;
  Stop();
  // A bad channel is the checked array's fault and plays on channel 0.
  const int nIndex = nChannel >= 0 && nChannel < static_cast<int>(lplpPlayers.size()) ? nChannel : 0;
  plat::IVox* pPlayer = lplpPlayers.At(nChannel).get();
  if (!pPlayer) return 0;
  pPlayer->Reset();
  // Only the low byte of the result counts: 0x100 is a failure.
  if ((pPlayer->Load(szPath) & 0xFF) == 0) {
    nCurrent = -1;
    return 0;
  }
  pPlayer->SetLoop(bLoop ? plat::kVoxLoopEndless : 0);
  pPlayer->Play();
  nCurrent = nIndex;
  return 1;
}

int cVox::Stop() {
  if (nCurrent == -1) return -1;
  plat::IVox* pPlayer = lplpPlayers.At(nCurrent).get();
  nCurrent = -1;
  return pPlayer ? pPlayer->Stop() : -1;
}

int cVox::Release() {
  // Players go before the library is unloaded, since their Destroy code lives in it.
  lplpPlayers.clear();
  nCount = 0;
  nCurrent = -1;
  lpfnCreateVox = nullptr;
  if (!hModule) return 0;
  const plat::BOOL bFreed = plat::FreeLibrary(hModule);
  hModule = {};
  return bFreed;
}
