#pragma once

#include <QString>

class QWidget;

namespace platform {
struct Services;
}

namespace clinic {

// The rounded button of the Orin_vasko library, created by its class
// identifier from the library next to the program. When the library cannot
// be found or loaded the user is told why and nullptr is answered; the
// window then goes on without that button.
QWidget *createOrinButton(platform::Services &services, const QString &caption, QWidget *parent);

} // namespace clinic
