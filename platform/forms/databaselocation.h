#pragma once

#include "platform/db/serversettings.h"

#include <QString>

namespace platform {

class SettingsStore;
struct Services;

// Where a program's database is: its file in the program folder, or, when
// the settings say [Database] Driver=QPSQL, the server database that Host,
// Port, Name and User name (a server location, see serverLocation). The
// password is never a setting: the client library reads ~/.pgpass,
// PGPASSFILE or PGPASSWORD.
QString databaseLocation(const Services &services, const QString &fileName);

} // namespace platform
