#pragma once

#include <QStringList>

class QTextStream;

namespace platform {
struct Services;
}

namespace ruvelle {

// The option that changes the register's database password instead of
// starting the program. It runs in a terminal, with no display.
inline const QString kRekeyOption = QStringLiteral("--rekey");

// Reads the new password twice from `in` (one line each, never from the
// command line, where other users could see it), re-keys Data.mdb with a
// backup taken first, and stores the new password in the settings only once
// the file opens with it. Refused, with nothing changed, while a Ruvelle has
// the register open. When `terminal` is a terminal's descriptor, typing is
// not echoed on it. Tells `out` what happened; answers the exit code.
int runRekeyCommand(platform::Services &services, QTextStream &in, QTextStream &out, int terminal = -1);

} // namespace ruvelle
