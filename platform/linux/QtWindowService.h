#pragma once
// The window service on Qt: the one main window (CMainWidget), messages queued to it from any thread
// through Qt's event queue, the string resources, and Qt's event loop as the message loop. The window
// that had the keyboard before the main window showed gets it back when the main window hides, through
// the display backend's focus keeper.

#include <QObject>

#include "platform/WindowService.h"

class CMainWidget;
class IFocusKeeper;
class IOverlayWindow;

class CQtWindowService : public QObject, public IWindowService {
    Q_OBJECT

public:
    explicit CQtWindowService(IFocusKeeper& focus, IOverlayWindow* pOverlay = nullptr);
    ~CQtWindowService() override;
    CQtWindowService(const CQtWindowService&) = delete;
    CQtWindowService& operator=(const CQtWindowService&) = delete;

    bool RegisterWindowClass(const WindowClassDesc& desc) override;
    WindowHandle CreateMainWindow(const MainWindowDesc& desc) override;
    bool ShowMainWindow(WindowHandle hWnd, int nCmdShow) override;
    // x, y, cx and cy are device pixels of the desktop: the window goes onto the screen that holds (x, y)
    // and covers exactly those pixels, whatever factor scales Qt's coordinates there.
    bool PlaceTopmost(WindowHandle hWnd, int x, int y, int cx, int cy) override;
    WindowHandle ActiveWindow() override;
    WindowHandle ActivateWindow(WindowHandle hWnd) override;
    bool BringToForeground(WindowHandle hWnd) override;
    WinRect ClientRect(WindowHandle hWnd) override;
    bool ValidateWholeWindow(WindowHandle hWnd) override;
    bool PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override;
    LResult SendWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override;
    void PostQuit(int nExitCode) override;
    int LoadStringResource(ModuleHandle hInstance, int nId, char* pszBuffer, int nBufferSize) override;
    AccelHandle LoadAcceleratorTable(ModuleHandle hInstance, int nId) override;
    int RunMessageLoop(AccelHandle hAccel) override;

    // The main window, once created; null before.
    CMainWidget* MainWidget() const { return m_pMain; }

protected:
    // Queued messages arrive here on the window thread and go to their window if it still exists.
    bool event(QEvent* pEvent) override;

private:
    IFocusKeeper& m_focus;
    IOverlayWindow* m_pOverlay;
    IWindowProcedure* m_pProc = nullptr;
    CMainWidget* m_pMain = nullptr;
};
