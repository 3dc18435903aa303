#include "clinic/store/maintenance.h"

#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/legacyclinic.h"
#include "platform/db/database.h"
#include "platform/db/history.h"
#include "platform/db/databasecopy.h"
#include "platform/db/dberrortext.h"
#include "platform/db/fileplacement.h"
#include "platform/db/jet/jetconversion.h"
#include "platform/db/schemabuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic::maintenance {

namespace {

bool fail(DbError *error, DbError::Kind kind, const QString &message)
{
    if (error)
        *error = DbError::make(kind, message);
    return false;
}

// A name beside the target that nothing else uses.
QString temporaryBeside(const QString &target, const QString &what)
{
    const QFileInfo info(target);
    return info.dir().filePath(u"."_s + info.fileName() + u"."_s
                               + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + u'.' + what);
}

void removeWithJournals(const QString &path)
{
    platform::removeDatabaseFiles(path);
}

// One step: the new file takes the name, replacing what was there only now;
// synced with its folder, so that a power cut leaves the old file or the new.
bool renameOver(const QString &from, const QString &to, DbError *error)
{
    QString why;
    if (!platform::placeFile(from, to, platform::Placement::Replace, &why))
        return fail(error, DbError::Kind::Other, why);
    return true;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// A write the disk refused is told in the user's words, naming the folder
// it was refused in; any other error stays as the engine gave it.
bool failOnDisk(DbError *error, const QString &folder)
{
    if (error) {
        const QString text = platform::diskFailureText(*error, folder);
        if (!text.isEmpty())
            error->message = text;
    }
    return false;
}

// What a file starts with tells a database of our engine from other files.
bool hasOurHeader(const QString &path, DbError *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, DbError::Kind::ReadOnly, f.errorString() + u": "_s + path);
    if (f.size() == 0)
        return fail(error, DbError::Kind::NotADatabase, u"The file is empty: "_s + path);
    const QByteArray head = f.read(16);
    if (head != QByteArrayLiteral("SQLite format 3\0"))
        return fail(error, DbError::Kind::NotADatabase,
                    u"The file is not a database of this program (it may be encrypted or of another kind): "_s + path);
    return true;
}

// The file about to be replaced is taken back to the rollback journal,
// which empties its write-ahead journal into it. That needs the file to
// itself: another connection still open on it would, on closing, empty its
// journal by name, that is the restored file's.
bool releaseWriteAheadJournal(const QString &path, DbError *error)
{
    if (!QFileInfo::exists(path))
        return true;
    Database db;
    if (!db.open(path, error))
        return false;
    if (db.journalMode() != u"wal"_s)
        return true;
    DbError ignored;
    (void)db.scalar(u"PRAGMA journal_mode = delete"_s, {}, &ignored);
    if (db.journalMode() == u"wal"_s)
        return fail(error, DbError::Kind::Busy,
                    u"The database is open in another window or program; close it there first: "_s + path);
    return true;
}

} // namespace

QString backupTargetName(const QString &chosen)
{
    return chosen + u".dat"_s;
}

bool checkClinicFile(const QString &path, DbError *error)
{
    if (!hasOurHeader(path, error))
        return false;
    Database db;
    if (!db.open(path, error))
        return false;
    DbError e;
    if (!db.checkIntegrity(&e) || !platform::verifySchema(db, clinicSchema(), &e)) {
        if (error)
            *error = e;
        return false;
    }
    const std::optional<int> version = platform::storedVersion(db, error);
    if (!version)
        return false;
    if (*version > clinicSchema().version())
        return fail(error, DbError::Kind::NewerVersion,
                    u"The file was made by a newer version of the program (file version %1, this program %2): %3"_s
                        .arg(*version)
                        .arg(clinicSchema().version())
                        .arg(path));
    return true;
}

bool BackupDatabase(const QString &databasePath, const QString &target, DbError *error)
{
    if (platform::isServerLocation(databasePath)) {
        Database server;
        return server.open(databasePath, error) && BackupServer(server, target, error);
    }
    // What an earlier backup to this name left when it was killed.
    platform::removeTemporariesOf(target, u"part"_s);
    const QString temp = temporaryBeside(target, u"part"_s);
    {
        Database db;
        if (!db.open(databasePath, error))
            return false;
        if (!db.compactInto(temp, error)) {
            db.close();
            removeWithJournals(temp);
            return failOnDisk(error, folderOf(target));
        }
    }
    if (!checkClinicFile(temp, error) || !renameOver(temp, target, error)) {
        removeWithJournals(temp);
        return failOnDisk(error, folderOf(target));
    }
    return true;
}

void removeLeftovers(const QString &databasePath, const QString &backupFolder)
{
    platform::removeTemporariesOf(databasePath, u"restore"_s);
    if (backupFolder.isEmpty())
        return;
    const QDir folder(backupFolder);
    // ".NAME.dat.XXXXXXXX.part": the backup's own name lies between the dots.
    for (const QString &name : folder.entryList({u".*.dat.*.part*"_s}, QDir::Files | QDir::Hidden)) {
        const qsizetype part = name.lastIndexOf(u".part"_s);
        if (part > 10)
            platform::removeTemporariesOf(folder.filePath(name.mid(1, part - 10)), u"part"_s);
    }
}

