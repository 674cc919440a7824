// The two snapshot effects behind the key dispatch: the preview, walking the slots, saving the frozen
// screen into a slot file and loading a slot's picture into it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "resources/ResourceIds.h"
#include "snapshots/BmpImage.h"
#include "tests/AppTestSupport.h"
#include "tests/EffectTestSupport.h"

namespace {

constexpr std::int32_t kW = 160;
constexpr std::int32_t kH = 120;
constexpr std::uint8_t kUp = 0x04;
constexpr std::uint8_t kDown = 0x06;
const std::initializer_list<std::uint8_t> kStartSave = {0xF3, 0xF3};  // the band's key, twice
const std::initializer_list<std::uint8_t> kStartLoad = {0xF7, 0xF7};  // the shade's key, twice
constexpr gfx::Pixel kBlack = 0x00000000;
constexpr gfx::Pixel kWhite = 0x00FFFFFF;

// The starting screen gives each pixel the channels x*3 and y*2, wrapped to 8 bits, with 0x55 as
// the third. For example, (100, 50) gives 44 and 100, so a shifted or stretched copy does not
// match it.
gfx::Pixel Screen(std::int32_t x, std::int32_t y) {
    return gfx::MakePixel(static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 2), 0x55);
}

// SlotPath(3) gives "C:\Data\DocBmp3.bmp", which matches the data directory that App sets.
std::string SlotPath(int n) { return "C:\\Data\\DocBmp" + std::to_string(n) + ".bmp"; }

// A slot file as the program writes it.
std::string BmpFile(const FakePicture& picture) {
    // The pixels are copied because the surface views memory it may write. They are then encoded
    // with CreateBmpImage as an uncompressed kBiRgb image, which gives the bytes a planted slot
    // file holds.
    std::vector<gfx::Pixel> pixels = picture.pixels;
    const gfx::Surface view =
        gfx::Surface::TopDown(pixels.data(), picture.nWidth, picture.nHeight, picture.nWidth * 4);
    std::uint32_t dwSize = 0;
    const std::vector<std::uint8_t> image = CreateBmpImage(view, kBiRgb, 0, nullptr, &dwSize);
    return std::string(image.begin(), image.end());
}

// Channel steps of 50 and 70 make every column and every row of a small pattern distinct.
// Stretching it wrongly would then move values that can be seen.
FakePicture Pattern(std::int32_t w, std::int32_t h) {
    return FakePicture::Filled(w, h, [](std::int32_t x, std::int32_t y) {
        return gfx::MakePixel(static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 70), 0x99);
    });
}

// The prompt rectangle, centred as the preview centres it.
EffectRect PromptRect() {
    // In the 160 by 120 window the top-left corner is at 80 minus half the prompt width and 60
    // minus half its height. Both halves are integer divisions.
    return EffectRect{kW / 2 - kFakePromptWidth / 2, kH / 2 - kFakePromptHeight / 2, kFakePromptWidth,
                      kFakePromptHeight};
}

struct App : AppOnFakes {
    App() : AppOnFakes(kW, kH, &Screen) { std::strcpy(state.m_szDataDir, "C:\\Data"); }

    int Type() { return app.Overlay().GetEffectType(); }
    // "(none)" stands in when no text has been drawn yet. A path comparison then fails plainly
    // instead of reading from an empty vector.
    std::string LastPathShown() { return fp.text.texts.empty() ? "(none)" : fp.text.texts.back().text; }
    // The path band of the latest preview: the fake's default text cells along the top-left corner.
    EffectRect PathBand() {
        // The text is clipped from the window's origin, so the band is one glyph cell wide per
        // character and one default text height tall.
        return EffectRect{0, 0, static_cast<std::int32_t>(LastPathShown().size()) * kFakeGlyphWidth,
                          kFakeDefaultTextHeight};
    }
    // "" when the window shows the preview of a picture (as stretched by want) with the prompt of
    // promptId; the path band is checked by its own expectations.
    std::string PreviewDifference(const std::function<gfx::Pixel(std::int32_t, std::int32_t)>& want,
                                  int promptId) {
        // The check skips the band and walks every other pixel. Inside the prompt rectangle the
        // fake prompt bitmap for id n paints kFakePromptBase + n, and everywhere else the picture
        // as want stretches it. It returns the first mismatch with its coordinates and hex value.
        const EffectRect band = PathBand();
        for (std::int32_t y = 0; y < kH; ++y)
            for (std::int32_t x = 0; x < kW; ++x) {
                if (Inside(band, x, y)) continue;
                const gfx::Pixel expected = Inside(PromptRect(), x, y)
                                                ? kFakePromptBase + static_cast<gfx::Pixel>(promptId)
                                                : want(x, y);
                if (Window(x, y) != expected)
                    return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + FakeHex(Window(x, y));
            }
        return "";
    }
    void ExpectClosedCleanly() {
        // After ending the overlay, every surface must be released and the cursor count must be
        // back at 0. The preview had hidden the cursor to -1.
        app.EndOverlay();
        EXPECT_EQ(fp.screen.LiveSurfaces(), 0);
        EXPECT_EQ(fp.screen.nCursorCount, 0);
        EXPECT_TRUE(fp.badHandles.empty());
    }
};

