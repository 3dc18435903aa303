#pragma once

#include "platform/db/dberror.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <map>
#include <optional>

namespace platform {

class Database;
class RecordSourceModel;

// A field that another connection changed between this one's read and its
// store, where this one changed it too: what was read here, what the other
// stored, and what was typed here (still pending).
struct EditConflict {
    QString column;
    QVariant read;
    QVariant theirs;
    QVariant mine;
};

// The bound data source of a window: the rows of a table (editable) or of a
// statement (read only), a current row, and the edits made to it. Edits are
// stored when the current row changes, before a re-read, or on update();
// a store that fails keeps the edits and the row, and says why.
//
// A small source is read whole at once. A large one is read in pages where
// it is shown: the first page on opening, the last one on moving there, and
// pages next to those read by the keys of the source's order from the row
// at their edge (a table row's identity ends every order, so that it is one
// total order). The count is asked of the engine once, when first needed,
// and kept by the source's own adds and deletes, so opening, adding and
// moving to either end cost the same at a thousand rows and at a million.
class RecordSource : public QObject {
    Q_OBJECT
public:
    explicit RecordSource(QObject *parent = nullptr);
    ~RecordSource() override;

    void setDatabase(Database *db);
    Database *database() const { return m_db; }

    // The rows of a table satisfying the condition, in the given order (the
    // row identity when empty). Nothing is read until requery().
    void setTable(const QString &table, const QString &condition = {}, const QVariantList &params = {},
                  const QString &orderBy = {});
    // The rows of a select statement; read only.
    void setQuery(const QString &sql, const QVariantList &params = {});
    QString table() const { return m_table; }
    bool isReadOnly() const { return m_table.isEmpty(); }

    // Stores pending edits, reads the rows again and moves to the first.
    [[nodiscard]] bool requery(DbError *error = nullptr);
    // Stores pending edits and places the rows added to the table since it
    // was read (identities above every row it holds) after the rows it has,
    // in the order they were added, as if each had been added here; the
    // position and the other rows stay.
    // For a source whose order puts new rows last, where re-reading every
    // row identity of a large table is needless.
    [[nodiscard]] bool appendNewRows(DbError *error = nullptr);
    // Sees what other connections committed since the source was read (rows
    // added or deleted elsewhere), keeping the current row: the count is
    // asked again and the pages are read afresh. One cheap statement when
    // nothing changed.
    [[nodiscard]] bool catchUp(DbError *error = nullptr);

    int rowCount() const;
    bool isEmpty() const;
    // -1 before the first row, rowCount() after the last.
    int currentRow() const { return m_pos; }
    // The hidden identity of a table's row; -1 for none (a row not stored yet).
    qint64 identityAt(int row) const { return idAt(row); }
    bool isBeforeFirst() const { return !m_adding && (m_pos < 0 || isEmpty()); }
    bool isAfterLast() const { return !m_adding && m_pos >= rowCount(); }
    bool hasCurrentRow() const;
    bool isAdding() const { return m_adding; }
    qint64 currentRowId() const;

    // Each move stores pending edits first; false when they were refused
    // (the position and the edits stay).
    [[nodiscard]] bool moveFirst();
    [[nodiscard]] bool moveLast();
    [[nodiscard]] bool moveNext(); // may leave the position after the last row
    [[nodiscard]] bool movePrevious(); // may leave the position before the first row
    [[nodiscard]] bool moveTo(int row);
    // Moves to the first row, in the source's order, satisfying a condition
    // on the table's columns (bound parameters). False, and the position
    // unchanged, when none does; also false when the rows could not be read,
    // and then the error says why.
    [[nodiscard]] bool findFirstWhere(const QString &condition, const QVariantList &params = {},
                                      DbError *error = nullptr);
    [[nodiscard]] bool findFirst(const QString &column, const QVariant &value, DbError *error = nullptr);

    // The table's columns, without the row identity and without the folded
    // copies the engine keeps for matching (namefold.h): no grid shows
    // them and no edit writes them.
    QStringList columns() const { return m_columns; }
    // True when the table keeps a folded copy of `column` for matching.
    bool hasFoldedCopy(const QString &column) const;
    // The declared type of a column in lower case ("date", "boolean", ...).
    QString columnType(const QString &column) const;
    // The value of the current row, with its pending edit if any.
    QVariant value(const QString &column) const;
    QVariant storedValue(int row, const QString &column) const;
    // Changes the current row (or the row being added) in memory.
    bool setValue(const QString &column, const QVariant &value);
    bool isDirty() const { return !m_edits.isEmpty(); }
    // The pending edits by column name, as typed (for keeping them when
    // they cannot be stored now).
    QVariantMap pendingEdits() const;
    // True when a pending edit holds a value: edits that only emptied
    // cells (null or blank text) count as nothing typed.
    bool hasTypedValues() const;

