/*
 * Loads Qt's Spanish texts into a translator that the application owns as its parent, because
 * installTranslator does not take ownership.
 */
#include "gui/widgets/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace gui {

bool InstallQtSpanish() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Qt tries qtbase_es_ES first, then the shorter qtbase_es.
    if (!translator->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace gui
