/*
 * Listens to one wl_pointer for the overlay: it tracks the surface the pointer is over and the
 * serial of its enter, and passes enter, leave, motion and button to the handlers. The listener's
 * user data is this object; the destructor sets it to null, so later events find no object and
 * stop. Motion and buttons are forwarded only while the pointer is over a surface, and axis and
 * frame events are dropped.
 */
#include "platform/linux/wayland/WaylandPointerInput.h"

#include <wayland-client.h>

#include <utility>

namespace {

// Scrolling and the grouping of events into frames say nothing the overlay uses.
void IgnoreAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void IgnoreFrame(void*, wl_pointer*) {}
void IgnoreAxisSource(void*, wl_pointer*, std::uint32_t) {}
void IgnoreAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
// The last two listener slots share this signature and this one no-op.
void IgnoreAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

}  // namespace

CWaylandPointerInput::CWaylandPointerInput(Handlers handlers) : m_handlers(std::move(handlers)) {}

CWaylandPointerInput::~CWaylandPointerInput() {
    // Events already on the way then find null user data and are dropped.
    if (m_pPointer != nullptr) wl_pointer_set_user_data(m_pPointer, nullptr);
}

void CWaylandPointerInput::Follow(wl_pointer* pPointer) {
    // The same pointer again is skipped, so it is listened to once.
    if (pPointer == m_pPointer) return;
    m_pPointer = pPointer;
    // The new pointer has not entered any surface yet.
    m_pFocus = nullptr;
    if (pPointer == nullptr) return;
    // The handlers sit in the order of wl_pointer_listener's fields; the user data reaches them
    // through From.
    static const wl_pointer_listener kListener = {
        OnEnter,     OnLeave,          OnMotion,       OnButton,           IgnoreAxis,
        IgnoreFrame, IgnoreAxisSource, IgnoreAxisStop, IgnoreAxisDiscrete, IgnoreAxisDiscrete};
    wl_pointer_add_listener(pPointer, &kListener, this);
}

void CWaylandPointerInput::ForgetSurface(const wl_surface* pSurface) {
    if (pSurface != nullptr && m_pFocus == pSurface) m_pFocus = nullptr;
}

CWaylandPointerInput* CWaylandPointerInput::From(void* pData) {
    return static_cast<CWaylandPointerInput*>(pData);
}

void CWaylandPointerInput::OnEnter(void* pData, wl_pointer*, std::uint32_t nSerial, wl_surface* pSurface,
                                   std::int32_t x, std::int32_t y) {
    CWaylandPointerInput* self = From(pData);
    // Null for a surface destroyed on our side while the event was under way.
    if (self == nullptr || pSurface == nullptr) return;
    self->m_pFocus = pSurface;
    self->m_nEnterSerial = nSerial;
    if (self->m_handlers.onEnter)
        self->m_handlers.onEnter(pSurface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void CWaylandPointerInput::OnLeave(void* pData, wl_pointer*, std::uint32_t, wl_surface* pSurface) {
    CWaylandPointerInput* self = From(pData);
    if (self == nullptr) return;
    wl_surface* pLeft = self->m_pFocus;
    self->m_pFocus = nullptr;
    // Focus is cleared on every leave, but the handler hears only of a leave from the surface it
    // had tracked, not one already forgotten.
    if (pSurface != nullptr && pSurface == pLeft && self->m_handlers.onLeave)
        self->m_handlers.onLeave(pSurface);
}

void CWaylandPointerInput::OnMotion(void* pData, wl_pointer*, std::uint32_t, std::int32_t x, std::int32_t y) {
    CWaylandPointerInput* self = From(pData);
    if (self == nullptr || self->m_pFocus == nullptr || !self->m_handlers.onMotion) return;
    self->m_handlers.onMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void CWaylandPointerInput::OnButton(void* pData, wl_pointer*, std::uint32_t, std::uint32_t,
                                    std::uint32_t nButton, std::uint32_t nState) {
    CWaylandPointerInput* self = From(pData);
    if (self == nullptr || self->m_pFocus == nullptr || !self->m_handlers.onButton) return;
    // Button serial and time are not used; any state but pressed counts as released.
    self->m_handlers.onButton(nButton, nState == WL_POINTER_BUTTON_STATE_PRESSED);
}
