#pragma once

#include "clinic/reports/reportlayouts.h"

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class Beep;
class MessageService;
struct Services;
namespace report {
class ReportPreview;
}
} // namespace platform

namespace clinic {

// What the main window shows of the current patient and visit, as the
// text of its boxes.
struct CurrentVisit {
    QString patientNumber; // TxtNum
    QString patientName; // txtname
    QString visitKey; // Txt_Id_key_visit
    QString visitNumber; // TxtNumVisit
    QString visitDate; // TxtDateVisit
};
using CurrentVisitSource = std::function<CurrentVisit()>;

// A report's header lines over the main window's current visit, read each
// time the preview lays out (no visit: empty lines); see visitFillIn.
std::function<void(platform::report::ReportLayout &)> currentVisitFillIn(ClinicReport report,
                                                                         const platform::SettingsStore &settings,
                                                                         CurrentVisitSource current);

// The main window's re-read of the patient and the visit, which writes
// every pending edit first. False when that failed (the main window has
// then told the user); nothing is staged.
using SavePendingEdits = std::function<bool()>;

// Toolbar button 10: false, after "أدخل اسم المريض أولاً", when no name is
// entered. A name of blanks is a name. The caller puts the focus into txtname.
bool checkNameBeforeVisitReport(platform::MessageService &messages, const QString &patientName,
                                QWidget *parent = nullptr);
// Menu MnuSick: false, after a beep, when no name is entered.
bool checkNameBeforeVisitReportQuietly(platform::Beep &beep, const QString &patientName);

// Saves pending edits, stages the current visit into Tab_Print_Per and shows
// DataRepPublic modeless, under the print heading of tab_Lab. The preview
// belongs to the owner and is deleted when closed; its header lines are read
// from the source each time it is shown or resized, so the source must stay
// valid while the owner lives. Null when nothing was shown: the save failed,
// or the file could not be staged (a message says why, nothing is left half
// written). The caller refreshes its count label afterwards.
platform::report::ReportPreview *PreviewVisitReport(platform::Services &services, const CurrentVisitSource &current,
                                                    const SavePendingEdits &saveEdits, QWidget *owner);

} // namespace clinic
