/*
 * Drives the overlay window over layer surfaces, with State owning every layer: the overlay's own,
 * one probe per output while ChooseOutput waits, and closed ones kept until a later call can
 * destroy them. The pointer and keyboard wrappers call State's handlers, which track the pointer
 * in device pixels of the output it is over and, while the overlay shows, pass window messages to
 * the sink. ChooseOutput puts up probes, waits for the pointer to enter one, keeps that probe as
 * the overlay's layer and destroys the rest. Show then shows that layer, or makes one, with the
 * last surface presented. Hide and the destructor destroy every layer.
 */
#include "platform/linux/wayland/WaylandOverlaySurface.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/wayland/WaylandCursor.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandOverlayGeometry.h"
#include "platform/linux/wayland/WaylandOverlayKeyboard.h"
#include "platform/linux/wayland/WaylandOverlayLayer.h"
#include "platform/linux/wayland/WaylandPointerInput.h"

struct CWaylandOverlaySurface::State {
    explicit State(CWaylandDisplay& d);
    ~State();

    CWaylandOverlayLayer* LayerOf(const wl_surface* pSurface) const;
    std::unique_ptr<CWaylandOverlayLayer> NewLayer(const WaylandOutput& output);
    void DestroyLayer(std::unique_ptr<CWaylandOverlayLayer>& pLayer);
    bool HideAll();
    void PutProbes();
    WaylandOutputChoice ChoiceMade();
    void KeepProbeOf(const WaylandOutput* pOutput);
    WaylandOutputChoice ShownChoice() const;
    const WaylandOutput* FallbackOutput() const;
    void OnLayerClosed(const CWaylandOverlayLayer* pClosed);
    void OnPointerEnter(wl_surface* pSurface, double x, double y);
    void OnPointerMotion(double x, double y);
    void OnPointerButton(std::uint32_t nButton, bool bPressed);
    void OnKeyboardEnter(const wl_surface* pSurface);
    void OnKeyboardLeave(const wl_surface* pSurface);
    void OnKeyboardCommand(WParam nCommand) const;
    void TrackPointer(const CWaylandOverlayLayer& layer, double x, double y);
    void FollowSeat();
    void Send(MsgId uMsg, WParam wParam, LParam lParam) const;

    CWaylandDisplay& display;
    MessageSink sink;
    // The overlay's own: the one ChooseOutput chose, or the one Show made.
    std::unique_ptr<CWaylandOverlayLayer> pLayer;
    // Taken away by the compositor, waiting to be destroyed outside its event.
    std::vector<std::unique_ptr<CWaylandOverlayLayer>> closedLayers;
    // Every output's while ChooseOutput waits for the pointer, and the one it entered first.
    std::vector<std::unique_ptr<CWaylandOverlayLayer>> probes;
    // The first probe the pointer entered during ChooseOutput; never the overlay's own layer, and
    // cleared whenever that probe is destroyed.
    const CWaylandOverlayLayer* pEntered = nullptr;
    // The output ChoiceMade last settled on, used by FallbackOutput; bChosenBefore tells whether
    // there is one at all.
    std::uint32_t nChosenGlobal = 0;
    bool bChosenBefore = false;
    // Set by Place; only its top-left corner is used, and only by Show when no ChooseOutput left a
    // layer.
    QRect place;
    bool bPlaced = false;
    // The last surface presented, shown or not; Show hands it to the layer and SizePixels takes
    // its size.
    const LinuxSurface* pPresented = nullptr;
    bool bShown = false;
    bool bKeyboard = false;
    bool bBlank = false;
    // Device pixels from the top-left corner of the output whose layer the pointer last entered or
    // moved over.
    ScreenPoint ptPointer;
    CWaylandCursor cursor;
    CWaylandPointerInput pointer;
    CWaylandOverlayKeyboard keyboard;
    // The display keeps its followers for as long as it lives: they reach this state through this.
    std::shared_ptr<State*> pSelf;
};

// The handlers capture this, so State must stay where it is; it lives behind the unique_ptr m_p.
// The pointer gets no leave handler.
CWaylandOverlaySurface::State::State(CWaylandDisplay& d)
    : display(d),
      cursor(d),
      pointer({[this](wl_surface* p, double x, double y) { OnPointerEnter(p, x, y); }, nullptr,
               [this](double x, double y) { OnPointerMotion(x, y); },
               [this](std::uint32_t nButton, bool bPressed) { OnPointerButton(nButton, bPressed); }}),
      keyboard({[this](wl_surface* p) { OnKeyboardEnter(p); }, [this](wl_surface* p) { OnKeyboardLeave(p); },
                [this](WParam nCommand) { OnKeyboardCommand(nCommand); }}),
      pSelf(std::make_shared<State*>(this)) {
    cursor.Prepare();
    FollowSeat();
    // The display keeps this follower after State is gone; the weak pointer fails to lock once
    // pSelf is destroyed with State, so the call does nothing then.
    display.FollowSeat([wSelf = std::weak_ptr<State*>(pSelf)] {
        if (const auto p = wSelf.lock()) (*p)->FollowSeat();
    });
}

