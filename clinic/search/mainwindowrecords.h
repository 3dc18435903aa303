#pragma once

class QLineEdit;

namespace platform {
class RecordSource;
}

namespace clinic {

// What the search windows read of the main window and move it through: its
// patients and the current patient's visits, and the boxes showing the
// current patient's number and name.
struct MainWindowRecords {
    platform::RecordSource *DatPerson = nullptr;
    platform::RecordSource *DatVisit = nullptr;
    QLineEdit *TxtNum = nullptr;
    QLineEdit *txtname = nullptr;
};

} // namespace clinic
