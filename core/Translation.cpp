#include "core/Translation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kanorive {

bool InstallTranslation() {
    auto* ours = new QTranslator(QCoreApplication::instance());
    if (!ours->load(QLocale(), QStringLiteral("kanorive"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        delete ours;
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
