#include "overlay/EffectPalette.h"

using gfx::MakeColorRef;

const std::array<gfx::ColorRef, kPaletteSize> EffectPalette = {
    MakeColorRef(255, 0, 0),      // red
    MakeColorRef(255, 255, 0),    // yellow
    MakeColorRef(0, 255, 0),      // green
    MakeColorRef(0, 255, 255),    // cyan
    MakeColorRef(0, 0, 255),      // blue
    MakeColorRef(255, 0, 255),    // magenta
    MakeColorRef(128, 128, 255),  // light blue
    MakeColorRef(128, 128, 128),  // grey
    MakeColorRef(255, 255, 255),  // white
    MakeColorRef(0, 0, 0),        // black
    MakeColorRef(0, 128, 255),    // sky blue
    MakeColorRef(255, 128, 64),   // orange
    MakeColorRef(128, 0, 128),    // purple
    MakeColorRef(0, 0, 128),      // navy
    MakeColorRef(128, 128, 0),    // olive
    MakeColorRef(128, 0, 0),      // maroon
};
