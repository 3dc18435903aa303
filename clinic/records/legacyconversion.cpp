#include "clinic/records/legacyconversion.h"

#include "clinic/store/clinicdatabase.h"
#include "clinic/store/legacyclinic.h"
#include "clinic/store/maintenance.h"
#include "platform/forms/conversionprogress.h"
#include "platform/forms/services.h"

using namespace Qt::StringLiterals;

namespace clinic {

bool convertLegacyClinicFile(platform::Services &services, QWidget *parent)
{
    // Whatever a backup or a restore that was killed left goes first.
    maintenance::removeLeftovers(databasePath(services.programFolder), services.documentsFolder);
    return platform::convertLegacyDatabase(services, databasePath(services.programFolder), legacyImportOptions(),
                                           u"Kalvaro"_s, parent);
}

} // namespace clinic
