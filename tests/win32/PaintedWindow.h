#pragma once
// A window of the test that paints itself in known colours, for the screen tests: what a capture of the
// screen must show where the window lies.

#include <windows.h>

#include <vector>

#include "gfx/Surface.h"
#include "platform/Types.h"
#include "platform/win32/Win32Surface.h"

namespace win32test {

inline constexpr gfx::Pixel kRgb = 0x00FFFFFFu;

inline COLORREF ColorRefOf(gfx::Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// Four quadrants of distinct colours, so a capture upside down or shifted by a pixel shows.
inline constexpr gfx::Pixel kQuadrants[2][2] = {{0xE01020, 0x20E040}, {0x3050E0, 0xF0F010}};
inline constexpr gfx::Pixel kGrey = 0x808080;

class CPaintedWindow {
public:
    enum class Look { Quadrants, Grey };

    CPaintedWindow(const RECT& rc, Look look) : m_rc(rc), m_look(look) {
        static const ATOM s_atom = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &CPaintedWindow::WndProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
            wc.lpszClassName = "VokrmScreenTestWindow";
            return RegisterClassExA(&wc);
        }();
        if (s_atom == 0) return;
        m_hWnd =
            CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "VokrmScreenTestWindow", "", WS_POPUP, rc.left,
                            rc.top, Width(), Height(), nullptr, nullptr, GetModuleHandleA(nullptr), this);
        if (m_hWnd == nullptr) return;
        ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
        UpdateWindow(m_hWnd);
    }
    ~CPaintedWindow() {
        if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
    }
    CPaintedWindow(const CPaintedWindow&) = delete;
    CPaintedWindow& operator=(const CPaintedWindow&) = delete;

    HWND Get() const { return m_hWnd; }
    WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(m_hWnd); }
    int Width() const { return m_rc.right - m_rc.left; }
    int Height() const { return m_rc.bottom - m_rc.top; }
    const RECT& Rect() const { return m_rc; }

    // The colour painted at client point (x, y).
    gfx::Pixel PaintedAt(int x, int y) const {
        if (m_look == Look::Grey) return kGrey;
        return kQuadrants[y < Height() / 2 ? 0 : 1][x < Width() / 2 ? 0 : 1];
    }

    // Paints the window afresh, now.
    void Repaint() const {
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }

    // What the window's client area holds, read back through its DC; top row first.
    std::vector<gfx::Pixel> ReadBack() const {
        std::vector<gfx::Pixel> pixels;
        HDC hWindow = GetDC(m_hWnd);
        HDC hMem = CreateCompatibleDC(hWindow);
        HBITMAP hCopy = CreateSurfaceBitmap(nullptr, Width(), Height());
        HGDIOBJ hOld = SelectObject(hMem, hCopy);
        BitBlt(hMem, 0, 0, Width(), Height(), hWindow, 0, 0, SRCCOPY);
        SelectObject(hMem, hOld);
        const gfx::Surface s = SurfaceBitmapPixels(hCopy);
        for (int y = 0; y < s.nHeight; ++y)
            for (int x = 0; x < s.nWidth; ++x) pixels.push_back(s.At(x, y) & kRgb);
        DeleteObject(hCopy);
        DeleteDC(hMem);
        ReleaseDC(m_hWnd, hWindow);
        return pixels;
    }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        if (uMsg == WM_NCCREATE) {
            const auto* pCreate = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
        }
        auto* pThis = reinterpret_cast<CPaintedWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (uMsg == WM_ERASEBKGND) return 1;
        if (uMsg == WM_PAINT && pThis != nullptr) {
            PAINTSTRUCT ps;
            HDC hDC = BeginPaint(hWnd, &ps);
            pThis->Paint(hDC);
            EndPaint(hWnd, &ps);
            return 0;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }

    void Paint(HDC hDC) const {
        const int w = Width(), h = Height();
        const RECT parts[2][2] = {{{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}},
                                  {{0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}}};
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                HBRUSH hBrush =
                    CreateSolidBrush(ColorRefOf(PaintedAt(parts[row][column].left, parts[row][column].top)));
                FillRect(hDC, &parts[row][column], hBrush);
                DeleteObject(hBrush);
            }
        }
    }

    RECT m_rc;
    Look m_look;
    HWND m_hWnd = nullptr;
};

// Whether the surface, whose top-left pixel shows the desktop's point origin, holds at the window's
// place what the window painted (as far as the surface reaches).
inline bool ShowsWindow(const gfx::Surface& s, const CPaintedWindow& window, POINT origin = POINT{0, 0}) {
    const RECT& rc = window.Rect();
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            const int sx = x - origin.x, sy = y - origin.y;
            if (sx < 0 || sy < 0 || sx >= s.nWidth || sy >= s.nHeight) continue;
            if ((s.At(sx, sy) & kRgb) != window.PaintedAt(x - rc.left, y - rc.top)) return false;
        }
    }
    return true;
}

}  // namespace win32test
