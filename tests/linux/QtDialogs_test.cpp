// The Qt dialog host on the offscreen platform: dialogs built from their templates, the messages their
// procedure gets, the controls it works and the typing limit. The label dialog of the core run in it has
// its own suite, QtLabelDialog_test.cpp.

#include "platform/linux/QtDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "labels/ConfigDialog.h"
#include "labels/LabelTable.h"
#include "platform/Messages.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/TypedWidth.h"
#include "platform/linux/TypingLimitValidator.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "tests/DialogControlCases.h"
#include "tests/LogFontCheck.h"
#include "tests/contracts/DialogControlsContract.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/QtDialogDriving.h"
#include "tests/linux/QtTestApp.h"

namespace {

using namespace contracts;
using namespace qtdlg;

// --- A procedure that records what it gets ---

class RecordingProc : public IDialogProcedure {
public:
    // Each message the procedure gets, in order of arrival. For WM_COMMAND the entry also holds
    // the command id from the low word of wParam and the notification code from the high word;
    // other messages get zero for both.
    std::vector<Seen> seen;
    // Called only for WM_INITDIALOG, after that message is already in seen.
    std::function<void(IDialogControls&)> onInit;
    std::function<void(IDialogControls&, int nId, int nCode)> onCommand;
    std::map<int, std::intptr_t> endOn;  // command id -> the result to end the dialog with

    // Every message is recorded before any hook runs, so a hook that ends the dialog still leaves
    // its own message in seen. Every message returns 1. For a command, onCommand runs before any
    // ending from endOn, so onCommand always sees the dialog still open.
    std::intptr_t DialogProc(IDialogControls& controls, MsgId uMsg, WParam wParam, LParam lParam) override {
        const bool bCommand = uMsg == WM_COMMAND;
        seen.push_back({uMsg, bCommand ? LowWord(wParam) : 0, bCommand ? HighWord(wParam) : 0, lParam});
        if (uMsg == WM_INITDIALOG && onInit) onInit(controls);
        // Messages other than commands stop here and never consult endOn.
        if (!bCommand) return 1;
        if (onCommand) onCommand(controls, LowWord(wParam), HighWord(wParam));
        // For example, with endOn[IDC_CONFIG_OK] = 7, a click on OK arrives with IDC_CONFIG_OK in
        // the low word of wParam. EndDialog(7) follows, and Run gives back 7.
        const auto it = endOn.find(LowWord(wParam));
        if (it != endOn.end()) controls.EndDialog(it->second);
        return 1;
    }
};

// The Qt dialog host with a recording procedure, and what the label dialog's Qt controls hold.
struct QtDialogTraits : QtApp {
    // QtApp is a base class, so it is constructed before this member and the Qt application exists
    // before the service is built.
    CQtDialogService service;
    RecordingProc proc;

    // Passes the recording procedure by reference and blocks until the dialog ends. The result is
    // the one from RunModalDialog, which is -1 for a template id it does not know.
    std::intptr_t Run(int nTemplateId = IDD_CONFIG_EN, WindowHandle hOwner = nullptr) {
        return service.RunModalDialog(nullptr, nTemplateId, hOwner, proc);
    }
    // This fixture is handed to the shared RunWithWorkInInit helper along with the work and the
    // template id.
    void RunInInit(const std::function<void(IDialogControls&)>& work, int nTemplateId = IDD_CONFIG_EN) {
        RunWithWorkInInit(*this, work, nTemplateId);
    }

    // The combo box is looked up by object name on every call. If the dialog has no such control,
    // Control aborts the run.
    static QComboBox& Combo(IDialogControls& controls) {
        return Control<QComboBox>(DialogOf(controls), "IDC_LABEL_COMBO");
    }
    // Each item's text is converted with toStdString, which gives UTF-8. That lets the UTF-8 step
    // below compare against a literal "标签".
    static dialogcases::Items ShownItems(IDialogControls& controls) {
        dialogcases::Items items;
        for (int i = 0; i < Combo(controls).count(); ++i)
            items.push_back(Combo(controls).itemText(i).toStdString());
        return items;
    }
    // QComboBox::currentIndex is -1 when no item is selected.
    static int ShownSel(IDialogControls& controls) { return Combo(controls).currentIndex(); }
    static std::string ShownText(IDialogControls& controls) {
        return Control<QLineEdit>(DialogOf(controls), "IDC_LABEL_EDIT").text().toStdString();
    }

    // The combo box tells of the user's changes of selection alone.
    static constexpr bool kComboTellsOfOtherDoings = false;

