// The Win32 dialog host on a Wine desktop: the templates of the program's resources run modal, the
// messages their procedure gets, the controls it works through the system's own combo box and edit box,
// the font chooser's record and font conversions, and the label dialog of the core driven as a user
// would drive it.

#include "platform/win32/Win32Dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "labels/ConfigDialog.h"
#include "labels/LabelTable.h"
#include "platform/Messages.h"
#include "platform/win32/Win32GdiFont.h"
#include "shell/resources/ResourceIds.h"
#include "shell/resources/ResourceInventory.h"
#include "tests/fakes/QuietPlatform.h"

namespace {

constexpr ULONGLONG kDeadlineMs = 5000;

ModuleHandle ThisModule() { return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)); }
HWND ToHwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

// --- Driving the dialog as a user ---

// Acts on a dialog once it is on the screen, from a timer of the thread that the dialog's own modal
// loop dispatches. Should none open, or the one acted on stay open past the deadline, the test fails
// and the dialog is ended, so the test ends as well.
class WhenOpen {
   public:
    WhenOpen(std::function<HWND()> find, std::function<void(HWND)> act)
        : m_find(std::move(find)), m_act(std::move(act)), m_ullDeadline(GetTickCount64() + kDeadlineMs) {
        s_pCurrent = this;
        m_uTimer = SetTimer(nullptr, 0, 10, &WhenOpen::OnTimer);
    }
    ~WhenOpen() {
        KillTimer(nullptr, m_uTimer);
        s_pCurrent = nullptr;
    }
    WhenOpen(const WhenOpen&) = delete;
    WhenOpen& operator=(const WhenOpen&) = delete;

    bool Acted() const { return m_bActed; }

   private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (s_pCurrent != nullptr) s_pCurrent->Tick();
    }

    void Tick() {
        const bool bExpired = GetTickCount64() >= m_ullDeadline;
        if (!m_bActed) {
            const HWND hDlg = m_find();
            if (hDlg != nullptr && IsWindowVisible(hDlg)) {
                m_bActed = true;
                m_hDlg = hDlg;
                m_act(hDlg);
            } else if (bExpired && !m_bEnded) {
                // A dialog is open (its loop runs this timer) but not the one looked for.
                ADD_FAILURE() << "the dialog was not found";
                m_bEnded = true;
                EnumThreadWindows(GetCurrentThreadId(), &WhenOpen::EndIfDialog, 0);
            }
            return;
        }
        if (bExpired && !m_bEnded && IsWindow(m_hDlg)) {
            ADD_FAILURE() << "the dialog stayed open";
            m_bEnded = true;
            EndDialog(m_hDlg, -2);
        }
    }

    static BOOL CALLBACK EndIfDialog(HWND hWnd, LPARAM) {
        char szClass[16] = {};
        GetClassNameA(hWnd, szClass, sizeof(szClass));
        if (std::strcmp(szClass, "#32770") == 0 && IsWindowVisible(hWnd)) EndDialog(hWnd, -2);
        return TRUE;
    }

    static WhenOpen* s_pCurrent;
    std::function<HWND()> m_find;
    std::function<void(HWND)> m_act;
    ULONGLONG m_ullDeadline;
    UINT_PTR m_uTimer = 0;
    HWND m_hDlg = nullptr;
    bool m_bActed = false;
    bool m_bEnded = false;
};

WhenOpen* WhenOpen::s_pCurrent = nullptr;

HWND Item(HWND hDlg, int nId) { return GetDlgItem(hDlg, nId); }

void Click(HWND hDlg, int nId) { SendMessageA(Item(hDlg, nId), BM_CLICK, 0, 0); }

// Keys through the dialog's modal loop, which gives the dialog manager its say (Enter, Escape).
void PostKey(HWND hTarget, WPARAM vk) { PostMessageA(hTarget, WM_KEYDOWN, vk, 0); }

