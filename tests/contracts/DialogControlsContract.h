#pragma once
// What every dialog host keeps of the label dialog's controls, written once: the combo box's list
// rules, checked through the seam and on the native control, the selection changes the procedure hears
// of, and the edit box's 259-byte cap on what the program reads, while the box keeps the whole text. Each
// platform's suite runs these cases with a host class of its own, which the fixture derives from:
//
//   proc                                   the host's recording procedure; proc.seen, what it got
//   void RunInInit(work)                   runs the label dialog, does work as it initialises and ends it
//   static Items ShownItems(controls)      the items of the combo box the user sees
//   static int ShownSel(controls)          its selection
//   static std::string ShownText(controls) the whole text of the edit box the user sees
//   static std::vector<ComboStep> OwnComboSteps(), std::vector<EditTextCase> OwnEditTextCases()
//                                          cases that hold on that platform alone, run after the shared ones
//   bool RunWhileUser(act)                 runs the label dialog and, once it shows, act(user) works it as
//                                          a user does: user.PressDown(nId) on a control, user.Click(nId)
//                                          on a button; whether act ran
//   static constexpr bool kComboTellsOfOtherDoings   whether the combo box notifies more than changes
//
// INSTANTIATE_TYPED_TEST_SUITE_P(Platform, DialogControlsContract, Host) runs them where the names of
// namespace contracts are in sight. The record of what a dialog procedure got (Seen) is shared by the
// platforms' other dialog tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/DialogService.h"
#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "tests/DialogControlCases.h"

namespace contracts {

// One message a dialog procedure got: a command's control id and notification code; lParam as the
// message carried it where the recorder keeps it.
struct Seen {
    MsgId uMsg;
    int nId;
    int nCode;
    LParam lParam;
    bool operator==(const Seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{0x" << std::hex << s.uMsg << std::dec << " " << s.nId << " " << s.nCode << " " << s.lParam
              << "}";
}

inline constexpr Seen Init{WM_INITDIALOG, 0, 0, 0};
// A button's click is notification code 0.
constexpr Seen Command(int nId, int nCode = 0) { return Seen{WM_COMMAND, nId, nCode, 0}; }

// Runs the host's dialog with work done in WM_INITDIALOG, which then ends it before it shows.
template <class Host>
void RunWithWorkInInit(Host& host, const std::function<void(IDialogControls&)>& work, int nTemplateId) {
    host.proc.onInit = [&](IDialogControls& controls) {
        work(controls);
        controls.EndDialog(0);
    };
    EXPECT_EQ(host.Run(nTemplateId), 0);
    host.proc.onInit = nullptr;
}

template <class Host>
class DialogControlsContract : public Host, public ::testing::Test {};

TYPED_TEST_SUITE_P(DialogControlsContract);

TYPED_TEST_P(DialogControlsContract, TheListFollowsTheComboBoxRules) {
    std::vector<dialogcases::ComboStep> steps = dialogcases::ComboBoxRuleSteps();
    for (const dialogcases::ComboStep& step : TypeParam::OwnComboSteps()) steps.push_back(step);
    this->RunInInit([&](IDialogControls& controls) {
        for (const dialogcases::ComboStep& step : steps) {
            SCOPED_TRACE(step.pszWhat);
            dialogcases::RunComboStep(controls, step);
            // The control the user sees holds the same list and selection.
            EXPECT_EQ(TypeParam::ShownItems(controls), step.items);
            EXPECT_EQ(TypeParam::ShownSel(controls), step.nSel);
        }
        EXPECT_EQ(controls.GetItemText(-1), "");
    });
    EXPECT_EQ(this->proc.seen, std::vector<Seen>{Init});  // none of it was the user's
}

// The procedure hears of the selection change the user makes and of none it makes itself, the removal
// of the selected item among them.
TYPED_TEST_P(DialogControlsContract, OnlyTheUsersSelectionChangesAreNotified) {
    int nSelAtNotice = -2;
    this->proc.onInit = [](IDialogControls& controls) {
        for (const char* psz : {"one", "two", "three"}) controls.AddString(psz);
        controls.SetCurSel(0);
    };
    this->proc.onCommand = [&](IDialogControls& controls, int nId, int nCode) {
        if (nId == IDC_LABEL_COMBO && nCode == CBN_SELCHANGE) nSelAtNotice = controls.GetCurSel();
        if (nId == IDC_LABEL_MODIFY) {
            controls.SetCurSel(2);
            controls.DeleteString(2);
            controls.InsertString(0, "zero");
            controls.SetCurSel(-1);
        }
    };
    this->proc.endOn[IDC_CONFIG_OK] = 0;
    EXPECT_TRUE(this->RunWhileUser([](auto& user) {
        user.PressDown(IDC_LABEL_COMBO);
        user.Click(IDC_LABEL_MODIFY);
        user.Click(IDC_CONFIG_OK);
    }));
    EXPECT_EQ(nSelAtNotice, 1);
    std::vector<Seen> changes;
    for (const Seen& s : this->proc.seen) {
        const bool bOtherDoing = s.nId == IDC_LABEL_COMBO && s.nCode != CBN_SELCHANGE;
        if (!(TypeParam::kComboTellsOfOtherDoings && bOtherDoing)) changes.push_back(s);
    }
    EXPECT_EQ(changes, (std::vector<Seen>{Init, Command(IDC_LABEL_COMBO, CBN_SELCHANGE),
                                          Command(IDC_LABEL_MODIFY), Command(IDC_CONFIG_OK)}));
}

// The limit on typing is no limit on what the program sets: the box keeps the whole text, and the
// program reads back at most 259 bytes of it.
TYPED_TEST_P(DialogControlsContract, GetTextGivesAtMost259BytesAndTheBoxKeepsTheWholeText) {
    std::vector<dialogcases::EditTextCase> cases = dialogcases::EditTextCapCases();
    for (const dialogcases::EditTextCase& c : TypeParam::OwnEditTextCases()) cases.push_back(c);
    this->RunInInit([&](IDialogControls& controls) {
        controls.LimitText(40);
        for (const dialogcases::EditTextCase& c : cases) {
            SCOPED_TRACE(c.pszWhat);
            controls.SetText(c.text.c_str());
            EXPECT_EQ(controls.GetText(), c.expected);
            EXPECT_EQ(TypeParam::ShownText(controls), c.text);
        }
    });
}

REGISTER_TYPED_TEST_SUITE_P(DialogControlsContract, TheListFollowsTheComboBoxRules,
                            OnlyTheUsersSelectionChangesAreNotified,
                            GetTextGivesAtMost259BytesAndTheBoxKeepsTheWholeText);

}  // namespace contracts
