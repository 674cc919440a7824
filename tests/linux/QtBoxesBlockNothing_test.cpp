// The label dialog, its font chooser and the error box on the offscreen platform: while one is open the
// rest of the program (an overlay a remote key started, the tray icon) still takes the mouse and the
// keyboard, and the caller still waits for the answer. The font chooser blocks its label dialog alone.

#include <gtest/gtest.h>

#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "platform/Messages.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/QtDialogs.h"
#include "resources/ResourceIds.h"
#include "tests/linux/QtDialogDriving.h"

namespace {

using namespace qtdlg;

// Another window of the program, which counts the input it gets.
class InputCounter : public QWidget {
public:
    int nClicks = 0;
    int nKeys = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++nClicks; }
    void keyPressEvent(QKeyEvent*) override { ++nKeys; }
};

// Ends the dialog with its own result on OK; the Font button opens the font chooser.
class OkProcedure : public IDialogProcedure {
public:
    static constexpr std::intptr_t kResult = 6;
    bool bChooserConfirmed = false;

    std::intptr_t DialogProc(IDialogControls& controls, MsgId uMsg, WParam wParam, LParam) override {
        if (uMsg != WM_COMMAND) return 1;
        if (LowWord(wParam) == IDC_LABEL_FONT) {
            LogFont lf = controls.CurrentFont();
            bChooserConfirmed = controls.ChooseFont(lf);
        }
        if (LowWord(wParam) == IDC_CONFIG_OK) controls.EndDialog(kResult);
        return 1;
    }
};

struct BoxesBlockNothing : QtApp, testing::Test {
    InputCounter other;
    CQtDialogService dialogs;
    OkProcedure proc;

    BoxesBlockNothing() {
        other.setGeometry(0, 0, 120, 80);
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
    }

    // The user clicks the other window and presses a key in it: true when both arrive.
    bool OtherTakesInput() {
        const int nClicks = other.nClicks;
        const int nKeys = other.nKeys;
        ClickAsUser(other, QPoint(20, 20));
        PressKeyAsUser(other, Qt::Key_PageDown);
        return other.nClicks == nClicks + 1 && other.nKeys == nKeys + 1;
    }
};

TEST_F(BoxesBlockNothing, TheLabelDialogLetsOtherWindowsTakeInputAndStillGivesItsResult) {
    bool bOtherTookInput = false;
    WhenOpen<QDialog> user([&](QDialog& dialog) {
        bOtherTookInput = OtherTakesInput();
        // The dialog itself takes the user's click as well.
        ClickAsUser(Control<QPushButton>(dialog, "IDC_CONFIG_OK"), QPoint(5, 5));
    });
    EXPECT_EQ(dialogs.RunModalDialog(nullptr, IDD_CONFIG_EN, nullptr, proc), OkProcedure::kResult);
    EXPECT_TRUE(user.Acted());
    EXPECT_TRUE(bOtherTookInput);
}

TEST_F(BoxesBlockNothing, TheFontChooserBlocksItsLabelDialogAlone) {
    bool bOtherTookInput = false;
    bool bDialogClicked = false;
    WhenOpen<QDialog> user([&](QDialog& dialog) {
        auto& ok = Control<QPushButton>(dialog, "IDC_CONFIG_OK");
        WhenOpen<QFontDialog> chooser([&](QFontDialog& fontDialog) {
            bOtherTookInput = OtherTakesInput();
            // A click on the label dialog's OK would end it under the chooser.
            const QMetaObject::Connection watch =
                QObject::connect(&ok, &QPushButton::clicked, [&] { bDialogClicked = true; });
            ClickAsUser(ok, QPoint(5, 5));
            QObject::disconnect(watch);
            fontDialog.accept();
        });
        Control<QPushButton>(dialog, "IDC_LABEL_FONT").click();
        EXPECT_TRUE(chooser.Acted());
        ok.click();
    });
    EXPECT_EQ(dialogs.RunModalDialog(nullptr, IDD_CONFIG_EN, nullptr, proc), OkProcedure::kResult);
    EXPECT_TRUE(user.Acted());
    EXPECT_TRUE(proc.bChooserConfirmed);
    EXPECT_TRUE(bOtherTookInput);
    EXPECT_FALSE(bDialogClicked);
}

TEST_F(BoxesBlockNothing, TheErrorBoxLetsOtherWindowsTakeInputAndReturnsOnceClosed) {
    CLinuxProcessService process;
    bool bOtherTookInput = false;
    bool bOpenAfterInput = false;
    WhenOpen<QMessageBox> user([&](QMessageBox& box) {
        bOtherTookInput = OtherTakesInput();
        bOpenAfterInput = box.isVisible();
        ClickAsUser(*box.button(QMessageBox::Ok), QPoint(5, 5));
    });
    EXPECT_EQ(process.ShowMessageBox(nullptr, "No such device", "Error", MB_OK | MB_ICONINFORMATION), 1);
    EXPECT_TRUE(user.Acted());
    EXPECT_TRUE(bOtherTookInput);
    EXPECT_TRUE(bOpenAfterInput);
}

}  // namespace
