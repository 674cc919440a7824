#pragma once
// The label dialog of the core on the fake platform, its table filled with labels of its own, as the
// suites of the dialog's logic and of each platform's dialog host drive it.

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "labels/ConfigDialog.h"
#include "labels/LabelTable.h"
#include "tests/fakes/FakePlatform.h"

namespace labeldialog {

inline constexpr const char* kIni = "C:\\Program Files\\VokRM\\LqRemote.ini";
inline constexpr const char* kSection = "Info3";  // the fake's language, 1033

inline std::string Label(int i) { return "label " + std::to_string(i); }

struct LabelDialogParts {
    FakePlatform fp;
    CLabelTable table;
    WindowHandle hConfigDlg = nullptr;
    ModuleHandle hInstance = nullptr;
    CConfigDialog dialog{fp.platform, table, hConfigDlg, hInstance};

    LabelDialogParts() {
        for (int i = 0; i < kLabelCount; ++i) std::strcpy(table.szText[i], Label(i).c_str());
    }
    std::vector<std::string> TableLabels() const {
        return {std::begin(table.szText), std::end(table.szText)};
    }
};

}  // namespace labeldialog
