/*
 * Maps a language id to Qt's own translation file and installs that translation on the running
 * application.
 */
#include "platform/linux/QtTranslations.h"

#include <QCoreApplication>

namespace {

constexpr std::uint16_t kLangChineseSimplified = 2052;
constexpr std::uint16_t kLangChineseTraditional = 1028;

}  // namespace

QString QtTranslationName(std::uint16_t wLangId) {
    switch (wLangId) {
        case kLangChineseSimplified:
            return QStringLiteral("qtbase_zh_CN");
        case kLangChineseTraditional:
            return QStringLiteral("qtbase_zh_TW");
        default:
            return QString();
    }
}

QTranslator* InstallQtTranslations(std::uint16_t wLangId, const QString& dir) {
    QCoreApplication* pApp = QCoreApplication::instance();
    const QString name = QtTranslationName(wLangId);
    if (pApp == nullptr || name.isEmpty()) return nullptr;
    // Parented to the application, which then owns and frees it.
    auto* pTranslator = new QTranslator(pApp);
    // A failed load or install deletes the translator at once, so one that is not installed is
    // never left as the application's child.
    if (!pTranslator->load(name, dir) || !QCoreApplication::installTranslator(pTranslator)) {
        delete pTranslator;
        return nullptr;
    }
    return pTranslator;
}
