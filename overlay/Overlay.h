#pragma once
// The overlay host: freezes the screen into a full-screen topmost window and runs at most one effect
// on it.

#include <cstdint>

#include "overlay/Effect.h"
#include "platform/Platform.h"

// Effect type numbers.
enum EffectType : int {
    EFFECT_NONE = 0,
    EFFECT_HIGHLIGHT_BAND = 1,
    EFFECT_SCREEN_SHADE = 2,
    EFFECT_MAGNIFIER = 3,
    EFFECT_ZOOM_VIEW = 4,
    EFFECT_SNAPSHOT_SAVE = 5,
    EFFECT_SNAPSHOT_LOAD = 6,
    EFFECT_PEN = 7,
    EFFECT_TEXT_STAMP = 8,
};

// Creates the effect object of a type, or null for an unknown type or when memory runs out.
using EffectFactory = CEffect* (*)(int nType, const EffectContext& ctx);

// The factory of the program's own effects.
CEffect* CreateEffectObject(int nType, const EffectContext& ctx);

class COverlay {
public:
    explicit COverlay(const EffectContext& ctx, EffectFactory pfnFactory = &CreateEffectObject);
    ~COverlay();
    COverlay(const COverlay&) = delete;
    COverlay& operator=(const COverlay&) = delete;

    int Begin(WindowHandle hWnd_);
    void End();
    int SelectEffect(int nType);
    void ReleaseEffect();
    int GetEffectType() const { return nEffect; }
    int Paint();
    int OnMouseMove(int x, int y);
    int OnRemoteButton(int n);
    int OnMouseButton(int down);

private:
    int CreateSurfaces(int nWidth, int nHeight);

    const EffectContext m_ctx;  // a copy: the effects refer to it for as long as the host lives
    EffectFactory m_pfnFactory;

    DrawContextHandle hMemDC = nullptr;
    SurfaceHandle hCanvas = nullptr;
    SurfaceHandle hBackdrop = nullptr;
    CEffect* pEffect = nullptr;
    int nEffect = 0;
    WindowHandle hWnd = nullptr;
    WindowHandle hPrevActive = nullptr;
};
