#pragma once
// Opening a connection to an X server.

struct _XDisplay;  // Xlib's Display

// XOpenDisplay, tried again for up to a second while the server is too busy to take the connection
// (its queue of new connections is full and the connect answers EAGAIN), which a loaded desktop does
// now and then. Null when there is no server, access is refused, or the server stays busy.
_XDisplay* OpenX11Display(const char* pszDisplay);

// Whether the display opens (as OpenX11Display tries it); the connection is closed again.
bool CanOpenX11Display(const char* pszDisplay);
