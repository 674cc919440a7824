/*
 * Supplies desktop pixels for a freeze from a running screen cast, or from a portal screenshot
 * when the cast cannot serve. A cast session exists only when the portal offers one. It opens at
 * once when the token file holds a grant, and otherwise on SetRemoteHeld(true) or the first
 * Capture. The session's callbacks lead either to UseCast, which starts PipeWire frames for the
 * granted streams, or to OnCastFailed, which drops them and gives up until the next connection. A
 * freeze maps its monitor to a stream index with StreamOfMonitor and copies that stream's latest
 * picture.
 */
#include "platform/linux/wayland/portal/PortalCapture.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/linux/wayland/portal/PictureOfDesktop.h"
#include "platform/linux/wayland/portal/PipeWireFrames.h"
#include "platform/linux/wayland/portal/PortalBus.h"
#include "platform/linux/wayland/portal/PortalScreen.h"
#include "platform/linux/wayland/portal/PortalScreenshot.h"
#include "platform/linux/wayland/portal/RestoreTokenFile.h"

namespace {

// A stream matches only when the portal gave it a place and that place equals the monitor's
// top-left corner; sizes are not compared.
bool SameCorner(const ScreenCastStream& stream, const MonitorArea& area) {
    return stream.bHasPlace && stream.x == area.origin.x && stream.y == area.origin.y;
}

}  // namespace

// The first placed stream at the area's corner wins: streams at (0,0) and (1920,0) with area
// origin (1920,0) give 1. One unplaced stream on a desk of one monitor gives 0, and the same
// stream with two monitors gives -1.
int StreamOfMonitor(const std::vector<ScreenCastStream>& streams, const std::vector<MonitorArea>& monitors,
                    const MonitorArea& area) {
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (SameCorner(streams[i], area)) return static_cast<int>(i);
    const bool bPlaced =
        std::any_of(streams.begin(), streams.end(), [](const auto& s) { return s.bHasPlace; });
    if (!bPlaced && streams.size() == 1 && monitors.size() == 1) return 0;
    return -1;
}

CPortalCapture::CPortalCapture(CPortalBus& bus, std::string tokenFile, bool bCast, bool bScreenshot)
    : m_bus(bus),
      m_bCastOffered(bCast),
      m_bScreenshotOffered(bScreenshot),
      m_pLater(std::make_unique<QObject>()) {
    if (!m_bCastOffered) return;
    // A grant kept from an earlier run opens the cast without a dialog: at once, so the first freeze
    // finds its picture. Without one the user is asked when a remote first connects.
    const bool bGranted = !CRestoreTokenFile(tokenFile).Read().empty();
    m_pSession = std::make_unique<CScreenCastSession>(m_bus, std::move(tokenFile));
    if (bGranted) OpenCast();
}

// The frames go before the session closes; m_pLater, freed after this body, takes any queued
// stream-loss call with it.
CPortalCapture::~CPortalCapture() {
    m_pFrames.reset();
    if (m_pSession) m_pSession->Close();
}

// Letting go only pauses the frames and keeps the session open. Holding clears m_bCastGivenUp, so
// a cast refused or failed earlier is asked for again; then the frames resume or the cast opens.
void CPortalCapture::SetRemoteHeld(bool bHeld) {
    m_bRemoteHeld = bHeld;
    if (!bHeld) {
        if (m_pFrames) m_pFrames->SetActive(false);
        return;
    }
    m_bCastGivenUp = false;
    if (m_pFrames)
        m_pFrames->SetActive(true);
    else
        OpenCast();
}

void CPortalCapture::OpenCast() {
    // A no-op while no session exists, a request is under way, the cast was given up, or it is
    // open already, so repeated freezes never stack dialogs.
    if (!m_pSession || m_bOpening || m_bCastGivenUp || m_pSession->IsOpen()) return;
    m_bOpening = true;
    m_pSession->Open(
        [this](int nFd, std::vector<ScreenCastStream> streams) { UseCast(nFd, std::move(streams)); },
        [this](std::string why, bool bRefused) { OnCastFailed(why, bRefused); });
}

void CPortalCapture::UseCast(int nFd, std::vector<ScreenCastStream> streams) {
    m_bOpening = false;
    // Targets follow the order of streams, so index i in m_streams names the same stream as index
    // i in the frames.
    std::vector<PipeWireStreamTarget> targets;
    for (const ScreenCastStream& stream : streams) targets.push_back(PipeWireStreamTarget{stream.nNodeId});
    auto pFrames = std::make_unique<CPipeWireFrames>();
    std::string why;
    if (!pFrames->Start(nFd, targets, why)) {
        OnCastFailed("PipeWire: " + why, false);
        return;
    }
    // Any one lost stream ends the whole cast; its index is ignored.
    pFrames->SetOnStreamLost([this](std::size_t, std::string lost) { OnStreamLost(lost); });
    m_streams = std::move(streams);
    m_pFrames = std::move(pFrames);
    // Connected while the user answered, or let go meanwhile.
    if (!m_bRemoteHeld && m_pFrames) m_pFrames->SetActive(false);
}

