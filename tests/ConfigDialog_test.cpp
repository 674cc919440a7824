/*
 * Drives CConfigDialog::DialogProc as the window system would, with FakeDialogControls standing in
 * for the controls and FakePlatform for fonts and the profile. Init fills the combo from the label
 * table. Select, Type and Modify change only the combo's items. OK writes the labels to the table
 * and the profile and gives the table the last font picked. Cancel deletes that pending font and
 * changes nothing else. Live-font counts and the fake's bad-handle list check font ownership after
 * each close. The last test opens the dialog twice through the tray command and checks hConfigDlg.
 */
#include "labels/ConfigDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "labels/LabelSettings.h"
#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "tests/LabelDialogParts.h"
#include "tests/ShellTestSupport.h"
#include "tests/fakes/FakeDialogControls.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using namespace labeldialog;

// WM_COMMAND layout: the notification code goes in the high 16 bits and the control id in the low
// 16.
WParam Command(int nId, int nCode = 0) {
    return static_cast<WParam>((static_cast<unsigned>(nCode) << 16) | static_cast<unsigned>(nId));
}

// The height is -16 unless given; the face names used here fit lfFaceName.
LogFont Face(const char* pszFace, std::int32_t nHeight = -16) {
    LogFont lf;
    lf.lfHeight = nHeight;
    std::strcpy(lf.lfFaceName, pszFace);
    return lf;
}

std::string FaceOf(const LogFont& lf) { return lf.lfFaceName; }

// table, fp, dialog and hConfigDlg come from LabelDialogParts; ctl is the controls object most
// tests send through.
struct LabelDialog : LabelDialogParts, testing::Test {
    FakeDialogControls ctl;

    void GiveTableFont(const char* pszFace) { table.hFont = fp.text.CreateFontFromLogFont(Face(pszFace)); }
    // Another controls object lets a test reopen the same dialog object, as
    // ReopeningStartsFromTheTableAgain does.
    std::intptr_t Init(FakeDialogControls& c) { return dialog.DialogProc(c, WM_INITDIALOG, 0, 0); }
    std::intptr_t Init() { return Init(ctl); }
    std::intptr_t Send(int nId, int nCode = 0) {
        return dialog.DialogProc(ctl, WM_COMMAND, Command(nId, nCode), 0);
    }
    // Sets the selection, then sends the change notice the real combo would send.
    std::intptr_t Select(int nIndex) {
        ctl.SetCurSel(nIndex);
        return Send(IDC_LABEL_COMBO, CBN_SELCHANGE);
    }
    std::string FaceOfFont(FontHandle h) const {
        const LogFont* p = fp.text.FontOf(h);
        return p != nullptr ? FaceOf(*p) : "(none)";
    }
};

TEST_F(LabelDialog, OpensWithLabelZeroSelectedAndShownAndTypingLimitedTo40) {
    // Init returns 1 for WM_INITDIALOG, and hConfigDlg must hold the dialog's handle while it is
    // open.
    EXPECT_EQ(Init(), 1);
    EXPECT_EQ(ctl.items, TableLabels());
    EXPECT_EQ(ctl.nSel, 0);
    EXPECT_EQ(ctl.editText, Label(0));
    EXPECT_EQ(ctl.nLimit, 40);
    EXPECT_EQ(hConfigDlg, ctl.hDialog);
    EXPECT_FALSE(ctl.endResult.has_value());
}

TEST_F(LabelDialog, ALongLabelIsShownWholeAndKeptWholeByModify) {
    // 100 characters, past the 40-character typing limit. The limit only stops typing, so the
    // label is shown, modified and saved whole.
    const std::string strLong(100, 'x');
    std::strcpy(table.szText[0], strLong.c_str());
    Init();
    EXPECT_EQ(ctl.editText, strLong);
    EXPECT_EQ(Send(IDC_LABEL_MODIFY), 0);
    EXPECT_EQ(ctl.items[0], strLong);
    Send(IDC_CONFIG_OK);
    EXPECT_EQ(std::string(table.szText[0]), strLong);
}

