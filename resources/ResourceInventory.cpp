/*
 * Holds each kind of resource in its own constexpr array, private to this file, and hands them out
 * as read-only spans or through id lookups that scan one table. Menus and dialogs reach their item
 * and control arrays through spans, so those arrays sit above the table that refers to them, and
 * all live for the whole run. An id need only be unique inside its own table: 109 names a string,
 * the accelerator table and a menu at once.
 */
#include "resources/ResourceInventory.h"

#include <array>

#include "resources/ResourceIds.h"

namespace {

constexpr std::array kStrings = {
    StringResource{IDS_WINDOW_TITLE, "IDS_WINDOW_TITLE", "VokRM"},
    StringResource{IDS_WINDOW_CLASS, "IDS_WINDOW_CLASS", "VOKRM"},
};

// Two characters lead to the same about command, so either one opens it.
constexpr std::array kAccelerators = {
    AccelResource{'?', ID_ABOUT},
    AccelResource{'/', ID_ABOUT},
};

// The entry with id 0 and null text is the separator between the two commands; the English menu
// has none.
constexpr std::array kMenuZhCn = {
    MenuItemResource{ID_TRAY_CONFIG, "配置(&C)"},
    MenuItemResource{0, nullptr},
    MenuItemResource{ID_TRAY_EXIT, "退出(&X)"},
};
constexpr std::array kMenuZhTw = {
    MenuItemResource{ID_TRAY_CONFIG, "設定(&C)"},
    MenuItemResource{0, nullptr},
    MenuItemResource{ID_TRAY_EXIT, "退出(&X)"},
};
constexpr std::array kMenuEn = {
    MenuItemResource{ID_TRAY_CONFIG, "&Config"},
    MenuItemResource{ID_TRAY_EXIT, "E&xit"},
};

// The Traditional Chinese menu carries the Hong Kong language tag, while its dialog below carries
// the Taiwan tag.
constexpr std::array kMenus = {
    MenuResource{IDR_MENU_ZH_CN, "IDR_MENU_ZH_CN", LANG_TAG_ZH_CN, "文件(&F)", kMenuZhCn},
    MenuResource{IDR_MENU_ZH_TW, "IDR_MENU_ZH_TW", LANG_TAG_ZH_HK, "檔案(&F)", kMenuZhTw},
    MenuResource{IDR_MENU_EN, "IDR_MENU_EN", LANG_TAG_EN_US, "&File", kMenuEn},
};

using K = ControlKind;

// Order matters because it is the tab order: OK comes first and the group box, which takes no tab
// stop, comes last. IDC_STATIC controls have a null name.
constexpr std::array kDialogEn = {
    DialogControlResource{IDC_CONFIG_OK, "IDC_CONFIG_OK", K::DefPushButton, 31, 99, 34, 12, "OK"},
    DialogControlResource{IDC_CONFIG_CANCEL, "IDC_CONFIG_CANCEL", K::PushButton, 97, 100, 34, 12, "Cancel"},
    DialogControlResource{IDC_LABEL_EDIT, "IDC_LABEL_EDIT", K::Edit, 16, 50, 131, 12, ""},
    DialogControlResource{IDC_LABEL_COMBO, "IDC_LABEL_COMBO", K::DropDownList, 16, 26, 131, 47, ""},
    DialogControlResource{IDC_LABEL_FONT, "IDC_LABEL_FONT", K::PushButton, 66, 68, 34, 12, "Font"},
    DialogControlResource{IDC_LABEL_MODIFY, "IDC_LABEL_MODIFY", K::PushButton, 115, 67, 34, 12, "Modify"},
    DialogControlResource{IDC_STATIC, nullptr, K::GroupBox, 9, 8, 144, 78, "Text Label"},
};
// Same controls and sizes as the English template, only moved a few dialog units.
constexpr std::array kDialogZhCn = {
    DialogControlResource{IDC_CONFIG_OK, "IDC_CONFIG_OK", K::DefPushButton, 33, 94, 34, 12, "确定"},
    DialogControlResource{IDC_CONFIG_CANCEL, "IDC_CONFIG_CANCEL", K::PushButton, 94, 94, 34, 12, "取消"},
    DialogControlResource{IDC_LABEL_EDIT, "IDC_LABEL_EDIT", K::Edit, 14, 49, 131, 12, ""},
    DialogControlResource{IDC_LABEL_COMBO, "IDC_LABEL_COMBO", K::DropDownList, 14, 25, 131, 47, ""},
    DialogControlResource{IDC_LABEL_FONT, "IDC_LABEL_FONT", K::PushButton, 64, 67, 34, 12, "字体"},
    DialogControlResource{IDC_LABEL_MODIFY, "IDC_LABEL_MODIFY", K::PushButton, 113, 66, 34, 12, "修改"},
    DialogControlResource{IDC_STATIC, nullptr, K::GroupBox, 7, 7, 144, 78, "文字标签设置"},
};
// The Traditional Chinese template shows the Simplified forms on its OK and Font buttons.
constexpr std::array kDialogZhTw = {
    DialogControlResource{IDC_CONFIG_OK, "IDC_CONFIG_OK", K::DefPushButton, 36, 94, 34, 12, "确定"},
    DialogControlResource{IDC_CONFIG_CANCEL, "IDC_CONFIG_CANCEL", K::PushButton, 92, 94, 34, 12, "取消"},
    DialogControlResource{IDC_LABEL_EDIT, "IDC_LABEL_EDIT", K::Edit, 16, 48, 131, 12, ""},
    DialogControlResource{IDC_LABEL_COMBO, "IDC_LABEL_COMBO", K::DropDownList, 16, 24, 131, 47, ""},
    DialogControlResource{IDC_LABEL_FONT, "IDC_LABEL_FONT", K::PushButton, 66, 66, 34, 12, "字体"},
    DialogControlResource{IDC_LABEL_MODIFY, "IDC_LABEL_MODIFY", K::PushButton, 115, 65, 34, 12, "修改"},
    DialogControlResource{IDC_STATIC, nullptr, K::GroupBox, 9, 6, 144, 78, "文字列表"},
};

// All three are 162 units wide in the 10-point System font; only the height changes, from 113 to
// 118.
constexpr std::array kDialogs = {
    DialogResource{IDD_CONFIG_EN, "IDD_CONFIG_EN", LANG_TAG_EN_US, 162, 118, "Config", "System", 10,
                   kDialogEn},
    DialogResource{IDD_CONFIG_ZH_CN, "IDD_CONFIG_ZH_CN", LANG_TAG_ZH_CN, 162, 113, "简报遥控器设置", "System",
                   10, kDialogZhCn},
    DialogResource{IDD_CONFIG_ZH_TW, "IDD_CONFIG_ZH_TW", LANG_TAG_ZH_TW, 162, 114, "設定", "System", 10,
                   kDialogZhTw},
};

constexpr std::array kIcons = {
    IconResource{IDI_APP, "IDI_APP", LANG_TAG_ZH_CN, 16, 16, 16},
    IconResource{IDI_APP_SMALL, "IDI_APP_SMALL", LANG_TAG_ZH_CN, 16, 16, 16},
};

// Every prompt is tagged Simplified Chinese whatever the language of its text. A 303-pixel row at
// 4 bits is 1212 bits, 152 bytes after padding to a multiple of 4, so a prompt's pixels take 152 ×
// 85 = 12920 bytes; the placeholder's 1024-byte rows take 786432.
constexpr std::array kBitmaps = {
    BitmapResource{IDB_PLACEHOLDER, "IDB_PLACEHOLDER", LANG_TAG_ZH_CN, 1024, 768, 8, nullptr},
    BitmapResource{IDB_LOAD_PROMPT_ZH_CN, "IDB_LOAD_PROMPT_ZH_CN", LANG_TAG_ZH_CN, 303, 85, 4,
                   "选择要提取的文件"},
    BitmapResource{IDB_LOAD_PROMPT_EN, "IDB_LOAD_PROMPT_EN", LANG_TAG_ZH_CN, 303, 85, 4,
                   "Select the picture you want to load"},
    BitmapResource{IDB_LOAD_PROMPT_ZH_TW, "IDB_LOAD_PROMPT_ZH_TW", LANG_TAG_ZH_CN, 303, 85, 4,
                   "選擇要提取的圖片"},
    BitmapResource{IDB_COVER_PROMPT_ZH_CN, "IDB_COVER_PROMPT_ZH_CN", LANG_TAG_ZH_CN, 303, 85, 4,
                   "选择要覆盖的图片"},
    BitmapResource{IDB_COVER_PROMPT_EN, "IDB_COVER_PROMPT_EN", LANG_TAG_ZH_CN, 303, 85, 4,
                   "Select the picture you want to cover"},
    BitmapResource{IDB_COVER_PROMPT_ZH_TW, "IDB_COVER_PROMPT_ZH_TW", LANG_TAG_ZH_CN, 303, 85, 4,
                   "選擇要覆蓋的圖片"},
};

// Returns the first entry whose nId matches, so of two entries with one id the later is never
// found; null when none matches. T needs only an int nId.
template <typename T, std::size_t N>
const T* FindById(const std::array<T, N>& table, int nId) {
    for (const T& entry : table) {
        if (entry.nId == nId) return &entry;
    }
    return nullptr;
}

}  // namespace

// The spans view the static arrays, so they stay valid for the whole run.
std::span<const StringResource> StringResources() { return kStrings; }
std::span<const AccelResource> AcceleratorResources() { return kAccelerators; }
std::span<const MenuResource> MenuResources() { return kMenus; }
std::span<const DialogResource> DialogResources() { return kDialogs; }
std::span<const IconResource> IconResources() { return kIcons; }
std::span<const BitmapResource> BitmapResources() { return kBitmaps; }

// Accelerators have no nId and are reached only through AcceleratorResources.
const StringResource* FindStringResource(int nId) { return FindById(kStrings, nId); }
const MenuResource* FindMenuResource(int nId) { return FindById(kMenus, nId); }
const DialogResource* FindDialogResource(int nId) { return FindById(kDialogs, nId); }
const BitmapResource* FindBitmapResource(int nId) { return FindById(kBitmaps, nId); }
