#pragma once

#include "platform/db/dberror.h"
#include "platform/report/paginator.h"
#include "platform/report/reportlayout.h"

#include <QStringList>

#include <optional>

class QWidget;

namespace platform {
class Database;
}

namespace ruvelle {

struct Session;

// The one-file report: captions in a right-hand column at 14 cm, values at
// 6 cm, a row every centimetre from 5 to 15 cm, all in the report header.
platform::report::ReportLayout DataPrint();
// Puts a file's texts (in the order of patientfiles::fileColumns()) into
// the value labels and the four captions, each followed by ":", into L1-L4.
void fillDataPrint(platform::report::ReportLayout &layout, const QStringList &file, const QStringList &captions);

// The list of every file with its serial number and the count.
platform::report::ReportLayout ReportAllPrice();
// The title line of the list: the date as yyyy/MM/dd and the time.
QString allReportTitle(const platform::report::PrintContext &context);

// What the list prints: the layout filled in and its rows (No, NameAgent,
// NamePart, NumberPart, NumberBlock, PriceAllPart) after the serial numbers
// were rewritten in name order.
struct AllReport {
    platform::report::ReportLayout layout;
    platform::report::RowSet rows;
};
std::optional<AllReport> prepareAllReport(platform::Database &db, const platform::report::PrintContext &context,
                                          platform::DbError *error = nullptr);

// The print context of the register's reports: the services' clock and the
// system's locale.
platform::report::PrintContext registerPrintContext(const Session &session);

// Shows DataPrint of the file modally. False, after a message that says why,
// when the file no longer exists or cannot be read.
bool PrintPatientFile(Session &session, qint64 id, QWidget *parent);

// The totals command: serial numbers rewritten in name order, then
// ReportAllPrice shown modally. False, after a message, when the register
// is empty or the numbers could not be written (nothing is changed then).
bool ShowAllReport(Session &session, QWidget *parent);

} // namespace ruvelle