// Keys straight to a control, as its own keyboard handling sees them.
void SendKey(HWND hControl, WPARAM vk) {
    SetFocus(hControl);
    SendMessageA(hControl, WM_KEYDOWN, vk, 0);
    SendMessageA(hControl, WM_KEYUP, vk, 0);
}

// The user replaces the edit box's text by typing, one character at a time.
void Retype(HWND hEdit, const std::string& text) {
    SetFocus(hEdit);
    SendMessageA(hEdit, EM_SETSEL, 0, -1);
    for (char ch : text) SendMessageA(hEdit, WM_CHAR, static_cast<unsigned char>(ch), 1);
}

std::string EditText(HWND hDlg) {
    char szText[1024] = {};
    GetDlgItemTextA(hDlg, IDC_LABEL_EDIT, szText, sizeof(szText));
    return szText;
}

std::vector<std::string> ComboItems(HWND hDlg) {
    std::vector<std::string> items;
    const int nCount = static_cast<int>(SendDlgItemMessageA(hDlg, IDC_LABEL_COMBO, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < nCount; ++i) {
        char szText[1024] = {};
        SendDlgItemMessageA(hDlg, IDC_LABEL_COMBO, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(szText));
        items.push_back(szText);
    }
    return items;
}

int ComboSel(HWND hDlg) {
    return static_cast<int>(SendDlgItemMessageA(hDlg, IDC_LABEL_COMBO, CB_GETCURSEL, 0, 0));
}

// --- A procedure that records what it gets ---

struct Seen {
    MsgId uMsg;
    int nId;
    int nCode;
    LParam lParam;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{0x" << std::hex << s.uMsg << std::dec << " " << s.nId << " " << s.nCode << " " << s.lParam
              << "}";
}

constexpr Seen Init{WM_INITDIALOG, 0, 0, 0};
constexpr Seen Command(int nId, int nCode = BN_CLICKED) { return Seen{WM_COMMAND, nId, nCode, 0}; }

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

struct Win32DialogsHost : testing::Test {
    CWin32DialogService service;
    RecordingProc proc;

    std::intptr_t Run(int nTemplateId = IDD_CONFIG_EN, WindowHandle hOwner = nullptr) {
        return service.RunModalDialog(ThisModule(), nTemplateId, hOwner, proc);
    }
    // Runs the dialog with work done in WM_INITDIALOG, which then ends it before it shows.
    void RunInInit(const std::function<void(IDialogControls&)>& work, int nTemplateId = IDD_CONFIG_EN) {
        proc.onInit = [&](IDialogControls& controls) {
            work(controls);
            controls.EndDialog(0);
        };
        EXPECT_EQ(Run(nTemplateId), 0);
        proc.onInit = nullptr;
    }
    WhenOpen User(std::function<void(HWND)> act) {
        return WhenOpen([this] { return proc.hDlg; }, std::move(act));
    }
};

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

TEST_F(Win32DialogsHost, OnlyTheUsersSelectionChangesAreNotified) {
    int nSelAtNotice = -2;
    proc.onInit = [](IDialogControls& controls) {
        for (const char* psz : {"one", "two", "three"}) controls.AddString(psz);
        controls.SetCurSel(0);
    };
    proc.onCommand = [&](IDialogControls& controls, int nId, int nCode) {
        if (nId == IDC_LABEL_COMBO && nCode == CBN_SELCHANGE) nSelAtNotice = controls.GetCurSel();
        if (nId == IDC_LABEL_MODIFY) {
            // The procedure's own changes, the current item's removal among them.
            controls.SetCurSel(2);
            controls.DeleteString(2);
            controls.InsertString(0, "zero");
            controls.SetCurSel(-1);
        }
    };
    proc.endOn[IDC_CONFIG_OK] = 0;
    const WhenOpen user = User([](HWND hDlg) {
        SendKey(Item(hDlg, IDC_LABEL_COMBO), VK_DOWN);
        Click(hDlg, IDC_LABEL_MODIFY);
        Click(hDlg, IDC_CONFIG_OK);
    });
    Run();
    EXPECT_TRUE(user.Acted());
    EXPECT_EQ(nSelAtNotice, 1);
    // A combo box tells of its other doings too (focus, the list closing up); none of them is a change.
    std::vector<Seen> changes;
    for (const Seen& s : proc.seen) {
        if (s.nId != IDC_LABEL_COMBO || s.nCode == CBN_SELCHANGE) changes.push_back(s);
    }
    EXPECT_EQ(changes, (std::vector<Seen>{Init, Command(IDC_LABEL_COMBO, CBN_SELCHANGE),
                                          Command(IDC_LABEL_MODIFY), Command(IDC_CONFIG_OK)}));
}

// --- The controls ---

TEST_F(Win32DialogsHost, TheListFollowsTheComboBoxRules) {
    using Items = std::vector<std::string>;
    struct Step {
        const char* pszWhat;
        std::function<void(IDialogControls&)> act;
        Items items;
        int nSel;
    };
    const Items kSix = {"a", "x", "b", "c", "z", "end"};
    const std::vector<Step> steps = {
        {"adding selects nothing",
         [](IDialogControls& c) {
             for (const char* psz : {"a", "b", "c"}) c.AddString(psz);
         },
         {"a", "b", "c"},
         -1},
        {"select", [](IDialogControls& c) { c.SetCurSel(0); }, {"a", "b", "c"}, 0},
        {"the list keeps its order", [](IDialogControls& c) { c.AddString("B"); }, {"a", "b", "c", "B"}, 0},
        {"delete the last", [](IDialogControls& c) { c.DeleteString(3); }, {"a", "b", "c"}, 0},
        {"insert after the selection",
         [](IDialogControls& c) { c.InsertString(1, "x"); },
         {"a", "x", "b", "c"},
         0},
        {"insert at -1 adds at the end",
         [](IDialogControls& c) { c.InsertString(-1, "z"); },
         {"a", "x", "b", "c", "z"},
         0},
        {"insert at the end", [](IDialogControls& c) { c.InsertString(5, "end"); }, kSix, 0},
        {"insert past the end adds nothing", [](IDialogControls& c) { c.InsertString(9, "no"); }, kSix, 0},
        {"delete outside the list",
         [](IDialogControls& c) {
             c.DeleteString(6);
             c.DeleteString(-1);
         },
         kSix, 0},
        {"insert before the selection moves it",
         [](IDialogControls& c) {
             c.SetCurSel(2);
             c.InsertString(0, "first");
         },
         {"first", "a", "x", "b", "c", "z", "end"},
         3},
        {"delete before the selection moves it", [](IDialogControls& c) { c.DeleteString(0); }, kSix, 2},
        {"select no item",
         [](IDialogControls& c) {
             c.SetCurSel(1);
             c.SetCurSel(99);
         },
         kSix, -1},
        {"an empty item",
         [](IDialogControls& c) { c.AddString(""); },
         {"a", "x", "b", "c", "z", "end", ""},
         -1},
    };
    RunInInit([&](IDialogControls& controls) {
        const HWND hDlg = ToHwnd(controls.DialogWindow());
        for (const Step& step : steps) {
            SCOPED_TRACE(step.pszWhat);
            step.act(controls);
            Items items;
            for (int i = 0; i < static_cast<int>(step.items.size()) + 1; ++i)
                items.push_back(controls.GetItemText(i));
            Items expected = step.items;
            expected.push_back("");  // past the end
            EXPECT_EQ(items, expected);
            EXPECT_EQ(controls.GetCurSel(), step.nSel);
            EXPECT_EQ(ComboItems(hDlg), step.items);
            EXPECT_EQ(ComboSel(hDlg), step.nSel);
        }
        EXPECT_EQ(controls.GetItemText(-1), "");
    });
    EXPECT_EQ(proc.seen, std::vector<Seen>{Init});  // none of it was the user's
}

TEST_F(Win32DialogsHost, AnItemIsReadWholeHoweverLong) {
    const std::string strLong(1000, 'q');
    RunInInit([&](IDialogControls& controls) {
        controls.AddString(std::string(259, 'p').c_str());
        controls.AddString(strLong.c_str());
        EXPECT_EQ(controls.GetItemText(0), std::string(259, 'p'));
        EXPECT_EQ(controls.GetItemText(1), strLong);
    });
}

TEST_F(Win32DialogsHost, TheEditBoxGivesAtMost259CharactersAndKeepsItsWholeText) {
    struct Case {
        const char* pszWhat;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"short", "short", "short"},
        {"empty", "", ""},
        {"259 characters", std::string(259, 'a'), std::string(259, 'a')},
        {"300 characters", std::string(300, 'b'), std::string(259, 'b')},
    };
    RunInInit([&](IDialogControls& controls) {
        const HWND hDlg = ToHwnd(controls.DialogWindow());
        controls.LimitText(40);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pszWhat);
            controls.SetText(c.text.c_str());
            EXPECT_EQ(controls.GetText(), c.expected);
            // The limit is on typing: the box itself keeps the whole text.
            EXPECT_EQ(EditText(hDlg), c.text);
        }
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

void ExpectSameFont(const LogFont& a, const LogFont& b) {
    EXPECT_EQ(a.lfHeight, b.lfHeight);
    EXPECT_EQ(a.lfWidth, b.lfWidth);
    EXPECT_EQ(a.lfEscapement, b.lfEscapement);
    EXPECT_EQ(a.lfOrientation, b.lfOrientation);
    EXPECT_EQ(a.lfWeight, b.lfWeight);
    EXPECT_EQ(a.lfItalic, b.lfItalic);
    EXPECT_EQ(a.lfUnderline, b.lfUnderline);
    EXPECT_EQ(a.lfStrikeOut, b.lfStrikeOut);
    EXPECT_EQ(a.lfCharSet, b.lfCharSet);
    EXPECT_EQ(a.lfOutPrecision, b.lfOutPrecision);
    EXPECT_EQ(a.lfClipPrecision, b.lfClipPrecision);
    EXPECT_EQ(a.lfQuality, b.lfQuality);
    EXPECT_EQ(a.lfPitchAndFamily, b.lfPitchAndFamily);
    EXPECT_EQ(std::memcmp(a.lfFaceName, b.lfFaceName, sizeof(a.lfFaceName)), 0)
        << a.lfFaceName << " / " << b.lfFaceName;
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
    ExpectSameFont(FromLogFontA(lfBack), original);
    EXPECT_EQ(lfBack.lfCharSet, 134);
    EXPECT_EQ(lfBack.lfPitchAndFamily, 0x31);
}

// --- The label dialog of the core in the host ---

constexpr const char* kIni = "C:\\VokRM\\LqRemote.ini";
constexpr const char* kSection = "Info3";  // the platform's language, 1033

std::string Label(int i) { return "label " + std::to_string(i); }

// The program's file is in C:\VokRM, whose settings file takes every write.
class ProgramProcess : public QuietProcess {
   public:
    std::uint32_t QueryModuleFileName(ModuleHandle, char* pszBuffer, std::uint32_t nSize) override {
        const char* pszPath = "C:\\VokRM\\VokRM.exe";
        const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(pszPath));
        if (nSize <= n) return 0;
        std::memcpy(pszBuffer, pszPath, n + 1);
        return n;
    }
    char PathSeparator() override { return '\\'; }
};

class RecordingProfile : public QuietProfile {
   public:
    std::map<std::string, std::string> written;  // "file|section|key" -> value
    bool WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                    const char* pszFile) override {
        written[std::string(pszFile) + "|" + pszSection + "|" + pszKey] = pszValue;
        return true;
    }
    std::string Written(const char* pszKey) const {
        const auto it = written.find(std::string(kIni) + "|" + kSection + "|" + pszKey);
        return it != written.end() ? it->second : std::string("<none>");
    }
};

