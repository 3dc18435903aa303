#pragma once

#include "platform/db/dberror.h"
#include "platform/db/schema.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace platform {

class Database;

// The change history the store keeps itself: triggers on each recorded table
// write one row per column changed (per value stored on an insert, per value
// lost on a delete), with who wrote it and when. It lives in the database it
// describes, so that backups, restores and moves carry it.
inline const QString kHistoryTable = QStringLiteral("_history");

// A table whose rows are recorded.
struct TrackedTable {
    QString table;
    // The key of the record the row belongs to (the patient, the file), as an
    // expression in which ROW. stands for the row (NEW. or OLD.): what the
    // history window of one record selects by.
    QString owner;
    // The columns recorded. Keys the store gives itself and columns derived
    // from others are left out: they are no one's change.
    QStringList columns;
};

// How the rows being written are marked.
enum class HistoryMode {
    ByUser = 0, // what a user changed through a window
    ByProgram = 1, // what the program wrote itself: seeding, placeholders, purges
    Off = 2, // nothing recorded: a copy or restore of rows that already carry their history
};

// The history table, its indexes and the triggers on every tracked table, as
// a migration step of a program's schema.
Migration historyMigration(int version, const QList<TrackedTable> &tables);

// The triggers on their own (dropped first where they exist): a later step
// that adds a recorded column runs them again with the new list.
bool createHistoryTriggers(Database &db, const QList<TrackedTable> &tables, DbError *error = nullptr);

// Who writes, as the file's history records it: the operating-system user
// and this machine's name.
QString historyUser();
QString historyWorkstation();

// Marks what this connection writes from now on; answers the mode before.
std::optional<HistoryMode> setHistoryMode(Database &db, HistoryMode mode, DbError *error = nullptr);

// Marks what is written while it lives, then puts the mode before back.
class HistoryMark {
public:
    HistoryMark(Database &db, HistoryMode mode);
    ~HistoryMark();
    HistoryMark(const HistoryMark &) = delete;
    HistoryMark &operator=(const HistoryMark &) = delete;

private:
    Database &m_db;
    std::optional<HistoryMode> m_previous;
};

struct HistoryEntry {
    qint64 id = 0;
    QString table;
    qint64 rowKey = 0; // the row's hidden identity
    QVariant owner;
    QString column;
    QVariant oldValue;
    QVariant newValue;
    QString changedAt; // "yyyy-MM-dd HH:mm:ss", local time of the writer
    QString changedBy;
    QString workstation;
    QChar action; // 'I' added, 'U' changed, 'D' deleted
    bool programMade = false;
};

// What the history of one record is narrowed to.
struct HistoryFilter {
    QDate from; // invalid: no lower bound
    QDate to; // invalid: no upper bound
    QString table; // with column: one field only
    QString column;
};

// The changes of one record (rows whose owner is `owner` in any of the
// tables), newest first.
QList<HistoryEntry> readHistory(Database &db, const QStringList &tables, const QVariant &owner,
                                const HistoryFilter &filter = {}, DbError *error = nullptr);

// Writes the entry's old value back into its row and column (recorded as a
// change in turn). Refused for a row that no longer exists, and for a table
// or column the history does not record.
bool putBack(Database &db, const HistoryEntry &entry, const QList<TrackedTable> &tables, DbError *error = nullptr);

// Removes what is older than `years` years before `today` (0: keeps all);
// the number removed.
std::optional<int> pruneHistory(Database &db, int years, QDate today, DbError *error = nullptr);

// Prunes by the program's setting [History] Years (none or 0: the history
// is kept for ever). Run once the program has opened its database; a
// failure is only logged, the history then waits for the next start.
class SettingsStore;
void keepHistoryAsSet(Database &db, const SettingsStore &settings, QDate today);

// Removes every row of the history; the number removed.
std::optional<int> emptyHistory(Database &db, DbError *error = nullptr);

} // namespace platform