// Until SetRemoteHeld(true) clears m_bCastGivenUp, OpenCast does nothing and freezes use
// screenshots; closing the session lets a later OpenCast start over.
void CPortalCapture::OnCastFailed(const std::string& why, bool bRefused) {
    m_bOpening = false;
    m_bCastGivenUp = true;
    m_pFrames.reset();
    m_streams.clear();
    if (m_pSession) m_pSession->Close();
    SayOnce(std::string("the screen cast ") + (bRefused ? "was not allowed" : "failed") + " (" + why +
            "): each freeze takes a screenshot through the portal instead, which is slower");
}

void CPortalCapture::OnStreamLost(const std::string& why) {
    // Posted from the frames' own notice: they may not be freed inside it.
    QMetaObject::invokeMethod(
        m_pLater.get(),
        [this, why] {
            // The cast may have failed or been dropped before this runs; the check keeps it from
            // failing twice.
            if (m_pFrames) OnCastFailed("a monitor's stream ended: " + why, false);
        },
        Qt::QueuedConnection);
}

bool CPortalCapture::Capture(const MonitorArea& area, const gfx::Surface& dst) {
    if (CaptureFromCast(area, dst)) return true;
    // The first freeze with no cast yet asks for it, where no remote did.
    OpenCast();
    // This freeze still comes from a screenshot; a cast opened now serves only later freezes.
    return CaptureByScreenshot(area, dst);
}

bool CPortalCapture::CaptureAndCopy(const MonitorArea& area, const gfx::Surface& dst, const gfx::Surface& copy) {
    if (CaptureFromCast(area, dst, &copy)) return true;
    return IDesktopCapture::CaptureAndCopy(area, dst, copy);
}

bool CPortalCapture::CaptureFromCast(const MonitorArea& area, const gfx::Surface& dst, const gfx::Surface* pCopy) {
    // Paused while no remote is held: the picture it holds is the desktop as it was then.
    if (!m_pFrames || !m_bRemoteHeld) return false;
    const int i = StreamOfMonitor(m_streams, QtMonitorAreas(), area);
    // False for a monitor with no stream or a stream with no picture yet, which sends Capture to
    // the screenshot.
    return i >= 0 && m_pFrames->CopyLatest(static_cast<std::size_t>(i), dst, pCopy);
}

bool CPortalCapture::CaptureByScreenshot(const MonitorArea& area, const gfx::Surface& dst) {
    if (!m_bScreenshotOffered) return false;
    const ScreenshotResult shot = CPortalScreenshot(m_bus).Take();
    if (shot.outcome != ScreenshotOutcome::Taken) {
        SayOnce("no screenshot through the portal: " + shot.why);
        return false;
    }
    const QRect source = MonitorInPicture(shot.image.size(), QtMonitorAreas(), area);
    if (source.isEmpty()) {
        // The size is part of the line, so SayOnce prints again for a screenshot of another size.
        SayOnce("the portal's screenshot (" + std::to_string(shot.image.width()) + "x" +
                std::to_string(shot.image.height()) + ") shows neither the desktop nor the monitor to cover");
        return false;
    }
    return CopyPictureRect(shot.image, source, dst);
}

// The first monitor whose stream reports a cursor wins; the cursor is relative to its stream's
// picture, so a cursor at (100,50) on the monitor at (1920,0) gives (2020,50).
bool CPortalCapture::PointerOnDesktop(ScreenPoint& pt) {
    if (!m_pFrames || !m_bRemoteHeld) return false;
    const std::vector<MonitorArea> monitors = QtMonitorAreas();
    for (const MonitorArea& area : monitors) {
        const int i = StreamOfMonitor(m_streams, monitors, area);
        ScreenPoint inPicture;
        if (i >= 0 && m_pFrames->CursorOf(static_cast<std::size_t>(i), inPicture)) {
            pt = ScreenPoint{area.origin.x + inPicture.x, area.origin.y + inPicture.y};
            return true;
        }
    }
    return false;
}

bool CPortalCapture::EveryStream(bool PipeWireStreamInfo::*pFlag) const {
    // No frames or no streams reads as false, so an empty cast never counts as having pictures or
    // as streaming.
    if (!m_pFrames || m_streams.empty()) return false;
    for (std::size_t i = 0; i < m_streams.size(); ++i)
        if (!(m_pFrames->StreamInfo(i).*pFlag)) return false;
    return true;
}

bool CPortalCapture::CastHasPictures() const { return EveryStream(&PipeWireStreamInfo::bHasFrame); }

bool CPortalCapture::CastIsStreaming() const { return EveryStream(&PipeWireStreamInfo::bStreaming); }

void CPortalCapture::SayOnce(const std::string& line) {
    if (std::find(m_said.begin(), m_said.end(), line) != m_said.end()) return;
    m_said.push_back(line);
    std::fprintf(stderr, "vokrm: %s\n", line.c_str());
}