// Every pixel of the fake placeholder has the same value, so it looks the same however it is
// stretched.
gfx::Pixel Placeholder(std::int32_t, std::int32_t) { return kFakePlaceholderPixel; }

TEST(SnapshotEffects, FirstPreviewShowsSlotZeroWithPathAndPrompt) {
    App a;
    a.Keys(kStartSave);
    // The two presses of kStartSave lead to effect type 5. With no slot file planted, slot 0 is
    // tried first.
    ASSERT_EQ(a.Type(), 5);
    EXPECT_TRUE(a.fp.LogHas("LoadImageFile " + SlotPath(0)));
    EXPECT_EQ(a.fp.screen.nCursorCount, -1);

    // The missing slot file shows the placeholder, but the path is still the slot file's.
    EXPECT_EQ(a.PreviewDifference(&Placeholder, IDB_COVER_PROMPT_EN), "");
    ASSERT_EQ(a.LastPathShown(), SlotPath(0));
    const TextRecord& text = a.fp.text.texts.back();
    // The path text is clipped to the whole window and uses the default font, a null handle. It is
    // drawn opaque, in black on white.
    EXPECT_EQ(text.rcClip, (EffectRect{0, 0, kW, kH}));
    EXPECT_EQ(text.style.hFont, nullptr);
    EXPECT_TRUE(text.style.bOpaque);
    EXPECT_EQ(text.style.crText, 0x000000u);
    EXPECT_EQ(text.style.crBack, 0xFFFFFFu);
    // The band is opaque: the last column of a glyph cell shows the white background.
    EXPECT_EQ(a.Window(kFakeGlyphWidth - 1, kFakeDefaultTextHeight - 1), kWhite);
    // The built-in images are loaded from the program's instance handle held in the shell state.
    EXPECT_EQ(a.fp.images.instances.back(), a.state.m_hInstance);
    a.ExpectClosedCleanly();
}

TEST(SnapshotEffects, PreviewStretchesButLoadCopiesUnscaledFromTheTopLeft) {
    struct Case {
        std::int32_t w, h;
    };
    // The three sizes are smaller than the window, larger in both directions, and full width at
    // half height. The preview samples x*w/160. For example, at x = 100 a width of 4 gives column
    // 2.
    for (const Case c : {Case{4, 3}, Case{kW + 40, kH + 30}, Case{kW, kH / 2}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        App a;
        const FakePicture picture = Pattern(c.w, c.h);
        a.fp.files.files[SlotPath(0)] = BmpFile(picture);
        a.Keys(kStartLoad);
        ASSERT_EQ(a.Type(), 6);
        const auto stretched = [&](std::int32_t x, std::int32_t y) {
            return picture.At(x * c.w / kW, y * c.h / kH);
        };
        EXPECT_EQ(a.PreviewDifference(stretched, IDB_LOAD_PROMPT_EN), "");

        // The down key loads the picture at 1:1 from the top-left corner and fills the rest with
        // black. A 200 by 150 picture loses everything beyond 160 by 120.
        a.Keys({kDown});
        const auto loaded = [&](std::int32_t x, std::int32_t y) {
            return x < c.w && y < c.h ? picture.At(x, y) : kBlack;
        };
        EXPECT_EQ(FirstDifference(a.fp.screen.WindowView(), kW, kH, loaded), "");
        // The picture is in the backdrop: the band shows it undimmed along the cursor's row.
        a.Keys({0xF3});
        ASSERT_EQ(a.Type(), 1);
        EXPECT_EQ(a.Window(1, kH / 2), loaded(1, kH / 2));
        a.ExpectClosedCleanly();
    }
}

TEST(SnapshotEffects, LoadingASlotThatCannotBeReadLoadsThePlaceholder) {
    // Two cases cannot be read: a missing file, and a file that starts with "BM" but does not
    // decode. In both, the placeholder is loaded unscaled at the top-left and the rest is black.
    for (const bool bFilePresent : {false, true}) {
        SCOPED_TRACE(bFilePresent ? "not a picture" : "no file");
        App a;
        if (bFilePresent) a.fp.files.files[SlotPath(0)] = "BM this is not a picture";
        a.Keys(kStartLoad);
        a.Keys({kDown});
        const auto want = [](std::int32_t x, std::int32_t y) {
            return x < kFakePlaceholderWidth && y < kFakePlaceholderHeight ? kFakePlaceholderPixel : kBlack;
        };
        EXPECT_EQ(FirstDifference(a.fp.screen.WindowView(), kW, kH, want), "");
        a.ExpectClosedCleanly();
    }
}

TEST(SnapshotEffects, UpKeyWalksTheSlotsAndNineWrapsToZero) {
    App a;
    const FakePicture three = Pattern(8, 6);
    a.fp.files.files[SlotPath(3)] = BmpFile(three);
    a.Keys(kStartSave);
    // Slots 1 to 9 are reached in turn, then 0, then 1 again. Only slot 3 has a file, an 8 by 6
    // picture stretched as x*8/160 and y*6/120.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}) {
        a.Keys({kUp});
        ASSERT_EQ(a.LastPathShown(), SlotPath(n));
        if (n == 3) {
            EXPECT_EQ(a.PreviewDifference(
                          [&](std::int32_t x, std::int32_t y) { return three.At(x * 8 / kW, y * 6 / kH); },
                          IDB_COVER_PROMPT_EN),
                      "");
        } else {
            EXPECT_EQ(a.PreviewDifference(&Placeholder, IDB_COVER_PROMPT_EN), "") << "slot " << n;
        }
    }
    // After eleven steps there are still four surfaces, so each step replaces the picture rather
    // than adding another.
    EXPECT_EQ(a.fp.screen.LiveSurfaces(), 4);  // canvas, backdrop, picture, prompt
    a.ExpectClosedCleanly();
}

