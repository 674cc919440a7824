#include "platform/linux/QtDialogs.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/LinuxFont.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/TypingLimitValidator.h"
#include "resources/ResourceInventory.h"

// --- Running a dialog without blocking ---

namespace {

// A local event loop that ends once its window is hidden by the program or destroyed. A window the user
// minimises is hidden by the window system only, and stays open.
class CWindowLoop : public QObject {
public:
    explicit CWindowLoop(QWidget& window) {
        window.installEventFilter(this);
        QObject::connect(&window, &QObject::destroyed, &m_loop, &QEventLoop::quit);
    }

    void Exec() { m_loop.exec(); }

protected:
    bool eventFilter(QObject* /*pWatched*/, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Hide && !pEvent->spontaneous()) m_loop.quit();
        return false;
    }

private:
    QEventLoop m_loop;
};

}  // namespace

void RunWithoutBlocking(QDialog& dialog) {
    dialog.setWindowModality(Qt::NonModal);
    CWindowLoop loop(dialog);
    dialog.show();
    if (dialog.isVisible()) loop.Exec();
}

// --- The dialog host ---

namespace {

constexpr std::intptr_t kEndedWithoutResult = 0;
constexpr std::uint16_t kButtonClicked = 0;  // BN_CLICKED
constexpr std::size_t kMaxTextBytes = 259;   // what GetText gives, its terminating zero not counted

WParam CommandParam(int nId, int nCode) {
    return static_cast<WParam>((static_cast<std::uint32_t>(nCode) << 16) | static_cast<std::uint16_t>(nId));
}

// The dialogs open now, so a handle from anywhere can be checked before it is used.
std::set<QWidget*>& OpenDialogs() {
    static std::set<QWidget*> dialogs;
    return dialogs;
}

// Dialog units: a quarter of the font's average character width across, an eighth of its height down.
// The average width is taken over the Latin letters, rounded, as the dialogs were laid out with.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const int nLetters =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        m_cxChar = (nLetters / 26 + 1) / 2;
        m_cyChar = metrics.height();
    }

    int X(int nUnits) const { return ScaleRounded(nUnits, m_cxChar, 4); }
    int Y(int nUnits) const { return ScaleRounded(nUnits, m_cyChar, 8); }
    QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }

private:
    static int ScaleRounded(int nValue, int nNumerator, int nDenominator) {
        const long long n = static_cast<long long>(nValue) * nNumerator;
        return static_cast<int>((n >= 0 ? n + nDenominator / 2 : n - nDenominator / 2) / nDenominator);
    }

    int m_cxChar = 0;
    int m_cyChar = 0;
};

// The dialog window. Escape and the close box do not close it: they ask the procedure, which ends the
// dialog when it wants to.
class CTemplateDialog : public QDialog {
public:
    CTemplateDialog(QWidget* pOwner, std::function<void()> onCancel)
        : QDialog(pOwner,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          m_onCancel(std::move(onCancel)) {}

    void reject() override { m_onCancel(); }

protected:
    void showEvent(QShowEvent* pEvent) override {
        QDialog::showEvent(pEvent);
        // The program has no window of its own on the desktop: its dialog comes to the front.
        raise();
        activateWindow();
    }

private:
    std::function<void()> m_onCancel;
};

struct DialogWidgets {
    QComboBox* pCombo = nullptr;
    int nComboId = 0;
    QLineEdit* pEdit = nullptr;
    CTypingLimitValidator* pLimit = nullptr;
    std::vector<std::pair<int, QPushButton*>> buttons;
};

// Draws as the application's style does, but drops a combo box's list down under the box as a list. Styles
// that drop it as a menu over the box (Fusion among them) show every item at once, whatever the row limit,
// in a window as wide as the widest item.
class CDropDownListStyle : public QProxyStyle {
public:
    explicit CDropDownListStyle(QObject* pParent)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
        setParent(pParent);
    }

    int styleHint(StyleHint hint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, pOption, pWidget, pReturn);
    }
};

