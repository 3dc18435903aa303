#pragma once

#include "platform/db/dberror.h"
#include "platform/db/schema.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>

namespace platform {
class Database;
}

// The searches of the patient search window: by name, by number and by
// period. They only read; moving the main window is the window's part.
namespace clinic::patientsearch {

enum class NameMatch {
    AnyPart, // the name contains the text as typed, blanks included
    FirstLetters, // the name begins with the text without its leading blanks
};

// A condition on the columns of tab_person with its bound values, for a
// query of the store or a record source's findFirstWhere().
struct Condition {
    QString sql;
    QVariantList params;
};

// The text as a phrase of the full-text query language, read literally.
QString ftsPhrase(const QString &text);

// Names are compared literally in their folded form (platform/db/namefold.h):
// the typed text is folded here, the stored names' folded copy is kept by
// the engine, so أحمد is found as احمد and فاطمه as فاطمة; letter case is
// ignored the same way. Texts of three characters or more in "any part" go
// through the folded names' trigram index; the plain LIKE stays in the
// condition, so the index only narrows the rows down and never changes the
// answer. "First letters" reads the index of the folded names in order. The
// trigram index is the engine's own: SQLite's FTS5 trigram table, the
// server's pg_trgm index.
Condition nameCondition(const QString &typed, NameMatch match, platform::Engine engine = platform::Engine::Sqlite);

// The typed text without its leading blanks, as "first letters" reads it.
QString nameStart(const QString &typed);

// The same rule without any index: what nameCondition() must agree with.
Condition plainNameCondition(const QString &typed, NameMatch match);

// The first patient in name order (the names list's order: name, then row
// identity) whose name matches.
struct NameHit {
    qint64 rowId = -1;
    QString name;
};
std::optional<NameHit> firstNameInOrder(platform::Database &db, const QString &typed, NameMatch match,
                                        platform::DbError *error = nullptr);
// The statements firstNameInOrder() runs, in order, until one answers a row
// (row identity, names).
QList<Condition> firstNameStatements(const QString &typed, NameMatch match,
                                     platform::Engine engine = platform::Engine::Sqlite);

// Two names are the same name when their folded forms (foldForMatch) are
// equal once blanks at both ends are dropped and every run of blanks
// inside is read as one: "أحمد  علي" is "احمد علي ". Letters, marks and
// case count as the folding counts them; nothing else is guessed (a name
// with one word more or less is another name).
QString sameNameKey(const QString &name);

// The number (id) of the patient with the lowest number whose name is the
// same name as `name`, leaving out the row `exceptRowId`; nullopt when
// there is none or `name` is blank.
std::optional<qint64> patientWithSameName(platform::Database &db, const QString &name, qint64 exceptRowId,
                                          platform::DbError *error = nullptr);

// The order of the names list and of firstNameInOrder(): by the folded
// names, so that the spellings of one name stand together, then as typed.
QString nameOrder();

// A patient number as typed (blanks around it and Arabic-Indic digits
// allowed); nullopt when the text is not a number.
std::optional<double> typedNumber(const QString &text);

// A period as typed into the two date boxes, checked in the order the
// window reports the faults.
enum class PeriodFault { None, StartEmpty, EndEmpty, StartNotADate, EndNotADate, StartAfterEnd };
struct Period {
    PeriodFault fault = PeriodFault::None;
    QDate start;
    QDate end;
};
Period checkPeriod(const QString &startText, const QString &endText);

// Every visit of the period (both ends included) from Q_Find_Date, with the
// columns id, الاسم, التاريخ, الشكاية, idkey, in date order. The dates are
// bound in their stored form.
QString periodVisitsSql();
QVariantList periodVisitsParams(QDate start, QDate end);

} // namespace clinic::patientsearch
