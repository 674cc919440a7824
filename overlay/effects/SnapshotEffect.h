#pragma once
// What the two snapshot effects share: the preview of a slot's picture, the up key walking the slots
// and the one-time down key. The whole screen shows the slot's picture stretched to it, the slot file's
// path in the top-left corner and the prompt of the user's language in the middle; mouse moves and
// buttons do nothing.

#include <cstddef>
#include <cstdint>

#include "overlay/Effect.h"
#include "snapshots/SnapshotSlot.h"

struct LangChoices;

class CSnapshotEffect : public CEffect {
public:
    CSnapshotEffect(const CSnapshotEffect&) = delete;
    CSnapshotEffect& operator=(const CSnapshotEffect&) = delete;

    // Frees the picture and the prompt, then the object.
    void Release() override;
    // 1 shows the next slot, 2 acts once on the slot shown; after that every key is ignored.
    int OnRemoteButton(int n) override;
    // Shows the current slot; 0 when its picture (or the placeholder) or the prompt cannot be had.
    int Start() override;

    // Draws the picture, the path text and the prompt into the canvas and shows it. The backdrop is
    // not touched.
    void DrawPreview(const char* pszPath);

protected:
    explicit CSnapshotEffect(const EffectContext& ctx);

    // What the down key does with the slot shown; hPicture is not null.
    virtual void ActOnSlot() = 0;
    // The prompt picture of a language.
    virtual int PromptId(const LangChoices& choices) const = 0;

    // The path of the current slot's file into pszPath (empty when it would not fit).
    void CurrentSlotPath(char* pszPath, std::size_t nSize) const;
    // Shows the frozen screen again in place of the preview.
    void ShowBackdrop();
    gfx::Surface PicturePixels() const { return m_ctx.platform.screen.SurfacePixels(hPicture); }

    SurfaceHandle hPicture = nullptr;  // the slot's picture or the placeholder; owned
    SurfaceHandle hPrompt = nullptr;   // owned
    std::int32_t bDone = 0;            // the down key has acted

private:
    // The slot file's picture, else the placeholder; null when neither loads.
    SurfaceHandle LoadSlotPicture(const char* pszPath) const;
    SnapshotSlot& Slot() const;
    ModuleHandle Instance() const;

    mutable SnapshotSlot m_ownSlot;  // used only when the context shares none
};