CWaylandOverlaySurface::State::~State() {
    // HideAll destroys the overlay's layer and the probes; the closed layers are kept apart and
    // need their own clear.
    HideAll();
    closedLayers.clear();
}

void CWaylandOverlaySurface::State::FollowSeat() {
    pointer.Follow(display.Pointer());
    keyboard.Follow(display.Keyboard());
}

// Closed layers are not searched, so pointer events on them come to nothing.
CWaylandOverlayLayer* CWaylandOverlaySurface::State::LayerOf(const wl_surface* pSurface) const {
    if (pSurface == nullptr) return nullptr;
    if (pLayer && pLayer->Surface() == pSurface) return pLayer.get();
    for (const auto& p : probes)
        if (p->Surface() == pSurface) return p.get();
    return nullptr;
}

std::unique_ptr<CWaylandOverlayLayer> CWaylandOverlaySurface::State::NewLayer(const WaylandOutput& output) {
    auto p = std::make_unique<CWaylandOverlayLayer>(
        display, output, [this](const CWaylandOverlayLayer& closed) { OnLayerClosed(&closed); });
    // Null when the layer could not be asked for, e.g. no layer shell is offered; callers skip or
    // fail on null.
    if (!p->IsValid()) return nullptr;
    return p;
}

// Clears the pointer's focus and pEntered first, so neither is left pointing at the freed layer; p
// is null afterwards.
void CWaylandOverlaySurface::State::DestroyLayer(std::unique_ptr<CWaylandOverlayLayer>& p) {
    if (!p) return;
    // The compositor says nothing more about a surface that is gone.
    pointer.ForgetSurface(p->Surface());
    if (pEntered == p.get()) pEntered = nullptr;
    p.reset();
}

// Returns whether the overlay was shown before, so callers can report a change; closedLayers is
// left alone.
bool CWaylandOverlaySurface::State::HideAll() {
    const bool bWasShown = bShown;
    bShown = false;
    bKeyboard = false;
    DestroyLayer(pLayer);
    for (auto& p : probes) DestroyLayer(p);
    probes.clear();
    return bWasShown;
}

// Runs inside the compositor's closed event, so nothing closed is destroyed here; it is moved to
// closedLayers instead.
void CWaylandOverlaySurface::State::OnLayerClosed(const CWaylandOverlayLayer* pClosed) {
    if (pLayer.get() == pClosed) {
        // Not destroyed within the compositor's own event about it: libwayland would keep the surface's
        // memory for good. It goes with the next call that changes the overlay.
        pointer.ForgetSurface(pLayer->Surface());
        closedLayers.push_back(std::move(pLayer));
        // The output went: the core learns of it as of any change of the monitors.
        if (HideAll()) Send(WM_DISPLAYCHANGE, 0, 0);
        return;
    }
    const auto it =
        std::find_if(probes.begin(), probes.end(), [pClosed](const auto& p) { return p.get() == pClosed; });
    // Neither the overlay's layer nor a probe: a layer already closed, so nothing is left to do.
    if (it == probes.end()) return;
    pointer.ForgetSurface((*it)->Surface());
    if (pEntered == it->get()) pEntered = nullptr;
    // Once every probe is closed, probes is empty and ChooseOutput's wait ends.
    closedLayers.push_back(std::move(*it));
    probes.erase(it);
}

// The output chosen last time if it still exists, else the first; null when there are no outputs
// at all.
const WaylandOutput* CWaylandOverlaySurface::State::FallbackOutput() const {
    const WaylandOutput* pOutput = bChosenBefore ? FindOutputByGlobal(display, nChosenGlobal) : nullptr;
    if (pOutput == nullptr && !display.Outputs().empty()) pOutput = display.Outputs().front().get();
    return pOutput;
}

void CWaylandOverlaySurface::State::PutProbes() {
    // Called outside any compositor event, so closed layers can go now; HideAll also takes down a
    // shown overlay.
    closedLayers.clear();
    HideAll();
    for (const auto& pOutput : display.Outputs())
        if (auto p = NewLayer(*pOutput)) probes.push_back(std::move(p));
    pEntered = nullptr;
    // Sends the new surfaces at once so the compositor can configure them and the pointer can
    // enter one during the wait.
    display.Flush();
}

