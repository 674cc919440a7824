// The program's compiled resources against the core's inventory of them. The other platform layer builds
// its menus and dialogs from that inventory, so any drift between the resource script and the tables shows
// here: an id, a language, a text, a style, a position or a picture. Resources are read back the way the
// program reads them (by id alone) and, where the language matters, from the raw data of that language.
// The dialog templates have their own suite, ResourcesDialogs_test.cpp.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "tests/win32/ResourceReading.h"

namespace {

using namespace resread;

// --- Every resource once, under its language ---

// The program finds each resource by id alone; a second copy under another language would make which one
// it gets depend on the user's language settings.

TEST(ResourcesCatalogue, EveryResourceIsStoredOnceUnderTheLanguageOfTheInventory) {
    struct Kind {
        LPCSTR type;
        const char* pszType;
        std::map<int, int> langById;
    };
    Kind strings{RT_STRING, "string table block", {}};
    for (const StringResource& s : StringResources()) strings.langById[s.nId / 16 + 1] = LANG_TAG_EN_US;
    Kind accels{RT_ACCELERATOR, "accelerator table", {{IDR_ACCEL, LANG_TAG_EN_US}}};
    Kind menus{RT_MENU, "menu", {}};
    for (const MenuResource& m : MenuResources()) menus.langById[m.nId] = m.nLangTag;
    Kind dialogs{RT_DIALOG, "dialog", {}};
    for (const DialogResource& d : DialogResources()) dialogs.langById[d.nId] = d.nLangTag;
    Kind icons{RT_GROUP_ICON, "icon", {}};
    for (const IconResource& i : IconResources()) icons.langById[i.nId] = i.nLangTag;
    Kind bitmaps{RT_BITMAP, "bitmap", {}};
    for (const BitmapResource& b : BitmapResources()) bitmaps.langById[b.nId] = b.nLangTag;

    for (const Kind& kind : {strings, accels, menus, dialogs, icons, bitmaps}) {
        SCOPED_TRACE(kind.pszType);
        std::set<int> expectedIds;
        for (const auto& [nId, nLang] : kind.langById) {
            expectedIds.insert(nId);
            EXPECT_EQ(Languages(kind.type, nId), std::set<int>{nLang}) << "id " << nId;
        }
        EXPECT_EQ(Names(kind.type), expectedIds);
    }
}

// --- Strings ---

TEST(ResourcesStrings, LoadedByIdTheyGiveTheInventoryTexts) {
    for (const StringResource& s : StringResources()) {
        SCOPED_TRACE(s.pszName);
        char sz[100] = {};  // the program's buffer for resource strings
        EXPECT_EQ(LoadStringA(Module(), static_cast<UINT>(s.nId), sz, sizeof sz),
                  static_cast<int>(std::strlen(s.pszText)));
        EXPECT_STREQ(sz, s.pszText);
    }
}

// A string table block holds sixteen counted strings; every slot not in the inventory must be empty.
TEST(ResourcesStrings, TheirBlocksHoldNothingElse) {
    std::map<int, std::map<int, const char*>> textsByBlock;
    for (const StringResource& s : StringResources()) textsByBlock[s.nId / 16 + 1][s.nId] = s.pszText;
    for (const auto& [nBlock, texts] : textsByBlock) {
        SCOPED_TRACE(nBlock);
        ByteReader reader(ResourceData(RT_STRING, nBlock, LANG_TAG_EN_US));
        for (int nId = (nBlock - 1) * 16; nId < nBlock * 16; ++nId) {
            std::wstring text(reader.Word(), L'\0');
            for (wchar_t& ch : text) ch = static_cast<wchar_t>(reader.Word());
            const auto it = texts.find(nId);
            if (it == texts.end()) {
                EXPECT_TRUE(text.empty()) << "stray string " << nId;
            } else {
                ExpectText(text, it->second, LANG_TAG_EN_US);
            }
        }
        EXPECT_FALSE(reader.Overran());
    }
}

// --- Accelerators ---

TEST(ResourcesAccelerators, AltWithEachCharacterGivesItsCommand) {
    HACCEL hAccel = LoadAcceleratorsA(Module(), Id(IDR_ACCEL));
    ASSERT_NE(hAccel, nullptr);
    std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTableA(hAccel, nullptr, 0)));
    CopyAcceleratorTableA(hAccel, entries.data(), static_cast<int>(entries.size()));
    DestroyAcceleratorTable(hAccel);

    const std::span<const AccelResource> expected = AcceleratorResources();
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].chKey);
        // No FVIRTKEY: the key is the character typed, so "?" works wherever a layout puts it.
        EXPECT_EQ(entries[i].fVirt, FALT);
        EXPECT_EQ(entries[i].key, static_cast<unsigned char>(expected[i].chKey));
        EXPECT_EQ(entries[i].cmd, expected[i].nCommand);
    }
}

