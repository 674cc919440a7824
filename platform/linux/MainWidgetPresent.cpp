/*
 * Links the core's handles to the main widgets. A presented rectangle is clipped to the surface
 * before the widget gets it. The cursor counter blanks or restores every main window's cursor only
 * when it crosses zero.
 */
#include "platform/linux/MainWidgetPresent.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

#include "gfx/Raster.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/MainWidget.h"

void PresentOnMainWidget(WindowHandle hWnd, SurfaceHandle hSurface, const EffectRect& rect) {
    LinuxSurface* p = FromSurfaceHandle(hSurface);
    CMainWidget* pWidget = CMainWidget::FromHandle(hWnd);
    if (p == nullptr || pWidget == nullptr) return;
    const EffectRect rc = gfx::ClipRect(rect, p->nWidth, p->nHeight);
    if (rc.IsEmpty()) return;
    pWidget->Present(p, QRect(rc.left, rc.top, rc.width, rc.height));
}

int StepMainWidgetCursor(int& nCounter, bool bShow) {
    const bool bWasShown = nCounter >= 0;
    nCounter += bShow ? 1 : -1;
    const bool bShown = nCounter >= 0;
    // From 0 a hide gives -1 and blanks the cursors; another hide gives -2 and changes nothing.
    // Widgets are touched only when a QApplication runs.
    if (bShown != bWasShown && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (auto* pMain = qobject_cast<CMainWidget*>(pWidget)) pMain->SetCursorBlank(!bShown);
        }
    }
    return nCounter;
}
