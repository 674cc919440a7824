// The multi-screen suites (MultiScreen*_test.cpp) run on Qt's offscreen platform with the desk of
// multiscreen-offscreen.json: the primary screen A-primary, not at the origin; B-left at the origin; and
// C-below under the primary. As the program does, they turn Qt's own scaling off, and as a user may,
// they scale two screens by their own factors all the same: B-left by 2, C-below by 1.5.

#include <gtest/gtest.h>

#include <QByteArray>

#include "tests/linux/QtTestApp.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VOKRM_MULTISCREEN_CONFIG);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCREEN_SCALE_FACTORS", "B-left=2;C-below=1.5");
    ::testing::InitGoogleTest(&argc, argv);
    QtTestApp();
    return RUN_ALL_TESTS();
}
