#pragma once

#include "platform/db/schema.h"

#include "platform/db/dberror.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace platform {
class Database;
class SqlDialect;
} // namespace platform

// The rules of the appointment book (tab_date, tab_Names_date, tab_Bean),
// without widgets. One appointment per date and hour: the file's unique key
// over dat and tim1 decides, and it only sees one value per hour because
// every writer stores the one canonical form below (the file refuses any
// other, see bookingRuleStatements).
namespace clinic::appointments {

// The canonical stored forms. Whatever way the value was typed ("9:00",
// "09:00", "٠٩:٠٠", "09:00:00", "9:00 ص", a time with the old engine's day
// 1899-12-30 in front), the hour is "HH:mm:ss" and the day "yyyy-MM-dd";
// nullopt for text that is no hour or no date (24:00, 10:60, 31/02/2026).
std::optional<QString> canonicalHour(const QVariant &value);
std::optional<QString> canonicalDay(const QVariant &value);

// The hour as the book shows and edits it, "HH:mm"; text that is no hour
// comes back as it is.
QString hourText(const QVariant &stored);

// The weekday's name as the book writes it into dy, Sunday "الاحد" to
// Saturday "السبت".
QString WeekdayName(QDate date);

// A listing of the book: a condition on tab_date with its parameters and an
// order (empty: the order rows were stored in), for a record source.
struct Listing {
    QString condition;
    QVariantList params;
    QString orderBy;
};

// At opening: every appointment, in the order they were stored.
Listing openingListing();
// "الكل": every appointment by date (and hour within a day).
Listing allListing();
// Both days included; "اليوم" is the listing of today to today.
Listing betweenListing(QDate from, QDate to);
// Appointments whose name contains the text literally (quotes, % and _ are
// only characters), blanks around it ignored, ordered by date.
Listing nameListing(const QString &text);

// A count over the whole of tab_date.
std::optional<qint64> countAppointments(platform::Database &db, platform::DbError *error = nullptr);

// Appends to tab_Names_date every patient name not yet in it (letter case
// ignored; empty names are no names), in one transaction; the number of
// names appended.
std::optional<int> appendPatientNames(platform::Database &db, platform::DbError *error = nullptr);
// The statement it runs, for a look at its plan.
QString patientNamesAppendStatement(const platform::SqlDialect &dialect);

// What a refusal of the store means to the book.
enum class Refusal {
    None,
    Booked, // another appointment holds that date and hour
    InvalidValue, // a value the column cannot hold (no date, no hour)
    Other,
};
Refusal classifyRefusal(const platform::DbError &error);

// One appointment as typed; the weekday is filled from the day.
struct Appointment {
    QString bean;
    QString hour;
    QString day;
    QString names;
};
// Stores a new appointment in canonical form; its id, or nullopt with a
// refusal (Booked for a taken hour, InvalidValue for a bad hour or day).
std::optional<qint64> bookAppointment(platform::Database &db, const Appointment &appointment,
                                      platform::DbError *error = nullptr);

// The file's side of the rule: triggers that refuse an hour or a day not in
// canonical form, so that no writer can slip "9:00" past the unique key; in
// the engine's own form.
const QStringList &bookingRuleStatements(platform::Engine engine = platform::Engine::Sqlite);

// Brings an existing file's hours and days into canonical form. A row whose
// canonical hour is already taken that day (the old file let both in) keeps
// its old text, and is counted, so that no appointment is lost.
struct Normalisation {
    int changed = 0;
    int clashing = 0;
    int unreadable = 0; // neither an hour nor a date could be read
};
std::optional<Normalisation> normaliseStoredAppointments(platform::Database &db, platform::DbError *error = nullptr);

// Leaves one row per name in tab_Names_date (letter case ignored, the first
// stored kept); the number of rows removed.
std::optional<int> removeDuplicateNames(platform::Database &db, platform::DbError *error = nullptr);

// The file's change that brings the rule to an existing file: hours and
// days made canonical, the triggers above, tab_Names_date cleaned to one row
// per name and keyed on it. What it changed is told in the summary, when
// given (empty when the file needed nothing).
bool upgradeAppointmentBook(platform::Database &db, platform::DbError *error = nullptr, QString *summary = nullptr);

} // namespace clinic::appointments