namespace {

// Makes a checked clinic file of this program's version at staging from the
// user's file: copied, converted when it is an old Jet file, carried
// forward. On failure staging is removed and the error names the user's
// file; keptJet is where a conversion put the Jet copy.
bool stageClinicFile(const QString &source, const QString &staging, const ConversionProgress &progress,
                     const JetConverter &convert, RestoreResult &result)
{
    QString keptJet;
    auto cleanUp = [&] {
        // The user knows the file by the name they chose, not by our copy's.
        result.error.message.replace(staging, source);
        removeWithJournals(staging);
        if (!keptJet.isEmpty())
            QFile::remove(keptJet);
        return false;
    };
    QFile in(source);
    if (!in.exists()) {
        fail(&result.error, DbError::Kind::MissingFile, u"Could not find file '%1'."_s.arg(source));
        return false;
    }
    QString why;
    if (!platform::copyFile(source, staging, &why)) {
        fail(&result.error, DbError::Kind::Other, why);
        return cleanUp();
    }
    QFile::setPermissions(staging, QFile::permissions(staging) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    if (Database::isJetFile(staging)) {
        platform::LegacyImportOptions options = legacyImportOptions();
        options.progress = progress;
        const platform::JetConversionResult converted
            = convert ? convert(staging, options) : platform::convertJetDatabase(staging, options);
        keptJet = converted.keptOriginal;
        if (!converted.ok) {
            fail(&result.error, DbError::Kind::LegacyFormat, converted.error);
            return cleanUp();
        }
        // Another program's Jet file would come over as an empty register.
        const bool hasPatients = std::any_of(converted.import.tables.cbegin(), converted.import.tables.cend(),
                                             [](const platform::ImportedTable &t) {
                                                 return t.source.compare(u"tab_person"_s, Qt::CaseInsensitive) == 0;
                                             });
        if (!hasPatients) {
            fail(&result.error, DbError::Kind::NotADatabase,
                 u"The Jet file holds no patients table; it is not a backup of this program: "_s + source);
            return cleanUp();
        }
        result.convertedFromJet = true;
        result.import = converted.import;
    }
    // Opening carries an older backup forward; the check then sees it whole.
    if (!hasOurHeader(staging, &result.error))
        return cleanUp();
    {
        Database db;
        if (!openClinicDatabase(db, staging, &result.error)) {
            failOnDisk(&result.error, folderOf(staging));
            return cleanUp();
        }
    }
    if (!checkClinicFile(staging, &result.error))
        return cleanUp();
    if (!keptJet.isEmpty())
        QFile::remove(keptJet);
    return true;
}

} // namespace

RestoreResult RestoreDatabase(const QString &source, const QString &databasePath, const ConversionProgress &progress,
                              const JetConverter &convert)
{
    RestoreResult result;
    if (platform::isServerLocation(databasePath)) {
        // The register on the server takes the file's rows in one
        // transaction; the file is staged in the system's temporary folder.
        Database server;
        if (!server.open(databasePath, &result.error))
            return result;
        LoadOptions options;
        options.target = platform::CopyTarget::ReplaceRows;
        options.conversionProgress = progress;
        options.convert = convert;
        return LoadClinicFile(source, server, options);
    }
    const QString staging = temporaryBeside(databasePath, u"restore"_s);
    if (!stageClinicFile(source, staging, progress, convert, result))
        return result;
    if (!releaseWriteAheadJournal(databasePath, &result.error)) {
        removeWithJournals(staging);
        return result;
    }
    if (!renameOver(staging, databasePath, &result.error)) {
        result.error.message.replace(staging, source);
        removeWithJournals(staging);
        return result;
    }
    // A write-ahead journal left beside the name would be read into the
    // restored file as if it were its own.
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s})
        QFile::remove(databasePath + suffix);
    result.ok = true;
    return result;
}

bool BackupServer(Database &server, const QString &target, DbError *error)
{
    platform::removeTemporariesOf(target, u"part"_s);
    const QString temp = temporaryBeside(target, u"part"_s);
    {
        Database file;
        if (!file.open(temp, Database::Options::creating(), error))
            return failOnDisk(error, folderOf(target));
        const platform::CopyResult copied = platform::copyDatabase(server, file, clinicSchema());
        if (!copied.ok) {
            if (error)
                *error = copied.error;
            file.close();
            removeWithJournals(temp);
            return failOnDisk(error, folderOf(target));
        }
    }
    if (!checkClinicFile(temp, error) || !renameOver(temp, target, error)) {
        removeWithJournals(temp);
        return failOnDisk(error, folderOf(target));
    }
    return true;
}

