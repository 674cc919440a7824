#pragma once
// Driving the Qt dialogs of the program on the offscreen platform as a user would: keys and typed text
// sent to a widget, input that comes the way the window system delivers it, a dialog acted on once it is
// open, and its controls found by name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/DialogService.h"
#include "tests/linux/QtTestApp.h"

// Qt's entries for input from the window system, the ones QtTest's own helpers use.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int nKey, Qt::KeyboardModifiers mods,
                                    const QString& text, bool bAutoRepeat, ushort nCount);

namespace qtdlg {

inline constexpr int kDeadlineMs = 5000;

// --- Driving widgets ---

inline void SendKey(QWidget& widget, int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, nKey, modifiers, text);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, modifiers, text);
    QCoreApplication::sendEvent(&widget, &release);
}

// Types text one character at a time, as a keyboard or an input method delivers it.
inline void Type(QWidget& widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        SendKey(widget, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        i += n - 1;
    }
}

// A left click and a key press as the window system delivers them: they meet modality as a user's input
// does (a window that a modal one blocks gets nothing), which an event sent straight to a widget never
// does. The widget's window must be shown.
inline void ClickAsUser(QWidget& widget, const QPoint& at) {
    // Each click later than the last by more than a double click takes, so no two make a double click.
    static int s_nTimestamp = 0;
    QWidget* pWindow = widget.window();
    const QPointF local = widget.mapTo(pWindow, at);
    const QPointF global = widget.mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        s_nTimestamp += 10000;
        const Qt::MouseButtons state = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(pWindow->windowHandle(), local, global, state, Qt::LeftButton, type,
                            Qt::NoModifier, s_nTimestamp);
    }
}

inline void PressKeyAsUser(QWidget& widget, int nKey) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        qt_handleKeyEvent(widget.window()->windowHandle(), type, nKey, Qt::NoModifier, QString(), false, 1);
}

inline QString Repeat(const char* pszUtf8, int n) { return QString::fromUtf8(pszUtf8).repeated(n); }

// The open window of type T: the modal one if it is a T, else any shown top-level T.
template <typename T>
T* OpenWindow() {
    auto* pModal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (pModal != nullptr && pModal->isVisible()) return pModal;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        auto* p = qobject_cast<T*>(pWidget);
        if (p != nullptr && p->isVisible()) return p;
    }
    return nullptr;
}

// Acts on the dialog of type T once it is open, from inside its event loop. Should none open, or the
// one acted on stay open past the deadline, the test fails and the dialog is closed so it ends.
template <typename T>
class WhenOpen {
public:
    explicit WhenOpen(std::function<void(T&)> act) : m_act(std::move(act)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_clock.start();
        m_timer.start();
    }
    bool Acted() const { return m_bActed; }

private:
    void Poll() {
        if (!m_bActed) {
            T* pDialog = OpenWindow<T>();
            if (pDialog != nullptr) {
                m_bActed = true;
                m_pDialog = pDialog;
                m_act(*pDialog);
            } else if (m_clock.hasExpired(kDeadlineMs)) {
                m_timer.stop();
            }
            return;
        }
        if (m_pDialog.isNull() || !m_pDialog->isVisible()) {
            m_timer.stop();
        } else if (m_clock.hasExpired(kDeadlineMs)) {
            ADD_FAILURE() << "the dialog stayed open";
            m_timer.stop();
            static_cast<QDialog*>(m_pDialog.data())->done(0);
        }
    }

    std::function<void(T&)> m_act;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_bActed = false;
    QPointer<T> m_pDialog;
};

// A control of the dialog by its name; a dialog without it cannot be driven any further.
template <typename W>
W& Control(QDialog& dialog, const char* pszName) {
    W* pWidget = dialog.findChild<W*>(QString::fromLatin1(pszName));
    if (pWidget == nullptr) {
        std::fprintf(stderr, "the dialog has no control %s\n", pszName);
        std::abort();
    }
    return *pWidget;
}

inline QDialog& DialogOf(const IDialogControls& controls) {
    return *static_cast<QDialog*>(reinterpret_cast<QWidget*>(controls.DialogWindow()));
}

// The Qt application the dialogs need, made before the fixture's members.
struct QtApp {
    QtApp() { QtTestApp(); }
};

}  // namespace qtdlg
