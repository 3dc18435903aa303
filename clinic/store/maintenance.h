#pragma once

#include "platform/db/databasecopy.h"
#include "platform/db/dberror.h"
#include "platform/db/jet/jetconversion.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace platform {
class Database;
}

// Backups, restores and emptying of Kalvaro.mdb; no widgets. Whatever
// fails, Kalvaro.mdb stays the complete, working database and no half file
// is left under a name the user sees: new files are written under a
// temporary name beside their target, checked, and renamed into place.
namespace clinic::maintenance {

// The backup's file: the chosen name with ".dat" appended, also when it
// ends in ".dat" already.
QString backupTargetName(const QString &chosen);

// A complete, compacted, checked copy of the database at the target,
// replacing a file of that name only once the copy is whole. For a server
// location, BackupServer.
bool BackupDatabase(const QString &databasePath, const QString &target, platform::DbError *error = nullptr);

// Removes what backups and restores that were killed left: a restore's
// hidden copy beside the database, and a backup's hidden part files in the
// folder where backups usually go (each backup also clears those of its own
// name before it starts).
void removeLeftovers(const QString &databasePath, const QString &backupFolder);

// Checks that the file is a whole clinic database this program can open:
// our engine's file, intact, every table there, not newer than the program.
bool checkClinicFile(const QString &path, platform::DbError *error = nullptr);

struct RestoreResult {
    bool ok = false;
    bool convertedFromJet = false;
    platform::LegacyImportResult import; // what came over from a Jet backup
    platform::CopyResult copy; // what came over into a database (LoadClinicFile)
    platform::DbError error;
};
using ConversionProgress = std::function<void(const QString &table, qint64 rowsDone, qint64 rowsTotal)>;
// Turns the Jet file at a path into ours in place (convertJetDatabase
// unless a test gives another).
using JetConverter
    = std::function<platform::JetConversionResult(const QString &path, const platform::LegacyImportOptions &options)>;

// Puts the backup in place of the database. The copy is made beside the
// database, converted when it is an old Jet file, carried forward to this
// program's version, checked, and only then renamed over the database; a
// file that is not a clinic database (a Jet file without the clinic's
// patients among its tables included) is refused and nothing is replaced.
// For a server location the checked file's rows replace the register's in
// one transaction (LoadClinicFile).
RestoreResult RestoreDatabase(const QString &source, const QString &databasePath,
                              const ConversionProgress &progress = {}, const JetConverter &convert = {});

// A backup of a register kept on a server: the whole register as one clinic
// file, which the program opens as its own Kalvaro.mdb. Written under a
// temporary name beside the target, checked as a restore would check it,
// and only then renamed over the target.
bool BackupServer(platform::Database &server, const QString &target, platform::DbError *error = nullptr);

struct LoadOptions {
    // EmptyDatabase: a new register (moving a practice onto a server);
    // ReplaceRows: a restore over the register in use.
    platform::CopyTarget target = platform::CopyTarget::ReplaceRows;
    // Where the file is staged (the system's temporary folder when empty).
    QString stagingFolder;
    ConversionProgress conversionProgress;
    std::function<void(const QString &table, qint64 rowsDone, qint64 rowsTotal)> copyProgress;
    JetConverter convert;
};

// Loads a clinic file (a backup, a Kalvaro.mdb, or an old Jet file of the
// clinic) into an open database of either engine. The file is staged and
// checked as RestoreDatabase does, then copied in one transaction and read
// back table by table; a file that is not a clinic file is refused before
// the target is touched, and any failure leaves the target as it was.
RestoreResult LoadClinicFile(const QString &source, platform::Database &target, const LoadOptions &options = {});

// The groups of the emptying window, in the order they are emptied.
enum class EmptyGroup {
    Patients, // Check1: the patients with all that hangs on them, then the seed rows
    Accounts, // Check5
    Occupations, // Check6
    Hospitals, // Check7
    Addresses, // Check8
    MedicineCatalog, // Check2
    Appointments, // Check9
    HistoryLists, // Check3: lists 1 to 4
    Investigations, // Check4: lists 5 to 10
    ComplaintLists, // Check10: lists 11 and above
    LabRows, // Check11
    TestCatalog, // Check13
    ResultLists, // Check14: lists 18 and above
    RangeLists, // Check15: lists 19 and above
    UnitLists, // Check12: lists 20 and above
    Prescriptions, // Check16
    ChangeHistory, // CheckHistory: the history of every change; emptied last
};

// The statements of one group, in their order.
QStringList emptyingStatements(EmptyGroup group);

// Told after each statement: how many of the run's statements are done.
using StepProgress = std::function<void(int done, int total)>;

// Empties the chosen groups in their order, in one transaction: a failure
// leaves every table as it was. Emptying the patients seeds the register.
bool EmptyTables(platform::Database &db, QList<EmptyGroup> groups, QDate today, const StepProgress &progress = {},
                 platform::DbError *error = nullptr);

} // namespace clinic::maintenance
