// The label dialog of the core run in the Qt dialog host on the offscreen platform and driven as a user
// would drive it: labels picked, retyped and kept by OK, dropped by Escape, the typing limit in every
// language, and the font chosen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "labels/ConfigDialog.h"
#include "labels/LabelTable.h"
#include "platform/linux/QtDialogs.h"
#include "resources/ResourceIds.h"
#include "tests/LabelDialogParts.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/QtDialogDriving.h"

namespace {

using namespace qtdlg;
using namespace labeldialog;

// --- The label dialog of the core in the host ---

struct LabelDialogInHost : QtApp, LabelDialogParts, testing::Test {
    CQtDialogService service;

    // Runs the core's dialog procedure modally under the given template, English by default. The
    // tests expect 0 back whether the user closed the dialog with OK or with Escape.
    std::intptr_t Run(int nTemplateId = IDD_CONFIG_EN) {
        return service.RunModalDialog(nullptr, nTemplateId, nullptr, dialog);
    }
};

// Returns the combo's entries in order as UTF-8 strings, so they can be compared with Label(i) and
// with the table's labels.
std::vector<std::string> ItemsOf(const QComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i) items.push_back(combo.itemText(i).toStdString());
    return items;
}

// The user clears the edit box and types text.
void Retype(QLineEdit& edit, const QString& text) {
    // Ctrl+A selects the whole text so that the single Backspace clears it, whatever was shown
    // before.
    SendKey(edit, Qt::Key_A, Qt::ControlModifier);
    SendKey(edit, Qt::Key_Backspace);
    Type(edit, text);
}

TEST_F(LabelDialogInHost, OpensOnTheLabelsAndSavesAModifiedOneOnOk) {
    std::vector<std::string> itemsAtOpen;
    QString shownAfterSelect;
    bool bKnownWhileOpen = false;
    std::vector<std::string> itemsAfterModify;
    // The callback runs while the modal dialog is open. Values are recorded into locals here and
    // most of them are checked only after Run returns.
    WhenOpen<QDialog> user([&](QDialog& d) {
        auto& combo = Control<QComboBox>(d, "IDC_LABEL_COMBO");
        auto& edit = Control<QLineEdit>(d, "IDC_LABEL_EDIT");
        itemsAtOpen = ItemsOf(combo);
        EXPECT_EQ(combo.currentIndex(), 0);
        EXPECT_EQ(edit.text().toStdString(), Label(0));
        // While open, hConfigDlg leads back to this very widget. After the dialog closes, the last
        // check of the test expects it to be null again.
        bKnownWhileOpen = CQtDialogService::OpenDialogWidget(hConfigDlg) == &d;
        // Three Down presses move the selection from item 0 to item 3, and the edit box must then
        // follow and show Label(3).
        for (int i = 0; i < 3; ++i) SendKey(combo, Qt::Key_Down);
        shownAfterSelect = edit.text();
        Retype(edit, QStringLiteral("renamed"));
        // Modify writes the edit text into the selected combo item only. The table and the profile
        // change only when OK is pressed.
        Control<QPushButton>(d, "IDC_LABEL_MODIFY").click();
        itemsAfterModify = ItemsOf(combo);
        EXPECT_EQ(combo.currentIndex(), 3);
        Control<QPushButton>(d, "IDC_CONFIG_OK").click();
    });
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(user.Acted());
    std::vector<std::string> labels;
    for (int i = 0; i < kLabelCount; ++i) labels.push_back(Label(i));
    EXPECT_EQ(itemsAtOpen, labels);
    EXPECT_TRUE(bKnownWhileOpen);
    EXPECT_EQ(shownAfterSelect.toStdString(), Label(3));
    labels[3] = "renamed";
    EXPECT_EQ(itemsAfterModify, labels);
    EXPECT_EQ(TableLabels(), labels);
    // Only the label that was modified is written with new text: DrawText3 holds "renamed", while
    // DrawText4 still holds its old label.
    EXPECT_EQ(fp.profile.Get(kIni, kSection, "DrawText3"), "renamed");
    EXPECT_EQ(fp.profile.Get(kIni, kSection, "DrawText4"), Label(4));
    EXPECT_EQ(hConfigDlg, nullptr);
}

