#pragma once
// Qt's own texts (the standard buttons, the font chooser) in the language the program speaks. The program
// picks Simplified or Traditional Chinese by the system's language id; Qt's dialogs inside it would speak
// English otherwise.

#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <cstdint>

// The name of Qt's translation for a language id (2052 Simplified, 1028 Traditional Chinese); empty for
// any other, English included, where Qt's texts stay as they are.
QString QtTranslationName(std::uint16_t wLangId);

// Loads Qt's translation for the language from dir and installs it on the application, which owns it
// from then on. Returns the translator installed; null when the language needs none or dir holds no
// translation for it (Qt then speaks English, as before).
QTranslator* InstallQtTranslations(std::uint16_t wLangId,
                                   const QString& dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