struct Win32DialogsLabelDialog : testing::Test {
    ProgramProcess process;
    QuietWindow window;
    QuietScreen screen;
    QuietInput input;
    QuietTray tray;
    QuietDialogs dialogs;
    RecordingProfile profile;
    QuietText text;
    QuietFiles files;
    QuietImages images;
    Platform platform{process, window, screen, input, tray, dialogs, profile, text, files, images};

    CLabelTable table;
    WindowHandle hConfigDlg = nullptr;
    ModuleHandle hInstance = ThisModule();
    CConfigDialog dialog{platform, table, hConfigDlg, hInstance};
    CWin32DialogService service;

    Win32DialogsLabelDialog() {
        for (int i = 0; i < kLabelCount; ++i) std::strcpy(table.szText[i], Label(i).c_str());
    }
    std::intptr_t Run(int nTemplateId) {
        return service.RunModalDialog(hInstance, nTemplateId, nullptr, dialog);
    }
    WhenOpen User(std::function<void(HWND)> act) {
        return WhenOpen([this] { return ToHwnd(hConfigDlg); }, std::move(act));
    }
    std::vector<std::string> TableLabels() const {
        return {std::begin(table.szText), std::end(table.szText)};
    }
};

std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int i = 0; i < kLabelCount; ++i) labels.push_back(Label(i));
    return labels;
}

