/*
 * Owns the DirectSound device and the effects' sample buffers, and plays them. DS_Init has to
 * succeed first: without a device, playing and volume calls do nothing and CreateSoundEffect
 * returns true without loading. LoadSoundEffects walks the file table and calls CreateSoundEffect,
 * which fills one buffer through CreateWaveBuffer and duplicates it for the rest; PlaySoundEffect
 * then takes the buffers in turn. g_EffectMutex is not recursive, so CreateWaveBuffer and
 * DuplicateSoundEffect, which run while CreateSoundEffect holds it, must not lock it themselves.
 */
#include "sound/sound_effects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include "base/logs.h"
#include "sound/wave_file.h"

cArray<SOUNDFILEDATA> g_SoundFiles;
cArray<SOUNDEFFECTDATA> g_SoundEffects;

namespace {

struct DirectSoundRelease {
  void operator()(plat::IDirectSound* p) const {
    if (p) p->Release();
  }
};

// The one DirectSound state.
struct DirectSoundState {
  // Declared before lpPrimary: members are destroyed in reverse order, so the primary buffer goes
  // before its device.
  std::unique_ptr<plat::IDirectSound, DirectSoundRelease> lpDS;
  SoundBufferPtr lpPrimary;
  plat::HWND hWnd;
  cArray<SOUNDEFFECTDATA>* pEffects = nullptr;
  cArray<SOUNDFILEDATA>* pFiles = nullptr;
};

DirectSoundState g_DSound;
// Guards the DirectSound object's presence and the effects' turns, which the main thread and the
// game thread both use.
std::mutex g_EffectMutex;

void LogF(const char* szFormat, const char* szFile) {
  std::string strLine;
  FormatString(strLine, szFormat, szFile);
  SoundDebugLog(strLine.c_str());
}

// Callers hold g_EffectMutex. With the count at 0, BufferAt finds nothing and playing the effect
// is silent.
void ClearEffect(SOUNDEFFECTDATA& effect) {
  // The duplicates first, then the loaded buffer.
  for (std::size_t i = effect.lplpBuffers.size(); i-- > 0;) effect.lplpBuffers[i].reset();
  effect.lplpBuffers.clear();
  effect.nBufferCount = 0;
  effect.nNextBuffer = 0;
  effect.szFileName[0] = '\0';
}

// Null for a null effect or an index outside the buffers made. The effect still owns the buffer,
// so the pointer may be used only while g_EffectMutex is held.
plat::IDirectSoundBuffer* BufferAt(SOUNDEFFECTDATA* pEffect, int i) {
  if (!pEffect || i < 0 || i >= pEffect->nBufferCount || static_cast<std::size_t>(i) >= pEffect->lplpBuffers.size())
    return nullptr;
  return pEffect->lplpBuffers[static_cast<std::size_t>(i)].get();
}

}  // namespace

bool DS_Init(plat::HWND hWnd, int nRate, int nBits, int nChannels) {
  std::lock_guard lock(g_EffectMutex);
  // The old primary buffer and device go first, so a failure further down leaves no device; the
  // new ones are stored only once both exist.
  g_DSound.lpPrimary.reset();
  g_DSound.lpDS.reset();
  plat::IDirectSound* pDS = nullptr;
  if (plat::FAILED(plat::DirectSoundCreate(&pDS))) {
    SoundDebugLog("DIRECTSOUNDCREATE_ERR!");
    return false;
  }
  std::unique_ptr<plat::IDirectSound, DirectSoundRelease> lpDS(pDS);
  if (plat::FAILED(lpDS->SetCooperativeLevel(hWnd, plat::DSSCL_PRIORITY))) {
    SoundDebugLog("SETCOOPERATIVELEVEL_ERR!");
    return false;
  }
  plat::DSBUFFERDESC desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = plat::DSBCAPS_PRIMARYBUFFER | plat::DSBCAPS_CTRLPAN | plat::DSBCAPS_CTRLVOLUME;
  plat::IDirectSoundBuffer* pPrimary = nullptr;
  if (plat::FAILED(lpDS->CreateSoundBuffer(&desc, &pPrimary))) {
    SoundDebugLog("CREATESOUNDBUFFER_ERR!");
    return false;
  }
  SoundBufferPtr lpPrimary(pPrimary);
  plat::WAVEFORMATEX wfx;
  wfx.wFormatTag = plat::WAVE_FORMAT_PCM;
  wfx.nChannels = static_cast<plat::WORD>(nChannels);
  wfx.nSamplesPerSec = static_cast<plat::DWORD>(nRate);
  // Bytes per frame: 1 channel of 8 bits gives 1 * 8 / 8 = 1, so 22050 Hz needs 22050 bytes a
  // second; 2 channels of 16 bits give 4.
  wfx.nBlockAlign = static_cast<plat::WORD>(nChannels * nBits / 8);
  wfx.nAvgBytesPerSec = static_cast<plat::DWORD>(nRate) * wfx.nBlockAlign;
  wfx.wBitsPerSample = static_cast<plat::WORD>(nBits);
  lpPrimary->SetFormat(&wfx);

  g_DSound.lpDS = std::move(lpDS);
  g_DSound.lpPrimary = std::move(lpPrimary);
  g_DSound.hWnd = hWnd;
  g_DSound.pEffects = nullptr;
  g_DSound.pFiles = nullptr;
  return true;
}

