#include "clinic/records/databaselocation.h"

#include "platform/db/database.h"
#include "platform/forms/databaselocation.h"

using namespace Qt::StringLiterals;

namespace clinic {

QString databaseLocation(const platform::Services &services)
{
    return platform::databaseLocation(services, u"Kalvaro.mdb"_s);
}

bool onServer(const platform::Services &services)
{
    return platform::isServerLocation(databaseLocation(services));
}

} // namespace clinic
