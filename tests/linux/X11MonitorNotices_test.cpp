// Which events of Qt's X connection announce monitors laid out anew: RandR's screen change, and its
// notify event when a CRTC changed; not its other notices (an output plugged in but not yet shown, a
// property such as the backlight), nor other events. What the notices lead to is the Xorg suites'.

#include "platform/linux/x11/X11MonitorNotices.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace {

TEST(X11MonitorNotices, OnlyRandrsScreenAndCrtcChangesCount) {
    constexpr std::uint8_t kFirst = 89;  // where the server put RandR's events
    struct Case {
        std::uint8_t nType;
        std::uint8_t nSubCode;
        bool bNotice;
    };
    const Case cases[] = {
        {kFirst, 0, true},                                           // screen change
        {kFirst | 0x80, 0, true},                                    // the same, sent by a client
        {kFirst + 1, 0, true},                                       // notify: CRTC change
        {kFirst + 1, 1, false},                                      // notify: output change
        {kFirst + 1, 2, false},                                      // notify: output property
        {kFirst + 1, 6, false},                                      // notify: a later kind
        {kFirst + 2, 0, false},                                      // past RandR's events
        {kFirst - 1, 0, false},                                      // another extension's
        {XCB_EXPOSE, 0, false},   {XCB_CONFIGURE_NOTIFY, 0, false},  // a window moved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.nType} << "/" << int{c.nSubCode});
        xcb_generic_event_t event{};
        event.response_type = c.nType;
        event.pad0 = c.nSubCode;
        EXPECT_EQ(IsRandrLayoutNotice(event, kFirst), c.bNotice);
    }
}

}  // namespace
