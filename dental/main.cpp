#include "dental/pelmora.h"
#include "platform/forms/qtservices.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::setUpArabicApplication(u"Pelmora"_s);
    // The program's windows are never closed, only hidden; it ends through
    // its exit buttons.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::ProductionServices production(u"Pelmora"_s);
    return dental::runPelmora(production.services());
}
