#include "platform/win32/Win32GdiContext.h"

CGdiSurfaceContext::CGdiSurfaceContext(HDC hShared, HBITMAP hBitmap) {
    if (hBitmap == nullptr) return;
    m_hDC = hShared;
    if (m_hDC == nullptr) {
        m_hDC = CreateCompatibleDC(nullptr);
        m_bOwnDC = m_hDC != nullptr;
    }
    if (m_hDC != nullptr) m_hPrevious = SelectObject(m_hDC, hBitmap);
}

CGdiSurfaceContext::~CGdiSurfaceContext() {
    if (m_hPrevious != nullptr) {
        // What was drawn must be in the bitmap's memory before anyone reads it there.
        GdiFlush();
        SelectObject(m_hDC, m_hPrevious);
    }
    if (m_bOwnDC) DeleteDC(m_hDC);
}
