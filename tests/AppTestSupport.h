#pragma once
// The application object over the fake platform, with the program's own effects, driven as the remote
// and the mouse would drive it.

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "gfx/Color.h"
#include "shell/RemoteApp.h"
#include "tests/fakes/FakePlatform.h"

struct AppOnFakes {
    FakePlatform fp;
    ShellState state;
    CRemoteApp app{fp.platform, state};

    // A screen of w x h showing picture, the cursor in its middle, and the built-in pictures.
    AppOnFakes(std::int32_t w, std::int32_t h,
               const std::function<gfx::Pixel(std::int32_t, std::int32_t)>& picture) {
        fp.screen.SetScreenSize(w, h);
        fp.screen.FillScreen(picture);
        fp.screen.cursor = ScreenPoint{w / 2, h / 2};
        fp.images.AddBuiltinPictures();
        app.hWnd = kFakeMainWindow;
    }
    void Keys(std::initializer_list<std::uint8_t> codes) {
        for (std::uint8_t code : codes) app.OnRemoteKey(code);
    }
    void MoveTo(std::int32_t x, std::int32_t y) {
        fp.screen.cursor = ScreenPoint{x, y};
        app.OnMouseMove(x, y);
    }
    gfx::Pixel Window(std::int32_t x, std::int32_t y) { return fp.screen.WindowAt(x, y); }
};
