#include "clinic/records/legacyconversion.h"

#include "clinic/store/clinicdatabase.h"
#include "clinic/store/legacyclinic.h"
#include "platform/forms/conversionprogress.h"
#include "platform/forms/services.h"

using namespace Qt::StringLiterals;

namespace clinic {

bool convertLegacyClinicFile(platform::Services &services, QWidget *parent)
{
    return platform::convertLegacyDatabase(services, databasePath(services.programFolder), legacyImportOptions(),
                                           u"Kalvaro"_s, parent);
}

} // namespace clinic
