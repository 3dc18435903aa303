#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {
struct Services;
}

namespace clinic {

// Desktop calculators tried in this order when the setting names none.
const QStringList &desktopCalculators();

// The program named by the setting [Tools] Calculator, else the first
// desktop calculator found on the path; started without waiting. False when
// none could be started.
bool startDesktopCalculator(platform::Services &services, QWidget *parent);

// The suite's own calculator, as a window of its own over `parent`; one
// at a time, brought forward when already open.
QWidget *openSuiteCalculator(platform::Services &services, QWidget *parent);

} // namespace clinic
