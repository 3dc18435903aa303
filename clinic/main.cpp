#include "clinic/records/kalvaroapp.h"
#include "platform/forms/qtservices.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kalvaro"_s);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTranslator qtArabic;
    if (qtArabic.load(u"qtbase_ar"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtArabic);

    platform::ProductionServices services(u"Kalvaro"_s, QApplication::applicationDirPath(),
                                          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    clinic::KalvaroApp kalvaro(services.services(), [](int code) { QCoreApplication::exit(code); });
    kalvaro.start();
    return QApplication::exec();
}