    // The open dialog as a user works it: its controls found by the names the template gives them.
    struct QtUser {
        // Refers to the dialog that the watcher found open. It is valid only while the act
        // callback runs.
        QDialog& dialog;
        // SendKey delivers straight to the widget, so this key press is not subject to modality.
        void PressDown(int nId) { SendKey(Control<QWidget>(dialog, ControlName(nId)), Qt::Key_Down); }
        // QPushButton::click emits clicked synchronously, so the procedure has handled the command
        // by the time this returns.
        void Click(int nId) { Control<QPushButton>(dialog, ControlName(nId)).click(); }
    };
    // Searches every template and returns the first named control with this id. An id shared by
    // several templates is expected to carry the same name in each of them.
    static const char* ControlName(int nId) {
        for (const DialogResource& resource : DialogResources())
            for (const DialogControlResource& control : resource.controls)
                if (control.nId == nId && control.pszName != nullptr) return control.pszName;
        return "";
    }
    template <class Act>
    bool RunWhileUser(const Act& act) {
        // The watcher is created before Run, so its timer polls from inside the dialog's event
        // loop. Run then blocks until the dialog ends.
        WhenOpen<QDialog> watcher([&](QDialog& dialog) {
            QtUser user{dialog};
            act(user);
        });
        Run();
        return watcher.Acted();
    }

    // The list speaks UTF-8 here; the Win32 controls take the ANSI code page, so this step is ours alone.
    static std::vector<dialogcases::ComboStep> OwnComboSteps() {
        // The expected list is what the contract's earlier steps leave, with the UTF-8 label
        // appended at the end.
        return {{"UTF-8", [](IDialogControls& c) { c.AddString("标签"); },
                 dialogcases::Items{"a", "x", "c", "z", "end", "", "标签"}, -1}};
    }

    // UTF-8 text is cut at whole characters, a limit in bytes the ANSI controls of Win32 do not have.
    static std::vector<dialogcases::EditTextCase> OwnEditTextCases() {
        // The text after a prefix, built by appending (a prefix added with + makes optimising GCC 12 warn
        // of an overlapping copy that cannot happen).
        const auto repeat = [](const std::string& s, int n, const char* pszPrefix = "") {
            // The prefix is placed first and the n copies are appended after it. For example,
            // repeat("遥", 2, "a") gives "a遥遥".
            std::string r = pszPrefix;
            for (int i = 0; i < n; ++i) r += s;
            return r;
        };
        // Each expected text is the longest run of whole characters that fits in 259 bytes. "遥" is
        // 3 bytes: 86 × 3 = 258 fits, 87 × 3 = 261 does not. With "ab" in front, 2 + 85 × 3 = 257
        // fits, but 2 + 86 × 3 = 260 does not. "é" is 2 bytes, giving 129 × 2 = 258, and "😀" is 4
        // bytes, giving 64 × 4 = 256.
        return {
            {"three-byte characters", repeat("遥", 100), repeat("遥", 86)},
            {"one ASCII then three-byte", repeat("遥", 100, "a"), repeat("遥", 86, "a")},
            {"two ASCII then three-byte", repeat("遥", 100, "ab"), repeat("遥", 85, "ab")},
            {"two-byte characters", repeat("é", 200), repeat("é", 129)},
            {"four-byte characters", repeat("😀", 70), repeat("😀", 64)},
        };
    }
};

// Base classes are constructed in declaration order. So the application, the service and the
// procedure all exist before testing::Test is constructed.
struct QtDialogHost : QtDialogTraits, testing::Test {
    using QtDialogTraits::Run;  // not the test's own
};

// Runs the shared DialogControlsContract suite against the Qt host, using the name prefix Qt.
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, DialogControlsContract, QtDialogTraits);

// --- The dialog built from its template ---

