// The portal stack on a headless sway: it comes up, and a screenshot asked of the portal as a desktop
// application asks (no dialog), through the test's own calls on the bus, is a PNG with exactly the
// pixels grim reads from the same output.

#include "tests/portal/PortalStack.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "tests/WaitFor.h"
#include "tests/portal/BusConnection.h"
#include "tests/portal/PortalSuite.h"
#include "tests/wayland/PatternClient.h"
#include "tests/wayland/PrivateSessionBus.h"

namespace {

namespace fs = std::filesystem;
using portaltest::BusConnection;
using waylandtest::PpmImage;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr char kToken[] = "vokrm_test";

// The portal's answer to a request: its response code (0 granted) and the results it names.
struct PortalAnswer {
    bool bAnswered = false;
    std::uint32_t nResponse = 0;
    std::string uri;
};

// Reads a Response signal's (u response, a{sv} results), keeping the "uri" result.
int OnResponse(sd_bus_message* pMessage, void* pData, sd_bus_error* /*error*/) {
    auto* pAnswer = static_cast<PortalAnswer*>(pData);
    if (sd_bus_message_read(pMessage, "u", &pAnswer->nResponse) < 0 ||
        sd_bus_message_enter_container(pMessage, 'a', "{sv}") < 0)
        return 0;
    while (sd_bus_message_enter_container(pMessage, 'e', "sv") > 0) {
        const char* pszKey = nullptr;
        const char* pszUri = nullptr;
        sd_bus_message_read(pMessage, "s", &pszKey);
        if (pszKey != nullptr && std::string(pszKey) == "uri" &&
            sd_bus_message_read(pMessage, "v", "s", &pszUri) >= 0 && pszUri != nullptr)
            pAnswer->uri = pszUri;
        else
            sd_bus_message_skip(pMessage, "v");
        sd_bus_message_exit_container(pMessage);
    }
    pAnswer->bAnswered = true;
    return 0;
}

// The object path of the request this connection makes with this token: the portal answers there.
std::string RequestPath(BusConnection& bus, const std::string& token) {
    const char* pszUnique = nullptr;
    if (sd_bus_get_unique_name(bus.Get(), &pszUnique) < 0 || pszUnique == nullptr) return {};
    std::string sender = pszUnique + 1;  // without the leading ':'
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(portaltest::kPortalPath) + "/request/" + sender + "/" + token;
}

// Asks the portal for a screenshot without a dialog and waits for its answer; an error message when the
// request itself failed.
std::optional<std::string> RequestScreenshot(BusConnection& bus, PortalAnswer& answer) {
    const std::string path = RequestPath(bus, kToken);
    sd_bus_slot* pSlot = nullptr;
    if (path.empty() ||
        sd_bus_match_signal(bus.Get(), &pSlot, nullptr, path.c_str(), "org.freedesktop.portal.Request",
                            "Response", OnResponse, &answer) < 0)
        return "cannot subscribe to the request's response";
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    const int nResult = sd_bus_call_method(
        bus.Get(), portaltest::kPortalService, portaltest::kPortalPath, "org.freedesktop.portal.Screenshot",
        "Screenshot", &error, &pReply, "sa{sv}", "", 2, "handle_token", "s", kToken, "interactive", "b", 0);
    const char* pszHandle = nullptr;
    std::optional<std::string> failure;
    if (nResult < 0)
        failure =
            std::string("Screenshot failed: ") + (error.message != nullptr ? error.message : "no reply");
    else if (sd_bus_message_read(pReply, "o", &pszHandle) < 0 || pszHandle == nullptr || path != pszHandle)
        failure = "Screenshot answered with another request than " + path;
    else if (!bus.WaitServing([&] { return answer.bAnswered; }, kWaitDeadline))
        failure = "no response to the request in time";
    sd_bus_message_unref(pReply);
    sd_bus_error_free(&error);
    sd_bus_slot_unref(pSlot);
    return failure;
}

// The stack's bus starts nothing itself: a name that the system's service files offer is unknown there
// until a daemon of the test's own takes it. (A bus that started it would start it with the bus's own
// environment: another home, another runtime directory, no display.)
TEST(PortalBusTest, ANameTheSystemsServiceFilesOfferIsNotStarted) {
    constexpr char kService[] = "org.freedesktop.impl.portal.PermissionStore";
    if (!fs::exists(std::string("/usr/share/dbus-1/services/") + kService + ".service"))
        GTEST_SKIP() << "no service file offers " << kService << ": install xdg-desktop-portal";
    waylandtest::PrivateSessionBus daemon(waylandtest::PrivateSessionBus::Activation::kNone);
    if (daemon.IsUnavailable()) GTEST_SKIP() << daemon.Error();
    ASSERT_TRUE(daemon.IsUp()) << daemon.Error();
    BusConnection bus(daemon.Address());
    ASSERT_TRUE(bus.IsOpen()) << bus.Error();

    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    const int nResult =
        sd_bus_call_method(bus.Get(), kService, "/org/freedesktop/impl/portal/PermissionStore",
                           "org.freedesktop.DBus.Peer", "Ping", &error, &pReply, "");
    EXPECT_LT(nResult, 0);
    EXPECT_TRUE(sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN))
        << (error.name != nullptr ? error.name : "no error");
    EXPECT_FALSE(bus.HasOwner(kService));
    sd_bus_message_unref(pReply);
    sd_bus_error_free(&error);
}

class PortalStackTest : public portaltest::PortalSuite {
protected:
    static void SetUpTestSuite() { StartPortalStack(kWidth, kHeight); }
    static void TearDownTestSuite() { StopPortalStack(); }
};

TEST_F(PortalStackTest, AScreenshotWithoutADialogHoldsThePixelsGrimReads) {
    // A window whose every pixel tells its place, so that a shifted, scaled or recoloured picture shows.
    waylandtest::PatternClient window(Sway(), "vokrm.portal.pattern");
    ASSERT_TRUE(window.WaitReady()) << "the pattern window did not show";
    const std::optional<PpmImage> grim = Sway().Screenshot("HEADLESS-1");
    ASSERT_TRUE(grim.has_value());

    BusConnection bus(Stack().BusAddress());
    ASSERT_TRUE(bus.IsOpen()) << bus.Error();
    // The file system's clock is coarser than this one: a second's margin still tells a file left from
    // an earlier run.
    const auto asked = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    PortalAnswer answer;
    const std::optional<std::string> failure = RequestScreenshot(bus, answer);
    ASSERT_FALSE(failure.has_value()) << *failure << "\n" << Stack().LogTails();
    ASSERT_EQ(answer.nResponse, 0u) << Stack().LogTails();
    ASSERT_TRUE(answer.uri.starts_with("file://")) << answer.uri;

    const fs::path file = answer.uri.substr(std::string("file://").size());
    std::error_code ec;
    EXPECT_GE(fs::last_write_time(file, ec), asked) << file << " was not written for this request";
    const QImage png = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    fs::remove(file, ec);
    ASSERT_EQ(png.width(), kWidth);
    ASSERT_EQ(png.height(), kHeight);
    int nWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) nWrong += (png.pixel(x, y) & 0xFFFFFFu) != grim->At(x, y);
    EXPECT_EQ(nWrong, 0) << "pixels of the portal's screenshot differ from grim's";
}

}  // namespace
