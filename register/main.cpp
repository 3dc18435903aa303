#include "platform/forms/qtservices.h"
#include "register/shell/ruvelleapp.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::setUpArabicApplication(u"Ruvelle"_s);
    platform::ProductionServices services(u"Ruvelle"_s, u"Data.mdb"_s);
    int exitCode = -1;
    ruvelle::RuvelleApp ruvelle(services.services(), [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    if (!ruvelle.start())
        return exitCode;
    return QApplication::exec();
}