// The user picks label 3, retypes it, puts it into the list with Modify and leaves the dialog by one
// of its ways out; only OK and Enter keep the change.
TEST_F(Win32DialogsLabelDialog, ASelectedLabelIsRetypedModifiedAndKeptOnlyByOk) {
    struct Case {
        const char* pszWhat;
        std::function<void(HWND)> leave;
        bool bKept;
    };
    const std::vector<Case> cases = {
        {"OK", [](HWND hDlg) { Click(hDlg, IDC_CONFIG_OK); }, true},
        {"Enter", [](HWND hDlg) { PostKey(Item(hDlg, IDC_LABEL_EDIT), VK_RETURN); }, true},
        {"Cancel", [](HWND hDlg) { Click(hDlg, IDC_CONFIG_CANCEL); }, false},
        {"Escape", [](HWND hDlg) { PostKey(Item(hDlg, IDC_LABEL_EDIT), VK_ESCAPE); }, false},
        {"close box", [](HWND hDlg) { PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
    };
    for (const DialogResource& resource : DialogResources()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(resource.pszName) + ", " + c.pszWhat);
            for (int i = 0; i < kLabelCount; ++i) std::strcpy(table.szText[i], Label(i).c_str());
            profile.written.clear();
            std::vector<std::string> itemsAtOpen;
            int nSelAtOpen = -2;
            std::string shownAtOpen;
            std::string shownAfterSelect;
            std::vector<std::string> itemsAfterModify;
            int nSelAfterModify = -2;
            const WhenOpen user = User([&](HWND hDlg) {
                itemsAtOpen = ComboItems(hDlg);
                nSelAtOpen = ComboSel(hDlg);
                shownAtOpen = EditText(hDlg);
                for (int i = 0; i < 3; ++i) SendKey(Item(hDlg, IDC_LABEL_COMBO), VK_DOWN);
                shownAfterSelect = EditText(hDlg);
                Retype(Item(hDlg, IDC_LABEL_EDIT), "renamed");
                Click(hDlg, IDC_LABEL_MODIFY);
                itemsAfterModify = ComboItems(hDlg);
                nSelAfterModify = ComboSel(hDlg);
                c.leave(hDlg);
            });
            EXPECT_EQ(Run(resource.nId), 0);
            ASSERT_TRUE(user.Acted());

            std::vector<std::string> labels = Labels();
            EXPECT_EQ(itemsAtOpen, labels);
            EXPECT_EQ(nSelAtOpen, 0);
            EXPECT_EQ(shownAtOpen, Label(0));
            EXPECT_EQ(shownAfterSelect, Label(3));
            labels[3] = "renamed";
            EXPECT_EQ(itemsAfterModify, labels);
            EXPECT_EQ(nSelAfterModify, 3);
            EXPECT_EQ(hConfigDlg, nullptr);
            if (c.bKept) {
                EXPECT_EQ(TableLabels(), labels);
                EXPECT_EQ(profile.Written("DrawText3"), "renamed");
                EXPECT_EQ(profile.Written("DrawText4"), Label(4));
                EXPECT_EQ(profile.written.size(), static_cast<std::size_t>(kLabelCount));  // no font
            } else {
                EXPECT_EQ(TableLabels(), Labels());
                EXPECT_TRUE(profile.written.empty());
            }
        }
    }
}

