#pragma once
// The fixture of the suites that run in a headless sway: a suite starts one compositor with its outputs
// for all its cases (its SetUpTestSuite calls StartSway, its TearDownTestSuite StopSway). A case finds it
// up and with no windows left from the case before; a machine without sway skips the case, a compositor
// that does not come up or has ended fails it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/WaitFor.h"
#include "tests/wayland/HeadlessSway.h"

namespace waylandtest {

class SwaySuite : public ::testing::Test {
protected:
    static void StartSway(std::vector<OutputPlacement> outputs) {
        s_pSway = std::make_unique<HeadlessSway>(std::move(outputs));
    }
    static void StopSway() { s_pSway.reset(); }
    static HeadlessSway& Sway() { return *s_pSway; }

    void SetUp() override {
        ASSERT_NE(s_pSway, nullptr) << "the suite started no compositor";
        if (s_pSway->IsUnavailable()) GTEST_SKIP() << s_pSway->Error();
        ASSERT_TRUE(s_pSway->IsUp()) << s_pSway->Error();
        ASSERT_TRUE(s_pSway->IsRunning()) << "sway has ended; its log ends: " << s_pSway->LogTail();
        ASSERT_TRUE(WaitFor([] { return s_pSway->Windows().empty(); }))
            << "windows of an earlier case are still open";
    }

private:
    static inline std::unique_ptr<HeadlessSway> s_pSway;
};

}  // namespace waylandtest
