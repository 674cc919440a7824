// The Win32 dialog host on a Wine desktop: the templates of the program's resources run modal, the
// messages their procedure gets, the controls it works through the system's own combo box and edit box,
// and the font chooser's record and font conversions. The label dialog of the core in this host has
// its own suite, Win32LabelDialog_test.cpp.

#include "platform/win32/Win32Dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "labels/ConfigDialog.h"
#include "labels/LabelTable.h"
#include "platform/Messages.h"
#include "platform/win32/Win32GdiFont.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "tests/DialogControlCases.h"
#include "tests/LogFontCheck.h"
#include "tests/contracts/DialogControlsContract.h"
#include "tests/fakes/QuietPlatform.h"
#include "tests/win32/DialogDriving.h"

namespace {

using namespace contracts;
using namespace win32dlg;

// --- A procedure that records what it gets ---

// Records WM_INITDIALOG and WM_COMMAND, the messages the program's procedure works with; a command's
// lParam (the control's window) is not kept, as it varies from run to run.
class RecordingProc : public IDialogProcedure {
public:
    std::vector<Seen> seen;
    HWND hDlg = nullptr;
    std::function<void(IDialogControls&)> onInit;
    std::function<void(IDialogControls&, int nId, int nCode)> onCommand;
    std::map<int, std::intptr_t> endOn;  // command id -> the result to end the dialog with

    std::intptr_t DialogProc(IDialogControls& controls, MsgId uMsg, WParam wParam, LParam lParam) override {
        if (uMsg == WM_INITDIALOG) {
            hDlg = ToHwnd(controls.DialogWindow());
            seen.push_back({uMsg, 0, 0, lParam});
            if (onInit) onInit(controls);
            return TRUE;
        }
        if (uMsg != WM_COMMAND) return FALSE;
        seen.push_back({uMsg, LowWord(wParam), HighWord(wParam), 0});
        if (onCommand) onCommand(controls, LowWord(wParam), HighWord(wParam));
        const auto it = endOn.find(LowWord(wParam));
        if (it != endOn.end()) controls.EndDialog(it->second);
        return TRUE;
    }
};

// The Win32 dialog host with a recording procedure, and what the label dialog's system controls hold.
struct Win32DialogTraits {
    CWin32DialogService service;
    RecordingProc proc;

    std::intptr_t Run(int nTemplateId = IDD_CONFIG_EN, WindowHandle hOwner = nullptr) {
        return service.RunModalDialog(ThisModule(), nTemplateId, hOwner, proc);
    }
    void RunInInit(const std::function<void(IDialogControls&)>& work, int nTemplateId = IDD_CONFIG_EN) {
        RunWithWorkInInit(*this, work, nTemplateId);
    }
    WhenOpen User(std::function<void(HWND)> act) {
        return WhenOpen([this] { return proc.hDlg; }, std::move(act));
    }

    static dialogcases::Items ShownItems(IDialogControls& controls) {
        return win32dlg::ComboItems(ToHwnd(controls.DialogWindow()));
    }
    static int ShownSel(IDialogControls& controls) {
        return win32dlg::ComboSel(ToHwnd(controls.DialogWindow()));
    }
    static std::string ShownText(IDialogControls& controls) {
        return win32dlg::EditText(ToHwnd(controls.DialogWindow()));
    }
    // A combo box tells of its other doings too (focus, the list closing up); none of them is a change.
    static constexpr bool kComboTellsOfOtherDoings = true;

    // The open dialog as a user works it, through the system's own messages.
    struct Win32User {
        HWND hDlg;
        void PressDown(int nId) { SendKey(Item(hDlg, nId), VK_DOWN); }
        void Click(int nId) { win32dlg::Click(hDlg, nId); }
    };
    template <class Act>
    bool RunWhileUser(const Act& act) {
        const WhenOpen watcher = User([&](HWND hDlg) {
            Win32User user{hDlg};
            act(user);
        });
        Run();
        return watcher.Acted();
    }