// The dialog units of a font: the average width of the Latin letters, rounded, and the line height.
struct Units {
    // cx is the 52-letter width rounded, then divided by 52. For example, an advance of 364 gives
    // 364 / 26 = 14, then (14 + 1) / 2 = 7. X then rounds n·cx/4: with cx = 7, X(100) = (700 + 2)
    // / 4 = 175. Y rounds n·cy/8: with cy = 15, Y(14) = (210 + 4) / 8 = 26.
    explicit Units(const QFont& font) {
        const QFontMetrics metrics(font);
        cx = (metrics.horizontalAdvance(
                  QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                  26 +
              1) /
             2;
        cy = metrics.height();
    }
    int X(int n) const { return (n * cx + 2) / 4; }
    int Y(int n) const { return (n * cy + 4) / 8; }
    int cx = 0;
    int cy = 0;
};

// Checks one template control against the dialog: its type, its text, its default-button state,
// and its rectangle in dialog units converted by u. The drop-down list has its own checks.
void ExpectControlAsTemplate(QDialog& dialog, const DialogControlResource& control, const Units& u) {
    SCOPED_TRACE(control.pszName != nullptr ? control.pszName : "group box");
    const QString text = QString::fromUtf8(control.pszText);
    QWidget* pWidget = nullptr;
    switch (control.kind) {
        case ControlKind::DefPushButton:
        case ControlKind::PushButton: {
            auto& button = Control<QPushButton>(dialog, control.pszName);
            EXPECT_EQ(button.text(), text);
            EXPECT_EQ(button.isDefault(), control.kind == ControlKind::DefPushButton);
            pWidget = &button;
            break;
        }
        case ControlKind::Edit:
            pWidget = &Control<QLineEdit>(dialog, control.pszName);
            break;
        case ControlKind::DropDownList: {
            auto& combo = Control<QComboBox>(dialog, control.pszName);
            EXPECT_FALSE(combo.isEditable());
            // The closed box is shorter than the template's height, which includes the dropped list.
            EXPECT_LT(combo.height(), u.Y(control.cy));
            EXPECT_GT(combo.height(), 0);
            EXPECT_GE(combo.maxVisibleItems(), 1);
            EXPECT_EQ(combo.geometry().topLeft(), QPoint(u.X(control.x), u.Y(control.y)));
            EXPECT_EQ(combo.width(), u.X(control.cx));
            // Returns early so the shared rectangle check below is skipped. A drop-down list's
            // template height includes the dropped list, so its height cannot match.
            return;
        }
        case ControlKind::GroupBox: {
            // The group box is found by type, because it may have no name. The check requires
            // exactly one group box in the dialog. If the ASSERT fails, it leaves this function.
            const QList<QGroupBox*> groups = dialog.findChildren<QGroupBox*>();
            ASSERT_EQ(groups.size(), 1);
            EXPECT_EQ(groups[0]->title(), text);
            // A group box overlaps the controls inside it. This attribute makes mouse events go to
            // the widgets beneath it.
            EXPECT_TRUE(groups[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
            pWidget = groups[0];
            break;
        }
    }
    EXPECT_EQ(pWidget->geometry(), QRect(u.X(control.x), u.Y(control.y), u.X(control.cx), u.Y(control.cy)));
}

// Each template is run with its own id. The dialog's title, font family and point size must match
// the template, and its size must equal the template size in the font's dialog units.
TEST_F(QtDialogHost, BuildsEachTemplateWithItsTitleFontSizeAndControlsInPlace) {
    for (const DialogResource& resource : DialogResources()) {
        SCOPED_TRACE(resource.pszName);
        RunInInit(
            [&](IDialogControls& controls) {
                QDialog& dialog = DialogOf(controls);
                EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(resource.pszTitle));
                EXPECT_EQ(dialog.font().family(), QString::fromUtf8(resource.pszFontFace));
                EXPECT_EQ(dialog.font().pointSize(), resource.nFontPoints);
                const Units u(dialog.font());
                // If cx were zero, every X would be zero and the size comparisons would prove
                // nothing.
                ASSERT_GT(u.cx, 0);
                EXPECT_EQ(dialog.size(), QSize(u.X(resource.cx), u.Y(resource.cy)));
                // Equal minimum and maximum sizes mean the dialog cannot be resized.
                EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
                for (const DialogControlResource& control : resource.controls)
                    ExpectControlAsTemplate(dialog, control, u);
            },
            resource.nId);
    }
}

// The expected order is the template's control names, skipping the group box. The walk starts at
// the first control and follows nextInFocusChain, keeping only widgets that take Tab focus. It
// stops when it gets back to the start, or once the chain holds one more name than expected. That
// way a chain that never wraps still ends, and still fails the comparison.
TEST_F(QtDialogHost, TabOrderIsTemplateOrderAndPassesOverTheGroupBox) {
    for (const DialogResource& resource : DialogResources()) {
        SCOPED_TRACE(resource.pszName);
        RunInInit(
            [&](IDialogControls& controls) {
                QDialog& dialog = DialogOf(controls);
                std::vector<QString> expected;
                for (const DialogControlResource& control : resource.controls)
                    if (control.kind != ControlKind::GroupBox) expected.push_back(control.pszName);
                QWidget* pFirst = dialog.findChild<QWidget*>(expected.front());
                ASSERT_NE(pFirst, nullptr);
                std::vector<QString> chain;
                QWidget* p = pFirst;
                do {
                    if (p->focusPolicy() & Qt::TabFocus) chain.push_back(p->objectName());
                    p = p->nextInFocusChain();
                } while (p != pFirst && chain.size() <= expected.size());
                EXPECT_EQ(chain, expected);
            },
            resource.nId);
    }
}

// 4242 is the id of no template, so the procedure is never called.
TEST_F(QtDialogHost, AnUnknownTemplateGivesMinusOneAndSendsNothing) {
    EXPECT_EQ(Run(4242), -1);
    EXPECT_TRUE(proc.seen.empty());
}

// --- Messages ---

TEST_F(QtDialogHost, SendsInitBeforeShowingThenButtonClicksAndReturnsTheEndResult) {
    // Starts as true, so the check below also fails if onInit never runs.
    bool bVisibleAtInit = true;
    proc.onInit = [&](IDialogControls& controls) { bVisibleAtInit = DialogOf(controls).isVisible(); };
    proc.endOn[IDC_CONFIG_OK] = 7;
    // Clicks four buttons in this order. Only OK is in endOn, so the first three leave the dialog
    // running.
    WhenOpen<QDialog> user([](QDialog& dialog) {
        for (const char* pszName :
             {"IDC_LABEL_MODIFY", "IDC_LABEL_FONT", "IDC_CONFIG_CANCEL", "IDC_CONFIG_OK"})
            Control<QPushButton>(dialog, pszName).click();
    });
    // The check is skipped for OK. onCommand runs before endOn ends the dialog, so for OK the
    // check would not tell anything about the ending.
    proc.onCommand = [](IDialogControls& controls, int nId, int) {
        // The Font button of this procedure opens nothing; the others leave the dialog open.
        if (nId != IDC_CONFIG_OK) {
            EXPECT_TRUE(DialogOf(controls).isVisible());
        }
    };
    EXPECT_EQ(Run(), 7);
    EXPECT_TRUE(user.Acted());
    EXPECT_FALSE(bVisibleAtInit);
    const std::vector<Seen> expected = {Init, Command(IDC_LABEL_MODIFY), Command(IDC_LABEL_FONT),
                                        Command(IDC_CONFIG_CANCEL), Command(IDC_CONFIG_OK)};
    EXPECT_EQ(proc.seen, expected);
}

// Escape and the close box each send IDCANCEL without ending the dialog. The procedure ends it
// with 3 only on the second cancel. bOpenAfterEscape shows that the first cancel left the dialog
// open.
TEST_F(QtDialogHost, EscapeAndTheCloseBoxAskForCancelAndTheDialogStaysUntilEnded) {
    int nCancels = 0;
    proc.onCommand = [&](IDialogControls& controls, int nId, int) {
        if (nId == IDCANCEL && ++nCancels == 2) controls.EndDialog(3);
    };
    bool bOpenAfterEscape = false;
    WhenOpen<QDialog> user([&](QDialog& dialog) {
        SendKey(dialog, Qt::Key_Escape);
        bOpenAfterEscape = dialog.isVisible();
        // Closing the window is the close box's path. It must ask for a cancel rather than end the
        // dialog itself.
        dialog.close();
    });
    EXPECT_EQ(Run(), 3);
    EXPECT_TRUE(bOpenAfterEscape);
    EXPECT_EQ(proc.seen, (std::vector<Seen>{Init, Command(IDCANCEL), Command(IDCANCEL)}));
}

// proc is shared by every template's run, so its record and endOn are reset before each run.
// Return typed in the edit box must reach the default button, OK, and end the dialog with 1.
TEST_F(QtDialogHost, EnterInTheEditBoxClicksTheDefaultButton) {
    for (const DialogResource& resource : DialogResources()) {
        SCOPED_TRACE(resource.pszName);
        proc.seen.clear();
        proc.endOn = {{IDC_CONFIG_OK, 1}};
        WhenOpen<QDialog> user(
            [](QDialog& dialog) { SendKey(Control<QLineEdit>(dialog, "IDC_LABEL_EDIT"), Qt::Key_Return); });
        EXPECT_EQ(Run(resource.nId), 1);
        EXPECT_EQ(proc.seen, (std::vector<Seen>{Init, Command(IDC_CONFIG_OK)}));
    }
}

// The procedure ends the dialog during WM_INITDIALOG. Run must return 5 without the watcher ever
// finding a visible dialog.
TEST_F(QtDialogHost, ADialogEndedWhileItInitialisesIsNeverShown) {
    proc.onInit = [](IDialogControls& controls) { controls.EndDialog(5); };
    // Were it shown, nothing here would close it: the deadline would, and fail the test.
    WhenOpen<QDialog> watcher([](QDialog& dialog) {
        ADD_FAILURE() << "shown";
        dialog.done(0);
    });
    EXPECT_EQ(Run(), 5);
    EXPECT_FALSE(watcher.Acted());
    EXPECT_EQ(proc.seen, std::vector<Seen>{Init});
}

// While the dialog is open, its handle maps back to its widget. Once Run returns, the same handle
// maps to nothing, and so does a null handle.
TEST_F(QtDialogHost, TheDialogsHandleIsKnownWhileItIsOpenOnly) {
    WindowHandle hDialog = nullptr;
    RunInInit([&](IDialogControls& controls) {
        hDialog = controls.DialogWindow();
        EXPECT_EQ(CQtDialogService::OpenDialogWidget(hDialog), &DialogOf(controls));
    });
    ASSERT_NE(hDialog, nullptr);
    EXPECT_EQ(CQtDialogService::OpenDialogWidget(hDialog), nullptr);
    EXPECT_EQ(CQtDialogService::OpenDialogWidget(nullptr), nullptr);
}

// --- Owner ---

class QuietWindowProc : public IWindowProcedure {
public:
    // Records every message sent to the main window, so the test can see whether one got through
    // while the dialog was open.
    std::vector<MsgId> seen;
    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam, LParam) override {
        seen.push_back(uMsg);
        return WndResult{0, false};
    }
};

// The main window is also the overlay: a dialog it owns must not block it.
TEST_F(QtDialogHost, IsAWindowOfTheMainWindowThatBlocksItNotAndLetsItsMessagesThrough) {
    // The dialog must be a non-modal window whose parent is the main widget. A message is posted
    // to the main widget, and the event loop is pumped, up to the deadline, until the window
    // procedure has seen it. Only then is OK clicked.
    QuietWindowProc windowProc;
    CMainWidget main(windowProc);
    bool bDelivered = false;
    WhenOpen<QDialog> user([&](QDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &main);
        EXPECT_TRUE(dialog.isWindow());
        EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
        QCoreApplication::postEvent(&main, new CWindowMessageEvent(WM_USER + 5, 0, 0));
        QElapsedTimer clock;
        clock.start();
        while (!bDelivered && !clock.hasExpired(kDeadlineMs)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Rescans the whole record after each pass, because processEvents may deliver several
            // messages at once.
            for (MsgId uMsg : windowProc.seen) bDelivered = bDelivered || uMsg == WM_USER + 5;
        }
        Control<QPushButton>(dialog, "IDC_CONFIG_OK").click();
    });
    proc.endOn[IDC_CONFIG_OK] = 0;
    Run(IDD_CONFIG_EN, main.Handle());
    EXPECT_TRUE(user.Acted());
    EXPECT_TRUE(bDelivered);
}

