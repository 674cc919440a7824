#pragma once
// The sixteen colours of the shade, the pen and the text stamp, indexed by colour number 0 to 15.

#include <array>

#include "gfx/Color.h"

inline constexpr int kPaletteSize = 16;
extern const std::array<gfx::ColorRef, kPaletteSize> EffectPalette;
