#pragma once
// Resource ids. They are persisted in the Windows program's resources and never change.

// Strings
inline constexpr int IDS_WINDOW_TITLE = 103;
inline constexpr int IDS_WINDOW_CLASS = 109;

// Icons
inline constexpr int IDI_APP = 107;
inline constexpr int IDI_APP_SMALL = 108;

// Accelerators
inline constexpr int IDR_ACCEL = 109;

// Menus
inline constexpr int IDR_MENU_ZH_CN = 109;
inline constexpr int IDR_MENU_ZH_TW = 141;
inline constexpr int IDR_MENU_EN = 142;

// Menu and accelerator commands
inline constexpr int ID_ABOUT = 104;
inline constexpr int ID_TRAY_EXIT = 105;
inline constexpr int ID_TRAY_CONFIG = 32772;

// Dialog templates
inline constexpr int IDD_CONFIG_EN = 100;
inline constexpr int IDD_CONFIG_ZH_CN = 101;
inline constexpr int IDD_CONFIG_ZH_TW = 102;

// Dialog controls
inline constexpr int IDC_LABEL_EDIT = 1006;
inline constexpr int IDC_LABEL_COMBO = 1007;
inline constexpr int IDC_CONFIG_OK = 1008;
inline constexpr int IDC_CONFIG_CANCEL = 1009;
inline constexpr int IDC_LABEL_MODIFY = 1010;
inline constexpr int IDC_LABEL_FONT = 1011;
inline constexpr int IDC_STATIC = -1;

// Bitmaps (there is no 136)
inline constexpr int IDB_PLACEHOLDER = 131;
inline constexpr int IDB_LOAD_PROMPT_ZH_CN = 132;
inline constexpr int IDB_LOAD_PROMPT_EN = 133;
inline constexpr int IDB_LOAD_PROMPT_ZH_TW = 134;
inline constexpr int IDB_COVER_PROMPT_ZH_CN = 135;
inline constexpr int IDB_COVER_PROMPT_EN = 137;
inline constexpr int IDB_COVER_PROMPT_ZH_TW = 138;

// Resource language tags
inline constexpr int LANG_TAG_EN_US = 1033;
inline constexpr int LANG_TAG_ZH_CN = 2052;
inline constexpr int LANG_TAG_ZH_TW = 1028;
inline constexpr int LANG_TAG_ZH_HK = 3076;