// First, a run with no owner gives a parentless dialog. Then a handle value that no CMainWidget
// produced gets the same result. The size check counts every message the procedure has recorded in
// this test, across both runs.
TEST_F(QtDialogHost, AHandleThatIsNoMainWindowGivesNoOwner) {
    RunInInit([](IDialogControls& controls) { EXPECT_EQ(DialogOf(controls).parentWidget(), nullptr); });
    const auto hForeign = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1234});
    proc.onInit = [](IDialogControls& controls) {
        EXPECT_EQ(DialogOf(controls).parentWidget(), nullptr);
        controls.EndDialog(0);
    };
    Run(IDD_CONFIG_EN, hForeign);
    EXPECT_EQ(proc.seen.size(), 2u);
}

// The owner is deleted while the dialog is open. Run must return 0, and the procedure must have
// seen only its initialisation, with no command.
TEST_F(QtDialogHost, AnOwnerClosedUnderTheDialogEndsItWithoutResult) {
    QuietWindowProc windowProc;
    auto* pMain = new CMainWidget(windowProc);
    WhenOpen<QDialog> user([&](QDialog&) { delete pMain; });
    EXPECT_EQ(Run(IDD_CONFIG_EN, pMain->Handle()), 0);
    EXPECT_TRUE(user.Acted());
    EXPECT_EQ(proc.seen, std::vector<Seen>{Init});
}

