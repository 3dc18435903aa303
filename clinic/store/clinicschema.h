#pragma once

#include "platform/db/schema.h"

namespace clinic {

// Every table, stored query and cascade rule of Kalvaro.mdb, as data for the
// schema creator. Built once, on first use.
const platform::SchemaDef &clinicSchema();

} // namespace clinic