WaylandOutputChoice CWaylandOverlaySurface::State::ChoiceMade() {
    WaylandOutputChoice choice;
    // An entered probe whose output has since gone counts as no answer.
    if (pEntered != nullptr) choice.pOutput = FindOutputByGlobal(display, pEntered->OutputGlobal());
    choice.bPointerKnown = choice.pOutput != nullptr;
    if (!choice.bPointerKnown) {
        // Nobody said where the pointer is: the output of last time, at its centre.
        choice.pOutput = FallbackOutput();
        if (choice.pOutput != nullptr) {
            const QSize size = OutputDeviceSize(*choice.pOutput);
            // E.g. a fallback output 2560 by 1440 device pixels gives a pointer at (1280, 720);
            // with no output at all ptPointer stays as it was.
            ptPointer = ScreenPoint{size.width() / 2, size.height() / 2};
        }
    }
    if (choice.pOutput != nullptr) {
        nChosenGlobal = choice.pOutput->nGlobal;
        bChosenBefore = true;
    }
    choice.ptPointer = ptPointer;
    return choice;
}

void CWaylandOverlaySurface::State::KeepProbeOf(const WaylandOutput* pOutput) {
    // The chosen output's surface stays for Show; the others go at once.
    for (auto& p : probes) {
        // pLayer is empty after PutProbes, and taking a probe fills it, so at most one probe, the
        // first one for the output, is kept; a null pOutput destroys every probe.
        if (pOutput != nullptr && !pLayer && p->OutputGlobal() == pOutput->nGlobal) {
            pLayer = std::move(p);
        } else {
            DestroyLayer(p);
        }
    }
    probes.clear();
    pEntered = nullptr;
    display.Flush();
}

// Only called while pLayer exists; off the overlay the point is the last one tracked.
WaylandOutputChoice CWaylandOverlaySurface::State::ShownChoice() const {
    // The shown overlay covers its output; the pointer is known while it is over it.
    WaylandOutputChoice choice;
    choice.pOutput = FindOutputByGlobal(display, pLayer->OutputGlobal());
    choice.ptPointer = ptPointer;
    choice.bPointerKnown = choice.pOutput != nullptr && pointer.Focus() == pLayer->Surface();
    return choice;
}

void CWaylandOverlaySurface::State::TrackPointer(const CWaylandOverlayLayer& layer, double x, double y) {
    // If the layer's output is gone, ptPointer keeps its old value.
    if (const WaylandOutput* pOutput = FindOutputByGlobal(display, layer.OutputGlobal()))
        ptPointer = DevicePointOnOutput(*pOutput, layer.LogicalSize(), x, y);
}

void CWaylandOverlaySurface::State::OnPointerEnter(wl_surface* pSurface, double x, double y) {
    const CWaylandOverlayLayer* pOn = LayerOf(pSurface);
    if (pOn == nullptr) return;
    TrackPointer(*pOn, x, y);
    // Only a probe ends ChooseOutput's wait, and only the first one entered counts.
    if (pEntered == nullptr && pOn != pLayer.get()) pEntered = pOn;
    // The cursor is set on every enter, since it must be set with that enter's serial.
    cursor.Apply(pointer.Pointer(), pointer.EnterSerial(), bBlank);
}

void CWaylandOverlaySurface::State::OnPointerMotion(double x, double y) {
    const CWaylandOverlayLayer* pOn = LayerOf(pointer.Focus());
    if (pOn == nullptr) return;
    TrackPointer(*pOn, x, y);
    // Over a probe the motion only updates ptPointer; messages come only from the shown overlay.
    if (bShown && pOn == pLayer.get()) Send(WM_MOUSEMOVE, 0, PointParam(ptPointer));
}

void CWaylandOverlaySurface::State::OnPointerButton(std::uint32_t nButton, bool bPressed) {
    if (!bShown || !pLayer || pointer.Focus() != pLayer->Surface()) return;
    MsgId uMsg = 0;
    // Left press and release and right press become messages; a right release and every other
    // button are dropped.
    if (nButton == BTN_LEFT) {
        uMsg = bPressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    } else if (nButton == BTN_RIGHT && bPressed) {
        uMsg = WM_RBUTTONDOWN;
    }
    if (uMsg != 0) Send(uMsg, 0, PointParam(ptPointer));
}

void CWaylandOverlaySurface::State::OnKeyboardEnter(const wl_surface* pSurface) {
    // Probes never count: only the overlay's own layer can hold the keyboard.
    if (pLayer && pLayer->Surface() == pSurface) bKeyboard = true;
}

void CWaylandOverlaySurface::State::OnKeyboardLeave(const wl_surface* pSurface) {
    if (!pLayer || pLayer->Surface() != pSurface) return;
    bKeyboard = false;
    // Another program took the keyboard: no window of ours has it now.
    if (bShown) Send(WM_KILLFOCUS, 0, 0);
}

void CWaylandOverlaySurface::State::OnKeyboardCommand(WParam nCommand) const {
    // The accelerators belong to the overlay's window while it shows and has the keyboard.
    if (bShown && bKeyboard) Send(WM_COMMAND, nCommand, 0);
}