    // The controls take the ANSI code page, whose bytes beyond ASCII mean different letters from one
    // system to the next: the shared cases, all ASCII, are what every system agrees on.
    static std::vector<dialogcases::ComboStep> OwnComboSteps() { return {}; }
    static std::vector<dialogcases::EditTextCase> OwnEditTextCases() { return {}; }
};

struct Win32DialogsHost : Win32DialogTraits, testing::Test {
    using Win32DialogTraits::Run;  // not the test's own
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, DialogControlsContract, Win32DialogTraits);

// --- The dialog and its messages ---

TEST_F(Win32DialogsHost, RunsEachTemplateModalOverItsControlsAndReturnsTheEndResult) {
    for (const DialogResource& resource : DialogResources()) {
        SCOPED_TRACE(resource.pszName);
        proc = RecordingProc();
        proc.onInit = [&](IDialogControls& controls) {
            const HWND hDlg = ToHwnd(controls.DialogWindow());
            ASSERT_TRUE(IsWindow(hDlg));
            char szClass[32] = {};
            GetClassNameA(hDlg, szClass, sizeof(szClass));
            EXPECT_STREQ(szClass, "#32770");
            // Every control of the template is there, by its id.
            for (const DialogControlResource& control : resource.controls) {
                if (control.nId == IDC_STATIC) continue;
                EXPECT_NE(Item(hDlg, control.nId), nullptr) << control.pszName;
            }
        };
        proc.endOn[IDC_CONFIG_OK] = resource.nId + 1;
        const WhenOpen user = User([](HWND hDlg) { Click(hDlg, IDC_CONFIG_OK); });
        EXPECT_EQ(Run(resource.nId), resource.nId + 1);
        EXPECT_TRUE(user.Acted());
        EXPECT_EQ(proc.seen, (std::vector<Seen>{Init, Command(IDC_CONFIG_OK)}));
        EXPECT_FALSE(IsWindow(proc.hDlg));
    }
}

TEST_F(Win32DialogsHost, AnUnknownTemplateOrAnOwnerThatIsNoWindowGivesMinusOneAndSendsNothing) {
    EXPECT_EQ(Run(4242), -1);
    EXPECT_EQ(Run(IDR_MENU_EN), -1);  // a menu, not a dialog
    EXPECT_EQ(Run(IDD_CONFIG_EN, reinterpret_cast<WindowHandle>(std::uintptr_t{0x1234})), -1);
    EXPECT_TRUE(proc.seen.empty());
}

TEST_F(Win32DialogsHost, ButtonsArriveAsTheirOwnIdsAndTheDialogStaysUntilEnded) {
    proc.endOn[IDC_CONFIG_OK] = 7;
    const WhenOpen user = User([](HWND hDlg) {
        for (int nId : {IDC_LABEL_MODIFY, IDC_LABEL_FONT, IDC_CONFIG_CANCEL}) {
            Click(hDlg, nId);
            EXPECT_TRUE(IsWindowVisible(hDlg)) << nId;
        }
        Click(hDlg, IDC_CONFIG_OK);
    });
    EXPECT_EQ(Run(), 7);
    EXPECT_TRUE(user.Acted());
    const std::vector<Seen> expected = {Init, Command(IDC_LABEL_MODIFY), Command(IDC_LABEL_FONT),
                                        Command(IDC_CONFIG_CANCEL), Command(IDC_CONFIG_OK)};
    EXPECT_EQ(proc.seen, expected);
}

// Enter presses the default push button, OK (1008), not the system's IDOK; Escape and the close box
// ask for the system's IDCANCEL, which the procedure may refuse.
TEST_F(Win32DialogsHost, EnterPressesOkWhileEscapeAndTheCloseBoxAskForCancel) {
    for (const DialogResource& resource : DialogResources()) {
        SCOPED_TRACE(resource.pszName);
        proc = RecordingProc();
        int nCancels = 0;
        proc.onCommand = [&](IDialogControls& controls, int nId, int) {
            if (nId == IDCANCEL && ++nCancels == 2) controls.EndDialog(3);
            if (nId == IDC_CONFIG_OK) controls.EndDialog(4);
        };
        const WhenOpen cancels = User([](HWND hDlg) {
            PostKey(Item(hDlg, IDC_LABEL_EDIT), VK_ESCAPE);
            PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(Run(resource.nId), 3);
        EXPECT_EQ(proc.seen, (std::vector<Seen>{Init, Command(IDCANCEL), Command(IDCANCEL)}));

        proc = RecordingProc();
        proc.endOn[IDC_CONFIG_OK] = 4;
        const WhenOpen enter = User([](HWND hDlg) { PostKey(Item(hDlg, IDC_LABEL_EDIT), VK_RETURN); });
        EXPECT_EQ(Run(resource.nId), 4);
        EXPECT_EQ(proc.seen, (std::vector<Seen>{Init, Command(IDC_CONFIG_OK)}));
    }
}

// --- The controls ---

TEST_F(Win32DialogsHost, AnItemIsReadWholeHoweverLong) {
    const std::string strLong(1000, 'q');
    RunInInit([&](IDialogControls& controls) {
        controls.AddString(std::string(259, 'p').c_str());
        controls.AddString(strLong.c_str());
        EXPECT_EQ(controls.GetItemText(0), std::string(259, 'p'));
        EXPECT_EQ(controls.GetItemText(1), strLong);
    });
}

TEST_F(Win32DialogsHost, TypingStopsAtTheLimitAndALongerTextMayOnlyShrink) {
    std::string typed;
    std::string afterTypingOnLong;
    std::string afterBackspace;
    proc.onInit = [](IDialogControls& controls) {
        controls.SetText("");
        controls.LimitText(40);
    };
    proc.endOn[IDC_CONFIG_OK] = 0;
    const WhenOpen user = User([&](HWND hDlg) {
        const HWND hEdit = Item(hDlg, IDC_LABEL_EDIT);
        Retype(hEdit, std::string(45, 'a'));
        typed = EditText(hDlg);
        SetDlgItemTextA(hDlg, IDC_LABEL_EDIT, std::string(60, 'x').c_str());
        SendMessageA(hEdit, EM_SETSEL, 60, 60);
        SendMessageA(hEdit, WM_CHAR, 'y', 1);
        afterTypingOnLong = EditText(hDlg);
        SendMessageA(hEdit, WM_CHAR, VK_BACK, 1);
        afterBackspace = EditText(hDlg);
        Click(hDlg, IDC_CONFIG_OK);
    });
    Run();
    EXPECT_TRUE(user.Acted());
    EXPECT_EQ(typed, std::string(40, 'a'));
    EXPECT_EQ(afterTypingOnLong, std::string(60, 'x'));
    EXPECT_EQ(afterBackspace, std::string(59, 'x'));
}

// A drawing context of a window starts with the system font, whatever font the template gives the
// controls; the label dialog's font chooser opens on it when there is no label font.
TEST_F(Win32DialogsHost, CurrentFontIsTheFontADrawingContextOfTheDialogStartsWith) {
    LOGFONTA lfSystem = {};
    ASSERT_NE(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof(lfSystem), &lfSystem), 0);
    RunInInit([&](IDialogControls& controls) {
        const LogFont lf = controls.CurrentFont();
        EXPECT_STREQ(lf.lfFaceName, lfSystem.lfFaceName);
        EXPECT_EQ(lf.lfHeight, lfSystem.lfHeight);
        EXPECT_EQ(lf.lfWeight, lfSystem.lfWeight);
        EXPECT_EQ(lf.lfCharSet, lfSystem.lfCharSet);
    });
}

// --- The font chooser and font records ---

TEST(Win32DialogsFontChooser, TheRecordAsksForScreenFontsOfTheScriptsOpenedOnTheGivenFont) {
    LOGFONTA lf = {};
    const HWND hOwner = reinterpret_cast<HWND>(std::uintptr_t{0x1230});
    const HINSTANCE hInstance = GetModuleHandleA(nullptr);
    const CHOOSEFONTA cf = CWin32DialogService::FontChooserRecord(hOwner, hInstance, &lf);

    EXPECT_EQ(cf.lStructSize, sizeof(CHOOSEFONTA));
    if (sizeof(void*) == 4) {
        EXPECT_EQ(cf.lStructSize, 60u);
    }
    EXPECT_EQ(cf.hwndOwner, hOwner);
    EXPECT_EQ(cf.lpLogFont, &lf);
    EXPECT_EQ(cf.hInstance, hInstance);
    // Screen fonts, opened on the record, scripts only, and only a font that exists.
    EXPECT_EQ(cf.Flags, 0x10441u);
    EXPECT_EQ(cf.nFontType, 0x2000);
    // Nothing else: no device context, size, colour, hook, template, style or size limits.
    EXPECT_EQ(cf.hDC, nullptr);
    EXPECT_EQ(cf.iPointSize, 0);
    EXPECT_EQ(cf.rgbColors, 0u);
    EXPECT_EQ(cf.lCustData, 0);
    EXPECT_EQ(cf.lpfnHook, nullptr);
    EXPECT_EQ(cf.lpTemplateName, nullptr);
    EXPECT_EQ(cf.lpszStyle, nullptr);
    EXPECT_EQ(cf.nSizeMin, 0);
    EXPECT_EQ(cf.nSizeMax, 0);
}

LogFont DistinctLogFont() {
    LogFont lf;
    lf.lfHeight = -21;
    lf.lfWidth = 9;
    lf.lfEscapement = 900;
    lf.lfOrientation = 450;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    lf.lfCharSet = 134;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 5;
    lf.lfPitchAndFamily = 0x31;
    std::strcpy(lf.lfFaceName, "Courier New");
    return lf;
}

// The chooser is opened on the seam's record turned into the system's, and its choice is turned back.
// Through a real font: the system reads the record it is given and gives it back, member by member.
TEST(Win32DialogsFontChooser, AFontRecordGoesToTheSystemAndComesBackWhole) {
    const LogFont original = DistinctLogFont();
    const LOGFONTA lfa = ToLogFontA(original);
    const HFONT hFont = CreateFontIndirectA(&lfa);
    ASSERT_NE(hFont, nullptr);
    LOGFONTA lfBack = {};
    ASSERT_EQ(GetObjectA(hFont, sizeof(lfBack), &lfBack), static_cast<int>(sizeof(LOGFONTA)));
    DeleteObject(hFont);
    ExpectSameLogFont(original, FromLogFontA(lfBack));
    EXPECT_EQ(lfBack.lfCharSet, 134);
    EXPECT_EQ(lfBack.lfPitchAndFamily, 0x31);
}

}  // namespace