TEST(SnapshotEffects, SaveWritesTheBackdropWithStrokesAndTheNextActivationStartsThere) {
    App a;
    // A pen stroke goes into the backdrop.
    a.Keys({0xF2, 0xF2});
    ASSERT_EQ(a.Type(), 7);
    a.fp.screen.cursor = ScreenPoint{10, 100};
    a.app.OnMouseButton(1);
    a.MoveTo(120, 100);
    a.app.OnMouseButton(1);
    const std::vector<gfx::Pixel> drawn = a.fp.screen.windowPixels;
    ASSERT_NE(drawn[100 * kW + 60], Screen(60, 100));

    a.Keys(kStartSave);
    // Four up presses from slot 0 reach slot 4.
    a.Keys({kUp, kUp, kUp, kUp});
    ASSERT_EQ(a.LastPathShown(), SlotPath(4));
    a.Keys({kDown});
    FakePicture saved;
    ASSERT_TRUE(DecodeFakeBmp(a.fp.files.files[SlotPath(4)], saved));
    EXPECT_EQ(saved.nWidth, kW);
    // The saved picture and the window after the save both equal the stroked screen exactly. The
    // path band and the prompt were never part of the backdrop.
    EXPECT_EQ(saved.pixels, drawn);  // no path text, no prompt, no placeholder
    EXPECT_EQ(a.fp.screen.windowPixels, drawn);

    // The next activation of either effect shows slot 4 first: here the picture just saved.
    a.app.EndOverlay();
    // After the overlay ends, the load effect opens on slot 4, the slot last used by the save
    // effect.
    a.Keys(kStartLoad);
    ASSERT_EQ(a.Type(), 6);
    EXPECT_EQ(a.LastPathShown(), SlotPath(4));
    EXPECT_EQ(a.PreviewDifference([&](std::int32_t x, std::int32_t y) { return drawn[y * kW + x]; },
                                  IDB_LOAD_PROMPT_EN),
              "");
    a.ExpectClosedCleanly();
}

TEST(SnapshotEffects, AfterTheDownKeyEveryRemoteKeyIsIgnored) {
    for (const auto& start : {kStartSave, kStartLoad}) {
        App a;
        a.Keys(start);
        a.Keys({kDown});
        const std::vector<gfx::Pixel> after = a.fp.screen.windowPixels;
        const std::size_t nLog = a.fp.log.size();
        const std::string file = a.fp.files.files[SlotPath(0)];
        // After the down press, later up and down presses leave the pixels and the file unchanged.
        // The log checks show that no image load or file write follows the entries recorded before
        // them.
        a.Keys({kUp, kDown, kUp, kDown});
        EXPECT_EQ(a.fp.screen.windowPixels, after);
        EXPECT_EQ(a.fp.files.files[SlotPath(0)], file);
        EXPECT_EQ(a.fp.IndexOfAfter("LoadImage", static_cast<int>(nLog) - 1), -1);
        EXPECT_EQ(a.fp.IndexOfAfter("ReplaceWholeFile", static_cast<int>(nLog) - 1), -1);
        a.ExpectClosedCleanly();
    }
}

