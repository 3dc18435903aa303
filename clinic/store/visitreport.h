#pragma once

#include "platform/db/dberror.h"

#include <QString>

#include <optional>

namespace platform {
class Database;
}

namespace clinic {

// One line of a visit's treatment text: " - name { form } " ended by a
// line feed and a carriage return, in that order, as the report has always
// printed it.
QString prescriptionLine(const QString &medicine, const QString &form);

// The treatment text of visit K: one line per row of Tab_Medicine_Per in
// the table's order; empty with no medicine. Nullopt on a database error.
std::optional<QString> StagePrescriptionText(platform::Database &db, qint64 visitKey,
                                             platform::DbError *error = nullptr);

// Stages visit K into Tab_Print_Per: its earlier row is replaced by the
// complaint, the final diagnosis and the treatment text, all in one
// transaction. A visit that does not exist leaves no row. False on a
// database error, with nothing changed.
bool stageVisitReport(platform::Database &db, qint64 visitKey, platform::DbError *error = nullptr);

// The print heading: lab of the first row of tab_Lab. Nullopt when there
// is no row or its lab holds no value (an empty text is a value) and on a
// database error (then *error says so).
std::optional<QString> readPrintHeading(platform::Database &db, platform::DbError *error = nullptr);

// Adds the one-blank row when tab_Lab has none; true when a row exists after.
bool ensurePrintHeadingRow(platform::Database &db, platform::DbError *error = nullptr);

// Writes the text into the first row of tab_Lab, adding the row if needed.
bool savePrintHeading(platform::Database &db, const QString &text, platform::DbError *error = nullptr);

// The numeric value of a text box, as the old run time read it: the
// leading digits (after blanks and a sign), 0 when there are none.
qint64 numericValue(const QString &text);

} // namespace clinic
