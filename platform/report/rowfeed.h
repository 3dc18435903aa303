#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform::report {

// The rows a report prints, read once from the start.
class RowFeed {
public:
    virtual ~RowFeed() = default;
    virtual QStringList columns() const = 0;
    // Moves to the next row; false after the last one or on a read error.
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    // Empty unless opening or reading failed.
    virtual QString error() const { return {}; }

    // Index of a column by name, ignoring letter case; -1 when absent.
    int columnIndex(const QString &name) const;
};

// A report's data source: opened fresh for each print and released when the
// returned feed is destroyed. May return null when the source cannot open.
using FeedFactory = std::function<std::unique_ptr<RowFeed>()>;

struct RowSet {
    QStringList columns;
    QList<QVariantList> rows;
};

class MemoryFeed : public RowFeed {
public:
    explicit MemoryFeed(RowSet rows);
    QStringList columns() const override;
    bool next() override;
    QVariant value(int column) const override;

private:
    RowSet m_rows;
    qsizetype m_current = -1;
};

// Over an executed select; the query's connection must outlive the feed.
class QueryFeed : public RowFeed {
public:
    explicit QueryFeed(QSqlQuery query);
    QStringList columns() const override;
    bool next() override;
    QVariant value(int column) const override;
    QString error() const override;

private:
    QSqlQuery m_query;
    QStringList m_columns;
};

// Reads what is left of a feed into memory; error holds the feed's error.
RowSet readAll(RowFeed &feed, QString *error = nullptr);

} // namespace platform::report
