// Which monitor the overlay covers for a pointer position, on desks as RandR lists them. The lists the
// server gives are the x11 and Xorg suites' business.

#include "platform/linux/x11/X11Monitors.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

MonitorArea Area(int x, int y, int cx, int cy) { return MonitorArea{ScreenPoint{x, y}, ScreenSize{cx, cy}}; }

// Left, top, width, height: compared and printed as a whole.
std::tuple<int, int, int, int> Tie(const MonitorArea& a) {
    return {a.origin.x, a.origin.y, a.size.cx, a.size.cy};
}

// A 1920x1080 monitor at the origin and a 1280x720 primary right of it, 100 pixels lower: the strip
// above the primary is on no monitor. A third monitor left of the origin.
const MonitorArea kLeft = Area(0, 0, 1920, 1080);
const MonitorArea kPrimary = Area(1920, 100, 1280, 720);
const MonitorArea kFarLeft = Area(-1024, 0, 1024, 768);
const std::vector<X11Monitor> kDesk = {{kLeft, false}, {kPrimary, true}, {kFarLeft, false}};

TEST(X11Monitors, ThePointersMonitorElseThePrimary) {
    const CX11Monitors monitors(kDesk);
    struct Case {
        ScreenPoint pt;
        MonitorArea want;
    };
    const Case cases[] = {
        {{0, 0}, kLeft},
        {{1919, 1079}, kLeft},
        {{1920, 100}, kPrimary},
        {{3199, 819}, kPrimary},
        {{-1, 0}, kFarLeft},
        {{-1024, 767}, kFarLeft},
        {{2000, 99}, kPrimary},   // the gap above the primary
        {{3200, 500}, kPrimary},  // right of every monitor
        {{500, 1080}, kPrimary},  // below the monitor at the origin
        {{-1025, 0}, kPrimary},   // left of every monitor
        {{-2147483647 - 1, 2147483647}, kPrimary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x << ", " << c.pt.y);
        EXPECT_EQ(Tie(monitors.Holding(c.pt)), Tie(c.want));
    }
    EXPECT_EQ(Tie(monitors.Primary()), Tie(kPrimary));
}

TEST(X11Monitors, MirroredMonitorsGiveThePrimaryAndNoPrimaryTheFirst) {
    const MonitorArea big = Area(0, 0, 1920, 1080), small = Area(0, 0, 1280, 720);
    EXPECT_EQ(Tie(CX11Monitors({{small, false}, {big, true}}).Holding({10, 10})), Tie(big));
    EXPECT_EQ(Tie(CX11Monitors({{big, false}, {small, false}}).Holding({10, 10})), Tie(big));
    EXPECT_EQ(Tie(CX11Monitors({{big, false}, {small, false}}).Holding({1500, 10})), Tie(big));

    const CX11Monitors noPrimary({{kLeft, false}, {kPrimary, false}});
    EXPECT_EQ(Tie(noPrimary.Primary()), Tie(kLeft));
    EXPECT_EQ(Tie(noPrimary.Holding({2000, 99})), Tie(kLeft));
    EXPECT_EQ(Tie(noPrimary.Holding({2000, 100})), Tie(kPrimary));
}

TEST(X11Monitors, MonitorsOfNoSizeAreLeftOutAndNoneGiveAnEmptyArea) {
    const CX11Monitors odd({{Area(0, 0, 0, 1080), true}, {Area(0, 0, 1920, -1), false}, {kPrimary, false}});
    ASSERT_EQ(odd.List().size(), 1u);
    EXPECT_EQ(Tie(odd.Holding({0, 0})), Tie(kPrimary));
    EXPECT_EQ(Tie(odd.Primary()), Tie(kPrimary));

    const CX11Monitors none({});
    EXPECT_EQ(Tie(none.Holding({0, 0})), Tie(MonitorArea{}));
    EXPECT_EQ(Tie(none.Primary()), Tie(MonitorArea{}));
    EXPECT_EQ(CX11Monitors::Query(nullptr).List().size(), 0u);
}

}  // namespace