// --- Controls ---

// Sets the application's style for the life of the object.
class AppStyle {
public:
    // Saves the current style name and restores it in the destructor. Copying is deleted so the
    // restore happens only once.
    explicit AppStyle(const QString& key) : m_previous(QApplication::style()->name()) {
        QApplication::setStyle(key);
    }
    ~AppStyle() { QApplication::setStyle(m_previous); }
    AppStyle(const AppStyle&) = delete;
    AppStyle& operator=(const AppStyle&) = delete;

private:
    QString m_previous;
};

// The rows of the list wholly in sight.
int RowsInSight(const QAbstractItemView& view) {
    int nRows = 0;
    for (int i = 0; i < view.model()->rowCount(); ++i)
        nRows += view.viewport()->rect().contains(view.visualRect(view.model()->index(i, 0))) ? 1 : 0;
    return nRows;
}

// Twenty labels, one longer than the box is wide: the list drops down under the box, as wide as the box,
// with the few rows the template makes room for, in every style Qt may draw with.
TEST_F(QtDialogHost, TheListDropsDownAFewRowsUnderTheBoxAtItsWidthInEveryStyle) {
    // Twenty labels plus a 100-character label inserted at index 5 make 21 items, with the fourth
    // one selected.
    proc.onInit = [](IDialogControls& controls) {
        for (int i = 0; i < 20; ++i) controls.AddString(("label " + std::to_string(i)).c_str());
        controls.InsertString(5, std::string(100, 'W').c_str());
        controls.SetCurSel(3);
    };
    proc.endOn[IDC_CONFIG_OK] = 0;
    // Each AppStyle is destroyed at the end of its iteration, so every style key is tested on its
    // own and the original style comes back afterwards.
    for (const QString& key : QStyleFactory::keys()) {
        SCOPED_TRACE(key.toStdString());
        const AppStyle style(key);
        int nMaxRows = 0;
        int nRowsInSight = 0;
        QRect rcBox;
        QRect rcList;
        WhenOpen<QDialog> user([&](QDialog& dialog) {
            auto& combo = Control<QComboBox>(dialog, "IDC_LABEL_COMBO");
            nMaxRows = combo.maxVisibleItems();
            // The box is measured in global coordinates because the popup is a top-level window,
            // and its geometry is global.
            rcBox = QRect(combo.mapToGlobal(QPoint(0, 0)), combo.size());
            combo.showPopup();
            QWidget* pList = combo.view()->window();
            ASSERT_TRUE(pList->isVisible());
            rcList = pList->geometry();
            nRowsInSight = RowsInSight(*combo.view());
            // The popup is hidden before the click on OK ends the dialog.
            combo.hidePopup();
            Control<QPushButton>(dialog, "IDC_CONFIG_OK").click();
        });
        Run();
        ASSERT_TRUE(user.Acted());
        // The list must show between 2 and 19 rows, all of them wholly in sight. That means the
        // template limits the list, not the item count.
        EXPECT_GE(nMaxRows, 2);
        EXPECT_LT(nMaxRows, 20);
        EXPECT_EQ(nRowsInSight, nMaxRows);
        // The width must equal the box's even though one label is far longer than the box is wide.
        EXPECT_EQ(rcList.width(), rcBox.width());
        EXPECT_EQ(rcList.left(), rcBox.left());
        // QRect::bottom is the last row inside the box, so the list may start on that row or below
        // it.
        EXPECT_GE(rcList.top(), rcBox.bottom());
    }
}

