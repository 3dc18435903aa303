/*
 * Keeps the layout of the database in one place, for creating it, upgrading it and recording
 * changes to it. The schema is built once, on first use, and its only migration is made from the
 * list of tracked tables, so a column added to a table but not to that list is stored without
 * being recorded. Both are function-local statics, so references to them stay usable.
 */
#include "dental/pelmoraschema.h"

namespace dental {

using namespace Qt::StringLiterals;

using platform::ColumnType;

const platform::SchemaDef &pelmoraSchema()
{
    static const platform::SchemaDef schema = [] {
        using namespace names;
        platform::SchemaDef s;
        s.tables = {
            {kNames, {{kPatientName, ColumnType::Text}}, {}},
            {kPersonal,
             {{kSex, ColumnType::Text},
              {kAge, ColumnType::Text},
              {kResidence, ColumnType::Text},
              {kPhone, ColumnType::Text},
              {kMaritalStatus, ColumnType::Text}},
             {}},
            {kPrevious, {{kPreviousIllnesses, ColumnType::Memo}}, {}},
            {kRecent, {{kRecentIllnesses, ColumnType::Memo}}, {}},
        };
        s.migrations = {platform::historyMigration(1, historyTables())};
        return s;
    }();
    return schema;
}

const QList<platform::TrackedTable> &historyTables()
{
    // Each page's table stands alone: a record is its own row.
    static const QList<platform::TrackedTable> tables = [] {
        using namespace names;
        const QString own = u"ROW.\"_rid\""_s;
        return QList<platform::TrackedTable>{
            {kNames, own, {kPatientName}},
            {kPersonal, own, {kSex, kAge, kResidence, kPhone, kMaritalStatus}},
            {kPrevious, own, {kPreviousIllnesses}},
            {kRecent, own, {kRecentIllnesses}},
        };
    }();
    return tables;
}

// Copies the matching definition out of the full schema. An unknown name gives a schema without
// tables, and the migrations are not copied.
platform::SchemaDef tableSchema(const QString &table)
{
    platform::SchemaDef one;
    for (const platform::TableDef &t : pelmoraSchema().tables) {
        if (t.name == table)
            one.tables << t;
    }
    return one;
}

} // namespace dental