// Without a sink the message is dropped.
void CWaylandOverlaySurface::State::Send(MsgId uMsg, WParam wParam, LParam lParam) const {
    if (sink) sink(uMsg, wParam, lParam);
}

CWaylandOverlaySurface::CWaylandOverlaySurface(CWaylandDisplay& display)
    : m_p(std::make_unique<State>(display)) {}

CWaylandOverlaySurface::~CWaylandOverlaySurface() = default;

WaylandOutputChoice CWaylandOverlaySurface::ChooseOutput(int nTimeoutMs) {
    State& s = *m_p;
    // While shown, no probes go up: the overlay already covers an output and answers for itself.
    if (s.bShown && s.pLayer) return s.ShownChoice();
    s.PutProbes();
    // No wait without a pointer or without any probe (no outputs, or no layer shell). Otherwise it
    // ends when a probe is entered, when every probe has closed, or after nTimeoutMs.
    if (s.pointer.Pointer() != nullptr && !s.probes.empty())
        s.display.WaitUntil([&s] { return s.pEntered != nullptr || s.probes.empty(); }, nTimeoutMs);
    const WaylandOutputChoice choice = s.ChoiceMade();
    s.KeepProbeOf(choice.pOutput);
    return choice;
}

ScreenPoint CWaylandOverlaySurface::PointerPos() const { return m_p->ptPointer; }

void CWaylandOverlaySurface::Present(const LinuxSurface* pSurface, const QRect& rect) {
    // Remembered even while hidden, so Show can show it.
    m_p->pPresented = pSurface;
    if (m_p->bShown && m_p->pLayer) m_p->pLayer->Present(pSurface, rect);
}

void CWaylandOverlaySurface::ForgetSurface(const LinuxSurface* pSurface) {
    if (m_p->pPresented == pSurface) m_p->pPresented = nullptr;
    // The layer drops it and does not attach its buffer again.
    if (m_p->pLayer) m_p->pLayer->Forget(pSurface);
}

void CWaylandOverlaySurface::SetCursorBlank(bool bBlank) {
    State& s = *m_p;
    s.bBlank = bBlank;
    // At once where the pointer is over the overlay; elsewhere when it comes.
    if (s.LayerOf(s.pointer.Focus()) != nullptr)
        s.cursor.Apply(s.pointer.Pointer(), s.pointer.EnterSerial(), bBlank);
}

void CWaylandOverlaySurface::SetMessageSink(MessageSink sink) { m_p->sink = std::move(sink); }

void CWaylandOverlaySurface::Place(const QRect& device) {
    m_p->place = device;
    m_p->bPlaced = true;
}

bool CWaylandOverlaySurface::Show() {
    State& s = *m_p;
    // Called outside compositor events, so layers closed earlier are destroyed here. Returns
    // whether the overlay was already shown, as Hide returns whether it was.
    s.closedLayers.clear();
    if (s.bShown) return true;
    // A layer left by ChooseOutput may have lost its output; its scale then falls back to 1.
    const WaylandOutput* pOutput =
        s.pLayer ? FindOutputByGlobal(s.display, s.pLayer->OutputGlobal()) : nullptr;
    if (!s.pLayer) {
        // No ChooseOutput before: the output the overlay was placed on, else the first.
        pOutput = s.bPlaced ? FindOutputAt(s.display, s.place.topLeft()) : nullptr;
        if (pOutput == nullptr && !s.display.Outputs().empty()) pOutput = s.display.Outputs().front().get();
        if (pOutput == nullptr) return false;
        s.pLayer = s.NewLayer(*pOutput);
        if (!s.pLayer) return false;
    }
    // pPresented may be null; the layer shows it when a surface is presented.
    s.pLayer->Show(s.pPresented, pOutput != nullptr ? pOutput->nScale : 1);
    s.bShown = true;
    return false;
}

bool CWaylandOverlaySurface::Hide() {
    m_p->closedLayers.clear();
    return m_p->HideAll();
}

bool CWaylandOverlaySurface::IsShown() const { return m_p->bShown; }

// The keyboard only counts while the overlay shows.
bool CWaylandOverlaySurface::HasKeyboard() const { return m_p->bShown && m_p->bKeyboard; }

QSize CWaylandOverlaySurface::SizePixels() const {
    const State& s = *m_p;
    // Empty while hidden, and also when shown with neither a presented surface nor an output left.
    if (!s.bShown) return QSize();
    if (s.pPresented != nullptr) return QSize(s.pPresented->nWidth, s.pPresented->nHeight);
    // Nothing presented yet: the overlay covers its output.
    const WaylandOutput* pOutput =
        s.pLayer ? FindOutputByGlobal(s.display, s.pLayer->OutputGlobal()) : nullptr;
    return pOutput != nullptr ? OutputDeviceSize(*pOutput) : QSize();
}
