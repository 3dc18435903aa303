/*
 * Starts the program: prepares Qt and the platform services, hands them to the application object
 * and runs the event loop until an exit code is given.
 */
#include "clinic/records/kalvaroapp.h"
#include "platform/forms/qtservices.h"
#include "platform/version.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Answered before QApplication exists, so it needs no display.
    if (platform::printVersionIfAsked(argc, argv, "Kalvaro"))
        return 0;
    QApplication app(argc, argv);
    platform::setUpArabicApplication(u"Kalvaro"_s);
    platform::ProductionServices services(u"Kalvaro"_s, u"Kalvaro.mdb"_s);
    clinic::KalvaroApp kalvaro(services.services(), [](int code) { QCoreApplication::exit(code); });
    kalvaro.start();
    return QApplication::exec();
}
