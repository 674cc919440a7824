// Qt's own texts in the program's language: Qt's translation installed for Simplified and Traditional
// Chinese, none for any other language, and English kept where the translation cannot be found.

#include "platform/linux/QtTranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdint>

#include "tests/linux/QtTestApp.h"

namespace {

struct ShownTexts {
    QString ok;
    QString fontDialogTitle;
};

ShownTexts TextsShownNow() {
    const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QFontDialog fontDialog;
    return {buttons.button(QDialogButtonBox::Ok)->text(), fontDialog.windowTitle()};
}

// Takes an installed translator off the application again when the test ends.
struct Installed {
    explicit Installed(QTranslator* p) : pTranslator(p) {}
    ~Installed() {
        if (pTranslator == nullptr) return;
        QCoreApplication::removeTranslator(pTranslator);
        delete pTranslator;
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    QTranslator* pTranslator;
};

class QtTranslationsTest : public testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        english = TextsShownNow();
    }
    ShownTexts english;
};

TEST_F(QtTranslationsTest, ChineseGetsQtsTextsInItsScriptAndOtherLanguagesKeepThemInEnglish) {
    struct Case {
        std::uint16_t wLangId;
        bool bInstalled;
        const char* pszOk;
        const char* pszFontTitle;
    };
    const Case cases[] = {
        {2052, true, "确定", "选择字体"},  // Simplified
        {1028, true, "確定", "選擇字型"},  // Traditional
        {1033, false, nullptr, nullptr},
        {3076, false, nullptr, nullptr},  // Chinese of Hong Kong: the program speaks no Chinese there
        {2057, false, nullptr, nullptr},
        {0, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wLangId);
        const Installed installed(InstallQtTranslations(c.wLangId));
        ASSERT_EQ(installed.pTranslator != nullptr, c.bInstalled);
        const ShownTexts shown = TextsShownNow();
        EXPECT_EQ(shown.ok, c.bInstalled ? QString::fromUtf8(c.pszOk) : english.ok);
        EXPECT_EQ(shown.fontDialogTitle,
                  c.bInstalled ? QString::fromUtf8(c.pszFontTitle) : english.fontDialogTitle);
    }
    EXPECT_EQ(TextsShownNow().ok, QStringLiteral("OK"));
}

TEST_F(QtTranslationsTest, AMissingTranslationInstallsNothingAndQtSpeaksEnglish) {
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const Installed installed(InstallQtTranslations(2052, empty.path()));
    EXPECT_EQ(installed.pTranslator, nullptr);
    EXPECT_EQ(TextsShownNow().ok, english.ok);
}

}  // namespace
