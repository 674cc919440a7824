#include "overlay/effects/SnapshotLoad.h"

#include "gfx/Raster.h"
#include "gfx/Shapes.h"
#include "system/LangIndex.h"

namespace {

// What the screen shows beyond a picture smaller than it.
constexpr gfx::Pixel kBeyondPicture = 0x00000000;

}  // namespace

void CSnapshotLoad::ActOnSlot() {
    const gfx::Surface backdrop = BackdropPixels();
    const gfx::Surface picture = PicturePixels();
    // The loaded picture replaces the frozen screen whole: a smaller one stands on black, not on what
    // was frozen before, and a larger one is cut to its top-left part.
    gfx::BlitRect(backdrop, 0, 0, picture, 0, 0, backdrop.nWidth, backdrop.nHeight);
    if (picture.nWidth < backdrop.nWidth)
        gfx::FillRect(backdrop,
                      EffectRect{picture.nWidth, 0, backdrop.nWidth - picture.nWidth, backdrop.nHeight},
                      kBeyondPicture);
    if (picture.nHeight < backdrop.nHeight)
        gfx::FillRect(backdrop,
                      EffectRect{0, picture.nHeight, backdrop.nWidth, backdrop.nHeight - picture.nHeight},
                      kBeyondPicture);
    ShowBackdrop();
}

int CSnapshotLoad::PromptId(const LangChoices& choices) const { return choices.nLoadPromptId; }
