#include "platform/forms/qtservices.h"
#include "register/shell/rekeycommand.h"
#include "register/shell/ruvelleapp.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::setUpArabicApplication(u"Ruvelle"_s);
    platform::ProductionServices services(u"Ruvelle"_s, u"Data.mdb"_s);
    if (QCoreApplication::arguments().contains(ruvelle::kRekeyOption)) {
        QTextStream in(stdin), out(stderr);
        return ruvelle::runRekeyCommand(services.services(), in, out);
    }
    int exitCode = -1;
    ruvelle::RuvelleApp ruvelle(services.services(), [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    if (!ruvelle.start())
        return exitCode;
    return QApplication::exec();
}
