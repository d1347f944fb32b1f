// Player 0's input as the game tests script it: the direction and button bits, presses with their
// releases, and the input that clears the generated project's meadow.
#pragma once
#include <cstdint>
#include <vector>
#include "game/scene_driver.h"
#include "stage/headless_driver.h"

namespace gametest {

namespace keys {
inline constexpr std::uint16_t kLeft = 1;
inline constexpr std::uint16_t kRight = 2;
inline constexpr std::uint16_t kUp = 4;
inline constexpr std::uint16_t kDown = 8;
inline constexpr std::uint16_t kButton1 = 1;
inline constexpr std::uint16_t kButton2 = 2;
inline constexpr std::uint16_t kButton3 = 4;
inline constexpr std::uint16_t kButton4 = 8;
}  // namespace keys

// Each word for one frame, every key released on the frame after it.
std::vector<cInputWords> Presses(const std::vector<cInputWords>& presses);
// The presses run on the driver, one frame each and one frame released.
void Press(cSceneDriver& driver, const std::vector<cInputWords>& presses);
// tests/data/meadow_clear.txt: from the meadow's start to its flag.
std::vector<cInputWords> MeadowScript();

}  // namespace gametest