TEST_F(LabelDialog, ChangingTheSelectionWithoutModifyDropsTheEdit) {
    Init();
    EXPECT_EQ(Select(3), 0);
    EXPECT_EQ(ctl.editText, Label(3));
    ctl.Type("typed");
    // Reselecting loads the new item into the edit; the typed text is lost and item 3 keeps its
    // label.
    EXPECT_EQ(Select(4), 0);
    EXPECT_EQ(ctl.editText, Label(4));
    EXPECT_EQ(ctl.items[3], Label(3));
}

TEST_F(LabelDialog, ModifyReplacesTheSelectedItemInPlaceAndLeavesTheTable) {
    Init();
    Select(7);
    ctl.Type("seven");
    EXPECT_EQ(Send(IDC_LABEL_MODIFY), 0);
    std::vector<std::string> expected = TableLabels();
    expected[7] = "seven";
    EXPECT_EQ(ctl.items, expected);
    EXPECT_EQ(ctl.nSel, 7);
    // The table itself changes only on OK.
    EXPECT_EQ(table.szText[7], Label(7));
}

TEST_F(LabelDialog, CancelAfterModifyAndFontChangesNothingAndDeletesThePendingFont) {
    // Covers both the dialog's own Cancel and the system IDCANCEL. Each pass builds its own
    // platform, table and controls, so nothing carries over between passes.
    for (const int nId : {IDC_CONFIG_CANCEL, IDCANCEL}) {
        SCOPED_TRACE(nId);
        FakePlatform local;
        CLabelTable t;
        std::strcpy(t.szText[2], "two");
        t.hFont = local.text.CreateFontFromLogFont(Face("Arial"));
        const FontHandle hTableFont = t.hFont;
        local.profile.Set(kIni, kSection, "DrawText2", "two");
        const auto filesBefore = local.profile.files;
        WindowHandle hDlg = nullptr;
        const ModuleHandle hMod = nullptr;
        FakeDialogControls c;
        c.chooserAnswers.push_back(Face("Courier"));
        {
            // The dialog lives only inside this block, so the checks after it also see what its
            // destruction left behind.
            CConfigDialog d(local.platform, t, hDlg, hMod);
            d.DialogProc(c, WM_INITDIALOG, 0, 0);
            c.SetCurSel(2);
            c.Type("changed");
            d.DialogProc(c, WM_COMMAND, Command(IDC_LABEL_MODIFY), 0);
            d.DialogProc(c, WM_COMMAND, Command(IDC_LABEL_FONT), 0);
            // Two live fonts: the table's and the one picked by the chooser.
            ASSERT_EQ(local.text.LiveFonts(), 2);

            EXPECT_EQ(d.DialogProc(c, WM_COMMAND, Command(nId), 0), 1);
            EXPECT_EQ(d.PendingFont(), nullptr);
        }
        EXPECT_EQ(c.endResult, std::intptr_t{0});
        EXPECT_EQ(hDlg, nullptr);
        EXPECT_STREQ(t.szText[2], "two");
        EXPECT_EQ(t.hFont, hTableFont);
        EXPECT_EQ(local.text.LiveFonts(), 1);
        EXPECT_EQ(local.profile.files, filesBefore);
        // The fake platform recorded no bad handle.
        EXPECT_TRUE(local.badHandles.empty());
    }
}

