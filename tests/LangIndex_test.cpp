/*
 * Checks how the system language picks an interface. GetLangIndex maps the exact language id to an
 * index, and LangChoicesFor maps that index to a settings section and the ids of a dialog, a menu
 * and two prompt pictures. A language id of 0 counts as unreadable and shows an error box on every
 * call, while ids of unsupported languages fall back to the other-language index without one. The
 * resource checks confirm that each row's ids exist in the resource inventory.
 */
#include "system/LangIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "resources/ResourceInventory.h"
#include "tests/fakes/FakePlatform.h"

namespace {

struct LangCase {
    std::uint16_t wLangId;
    std::int32_t nExpected;
};
void PrintTo(const LangCase& c, std::ostream* os) { *os << "lang " << c.wLangId; }

class LangIndexOf : public testing::TestWithParam<LangCase> {};

TEST_P(LangIndexOf, WholeLanguageIdPicksTheIndexWithoutAnyBox) {
    FakePlatform fp;
    fp.process.wLangId = GetParam().wLangId;
    EXPECT_EQ(GetLangIndex(fp.platform), GetParam().nExpected);
    // No message box is shown for any readable id, supported or not.
    EXPECT_TRUE(fp.process.messageBoxes.empty());
}

// English (UK), Chinese (Hong Kong) and Chinese (Singapore) share a primary language with a supported
// one; only the exact id selects an interface.
INSTANTIATE_TEST_SUITE_P(Ids, LangIndexOf,
                         testing::Values(LangCase{2052, LANG_INDEX_ZH_CN}, LangCase{1028, LANG_INDEX_ZH_TW},
                                         LangCase{1033, LANG_INDEX_EN}, LangCase{2057, LANG_INDEX_OTHER},
                                         LangCase{3076, LANG_INDEX_OTHER}, LangCase{4100, LANG_INDEX_OTHER},
                                         LangCase{1031, LANG_INDEX_OTHER}));

TEST(LangIndex, UnreadableLanguageShowsTheErrorBoxOnEveryCall) {
    FakePlatform fp;
    // A language id of 0 is the unreadable case.
    fp.process.wLangId = 0;
    EXPECT_EQ(GetLangIndex(fp.platform), LANG_INDEX_OTHER);
    EXPECT_EQ(GetLangIndex(fp.platform), LANG_INDEX_OTHER);
    // One box per call: the failure is reported again each time, not only once.
    ASSERT_EQ(fp.process.messageBoxes.size(), 2u);
    for (const MessageBoxRecord& box : fp.process.messageBoxes) {
        EXPECT_EQ(box.hOwner, nullptr);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.uStyle, 0x40u);  // MB_OK | MB_ICONINFORMATION
    }
}

struct ChoiceCase {
    std::int32_t nLangIndex;
    const char* pszSection;
    int nDialogId;
    int nMenuId;
    int nLoadPromptId;
    int nCoverPromptId;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << "index " << c.nLangIndex; }

class LangChoicesOf : public testing::TestWithParam<ChoiceCase> {};

TEST_P(LangChoicesOf, SectionAndInterfaceResources) {
    const ChoiceCase& c = GetParam();
    // The row also repeats its own index.
    const LangChoices& row = LangChoicesFor(c.nLangIndex);
    EXPECT_EQ(row.nLangIndex, c.nLangIndex);
    EXPECT_STREQ(row.pszSection, c.pszSection);
    EXPECT_EQ(row.nDialogId, c.nDialogId);
    EXPECT_EQ(row.nMenuId, c.nMenuId);
    EXPECT_EQ(row.nLoadPromptId, c.nLoadPromptId);
    EXPECT_EQ(row.nCoverPromptId, c.nCoverPromptId);
}

// Any other language keeps a section of its own but gets the English interface: without a menu of its
// own the tray would offer nothing, not even Exit.
INSTANTIATE_TEST_SUITE_P(Indexes, LangChoicesOf,
                         testing::Values(ChoiceCase{1, "Info1", 101, 109, 132, 135},
                                         ChoiceCase{2, "Info2", 102, 141, 134, 138},
                                         ChoiceCase{3, "Info3", 100, 142, 133, 137},
                                         ChoiceCase{-1, "Info-1", 100, 142, 133, 137}));

TEST(LangChoices, EveryLanguageHasItsDialogMenuAndPromptsInTheResources) {
    for (const std::int32_t nIndex : {LANG_INDEX_ZH_CN, LANG_INDEX_ZH_TW, LANG_INDEX_EN, LANG_INDEX_OTHER}) {
        SCOPED_TRACE(nIndex);
        const LangChoices& row = LangChoicesFor(nIndex);
        EXPECT_NE(FindDialogResource(row.nDialogId), nullptr);
        EXPECT_NE(FindMenuResource(row.nMenuId), nullptr);
        const BitmapResource* pLoad = FindBitmapResource(row.nLoadPromptId);
        const BitmapResource* pCover = FindBitmapResource(row.nCoverPromptId);
        ASSERT_NE(pLoad, nullptr);
        ASSERT_NE(pCover, nullptr);
        // Both must be prompt pictures, not the placeholder, and not the same picture twice.
        EXPECT_NE(pLoad->pszPrompt, nullptr);
        EXPECT_NE(pCover->pszPrompt, nullptr);
        // The two prompts of a language must be different pictures.
        EXPECT_NE(pLoad->nId, pCover->nId);
    }
}

TEST(LangChoices, IndexWithoutARowGetsTheOtherLanguageRow) {
    for (const std::int32_t nIndex : {0, 4, -2}) {
        // Indexes without a row share the very row of LANG_INDEX_OTHER, compared by address rather
        // than by contents.
        EXPECT_EQ(&LangChoicesFor(nIndex), &LangChoicesFor(LANG_INDEX_OTHER)) << nIndex;
    }
}

}  // namespace
