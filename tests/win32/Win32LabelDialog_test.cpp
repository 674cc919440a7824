// The label dialog of the core in the Win32 dialog host on a Wine desktop, driven as a user would drive
// it: a label picked, retyped, put into the list and kept or dropped by the way out of the dialog.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "labels/ConfigDialog.h"
#include "labels/LabelTable.h"
#include "platform/win32/Win32Dialogs.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "tests/fakes/QuietPlatform.h"
#include "tests/win32/DialogDriving.h"

namespace {

using namespace win32dlg;

// --- The label dialog of the core in the host ---

constexpr const char* kIni = "C:\\VokRM\\LqRemote.ini";
constexpr const char* kSection = "Info3";  // the platform's language, 1033

// Gives "label 0", "label 1" and so on; the same strings fill the table and form the expected
// combo items, so the two lists match item by item.
std::string Label(int i) { return "label " + std::to_string(i); }

// The program's file is in C:\VokRM, whose settings file takes every write.
class ProgramProcess : public QuietProcess {
public:
    // Answers like the system call. The path has 18 characters, so a buffer of 18 or fewer gets
    // nothing and 0, while 19 or more gets the path with its terminator and 18.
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
    // Keyed by the whole "file|section|key" triple, so a second write of the same key replaces the
    // first and the map's size counts distinct keys.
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
    // Members are built in declaration order, so the services must come before platform, and
    // table, hConfigDlg and hInstance before dialog, which is built over them.
    Platform platform{process, window, screen, input, tray, dialogs, profile, text, files, images};

    CLabelTable table;
    WindowHandle hConfigDlg = nullptr;
    ModuleHandle hInstance = ThisModule();
    CConfigDialog dialog{platform, table, hConfigDlg, hInstance};
    CWin32DialogService service;

    Win32DialogsLabelDialog() {
        for (int i = 0; i < kLabelCount; ++i) std::strcpy(table.szText[i], Label(i).c_str());
    }
    // Every way out of the label dialog, OK included, ends the run with 0, as the tests expect.
    std::intptr_t Run(int nTemplateId) {
        return service.RunModalDialog(hInstance, nTemplateId, nullptr, dialog);
    }
    WhenOpen User(std::function<void(HWND)> act) {
        // The lambda reads hConfigDlg each time it is called rather than once, so it sees the
        // handle the dialog holds while it is open.
        return WhenOpen([this] { return ToHwnd(hConfigDlg); }, std::move(act));
    }
    std::vector<std::string> TableLabels() const {
        // Each char array becomes a string up to its terminator, so this compares the texts and
        // not the whole buffers.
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
    // Every dialog resource is crossed with all five ways out.
    for (const DialogResource& resource : DialogResources()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(resource.pszName) + ", " + c.pszWhat);
            // The kept cases rename label 3 and write every key, so the table and the record are
            // reset; without this the next case would open with "renamed".
            for (int i = 0; i < kLabelCount; ++i) std::strcpy(table.szText[i], Label(i).c_str());
            profile.written.clear();
            std::vector<std::string> itemsAtOpen;
            // -2 is neither an index nor CB_ERR (-1), so it survives only if the user lambda never
            // ran.
            int nSelAtOpen = -2;
            std::string shownAtOpen;
            std::string shownAfterSelect;
            std::vector<std::string> itemsAfterModify;
            int nSelAfterModify = -2;
            const WhenOpen user = User([&](HWND hDlg) {
                itemsAtOpen = ComboItems(hDlg);
                nSelAtOpen = ComboSel(hDlg);
                shownAtOpen = EditText(hDlg);
                // Starting from the selection at index 0, three presses of Down select index 3.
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
            // The dialog clears the shared handle when it closes, whichever way it was left.
            EXPECT_EQ(hConfigDlg, nullptr);
            if (c.bKept) {
                EXPECT_EQ(TableLabels(), labels);
                // Kept changes write every label, not only the changed one: DrawText4 is written
                // with its old text, and the count equals kLabelCount.
                EXPECT_EQ(profile.Written("DrawText3"), "renamed");
                EXPECT_EQ(profile.Written("DrawText4"), Label(4));
                EXPECT_EQ(profile.written.size(), static_cast<std::size_t>(kLabelCount));  // no font
            } else {
                // A dropped change leaves the table as it was and writes nothing at all.
                EXPECT_EQ(TableLabels(), Labels());
                EXPECT_TRUE(profile.written.empty());
            }
        }
    }
}

// Moving the selection before Modify replaces the edit's text with label 4. OK then saves the
// unchanged table, so DrawText3 keeps its old text.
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

// The 40-character limit applies only to typing. A 100-character label set from the table is
// shown, kept and written whole, while 45 typed characters stop at 40.
TEST_F(Win32DialogsLabelDialog, TypingStopsAt40AndALongerLabelIsShownAndKeptWhole) {
    const std::string strLong(100, 'x');
    std::strcpy(table.szText[0], strLong.c_str());
    std::string shown;
    std::string afterTyping;
    std::string typedInto1;
    const WhenOpen user = User([&](HWND hDlg) {
        const HWND hEdit = Item(hDlg, IDC_LABEL_EDIT);
        shown = EditText(hDlg);
        // Puts the caret after the 100th character, so the typed 'y' would be appended if the
        // limit allowed it.
        SendMessageA(hEdit, EM_SETSEL, 100, 100);
        SendMessageA(hEdit, WM_CHAR, 'y', 1);
        afterTyping = EditText(hDlg);
        // Modify with the long text unchanged must not cut label 0 to the limit.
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

// Both runs change label 1 and cancel; the second must still open with the table's own labels and
// the first item selected.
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