// --- Menus ---

struct MenuItem {
    UINT nType = 0;
    UINT nId = 0;
    HMENU hSubMenu = nullptr;
    std::wstring text;
};

MenuItem ItemAt(HMENU hMenu, UINT nPos) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    GetMenuItemInfoW(hMenu, nPos, TRUE, &info);
    MenuItem item{info.fType, info.wID, info.hSubMenu, std::wstring(info.cch, L'\0')};
    if (info.cch > 0) {
        info.cch += 1;
        info.dwTypeData = item.text.data();
        GetMenuItemInfoW(hMenu, nPos, TRUE, &info);
    }
    return item;
}

struct MenuGuard {
    HMENU hMenu;
    ~MenuGuard() {
        if (hMenu) DestroyMenu(hMenu);
    }
};

void ExpectMenu(HMENU hMenu, const MenuResource& menu) {
    // One pop-up: the tray tracks sub-menu 0.
    ASSERT_EQ(GetMenuItemCount(hMenu), 1);
    const MenuItem popup = ItemAt(hMenu, 0);
    ASSERT_NE(popup.hSubMenu, nullptr);
    ExpectText(popup.text, menu.pszPopupTitle, menu.nLangTag);

    ASSERT_EQ(GetMenuItemCount(popup.hSubMenu), static_cast<int>(menu.items.size()));
    for (UINT i = 0; i < menu.items.size(); ++i) {
        SCOPED_TRACE(i);
        const MenuItemResource& expected = menu.items[i];
        const MenuItem item = ItemAt(popup.hSubMenu, i);
        EXPECT_EQ(item.hSubMenu, nullptr);
        if (expected.nId == 0) {
            EXPECT_NE(item.nType & MFT_SEPARATOR, 0u);
            continue;
        }
        EXPECT_EQ(item.nType & MFT_SEPARATOR, 0u);
        EXPECT_EQ(item.nId, static_cast<UINT>(expected.nId));
        ExpectText(item.text, expected.pszText, menu.nLangTag);
    }
}

TEST(ResourcesMenus, EachHasOnePopUpWithTheInventoryItems) {
    for (const MenuResource& menu : MenuResources()) {
        SCOPED_TRACE(menu.pszName);
        // Found by id alone, as the tray finds it.
        const MenuGuard guard{LoadMenuA(Module(), Id(menu.nId))};
        ASSERT_NE(guard.hMenu, nullptr);
        ExpectMenu(guard.hMenu, menu);
    }
}

// --- Icons ---

TEST(ResourcesIcons, EachHoldsTheOneImageOfTheIconFileAndLoadsAtItsSize) {
    Bytes file;
    ASSERT_TRUE(ReadSourceFile("app.ico", file));
    ASSERT_EQ(ByteReader(file, 4).Word(), 1u) << "one image in the file";
    ByteReader entry(file, 6 + 8);
    const std::uint32_t nFileImageSize = entry.Dword();
    const std::uint32_t nFileImageAt = entry.Dword();
    ASSERT_LE(std::size_t{nFileImageAt} + nFileImageSize, file.size());
    const std::span<const std::uint8_t> fileImage(file.data() + nFileImageAt, nFileImageSize);

    for (const IconResource& icon : IconResources()) {
        SCOPED_TRACE(icon.pszName);
        ByteReader group(ResourceData(RT_GROUP_ICON, icon.nId, icon.nLangTag));
        EXPECT_EQ(group.Word(), 0u);
        EXPECT_EQ(group.Word(), 1u);
        ASSERT_EQ(group.Word(), 1u) << "one image";
        EXPECT_EQ(group.Byte(), icon.cx);
        EXPECT_EQ(group.Byte(), icon.cy);
        EXPECT_EQ(group.Byte(), icon.nColors);
        group.Byte();
        EXPECT_EQ(group.Word(), 1u);
        EXPECT_EQ(1 << group.Word(), icon.nColors);
        group.Dword();
        const int nImage = group.Word();
        ASSERT_FALSE(group.Overran());

        // The image itself, with its colours and its transparency mask, is the file's.
        EXPECT_EQ(Languages(RT_ICON, nImage), std::set<int>{icon.nLangTag});
        const std::span<const std::uint8_t> image = ResourceData(RT_ICON, nImage, icon.nLangTag);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), fileImage.begin(), fileImage.end()));

        HICON hIcon =
            static_cast<HICON>(LoadImageA(Module(), Id(icon.nId), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
        ASSERT_NE(hIcon, nullptr);
        ICONINFO info{};
        EXPECT_TRUE(GetIconInfo(hIcon, &info));
        BITMAP mask{};
        GetObjectA(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, icon.cx);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        DestroyIcon(hIcon);
    }
}

