#pragma once
// A surface selected into a memory device context for the length of one drawing operation. The
// overlay shares one memory context between itself and its effect, so a surface is selected into it
// only while one operation runs and the previous selection goes back afterwards. Without a shared
// context (a picture drawn on before any overlay exists) a context of its own is made and deleted.

#include <windows.h>

class CGdiSurfaceContext {
public:
    // hShared may be null. On failure (no context, or the bitmap is selected into another one) Get()
    // is null and nothing needs undoing.
    CGdiSurfaceContext(HDC hShared, HBITMAP hBitmap);
    ~CGdiSurfaceContext();
    CGdiSurfaceContext(const CGdiSurfaceContext&) = delete;
    CGdiSurfaceContext& operator=(const CGdiSurfaceContext&) = delete;

    HDC Get() const { return m_hPrevious != nullptr ? m_hDC : nullptr; }

private:
    HDC m_hDC = nullptr;
    bool m_bOwnDC = false;
    HGDIOBJ m_hPrevious = nullptr;
};