// A drop-down list is as high as its closed box; the template's height is that of the box with its
// list dropped down, which decides how many items the list shows at once.
QComboBox* MakeDropDownList(QWidget& parent, const QRect& rcDropped) {
    auto* pCombo = new QComboBox(&parent);
    pCombo->setStyle(new CDropDownListStyle(pCombo));
    const int nClosed = pCombo->sizeHint().height();
    pCombo->setGeometry(rcDropped.x(), rcDropped.y(), rcDropped.width(), nClosed);
    const int nItem = std::max(1, QFontMetrics(pCombo->font()).height());
    pCombo->setMaxVisibleItems(std::max(1, (rcDropped.height() - nClosed) / nItem));
    return pCombo;
}

// The group box only frames: it is made last by the template, and clicks pass through it to the
// controls it frames.
QGroupBox* MakeGroupBox(QWidget& parent, const QRect& rc, const QString& title) {
    auto* pGroup = new QGroupBox(title, &parent);
    pGroup->setGeometry(rc);
    pGroup->setAttribute(Qt::WA_TransparentForMouseEvents);
    pGroup->setFocusPolicy(Qt::NoFocus);
    pGroup->lower();
    return pGroup;
}

QWidget* MakeControl(QDialog& dialog, const DialogControlResource& control, const CDialogUnits& units,
                     DialogWidgets& widgets) {
    const QRect rc = units.Rect(control.x, control.y, control.cx, control.cy);
    const QString text = QString::fromUtf8(control.pszText != nullptr ? control.pszText : "");
    switch (control.kind) {
        case ControlKind::DefPushButton:
        case ControlKind::PushButton: {
            auto* pButton = new QPushButton(text, &dialog);
            pButton->setGeometry(rc);
            pButton->setDefault(control.kind == ControlKind::DefPushButton);
            widgets.buttons.emplace_back(control.nId, pButton);
            return pButton;
        }
        case ControlKind::Edit: {
            auto* pEdit = new QLineEdit(text, &dialog);
            pEdit->setGeometry(rc);
            if (widgets.pEdit == nullptr) {
                widgets.pEdit = pEdit;
                widgets.pLimit = new CTypingLimitValidator(*pEdit, 0);
            }
            return pEdit;
        }
        case ControlKind::DropDownList: {
            QComboBox* pCombo = MakeDropDownList(dialog, rc);
            if (widgets.pCombo == nullptr) {
                widgets.pCombo = pCombo;
                widgets.nComboId = control.nId;
            }
            return pCombo;
        }
        case ControlKind::GroupBox:
            return MakeGroupBox(dialog, rc, text);
    }
    return nullptr;
}

// Builds the template's controls in template order, which is also their tab order.
DialogWidgets BuildDialog(const DialogResource& resource, QDialog& dialog) {
    QFont font(QString::fromUtf8(resource.pszFontFace));
    font.setPointSize(resource.nFontPoints);
    dialog.setFont(font);
    dialog.setWindowTitle(QString::fromUtf8(resource.pszTitle));
    const CDialogUnits units(font);
    dialog.setFixedSize(units.X(resource.cx), units.Y(resource.cy));

    DialogWidgets widgets;
    QWidget* pPrevious = nullptr;
    for (const DialogControlResource& control : resource.controls) {
        QWidget* pControl = MakeControl(dialog, control, units, widgets);
        if (pControl == nullptr) continue;
        if (control.pszName != nullptr) pControl->setObjectName(QString::fromUtf8(control.pszName));
        if (pControl->focusPolicy() == Qt::NoFocus) continue;
        if (pPrevious != nullptr) QWidget::setTabOrder(pPrevious, pControl);
        pPrevious = pControl;
    }
    return widgets;
}

// Centred on the work area of the owner's screen, or of the primary screen without an owner.
void CentreDialog(QDialog& dialog, const QWidget* pOwner) {
    const QScreen* pScreen = pOwner != nullptr ? pOwner->screen() : QGuiApplication::primaryScreen();
    if (pScreen == nullptr) return;
    QRect rc(QPoint(0, 0), dialog.size());
    rc.moveCenter(pScreen->availableGeometry().center());
    dialog.move(rc.topLeft());
}