// The face name must be the family actually drawn, as QFontInfo resolves it, not necessarily the
// requested one. The height is the negative pixel size.
TEST_F(QtDialogHost, CurrentFontIsTheDialogsFontByTheFaceDrawn) {
    RunInInit([](IDialogControls& controls) {
        const QFont font = DialogOf(controls).font();
        const LogFont lf = controls.CurrentFont();
        EXPECT_EQ(QString::fromUtf8(lf.lfFaceName), QFontInfo(font).family());
        EXPECT_EQ(lf.lfHeight, -QFontInfo(font).pixelSize());
    });
}

// --- The font chooser ---

LogFont ChooserLogFont(const char* pszFace, std::int32_t lfHeight, std::int32_t lfWeight, bool bItalic) {
    return MakeLogFont(lfHeight, lfWeight, bItalic, false, false, pszFace);
}

// Two watchers are nested. The outer one acts on the label dialog. The inner one is set up before
// Font is clicked, because the click returns only after the chooser has closed. That is why
// chooser.Acted() can be checked right after the click.
struct FontChooser : QtDialogHost {
    // The user presses Font, works the chooser with act, then OK; true when ChooseFont was confirmed.
    bool ChooseFontAsUser(LogFont& lf, const std::function<void(QFontDialog&)>& act) {
        bool bConfirmed = false;
        // Captures lf by reference, so ChooseFont fills in the caller's font. bConfirmed keeps its
        // return value.
        proc.onCommand = [&](IDialogControls& controls, int nId, int) {
            if (nId == IDC_LABEL_FONT) bConfirmed = controls.ChooseFont(lf);
        };
        // Replaced rather than added to, so no entry left over from an earlier case can end the
        // dialog.
        proc.endOn = {{IDC_CONFIG_OK, 0}};
        WhenOpen<QDialog> user([&](QDialog& dialog) {
            WhenOpen<QFontDialog> chooser(act);
            Control<QPushButton>(dialog, "IDC_LABEL_FONT").click();
            EXPECT_TRUE(chooser.Acted());
            Control<QPushButton>(dialog, "IDC_CONFIG_OK").click();
        });
        Run();
        EXPECT_TRUE(user.Acted());
        return bConfirmed;
    }
};