TEST_F(LabelDialog, OkWithoutFontWritesAllLabelsAndKeepsTheTableFont) {
    // Runs with and without a table font. TextFont is written only when the table had one, and OK
    // here neither creates nor deletes a font.
    for (const bool bHasFont : {false, true}) {
        SCOPED_TRACE(bHasFont);
        FakePlatform local;
        CLabelTable t;
        for (int i = 0; i < kLabelCount; ++i) std::strcpy(t.szText[i], Label(i).c_str());
        if (bHasFont) t.hFont = local.text.CreateFontFromLogFont(Face("Arial"));
        const FontHandle hTableFont = t.hFont;
        WindowHandle hDlg = nullptr;
        const ModuleHandle hMod = nullptr;
        FakeDialogControls c;
        CConfigDialog d(local.platform, t, hDlg, hMod);
        d.DialogProc(c, WM_INITDIALOG, 0, 0);
        c.SetCurSel(5);
        c.Type("five");
        d.DialogProc(c, WM_COMMAND, Command(IDC_LABEL_MODIFY), 0);

        // Handled commands return 1 and end the dialog with 0.
        EXPECT_EQ(d.DialogProc(c, WM_COMMAND, Command(IDC_CONFIG_OK), 0), 1);

        EXPECT_EQ(c.endResult, std::intptr_t{0});
        EXPECT_EQ(hDlg, nullptr);
        EXPECT_EQ(t.hFont, hTableFont);
        EXPECT_EQ(local.text.LiveFonts(), bHasFont ? 1 : 0);
        for (int i = 0; i < kLabelCount; ++i) {
            const std::string expected = i == 5 ? "five" : Label(i);
            EXPECT_EQ(t.szText[i], expected) << i;
            EXPECT_EQ(local.profile.Get(kIni, kSection, "DrawText" + std::to_string(i)), expected) << i;
        }
        EXPECT_EQ(local.profile.Get(kIni, kSection, "TextFont").has_value(), bHasFont);
    }
}

TEST_F(LabelDialog, OkHandsThePendingFontToTheTableAndDeletesTheOldOne) {
    GiveTableFont("Arial");
    Init();
    // One chooser answer is queued, so Font makes Courier the pending font.
    ctl.chooserAnswers.push_back(Face("Courier"));
    Send(IDC_LABEL_FONT);
    Send(IDC_CONFIG_OK);
    // After OK the table owns the Courier font and the Arial one is gone, leaving one live font;
    // TextFont holds FormatTextFont's text for the new face.
    EXPECT_EQ(FaceOfFont(table.hFont), "Courier");
    EXPECT_EQ(dialog.PendingFont(), nullptr);
    EXPECT_EQ(fp.text.LiveFonts(), 1);
    EXPECT_TRUE(fp.badHandles.empty());
    const auto value = fp.profile.Get(kIni, kSection, "TextFont");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, FormatTextFont(Face("Courier")));
}

TEST_F(LabelDialog, FontTwiceKeepsTheSecondChoiceAndStartsTheSecondFromTheFirst) {
    GiveTableFont("Arial");
    Init();
    // The second chooser starts from the first choice, not from the table's font, and only the
    // last choice stays pending.
    ctl.chooserAnswers = {Face("Courier"), Face("Times")};
    EXPECT_EQ(Send(IDC_LABEL_FONT), 0);
    EXPECT_EQ(Send(IDC_LABEL_FONT), 0);
    ASSERT_EQ(ctl.chooserStarts.size(), 2u);
    EXPECT_EQ(FaceOf(ctl.chooserStarts[0]), "Arial");
    EXPECT_EQ(FaceOf(ctl.chooserStarts[1]), "Courier");
    EXPECT_EQ(FaceOfFont(dialog.PendingFont()), "Times");
    EXPECT_EQ(fp.text.LiveFonts(), 2);  // the table's and the pending one
}

TEST_F(LabelDialog, ACancelledChooserChangesNothing) {
    Init();
    // std::nullopt stands for a cancelled chooser; the pending font from the first pick stays and
    // no new font is created.
    ctl.chooserAnswers = {Face("Courier"), std::nullopt};
    Send(IDC_LABEL_FONT);
    const FontHandle hPending = dialog.PendingFont();
    Send(IDC_LABEL_FONT);
    EXPECT_EQ(dialog.PendingFont(), hPending);
    EXPECT_EQ(FaceOfFont(hPending), "Courier");
    EXPECT_EQ(fp.text.LiveFonts(), 1);
}

TEST_F(LabelDialog, WithoutAnyFontTheChooserStartsFromTheDialogsCurrentFont) {
    // With no table font and no pending font, the chooser opens on the dialog's current font,
    // height included. No answer is queued, and no pending font results.
    ctl.currentFont = Face("System", 12);
    Init();
    Send(IDC_LABEL_FONT);
    ASSERT_EQ(ctl.chooserStarts.size(), 1u);
    EXPECT_EQ(FaceOf(ctl.chooserStarts[0]), "System");
    EXPECT_EQ(ctl.chooserStarts[0].lfHeight, 12);
    EXPECT_EQ(dialog.PendingFont(), nullptr);
}