// The controls of one open dialog, as the procedure works them.
class CQtDialogControls : public IDialogControls {
public:
    CQtDialogControls(QDialog& dialog, const DialogWidgets& widgets) : m_dialog(dialog), m_widgets(widgets) {}

    bool Ended() const { return m_bEnded; }
    std::intptr_t Result() const { return m_nResult; }
    // True while the procedure itself changes the combo box, whose changes then are no user's.
    bool ChangingCombo() const { return m_nComboChanges > 0; }

    WindowHandle DialogWindow() const override {
        return reinterpret_cast<WindowHandle>(static_cast<QWidget*>(&m_dialog));
    }

    void AddString(const char* pszText) override { InsertString(-1, pszText); }

    // -1 adds at the end; any other index past the end adds nothing. An item added to a list with
    // nothing selected leaves it so (the combo box would select its first item by itself).
    void InsertString(int nIndex, const char* pszText) override {
        if (m_widgets.pCombo == nullptr) return;
        const int nCount = m_widgets.pCombo->count();
        if (nIndex == -1) nIndex = nCount;
        if (nIndex < 0 || nIndex > nCount) return;
        const ComboChange change(*this);
        const bool bNoneSelected = m_widgets.pCombo->currentIndex() == -1;
        m_widgets.pCombo->insertItem(nIndex, QString::fromUtf8(pszText));
        if (bNoneSelected) m_widgets.pCombo->setCurrentIndex(-1);
    }

    // Deleting the selected item leaves nothing selected (the combo box would select a neighbour).
    void DeleteString(int nIndex) override {
        if (!ValidItem(nIndex)) return;
        const ComboChange change(*this);
        const bool bSelected = m_widgets.pCombo->currentIndex() == nIndex;
        m_widgets.pCombo->removeItem(nIndex);
        if (bSelected) m_widgets.pCombo->setCurrentIndex(-1);
    }

    int GetCurSel() const override {
        return m_widgets.pCombo != nullptr ? m_widgets.pCombo->currentIndex() : -1;
    }

    // An index that is no item clears the selection.
    void SetCurSel(int nIndex) override {
        if (m_widgets.pCombo == nullptr) return;
        const ComboChange change(*this);
        m_widgets.pCombo->setCurrentIndex(ValidItem(nIndex) ? nIndex : -1);
    }

    std::string GetItemText(int nIndex) const override {
        if (!ValidItem(nIndex)) return std::string();
        return m_widgets.pCombo->itemText(nIndex).toStdString();
    }

    void SetText(const char* pszText) override {
        if (m_widgets.pLimit != nullptr) m_widgets.pLimit->Accept(QString::fromUtf8(pszText));
    }

    // At most 259 bytes, cut before a character that does not fit whole.
    std::string GetText() const override {
        if (m_widgets.pEdit == nullptr) return std::string();
        const QByteArray bytes = m_widgets.pEdit->text().toUtf8();
        qsizetype n = std::min<qsizetype>(bytes.size(), kMaxTextBytes);
        while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0u) == 0x80u) --n;
        return std::string(bytes.constData(), static_cast<std::size_t>(n));
    }

    void LimitText(int nChars) override {
        if (m_widgets.pLimit != nullptr) m_widgets.pLimit->SetLimit(nChars);
    }

    void EndDialog(std::intptr_t nResult) override {
        m_nResult = nResult;
        m_bEnded = true;
        m_dialog.done(0);
    }

    // The chooser blocks its dialog alone, as a window the dialog owns; it may go with the dialog while
    // it is open, which then answers as a cancel.
    bool ChooseFont(LogFont& lf) override {
        const QPointer<QFontDialog> pChooser = new QFontDialog(&m_dialog);
        pChooser->setWindowModality(Qt::WindowModal);
        pChooser->setCurrentFont(ChooserFontFromLogFont(lf));
        const QFont shown = pChooser->currentFont();
        const bool bConfirmed = pChooser->exec() == QDialog::Accepted;
        if (pChooser.isNull()) return false;
        const QFont chosen = pChooser->selectedFont();
        delete pChooser.data();
        if (!bConfirmed) return false;
        lf = LogFontAfterChooser(lf, shown, chosen);
        return true;
    }

    // Named by the face Qt draws with rather than the one the template asks for, which may be an alias.
    LogFont CurrentFont() const override {
        QFont font = m_dialog.font();
        font.setFamily(QFontInfo(font).family());
        return LogFontFromQFont(font, DefaultLogFont());
    }