// The chooser opens on the font in its own style and size, and OK on it changes nothing.
TEST_F(FontChooser, AcceptedUntouchedItGivesBackTheFontItOpenedOn) {
    struct Case {
        LogFont lf;
        int nShownWeight;  // a face without the weight is shown in the one it has
    };
    const std::vector<Case> cases = {
        {ChooserLogFont("DejaVu Sans", -13, 400, false), 400},
        {ChooserLogFont("DejaVu Sans", -16, 700, false), 700},
        {ChooserLogFont("DejaVu Sans", -14, 400, false), 400},  // 10.5 points: no whole point size
        {ChooserLogFont("DejaVu Serif", -20, 400, true), 400},
        {ChooserLogFont("WenQuanYi Micro Hei", -15, 400, false), 400},
        {ChooserLogFont("WenQuanYi Micro Hei", -15, 700, false), 400},
        {ChooserLogFont("DejaVu Sans", 19, 400, false), 400},  // a cell height, as a Windows file may hold
    };
    // For each case, the chooser must open showing the face, weight and italic state. For a
    // negative height, it must also show a pixel size within 1 of that height. After OK, the font
    // must come back unchanged, a positive height included.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lf.lfFaceName) + " " + std::to_string(c.lf.lfHeight) + " " +
                     std::to_string(c.lf.lfWeight));
        LogFont lf = c.lf;
        QFont shown;
        ASSERT_TRUE(ChooseFontAsUser(lf, [&](QFontDialog& fontDialog) {
            shown = fontDialog.currentFont();
            fontDialog.accept();
        }));
        EXPECT_EQ(shown.family(), QString::fromUtf8(c.lf.lfFaceName));
        EXPECT_EQ(shown.weight(), c.nShownWeight);
        EXPECT_EQ(shown.italic(), c.lf.lfItalic != 0);
        // Only negative heights are compared with the shown pixel size. The positive one is
        // checked by the round trip alone.
        if (c.lf.lfHeight < 0) {
            EXPECT_NEAR(QFontInfo(shown).pixelSize(), -c.lf.lfHeight, 1);
        }
        ExpectSameLogFont(c.lf, lf);
    }
}

TEST_F(FontChooser, WhatTheUserChangesComesBackAndTheRestStaysAsItWas) {
    struct Case {
        const char* pszWhat;
        const char* pszFamily;
        const char* pszStyle;
        int nPoints;
        LogFont expected;
    };
    // Asks Qt for the pixel size of 20-point DejaVu Sans Bold, so the expected height follows the
    // point-to-pixel conversion Qt uses here rather than a fixed number.
    const LogFont start = ChooserLogFont("DejaVu Sans", -16, 700, false);
    const int nPx20 =
        QFontInfo(QFontDatabase::font(QStringLiteral("DejaVu Sans"), QStringLiteral("Bold"), 20)).pixelSize();
    // Each case changes one of size, style or face. The 12-point cases expect the start's -16
    // back, so here 12 points must come back as 16 pixels.
    const std::vector<Case> cases = {
        {"size", "DejaVu Sans", "Bold", 20, ChooserLogFont("DejaVu Sans", -nPx20, 700, false)},
        {"style", "DejaVu Sans", "Oblique", 12, ChooserLogFont("DejaVu Sans", -16, 400, true)},
        {"face", "DejaVu Serif", "Bold", 12, ChooserLogFont("DejaVu Serif", -16, 700, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        LogFont lf = start;
        ASSERT_TRUE(ChooseFontAsUser(lf, [&](QFontDialog& fontDialog) {
            fontDialog.setCurrentFont(QFontDatabase::font(QString::fromUtf8(c.pszFamily),
                                                          QString::fromUtf8(c.pszStyle), c.nPoints));
            fontDialog.accept();
        }));
        ExpectSameLogFont(c.expected, lf);
    }
}

// The chooser's font is changed and then the chooser is rejected. ChooseFont must return false and
// leave lf exactly as it started.
TEST_F(FontChooser, ACancelledChooserLeavesTheFontAlone) {
    const LogFont start = ChooserLogFont("DejaVu Serif", -20, 700, true);
    LogFont lf = start;
    EXPECT_FALSE(ChooseFontAsUser(lf, [](QFontDialog& fontDialog) {
        fontDialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 30));
        fontDialog.reject();
    }));
    ExpectSameLogFont(start, lf);
}

// The text is emptied first, so the 45 typed characters meet a limit of 40 from the start.
TEST_F(QtDialogHost, LimitTextLimitsTypingInTheDialogsEditBox) {
    proc.onInit = [](IDialogControls& controls) {
        controls.SetText("");
        controls.LimitText(40);
    };
    proc.endOn[IDC_CONFIG_OK] = 0;
    QString typed;
    WhenOpen<QDialog> user([&](QDialog& dialog) {
        auto& edit = Control<QLineEdit>(dialog, "IDC_LABEL_EDIT");
        Type(edit, Repeat("a", 45));
        typed = edit.text();
        Control<QPushButton>(dialog, "IDC_CONFIG_OK").click();
    });
    Run();
    EXPECT_EQ(typed, Repeat("a", 40));
}

// --- The typing limit alone ---

int Width(const char* pszUtf8) { return TypedWidth(QString::fromUtf8(pszUtf8)); }

