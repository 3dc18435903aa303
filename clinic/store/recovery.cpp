/*
 * Carries edits that could not be stored across a restart. unsavedRowOf() copies the pending edits
 * of a source's current row, saveUnsavedRows() writes such rows to a JSON file, loadUnsavedRows()
 * reads them back, and storeUnsavedRows() puts them into the register as one unit. Between saving
 * and storing, dates and times are plain text, and table and column names count as outside input
 * until storeUnsavedRows() has checked them against the register.
 */
#include "clinic/store/recovery.h"

#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/sqldialect.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic {

QString recoveryFilePath(const QString &folder)
{
    return QDir(folder).filePath(u"Kalvaro-unsaved.json"_s);
}

std::optional<UnsavedRow> unsavedRowOf(const platform::RecordSource &source, qint64 patient)
{
    // A row being added has no stored identity that a later UPDATE could find, so just an edited
    // existing row is kept.
    if (!source.isDirty() || source.isAdding() || !source.hasCurrentRow() || source.currentRowId() <= 0)
        return std::nullopt;
    UnsavedRow row;
    row.table = source.table();
    row.rowId = source.currentRowId();
    row.patient = patient;
    row.values = source.pendingEdits();
    return row;
}

namespace {

QJsonValue toJson(const QVariant &v)
{
    // Dates and times keep the text form the register stores.
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QTime: return v.toTime().toString(u"hh:mm:ss.zzz"_s);
    default: return QJsonValue::fromVariant(v);
    }
}

} // namespace

bool saveUnsavedRows(const QString &path, const QList<UnsavedRow> &rows)
{
    QJsonArray list;
    for (const UnsavedRow &r : rows) {
        QJsonObject values;
        for (auto it = r.values.cbegin(); it != r.values.cend(); ++it)
            values.insert(it.key(), toJson(it.value()));
        // Both numbers go out as text: a JSON number is commonly read as a double, which is exact
        // only up to 2^53, while a qint64 can be larger.
        list.append(QJsonObject{{u"table"_s, r.table},
                                {u"row"_s, QString::number(r.rowId)},
                                {u"patient"_s, QString::number(r.patient)},
                                {u"values"_s, values}});
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Patients' details: for this user's eyes only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result of the write needs no test of its own: after a write error commit() answers false
    // and leaves the earlier file in place.
    f.write(QJsonDocument(list).toJson());
    return f.commit();
}

QList<UnsavedRow> loadUnsavedRows(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<UnsavedRow> out;
    // A damaged file parses to a null document, whose array is empty, so the answer is an empty
    // list.
    for (const QJsonValue &item : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonObject o = item.toObject();
        UnsavedRow r;
        r.table = o.value(u"table"_s).toString();
        r.rowId = o.value(u"row"_s).toString().toLongLong();
        r.patient = o.value(u"patient"_s).toString().toLongLong();
        r.values = o.value(u"values"_s).toObject().toVariantMap();
        // An identity that is missing or not a number reads as 0 and drops the entry; an entry
        // without values would make an UPDATE with nothing to set.
        if (!r.table.isEmpty() && r.rowId > 0 && !r.values.isEmpty())
            out << r;
    }
    return out;
}

std::optional<int> storeUnsavedRows(Database &db, const QList<UnsavedRow> &rows, DbError *error)
{
    int written = 0;
    const bool stored = db.runUnit(
        [&](DbError *e) {
            written = 0;
            for (const UnsavedRow &r : rows) {
                const QStringList columns = db.columnsOf(r.table);
                if (columns.isEmpty() || !db.hasTable(r.table)) {
                    *e = DbError::make(DbError::Kind::MissingTable, u"No table %1 in the register."_s.arg(r.table));
                    return false;
                }
                QStringList sets;
                QVariantList params;
                for (auto it = r.values.cbegin(); it != r.values.cend(); ++it) {
                    if (!columns.contains(it.key()) || it.key() == platform::kRowIdColumn) {
                        *e = DbError::make(DbError::Kind::MissingTable,
                                           u"No column %1 in %2."_s.arg(it.key(), r.table));
                        return false;
                    }
                    // A column name cannot be bound as a parameter, so the check above decides
                    // what may enter the statement text; the value itself is bound.
                    sets << platform::quoted(it.key()) + u" = ?"_s;
                    params << it.value();
                }
                // Bound last, because the identity's placeholder follows those of the SET list.
                params << r.rowId;
                const QString identity = columns.contains(platform::kRowIdColumn, Qt::CaseInsensitive)
                    ? platform::quoted(platform::kRowIdColumn)
                    : db.dialect().engineRowIdentity();
                const auto changed = db.exec(u"UPDATE "_s + platform::quoted(r.table) + u" SET "_s + sets.join(u", "_s)
                                                 + u" WHERE "_s + identity + u" = ?"_s,
                                             params, e);
                if (!changed)
                    return false;
                // A row deleted meanwhile gives 0 here, which is no error and adds nothing.
                written += *changed;
            }
            return true;
        },
        error);
    return stored ? std::optional<int>(written) : std::nullopt;
}

} // namespace clinic
