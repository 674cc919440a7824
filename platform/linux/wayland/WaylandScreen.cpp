#include "platform/linux/wayland/WaylandScreen.h"

#include <QRect>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "gfx/Raster.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/MemoryContextToken.h"
#include "platform/linux/PrivateFrame.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandOverlaySurface.h"
#include "platform/linux/wayland/WaylandScreencopy.h"
#include "platform/linux/wayland/WaylandShmSurface.h"
#include "platform/linux/wayland/portal/DesktopCapture.h"

namespace {

// How long the overlay's surfaces wait for the pointer to show which output it is on. A compositor
// answers within a frame or two; a pointer that is nowhere leaves the choice as it was.
constexpr int kChooseTimeoutMs = 300;
// A capture is made at the compositor's next frame: a second covers a slow one, even a stalled frame.
constexpr int kCaptureTimeoutMs = 1500;

}  // namespace

MonitorArea WaylandOutputArea(const WaylandOutput& output) {
    // The odd transforms turn the output by a quarter: its mode's width runs down the screen.
    const bool bQuarterTurn = (output.nTransform & 1) != 0;
    MonitorArea area;
    area.origin = ScreenPoint{output.x, output.y};
    area.size = bQuarterTurn ? ScreenSize{output.nModeHeight, output.nModeWidth}
                             : ScreenSize{output.nModeWidth, output.nModeHeight};
    return area;
}

ScreenPoint WaylandDesktopPoint(const WaylandOutput& output, ScreenPoint ptDevice) {
    // The logical size says what a device pixel is worth, fractional scales included; the integer scale
    // is all a compositor without output descriptions tells.
    const ScreenSize device = WaylandOutputArea(output).size;
    const auto Logical = [&output](int nDevice, int nDeviceSide, int nLogicalSide) {
        if (nLogicalSide > 0 && nDeviceSide > 0)
            return static_cast<int>(std::int64_t{nDevice} * nLogicalSide / nDeviceSide);
        return nDevice / std::max(output.nScale, 1);
    };
    return ScreenPoint{output.x + Logical(ptDevice.x, device.cx, output.nLogicalWidth),
                       output.y + Logical(ptDevice.y, device.cy, output.nLogicalHeight)};
}

CWaylandScreenService::CWaylandScreenService(CWaylandDisplay& display, CWaylandOverlaySurface& overlay,
                                             IDesktopCapture* pCapture)
    : m_display(display), m_overlay(overlay), m_pCapture(pCapture) {}

MonitorArea CWaylandScreenService::ChooseMonitor() {
    const WaylandOutputChoice choice = m_overlay.ChooseOutput(kChooseTimeoutMs);
    m_bChosen = true;
    m_nCoveredGlobal = choice.pOutput != nullptr ? choice.pOutput->nGlobal : 0;
    m_covered = choice.pOutput != nullptr ? WaylandOutputArea(*choice.pOutput) : MonitorArea{};
    return m_covered;
}

const WaylandOutput* CWaylandScreenService::CoveredOutput() const {
    const auto& outputs = m_display.Outputs();
    if (!m_bChosen) return outputs.empty() ? nullptr : outputs.front().get();
    for (const auto& pOutput : outputs) {
        if (pOutput->nGlobal == m_nCoveredGlobal) return pOutput.get();
    }
    return nullptr;
}

ScreenSize CWaylandScreenService::ScreenSizePixels() {
    if (m_bChosen) return m_covered.size;
    const WaylandOutput* pOutput = CoveredOutput();
    return pOutput != nullptr ? WaylandOutputArea(*pOutput).size : ScreenSize{};
}

DrawContextHandle CWaylandScreenService::CreateMemoryContext(WindowHandle hWnd) {
    return memory_context_token::New(hWnd);
}

void CWaylandScreenService::DeleteMemoryContext(DrawContextHandle hDC) { memory_context_token::Delete(hDC); }

SurfaceHandle CWaylandScreenService::CreateSurface(DrawContextHandle /*hDC*/, int nWidth, int nHeight) {
    if (m_pSpareShm != nullptr && m_pSpareShm->Width() == nWidth && m_pSpareShm->Height() == nHeight) {
        if (LinuxSurface* p = NewWaylandShmSurfaceOver(std::move(m_pSpareShm))) return ToSurfaceHandle(p);
    }
    return ToSurfaceHandle(NewWaylandShmSurface(m_display.Shm(), nWidth, nHeight));
}

SurfaceHandle CWaylandScreenService::CreateKeptSurface(DrawContextHandle /*hDC*/, int nWidth, int nHeight) {
    return ToSurfaceHandle(NewPrivateFrameSurface(CPrivateFrame::New(nWidth, nHeight)));
}

void CWaylandScreenService::DeleteSurface(SurfaceHandle hSurface) {
    LinuxSurface* p = FromSurfaceHandle(hSurface);
    if (p == nullptr) return;
    // The overlay may be showing its buffer: it lets go before the buffer is destroyed.
    m_overlay.ForgetSurface(p);
    if (auto pShm = TakeWaylandShmBuffer(*p)) m_pSpareShm = std::move(pShm);
    delete p;
}

gfx::Surface CWaylandScreenService::SurfacePixels(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    return p != nullptr ? p->View() : gfx::Surface{};
}

bool CWaylandScreenService::CaptureScreen(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    const WaylandOutput* pOutput = CoveredOutput();
    if (p == nullptr || pOutput == nullptr) return false;
    if (m_pCapture != nullptr) return m_pCapture->Capture(WaylandOutputArea(*pOutput), p->View());
    // Where the output has no plane of its own for the cursor, the compositor draws the cursor into the
    // very picture it captures, whatever it is asked. Over the overlay's surfaces the cursor is ours: it
    // goes for the capture and comes back after, as the counter has it.
    const bool bCursorShown = m_nCursorCount >= 0;
    if (bCursorShown) m_overlay.SetCursorBlank(true);
    const bool bCaptured =
        CaptureWaylandOutput(m_display, pOutput->pOutput, pOutput->nTransform, *p, kCaptureTimeoutMs);
    if (bCursorShown) m_overlay.SetCursorBlank(false);
    return bCaptured;
}

void CWaylandScreenService::PresentRect(WindowHandle /*hWnd*/, DrawContextHandle /*hDC*/,
                                        SurfaceHandle hSurface, const EffectRect& rect) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    if (p == nullptr) return;
    const EffectRect rc = gfx::ClipRect(rect, p->nWidth, p->nHeight);
    if (rc.IsEmpty()) return;
    m_overlay.Present(p, QRect(rc.left, rc.top, rc.width, rc.height));
}

ScreenPoint CWaylandScreenService::CursorPos() { return m_overlay.PointerPos(); }

ScreenPoint CWaylandScreenService::DesktopCursorPos() {
    const ScreenPoint pt = m_overlay.PointerPos();
    const WaylandOutput* pOutput = CoveredOutput();
    return pOutput != nullptr ? WaylandDesktopPoint(*pOutput, pt) : pt;
}

int CWaylandScreenService::ShowCursor(bool bShow) {
    const bool bWasShown = m_nCursorCount >= 0;
    m_nCursorCount += bShow ? 1 : -1;
    const bool bShown = m_nCursorCount >= 0;
    if (bShown != bWasShown) m_overlay.SetCursorBlank(!bShown);
    return m_nCursorCount;
}
