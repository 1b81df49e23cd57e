/*
 * Finds the programs' texts in the translations under :/i18n, in two separate ways.
 * InstallTranslation puts the locale's translators on the application, where tr() finds them.
 * TranslatedInto keeps its own translator per language and leaves the installed ones alone.
 */
#include "core/Translation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <map>
#include <memory>
#include <mutex>

namespace kanorive {

QString TranslatedInto(const QString& language, const char* source) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<QTranslator>> translators;  // none where there is no translation
    const QTranslator* translator = nullptr;
    {
        // The lock covers the search, the load and the insertion. The pointer taken under it stays
        // good afterwards, because entries are not removed or replaced.
        std::lock_guard lock(mutex);
        auto found = translators.find(language);
        if (found == translators.end()) {
            auto loaded = std::make_unique<QTranslator>();
            if (!loaded->load(QStringLiteral("kanorive_") + language, QStringLiteral(":/i18n"))) {
                // A failed load is kept as a null entry, so that language is not tried again.
                loaded.reset();
            }
            found = translators.emplace(language, std::move(loaded)).first;
        }
        translator = found->second.get();
    }
    const QString translated = translator ? translator->translate("Kanorive", source) : QString();
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

bool InstallTranslation() {
    auto* ours = new QTranslator(QCoreApplication::instance());
    if (!ours->load(QLocale(), QStringLiteral("kanorive"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        delete ours;
        // Leaves before Qt's own texts are installed, so the standard buttons do not change
        // language alone.
        return false;
    }
    QCoreApplication::installTranslator(ours);
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
    return true;
}

}  // namespace kanorive
