// Windows BMP files of 8-bit pictures: bottom-up rows, no compression, a 256-entry colour table.
#pragma once
#include <cstdint>
#include <vector>
#include "canvas.h"
#include "palette.h"

std::vector<std::uint8_t> EncodeBmp8(const cCanvas& picture, const PALETTE& palette);
