/*
 * Supplies reports with rows that were read completely beforehand. The factory from clinicFeed
 * opens the database, copies the statement's rows into memory and closes it before handing over
 * the feed; labResultsFeed runs such a factory and rewrites the result column of its rows. A
 * failure still yields a feed, with its reason in error().
 */
#include "clinic/reports/clinicfeed.h"

#include "clinic/store/labrequests.h"
#include "platform/db/database.h"

using namespace Qt::StringLiterals;

namespace clinic {

namespace {

// Rows held in memory together with the error of the read that produced them. After a failed open
// next() finds no rows, so error() is what tells failure from an empty result.
class ReadFeed : public platform::report::RowFeed {
public:
    ReadFeed(platform::report::RowSet rows, QString error) : m_rows(std::move(rows)), m_error(std::move(error)) { }
    QStringList columns() const override { return m_rows.columns(); }
    bool next() override { return m_rows.next(); }
    QVariant value(int column) const override { return m_rows.value(column); }
    QString error() const override { return m_error; }

private:
    platform::report::MemoryFeed m_rows;
    QString m_error;
};

} // namespace

platform::report::FeedFactory clinicFeed(const QString &databasePath, const QString &sql, const QVariantList &params)
{
    // The arguments are captured by value because the factory can run long after this call; each
    // run reads the file afresh.
    return [databasePath, sql, params]() -> std::unique_ptr<platform::report::RowFeed> {
        platform::Database db;
        platform::DbError e;
        platform::report::RowSet rows;
        if (db.open(databasePath, &e)) {
            const platform::RowSet read = db.query(sql, params, &e);
            rows.columns = read.columns();
            for (int i = 0; i < read.count(); ++i)
                rows.rows.append(read.row(i));
        }
        db.close();
        // An error without a message gets a fixed text, so an empty error() means the read
        // succeeded.
        return std::make_unique<ReadFeed>(std::move(rows),
                                          e ? (e.message.isEmpty() ? u"database error"_s : e.message) : QString());
    };
}

platform::report::FeedFactory labResultsFeed(const QString &databasePath, qint64 visitKey)
{
    return [rows = clinicFeed(databasePath, lab::resultRowsStatement(), {visitKey})] {
        auto read = rows();
        platform::report::RowSet marked;
        marked.columns = read->columns();
        // indexOf gives -1 for an absent column, as after a failed open; rows are then passed on
        // unmarked.
        const int result = int(marked.columns.indexOf(u"Result"_s));
        const int normal = int(marked.columns.indexOf(u"Nor"_s));
        while (read->next()) {
            QVariantList row;
            for (int c = 0; c < marked.columns.size(); ++c)
                row << read->value(c);
            if (result >= 0 && normal >= 0)
                row[result] = lab::markedResult(row.at(result).toString(), row.at(normal).toString());
            marked.rows.append(row);
        }
        // The marked rows form a new feed, so the first feed's error has to be carried over.
        return std::unique_ptr<platform::report::RowFeed>(std::make_unique<ReadFeed>(std::move(marked), read->error()));
    };
}

} // namespace clinic
