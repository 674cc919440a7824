// Both platform layers build their resources from these tables and the core asks for them by id, so
// what is checked here is what a lookup, a menu command or a dialog handler depends on.

#include "resources/ResourceInventory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

// Every entry's nId goes into a set, where duplicates collapse, so the set is smaller than the
// table exactly when two entries share an id; an empty table passes, since 0 equals 0.
template <typename T>
bool IdsUnique(std::span<const T> table) {
    std::set<int> ids;
    for (const T& entry : table) ids.insert(entry.nId);
    return ids.size() == table.size();
}

// Uniqueness is checked only within each kind, so one id may name resources of different kinds:
// 109 is both a string and a menu.
TEST(ResourceInventory, IdsAreUniqueWithinEachKind) {
    EXPECT_TRUE(IdsUnique(StringResources()));
    EXPECT_TRUE(IdsUnique(MenuResources()));
    EXPECT_TRUE(IdsUnique(DialogResources()));
    EXPECT_TRUE(IdsUnique(IconResources()));
    EXPECT_TRUE(IdsUnique(BitmapResources()));
}

TEST(ResourceInventory, WindowTitleAndClassStrings) {
    const StringResource* pTitle = FindStringResource(103);
    const StringResource* pClass = FindStringResource(109);
    // ASSERT rather than EXPECT, so a failed lookup stops the test before the null pointer is
    // read.
    ASSERT_NE(pTitle, nullptr);
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pTitle->pszText, "VokRM");
    EXPECT_STREQ(pClass->pszText, "VOKRM");
}

struct MenuCase {
    int nId;
    // Item ids in menu order, so a missing, extra or reordered item changes the list.
    std::vector<int> itemIds;  // 0: separator
};
// gtest calls this to name each parameter in test output, so a failing case reads as its menu id.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << "menu " << c.nId; }

class TrayMenu : public testing::TestWithParam<MenuCase> {};

// Every item passes the separator-or-text check, then the whole id sequence must equal the case's
// list; 142 is the one menu with no separator between its two commands.
TEST_P(TrayMenu, OffersConfigThenExit) {
    const MenuResource* pMenu = FindMenuResource(GetParam().nId);
    ASSERT_NE(pMenu, nullptr);
    std::vector<int> ids;
    for (const MenuItemResource& item : pMenu->items) {
        ids.push_back(item.nId);
        // A separator has no text; a command without one could not be picked.
        if (item.nId == 0) {
            EXPECT_EQ(item.pszText, nullptr);
        } else {
            ASSERT_NE(item.pszText, nullptr);
            EXPECT_NE(item.pszText[0], '\0');
        }
    }
    EXPECT_EQ(ids, GetParam().itemIds);
}

INSTANTIATE_TEST_SUITE_P(Menus, TrayMenu,
                         testing::Values(MenuCase{109, {32772, 0, 105}}, MenuCase{141, {32772, 0, 105}},
                                         MenuCase{142, {32772, 105}}));

TEST(ResourceInventory, EveryDialogHasTheSameControlsInTheSameOrderWithOkAsDefault) {
    // Each of the three dialogs must list exactly these ids in this order.
    const std::vector<int> expected = {1008, 1009, 1006, 1007, 1011, 1010, -1};
    ASSERT_EQ(DialogResources().size(), 3u);
    for (const DialogResource& dialog : DialogResources()) {
        SCOPED_TRACE(dialog.nId);
        std::vector<int> ids;
        for (const DialogControlResource& control : dialog.controls) {
            ids.push_back(control.nId);
            // Both sides of the equality are compared, so 1008 must be the default push button and
            // no other control may be one; with 1008 once in the list, each dialog has exactly one
            // default.
            EXPECT_EQ(control.kind == ControlKind::DefPushButton, control.nId == 1008);
            // A control reaching past the template would be cut off on screen.
            EXPECT_LE(control.x + control.cx, dialog.cx);
            EXPECT_LE(control.y + control.cy, dialog.cy);
        }
        EXPECT_EQ(ids, expected);
    }
}

// Returns the first control with the id, or null when there is none; callers assert non-null
// before reading its text.
const DialogControlResource* ControlOf(const DialogResource& dialog, int nId) {
    for (const DialogControlResource& control : dialog.controls) {
        if (control.nId == nId) return &control;
    }
    return nullptr;
}

