#include "platform/db/recordsource.h"

#include "platform/db/database.h"
#include "platform/db/money.h"
#include "platform/db/sqldialect.h"
#include "platform/db/dates.h"

using namespace Qt::StringLiterals;

namespace platform {

namespace {

constexpr int kPageSize = 200;
constexpr int kCacheLimit = 4000;

bool isDateType(const QString &t)
{
    return t == u"date"_s;
}
bool isDateTimeType(const QString &t)
{
    return t == u"datetime"_s;
}
bool isTimeType(const QString &t)
{
    return t == u"time"_s;
}
bool isBoolType(const QString &t)
{
    return t == u"boolean"_s || t == u"bool"_s;
}
bool isIntegerType(const QString &t)
{
    return t.contains(u"int"_s);
}
bool isCurrencyType(const QString &t)
{
    return t == u"currency"_s;
}
bool isNumberType(const QString &t)
{
    return t.contains(u"real"_s) || t.contains(u"floa"_s) || t.contains(u"doub"_s) || t.contains(u"numeric"_s);
}

} // namespace

RecordSource::RecordSource(QObject *parent) : QObject(parent)
{
}

RecordSource::~RecordSource() = default;

void RecordSource::setDatabase(Database *db)
{
    m_db = db;
    m_identity.clear();
}

void RecordSource::setTable(const QString &table, const QString &condition, const QVariantList &params,
                            const QString &orderBy)
{
    m_table = table;
    m_condition = condition;
    m_params = params;
    m_orderBy = orderBy;
    m_sql.clear();
    m_identity.clear();
}

void RecordSource::setQuery(const QString &sql, const QVariantList &params)
{
    m_table.clear();
    m_sql = sql;
    m_params = params;
}

bool RecordSource::fail(const DbError &e, DbError *out)
{
    m_lastError = e;
    if (out)
        *out = e;
    emit errorOccurred(e);
    return false;
}

bool RecordSource::hasCurrentRow() const
{
    return !m_adding && !m_onDeleted && m_pos >= 0 && m_pos < rowCount();
}

qint64 RecordSource::currentRowId() const
{
    return hasCurrentRow() ? m_ids.at(m_pos) : -1;
}

int RecordSource::columnIndex(const QString &column) const
{
    return m_columnIndex.value(column.toCaseFolded(), -1);
}

void RecordSource::indexColumns()
{
    m_columnIndex.clear();
    m_columnIndex.reserve(m_columns.size());
    // The first of two names that differ only in letter case wins, as a
    // search from the front would.
    for (int i = int(m_columns.size()) - 1; i >= 0; --i)
        m_columnIndex.insert(m_columns.at(i).toCaseFolded(), i);
}

QString RecordSource::columnType(const QString &column) const
{
    const int i = columnIndex(column);
    return i < 0 ? QString() : m_types.at(i);
}

bool RecordSource::requery(DbError *error)
{
    if (!m_db || !m_db->isOpen())
        return fail(DbError::make(DbError::Kind::Other, u"The record source has no open database."_s), error);
    if (!flush(error))
        return false;
    DbError e;
    if (m_model)
        m_model->beginResetModel();
    m_cache.clear();
    m_queryRows.clear();
    m_ids.clear();
    m_columns.clear();
    m_types.clear();
    m_columnIndex.clear();
    m_edits.clear();
    m_adding = false;
    m_onDeleted = false;
    bool ok = true;
    if (!m_table.isEmpty()) {
        m_identity.clear();
        for (const auto &[name, type] : m_db->columnTypes(m_table)) {
            if (name.compare(kRowIdColumn, Qt::CaseInsensitive) == 0) {
                m_identity = quoted(kRowIdColumn);
                continue;
            }
            m_columns << name;
            m_types << type;
        }
        if (m_identity.isEmpty())
            m_identity = m_db->dialect().engineRowIdentity();
        QString from = u" FROM "_s + quoted(m_table);
        if (!m_condition.isEmpty())
            from += u" WHERE "_s + m_condition;
        from += u" ORDER BY "_s + (m_orderBy.isEmpty() ? m_identity : m_orderBy);
        if (m_identity.isEmpty()) {
            e = DbError::make(DbError::Kind::Other, u"The table %1 has no row identity."_s.arg(m_table));
            ok = false;
        } else {
            // The first page with its values: for the few rows of a patient's
            // visits that is all of them, in one statement.
            QStringList cols{m_identity};
            for (const QString &c : std::as_const(m_columns))
                cols << quoted(c);
            const RowSet page = m_db->query(
                u"SELECT "_s + cols.join(u", "_s) + from + u" LIMIT "_s + QString::number(kPageSize + 1), m_params, &e);
            ok = !e;
            for (int i = 0; ok && i < page.count(); ++i) {
                QVariantList values = page.row(i);
                const qint64 id = values.takeFirst().toLongLong();
                m_ids << id;
                if (i < kPageSize)
                    m_cache.insert(id, values);
            }
            if (ok && page.count() > kPageSize) {
                const auto ids = m_db->integers(u"SELECT "_s + m_identity + from, m_params, &e);
                ok = ids.has_value();
                m_ids = ok ? *ids : QList<qint64>();
            }
        }
    } else {
        RowSet rows = m_db->query(m_sql, m_params, &e);
        if (e) {
            ok = false;
        } else {
            m_columns = rows.columns();
            for (int i = 0; i < m_columns.size(); ++i)
                m_types << QString();
            m_ids.reserve(rows.count());
            for (int i = 0; i < rows.count(); ++i) {
                m_queryRows << rows.row(i);
                m_ids << i;
            }
        }
    }
    indexColumns();
    m_pos = 0; // the first row; on an empty source both ends at once
    if (m_model)
        m_model->endResetModel();
    emit requeried();
    emit currentRowChanged();
    if (!ok)
        return fail(e, error);
    return true;
}

bool RecordSource::appendNewRows(DbError *error)
{
    if (isReadOnly())
        return requery(error);
    if (!m_db || !m_db->isOpen())
        return fail(DbError::make(DbError::Kind::Other, u"The record source has no open database."_s), error);
    if (!flush(error))
        return false;
    // The highest identity held now: a deleted last row's number may be
    // given again by the engine.
    qint64 highest = 0;
    for (qint64 id : std::as_const(m_ids))
        highest = std::max(highest, id);
    const QString identity = rowIdentity();
    if (identity.isEmpty())
        return fail(DbError::make(DbError::Kind::Other, u"The table %1 has no row identity."_s.arg(m_table)), error);
    QString sql = u"SELECT "_s + identity + u" FROM "_s + quoted(m_table) + u" WHERE "_s + identity + u" > ?"_s;
    if (!m_condition.isEmpty())
        sql += u" AND ("_s + m_condition + u')';
    // In the order they were added: a range of the identity is read from
    // its own key, where the source's order might scan the whole table.
    sql += u" ORDER BY "_s + identity;
    QVariantList params{highest};
    params += m_params;
    DbError e;
    const RowSet added = m_db->query(sql, params, &e);
    if (e)
        return fail(e, error);
    if (added.count() == 0)
        return true;
    const int from = rowCount();
    const bool wasAfterLast = m_pos >= from;
    if (m_model)
        m_model->beginInsertRows({}, from, from + added.count() - 1);
    for (int i = 0; i < added.count(); ++i)
        m_ids << added.row(i).at(0).toLongLong();
    if (wasAfterLast)
        m_pos = rowCount();
    if (m_model)
        m_model->endInsertRows();
    for (int row = from; row < rowCount(); ++row)
        emit rowInserted(row);
    return true;
}

// Rows are told apart by our hidden row identity; a table made by another
// tool has only the engine's own, where it keeps one.
QString RecordSource::rowIdentity() const
{
    if (m_identity.isEmpty() && m_db && !m_table.isEmpty()) {
        m_identity = m_db->columnsOf(m_table).contains(kRowIdColumn, Qt::CaseInsensitive)
            ? quoted(kRowIdColumn)
            : m_db->dialect().engineRowIdentity();
    }
    return m_identity;
}

void RecordSource::fetchAround(int row) const
{
    if (m_table.isEmpty() || row < 0 || row >= rowCount())
        return;
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();
    const int from = std::max(0, row - kPageSize / 4);
    const int to = std::min(rowCount(), from + kPageSize);
    QVariantList params;
    QStringList marks;
    for (int i = from; i < to; ++i) {
        if (m_cache.contains(m_ids.at(i)))
            continue;
        params << m_ids.at(i);
        marks << u"?"_s;
    }
    if (params.isEmpty())
        return;
    const QString identity = rowIdentity();
    QStringList cols{identity};
    for (const QString &c : m_columns)
        cols << quoted(c);
    const QString sql = u"SELECT "_s + cols.join(u", "_s) + u" FROM "_s + quoted(m_table) + u" WHERE "_s + identity
        + u" IN ("_s + marks.join(u',') + u')';
    RowSet rs = m_db->query(sql, params);
    for (int i = 0; i < rs.count(); ++i) {
        QVariantList values = rs.row(i);
        const qint64 id = values.takeFirst().toLongLong();
        m_cache.insert(id, values);
    }
}

const QVariantList *RecordSource::rowValues(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (m_table.isEmpty())
        return &m_queryRows.at(row);
    const qint64 id = m_ids.at(row);
    auto it = m_cache.constFind(id);
    if (it == m_cache.constEnd()) {
        fetchAround(row);
        it = m_cache.constFind(id);
        if (it == m_cache.constEnd())
            return nullptr; // deleted behind our back
    }
    return &it.value();
}

QVariant RecordSource::storedValue(int row, const QString &column) const
{
    const int c = columnIndex(column);
    const QVariantList *values = rowValues(row);
    return (c < 0 || !values) ? QVariant() : values->value(c);
}

QVariant RecordSource::value(const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return {};
    auto edit = m_edits.constFind(c);
    if (edit != m_edits.constEnd())
        return edit.value();
    if (m_adding || !hasCurrentRow())
        return {};
    const QVariantList *values = rowValues(m_pos);
    return values ? values->value(c) : QVariant();
}

bool RecordSource::setValue(const QString &column, const QVariant &value)
{
    if (isReadOnly())
        return false;
    const int c = columnIndex(column);
    if (c < 0 || (!m_adding && !hasCurrentRow()))
        return false;
    m_edits.insert(c, value);
    return true;
}

bool RecordSource::convertForStore(const QString &column, const QVariant &in, QVariant *out, DbError *error) const
{
    const QString type = columnType(column);
    const bool isText = in.typeId() == QMetaType::QString;
    const QString text = isText ? in.toString() : QString();
    auto invalid = [&](const QString &what) {
        if (error)
            *error
                = DbError::make(DbError::Kind::InvalidValue, u"'%1' is not %2 (column %3)."_s.arg(text, what, column));
        return false;
    };
    if (in.isNull() || (isText && text.trimmed().isEmpty() && !type.contains(u"text"_s))) {
        *out = QVariant();
        return true;
    }
    if (isText && text.isEmpty()) {
        *out = QVariant();
        return true;
    }
    if (isDateType(type)) {
        const auto d = isText ? dates::parseDate(text) : dates::fromStored(in);
        if (!d)
            return invalid(u"a date"_s);
        *out = dates::storageText(*d);
        return true;
    }
    if (isDateTimeType(type)) {
        std::optional<QDateTime> dt;
        if (in.typeId() == QMetaType::QDateTime)
            dt = in.toDateTime();
        else
            dt = dates::parseDateTime(in.toString());
        if (!dt)
            return invalid(u"a date"_s);
        *out = dates::storageText(*dt);
        return true;
    }
    if (isTimeType(type)) {
        std::optional<QTime> t;
        if (in.typeId() == QMetaType::QTime)
            t = in.toTime();
        else
            t = dates::parseTime(in.toString());
        if (!t)
            return invalid(u"a time"_s);
        *out = dates::storageText(*t);
        return true;
    }
    if (isBoolType(type)) {
        *out = in.toBool() ? 1 : 0;
        return true;
    }
    if (isCurrencyType(type)) {
        // Exact ten-thousandths; a typed amount goes through the decimal
        // text, never through a double.
        if (isText) {
            const auto units = money::parse(text);
            if (!units)
                return invalid(u"an amount"_s);
            *out = qlonglong(*units);
            return true;
        }
        bool ok = false;
        const qlonglong units = in.toLongLong(&ok);
        if (!ok || in.typeId() == QMetaType::Double)
            return invalid(u"an amount"_s);
        *out = units;
        return true;
    }
    if (isIntegerType(type) && isText) {
        bool ok = false;
        const qlonglong n = dates::withLatinDigits(text).trimmed().toLongLong(&ok);
        if (!ok)
            return invalid(u"a whole number"_s);
        *out = n;
        return true;
    }
    if (isNumberType(type) && isText) {
        bool ok = false;
        const double n = dates::withLatinDigits(text).trimmed().toDouble(&ok);
        if (!ok)
            return invalid(u"a number"_s);
        *out = n;
        return true;
    }
    *out = in;
    return true;
}

bool RecordSource::update(DbError *error)
{
    if (isReadOnly())
        return fail(DbError::make(DbError::Kind::Other, u"The record source is read only."_s), error);
    if (!m_adding && m_edits.isEmpty())
        return true;
    if (!m_adding && !hasCurrentRow())
        return fail(DbError::make(DbError::Kind::Other, u"No current record."_s), error);
    QStringList names;
    QVariantList values;
    QList<int> order = m_edits.keys();
    std::sort(order.begin(), order.end());
    for (int c : order) {
        QVariant v;
        DbError e;
        if (!convertForStore(m_columns.at(c), m_edits.value(c), &v, &e))
            return fail(e, error);
        names << quoted(m_columns.at(c));
        values << v;
    }
    DbError e;
    if (m_adding) {
        QString sql;
        if (names.isEmpty()) {
            sql = u"INSERT INTO "_s + quoted(m_table) + u" DEFAULT VALUES"_s;
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << u"?"_s;
            sql = u"INSERT INTO "_s + quoted(m_table) + u" ("_s + names.join(u", "_s) + u") VALUES ("_s
                + marks.join(u", "_s) + u')';
        }
        if (!m_db->exec(sql, values, &e))
            return fail(e, error);
        const int row = rowCount();
        const bool newRowShown = m_model && m_model->m_showsNewRow;
        if (m_model && !newRowShown)
            m_model->beginInsertRows({}, row, row);
        m_ids << m_db->lastInsertId();
        m_edits.clear();
        m_adding = false;
        m_pos = row;
        if (m_model) {
            if (newRowShown) {
                // The empty row becomes the stored one; a fresh empty row follows it.
                m_model->beginInsertRows({}, row + 1, row + 1);
                m_model->endInsertRows();
                emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
            } else {
                m_model->endInsertRows();
            }
        }
        emit rowInserted(row);
        emit rowStored(row);
        return true;
    }
    QStringList sets;
    for (const QString &n : names)
        sets << n + u" = ?"_s;
    values << m_ids.at(m_pos);
    const QString sql
        = u"UPDATE "_s + quoted(m_table) + u" SET "_s + sets.join(u", "_s) + u" WHERE "_s + rowIdentity() + u" = ?"_s;
    const std::optional<int> changed = m_db->exec(sql, values, &e);
    if (!changed)
        return fail(e, error);
    // Another workstation deleted the row: the edits stay for the window to
    // decide on, and the row is never written back as a new one.
    if (*changed == 0)
        return fail(
            DbError::make(DbError::Kind::RowGone,
                          u"The row of %1 being stored no longer exists; it was deleted meanwhile."_s.arg(m_table)),
            error);
    m_cache.remove(m_ids.at(m_pos));
    m_edits.clear();
    if (m_model)
        emit m_model->dataChanged(m_model->index(m_pos, 0), m_model->index(m_pos, m_model->columnCount() - 1));
    emit rowStored(m_pos);
    return true;
}

void RecordSource::cancelUpdate()
{
    const bool wasAdding = m_adding;
    m_edits.clear();
    m_adding = false;
    if (wasAdding) {
        if (m_pos >= rowCount())
            m_pos = rowCount() - 1;
        emit currentRowChanged();
    } else if (m_model && hasCurrentRow()) {
        emit m_model->dataChanged(m_model->index(m_pos, 0), m_model->index(m_pos, m_model->columnCount() - 1));
    }
}

bool RecordSource::flush(DbError *error)
{
    emit aboutToLeaveRow();
    if (!isDirty() && !m_adding)
        return true;
    if (m_adding && m_edits.isEmpty()) {
        // An added row nobody typed into is dropped, as a bound form does.
        cancelUpdate();
        return true;
    }
    return update(error);
}

void RecordSource::setPosition(int pos)
{
    m_pos = pos;
    m_onDeleted = false;
    emit currentRowChanged();
}

bool RecordSource::moveFirst()
{
    if (!flush(nullptr))
        return false;
    setPosition(0);
    return true;
}

bool RecordSource::moveLast()
{
    if (!flush(nullptr))
        return false;
    setPosition(std::max(0, rowCount() - 1));
    return true;
}

bool RecordSource::moveNext()
{
    if (!flush(nullptr))
        return false;
    int target = m_onDeleted ? m_pos : m_pos + 1;
    setPosition(std::min(target, rowCount()));
    return true;
}

bool RecordSource::movePrevious()
{
    if (!flush(nullptr))
        return false;
    setPosition(std::max(m_pos - 1, -1));
    return true;
}

bool RecordSource::moveTo(int row)
{
    if (row == m_pos && !m_adding && !m_onDeleted)
        return true;
    if (!flush(nullptr))
        return false;
    setPosition(std::clamp(row, -1, rowCount()));
    return true;
}

bool RecordSource::findFirstWhere(const QString &condition, const QVariantList &params, DbError *error)
{
    if (isReadOnly() || !m_db)
        return false;
    const QString identity = rowIdentity();
    QString sql = u"SELECT "_s + identity + u" FROM "_s + quoted(m_table) + u" WHERE ("_s + condition + u')';
    if (!m_condition.isEmpty())
        sql += u" AND ("_s + m_condition + u')';
    sql += u" ORDER BY "_s + (m_orderBy.isEmpty() ? identity : m_orderBy) + u" LIMIT 1"_s;
    QVariantList all = params;
    all += m_params;
    DbError e;
    RowSet rs = m_db->query(sql, all, &e);
    if (e)
        return fail(e, error);
    if (!rs.atRow())
        return false;
    const int row = int(m_ids.indexOf(rs.value(0).toLongLong()));
    if (row < 0)
        return false;
    if (!moveTo(row)) { // the pending edits were refused
        if (error)
            *error = m_lastError;
        return false;
    }
    return true;
}

bool RecordSource::findFirst(const QString &column, const QVariant &value, DbError *error)
{
    if (isReadOnly()) {
        const int c = columnIndex(column);
        for (int i = 0; c >= 0 && i < m_queryRows.size(); ++i) {
            if (m_queryRows.at(i).value(c) == value)
                return moveTo(i);
        }
        return false;
    }
    return findFirstWhere(quoted(column) + u" = ?"_s, {value}, error);
}

bool RecordSource::addNew()
{
    if (isReadOnly())
        return false;
    if (!flush(nullptr))
        return false;
    m_adding = true;
    m_onDeleted = false;
    m_edits.clear();
    m_pos = rowCount();
    emit currentRowChanged();
    return true;
}

bool RecordSource::deleteCurrent(DbError *error)
{
    if (isReadOnly() || !hasCurrentRow())
        return fail(DbError::make(DbError::Kind::Other, u"No current record."_s), error);
    DbError e;
    const qint64 id = m_ids.at(m_pos);
    if (!m_db->exec(u"DELETE FROM "_s + quoted(m_table) + u" WHERE "_s + rowIdentity() + u" = ?"_s, {id}, &e))
        return fail(e, error);
    m_edits.clear();
    const int row = m_pos;
    if (m_model)
        m_model->beginRemoveRows({}, row, row);
    m_ids.removeAt(row);
    m_cache.remove(id);
    if (m_model)
        m_model->endRemoveRows();
    m_onDeleted = true;
    emit rowRemoved(row);
    emit currentRowChanged();
    return true;
}

RecordSourceModel *RecordSource::model()
{
    if (!m_model)
        m_model = new RecordSourceModel(this);
    return m_model;
}

// --- RecordSourceModel ---

RecordSourceModel::RecordSourceModel(RecordSource *source) : QAbstractTableModel(source), m_source(source)
{
}

void RecordSourceModel::setShowsNewRow(bool shows)
{
    if (shows == m_showsNewRow)
        return;
    beginResetModel();
    m_showsNewRow = shows;
    endResetModel();
}

bool RecordSourceModel::isNewRow(int row) const
{
    return m_showsNewRow && row == m_source->rowCount();
}

int RecordSourceModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_source->rowCount() + (m_showsNewRow ? 1 : 0);
}

int RecordSourceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_source->m_columns.size());
}

QVariant RecordSourceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QString column = m_source->m_columns.value(index.column());
    const bool current = (index.row() == m_source->m_pos) && (m_source->m_adding || m_source->hasCurrentRow());
    QVariant v = current ? m_source->value(column) : m_source->storedValue(index.row(), column);
    const QString type = m_source->m_types.value(index.column());
    if (role == Qt::DisplayRole && isDateType(type)) {
        if (const auto d = dates::fromStored(v))
            return dates::shortDateText(*d);
    }
    if (isCurrencyType(type) && v.typeId() != QMetaType::QString)
        return money::textOfStored(v);
    return v;
}

bool RecordSourceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_source->isReadOnly())
        return false;
    const int row = index.row();
    if (isNewRow(row)) {
        if (!m_source->m_adding && !m_source->addNew())
            return false;
    } else if (row != m_source->m_pos || m_source->m_adding || m_source->m_onDeleted) {
        if (!m_source->moveTo(row))
            return false;
    }
    if (!m_source->setValue(m_source->m_columns.value(index.column()), value))
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags RecordSourceModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_source->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

void RecordSourceModel::setHeading(int column, const QString &heading)
{
    m_headings.insert(column, heading);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QVariant RecordSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        auto it = m_headings.constFind(section);
        return it != m_headings.constEnd() ? it.value() : m_source->m_columns.value(section);
    }
    return section + 1;
}

} // namespace platform
