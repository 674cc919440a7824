#pragma once
// A recording stand-in for the controls of one open dialog: the combo box's list and selection, the edit
// box's text and typing limit, the end result, and the font chooser's answers.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/DialogService.h"

class FakeDialogControls : public IDialogControls {
public:
    WindowHandle hDialog = reinterpret_cast<WindowHandle>(std::uintptr_t{0x6000});
    std::vector<std::string> items;
    int nSel = -1;
    std::string editText;
    int nLimit = -1;  // -1: never limited
    std::optional<std::intptr_t> endResult;
    // One answer per ChooseFont call: a font is a confirmed choice, nullopt a cancel. Empty: cancel.
    std::deque<std::optional<LogFont>> chooserAnswers;
    std::vector<LogFont> chooserStarts;  // the font each ChooseFont call opened on
    LogFont currentFont;

    // The user types text into the emptied edit box; the limit refuses what goes beyond it.
    void Type(const std::string& text) {
        editText =
            nLimit >= 0 && text.size() > static_cast<std::size_t>(nLimit) ? text.substr(0, nLimit) : text;
    }

    WindowHandle DialogWindow() const override { return hDialog; }
    void AddString(const char* pszText) override { items.emplace_back(pszText); }
    void InsertString(int nIndex, const char* pszText) override {
        if (Valid(nIndex) || nIndex == static_cast<int>(items.size()))
            items.insert(items.begin() + nIndex, pszText);
    }
    void DeleteString(int nIndex) override {
        if (Valid(nIndex)) items.erase(items.begin() + nIndex);
    }
    int GetCurSel() const override { return nSel; }
    void SetCurSel(int nIndex) override { nSel = Valid(nIndex) ? nIndex : -1; }
    std::string GetItemText(int nIndex) const override {
        return Valid(nIndex) ? items[nIndex] : std::string();
    }
    void SetText(const char* pszText) override { editText = pszText; }
    std::string GetText() const override { return editText.substr(0, 259); }
    void LimitText(int nChars) override { nLimit = nChars; }
    void EndDialog(std::intptr_t nResult) override { endResult = nResult; }
    bool ChooseFont(LogFont& lf) override {
        chooserStarts.push_back(lf);
        if (chooserAnswers.empty()) return false;
        const std::optional<LogFont> answer = chooserAnswers.front();
        chooserAnswers.pop_front();
        if (!answer) return false;
        lf = *answer;
        return true;
    }
    LogFont CurrentFont() const override { return currentFont; }

private:
    bool Valid(int nIndex) const { return nIndex >= 0 && nIndex < static_cast<int>(items.size()); }
};
