#pragma once

#include "platform/db/jet/legacyimport.h"

namespace clinic {

// How an old clinic file is carried into ours: its tables matched to the
// clinic's by name, unknown ones kept, the login password hashed the way
// the program stores it.
platform::LegacyImportOptions legacyImportOptions();

} // namespace clinic