void UninitDirectSound() {
  std::lock_guard lock(g_EffectMutex);
  // Buffers are released before the device that made them. ReleaseSoundEffect would lock the mutex
  // a second time, hence ClearEffect. The table keeps its entries, now empty.
  for (SOUNDEFFECTDATA& effect : g_SoundEffects) ClearEffect(effect);
  g_DSound.pEffects = nullptr;
  g_DSound.pFiles = nullptr;
  g_DSound.lpPrimary.reset();
  g_DSound.lpDS.reset();
}

int LoadSoundEffects(cArray<SOUNDEFFECTDATA>& effects, cArray<SOUNDFILEDATA>& files, int nVolume) {
  {
    // The lock ends with this block because CreateSoundEffect takes it again for each effect;
    // holding it across the loop would deadlock.
    std::lock_guard lock(g_EffectMutex);
    g_DSound.pEffects = &effects;
    g_DSound.pFiles = &files;
  }
  const int n = static_cast<int>(std::min(effects.size(), files.size()));
  for (int i = 0; i < n; ++i) {
    SOUNDEFFECTDATA& effect = effects.At(i);
    // Loaded effects keep their buffers and volume; an effect that failed earlier is tried again.
    if (!effect.lplpBuffers.empty()) continue;
    const SOUNDFILEDATA& file = files.At(i);
    CreateSoundEffect(&effect, file.szFileName, file.nBuffers, nVolume != 0 ? nVolume : file.nVolume);
  }
  return 1;
}

bool CreateSoundEffect(SOUNDEFFECTDATA* pEffect, const char* szFileName, int nBuffers, int nVolume) {
  std::lock_guard lock(g_EffectMutex);
  if (!g_DSound.lpDS) return true;
  ClearEffect(*pEffect);
  // Built locally and moved into the effect only when every buffer exists, so a failure leaves the
  // effect cleared, not half filled.
  std::vector<SoundBufferPtr> buffers;
  try {
    if (nBuffers < 1) throw std::bad_alloc();  // an effect needs its loaded buffer
    buffers.resize(static_cast<std::size_t>(nBuffers));
  } catch (const std::bad_alloc&) {
    LogF("%sのメモリ確保失敗！", szFileName);
    return false;
  }
  if (!CreateWaveBuffer(&buffers[0], szFileName)) return false;
  for (int i = 1; i < nBuffers; ++i) {
    if (!DuplicateSoundEffect(&buffers[static_cast<std::size_t>(i)], buffers[0].get())) {
      LogF("%sのメモリ共用バッファの生成失敗！", szFileName);
      for (std::size_t j = buffers.size(); j-- > 0;) buffers[j].reset();
      return false;
    }
  }
  pEffect->lplpBuffers = std::move(buffers);
  pEffect->nBufferCount = nBuffers;
  pEffect->nNextBuffer = 0;
  std::snprintf(pEffect->szFileName, sizeof pEffect->szFileName, "%s", szFileName);
  if (nVolume != 0) {
    const plat::LONG v = std::clamp<plat::LONG>(nVolume, plat::DSBVOLUME_MIN, plat::DSBVOLUME_MAX);
    // Volume belongs to each buffer, not to the shared samples, so the duplicates are set as well.
    for (SoundBufferPtr& b : pEffect->lplpBuffers) b->SetVolume(v);
  }
  return true;
}

void ReleaseSoundEffect(SOUNDEFFECTDATA* pEffect) {
  std::lock_guard lock(g_EffectMutex);
  if (pEffect) ClearEffect(*pEffect);
}

