#include "platform/linux/wayland/portal/PortalBackend.h"

#include <memory>
#include <utility>

#include "platform/linux/LinuxFiles.h"
#include "platform/linux/wayland/CompositorFocus.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandMonitorNotices.h"
#include "platform/linux/wayland/WaylandOverlaySurface.h"
#include "platform/linux/wayland/WaylandScreen.h"
#include "platform/linux/wayland/portal/PortalBus.h"
#include "platform/linux/wayland/portal/PortalCapture.h"
#include "platform/linux/wayland/portal/PortalScreen.h"
#include "platform/linux/wayland/portal/RemoteDesktopInput.h"
#include "platform/linux/wayland/uinput/InputUnavailable.h"
#include "platform/linux/wayland/uinput/UinputDevice.h"
#include "platform/linux/wayland/uinput/UinputInput.h"

namespace {

const char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
const char kScreenshot[] = "org.freedesktop.portal.Screenshot";
const char kRemoteDesktop[] = "org.freedesktop.portal.RemoteDesktop";
// Asking starts the portal through D-Bus activation where it is not running yet, with its backends.
constexpr int kFirstAskMs = 5000;
constexpr int kLaterAskMs = 2000;

// What the check found, until the backend takes it.
struct CheckedPortal {
    std::unique_ptr<CPortalBus> pBus;
    bool bCast = false;
    bool bScreenshot = false;
    std::unique_ptr<CUinputDevice> pUinput;
    bool bRemoteDesktop = false;  // asked only where the uinput device cannot be made
    // The compositor's, where it offers the overlay a layer surface (KDE Plasma does); else null.
    std::shared_ptr<CWaylandDisplay> pDisplay;
};

CheckedPortal& Checked() {
    static CheckedPortal checked;
    return checked;
}

// What the portal route's services share, freed after them: the compositor's connection where the overlay
// is a layer surface, the bus, and the capture that speaks over it.
struct PortalShared {
    std::shared_ptr<CWaylandDisplay> pDisplay;
    std::unique_ptr<CPortalBus> pBus;
    std::unique_ptr<CPortalCapture> pCapture;
};

// The portal's grants are this user's on this machine: their restore tokens live in the user's own
// directory even where the settings file lives beside the program. Empty where there is none.
std::string RestoreTokenPath(const char* pszName) {
    CLinuxFileService files;
    std::string dir;
    return files.UserDataDirectory(dir) ? dir + "/" + pszName : std::string();
}

std::string Offered(const CheckedPortal& checked) {
    std::string text = checked.bCast ? std::string(kScreenCast) + " (PipeWire)" : "";
    if (checked.bScreenshot) text += (text.empty() ? "" : ", ") + std::string(kScreenshot);
    text += checked.pDisplay ? "; the overlay a layer surface" : "; the overlay a full-screen window";
    if (checked.pUinput->IsCreated()) return text + "; keys through uinput";
    if (checked.bRemoteDesktop)
        return text + "; keys through " + kRemoteDesktop + " (" + checked.pUinput->Why() + ")";
    return text + "; no keys: " + checked.pUinput->Why();
}

// Keys and clicks: the program's own uinput device; where it cannot be made, the RemoteDesktop portal;
// else nothing, said at the first key.
std::unique_ptr<IInputService> MakeInput(CheckedPortal& checked, CPortalBus& bus) {
    if (checked.pUinput->IsCreated()) return std::make_unique<CUinputInput>(std::move(checked.pUinput));
    if (checked.bRemoteDesktop)
        return std::make_unique<CRemoteDesktopInput>(bus, RestoreTokenPath("remotedesktop-restore-token"));
    return std::make_unique<CInputUnavailable>(checked.pUinput->Why() +
                                               ", and the desktop portal offers no " + kRemoteDesktop);
}

// Asks the bus's portal what it offers, makes the uinput device, and where bLayerOverlay allows, keeps a
// connection to the compositor when it offers the overlay a layer surface.
void AskPortal(CheckedPortal& checked, bool bLayerOverlay) {
    if (bLayerOverlay) {
        auto pDisplay = std::make_shared<CWaylandDisplay>();
        if (pDisplay->IsConnected() && pDisplay->OffersLayerOverlay()) checked.pDisplay = std::move(pDisplay);
    }
    checked.bScreenshot = checked.pBus->InterfaceVersion(kScreenshot, kFirstAskMs) > 0;
    checked.bCast =
        checked.pBus->InterfaceVersion(kScreenCast, checked.bScreenshot ? kLaterAskMs : kFirstAskMs) > 0;
    checked.pUinput = std::make_unique<CUinputDevice>();
    if (!checked.pUinput->IsCreated())
        checked.bRemoteDesktop = checked.pBus->InterfaceVersion(kRemoteDesktop, kLaterAskMs) > 0;
}

}  // namespace

PortalSessionCheck CheckPortalSession(bool bLayerOverlay) {
    CheckedPortal checked;
    checked.pBus = std::make_unique<CPortalBus>();
    if (!checked.pBus->IsConnected())
        return {false, "no session bus for the desktop portals (" + checked.pBus->Error() + ")"};
    AskPortal(checked, bLayerOverlay);
    if (!checked.bCast && !checked.bScreenshot)
        return {false, std::string("the desktop portal offers neither ") + kScreenCast + " nor " +
                           kScreenshot + " (install xdg-desktop-portal and your desktop's portal)"};
    const std::string what = Offered(checked);
    Checked() = std::move(checked);
    return {true, what};
}

DisplayBackend MakePortalBackend() {
    CheckedPortal checked = std::move(Checked());
    if (!checked.pBus) {
        checked.pBus = std::make_unique<CPortalBus>();
        AskPortal(checked, true);
    }
    auto pShared = std::make_shared<PortalShared>();
    pShared->pCapture = std::make_unique<CPortalCapture>(
        *checked.pBus, RestoreTokenPath("screencast-restore-token"), checked.bCast, checked.bScreenshot);
    DisplayBackend backend;
    if (checked.pDisplay) {
        checked.pDisplay->AttachToEventLoop();
        auto pOverlay = std::make_unique<CWaylandOverlaySurface>(*checked.pDisplay);
        backend.pScreen =
            std::make_unique<CWaylandScreenService>(*checked.pDisplay, *pOverlay, pShared->pCapture.get());
        backend.pMonitorNotices = std::make_unique<CWaylandMonitorNotices>(*checked.pDisplay);
        backend.pOverlay = std::move(pOverlay);
        pShared->pDisplay = std::move(checked.pDisplay);
    } else {
        backend.pScreen = std::make_unique<CPortalScreenService>(*pShared->pCapture);
    }
    backend.pInput = MakeInput(checked, *checked.pBus);
    backend.pFocus = std::make_unique<CCompositorFocus>();
    CPortalCapture* pCapture = pShared->pCapture.get();
    backend.onRemoteHeld = [pCapture](bool bHeld) { pCapture->SetRemoteHeld(bHeld); };
    pShared->pBus = std::move(checked.pBus);
    backend.pShared = std::move(pShared);
    return backend;
}
