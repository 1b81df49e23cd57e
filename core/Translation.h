#pragma once

#include <QCoreApplication>

namespace kanorive {

// The texts the programs show, in the language of the user's locale where a translation is shipped. Every
// such text is written as Text::tr("…") so that Qt's lupdate finds it; the translations are kept in
// translations/kanorive_<language>.ts and built into the programs.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Kanorive)
};

// Installs the translation of the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as Qt reads them) on
// the application, and Qt's own for its standard buttons; answers whether one of ours was found. Under a
// locale without one, every text stays as written.
bool InstallTranslation();

// `source`, a text of the context "Kanorive" (marked QT_TRANSLATE_NOOP where it is written), in `language`
// ("ja") whatever the user's locale: for what is shown to others, as a browser's page in its own language.
// As written for a language without a translation. Safe to use from several threads.
QString TranslatedInto(const QString& language, const char* source);

}  // namespace kanorive
