#include "dental/pelmora.h"
#include "platform/forms/qtservices.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Pelmora"_s);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The program's windows are never closed, only hidden; it ends through
    // its exit buttons.
    QApplication::setQuitOnLastWindowClosed(false);

    QTranslator qtArabic;
    if (qtArabic.load(u"qtbase_ar"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtArabic);

    platform::ProductionServices production(u"Pelmora"_s, QCoreApplication::applicationDirPath(),
                                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return dental::runPelmora(production.services());
}