bool CreateWaveBuffer(SoundBufferPtr* ppBuffer, const char* szFileName) {
  WAVEDATA wave;
  if (!LoadWaveFile(szFileName, wave)) {
    LogF("%s読み込み失敗！", szFileName);
    return false;
  }
  plat::DSBUFFERDESC desc;
  desc.dwSize = sizeof desc;
  // The control flags are what permit later calls: DirectSound refuses SetVolume on a buffer made
  // without DSBCAPS_CTRLVOLUME.
  desc.dwFlags = plat::DSBCAPS_STATIC | plat::DSBCAPS_CTRLFREQUENCY | plat::DSBCAPS_CTRLPAN |
                 plat::DSBCAPS_CTRLVOLUME | plat::DSBCAPS_GETCURRENTPOSITION2;
  desc.dwBufferBytes = static_cast<plat::DWORD>(wave.samples.size());
  desc.lpwfxFormat = &wave.wfx;
  plat::IDirectSoundBuffer* pBuffer = nullptr;
  if (!g_DSound.lpDS || plat::FAILED(g_DSound.lpDS->CreateSoundBuffer(&desc, &pBuffer))) {
    LogF("%s生成失敗！", szFileName);
    return false;
  }
  // Owned from here on, so a failed Lock releases it on return.
  SoundBufferPtr buffer(pBuffer);
  void* p = nullptr;
  plat::DWORD n = 0;
  if (plat::FAILED(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, plat::DSBLOCK_ENTIREBUFFER))) {
    LogF("%s生成失敗！", szFileName);
    return false;
  }
  std::memcpy(p, wave.samples.data(), std::min<std::size_t>(n, wave.samples.size()));
  buffer->Unlock(p, n, nullptr, 0);
  FreeWaveData(wave);
  *ppBuffer = std::move(buffer);
  return true;
}

bool DuplicateSoundEffect(SoundBufferPtr* ppBuffer, plat::IDirectSoundBuffer* pShare) {
  plat::IDirectSoundBuffer* pBuffer = nullptr;
  if (!g_DSound.lpDS || plat::FAILED(g_DSound.lpDS->DuplicateSoundBuffer(pShare, &pBuffer))) return false;
  ppBuffer->reset(pBuffer);
  return true;
}

void PlaySoundEffect(SOUNDEFFECTDATA* pEffect, plat::DWORD dwFlags) {
  std::lock_guard lock(g_EffectMutex);
  if (!g_DSound.lpDS || !pEffect) return;
  plat::IDirectSoundBuffer* pBuffer = BufferAt(pEffect, pEffect->nNextBuffer);
  if (!pBuffer) return;
  // Play on a buffer that is still sounding would just let it run on; stopping and rewinding makes
  // it start over.
  pBuffer->Stop();
  pBuffer->SetCurrentPosition(0);
  pBuffer->Play(0, 0, dwFlags);
  // With 3 buffers the turns run 0, 1, 2, 0; with 1 buffer every play restarts the same one.
  if (++pEffect->nNextBuffer >= pEffect->nBufferCount) pEffect->nNextBuffer = 0;
}

int SetSoundEffectVolume(SOUNDEFFECTDATA* pEffect, int i, int nVolume, unsigned char bRelative) {
  std::lock_guard lock(g_EffectMutex);
  if (!g_DSound.lpDS) return 0;
  plat::IDirectSoundBuffer* pBuffer = BufferAt(pEffect, i);
  if (!pBuffer) return 0;
  long nSet = nVolume;
  // Exactly 1 means relative: a current -500 with nVolume -300 gives -800, while -9900 with -300
  // gives -10200, which the clamp raises to -10000.
  if (bRelative == 1) {
    plat::LONG nCurrent = 0;
    pBuffer->GetVolume(&nCurrent);
    nSet += nCurrent;
  }
  nSet = std::clamp<long>(nSet, plat::DSBVOLUME_MIN, plat::DSBVOLUME_MAX);
  pBuffer->SetVolume(static_cast<plat::LONG>(nSet));
  return static_cast<int>(nSet);
}

// A result of 0 is ambiguous: it is full volume, but also the answer without a device or buffer.
int GetSoundEffectVolume(SOUNDEFFECTDATA* pEffect, int i) {
  std::lock_guard lock(g_EffectMutex);
  if (!g_DSound.lpDS) return 0;
  plat::IDirectSoundBuffer* pBuffer = BufferAt(pEffect, i);
  plat::LONG nVolume = 0;
  if (pBuffer) pBuffer->GetVolume(&nVolume);
  return nVolume;
}
