#include "platform/input/keyboard.h"

#include <array>
#include <atomic>

namespace plat {
namespace {

// Written by the window's thread, read by the game thread: one atomic flag per code. No order
// between keys is promised, so relaxed access is enough.
std::array<std::atomic<bool>, kVirtualKeyCount> g_KeyDown{};

bool IsDown(int nVirtualKey) { return g_KeyDown[static_cast<std::size_t>(nVirtualKey)].load(std::memory_order_relaxed); }

// The side-neutral modifier codes and the left and right keys that press them.
struct SidedKey {
  int nNeutral, nLeft, nRight;
};
constexpr SidedKey kSidedKeys[] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
    {VK_MENU, VK_LMENU, VK_RMENU},
};

}  // namespace

SHORT GetAsyncKeyState(int nVirtualKey) {
  if (nVirtualKey < 0 || nVirtualKey >= kVirtualKeyCount) return 0;
  bool bDown = IsDown(nVirtualKey);
  for (const SidedKey& key : kSidedKeys) {
    if (key.nNeutral == nVirtualKey) bDown = bDown || IsDown(key.nLeft) || IsDown(key.nRight);
  }
  return bDown ? static_cast<SHORT>(0x8000) : static_cast<SHORT>(0);
}

}  // namespace plat

namespace plat::input {

void SetKeyDown(int nVirtualKey, bool bDown) {
  if (nVirtualKey <= 0 || nVirtualKey >= kVirtualKeyCount) return;
  g_KeyDown[static_cast<std::size_t>(nVirtualKey)].store(bDown, std::memory_order_relaxed);
}

void ReleaseAllKeys() {
  for (auto& key : g_KeyDown) key.store(false, std::memory_order_relaxed);
}

}  // namespace plat::input
