/*
 * Starts the program in one of two ways: as a terminal command that changes the key, or as the
 * windowed register. The arguments are examined before an application object is made, since the
 * choice decides which kind is created.
 */
#include "platform/forms/qtservices.h"
#include "platform/version.h"
#include "register/shell/rekeycommand.h"
#include "register/shell/ruvelleapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Looked for before any application object exists: the key change is a
// terminal command and must run where there is no display.
bool hasOption(int argc, char *argv[], const QString &option)
{
    const QByteArray wanted = option.toLatin1();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], wanted.constData()) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (platform::printVersionIfAsked(argc, argv, "Ruvelle"))
        return 0;
    if (hasOption(argc, argv, ruvelle::kRekeyOption)) {
        QCoreApplication app(argc, argv);
        platform::setUpCommandLineApplication(u"Ruvelle"_s);
        platform::ProductionServices services(u"Ruvelle"_s, u"Data.mdb"_s);
        // Prompts and messages go to stderr, which leaves stdout free.
        QTextStream in(stdin), out(stderr);
        return ruvelle::runRekeyCommand(services.services(), in, out, STDIN_FILENO);
    }
    QApplication app(argc, argv);
    platform::setUpArabicApplication(u"Ruvelle"_s);
    platform::ProductionServices services(u"Ruvelle"_s, u"Data.mdb"_s);
    // QCoreApplication::exit() has no effect before the event loop runs, so the code is also kept
    // here for a start that fails. It stays -1 if the callback was never called.
    int exitCode = -1;
    ruvelle::RuvelleApp ruvelle(services.services(), [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    if (!ruvelle.start())
        return exitCode;
    return QApplication::exec();
}
