#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Kinds of column a program's tables use. Text columns are created so that
// comparing, sorting and LIKE ignore letter case, as the old files did.
enum class ColumnType {
    Integer,   // whole number
    Real,      // floating number
    Currency,  // money, stored exactly as whole ten-thousandths
    Text,      // short text
    Memo,      // long text
    Date,      // date, stored as "yyyy-MM-dd"
    DateTime,  // date and time, stored as "yyyy-MM-dd HH:mm:ss"
    Time,      // time of day, stored as "HH:mm:ss"
    Bool,      // yes/no, stored as 0/1
    Binary,
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    bool unique = false;   // a unique index on this column alone
    bool required = false; // NOT NULL
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    // Unique keys over several columns, each a list of column names.
    QList<QStringList> uniqueKeys;
};

// A stored query, kept as a view. The select is portable SQL with
// double-quoted identifiers.
struct ViewDef {
    QString name;
    QString select;
};

struct SchemaDef {
    QList<TableDef> tables;
    QList<ViewDef> views;
    // Statements run after the tables and views exist (triggers for cascades).
    QStringList extraStatements;
};

} // namespace platform