private:
    class ComboChange {
    public:
        explicit ComboChange(CQtDialogControls& controls) : m_controls(controls) {
            ++m_controls.m_nComboChanges;
        }
        ~ComboChange() { --m_controls.m_nComboChanges; }
        ComboChange(const ComboChange&) = delete;
        ComboChange& operator=(const ComboChange&) = delete;

    private:
        CQtDialogControls& m_controls;
    };

    bool ValidItem(int nIndex) const {
        return m_widgets.pCombo != nullptr && nIndex >= 0 && nIndex < m_widgets.pCombo->count();
    }

    QDialog& m_dialog;
    const DialogWidgets& m_widgets;
    int m_nComboChanges = 0;
    bool m_bEnded = false;
    std::intptr_t m_nResult = kEndedWithoutResult;
};

// Keeps a dialog's handle known while the dialog is open.
class OpenDialogEntry {
public:
    explicit OpenDialogEntry(QWidget* pDialog) : m_pDialog(pDialog) { OpenDialogs().insert(pDialog); }
    ~OpenDialogEntry() { OpenDialogs().erase(m_pDialog); }
    OpenDialogEntry(const OpenDialogEntry&) = delete;
    OpenDialogEntry& operator=(const OpenDialogEntry&) = delete;

private:
    QWidget* m_pDialog;
};

void ConnectNotifications(const DialogWidgets& widgets, CQtDialogControls& controls, IDialogProcedure& proc) {
    for (const auto& [nId, pButton] : widgets.buttons) {
        QObject::connect(pButton, &QPushButton::clicked, pButton, [&controls, &proc, nId = nId] {
            proc.DialogProc(controls, WM_COMMAND, CommandParam(nId, kButtonClicked), 0);
        });
    }
    if (widgets.pCombo != nullptr) {
        QObject::connect(widgets.pCombo, &QComboBox::currentIndexChanged, widgets.pCombo,
                         [&controls, &proc, nId = widgets.nComboId] {
                             if (controls.ChangingCombo()) return;
                             proc.DialogProc(controls, WM_COMMAND, CommandParam(nId, CBN_SELCHANGE), 0);
                         });
    }
}

}  // namespace

std::intptr_t CQtDialogService::RunModalDialog(ModuleHandle /*hInstance*/, int nTemplateId,
                                               WindowHandle hOwner, IDialogProcedure& proc) {
    const DialogResource* pResource = FindDialogResource(nTemplateId);
    if (pResource == nullptr) return -1;

    QWidget* pOwner = CMainWidget::FromHandle(hOwner);
    CQtDialogControls* pControls = nullptr;
    // The dialog is the owner's child, so it may go with its owner while it runs; the guard tells.
    QPointer<QDialog> pDialog = new CTemplateDialog(pOwner, [&pControls, &proc] {
        if (pControls != nullptr)
            proc.DialogProc(*pControls, WM_COMMAND, CommandParam(IDCANCEL, kButtonClicked), 0);
    });
    const DialogWidgets widgets = BuildDialog(*pResource, *pDialog);
    CQtDialogControls controls(*pDialog, widgets);
    pControls = &controls;
    const OpenDialogEntry entry(pDialog);
    CentreDialog(*pDialog, pOwner);

    proc.DialogProc(controls, WM_INITDIALOG, 0, 0);
    ConnectNotifications(widgets, controls, proc);
    // A procedure may end the dialog before it is shown.
    if (!controls.Ended()) RunWithoutBlocking(*pDialog);
    delete pDialog.data();
    return controls.Result();
}

QWidget* CQtDialogService::OpenDialogWidget(WindowHandle hDialog) {
    auto* p = reinterpret_cast<QWidget*>(hDialog);
    return OpenDialogs().count(p) != 0 ? p : nullptr;
}
