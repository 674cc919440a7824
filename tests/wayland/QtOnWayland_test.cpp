// The program's Qt windows and tray icon in a Wayland session (a headless sway), on Qt's Wayland platform
// as the program runs there: the label dialog and its font chooser are windows of the compositor that
// take the seat's keys and close by them, and the tray icon is an item on the session bus that a panel
// shows, with its tip, and whose clicks reach the program's window.
//
// A process has one QApplication, bound for good to the compositor it connected to, and one session bus
// connection: the program makes them once for all its suites, against a sway and a private session bus
// with a tray watcher of its own, so these suites are a program of their own.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFontDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "labels/ConfigDialog.h"
#include "platform/Messages.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtTray.h"
#include "resources/ResourceIds.h"
#include "tests/LabelDialogParts.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/QtDialogDriving.h"
#include "tests/wayland/QtOnWaylandBus.h"
#include "tests/wayland/SwaySuite.h"

namespace {

using namespace labeldialog;
using qtdlg::Control;
using qtdlg::WhenOpen;
using waylandtest::HeadlessSway;
using waylandtest::OutputPlacement;
using waylandtest::PrivateSessionBus;
using waylandtest::TrayWatcher;
using waylandtest::WaitServing;

// A window of the compositor's tree by its title.
struct Toplevel {
    std::string title;
    bool bFocused = false;
};

void CollectToplevels(const QJsonObject& node, std::vector<Toplevel>& found) {
    if (node.value("app_id").isString())
        found.push_back({node.value("name").toString().toStdString(), node.value("focused").toBool()});
    for (const char* pszChildren : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(pszChildren).toArray())
            CollectToplevels(child.toObject(), found);
}

std::vector<Toplevel> Toplevels(HeadlessSway& sway) {
    std::vector<Toplevel> found;
    const std::optional<std::string> tree = sway.Msg({"-t", "get_tree"});
    if (tree) CollectToplevels(QJsonDocument::fromJson(QByteArray::fromStdString(*tree)).object(), found);
    return found;
}

// Whether the compositor shows a window of this title, and has given it the keyboard.
bool ShowsFocused(HeadlessSway& sway, const QString& title) {
    for (const Toplevel& t : Toplevels(sway))
        if (t.title == title.toStdString() && t.bFocused) return true;
    return false;
}

bool Shows(HeadlessSway& sway, const QString& title) {
    for (const Toplevel& t : Toplevels(sway))
        if (t.title == title.toStdString()) return true;
    return false;
}

// The suites' session, the same for all of them: a process's QApplication and its bus are made once.
class QtOnWayland : public waylandtest::SwaySuite {
public:
    static void StartSession() {
        StartSway({OutputPlacement{1280, 720, 0, 0}});
        if (!Sway().IsUp()) return;
        s_pBus = std::make_unique<PrivateSessionBus>();
        // Qt's Wayland platform for this compositor; its bus is this one, or none (where
        // Qt, finding no bus, would try to start one).
        qputenv("QT_QPA_PLATFORM", "wayland");
        qputenv("WAYLAND_DISPLAY", QByteArray::fromStdString(Sway().WaylandDisplay()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_pBus->IsUp()
                                                ? QByteArray::fromStdString(s_pBus->Address())
                                                : QByteArray("unix:path=/nonexistent/vokrm-no-bus"));
        static int argc = 1;
        static char name[] = "vokrm_qt_wayland_tests";
        static char* argv[] = {name, nullptr};
        s_pApp = std::make_unique<QApplication>(argc, argv);
        // The panel's watcher is not up yet, as in a session whose panel starts after the program: Qt
        // looks for a tray once in a process, and the first tray case finds none (TrayBeforeAPanel).
        if (s_pBus->IsUp()) s_pWatcher = std::make_unique<TrayWatcher>(s_pBus->Address());
    }
    static void EndSession() {
        // The application goes before its compositor: Qt ends a process whose compositor has gone.
        s_pWatcher.reset();
        s_pApp.reset();
        s_pBus.reset();
        StopSway();
    }

protected:
    void SetUp() override {
        waylandtest::SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(s_pApp, nullptr);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    }

    // The seat's keyboard types a key into the window the compositor has focused.
    static void PressKey(std::uint32_t nCode) { ASSERT_TRUE(Sway().Seat().TypeKey(nCode)); }

    static inline std::unique_ptr<PrivateSessionBus> s_pBus;
    static inline std::unique_ptr<QApplication> s_pApp;
    static inline std::unique_ptr<TrayWatcher> s_pWatcher;
    // Whether a case has made a tray icon or asked Qt for a tray: Qt has then decided for the process.
    static inline bool s_bTrayTouched = false;
};

class QtOnWaylandSession : public ::testing::Environment {
public:
    void SetUp() override { QtOnWayland::StartSession(); }
    void TearDown() override { QtOnWayland::EndSession(); }
};
[[maybe_unused]] const ::testing::Environment* const kSession =
    ::testing::AddGlobalTestEnvironment(new QtOnWaylandSession);

// --- The label dialog and the font chooser ---

struct LabelDialogOnWayland : QtOnWayland, LabelDialogParts {
    CQtDialogService service;

