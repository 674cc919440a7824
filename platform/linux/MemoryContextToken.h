#pragma once
// The drawing context on Linux: nothing is drawn through it, so it is only a token the core hands back
// with its surfaces, remembering the window it was made for. Null when memory runs out.

#include <new>

#include "platform/Types.h"

namespace memory_context_token {

struct Token {
    WindowHandle hWnd = nullptr;
};

inline DrawContextHandle New(WindowHandle hWnd) {
    auto* p = new (std::nothrow) Token;
    if (p == nullptr) return nullptr;
    p->hWnd = hWnd;
    return reinterpret_cast<DrawContextHandle>(p);
}

inline void Delete(DrawContextHandle hDC) { delete reinterpret_cast<Token*>(hDC); }

}  // namespace memory_context_token
