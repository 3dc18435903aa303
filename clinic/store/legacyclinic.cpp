/*
 * Builds the options for importing an old clinic file, with column bas of usysbas hashed on the
 * way.
 */
#include "clinic/store/legacyclinic.h"

#include "clinic/store/clinicschema.h"
#include "clinic/store/loginpassword.h"
#include "platform/db/jet/jetconversion.h"

using namespace Qt::StringLiterals;

namespace clinic {

platform::LegacyImportOptions legacyImportOptions()
{
    platform::LegacyImportOptions options;
    // Stored as a pointer, so the schema must outlive the options.
    options.schema = &clinicSchema();
    options.transformValue = platform::hashingTransform({{u"usysbas"_s, u"bas"_s}}, &loginpassword::storedForm);
    options.replaceTarget = true;
    return options;
}

} // namespace clinic
