/*
 * Shared code of the snapshot effects. Start loads the current slot's picture, or the placeholder
 * resource, and the prompt for the user's language, then draws the preview into the canvas. The up
 * key advances the slot and redraws; the down key hands the shown picture to the subclass's
 * ActOnSlot. ShowBackdrop sets bDone, which makes every later key a no-op. Release frees both
 * owned surfaces before the base object.
 */
#include "overlay/effects/SnapshotEffect.h"

#include "gfx/Raster.h"
#include "resources/ResourceIds.h"
#include "snapshots/SlotFiles.h"
#include "system/LangIndex.h"

namespace {

// The path text: the system font's black on a white band.
constexpr gfx::ColorRef kPathText = 0x000000;
constexpr gfx::ColorRef kPathBand = 0xFFFFFF;

}  // namespace

CSnapshotEffect::CSnapshotEffect(const EffectContext& ctx) : CEffect(ctx, true) {}

ModuleHandle CSnapshotEffect::Instance() const {
    return m_ctx.phInstance != nullptr ? *m_ctx.phInstance : nullptr;
}

SnapshotSlot& CSnapshotEffect::Slot() const {
    // A slot from the context keeps its counter beyond this object; m_ownSlot lives only as long
    // as this effect.
    return m_ctx.pSnapshotSlot != nullptr ? *m_ctx.pSnapshotSlot : m_ownSlot;
}

void CSnapshotEffect::CurrentSlotPath(char* pszPath, std::size_t nSize) const {
    // A directory too long for the path gives an empty one: no file is read or written then.
    SlotFileName(m_ctx.pszDataDir, m_ctx.platform.process.PathSeparator(), Slot().nSlot, pszPath, nSize);
}

SurfaceHandle CSnapshotEffect::LoadSlotPicture(const char* pszPath) const {
    IImageService& images = m_ctx.platform.images;
    // An empty path skips the file and goes straight to the placeholder.
    SurfaceHandle h = pszPath[0] != '\0' ? images.LoadImageFile(Instance(), pszPath) : nullptr;
    if (h == nullptr) h = images.LoadImageResource(Instance(), IDB_PLACEHOLDER);
    return h;
}

void CSnapshotEffect::Release() {
    IScreenService& screen = m_ctx.platform.screen;
    if (hPicture != nullptr) screen.DeleteSurface(hPicture);
    hPicture = nullptr;
    if (hPrompt != nullptr) screen.DeleteSurface(hPrompt);
    hPrompt = nullptr;
    CEffect::Release();
}

int CSnapshotEffect::Start() {
    char szPath[kPathChars];
    CurrentSlotPath(szPath, sizeof szPath);
    hPicture = LoadSlotPicture(szPath);
    const LangChoices& choices = LangChoicesFor(GetLangIndex(m_ctx.platform));
    hPrompt = m_ctx.platform.images.LoadImageResource(Instance(), PromptId(choices));
    // On 0, whichever surface did load stays owned and is freed by Release.
    if (hPicture == nullptr || hPrompt == nullptr) return 0;
    DrawPreview(szPath);
    return 1;
}

int CSnapshotEffect::OnRemoteButton(int n) {
    if (bDone != 0) return 0;
    if (n == 1) {
        // The counter moves first: a slot that cannot be shown is still passed over by the next key.
        Slot().Advance();
        char szPath[kPathChars];
        CurrentSlotPath(szPath, sizeof szPath);
        const SurfaceHandle hNew = LoadSlotPicture(szPath);
        // If nothing loads, the old picture stays on screen although the counter has already moved
        // on.
        if (hNew == nullptr) return 0;
        // The old picture is freed only once its replacement exists, so hPicture never dangles.
        m_ctx.platform.screen.DeleteSurface(hPicture);
        hPicture = hNew;
        DrawPreview(szPath);
    } else if (n == 2 && hPicture != nullptr) {
        ActOnSlot();
    }
    return 0;
}

void CSnapshotEffect::DrawPreview(const char* pszPath) {
    const gfx::Surface canvas = CanvasPixels();
    const gfx::Surface picture = PicturePixels();
    const EffectRect rcAll = CanvasRect();
    gfx::StretchRect(canvas, rcAll, picture, EffectRect{0, 0, picture.nWidth, picture.nHeight});

    TextStyle style;
    style.crText = kPathText;
    style.bOpaque = true;
    style.crBack = kPathBand;
    m_ctx.platform.text.DrawTextInto(hMemDC, hCanvas, pszPath, rcAll, style);

    const gfx::Surface prompt = m_ctx.platform.screen.SurfacePixels(hPrompt);
    // Centred on the canvas with integer halves; a prompt larger than the canvas gets negative
    // coordinates.
    gfx::BlitRect(canvas, canvas.nWidth / 2 - prompt.nWidth / 2, canvas.nHeight / 2 - prompt.nHeight / 2,
                  prompt, 0, 0, prompt.nWidth, prompt.nHeight);
    PresentRect(rcAll);
}

void CSnapshotEffect::ShowBackdrop() {
    // Set first, so OnRemoteButton ignores any later key.
    bDone = 1;
    const EffectRect rcAll = CanvasRect();
    RestoreRect(rcAll);
    PresentRect(rcAll);
}
