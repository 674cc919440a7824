#pragma once
// What every dialog host keeps of the label dialog's controls, whatever control draws them: the combo
// box's list rules and the edit box's 259-character cap. tests/contracts/DialogControlsContract.h walks
// these cases through each host's controls and checks the native control besides.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/DialogService.h"

namespace dialogcases {

using Items = std::vector<std::string>;

// One step on the list, then the whole list and the selection it must leave.
struct ComboStep {
    const char* pszWhat;
    std::function<void(IDialogControls&)> act;
    Items items;
    int nSel;
};

// The steps run in order on one empty list, each on what the one before left.
inline std::vector<ComboStep> ComboBoxRuleSteps() {
    const Items kSix = {"a", "x", "b", "c", "z", "end"};
    const Items kFive = {"a", "x", "c", "z", "end"};
    return {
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
        {"deleting the selected item selects nothing", [](IDialogControls& c) { c.DeleteString(2); }, kFive,
         -1},
        {"select no item",
         [](IDialogControls& c) {
             c.SetCurSel(1);
             c.SetCurSel(99);
         },
         kFive, -1},
        {"an empty item", [](IDialogControls& c) { c.AddString(""); }, {"a", "x", "c", "z", "end", ""}, -1},
    };
}

// Runs one step and checks what the controls give back: every item, an empty text just past the end,
// and the selection.
inline void RunComboStep(IDialogControls& controls, const ComboStep& step) {
    step.act(controls);
    Items items;
    for (int i = 0; i < static_cast<int>(step.items.size()) + 1; ++i)
        items.push_back(controls.GetItemText(i));
    Items expected = step.items;
    expected.push_back("");  // past the end
    EXPECT_EQ(items, expected);
    EXPECT_EQ(controls.GetCurSel(), step.nSel);
}

// A text set into the edit box and what GetText gives of it.
struct EditTextCase {
    const char* pszWhat;
    std::string text;
    std::string expected;
};

// Single-byte texts, where a character is a byte on every platform.
inline std::vector<EditTextCase> EditTextCapCases() {
    return {
        {"short", "short", "short"},
        {"empty", "", ""},
        {"259 characters", std::string(259, 'a'), std::string(259, 'a')},
        {"300 characters", std::string(300, 'b'), std::string(259, 'b')},
    };
}

}  // namespace dialogcases
