#pragma once

#include "platform/forms/services.h"

class QWidget;

namespace clinic {

// The work of the backup and restore commands while the main window is
// closed: the file dialog, the copy, and the message the user is to see
// once the main window is open again.
platform::Message BackupDatabase(platform::Services &services, QWidget *parent);
platform::Message RestoreDatabase(platform::Services &services, QWidget *parent);

} // namespace clinic
