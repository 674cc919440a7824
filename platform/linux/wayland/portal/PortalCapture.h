#pragma once
// The desktop's pixels on the portal route. A screen cast keeps the latest picture of every monitor in
// memory, so a freeze is one copy; it runs while a remote is connected (paused while none is), from the
// first connection, or at once where a restore token spares the user's dialog. Where the cast is refused,
// fails, or has no picture yet of the monitor asked for, a freeze takes a screenshot through the portal
// instead: slower (the portal writes a PNG and the program reads it back), and the first time that is
// so for a lasting cause, one line on stderr says why.

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/wayland/portal/DesktopCapture.h"
#include "platform/linux/wayland/portal/ScreenCastSession.h"

class CPipeWireFrames;
struct PipeWireStreamInfo;
class CPortalBus;
class QObject;

// The stream that shows the monitor at area: the one the portal placed at the monitor's corner; where
// the portal names no places, the only stream of a desk of one monitor. -1 for none.
int StreamOfMonitor(const std::vector<ScreenCastStream>& streams, const std::vector<MonitorArea>& monitors,
                    const MonitorArea& area);

class CPortalCapture : public IDesktopCapture {
public:
    // The restore token lives in tokenFile (empty: none kept). bCast: whether the portal offers a screen
    // cast; bScreenshot: a screenshot.
    CPortalCapture(CPortalBus& bus, std::string tokenFile, bool bCast, bool bScreenshot);
    ~CPortalCapture() override;
    CPortalCapture(const CPortalCapture&) = delete;
    CPortalCapture& operator=(const CPortalCapture&) = delete;

    // A remote was connected (the cast starts or resumes) or let go (it pauses).
    void SetRemoteHeld(bool bHeld);
    bool Capture(const MonitorArea& area, const gfx::Surface& dst) override;
    // From the cast, both copies in one pass over the picture.
    bool CaptureAndCopy(const MonitorArea& area, const gfx::Surface& dst, const gfx::Surface& copy) override;
    // From the cast's cursor data, where the portal sends it.
    bool PointerOnDesktop(ScreenPoint& pt) override;

    // Casts from the streams of a PipeWire remote (nFd, taken; below 0: the default daemon) as the
    // portal hands them over; tests and the benchmark hand over streams of their own.
    void UseCast(int nFd, std::vector<ScreenCastStream> streams);
    // Whether the cast has a picture of every stream it was given; whether every stream runs.
    bool CastHasPictures() const;
    bool CastIsStreaming() const;

private:
    void OpenCast();
    void OnCastFailed(const std::string& why, bool bRefused);
    void OnStreamLost(const std::string& why);
    bool CaptureFromCast(const MonitorArea& area, const gfx::Surface& dst, const gfx::Surface* pCopy = nullptr);
    bool CaptureByScreenshot(const MonitorArea& area, const gfx::Surface& dst);
    // Whether the cast has streams and the flag holds for each.
    bool EveryStream(bool PipeWireStreamInfo::*pFlag) const;
    // One line on stderr for each cause, the first time.
    void SayOnce(const std::string& line);

    CPortalBus& m_bus;
    const bool m_bCastOffered;
    const bool m_bScreenshotOffered;
    std::unique_ptr<CScreenCastSession> m_pSession;
    std::unique_ptr<CPipeWireFrames> m_pFrames;
    std::vector<ScreenCastStream> m_streams;
    bool m_bOpening = false;
    bool m_bRemoteHeld = false;
    bool m_bCastGivenUp = false;  // refused or failed: asked again only at the next connection
    std::vector<std::string> m_said;
    // What must wait for the event loop runs through this; pending calls go with it.
    std::unique_ptr<QObject> m_pLater;
};
