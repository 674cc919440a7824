#pragma once
// One QApplication for the whole test program, made on first use. Without a display it runs on Qt's
// offscreen platform, so widget, painter and image tests need no X server.

#include <QApplication>
#include <QByteArray>

inline QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "vokrm_linux_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}
