#pragma once

#include <QString>

namespace platform {
struct Services;
}

namespace clinic {

// The register in use: Kalvaro.mdb in the program folder, or the server
// database that the settings [Database] Driver=QPSQL, Host, Port, Name and
// User name (platform/forms/databaselocation.h).
QString databaseLocation(const platform::Services &services);
bool onServer(const platform::Services &services);

} // namespace clinic
