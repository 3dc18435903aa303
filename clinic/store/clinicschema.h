#pragma once

#include "platform/db/schema.h"

#include <QStringList>

namespace clinic {

// Every table, stored query and cascade rule of Kalvaro.mdb, as data for the
// schema creator. Built once, on first use.
const platform::SchemaDef &clinicSchema();

// The indexes that keep a patient's visits and a visit's rows quick to find
// in a large register (and the cascades quick); part of the schema, and
// added to files made before they existed.
const QStringList &lookupIndexStatements();

} // namespace clinic