    // Starts a new, empty row; it joins the table (as the last row) when
    // stored. Pending edits are stored first.
    [[nodiscard]] bool addNew();
    // Writes the pending edits (or the new row) now. A field that another
    // connection changed since this one read it, and that was edited here
    // too, is never written over: the store fails with EditConflict, the
    // edits stay, conflicts() tells the fields and both values, and the row
    // shows what is stored now. Storing again then writes what was typed
    // here over it, knowingly. Edits to other fields merge as ever.
    [[nodiscard]] bool update(DbError *error = nullptr);
    void cancelUpdate();
    // Drops the pending edit of one field, which shows the stored value again.
    void cancelEdit(const QString &column);
    // The fields of the last store refused for an edit conflict.
    const QList<EditConflict> &conflicts() const { return m_conflicts; }
    // Deletes the current row. Afterwards there is no current row until a
    // move; moveNext() goes to the row that followed it.
    [[nodiscard]] bool deleteCurrent(DbError *error = nullptr);

    const DbError &lastError() const { return m_lastError; }
    // A model for grids over the same rows and current row.
    RecordSourceModel *model();

signals:
    void aboutToLeaveRow();
    void currentRowChanged();
    void requeried();
    void errorOccurred(const platform::DbError &error);
    void rowStored(int row);
    void rowInserted(int row);
    void rowRemoved(int row);

private:
    friend class RecordSourceModel;
    bool flush(DbError *error);
    bool fail(const DbError &e, DbError *out);
    const QVariantList *rowValues(int row) const;
    void fetchAround(int row) const;
    QString rowIdentity() const;

    // The identity of a row, read with its page when not yet known; -1 when
    // there is none (or it cannot be read).
    qint64 idAt(int row) const;
    int positionOf(qint64 id) const;
    int naturalCount() const { return rowCount() - int(m_appended.size()); }
    bool knownRowExists(int row) const;
    bool parseOrder();
    QString whereClause(const QStringList &more) const;
    QString orderClause(bool reversed) const;
    QString selectList() const;
    QString exclusion(QVariantList *params) const;
    // The values of the order's terms for one row (nullopt when gone).
    std::optional<QVariantList> orderValues(qint64 id, bool withCondition) const;
    // Rows after (or before) the row with these order values, in the
    // source's order, as a condition with its parameters.
    QString keyset(const QVariantList &values, bool after, QVariantList *params) const;
    QList<qint64> readPage(const QString &sql, const QVariantList &params, DbError *error = nullptr) const;
    QList<qint64> readBeyond(qint64 anchor, int count, bool forward) const;
    void fetchIds(int row) const;
    void addRun(int start, const QList<qint64> &ids) const;
    void trimRuns(int keep) const;
    bool readWhole(DbError *error);
    void placeAdded(qint64 id);
    void removeKnownRow(int row);
    std::optional<int> countBefore(qint64 id, DbError *error) const;
    int columnIndex(const QString &column) const;
    bool convertForStore(const QString &column, const QVariant &in, QVariant *out, DbError *error) const;
    void setPosition(int pos);

    Database *m_db = nullptr;
    QString m_table;
    QString m_condition;
    QString m_orderBy;
    QString m_sql;
    QVariantList m_params;

    mutable QString m_identity; // the expression of a table row's identity, once known
    QStringList m_columns;
    QStringList m_types;
    QHash<QString, int> m_columnIndex; // case-folded name -> index in m_columns
    QHash<QString, int> m_exactIndex; // name as stored -> index in m_columns
    void indexColumns();

    struct OrderTerm {
        QString expression;
        bool descending = false;
    };
    QList<OrderTerm> m_order; // ends with the row identity; empty: not paged
    bool m_pageable = false;
    // What the statements were built from: the table's column list as the
    // database handed it out; empty when they must be built again.
    QList<std::pair<QString, QString>> m_shape;
    QString m_selectList;
    QString m_firstPage;
    // Runs of consecutive rows whose identities are known, by their first row.
    mutable std::map<int, QList<qint64>> m_runs;
    mutable int m_count = -1; // rows of the source; -1 until first needed
    bool m_whole = true; // every identity is in m_runs[0]
    // Rows added here that the order puts elsewhere: they follow the others,
    // as an added row does until the next re-read.
    QList<qint64> m_appended;
    qint64 m_highest = 0; // the table's highest identity when read, for appendNewRows
    mutable QVariant m_dataVersion;
    mutable QHash<qint64, QVariantList> m_cache;
    QList<QVariantList> m_queryRows; // read-only sources keep their rows whole

    int m_pos = -1;
    bool m_onDeleted = false;
    bool m_adding = false;
    QHash<int, QVariant> m_edits; // by column index
    // What each edited field held when it was first edited here: a store
    // writes over it only while the database still holds it.
    QHash<int, QVariant> m_readValues;
    QList<EditConflict> m_conflicts;
    void clearEdits();
    bool updateCurrentRow(const QList<int> &order, const QStringList &names, QVariantList values, DbError *error);
    DbError m_lastError;
    RecordSourceModel *m_model = nullptr;
};

// A table model over a record source for grids. With showsNewRow it ends in
// an empty row; typing into it starts a new row of the source.
class RecordSourceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordSourceModel(RecordSource *source);

    void setShowsNewRow(bool shows);
    bool showsNewRow() const { return m_showsNewRow; }
    bool isNewRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setHeading(int column, const QString &heading);

private:
    friend class RecordSource;
    RecordSource *m_source;
    bool m_showsNewRow = false;
    QHash<int, QString> m_headings;
};

} // namespace platform