    std::intptr_t Run() { return service.RunModalDialog(nullptr, IDD_CONFIG_EN, nullptr, dialog); }
};

// A dialog closed from the keyboard: Escape cancels it, Enter presses its default button (OK).
struct ClosingKey {
    const char* pszName;
    std::uint32_t nCode;
    bool bConfirms;
};
const ClosingKey kClosingKeys[] = {{"Escape", KEY_ESC, false}, {"Enter", KEY_ENTER, true}};

const std::vector<std::uint32_t> kTypedKeys = {KEY_W, KEY_A, KEY_Y, KEY_L, KEY_A, KEY_N, KEY_D};

// The user types a new first label into the edit box with the seat's keyboard, makes it the label, and
// closes the dialog with a key: Enter (the default button, OK) keeps it, Escape drops it.
TEST_F(LabelDialogOnWayland, IsAWindowOfTheCompositorThatTakesTheSeatsKeysAndClosesByThem) {
    for (const ClosingKey& c : kClosingKeys) {
        SCOPED_TRACE(c.pszName);
        bool bShown = false;
        QString typed;
        WhenOpen<QDialog> user([&](QDialog& d) {
            bShown = WaitServing([&] { return ShowsFocused(Sway(), d.windowTitle()); });
            if (!bShown) return d.done(0);
            auto& edit = Control<QLineEdit>(d, "IDC_LABEL_EDIT");
            edit.setFocus();
            edit.clear();
            for (const std::uint32_t nKey : kTypedKeys) PressKey(nKey);
            WaitServing([&] { return edit.text().size() == static_cast<int>(kTypedKeys.size()); });
            typed = edit.text();
            Control<QPushButton>(d, "IDC_LABEL_MODIFY").click();
            PressKey(c.nCode);
        });
        EXPECT_EQ(Run(), 0);
        ASSERT_TRUE(user.Acted());
        ASSERT_TRUE(bShown) << "the compositor shows no focused window \"Config\"";
        EXPECT_EQ(typed, QStringLiteral("wayland"));
        EXPECT_EQ(TableLabels()[0], c.bConfirms ? "wayland" : Label(0));
        EXPECT_EQ(fp.profile.Get(kIni, kSection, "DrawText0"),
                  c.bConfirms ? std::optional<std::string>("wayland") : std::nullopt);
        EXPECT_EQ(hConfigDlg, nullptr);
        EXPECT_TRUE(WaitServing([&] { return !Shows(Sway(), QStringLiteral("Config")); }));
    }
}

// The chooser is a window of its own over the dialog; Escape cancels it and Enter takes the font shown,
// which OK then makes the table's.
TEST_F(LabelDialogOnWayland, TheFontChooserIsAWindowOfItsOwnThatTheSeatsKeysCloseOrConfirm) {
    for (const ClosingKey& c : kClosingKeys) {
        SCOPED_TRACE(c.pszName);
        bool bDialogShown = false;
        bool bChooserShown = false;
        bool bChooserGone = false;
        WhenOpen<QDialog> user([&](QDialog& d) {
            bDialogShown = WaitServing([&] { return ShowsFocused(Sway(), d.windowTitle()); });
            WhenOpen<QFontDialog> chooser([&](QFontDialog& fontDialog) {
                fontDialog.setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 20));
                bChooserShown = WaitServing([&] { return ShowsFocused(Sway(), fontDialog.windowTitle()); });
                if (bChooserShown) {
                    PressKey(c.nCode);
                } else {
                    fontDialog.reject();
                }
            });
            Control<QPushButton>(d, "IDC_LABEL_FONT").click();
            EXPECT_TRUE(chooser.Acted());
            // Back on the dialog, which has the keyboard again: Enter is OK.
            bChooserGone = WaitServing([&] { return ShowsFocused(Sway(), d.windowTitle()); });
            PressKey(KEY_ENTER);
        });
        EXPECT_EQ(Run(), 0);
        ASSERT_TRUE(user.Acted());
        EXPECT_TRUE(bDialogShown);
        EXPECT_TRUE(bChooserShown) << "the compositor shows no focused font chooser";
        EXPECT_TRUE(bChooserGone) << "the dialog did not get the keyboard back";
        ASSERT_EQ(table.hFont != nullptr, c.bConfirms);
        EXPECT_EQ(hConfigDlg, nullptr);
        if (!c.bConfirms) continue;
        const LogFont* pFont = fp.text.FontOf(table.hFont);
        ASSERT_NE(pFont, nullptr);
        EXPECT_STREQ(pFont->lfFaceName, "DejaVu Serif");
        EXPECT_TRUE(fp.profile.Get(kIni, kSection, "TextFont").has_value());
    }
}

