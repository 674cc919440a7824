#pragma once
// One QApplication for the whole test program, made on first use and deleted when the tests are done
// (a static one would be destroyed after Qt's own globals). It runs on Qt's offscreen platform, display or
// not, so widget, painter and image tests neither need an X server nor depend on one (the real server is
// the x11 suites' business); QT_QPA_PLATFORM set by the caller still wins.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

class QtTestAppEnvironment : public ::testing::Environment {
public:
    explicit QtTestAppEnvironment(QApplication* pApp) : m_pApp(pApp) {}
    void TearDown() override {
        delete m_pApp;
        m_pApp = nullptr;
    }

private:
    QApplication* m_pApp;
};

inline QApplication& QtTestApp() {
    static QApplication* pApp = [] {
        static int argc = 1;
        static char name[] = "vokrm_linux_tests";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a session bus, Qt's attempt to start one leaks inside libdbus: point it nowhere.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vokrm-no-bus");
        auto* p = new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new QtTestAppEnvironment(p));
        return p;
    }();
    return *pApp;
}
