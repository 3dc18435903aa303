#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

class Database;
struct DbError;

// The database engines the suite speaks. What they write differently is in
// their dialect (sqldialect.h); schema statements that portable SQL cannot
// say (triggers, full-text indexes) are given in each engine's form.
enum class Engine {
    Sqlite, // one file (plain or encrypted)
    Postgres, // a PostgreSQL server, for several workstations
};

// Statements in each engine's own form, run after the portable ones.
struct EngineStatements {
    QStringList sqlite{};
    QStringList postgres{};

    const QStringList &of(Engine engine) const { return engine == Engine::Postgres ? postgres : sqlite; }
};

// Kinds of column a program's tables use. Text columns are created so that
// comparing, sorting and LIKE ignore letter case, as the old files did.
enum class ColumnType {
    Integer, // whole number
    Real, // floating number
    Currency, // money, stored exactly as whole ten-thousandths
    Text, // short text
    Memo, // long text
    Date, // date, stored as "yyyy-MM-dd"
    DateTime, // date and time, stored as "yyyy-MM-dd HH:mm:ss"
    Time, // time of day, stored as "HH:mm:ss"
    Bool, // yes/no, stored as 0/1
    Binary,
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    bool unique = false; // a unique index on this column alone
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

// One step from a file's version to the next. A file records the version of
// the last step it has run (user_version in SQLite); the base tables, views and
// extra statements are version 0 and never change: whatever comes later is a
// migration, so that a practice's file is carried forward, never recreated.
struct Migration {
    int version = 0; // the file's version once this step has run; strictly increasing in the list
    QString summary{}; // one line, for the log and messages
    QStringList statements{}; // portable SQL, run in order
    EngineStatements engineStatements{}; // then the engine's own, in order
    // Optional, for data fixes; runs after the statements, inside the same
    // transaction. False (with *error set) fails the step.
    std::function<bool(Database &, DbError *)> apply{};
};

struct SchemaDef {
    QList<TableDef> tables;
    QList<ViewDef> views;
    // Statements run after the tables and views exist (triggers for cascades):
    // the portable ones, then the engine's own.
    QStringList extraStatements;
    EngineStatements engineStatements;
    // Run in order after the base schema, on a new file and on an older one.
    QList<Migration> migrations;

    // The version a file has once every migration has run; 0 when none.
    int version() const { return migrations.isEmpty() ? 0 : migrations.last().version; }
};

} // namespace platform