// --- The tray icon ---

const WindowHandle kWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1000});

struct TrayCase : QtOnWayland {
    FakeCallLog calls;
    FakeWindow window{calls};
    CQtTrayService tray{window};

    void SetUp() override {
        QtOnWayland::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (s_pBus->IsUnavailable()) GTEST_SKIP() << s_pBus->Error();
        ASSERT_TRUE(s_pBus->IsUp()) << s_pBus->Error();
        ASSERT_TRUE(s_pWatcher->IsConnected());
    }

    static TrayWatcher& Watcher() { return *s_pWatcher; }

    TrayIconData Data(const char* pszTip, std::uint32_t uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP,
                      std::uint32_t uID = IDI_APP) {
        TrayIconData data;
        data.hWnd = kWindow;
        data.uID = uID;
        data.uFlags = uFlags;
        data.uCallbackMessage = WM_TRAY_NOTIFY;
        data.hIcon = tray.LoadIconResource(nullptr, IDI_APP);
        std::strncpy(data.szTip, pszTip, sizeof(data.szTip) - 1);
        return data;
    }

    // The service of the item registered after the first nFrom registrations, once there is one.
    std::optional<std::string> NextItem(std::size_t nFrom) {
        std::optional<std::string> service;
        WaitServing([&] {
            const std::vector<waylandtest::ItemRegistration> all = Watcher().Registrations();
            if (all.size() > nFrom) service = all[nFrom].service;
            return service.has_value();
        });
        return service;
    }

    std::optional<waylandtest::ItemToolTip> ToolTip(const std::string& service) {
        return waylandtest::ToolTipOf(Watcher().ItemProperty(service, "ToolTip"));
    }

    // Clicks the item as a host does; what the window got posted for it.
    std::vector<MessageRecord> Click(const std::string& service, const char* pszMethod) {
        window.posted.clear();
        const std::optional<QDBusMessage> reply = Watcher().CallItem(
            service, QLatin1String(waylandtest::kItemInterface), QLatin1String(pszMethod), {100, 10});
        EXPECT_TRUE(reply) << pszMethod << ": the item did not answer";
        if (reply) {
            EXPECT_EQ(reply->type(), QDBusMessage::ReplyMessage) << reply->errorMessage().toStdString();
        }
        // The item has handled the click by the time it answers.
        return window.Posted();
    }
};

// The panel comes up after the program has added its icon. Qt looks for a tray once in a process, at its
// first tray icon, so this case has to be the first to touch the tray: gtest runs the cases in the order
// of this file, and the suites above make no tray icon.
using TrayBeforeAPanel = TrayCase;

TEST_F(TrayBeforeAPanel, TheIconWaitsAndBecomesAnItemWithItsTipOnceTheWatcherComesUp) {
    if (s_bTrayTouched) GTEST_SKIP() << "a case before this one has made Qt look for a tray already";
    s_bTrayTouched = true;
    ASSERT_FALSE(Watcher().HasOwner(waylandtest::kWatcherService));
    const std::size_t nFrom = Watcher().Registrations().size();

    // While it waits, the icon is data: its tip can change, and an icon deleted meanwhile never shows.
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data("VokRM")));
    ASSERT_TRUE(tray.NotifyIcon(NIM_MODIFY, Data("VokRM before the panel", NIF_TIP)));
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data("Deleted", NIF_MESSAGE | NIF_TIP, IDI_APP_SMALL)));
    ASSERT_TRUE(tray.NotifyIcon(NIM_DELETE, Data("", 0, IDI_APP_SMALL)));
    EXPECT_FALSE(tray.NotifyIcon(NIM_ADD, Data("VokRM")));
    EXPECT_EQ(tray.TrayIconOf(kWindow, IDI_APP), nullptr);

    ASSERT_TRUE(Watcher().Appear());
    const std::optional<std::string> service = NextItem(nFrom);
    ASSERT_TRUE(service) << "the icon did not register with the watcher that came up";
    ASSERT_NE(tray.TrayIconOf(kWindow, IDI_APP), nullptr);
    const std::optional<waylandtest::ItemToolTip> tip = ToolTip(*service);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, QStringLiteral("VokRM before the panel"));

    const std::vector<MessageRecord> posted = Click(*service, "Activate");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hWnd, kWindow);
    EXPECT_EQ(posted[0].msg, WM_TRAY_NOTIFY);
    EXPECT_EQ(posted[0].wParam, static_cast<WParam>(IDI_APP));
    EXPECT_EQ(posted[0].lParam, static_cast<LParam>(WM_LBUTTONDOWN));
    EXPECT_EQ(Watcher().Registrations().size(), nFrom + 1) << "the icon deleted while it waited registered";
}