TEST(SnapshotEffects, AFailedSaveKeepsTheOldPictureAndStillShowsTheScreen) {
    App a;
    a.fp.files.files[SlotPath(0)] = BmpFile(Pattern(4, 3));
    const std::string old = a.fp.files.files[SlotPath(0)];
    a.fp.files.bFailReplace = true;
    a.Keys(kStartSave);
    a.Keys({kDown});
    // The failed write leaves the slot file byte for byte as it was. The window goes back to the
    // plain starting screen, not the preview.
    EXPECT_EQ(a.fp.files.files[SlotPath(0)], old);
    EXPECT_EQ(FirstDifference(a.fp.screen.WindowView(), kW, kH, &Screen), "");
    a.ExpectClosedCleanly();
}

TEST(SnapshotEffects, WithoutAPictureOrAPromptTheOverlayCloses) {
    struct Case {
        const char* name;
        int missing;  // the built-in picture taken away
        bool bSlotFile;
        int nTypeAfter;
    };
    // With no placeholder and no file there is nothing to show, so the overlay closes and the
    // window hides. With a file the placeholder is not needed and type 5 stays. A missing prompt
    // closes the overlay even when a file exists.
    for (const Case c : {Case{"no placeholder, no file", IDB_PLACEHOLDER, false, 0},
                         Case{"no placeholder, a file", IDB_PLACEHOLDER, true, 5},
                         Case{"no prompt", IDB_COVER_PROMPT_EN, true, 0}}) {
        SCOPED_TRACE(c.name);
        App a;
        a.fp.images.resources.erase(c.missing);
        if (c.bSlotFile) a.fp.files.files[SlotPath(0)] = BmpFile(Pattern(4, 3));
        a.Keys(kStartSave);
        EXPECT_EQ(a.Type(), c.nTypeAfter);
        EXPECT_EQ(a.fp.window.bVisible, c.nTypeAfter != 0);
        a.ExpectClosedCleanly();
    }
}

TEST(SnapshotEffects, AnUpKeyWithNothingToShowKeepsThePictureButTheSlotMovesOn) {
    App a;
    a.fp.files.files[SlotPath(0)] = BmpFile(Pattern(4, 3));
    a.fp.files.files[SlotPath(2)] = BmpFile(Pattern(5, 5));
    a.Keys(kStartSave);
    // The placeholder is removed only after the first preview. Slot 1 has no file, so the up press
    // leaves the pixels and the path text untouched, yet the next press still reaches slot 2.
    a.fp.images.resources.erase(IDB_PLACEHOLDER);
    const std::vector<gfx::Pixel> before = a.fp.screen.windowPixels;
    a.Keys({kUp});
    EXPECT_EQ(a.fp.screen.windowPixels, before);
    EXPECT_EQ(a.LastPathShown(), SlotPath(0));
    a.Keys({kUp});
    EXPECT_EQ(a.LastPathShown(), SlotPath(2));
    a.ExpectClosedCleanly();
}

TEST(SnapshotEffects, ThePromptFollowsTheSystemLanguage) {
    struct Case {
        std::uint16_t wLangId;
        int nCoverId;
        int nLoadId;
    };
    // Any other language shows the English prompts rather than refusing both effects.
    for (const Case c : {Case{2052, IDB_COVER_PROMPT_ZH_CN, IDB_LOAD_PROMPT_ZH_CN},
                         Case{1028, IDB_COVER_PROMPT_ZH_TW, IDB_LOAD_PROMPT_ZH_TW},
                         Case{1033, IDB_COVER_PROMPT_EN, IDB_LOAD_PROMPT_EN},
                         Case{1031, IDB_COVER_PROMPT_EN, IDB_LOAD_PROMPT_EN}}) {
        SCOPED_TRACE(c.wLangId);
        App a;
        // 2052 and 1028 select their own prompt resources. 1033 and 1031 both select the English
        // ones.
        a.fp.process.wLangId = c.wLangId;
        a.Keys(kStartSave);
        EXPECT_EQ(a.PreviewDifference(&Placeholder, c.nCoverId), "");
        a.app.EndOverlay();
        a.Keys(kStartLoad);
        EXPECT_EQ(a.PreviewDifference(&Placeholder, c.nLoadId), "");
        a.ExpectClosedCleanly();
    }
}

TEST(SnapshotEffects, ADataDirectoryTooLongForThePathReadsAndWritesNoFile) {
    App a;
    // "DocBmpN.bmp" and the separator do not fit behind it.
    std::memset(a.state.m_szDataDir, 'd', kPathChars - 10);
    a.state.m_szDataDir[kPathChars - 10] = '\0';
    a.Keys(kStartSave);
    ASSERT_EQ(a.Type(), 5);
    EXPECT_FALSE(a.fp.LogHas("LoadImageFile"));
    EXPECT_EQ(a.LastPathShown(), "");
    a.Keys({kDown});
    EXPECT_FALSE(a.fp.LogHas("ReplaceWholeFile"));
    EXPECT_TRUE(a.fp.files.files.empty());
    a.ExpectClosedCleanly();
}

}  // namespace
