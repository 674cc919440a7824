#pragma once
// The fixture of the suites that run on the test program's Xorg server with several monitors
// (XorgDummyServer.h): each case finds the server up, with DISPLAY and XAUTHORITY naming it for the case
// and for the programs it starts. Not being root skips the case (Xorg with a video driver needs root);
// a server that does not come up for any other reason fails it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/x11/XorgDummyServer.h"

namespace x11test {

class XorgDummyTest : public ::testing::Test {
protected:
    void SetUp() override {
        XorgDummyServer& server = SharedXorgDummyServer();
        if (server.LacksRoot()) GTEST_SKIP() << server.Error();
        ASSERT_TRUE(server.IsUp()) << server.Error();
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("XAUTHORITY", server.AuthFile().c_str(), 1);
    }

    static XorgDummyServer& Server() { return SharedXorgDummyServer(); }
};

}  // namespace x11test
