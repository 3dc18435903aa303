#include "dental/pelmora.h"
#include "platform/forms/qtservices.h"
#include "platform/version.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    if (platform::printVersionIfAsked(argc, argv, "Pelmora"))
        return 0;
    QApplication app(argc, argv);
    platform::setUpArabicApplication(u"Pelmora"_s);
    // The program's windows are never closed, only hidden; it ends through
    // its exit buttons.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::ProductionServices production(u"Pelmora"_s);
    return dental::runPelmora(production.services());
}
