#pragma once
// The fixture of the suites that run against the real desktop portals on a headless sway: a suite starts
// one compositor with one output and one portal stack on it for all its cases (its SetUpTestSuite calls
// StartPortalStack, its TearDownTestSuite StopPortalStack). A case finds both up, the stack's daemons
// all running; a machine without sway or a package the stack needs skips the case.

#include <gtest/gtest.h>

#include <memory>

#include "tests/portal/PortalStack.h"
#include "tests/wayland/SwaySuite.h"

namespace portaltest {

class PortalSuite : public waylandtest::SwaySuite {
protected:
    static void StartPortalStack(int nWidth, int nHeight) {
        StartSway({waylandtest::OutputPlacement{nWidth, nHeight, 0, 0}});
        if (Sway().IsUp()) s_pStack = std::make_unique<PortalStack>(Sway());
    }
    static void StopPortalStack() {
        s_pStack.reset();
        StopSway();
    }
    static PortalStack& Stack() { return *s_pStack; }

    void SetUp() override {
        waylandtest::SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(s_pStack, nullptr);
        if (s_pStack->IsUnavailable()) GTEST_SKIP() << s_pStack->Error();
        ASSERT_TRUE(s_pStack->IsUp()) << s_pStack->Error();
        ASSERT_TRUE(s_pStack->IsRunning()) << "a daemon of the stack has ended; " << s_pStack->LogTails();
    }

private:
    static inline std::unique_ptr<PortalStack> s_pStack;
};

}  // namespace portaltest
