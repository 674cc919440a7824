#pragma once
// The seat's pointer as the overlay needs it: which of the connection's surfaces it is over, where on it
// (logical units), the serial its cursor must be set with, and its buttons. The seat may lose its pointer
// and gain a new one; Follow takes each new one.

#include <cstdint>
#include <functional>

struct wl_pointer;
struct wl_surface;

class CWaylandPointerInput {
public:
    struct Handlers {
        std::function<void(wl_surface* pSurface, double x, double y)> onEnter;
        std::function<void(wl_surface* pSurface)> onLeave;
        std::function<void(double x, double y)> onMotion;
        std::function<void(std::uint32_t nButton, bool bPressed)> onButton;
    };

    explicit CWaylandPointerInput(Handlers handlers);
    // Its events are ignored from then on.
    ~CWaylandPointerInput();
    CWaylandPointerInput(const CWaylandPointerInput&) = delete;
    CWaylandPointerInput& operator=(const CWaylandPointerInput&) = delete;

    // Listens to pPointer (null: the seat has none). The one before is not touched: the seat's owner
    // may have destroyed it.
    void Follow(wl_pointer* pPointer);
    wl_pointer* Pointer() const { return m_pPointer; }
    // The surface the pointer is over; null when none of ours.
    wl_surface* Focus() const { return m_pFocus; }
    std::uint32_t EnterSerial() const { return m_nEnterSerial; }
    // pSurface is being destroyed: the compositor will not say the pointer left it.
    void ForgetSurface(const wl_surface* pSurface);

private:
    static CWaylandPointerInput* From(void* pData);
    static void OnEnter(void* pData, wl_pointer* pPointer, std::uint32_t nSerial, wl_surface* pSurface,
                        std::int32_t x, std::int32_t y);
    static void OnLeave(void* pData, wl_pointer* pPointer, std::uint32_t nSerial, wl_surface* pSurface);
    static void OnMotion(void* pData, wl_pointer* pPointer, std::uint32_t nTime, std::int32_t x,
                         std::int32_t y);
    static void OnButton(void* pData, wl_pointer* pPointer, std::uint32_t nSerial, std::uint32_t nTime,
                         std::uint32_t nButton, std::uint32_t nState);

    Handlers m_handlers;
    wl_pointer* m_pPointer = nullptr;
    wl_surface* m_pFocus = nullptr;
    std::uint32_t m_nEnterSerial = 0;
};
