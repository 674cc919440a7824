#pragma once
// The base of the overlay effects: the four handles every effect works with, its virtual operations
// in their fixed order, and the shared canvas operations.

#include <cstdint>

#include "gfx/EffectRect.h"
#include "gfx/Surface.h"
#include "platform/Platform.h"

struct CLabelTable;
struct SnapshotSlot;

// What an effect may use besides its four handles.
struct EffectContext {
    const Platform& platform;
    CLabelTable* pLabelTable = nullptr;
    // The program's instance (where the built-in pictures come from) and the directory of the slot
    // files; both are read at each use, as start-up fills them after the effects' owner is made.
    const ModuleHandle* phInstance = nullptr;
    const char* pszDataDir = nullptr;
    SnapshotSlot* pSnapshotSlot = nullptr;  // the slot the snapshot effects share
};

class CEffect {
public:
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    virtual ~CEffect();
    // Frees what the effect itself holds, then destroys the object. The host never destroys an effect
    // any other way.
    virtual void Release();
    // Redraws the effect for the current cursor position.
    virtual int OnMouseMove(int x, int y);
    // 1: the remote's up key, 2: its down key.
    virtual int OnRemoteButton(int n) = 0;
    // Draws the effect's first complete picture into the canvas and presents it; 1 on success.
    virtual int Start() = 0;
    // 1: left button pressed; 0: left button released or right button pressed.
    virtual int OnMouseButton(int down);

    // Stores the handles and starts the effect; returns Start's result.
    int Attach(WindowHandle hWnd_, SurfaceHandle hBackdrop_, DrawContextHandle hMemDC_,
               SurfaceHandle hCanvas_);
    // Copies rect of the backdrop to the same place of the canvas.
    void RestoreRect(const EffectRect& rect);
    // Shows rect of the canvas at the same place of the window.
    void PresentRect(const EffectRect& rect);
    // Copies the whole canvas into the window's client area.
    int Paint();

protected:
    // bHidesCursor: the effect hides the mouse cursor for its whole life.
    CEffect(const EffectContext& ctx, bool bHidesCursor);

    gfx::Surface CanvasPixels() const;
    gfx::Surface BackdropPixels() const;
    // The whole canvas: {0, 0, W, H}.
    EffectRect CanvasRect() const;
    // The cursor position in screen coordinates, read afresh.
    ScreenPoint CursorPos() const { return m_ctx.platform.screen.CursorPos(); }

    const EffectContext& m_ctx;
    SurfaceHandle hBackdrop = nullptr;
    DrawContextHandle hMemDC = nullptr;
    WindowHandle hWnd = nullptr;
    SurfaceHandle hCanvas = nullptr;

private:
    const bool m_bHidesCursor;
};
