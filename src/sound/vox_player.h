// The Ogg Vorbis players of the music manager, made by the outside library "Vox.dll": the library
// is loaded at run time, one player is made per music channel, and a file plays on a channel with
// or without looping. Main thread only.
#pragma once
#include <memory>
#include "base/checked_array.h"
#include "platform/audio/vox.h"

// Destroys a player through its own operation.
struct VoxDestroy {
  void operator()(plat::IVox* pPlayer) const {
    if (pPlayer) pPlayer->Destroy();
  }
};
using VoxPtr = std::unique_ptr<plat::IVox, VoxDestroy>;

class cVox {
 public:
  cVox() = default;
  // Release.
  ~cVox();
  cVox(const cVox&) = delete;
  cVox& operator=(const cVox&) = delete;

  // Loads the library and finds its export "CreateVox": 1, or 0 after the box "oggの初期化に失敗！".
  int Init();
  // nCount players; 0 after the out-of-memory box when one cannot be made.
  int CreatePlayers(int nCount);
  // Stops the player started last, then loads and plays path on nChannel: 1 started, 0 when the
  // path is empty or the player cannot load it.
  int Play(int nChannel, const char* szPath, int bLoop);
  // Stops the player started last: its stop result, -1 when none was started.
  int Stop();
  // Destroys the players and unloads the library: the unload result.
  int Release();

  cArray<VoxPtr> lplpPlayers;
  int nCount = 0;
  int nCurrent = -1;
  plat::HMODULE hModule;
  plat::CREATEVOXPROC lpfnCreateVox = nullptr;
};