TEST(ResourceInventory, TraditionalChineseDialogShowsSimplifiedOkAndFont) {
    const DialogResource* pDialog = FindDialogResource(102);
    ASSERT_NE(pDialog, nullptr);
    const DialogControlResource* pOk = ControlOf(*pDialog, 1008);
    const DialogControlResource* pFont = ControlOf(*pDialog, 1011);
    ASSERT_NE(pOk, nullptr);
    ASSERT_NE(pFont, nullptr);
    EXPECT_STREQ(pOk->pszText, "确定");
    EXPECT_STREQ(pFont->pszText, "字体");
}

struct DialogSizeCase {
    int nId;
    int cx, cy;
};
void PrintTo(const DialogSizeCase& c, std::ostream* os) { *os << "dialog " << c.nId; }

class DialogSize : public testing::TestWithParam<DialogSizeCase> {};

// Width and height are compared exactly against each dialog's own pair: 100 is 162 by 118, 101 is
// 162 by 113, 102 is 162 by 114.
TEST_P(DialogSize, InDialogUnits) {
    const DialogResource* pDialog = FindDialogResource(GetParam().nId);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->cx, GetParam().cx);
    EXPECT_EQ(pDialog->cy, GetParam().cy);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogSize,
                         testing::Values(DialogSizeCase{100, 162, 118}, DialogSizeCase{101, 162, 113},
                                         DialogSizeCase{102, 162, 114}));

TEST(ResourceInventory, EnglishDialogIsTitledConfig) {
    const DialogResource* pDialog = FindDialogResource(100);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_STREQ(pDialog->pszTitle, "Config");
}

TEST(ResourceInventory, PlaceholderIsFullScreenEightBitWithoutPrompt) {
    const BitmapResource* p = FindBitmapResource(131);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->cx, 1024);
    EXPECT_EQ(p->cy, 768);
    EXPECT_EQ(p->nBitCount, 8);
    EXPECT_EQ(p->pszPrompt, nullptr);
}

TEST(ResourceInventory, PromptsShareOneFourBitLayoutAndEachHasItsText) {
    std::set<std::string> texts;
    // Each prompt id must exist with the same 303 by 85 four-bit layout and a prompt text.
    for (const int nId : {132, 133, 134, 135, 137, 138}) {
        SCOPED_TRACE(nId);
        const BitmapResource* p = FindBitmapResource(nId);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->cx, 303);
        EXPECT_EQ(p->cy, 85);
        EXPECT_EQ(p->nBitCount, 4);
        ASSERT_NE(p->pszPrompt, nullptr);
        texts.insert(p->pszPrompt);
    }
    // Six ids go into the set, and the count stays six only if all six texts differ.
    EXPECT_EQ(texts.size(), 6u);  // no two prompts say the same thing
    // 136 falls inside the numbered range but has no entry.
    EXPECT_EQ(FindBitmapResource(136), nullptr);
    EXPECT_EQ(BitmapResources().size(), 7u);  // the placeholder and the six prompts, nothing else
    EXPECT_STREQ(FindBitmapResource(133)->pszPrompt, "Select the picture you want to load");
    EXPECT_STREQ(FindBitmapResource(137)->pszPrompt, "Select the picture you want to cover");
}

TEST(ResourceInventory, QuestionMarkAndSlashBothAskForAbout) {
    const std::span<const AccelResource> accels = AcceleratorResources();
    // Comparing the keys as a set with exactly two entries means each of the two accelerators has
    // a different key.
    ASSERT_EQ(accels.size(), 2u);
    std::set<char> keys;
    for (const AccelResource& accel : accels) {
        keys.insert(accel.chKey);
        EXPECT_EQ(accel.nCommand, 104);
    }
    EXPECT_EQ(keys, (std::set<char>{'?', '/'}));
}

TEST(ResourceInventory, LookupOfAnUnknownIdGivesNull) {
    // 109 names a string and a menu but no dialog, and 100 names a dialog but no menu, so a lookup
    // that ignored the kind would fail here.
    EXPECT_EQ(FindStringResource(0), nullptr);
    EXPECT_EQ(FindMenuResource(100), nullptr);
    EXPECT_EQ(FindDialogResource(109), nullptr);
}

}  // namespace
