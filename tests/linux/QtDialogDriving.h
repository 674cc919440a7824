#pragma once
// Driving the Qt dialogs of the program on the offscreen platform as a user would: keys and typed text
// sent to a widget, a modal dialog acted on once it is open, and its controls found by name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/DialogService.h"
#include "tests/linux/QtTestApp.h"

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

inline QString Repeat(const char* pszUtf8, int n) { return QString::fromUtf8(pszUtf8).repeated(n); }

// Acts on the modal dialog of type T once it is open, from inside its event loop. Should none open, or
// the one acted on stay open past the deadline, the test fails and the dialog is closed so it ends.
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
            auto* pDialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (pDialog != nullptr && pDialog->isVisible()) {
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