TEST_F(Win32DialogsLabelDialog, AnEditNotPutIntoTheListWithModifyIsLost) {
    std::string shownAfterSecondSelect;
    const WhenOpen user = User([&](HWND hDlg) {
        const HWND hCombo = Item(hDlg, IDC_LABEL_COMBO);
        for (int i = 0; i < 3; ++i) SendKey(hCombo, VK_DOWN);
        Retype(Item(hDlg, IDC_LABEL_EDIT), "lost");
        SendKey(hCombo, VK_DOWN);
        shownAfterSecondSelect = EditText(hDlg);
        Click(hDlg, IDC_CONFIG_OK);
    });
    Run(IDD_CONFIG_EN);
    ASSERT_TRUE(user.Acted());
    EXPECT_EQ(shownAfterSecondSelect, Label(4));
    EXPECT_EQ(TableLabels(), Labels());
    EXPECT_EQ(profile.Written("DrawText3"), Label(3));
}

TEST_F(Win32DialogsLabelDialog, TypingStopsAt40AndALongerLabelIsShownAndKeptWhole) {
    const std::string strLong(100, 'x');
    std::strcpy(table.szText[0], strLong.c_str());
    std::string shown;
    std::string afterTyping;
    std::string typedInto1;
    const WhenOpen user = User([&](HWND hDlg) {
        const HWND hEdit = Item(hDlg, IDC_LABEL_EDIT);
        shown = EditText(hDlg);
        SendMessageA(hEdit, EM_SETSEL, 100, 100);
        SendMessageA(hEdit, WM_CHAR, 'y', 1);
        afterTyping = EditText(hDlg);
        Click(hDlg, IDC_LABEL_MODIFY);
        SendKey(Item(hDlg, IDC_LABEL_COMBO), VK_DOWN);
        Retype(hEdit, std::string(45, 'a'));
        typedInto1 = EditText(hDlg);
        Click(hDlg, IDC_LABEL_MODIFY);
        Click(hDlg, IDC_CONFIG_OK);
    });
    Run(IDD_CONFIG_EN);
    ASSERT_TRUE(user.Acted());
    EXPECT_EQ(shown, strLong);
    EXPECT_EQ(afterTyping, strLong);
    EXPECT_EQ(typedInto1, std::string(40, 'a'));
    EXPECT_EQ(std::string(table.szText[0]), strLong);
    EXPECT_EQ(std::string(table.szText[1]), std::string(40, 'a'));
    EXPECT_EQ(profile.Written("DrawText0"), strLong);
}

TEST_F(Win32DialogsLabelDialog, ReopeningStartsFromTheTableAgain) {
    for (int nRun = 0; nRun < 2; ++nRun) {
        SCOPED_TRACE(nRun);
        std::vector<std::string> itemsAtOpen;
        int nSelAtOpen = -2;
        const WhenOpen user = User([&](HWND hDlg) {
            itemsAtOpen = ComboItems(hDlg);
            nSelAtOpen = ComboSel(hDlg);
            SendKey(Item(hDlg, IDC_LABEL_COMBO), VK_DOWN);
            Retype(Item(hDlg, IDC_LABEL_EDIT), "dropped");
            Click(hDlg, IDC_LABEL_MODIFY);
            Click(hDlg, IDC_CONFIG_CANCEL);
        });
        Run(IDD_CONFIG_ZH_CN);
        ASSERT_TRUE(user.Acted());
        EXPECT_EQ(itemsAtOpen, Labels());
        EXPECT_EQ(nSelAtOpen, 0);
    }
}

}  // namespace
