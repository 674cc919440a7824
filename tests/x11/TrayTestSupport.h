#pragma once
// A real tray for the tray tests: Debian's trayer, an XEmbed tray like the panels', started on the test's
// display, and where the program's tray icon shows once it is embedded. Include it after Qt's headers:
// it brings Xlib along.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <cstring>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace x11test {

// Starts the tray: a panel of fixed size (one that grew with its icons would move the icon after it
// showed) along the top edge, at its left end, on the monitor trayer numbers nMonitor.
inline void StartTrayer(QProcess& tray, int nMonitor = 0) {
    tray.setStandardOutputFile(QProcess::nullDevice());
    tray.setStandardErrorFile(QProcess::nullDevice());
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--monitor"), QString::number(nMonitor), QStringLiteral("--edge"),
                QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("left"),
                QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                QStringLiteral("200"), QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                QStringLiteral("--height"), QStringLiteral("32")});
    ASSERT_TRUE(tray.waitForStarted(10000)) << "no tray to start: install the package trayer";
}

// Where the window shows on the screen, as the X server has it; empty while it does not show.
inline QRect ShownRect(Display* pDisplay, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(pDisplay, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return QRect();
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(pDisplay, window, DefaultRootWindow(pDisplay), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

// The X window Qt shows the tray icon in, once a tray has embedded it; 0 until then. Without a window
// manager, only a tray that embedded the window takes it off the root window.
inline Window EmbeddedTrayIcon(Display* pDisplay) {
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (std::strcmp(pWidget->metaObject()->className(), "QSystemTrayIconSys") != 0) continue;
        const auto window = static_cast<Window>(pWidget->winId());
        Window root = 0;
        Window parent = 0;
        Window* pChildren = nullptr;
        unsigned nChildren = 0;
        if (XQueryTree(pDisplay, window, &root, &parent, &pChildren, &nChildren) == 0) return 0;
        if (pChildren != nullptr) XFree(pChildren);
        return parent != 0 && parent != root ? window : 0;
    }
    return 0;
}

}  // namespace x11test
