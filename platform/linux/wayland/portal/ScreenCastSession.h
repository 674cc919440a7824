#pragma once
// The screen cast conversation with the desktop portal, asynchronous from start to end (the user may take
// a minute to answer the portal's dialog; nothing waits for it): the interface's properties, then
// CreateSession, SelectSources (every monitor, the cursor as metadata where offered, permission to
// persist), Start (the user chooses; a restore token saved last time spares the dialog), and
// OpenPipeWireRemote, whose socket carries one stream per monitor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/wayland/portal/PortalRequest.h"
#include "platform/linux/wayland/portal/RestoreTokenFile.h"

class CPortalBus;

// A monitor's stream: its PipeWire node, and where the monitor lies in the compositor's layout where the
// portal says so (bHasPlace).
struct ScreenCastStream {
    std::uint32_t nNodeId = 0;
    bool bHasPlace = false;
    int x = 0, y = 0, nWidth = 0, nHeight = 0;
};

class CScreenCastSession {
public:
    using ReadyCallback = std::function<void(int nPipeWireFd, std::vector<ScreenCastStream> streams)>;
    using FailedCallback = std::function<void(std::string why, bool bRefused)>;

    // The restore token lives in tokenFile (an empty name keeps none).
    CScreenCastSession(CPortalBus& bus, std::string tokenFile);
    ~CScreenCastSession();
    CScreenCastSession(const CScreenCastSession&) = delete;
    CScreenCastSession& operator=(const CScreenCastSession&) = delete;

    // Starts the conversation (a running one is closed first); exactly one of the callbacks runs later on
    // the window thread, unless Close comes first. onReady gets the PipeWire remote's socket, which is
    // then the caller's to close. bRefused: the user said no.
    void Open(ReadyCallback onReady, FailedCallback onFailed);
    // Session.Close where a session exists; safe at any point of the conversation. No callback runs after.
    void Close();
    // Ready, and neither closed by us nor by the portal.
    bool IsOpen() const { return m_bOpen; }
    // The streams carry the cursor as metadata (not drawn into the pictures).
    bool UsesCursorMetadata() const { return m_bCursorMetadata; }

private:
    void OnProperties(const PortalReply& reply);
    void OnSessionCreated(const PortalResponse& response);
    void SelectSources();
    void OnSourcesSelected(const PortalResponse& response);
    void OnStarted(const PortalResponse& response);
    void OnRemoteOpened(const PortalReply& reply);
    void OnSessionClosed();
    void FailAt(const char* pszStep, const PortalResponse& response);
    void Fail(const std::string& why, bool bRefused);
    // Drops whatever waits for the portal, and ends the portal's session where one may exist.
    void EndSession();

    CPortalBus& m_bus;
    CRestoreTokenFile m_tokenFile;
    ReadyCallback m_onReady;
    FailedCallback m_onFailed;
    std::unique_ptr<CPortalRequest> m_pRequest;
    std::unique_ptr<CPortalMethodCall> m_pCall;
    std::unique_ptr<CPortalSignalWatch> m_pClosedWatch;
    // The session's path from the moment CreateSession is sent (the portal may make it before we hear),
    // and the portal's departures then: a session of a portal that left is gone with it.
    std::string m_sessionPath;
    std::uint64_t m_nSessionDepartures = 0;
    std::uint32_t m_nVersion = 0;
    std::uint32_t m_nCursorModes = 0;
    std::string m_sentToken;  // the restore token SelectSources carried
    std::vector<ScreenCastStream> m_streams;
    bool m_bCursorMetadata = false;
    bool m_bOpen = false;
};