TEST_F(LabelDialog, ReopeningStartsFromTheTableAgain) {
    GiveTableFont("Arial");
    Init();
    Select(1);
    ctl.Type("gone");
    Send(IDC_LABEL_MODIFY);
    ctl.chooserAnswers.push_back(Face("Courier"));
    Send(IDC_LABEL_FONT);
    // Cancel drops both the pending font and the modified item.
    Send(IDCANCEL);

    FakeDialogControls again;
    // Reinitialising with new controls rebuilds the list from the table, and the chooser again
    // starts from the table's Arial.
    EXPECT_EQ(Init(again), 1);
    EXPECT_EQ(again.items, TableLabels());
    EXPECT_EQ(again.nSel, 0);
    EXPECT_EQ(again.editText, Label(0));
    dialog.DialogProc(again, WM_COMMAND, Command(IDC_LABEL_FONT), 0);
    ASSERT_EQ(again.chooserStarts.size(), 1u);
    EXPECT_EQ(FaceOf(again.chooserStarts[0]), "Arial");
}

TEST_F(LabelDialog, OtherMessagesAndIdsReturnFalseAndDoNothing) {
    // Id 1, the edit box, other combo notices, unknown ids, an OK id placed in the high word, and
    // non-command messages all return 0. None of them ends the dialog or touches the edit text.
    struct Case {
        const char* name;
        MsgId uMsg;
        WParam wParam;
    } const cases[] = {
        {"system OK id", WM_COMMAND, Command(1)},
        {"edit box", WM_COMMAND, Command(IDC_LABEL_EDIT)},
        {"combo, other notice", WM_COMMAND, Command(IDC_LABEL_COMBO, 3)},
        {"unknown id", WM_COMMAND, Command(4242)},
        {"OK id in the high word", WM_COMMAND, Command(0, IDC_CONFIG_OK)},
        {"not a command", WM_PAINT, Command(IDC_CONFIG_OK)},
    };
    Init();
    ctl.SetCurSel(4);
    ctl.Type("typed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog.DialogProc(ctl, c.uMsg, c.wParam, 0), 0);
        EXPECT_FALSE(ctl.endResult.has_value());
        EXPECT_EQ(ctl.editText, "typed");
        EXPECT_EQ(hConfigDlg, ctl.hDialog);
    }
}

// ShellFixture runs the whole program. whileOpen is called while the dialog is open and drives it
// through the procedure the platform was handed.
TEST(LabelDialogInApp, HoldsTheDialogWindowWhileOpenAndStartsFromTheTableEachTime) {
    ShellFixture f;
    f.Start(2);
    std::strcpy(f.program.App().LabelTable()->szText[0], "first");
    std::vector<WindowHandle> whileOpen;
    std::vector<std::string> shown;
    f.fp.dialogs.whileOpen = [&] {
        FakeDialogControls c;
        IDialogProcedure& proc = *f.fp.dialogs.procedure;
        proc.DialogProc(c, WM_INITDIALOG, 0, 0);
        whileOpen.push_back(f.program.App().hConfigDlg);
        shown.push_back(c.editText);
        c.Type("edited");
        proc.DialogProc(c, WM_COMMAND, Command(IDC_LABEL_MODIFY), 0);
        // Cancel ends each opening, so the edit never reaches the table and the second opening
        // again shows "first".
        proc.DialogProc(c, WM_COMMAND, Command(IDC_CONFIG_CANCEL), 0);
    };
    f.Send(WM_COMMAND, ID_TRAY_CONFIG);
    f.Send(WM_COMMAND, ID_TRAY_CONFIG);
    // The handle a default FakeDialogControls reports, which the dialog records as hConfigDlg
    // while open.
    const WindowHandle hDialog = FakeDialogControls().hDialog;
    EXPECT_EQ(whileOpen, (std::vector<WindowHandle>{hDialog, hDialog}));
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "first"}));
    // After both closings the app holds no dialog handle.
    EXPECT_EQ(f.program.App().hConfigDlg, nullptr);
}

}  // namespace
