#include <new>

#include "overlay/Overlay.h"
#include "overlay/effects/HighlightBand.h"
#include "overlay/effects/Magnifier.h"
#include "overlay/effects/PenTool.h"
#include "overlay/effects/ScreenShade.h"
#include "overlay/effects/SnapshotLoad.h"
#include "overlay/effects/SnapshotSave.h"
#include "overlay/effects/TextStamp.h"
#include "overlay/effects/ZoomView.h"

// One case per effect type. A type without a class cannot be created, and neither can an object the
// memory runs out for: the host then reports the selection as failed and the caller closes the overlay.
CEffect* CreateEffectObject(int nType, const EffectContext& ctx) {
    switch (nType) {
        case EFFECT_HIGHLIGHT_BAND:
            return new (std::nothrow) CHighlightBand(ctx);
        case EFFECT_SCREEN_SHADE:
            return new (std::nothrow) CScreenShade(ctx);
        case EFFECT_MAGNIFIER:
            return new (std::nothrow) CMagnifier(ctx);
        case EFFECT_ZOOM_VIEW:
            return new (std::nothrow) CZoomView(ctx);
        case EFFECT_SNAPSHOT_SAVE:
            return new (std::nothrow) CSnapshotSave(ctx);
        case EFFECT_SNAPSHOT_LOAD:
            return new (std::nothrow) CSnapshotLoad(ctx);
        case EFFECT_PEN:
            return new (std::nothrow) CPenTool(ctx);
        case EFFECT_TEXT_STAMP:
            return new (std::nothrow) CTextStamp(ctx);
        default:
            return nullptr;
    }
}