// Wide and fullwidth characters count 2 each: CJK, Hangul, kana, fullwidth Latin, CJK punctuation
// and the ideographic space. Halfwidth katakana, Latin, Greek and the euro sign count 1. An emoji
// or a supplementary ideograph is one character of width 2, even though it takes two UTF-16 units.
TEST(TypedWidth, CountsWideAndFullwidthCharactersTwice) {
    struct Case {
        const char* pszText;
        int nWidth;
    };
    for (const Case& c : {Case{"", 0}, Case{"abc", 3}, Case{"中文", 4}, Case{"a中b", 4}, Case{"한글", 4},
                          Case{"かな", 4}, Case{"ＡＢ", 4}, Case{"ｱｲ", 2}, Case{"、。", 4}, Case{"\u3000", 2},
                          Case{"é", 1}, Case{"αβ", 2}, Case{"😀", 2}, Case{"𠀀", 2}, Case{"€", 1}}) {
        EXPECT_EQ(Width(c.pszText), c.nWidth) << c.pszText;
    }
}

// A high surrogate with no low one after it counts as 1. Adding 1 for the "a" makes 2.
TEST(TypedWidth, AnUnpairedSurrogateCountsOnce) {
    QString text;
    text.append(QChar(0xD800));
    text.append(QLatin1Char('a'));
    EXPECT_EQ(TypedWidth(text), 2);
}

// Members are built in declaration order, so the edit box exists before the validator is given it.
struct TypingLimit : QtApp, testing::Test {
    QLineEdit edit;
    CTypingLimitValidator* pLimit = new CTypingLimitValidator(edit, 40);
};

// Accepting an empty text clears the box between cases. In the wide-character case, 39 "a" plus
// "中" would be 41, which is refused. The "b" after it brings the width to exactly 40. With a limit
// of 3, a second "😀" would make width 4. A limit of 0 lets all 300 characters through.
TEST_F(TypingLimit, RefusesWhatWouldPassTheLimit) {
    struct Case {
        const char* pszWhat;
        int nLimit;
        QString typed;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"ASCII", 40, Repeat("a", 45), Repeat("a", 40)},
        {"CJK counts two", 40, Repeat("中", 25), Repeat("中", 20)},
        {"a wide character needs two cells", 40, Repeat("a", 39) + Repeat("中", 1) + "b",
         Repeat("a", 39) + "b"},
        {"fullwidth Latin counts two", 4, Repeat("Ａ", 3), Repeat("Ａ", 2)},
        {"halfwidth katakana counts one", 4, Repeat("ｱ", 5), Repeat("ｱ", 4)},
        {"a surrogate pair counts once", 3, Repeat("😀", 2), Repeat("😀", 1)},
        {"no limit", 0, Repeat("a", 300), Repeat("a", 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        pLimit->SetLimit(c.nLimit);
        pLimit->Accept(QString());
        Type(edit, c.typed);
        EXPECT_EQ(edit.text(), c.expected);
    }
}

// 30 + 11 = 41 passes 40, so the whole insertion is refused rather than cut down to 10 characters.
// Ten more then fits exactly.
TEST_F(TypingLimit, APastedTextThatWouldPassTheLimitIsRefusedWhole) {
    pLimit->Accept(Repeat("a", 30));
    edit.insert(Repeat("b", 11));
    EXPECT_EQ(edit.text(), Repeat("a", 30));
    edit.insert(Repeat("b", 10));
    EXPECT_EQ(edit.text(), Repeat("a", 30) + Repeat("b", 10));
}

// Text the program sets may exceed the limit, and it stays whole. Typing is refused, but deleting
// is not. The checks after the undo require the width to stay at most 59 and no "y" to get in.
TEST_F(TypingLimit, ALongerTextFromTheProgramStaysWholeAndMayOnlyShrink) {
    const QString strLong = Repeat("x", 60);
    pLimit->Accept(strLong);
    EXPECT_EQ(edit.text(), strLong);
    Type(edit, "y");
    EXPECT_EQ(edit.text(), strLong);
    SendKey(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), Repeat("x", 59));
    // Undoing the deletion would lengthen it again; then typing must still be refused.
    SendKey(edit, Qt::Key_Z, Qt::ControlModifier);
    Type(edit, "yyy");
    EXPECT_LE(TypedWidth(edit.text()), 59);
    EXPECT_FALSE(edit.text().contains(QLatin1Char('y')));
}

// The refused "b" must leave the cursor at 10. Delete then removes the character after the cursor,
// leaving width 39, so the next "b" goes in at position 10.
TEST_F(TypingLimit, ARefusedKeyLeavesTheCursorWhereItWas) {
    pLimit->Accept(Repeat("a", 40));
    edit.setCursorPosition(10);
    Type(edit, "b");
    EXPECT_EQ(edit.text(), Repeat("a", 40));
    EXPECT_EQ(edit.cursorPosition(), 10);
    SendKey(edit, Qt::Key_Delete);
    Type(edit, "b");
    EXPECT_EQ(edit.text(), Repeat("a", 10) + "b" + Repeat("a", 29));
}

}  // namespace
