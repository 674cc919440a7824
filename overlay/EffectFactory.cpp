#include "overlay/Overlay.h"

// The effect classes register here, one case per type, as they are written. A type without a class
// cannot be created, so the host reports its selection as failed and the caller closes the overlay.
CEffect* CreateEffectObject(int nType, const EffectContext& ctx) {
    (void)nType;
    (void)ctx;
    return nullptr;
}
