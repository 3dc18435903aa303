#pragma once

#include "platform/db/dberror.h"

#include <QDate>
#include <QString>

#include <optional>

namespace platform {
class Database;
}

namespace clinic {

// The clinic's file: Kalvaro.mdb in the program's folder (our engine's
// format under the old name).
QString databasePath(const QString &programFolder);

// Opens the file, creating it with every table when it does not exist yet,
// and carries a file of an earlier version forward (clinicSchema's
// migrations). An old Jet file, a file that is not a database, a file missing
// a table, a file of a later program and a failed migration are refused with
// the reason; the file is then left as it was. A server location
// (platform::serverLocation) opens that database: an empty one is given the
// register's tables, one of another program is refused (ForeignDatabase).
bool openClinicDatabase(platform::Database &db, const QString &path, platform::DbError *error = nullptr);

// Whether the server's database takes its letters from the C (or POSIX)
// character type, under which the trigram index of the names finds no
// trigram in Arabic text: a search for part of an Arabic name then reads
// every patient. The database's character type (datctype) decides; a file
// is never such a case.
bool serverSeesNoArabicLetters(platform::Database &db);
// What the user is told at start-up then.
QString noArabicLettersWarning();

// The largest value of a key column plus one over the rows that satisfy the
// condition; 1 when none does.
std::optional<qint64> NextNumber(platform::Database &db, const QString &table, const QString &column,
                                 const QString &condition = {}, const QVariantList &params = {},
                                 platform::DbError *error = nullptr);

// Taken inside a transaction by every writer that gives patient numbers or
// visit keys (largest plus one), so that workstations adding at the same
// moment take turns and never give one number twice.
bool lockRegisterKeys(platform::Database &db, platform::DbError *error = nullptr);

// Writes the three seed rows of an empty register: patient 1, its visit 1
// dated today and the visit's examination row. All or nothing.
bool SeedRegister(platform::Database &db, QDate today, platform::DbError *error = nullptr);

// Seeds the register when it has no patient; true when it holds one after.
// Two workstations starting on an empty register seed it once.
bool ensureRegisterSeeded(platform::Database &db, QDate today, platform::DbError *error = nullptr);

// Adds a patient with a first visit dated today and its examination row;
// answers the new patient's number. All or nothing.
std::optional<qint64> addPatient(platform::Database &db, QDate today, platform::DbError *error = nullptr);

// Deletes every patient (and what hangs on them) and seeds the register
// again, in one transaction.
bool resetRegister(platform::Database &db, QDate today, platform::DbError *error = nullptr);

} // namespace clinic
