/*
 * Builds the row a visit report is printed from, keeps the print heading in the first row of
 * tab_Lab, and reads numbers from typed text. The database functions collect the errors of their
 * statements in a local DbError, so they can test for failure even when the caller passes no error
 * pointer, and hand it on through failWith().
 */
#include "clinic/store/visitreport.h"

#include "platform/db/database.h"

#include <limits>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;
using platform::Transaction;

namespace clinic {

namespace {

// Answers false whatever happens, so that a caller can report and leave in one return.
bool failWith(const DbError &e, DbError *error)
{
    if (error)
        *error = e;
    return false;
}

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QString prescriptionLine(const QString &medicine, const QString &form)
{
    return u" - "_s + medicine + u" { "_s + form + u" } "_s + u"\n\r"_s;
}

std::optional<QString> StagePrescriptionText(Database &db, qint64 visitKey, DbError *error)
{
    DbError e;
    // Ordered by the row identity, so that the lines follow the order of the rows; N_D is printed
    // as the name and ch_s as the form.
    const platform::RowSet rows = db.query(
        u"SELECT \"id_m\", \"N_D\", \"ch_s\" FROM \"Tab_Medicine_Per\" WHERE \"id_m\" = ? ORDER BY \"_rid\""_s,
        {visitKey}, &e);
    if (e) {
        failWith(e, error);
        return std::nullopt;
    }
    QString out;
    for (int i = 0; i < rows.count(); ++i)
        out += prescriptionLine(text(rows.row(i).at(1)), text(rows.row(i).at(2)));
    return out;
}

bool stageVisitReport(Database &db, qint64 visitKey, DbError *error)
{
    DbError e;
    Transaction work(db);
    if (!work.isActive())
        return failWith(db.lastError(), error);
    if (!db.exec(u"DELETE FROM \"Tab_Print_Per\" WHERE \"id_m\" = ?"_s, {visitKey}, &e))
        return failWith(e, error);
    // "4" and "87" stand in double quotes because they are column names, not numbers. A visit that
    // does not exist inserts 0 rows, which is a success, and the UPDATE below then finds no row
    // either.
    const std::optional<int> staged
        = db.exec(u"INSERT INTO \"Tab_Print_Per\" (\"id_m\", \"shk\", \"tsh\") "
                  "SELECT \"idkey\", \"4\", \"87\" FROM \"Q_print_Per\" WHERE \"idkey\" = ?"_s,
                  {visitKey}, &e);
    if (!staged)
        return failWith(e, error);
    const std::optional<QString> treatment = StagePrescriptionText(db, visitKey, &e);
    if (!treatment)
        return failWith(e, error);
    // With no medicine the column stays empty (null), not an empty text.
    if (!treatment->isEmpty()
        && !db.exec(u"UPDATE \"Tab_Print_Per\" SET \"Ad\" = ? WHERE \"id_m\" = ?"_s, {*treatment, visitKey}, &e))
        return failWith(e, error);
    return work.commit(error);
}

std::optional<QString> readPrintHeading(Database &db, DbError *error)
{
    DbError e;
    const platform::RowSet rows = db.query(u"SELECT \"lab\" FROM \"tab_Lab\" ORDER BY \"_rid\" LIMIT 1"_s, {}, &e);
    if (e) {
        failWith(e, error);
        return std::nullopt;
    }
    // Leaves error untouched, which is how a caller tells a missing heading from a failed read.
    if (rows.isEmpty() || rows.row(0).at(0).isNull())
        return std::nullopt;
    return rows.row(0).at(0).toString();
}

bool ensurePrintHeadingRow(Database &db, DbError *error)
{
    DbError e;
    const QVariant count = db.scalar(u"SELECT count(*) FROM \"tab_Lab\""_s, {}, &e);
    if (e)
        return failWith(e, error);
    if (count.toLongLong() > 0)
        return true;
    if (!db.exec(u"INSERT INTO \"tab_Lab\" (\"lab\") VALUES (?)"_s, {u" "_s}, &e))
        return failWith(e, error);
    return true;
}

bool savePrintHeading(Database &db, const QString &heading, DbError *error)
{
    DbError e;
    Transaction work(db);
    if (!work.isActive())
        return failWith(db.lastError(), error);
    // min(_rid) picks the same row that readPrintHeading() reads first. In an empty table it is
    // null and matches nothing, so 0 rows change and the INSERT below runs.
    const std::optional<int> changed
        = db.exec(u"UPDATE \"tab_Lab\" SET \"lab\" = ? WHERE \"_rid\" = (SELECT min(\"_rid\") FROM \"tab_Lab\")"_s,
                  {heading}, &e);
    if (!changed)
        return failWith(e, error);
    if (*changed == 0 && !db.exec(u"INSERT INTO \"tab_Lab\" (\"lab\") VALUES (?)"_s, {heading}, &e))
        return failWith(e, error);
    return work.commit(error);
}

qint64 numericValue(const QString &value)
{
    qsizetype i = 0;
    while (i < value.size() && value.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < value.size() && (value.at(i) == u'-' || value.at(i) == u'+')) {
        negative = value.at(i) == u'-';
        ++i;
    }
    qint64 out = 0;
    for (; i < value.size() && value.at(i) >= u'0' && value.at(i) <= u'9'; ++i) {
        // Stops before the next digit could overflow: once out reaches 922337203685477580, further
        // digits are dropped. The sign is applied at the end, so " -12a" gives -12.
        if (out > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        out = out * 10 + (value.at(i).unicode() - u'0');
    }
    return negative ? -out : out;
}

} // namespace clinic
