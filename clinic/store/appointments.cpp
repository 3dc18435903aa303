/*
 * Keeps the appointment table to a single text form for hours and days, and builds the conditions,
 * counts and name lists around it. Typed or stored values pass through canonicalHour and
 * canonicalDay, which booking, display and the repair of existing rows all share. Writes go
 * through a platform::Transaction, and triggers in the database check the same form again, raising
 * messages that classifyRefusal recognises by their text. upgradeAppointmentBook runs the repair,
 * the triggers and the name key in an order the steps depend on.
 */
#include "clinic/store/appointments.h"

#include "platform/db/database.h"
#include "platform/db/sqldialect.h"
#include "platform/db/dates.h"
#include "platform/db/likeliteral.h"
#include "platform/db/namefold.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic::appointments {

namespace dates = platform::dates;

namespace {

// The old engine kept a time of day as a date-time on its day zero.
const QDate kDayZero(1899, 12, 30);

// Each format has to match the whole text, so a date followed by anything other than a complete
// time gives nullopt. The formats are tried in turn and the first valid reading wins.
std::optional<QDateTime> storedDateTime(const QString &text)
{
    for (const QString &format :
         {platform::dates::kStoredDateTime, u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy-MM-ddTHH:mm:ss.zzz"_s}) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

// The two placeholders are filled in the order from, to. A row whose dat is NULL satisfies neither
// comparison and stays out of a period listing.
const QString kBetween = u"\"dat\" >= ? AND \"dat\" <= ?"_s;

} // namespace

std::optional<QString> canonicalHour(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().isValid() ? std::optional(dates::storageText(value.toTime())) : std::nullopt;
    // A real date-time value gives its time whatever its date is. Text, further down, is held to a
    // stricter rule: its date part must be day zero.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().isValid() ? std::optional(dates::storageText(value.toDateTime().time()))
                                            : std::nullopt;
    // Direction marks and non-Latin digits are dealt with before parsing, so text typed in Arabic
    // reaches the parsers in the same shape as Latin text.
    const QString text = dates::withLatinDigits(dates::withoutDirectionMarks(value.toString())).trimmed();
    if (const auto t = dates::parseTime(text))
        return dates::storageText(*t);
    // "1899-12-30T09:00:00" becomes "09:00:00". A date-time on another day is an appointment's
    // date rather than a bare hour, so this step does not take its time.
    if (const auto dt = storedDateTime(text); dt && dt->date() == kDayZero)
        return dates::storageText(dt->time());
    return std::nullopt;
}

std::optional<QString> canonicalDay(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        const auto d = dates::fromStored(value);
        return d && d->isValid() ? std::optional(dates::storageText(*d)) : std::nullopt;
    }
    // The first ten characters count as a day only if they are the whole text or the whole text is
    // a stored date-time. "2026-03-05T09:30:00" gives "2026-03-05", while "2026-03-05xyz" is not
    // cut short here but handed on to parseDate.
    const QString text = value.toString().trimmed();
    if (const QDate d = QDate::fromString(text.left(10), platform::dates::kStoredDate);
        d.isValid() && (text.size() == 10 || storedDateTime(text)))
        return dates::storageText(d);
    if (const auto d = dates::parseDate(text))
        return dates::storageText(*d);
    return std::nullopt;
}

QString hourText(const QVariant &stored)
{
    // The canonical form is "HH:mm:ss", so its first five characters are the hour and minute:
    // "09:00:00" is shown as "09:00".
    if (const auto canonical = canonicalHour(stored))
        return canonical->left(5);
    return stored.toString();
}

QString WeekdayName(QDate date)
{
    // Qt counts from Monday (1) to Sunday (7).
    static const QStringList names{u"الاثنين"_s, u"الثلاثاء"_s, u"الاربعاء"_s, u"الخميس"_s,
                                   u"الجمعة"_s,  u"السبت"_s,    u"الاحد"_s};
    // dayOfWeek() is 0 for an invalid date, which would index -1, so validity is tested first.
    // 2026-03-05 is a Thursday: day 4, index 3.
    return date.isValid() ? names.at(date.dayOfWeek() - 1) : QString();
}

Listing openingListing()
{
    return {};
}

Listing allListing()
{
    // Zero-padded text with the largest unit first sorts in time order. An hour kept as "9:00"
    // would sort as text after "10:00:00".
    return {QString(), {}, u"\"dat\", \"tim1\""_s};
}

Listing betweenListing(QDate from, QDate to)
{
    return {kBetween, {dates::storageText(from), dates::storageText(to)}, QString()};
}

// The text is folded and trimmed before it is escaped, so the only active wildcards are the two %
// signs added around it. The search text must be folded because it is compared with names_fold and
// not with names.
Listing nameListing(const QString &text)
{
    // The folded copies, however the name's letters were written.
    return {u"\"names_fold\" LIKE ? ESCAPE '\\'"_s,
            {QString(u'%' + platform::likeLiteral(platform::foldForMatch(text).trimmed()) + u'%')},
            u"\"dat\", \"tim1\""_s};
}

std::optional<qint64> countAppointments(Database &db, DbError *error)
{
    // count(*) returns a row even for an empty table, so 0 is a valid result and an invalid value
    // means that the query failed.
    const QVariant n = db.scalar(u"SELECT count(*) FROM \"tab_date\""_s, {}, error);
    if (!n.isValid())
        return std::nullopt;
    return n.toLongLong();
}

// The inner SELECT picks the lowest _rid of each case-blind group, the outer one takes that row's
// spelling, and NOT EXISTS drops names already listed. With patients "Ali", "ALI" and "Omar" and
// "omar" already in the list, only "Ali" is appended. A second run therefore adds nothing for the
// same patients.
QString patientNamesAppendStatement(const platform::SqlDialect &dialect)
{
    // The list ignores letter case like the key on it: of "Ali" and "ALI"
    // only the first patient's spelling is offered.
    const auto blind = [&dialect](const QString &column) { return dialect.caseInsensitive(column); };
    // Each spelling's first patient is found in one pass over the patients
    // (grouped); a lookup of the first patient per patient made the server
    // scan the register once for every patient.
    return u"INSERT INTO \"tab_Names_date\" (\"names\") "
           "SELECT p.\"names\" FROM \"tab_person\" AS p "
           "WHERE p.\"_rid\" IN (SELECT min(q.\"_rid\") FROM \"tab_person\" AS q "
           "WHERE trim(q.\"names\") <> '' GROUP BY "_s
        + blind(u"q.\"names\""_s) + u") AND NOT EXISTS (SELECT 1 FROM \"tab_Names_date\" AS n WHERE "_s
        + blind(u"n.\"names\""_s) + u" = "_s + blind(u"p.\"names\""_s)
        + u") "
          // In the patients' order, whatever index the engine reads them by.
          "ORDER BY p.\"_rid\""_s;
}

std::optional<int> appendPatientNames(Database &db, DbError *error)
{
    platform::Transaction tx(db);
    const auto added = db.exec(patientNamesAppendStatement(db.dialect()), {}, error);
    if (!added || !tx.commit(error))
        return std::nullopt;
    return *added;
}

Refusal classifyRefusal(const DbError &error)
{
    // The two message texts must stay identical to those raised by the triggers of both engines.
    // If one side is reworded alone, a bad hour or day is reported as Other instead of
    // InvalidValue.
    switch (error.kind) {
    case DbError::Kind::None: return Refusal::None;
    case DbError::Kind::UniqueViolation: return Refusal::Booked;
    case DbError::Kind::InvalidValue: return Refusal::InvalidValue;
    case DbError::Kind::Constraint:
        // The file's own check on the canonical forms (bookingRuleStatements).
        if (error.message.contains(u"tab_date: not an hour"_s) || error.message.contains(u"tab_date: not a date"_s))
            return Refusal::InvalidValue;
        return Refusal::Other;
    default: return Refusal::Other;
    }
}

std::optional<qint64> bookAppointment(Database &db, const Appointment &a, DbError *error)
{
    const auto invalid = [error](const QString &what) -> std::optional<qint64> {
        if (error)
            *error = DbError::make(DbError::Kind::InvalidValue, what);
        return std::nullopt;
    };
    // A blank hour or day is accepted and stored as NULL; only text that is present but unreadable
    // is refused, and that happens before anything is written.
    const auto hour = a.hour.trimmed().isEmpty() ? std::optional<QString>() : canonicalHour(a.hour);
    if (!a.hour.trimmed().isEmpty() && !hour)
        return invalid(u"'%1' is not an hour."_s.arg(a.hour));
    const auto day = a.day.trimmed().isEmpty() ? std::optional<QString>() : canonicalDay(a.day);
    if (!a.day.trimmed().isEmpty() && !day)
        return invalid(u"'%1' is not a date."_s.arg(a.day));
    // The weekday is worked out from the canonical text, not from what was typed, so dy agrees
    // with the dat stored beside it.
    const QVariant weekday
        = day ? QVariant(WeekdayName(QDate::fromString(*day, platform::dates::kStoredDate))) : QVariant();
    platform::Transaction tx(db);
    if (!db.exec(u"INSERT INTO \"tab_date\" (\"bean\", \"tim1\", \"dy\", \"dat\", \"names\") VALUES (?, ?, ?, ?, ?)"_s,
                 {a.bean, hour ? QVariant(*hour) : QVariant(), weekday, day ? QVariant(*day) : QVariant(), a.names},
                 error))
        return std::nullopt;
    // The insert yields the row's _rid, while callers are given the id column, so it is read back
    // before the commit. If that read fails, the method returns without committing.
    const QVariant id = db.scalar(u"SELECT \"id\" FROM \"tab_date\" WHERE \"_rid\" = ?"_s, {db.lastInsertId()}, error);
    if (!id.isValid() || !tx.commit(error))
        return std::nullopt;
    return id.toLongLong();
}

const QStringList &bookingRuleStatements(platform::Engine engine)
{
    // The function comes first in the list because both triggers name it. The pattern checks only
    // the shape of a day; the cast to date then rejects impossible ones, and its own exception
    // block turns the server's error into the message classifyRefusal looks for. The trigger
    // statements expect a database that does not have these triggers yet.
    if (engine == platform::Engine::Postgres) {
        // The same rule on a server: the canonical text, and a real day
        // (2026-02-31 is no date to the server's date type).
        static const QStringList statements{
            u"CREATE OR REPLACE FUNCTION \"tab_date_canonical\"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.\"tim1\" IS NOT NULL AND NEW.\"tim1\"::text !~ '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$' THEN "
            "RAISE EXCEPTION 'tab_date: not an hour'; END IF; "
            "IF NEW.\"dat\" IS NOT NULL THEN "
            "IF NEW.\"dat\"::text !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN RAISE EXCEPTION 'tab_date: not a date'; END "
            "IF; "
            "BEGIN PERFORM NEW.\"dat\"::text::date; "
            "EXCEPTION WHEN others THEN RAISE EXCEPTION 'tab_date: not a date'; END; "
            "END IF; RETURN NEW; END $$"_s,
            u"CREATE TRIGGER \"tab_date_canonical_insert\" BEFORE INSERT ON \"tab_date\" FOR EACH ROW "
            "EXECUTE FUNCTION \"tab_date_canonical\"()"_s,
            u"CREATE TRIGGER \"tab_date_canonical_update\" BEFORE UPDATE OF \"tim1\", \"dat\" ON \"tab_date\" "
            "FOR EACH ROW EXECUTE FUNCTION \"tab_date_canonical\"()"_s,
        };
        return statements;
    }
    // SQLite's date() and time() with a zero shift give back the value only
    // when it is a real day or hour in the canonical form: 2026-02-31 comes
    // back as 2026-03-03, 24:00:00 as 00:00:00, 9:00 as nothing.
    static const QString check = u" BEGIN SELECT RAISE(ABORT, 'tab_date: not an hour') WHERE NEW.\"tim1\" IS NOT NULL"
                                 " AND time(NEW.\"tim1\", '+0 seconds') IS NOT NEW.\"tim1\";"
                                 " SELECT RAISE(ABORT, 'tab_date: not a date') WHERE NEW.\"dat\" IS NOT NULL"
                                 " AND date(NEW.\"dat\", '+0 days') IS NOT NEW.\"dat\"; END"_s;
    // The check compares with IS NOT because date() and time() return NULL for text they cannot
    // read; with <> the condition would be NULL and nothing would be raised. The update trigger
    // fires only when tim1 or dat is being set, so other columns of a row left in its old form can
    // still be edited.
    static const QStringList statements{
        u"CREATE TRIGGER IF NOT EXISTS \"tab_date_canonical_insert\" BEFORE INSERT ON \"tab_date\" FOR EACH ROW"_s
            + check,
        u"CREATE TRIGGER IF NOT EXISTS \"tab_date_canonical_update\" BEFORE UPDATE OF \"tim1\", \"dat\" ON \"tab_date\""
        " FOR EACH ROW"_s
            + check,
    };
    return statements;
}

std::optional<Normalisation> normaliseStoredAppointments(Database &db, DbError *error)
{
    platform::Transaction tx(db);
    DbError e;
    // The error goes into a local variable because the caller may pass none, and a failed query
    // must not be mistaken for an empty table.
    const platform::RowSet rows
        = db.query(u"SELECT \"_rid\", \"tim1\", \"dat\" FROM \"tab_date\" ORDER BY \"_rid\""_s, {}, &e);
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    // hour and day are the values to be written; oldHour and oldDay are kept as read, to tell
    // whether the row needs an update.
    struct Row {
        qint64 rid;
        QVariant hour;
        QVariant day;
        QVariant oldHour;
        QVariant oldDay;
    };
    QList<Row> all;
    Normalisation n;
    for (int i = 0; i < rows.count(); ++i) {
        const QVariantList r = rows.row(i);
        // Both pairs start out as the stored values, so a value that cannot be read simply stays
        // as it was.
        Row row{r.at(0).toLongLong(), r.at(1), r.at(2), r.at(1), r.at(2)};
        const bool hasHour = !r.at(1).isNull() && !r.at(1).toString().trimmed().isEmpty();
        const bool hasDay = !r.at(2).isNull() && !r.at(2).toString().trimmed().isEmpty();
        if (hasHour) {
            if (const auto h = canonicalHour(r.at(1)))
                row.hour = *h;
        } else if (!r.at(1).isNull()) {
            row.hour = QVariant(); // blanks are no hour
        }
        if (hasDay) {
            const QString text = r.at(2).toString().trimmed();
            if (const auto d = canonicalDay(r.at(2))) {
                row.day = *d;
                // A day that carries the hour (an old file's date-time) gives it
                // to an appointment that has none.
                const auto dt = storedDateTime(text);
                // Midnight is taken as a date-time without an hour. With a blank tim1, a dat of
                // "2026-03-05T09:30:00" becomes "2026-03-05" with the hour "09:30:00". An
                // unreadable hour still counts as present and is not overwritten.
                if (!hasHour && dt && dt->time() != QTime(0, 0))
                    row.hour = dates::storageText(dt->time());
            }
        } else if (!r.at(2).isNull()) {
            row.day = QVariant();
        }
        // A row counts once even if both values are unreadable. If just one is, the other can
        // still be corrected, so the same row may also be counted as changed or clashing.
        if ((hasHour && !canonicalHour(r.at(1))) || (hasDay && !canonicalDay(r.at(2))))
            ++n.unreadable;
        all << row;
    }
    // Rows already in canonical form keep their place; the others take
    // theirs only while that date and hour is still free.
    QSet<QString> taken;
    // A row without a day or an hour has no slot: it is not entered in taken and cannot clash.
    auto slot = [](const QVariant &day, const QVariant &hour) -> QString {
        if (day.isNull() || hour.isNull())
            return {};
        return day.toString() + u' ' + hour.toString();
    };
    // These pointers refer to elements of all, so nothing may be added to or removed from that
    // list from here on.
    QList<Row *> changing;
    for (Row &row : all) {
        const bool same = row.hour == row.oldHour && row.day == row.oldDay;
        if (same) {
            const QString s = slot(row.day, row.hour);
            if (!s.isEmpty())
                taken.insert(s);
        } else {
            changing << &row;
        }
    }
    // Rows are handled in _rid order, so of "9:00" and "09:00" on one day the earlier row gets
    // "09:00:00" and the later keeps its text. If a third row already held "09:00:00", both would
    // be left as stored.
    for (Row *row : changing) {
        const QString s = slot(row->day, row->hour);
        if (!s.isEmpty() && taken.contains(s)) {
            ++n.clashing;
            continue;
        }
        if (!s.isEmpty())
            taken.insert(s);
        if (!db.exec(u"UPDATE \"tab_date\" SET \"tim1\" = ?, \"dat\" = ? WHERE \"_rid\" = ?"_s,
                     {row->hour, row->day, row->rid}, error))
            return std::nullopt;
        ++n.changed;
    }
    if (!tx.commit(error))
        return std::nullopt;
    return n;
}

std::optional<int> removeDuplicateNames(Database &db, DbError *error)
{
    platform::Transaction tx(db);
    // The grouping uses the same case-blind expression as appendPatientNames, so both agree on
    // which names are equal.
    const auto removed = db.exec(u"DELETE FROM \"tab_Names_date\" WHERE \"_rid\" NOT IN "
                                 "(SELECT min(\"_rid\") FROM \"tab_Names_date\" GROUP BY "_s
                                     + db.dialect().caseInsensitive(u"\"names\""_s) + u")"_s,
                                 {}, error);
    if (!removed || !tx.commit(error))
        return std::nullopt;
    return *removed;
}

bool upgradeAppointmentBook(Database &db, DbError *error, QString *summary)
{
    platform::Transaction tx(db);
    // This must run before the triggers exist. A row with an unreadable hour and a correctable day
    // is updated with its old hour text in the same statement, which the update trigger would
    // refuse.
    const auto normalised = normaliseStoredAppointments(db, error);
    if (!normalised)
        return false;
    for (const QString &statement : bookingRuleStatements(db.dialect().engine())) {
        if (!db.exec(statement, {}, error))
            return false;
    }
    // Repeated names have to go before the unique index is created, since the index cannot be
    // built over duplicates.
    const auto removed = removeDuplicateNames(db, error);
    const QString namesKey
        = db.dialect().caseInsensitiveUniqueIndex(u"ux_tab_Names_date_names"_s, u"tab_Names_date"_s, u"names"_s);
    if (!removed || !db.exec(namesKey, {}, error))
        return false;
    if (!tx.commit(error))
        return false;
    // Only changes to rows and rows left unresolved count here; creating the triggers and the
    // index does not, so a file with clean data gets an empty summary.
    const bool didSomething = normalised->changed || normalised->clashing || normalised->unreadable || *removed;
    if (summary && !didSomething)
        summary->clear();
    if (summary && didSomething) {
        QStringList parts;
        // The first and last parts are written even when their count is 0; the clash and
        // unreadable parts appear only when there is something to report.
        parts << u"%1 appointment(s) given the canonical hour and day"_s.arg(normalised->changed);
        if (normalised->clashing)
            parts << u"%1 left as stored because another appointment holds that hour"_s.arg(normalised->clashing);
        if (normalised->unreadable)
            parts << u"%1 with an hour or day that cannot be read, left as stored"_s.arg(normalised->unreadable);
        parts << u"%1 repeated name(s) removed from tab_Names_date"_s.arg(*removed);
        *summary = parts.join(u"; "_s);
    }
    return true;
}

} // namespace clinic::appointments