// --- Bitmaps ---

struct PictureFile {
    int nId;
    const char* pszFile;
};

constexpr PictureFile kPictureFiles[] = {
    {IDB_PLACEHOLDER, "placeholder.bmp"},
    {IDB_LOAD_PROMPT_ZH_CN, "idb_load_prompt_zh_cn.bmp"},
    {IDB_LOAD_PROMPT_EN, "idb_load_prompt_en.bmp"},
    {IDB_LOAD_PROMPT_ZH_TW, "idb_load_prompt_zh_tw.bmp"},
    {IDB_COVER_PROMPT_ZH_CN, "idb_cover_prompt_zh_cn.bmp"},
    {IDB_COVER_PROMPT_EN, "idb_cover_prompt_en.bmp"},
    {IDB_COVER_PROMPT_ZH_TW, "idb_cover_prompt_zh_tw.bmp"},
};

const char* PictureFileOf(int nId) {
    for (const PictureFile& picture : kPictureFiles) {
        if (picture.nId == nId) return picture.pszFile;
    }
    return nullptr;
}

struct BitmapGuard {
    HBITMAP hBitmap;
    ~BitmapGuard() {
        if (hBitmap) DeleteObject(hBitmap);
    }
};

constexpr std::size_t kBmpFileHeader = 14;

// The pixel rows of the loaded section against those of the file, both bottom-up.
void ExpectPixelsOfFile(const DIBSECTION& ds, const Bytes& file) {
    const std::size_t nPixelsAt = ByteReader(file, 10).Dword();
    const std::size_t nPixelBytes = static_cast<std::size_t>(ds.dsBm.bmWidthBytes) * ds.dsBm.bmHeight;
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    ASSERT_LE(nPixelsAt + nPixelBytes, file.size());
    const auto* pBits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    EXPECT_TRUE(
        std::equal(pBits, pBits + nPixelBytes, file.begin() + static_cast<std::ptrdiff_t>(nPixelsAt)));
}

TEST(ResourcesBitmaps, EachIsItsCommittedFileAndLoadsAsABottomUpSection) {
    ASSERT_EQ(std::size(kPictureFiles), BitmapResources().size());
    for (const BitmapResource& bitmap : BitmapResources()) {
        SCOPED_TRACE(bitmap.pszName);
        const char* pszFile = PictureFileOf(bitmap.nId);
        ASSERT_NE(pszFile, nullptr);
        Bytes file;
        ASSERT_TRUE(ReadSourceFile(pszFile, file)) << pszFile;
        ASSERT_GT(file.size(), kBmpFileHeader);
        // A bitmap resource is its file without the file header.
        const std::span<const std::uint8_t> data = ResourceData(RT_BITMAP, bitmap.nId, bitmap.nLangTag);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + kBmpFileHeader, file.end()));

        const BitmapGuard loaded{static_cast<HBITMAP>(
            LoadImageA(Module(), Id(bitmap.nId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))};
        ASSERT_NE(loaded.hBitmap, nullptr);
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectA(loaded.hBitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmWidth, bitmap.cx);
        EXPECT_EQ(ds.dsBm.bmHeight, bitmap.cy);
        EXPECT_EQ(ds.dsBmih.biBitCount, bitmap.nBitCount);
        EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_GT(ds.dsBmih.biHeight, 0) << "bottom-up";
        ExpectPixelsOfFile(ds, file);
    }
}

}  // namespace
