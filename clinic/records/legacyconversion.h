#pragma once

class QWidget;

namespace platform {
struct Services;
}

namespace clinic {

// When the clinic's file is still an old Jet database, converts it once into
// ours with a progress dialog and tells the user what came over. False when
// the conversion failed (the user was told why; the old file is untouched).
bool convertLegacyClinicFile(platform::Services &services, QWidget *parent);

} // namespace clinic
