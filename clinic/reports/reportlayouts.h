#pragma once

#include "platform/report/reportlayout.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform {
class SettingsStore;
}

namespace clinic {

// The clinic's five printed reports. Each function answers the layout as
// designed; the header lines that a report fills in itself when shown are
// set by the fill-ins below, from whatever the calling window shows then.
platform::report::ReportLayout DataReport1(); // surgical report
platform::report::ReportLayout DataR_M(); // the print heading alone
platform::report::ReportLayout DataRep2(); // laboratory results
platform::report::ReportLayout DataRepDate(); // appointments
platform::report::ReportLayout DataRepPublic(); // visit report

enum class ClinicReport { DataReport1, DataR_M, DataRep2, DataRepDate, DataRepPublic };

// The table each report reads whole when no printing window narrows it.
QString reportTable(ClinicReport report);

// The print heading's label, in the report header of every report.
inline const QString kHeadingLabel = QStringLiteral("Lab1");

// How the print heading stands on paper.
struct HeadingLayout {
    Qt::Alignment alignment = Qt::AlignLeft;
    platform::report::ReadingOrder readingOrder = platform::report::ReadingOrder::LeftToRight;

    static HeadingLayout arabic() { return {Qt::AlignRight, platform::report::ReadingOrder::RightToLeft}; }
    static HeadingLayout english() { return {}; }
    bool operator==(const HeadingLayout &) const = default;
};

// The settings keys (section "L") of a report's heading layout; empty for
// DataR_M, whose heading the print-heading window sets directly.
struct HeadingKeys {
    QString alignment;
    QString readingOrder;
};
std::optional<HeadingKeys> headingKeys(ClinicReport report);

// Stored layout of a report's heading; left to right and left aligned
// until the print-heading window has stored one.
HeadingLayout storedHeadingLayout(const platform::SettingsStore &settings, ClinicReport report);
void storeHeadingLayout(platform::SettingsStore &settings, ClinicReport report, const HeadingLayout &layout);
void applyHeadingLayout(platform::report::ReportLayout &layout, const HeadingLayout &heading);

// The heading text read from tab_Lab: nothing leaves the designed caption.
void setHeadingText(platform::report::ReportLayout &layout, const std::optional<QString> &text);

// What the main window shows of the current visit, as text.
struct VisitLines {
    QString patientName;
    QString visitNumber;
    QString visitDate;
};
using VisitLinesSource = std::function<VisitLines()>;

// What the appointment book shows as the period it printed.
struct AppointmentPeriod {
    QString from;
    QString to;
};
using AppointmentPeriodSource = std::function<AppointmentPeriod()>;

// DataReport1 and DataRep2: "الاسم : " and the others before the values.
void fillVisitHeader(platform::report::ReportLayout &layout, const VisitLines &visit);
// DataRepPublic: the values alone under the page header's headings.
void fillVisitReport(platform::report::ReportLayout &layout, const VisitLines &visit);
void fillAppointmentPeriod(platform::report::ReportLayout &layout, const AppointmentPeriod &period);

// The hook a preview runs each time it is shown or resized: the report's
// own header lines, then its stored heading layout. The settings and the
// source must outlive the preview.
std::function<void(platform::report::ReportLayout &)> visitFillIn(ClinicReport report,
                                                                  const platform::SettingsStore &settings,
                                                                  VisitLinesSource visit);
std::function<void(platform::report::ReportLayout &)> appointmentFillIn(const platform::SettingsStore &settings,
                                                                        AppointmentPeriodSource period);

} // namespace clinic