// The panel is up, and Qt has found it.
struct TrayOnWayland : TrayCase {
    void SetUp() override {
        TrayCase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Watcher().Appear());
        s_bTrayTouched = true;
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "Qt did not find the watcher on the bus";
    }
};

TEST_F(TrayOnWayland, AnAddedIconIsAnItemWithTheWatcherCarryingItsTipAndDeleteTakesItAway) {
    const std::size_t nFrom = Watcher().Registrations().size();
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data("VokRM on Wayland")));
    const std::optional<std::string> service = NextItem(nFrom);
    ASSERT_TRUE(service) << "no item registered with the watcher";
    const waylandtest::ItemRegistration registration = Watcher().Registrations()[nFrom];
    EXPECT_EQ(registration.service, registration.sender);
    EXPECT_TRUE(Watcher().HasOwner(*service));

    std::optional<waylandtest::ItemToolTip> tip = ToolTip(*service);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, QStringLiteral("VokRM on Wayland"));
    // A changed tip reaches the item.
    ASSERT_TRUE(tray.NotifyIcon(NIM_MODIFY, Data("Remote connected", NIF_TIP)));
    EXPECT_TRUE(WaitServing([&] {
        tip = ToolTip(*service);
        return tip && tip->title == QStringLiteral("Remote connected");
    }));

    ASSERT_TRUE(tray.NotifyIcon(NIM_DELETE, Data("")));
    EXPECT_TRUE(WaitServing([&] { return !Watcher().HasOwner(*service); }))
        << "the item's service stayed on the bus";
}

// A host's Activate is the left click; ContextMenu the right one.
TEST_F(TrayOnWayland, AHostsClicksReachTheWindowAsTheIconsCallbackMessage) {
    struct Case {
        const char* pszMethod;
        std::optional<LParam> lMouse;  // none: nothing is posted
    };
    const std::vector<Case> cases = {
        {"Activate", WM_LBUTTONDOWN},
        {"ContextMenu", WM_RBUTTONDOWN},
        {"SecondaryActivate", std::nullopt},
    };
    const std::size_t nFrom = Watcher().Registrations().size();
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data("VokRM")));
    const std::optional<std::string> service = NextItem(nFrom);
    ASSERT_TRUE(service);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszMethod);
        const std::vector<MessageRecord> posted = Click(*service, c.pszMethod);
        ASSERT_EQ(posted.size(), c.lMouse ? 1u : 0u);
        if (!c.lMouse) continue;
        EXPECT_EQ(posted[0].hWnd, kWindow);
        EXPECT_EQ(posted[0].msg, WM_TRAY_NOTIFY);
        EXPECT_EQ(posted[0].wParam, static_cast<WParam>(IDI_APP));
        EXPECT_EQ(posted[0].lParam, *c.lMouse);
    }
}

// With no panel on the bus (it has gone) the icon is added all the same, waits as data, and goes to the
// panel that comes up.
TEST_F(TrayOnWayland, WithoutAWatcherTheIconIsAddedAndWaitsForOne) {
    ASSERT_TRUE(Watcher().Disappear());
    const std::size_t nFrom = Watcher().Registrations().size();
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data("VokRM")));
    EXPECT_EQ(tray.TrayIconOf(kWindow, IDI_APP), nullptr);
    ASSERT_TRUE(Watcher().Appear());
    EXPECT_TRUE(NextItem(nFrom)) << "the icon did not register with the watcher that came up";
    ASSERT_NE(tray.TrayIconOf(kWindow, IDI_APP), nullptr);
    EXPECT_TRUE(tray.TrayIconOf(kWindow, IDI_APP)->isVisible());
}

}  // namespace