TEST_F(LabelDialogInHost, EscapeDropsTheChangesAndWritesNothing) {
    WhenOpen<QDialog> user([&](QDialog& d) {
        Retype(Control<QLineEdit>(d, "IDC_LABEL_EDIT"), QStringLiteral("dropped"));
        Control<QPushButton>(d, "IDC_LABEL_MODIFY").click();
        // Modify has already changed the combo, but Escape throws that away. The table keeps
        // Label(0), and no profile write is logged at all.
        SendKey(d, Qt::Key_Escape);
    });
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(user.Acted());
    EXPECT_EQ(TableLabels()[0], Label(0));
    EXPECT_TRUE(fp.LogMatching("WriteValue").empty());
    EXPECT_EQ(hConfigDlg, nullptr);
}

TEST_F(LabelDialogInHost, TypingIsLimitedTo40CellsInEveryLanguage) {
    struct Case {
        int nTemplateId;
        QString typed;
        QString expected;
    };
    // Each case fills 40 cells. 40 Latin letters fill them, and 20 Chinese characters fill them,
    // so each of those characters counts as two cells. With 38 letters, one 體 reaches 40 cells,
    // and a second one would make 42, so it is refused.
    const std::vector<Case> cases = {
        {IDD_CONFIG_EN, Repeat("a", 45), Repeat("a", 40)},
        {IDD_CONFIG_ZH_CN, Repeat("中", 25), Repeat("中", 20)},
        {IDD_CONFIG_ZH_TW, Repeat("a", 38) + Repeat("體", 2), Repeat("a", 38) + Repeat("體", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nTemplateId);
        QString text;
        WhenOpen<QDialog> user([&](QDialog& d) {
            auto& edit = Control<QLineEdit>(d, "IDC_LABEL_EDIT");
            Retype(edit, c.typed);
            text = edit.text();
            // Escape closes each case without writing anything, so the next case starts from the
            // same table.
            SendKey(d, Qt::Key_Escape);
        });
        Run(c.nTemplateId);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(LabelDialogInHost, ALabelLongerThanTheLimitIsShownWholeAndKeptByModify) {
    const std::string strLong(60, 'x');
    // The label is put straight into the table, past the typing limit, before the dialog opens.
    std::strcpy(table.szText[0], strLong.c_str());
    std::string shown;
    std::string itemAfterModify;
    WhenOpen<QDialog> user([&](QDialog& d) {
        auto& edit = Control<QLineEdit>(d, "IDC_LABEL_EDIT");
        shown = edit.text().toStdString();
        // The text is already over the limit, so none of the typed characters are taken. Modify
        // then stores the 60 characters unchanged, and the label is neither cut nor grown.
        Type(edit, QStringLiteral("more"));
        Control<QPushButton>(d, "IDC_LABEL_MODIFY").click();
        itemAfterModify = Control<QComboBox>(d, "IDC_LABEL_COMBO").itemText(0).toStdString();
        Control<QPushButton>(d, "IDC_CONFIG_OK").click();
    });
    Run();
    EXPECT_EQ(shown, strLong);
    EXPECT_EQ(itemAfterModify, strLong);
    EXPECT_EQ(std::string(table.szText[0]), strLong);
}

TEST_F(LabelDialogInHost, TheFontChosenIsTheTablesAfterOkAndNothingAfterACancelledChooser) {
    struct Case {
        const char* pszWhat;
        bool bConfirm;
    };
    const QFont chosen(QStringLiteral("DejaVu Serif"), 20);
    // The cancelled case runs first on purpose, while the table has no font yet. If the confirmed
    // case ran first, the cancelled case would find hFont already set.
    for (const Case& c : {Case{"cancelled", false}, Case{"confirmed", true}}) {
        SCOPED_TRACE(c.pszWhat);
        QString startFamily;
        WhenOpen<QDialog> user([&](QDialog& d) {
            WhenOpen<QFontDialog> chooser([&](QFontDialog& fontDialog) {
                startFamily = fontDialog.currentFont().family();
                // The font is set in both cases, so only accept or reject decides whether the
                // table gets it.
                fontDialog.setCurrentFont(chosen);
                if (c.bConfirm) {
                    fontDialog.accept();
                } else {
                    fontDialog.reject();
                }
            });
            Control<QPushButton>(d, "IDC_LABEL_FONT").click();
            EXPECT_TRUE(chooser.Acted());
            Control<QPushButton>(d, "IDC_CONFIG_OK").click();
        });
        Run();
        // Without a font of its own the chooser opens on the dialog's.
        EXPECT_EQ(startFamily, QFontInfo(QFont(QStringLiteral("System"), 10)).family());
        ASSERT_EQ(table.hFont != nullptr, c.bConfirm);
        if (!c.bConfirm) continue;
        const LogFont* pFont = fp.text.FontOf(table.hFont);
        ASSERT_NE(pFont, nullptr);
        EXPECT_STREQ(pFont->lfFaceName, "DejaVu Serif");
        // The height is stored negated, as a pixel size. The next test checks it against the
        // chosen font's pixel size.
        EXPECT_LT(pFont->lfHeight, 0);
        EXPECT_TRUE(fp.profile.Get(kIni, kSection, "TextFont").has_value());
    }
}

// The chooser opens on the table's font, style and size included, and the second time on the first choice.
TEST_F(LabelDialogInHost, TheFontChooserOpensOnTheTablesFontThenOnTheFirstChoice) {
    LogFont tableFont;
    std::strcpy(tableFont.lfFaceName, "DejaVu Sans");
    // A height of -16 must open the chooser on a pixel size of 16, and a weight of 400 must open
    // it on QFont::Normal.
    tableFont.lfHeight = -16;
    tableFont.lfWeight = 400;
    table.hFont = fp.text.CreateFontFromLogFont(tableFont);
    const QFont choice = QFontDatabase::font(QStringLiteral("DejaVu Serif"), QStringLiteral("Bold"), 20);
    QFont shownFirst;
    QFont shownSecond;
    WhenOpen<QDialog> user([&](QDialog& d) {
        auto& font = Control<QPushButton>(d, "IDC_LABEL_FONT");
        {
            WhenOpen<QFontDialog> chooser([&](QFontDialog& fontDialog) {
                shownFirst = fontDialog.currentFont();
                fontDialog.setCurrentFont(choice);
                fontDialog.accept();
            });
            font.click();
        }
        {
            WhenOpen<QFontDialog> chooser([&](QFontDialog& fontDialog) {
                shownSecond = fontDialog.currentFont();
                fontDialog.accept();
            });
            font.click();
        }
        Control<QPushButton>(d, "IDC_CONFIG_OK").click();
    });
    Run();
    ASSERT_TRUE(user.Acted());
    EXPECT_EQ(shownFirst.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(shownFirst.weight(), QFont::Normal);
    EXPECT_FALSE(shownFirst.italic());
    EXPECT_EQ(QFontInfo(shownFirst).pixelSize(), 16);
    EXPECT_EQ(shownSecond.family(), choice.family());
    EXPECT_EQ(shownSecond.styleName(), choice.styleName());
    EXPECT_EQ(shownSecond.pointSize(), 20);
    const LogFont* pSaved = fp.text.FontOf(table.hFont);
    ASSERT_NE(pSaved, nullptr);
    EXPECT_STREQ(pSaved->lfFaceName, "DejaVu Serif");
    // The Bold style that was chosen comes back as weight 700 in the saved LogFont.
    EXPECT_EQ(pSaved->lfWeight, 700);
    EXPECT_EQ(pSaved->lfItalic, 0);
    EXPECT_EQ(pSaved->lfHeight, -QFontInfo(choice).pixelSize());
}

}  // namespace
