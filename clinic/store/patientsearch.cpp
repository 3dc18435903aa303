#include "clinic/store/patientsearch.h"

#include "platform/db/database.h"
#include "platform/db/sqldialect.h"
#include "platform/db/likeliteral.h"
#include "platform/db/namefold.h"
#include "platform/db/dates.h"

#include <cmath>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic::patientsearch {

namespace {

// The trigram index holds runs of three characters: shorter texts cannot use it.
constexpr int kTrigram = 3;

// Both sides folded: the stored copy, and the typed text here.
QString likeCondition()
{
    return u"\"names_fold\" LIKE ? ESCAPE '\\'"_s;
}

QString likePattern(const QString &typed, NameMatch match)
{
    const QString folded = platform::foldForMatch(typed);
    if (match == NameMatch::AnyPart)
        return u'%' + platform::likeLiteral(folded) + u'%';
    return platform::likeLiteral(nameStart(folded)) + u'%';
}

// The names list's first rows, which "any part" reads in order before it
// asks the trigram index: a common text is found among them at once, and
// the index answers the rare ones.
constexpr int kOrderedWindow = 2000;

} // namespace

QString nameStart(const QString &typed)
{
    qsizetype i = 0;
    while (i < typed.size() && typed.at(i) == u' ')
        ++i;
    return typed.mid(i);
}

QString ftsPhrase(const QString &text)
{
    // Inside double quotes every character is part of the phrase; a quote is doubled.
    QString inner = text;
    inner.replace(u'"', u"\"\""_s);
    return u'"' + inner + u'"';
}

Condition plainNameCondition(const QString &typed, NameMatch match)
{
    return {likeCondition(), {likePattern(typed, match)}};
}

Condition nameCondition(const QString &typed, NameMatch match, platform::Engine engine)
{
    // "First letters" reads the index of the folded names, in their order;
    // on the server "any part" reads the trigram index of the same column,
    // which the engine keeps and chooses itself.
    const QString folded = platform::foldForMatch(typed);
    if (match == NameMatch::AnyPart && engine == platform::Engine::Sqlite && folded.toUcs4().size() >= kTrigram)
        return {u"\"_rid\" IN (SELECT rowid FROM \"tab_person_folded_names\" WHERE \"tab_person_folded_names\" "
                "MATCH ?) AND "_s
                    + likeCondition(),
                {ftsPhrase(folded), likePattern(typed, match)}};
    // No index helps a text this short: the names are read in order up to
    // the first match.
    return plainNameCondition(typed, match);
}

QString nameOrder()
{
    // Spellings of one name stand together, each as it was typed.
    return u"\"names_fold\", \"names\", \"_rid\""_s;
}

QList<Condition> firstNameStatements(const QString &typed, NameMatch match, platform::Engine engine)
{
    QList<Condition> statements;
    auto first = [](const QString &from, const Condition &c) {
        return Condition{u"SELECT \"_rid\", \"names\" FROM "_s + from + u" WHERE "_s + c.sql + u" ORDER BY "_s
                             + nameOrder() + u" LIMIT 1"_s,
                         c.params};
    };
    if (match == NameMatch::AnyPart && platform::foldForMatch(typed).toUcs4().size() >= kTrigram) {
        // The first match among the first names in order is the first match of all.
        statements << first(u"(SELECT \"_rid\", \"names\", \"names_fold\" FROM \"tab_person\" ORDER BY "_s + nameOrder()
                                + u" LIMIT %1) AS firstnames"_s.arg(kOrderedWindow),
                            plainNameCondition(typed, match));
    }
    statements << first(u"\"tab_person\""_s, nameCondition(typed, match, engine));
    return statements;
}

std::optional<NameHit> firstNameInOrder(Database &db, const QString &typed, NameMatch match, DbError *error)
{
    for (const Condition &statement : firstNameStatements(typed, match, db.dialect().engine())) {
        DbError e;
        const platform::RowSet rows = db.query(statement.sql, statement.params, &e);
        if (e) {
            if (error)
                *error = e;
            return std::nullopt;
        }
        if (!rows.isEmpty())
            return NameHit{rows.row(0).at(0).toLongLong(), rows.row(0).at(1).toString()};
    }
    return std::nullopt;
}

QString sameNameKey(const QString &name)
{
    return platform::foldForMatch(name).simplified();
}

std::optional<qint64> patientWithSameName(Database &db, const QString &name, qint64 exceptRowId, DbError *error)
{
    const QString key = sameNameKey(name);
    if (key.isEmpty())
        return std::nullopt;
    // The folded names that begin with the first word, or with a blank:
    // two ranges of their index; the rest of the comparison is the key's.
    const QString firstWord = key.section(u' ', 0, 0);
    DbError e;
    const platform::RowSet rows
        = db.query(u"SELECT \"id\", \"names\" FROM \"tab_person\" WHERE (\"names_fold\" LIKE ? ESCAPE '\\' "
                   "OR \"names_fold\" LIKE ' %') AND \"_rid\" <> ? ORDER BY \"id\""_s,
                   {QString(platform::likeLiteral(firstWord) + u'%'), exceptRowId}, &e);
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    for (int r = 0; r < rows.count(); ++r)
        if (!rows.row(r).at(0).isNull() && sameNameKey(rows.row(r).at(1).toString()) == key)
            return rows.row(r).at(0).toLongLong();
    return std::nullopt;
}

std::optional<double> typedNumber(const QString &text)
{
    const QString t = platform::dates::withLatinDigits(text).trimmed();
    bool ok = false;
    const double n = t.toDouble(&ok);
    // toDouble() also takes "inf" and "nan", which no one means as a number.
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

Period checkPeriod(const QString &startText, const QString &endText)
{
    Period p;
    if (startText.trimmed().isEmpty()) {
        p.fault = PeriodFault::StartEmpty;
        return p;
    }
    if (endText.trimmed().isEmpty()) {
        p.fault = PeriodFault::EndEmpty;
        return p;
    }
    const auto start = platform::dates::parseDate(startText);
    if (!start) {
        p.fault = PeriodFault::StartNotADate;
        return p;
    }
    const auto end = platform::dates::parseDate(endText);
    if (!end) {
        p.fault = PeriodFault::EndNotADate;
        return p;
    }
    p.start = *start;
    p.end = *end;
    if (p.start > p.end)
        p.fault = PeriodFault::StartAfterEnd;
    return p;
}

QString periodVisitsSql()
{
    return u"SELECT \"id\", \"الاسم\", \"التاريخ\", \"الشكاية\", \"idkey\" FROM \"Q_Find_Date\" "
           "WHERE \"التاريخ\" BETWEEN ? AND ? ORDER BY \"التاريخ\", \"idkey\""_s;
}

QVariantList periodVisitsParams(QDate start, QDate end)
{
    return {platform::dates::storageText(start), platform::dates::storageText(end)};
}

} // namespace clinic::patientsearch
