#include "platform/forms/qtservices.h"
#include "register/shell/ruvelleapp.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Ruvelle"_s);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTranslator qtArabic;
    if (qtArabic.load(u"qtbase_ar"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtArabic);

    platform::ProductionServices services(u"Ruvelle"_s, QApplication::applicationDirPath(),
                                          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    int exitCode = -1;
    ruvelle::RuvelleApp ruvelle(services.services(), [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    if (!ruvelle.start())
        return exitCode;
    return QApplication::exec();
}