RestoreResult LoadClinicFile(const QString &source, Database &target, const LoadOptions &options)
{
    RestoreResult result;
    const QString folder = options.stagingFolder.isEmpty() ? QDir::tempPath() : options.stagingFolder;
    const QString staging = temporaryBeside(QDir(folder).filePath(u"Kalvaro.mdb"_s), u"load"_s);
    if (!stageClinicFile(source, staging, options.conversionProgress, options.convert, result))
        return result;
    {
        Database file;
        if (!file.open(staging, &result.error)) {
            removeWithJournals(staging);
            return result;
        }
        platform::CopyOptions copy;
        copy.target = options.target;
        copy.progress = options.copyProgress;
        result.copy = platform::copyDatabase(file, target, clinicSchema(), copy);
        if (!result.copy.ok)
            result.error = result.copy.error;
    }
    removeWithJournals(staging);
    result.ok = result.copy.ok;
    return result;
}

QStringList emptyingStatements(EmptyGroup group)
{
    auto all = [](std::initializer_list<const char16_t *> tables) {
        QStringList out;
        for (const char16_t *t : tables)
            out << u"DELETE FROM "_s + platform::quoted(QString::fromUtf16(t));
        return out;
    };
    auto lists
        = [](const QString &condition) { return QStringList{u"DELETE FROM \"tab_Public\" WHERE "_s + condition}; };
    switch (group) {
    case EmptyGroup::Patients: {
        // What hangs on the patients goes first, by sets: the cascade rules
        // then find nothing left, instead of searching once per visit.
        const QString visits
            = u"SELECT \"idkey\" FROM \"tab_visit\" WHERE \"id_person\" IN (SELECT \"id\" FROM \"tab_person\")"_s;
        return {
            u"DELETE FROM \"Tab_Print_Per\""_s,
            u"DELETE FROM \"tab_P_T\" WHERE \"id\" IN ("_s + visits + u')',
            u"DELETE FROM \"Tab_Medicine_Per\" WHERE \"id_m\" IN ("_s + visits + u')',
            u"DELETE FROM \"tab_visit1\" WHERE \"id_m\" IN ("_s + visits + u')',
            u"DELETE FROM \"Tab_Report\" WHERE \"id_Person\" IN (SELECT \"id\" FROM \"tab_person\")"_s,
            u"DELETE FROM \"tab_visit\" WHERE \"id_person\" IN (SELECT \"id\" FROM \"tab_person\")"_s,
            u"DELETE FROM \"tab_person\""_s,
        };
    }
    case EmptyGroup::Accounts: return all({u"Tab_Bean_Calc", u"Tab_Bean_Calc1", u"Tab_Calc", u"tab_calc_visit"});
    case EmptyGroup::Occupations: return all({u"tab_work"});
    case EmptyGroup::Hospitals: return all({u"Tab_اسم_المشفى"});
    case EmptyGroup::Addresses: return all({u"tab_addr"});
    case EmptyGroup::MedicineCatalog: return all({u"tab_medicine"});
    case EmptyGroup::Appointments: return all({u"tab_Bean", u"tab_Names_date", u"tab_date"});
    case EmptyGroup::HistoryLists: return lists(u"\"num_m\" BETWEEN 1 AND 4"_s);
    case EmptyGroup::Investigations: return lists(u"\"num_m\" BETWEEN 5 AND 10"_s);
    case EmptyGroup::ComplaintLists: return lists(u"\"num_m\" >= 11"_s);
    case EmptyGroup::LabRows: return all({u"tab_P_T"});
    case EmptyGroup::TestCatalog: return all({u"tab_P_T_List"});
    case EmptyGroup::ResultLists: return lists(u"\"num_m\" >= 18"_s);
    case EmptyGroup::RangeLists: return lists(u"\"num_m\" >= 19"_s);
    case EmptyGroup::UnitLists: return lists(u"\"num_m\" >= 20"_s);
    case EmptyGroup::Prescriptions: return all({u"Tab_Medicine_Per"});
    case EmptyGroup::ChangeHistory: return {u"DELETE FROM "_s + platform::quoted(platform::kHistoryTable)};
    }
    return {};
}

bool EmptyTables(Database &db, QList<EmptyGroup> groups, QDate today, const StepProgress &progress, DbError *error)
{
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    int total = 0;
    for (EmptyGroup g : std::as_const(groups))
        total += int(emptyingStatements(g).size()) + (g == EmptyGroup::Patients ? 1 : 0);
    int done = 0;
    auto step = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    const QString folder = platform::isServerLocation(db.path()) ? QString() : folderOf(db.path());
    const auto failed = [&] { return folder.isEmpty() ? false : failOnDisk(error, folder); };
    platform::Transaction tx(db);
    // A purge is the program's, and its history says so.
    const platform::HistoryMark purge(db, platform::HistoryMode::ByProgram);
    for (EmptyGroup g : std::as_const(groups)) {
        for (const QString &statement : emptyingStatements(g)) {
            if (!db.exec(statement, {}, error))
                return failed();
            step();
        }
        if (g == EmptyGroup::Patients) {
            if (!SeedRegister(db, today, error))
                return failed();
            step();
        }
    }
    return tx.commit(error) || failed();
}

} // namespace clinic::maintenance
