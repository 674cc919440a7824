#pragma once
// The connect, disconnect and shutdown sequences, which keep the tray icon in step with the remote.

#include "platform/Platform.h"
#include "remote/DeviceLink.h"
#include "shell/ShellState.h"

class CConnection {
public:
    CConnection(const Platform& platform, IDeviceLink& remote, ShellState& state);

    // Opens the remote, turns its keys on and shows the tray icon; 1 when connected.
    int Connect();
    // Closes the remote, turns its keys off and removes the tray icon.
    void Disconnect();
    // A remote that went away unnoticed: the disconnect sequence, then the connect sequence, as its
    // removal notice and an arrival notice would have run them.
    void Reconnect();
    // Closes the remote, stops its keys and removes the icon if connected, releases the instance lock and
    // ends the loop.
    void Shutdown();

private:
    const Platform& m_platform;
    IDeviceLink& m_remote;
    ShellState& m_state;
};
