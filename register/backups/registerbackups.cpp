/*
 * Compacts, copies, re-encrypts and restores the register's database file, and lists and numbers
 * its backups. The writing operations share one path: build the new file under a temporary name,
 * check it with verifyRegister, then let replaceFile put it in place, so a failure before that
 * last step leaves the old file as it was. Failures come back as false with a sentence for the
 * user in the error text. Temporary files are deleted where a step fails, and removeLeftovers
 * clears those that an interrupted run left behind.
 */
#include "register/backups/registerbackups.h"

#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/database.h"
#include "platform/db/dberrortext.h"
#include "platform/db/fileplacement.h"
#include "platform/db/jet/jetconversion.h"
#include "platform/db/settingsstore.h"
#include "register/shell/registerstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace ruvelle::backups {

namespace {

// Where a restore stages its copy before it takes the place of Data.mdb.
const QString kRestoreStaging = u".Data.mdb.restore"_s;

// Returning false lets a caller fail in one statement, and a null error means that the caller does
// not want the text.
bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A path isolated left to right inside an Arabic sentence.
QString native(const QString &path)
{
    // 0x2066 opens a left-to-right isolate and 0x2069 closes it; without them the parts of a path
    // could be shown in the wrong order.
    return QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
}

// The system's or engine's own words as a line of their own after ours.
QString withDetail(const QString &sentence, const QString &detail)
{
    const QString d = detail.trimmed();
    // An empty detail adds no line, so the sentence does not end in a stray line break.
    return d.isEmpty() ? sentence : sentence + u'\n' + platform::leftToRightLines(d);
}

// Replaces `target` by `source` in one step, both synced to the disk: at
// every moment, a power cut included, `target` is the old file or the new one.
bool replaceFile(const QString &source, const QString &target, QString *error)
{
    return platform::placeFile(source, target, platform::Placement::Replace, error);
}

// Removes a temporary file and what SQLite may have left beside it.
void removeTemporary(const QString &path)
{
    platform::removeDatabaseFiles(path);
}

// True when the file opens with the password, passes the integrity check
// and holds the register's tables.
bool verifyRegister(const QString &path, const QString &password, QString *error, const QString &shownAs = {})
{
    // The checks go from cheap to costly: the file exists, the cipher check passes, the register
    // opens. When shownAs is given, the message about the key names that path, so that a user
    // reads the name of the file they picked and not of its staged copy.
    QString why;
    if (!QFileInfo(path).isFile())
        return failWith(error, u"الملف «%1» غير موجود."_s.arg(native(path)));
    if (!platform::cipherVerify(path, password, &why)) {
        // A damaged file's list of problems says something; "wrong key or
        // no database" says no more than the sentence.
        static const QString damaged = u"The file is damaged"_s;
        const QString sentence
            = u"الملف «%1» لا تفتحه كلمة سر قاعدة البيانات، أو أنه ليس قاعدة بيانات سليمة لهذا البرنامج."_s.arg(
                native(shownAs.isEmpty() ? path : shownAs));
        return failWith(error, why.startsWith(damaged) ? withDetail(sentence, why) : sentence);
    }
    platform::Database db;
    platform::DbError e;
    if (!openRegisterDatabase(db, path, password, false, &e))
        return failWith(error, platform::dbErrorText(e));
    db.close();
    return true;
}

// A byte copy written under a temporary name beside the target (synced when
// it is put in place); it keeps the source's modification time, as a file
// copy does. A write refused for want of room says so in the user's words.
bool copyToTemporary(const QString &source, const QString &temporary, QString *error, const Progress &progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(error, withDetail(u"تعذرت قراءة الملف «%1»."_s.arg(native(source)), in.errorString()));
    removeTemporary(temporary);
    QFile out(temporary);
    // Unbuffered, so that a failed write is seen with its cause at once.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return failWith(error, withDetail(u"تعذرت الكتابة فى الملف «%1»."_s.arg(native(temporary)), out.errorString()));
    // The size at the start is the measure of success: a source that grows or shrinks during the
    // copy fails the comparison after the loop.
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buffer;
    // One mebibyte at a time, so a file of 2.5 MiB takes three reads and reports 40, 80 and 100
    // percent.
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        buffer = in.read(chunk);
        // A failed read gives an empty buffer without reaching the end, so the loop would go round
        // for good; the test after the loop reports the error.
        if (buffer.isEmpty() && in.error() != QFile::NoError)
            break;
        // Cleared so that a value left by some earlier call is not taken for the cause, and saved
        // straight after the write, before closing and removing files can change it.
        errno = 0;
        if (out.write(buffer) != buffer.size()) {
            const int cause = errno;
            const QString why = cause != 0 ? platform::writeErrorText(cause) : out.errorString();
            out.close();
            removeTemporary(temporary);
            return failWith(error, u"%1 (%2)"_s.arg(why, native(temporary)));
        }
        done += buffer.size();
        if (progress && total > 0)
            progress(int(done * 100 / total));
    }
    // Catches a read error, a byte count that differs from the size at the start, and a failed
    // flush. The partial copy is deleted in each case.
    if (in.error() != QFile::NoError || done != total || !out.flush()) {
        const QString why = in.error() != QFile::NoError ? in.errorString() : out.errorString();
        out.close();
        removeTemporary(temporary);
        return failWith(error, withDetail(u"لم يُنسخ الملف «%1» كاملاً."_s.arg(native(source)), why));
    }
    out.close();
    // The time is set after the writing is closed, since a later write would change it again.
    // ReadWrite opens the file without emptying it. A time that cannot be set does not fail the
    // copy, whose content is complete.
    QFile stamped(temporary);
    if (stamped.open(QIODevice::ReadWrite))
        stamped.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

} // namespace

// A folder stored in the settings comes first, then drive D: on Windows if it exists, then the
// documents folder. Nothing is created here; ensureFolder does that.
QString backupFolder(const platform::SettingsStore &settings, const QString &documentsFolder)
{
    const QString stored = settings.value(kFolderSection, kFolderKey);
    if (!stored.isEmpty())
        return stored;
#ifdef Q_OS_WIN
    if (QFileInfo(u"D:/"_s).isDir())
        return u"D:/"_s + kFolderName;
#endif
    return QDir(documentsFolder).filePath(kFolderName);
}

bool ensureFolder(const QString &folder, QString *error)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    return failWith(error, u"تعذر إنشاء المجلد «%1»."_s.arg(native(folder)));
}

// Must not run while a backup, compaction or restore is under way, as it deletes the very files
// they are writing. The patterns start with a dot and end in .partial or .partial-journal, so
// finished backups such as Data8.mdb do not match.
void removeLeftovers(const QString &programFolder, const QString &backupFolder)
{
    const QDir program(programFolder);
    removeTemporary(tempPath(programFolder));
    removeTemporary(program.filePath(kRestoreStaging));
    for (const QString &name : program.entryList({u".Temp.Mdb.partial-*"_s}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(program.filePath(name));
    const QDir backups(backupFolder);
    // An empty path would make QDir mean the current directory, and files there would be deleted.
    if (backupFolder.isEmpty() || !backups.exists())
        return;
    for (const QString &name : backups.entryList({u".*.mdb.partial"_s, u".*.mdb.partial-journal"_s},
                                                 QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(backups.filePath(name));
}

QString tempPath(const QString &programFolder)
{
    return QDir(programFolder).filePath(u"Temp.Mdb"_s);
}

QString dateTimeText(const QDateTime &when, const QLocale &locale)
{
    // The long time format may end in a time zone mark, which a QTime cannot fill: "h:mm:ss AP t"
    // becomes "h:mm:ss AP".
    static const QRegularExpression zone(u"\\s*t+\\s*"_s);
    const QString time = locale.timeFormat(QLocale::LongFormat).replace(zone, u" "_s).trimmed();
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' + locale.toString(when.time(), time);
}

QString sizeText(qint64 size)
{
    return QString::number(size) + u" bytes"_s;
}

FileRow describe(const QString &path, const QLocale &locale)
{
    const QFileInfo info(path);
    return {info.fileName(), info.size(), dateTimeText(info.lastModified(), locale), info.lastModified()};
}

QList<FileRow> listBackups(const QString &folder, const QLocale &locale)
{
    const QDir dir(folder);
    QList<FileRow> rows;
    for (const QString &name : dir.entryList({u"*.mdb"_s}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        rows << describe(dir.filePath(name), locale);
    // Oldest first. The sort is stable, so files with the same time keep the name order of the
    // listing.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FileRow &a, const FileRow &b) { return a.modified < b.modified; });
    return rows;
}

// Takes the highest number in use plus one, so gaps are not filled: Data3.mdb, data12.MDB and
// Data5-old.mdb give Data13.mdb, the last name not matching. An empty list gives Data1.mdb. At
// most 18 digits are accepted, which a qint64 holds with room for the addition.
QString nextBackupName(const QList<FileRow> &rows)
{
    static const QRegularExpression numbered(u"^Data(\\d{1,18})\\.mdb$"_s, QRegularExpression::CaseInsensitiveOption);
    qint64 number = 0;
    for (const FileRow &row : rows) {
        const auto m = numbered.match(row.name);
        if (m.hasMatch())
            number = std::max(number, m.captured(1).toLongLong());
    }
    return u"Data%1.mdb"_s.arg(number + 1);
}

// Writes a compacted copy to Temp.Mdb, checks it, and puts it in the place of the database. The
// caller must have closed other connections to the file.
bool compactDatabase(const QString &programFolder, const QString &password, QString *error, const Progress &progress)
{
    const QString data = databasePath(programFolder);
    const QString temp = tempPath(programFolder);
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        return failWith(error, u"تعذر حذف الملف القديم «%1»."_s.arg(native(temp)));
    // SQLite takes a journal by its name, so an old one left here could be rolled back into the
    // new file.
    QFile::remove(temp + u"-journal"_s);
    if (progress)
        progress(0);
    {
        // This block closes the database before the file is replaced, as an open file cannot be
        // replaced on Windows. connection is declared after db and so lets go of it first.
        platform::Database db;
        platform::DbError e;
        if (!openRegisterDatabase(db, data, password, false, &e))
            return failWith(error, platform::dbErrorText(e));
        QSqlDatabase connection = db.connection();
        QString why;
        if (!platform::cipherCompactInto(connection, temp, &why))
            return failWith(error, withDetail(u"تعذر تنظيم وضغط قاعدة البيانات."_s, why));
    }
    // The copy is written; the last ten percent stand for checking and replacing. The window's
    // estimate stops at 89 to leave this step to be reported here.
    if (progress)
        progress(90);
    QString why;
    if (!verifyRegister(temp, password, &why)) {
        removeTemporary(temp);
        return failWith(error, u"النسخة المضغوطة غير سليمة: "_s + why);
    }
    if (!replaceFile(temp, data, error)) {
        removeTemporary(temp);
        return false;
    }
    if (progress)
        progress(100);
    return true;
}

namespace {

// Writes the register at `source` (opened with `sourceKey`) into `target`
// encrypted with `targetKey`, schema version included, and verifies the
// result with `targetKey`. `target` is removed on any failure.
bool writeWithKey(const QString &source, const QString &sourceKey, const QString &target, const QString &targetKey,
                  QString *error)
{
    // ATTACH would open a file that already exists and not start a new one, so the target has to
    // be gone first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return failWith(error, u"تعذر حذف الملف القديم «%1»."_s.arg(native(target)));
    QFile::remove(target + u"-journal"_s);
    {
        platform::Database db;
        platform::DbError e;
        if (!openRegisterDatabase(db, source, sourceKey, false, &e))
            return failWith(error, platform::dbErrorText(e));
        // The file and the key travel as bound values, never as SQL text.
        const bool exported = db.exec(u"ATTACH DATABASE ? AS rekeyed KEY ?"_s, {target, targetKey}, &e)
            && db.exec(u"SELECT sqlcipher_export('rekeyed')"_s, {}, &e)
            && db.exec(u"PRAGMA rekeyed.user_version = "_s
                           + QString::number(db.scalar(u"PRAGMA main.user_version"_s).toInt()),
                       {}, &e);
        // Detached even when the export failed. No error is passed here, so e still holds the
        // message of the statement that stopped the chain.
        const bool detached = db.exec(u"DETACH DATABASE rekeyed"_s).has_value();
        if (!exported || !detached) {
            // Closed before the removal, because the connection may still hold the target
            // attached.
            db.close();
            removeTemporary(target);
            return failWith(error, withDetail(u"تعذرت إعادة تشفير قاعدة البيانات."_s, e.message));
        }
    }
    QString why;
    if (!verifyRegister(target, targetKey, &why)) {
        removeTemporary(target);
        return failWith(error, u"النسخة المعاد تشفيرها غير سليمة: "_s + why);
    }
    return true;
}

} // namespace

// The order protects the data: the old password is proved, a numbered backup is made under it, and
// the new file is built and checked before the old one is replaced. The file alone changes here;
// nothing stores the new password in the settings.
bool rekeyDatabase(const QString &programFolder, const QString &oldPassword, const QString &newPassword,
                   const QString &backupFolder, QString *backupPath, QString *error)
{
    if (newPassword.isEmpty())
        return failWith(error, u"كلمة السر الجديدة فارغة."_s);
    if (newPassword == oldPassword)
        return failWith(error, u"كلمة السر الجديدة هى نفس كلمة السر الحالية."_s);
    const QString data = databasePath(programFolder);
    QString why;
    if (!verifyRegister(data, oldPassword, &why))
        return failWith(error, why);
    if (!ensureFolder(backupFolder, error))
        return false;
    const QString backup = QDir(backupFolder).filePath(nextBackupName(listBackups(backupFolder, QLocale())));
    if (!copyBackup(programFolder, oldPassword, backup, error))
        return false;
    // Set as soon as the backup exists, so the caller can learn its path even when a later step
    // fails.
    if (backupPath)
        *backupPath = backup;
    const QString temp = tempPath(programFolder);
    if (!writeWithKey(data, oldPassword, temp, newPassword, error))
        return false;
    if (!replaceFile(temp, data, error)) {
        removeTemporary(temp);
        return false;
    }
    return true;
}

// Tells whether the key fits and the file is sound, not whether it holds the register's tables;
// restoreBackup checks those as well.
bool opensWithKey(const QString &path, const QString &password)
{
    return platform::cipherVerify(path, password);
}

// Copies the database as it stands, byte for byte, so the backup opens with the key of that day
// and keeps needing it after a rekey.
bool copyBackup(const QString &programFolder, const QString &password, const QString &targetPath, QString *error,
                const Progress &progress)
{
    const QFileInfo target(targetPath);
    // Data8.mdb is written as .Data8.mdb.partial in the same folder. That name does not end in
    // .mdb, so listBackups passes over an unfinished copy.
    const QString partial = target.absoluteDir().filePath(u'.' + target.fileName() + u".partial"_s);
    if (!copyToTemporary(databasePath(programFolder), partial, error, progress))
        return false;
    QString why;
    if (!verifyRegister(partial, password, &why)) {
        removeTemporary(partial);
        return failWith(error, u"النسخة غير سليمة: "_s + why);
    }
    if (!replaceFile(partial, targetPath, error)) {
        removeTemporary(partial);
        return false;
    }
    return true;
}

// With one key for both files, the re-encryption step is left out.
bool restoreBackup(const QString &sourcePath, const QString &programFolder, const QString &password, QString *error,
                   const Progress &progress)
{
    return restoreBackup(sourcePath, programFolder, password, password, error, progress);
}

// Works on a staged copy in the program folder, so the picked backup is read and not changed. The
// copy is converted if it is an old Jet file, checked with the backup's key, re-encrypted if that
// key is not the register's, and then put in place.
bool restoreBackup(const QString &sourcePath, const QString &programFolder, const QString &password,
                   const QString &backupPassword, QString *error, const Progress &progress)
{
    const QString data = databasePath(programFolder);
    const QString temp = tempPath(programFolder);
    // A removal that fails is passed over here; writeWithKey checks again if it needs this name.
    if (QFileInfo::exists(temp))
        QFile::remove(temp);
    if (!QFileInfo(sourcePath).isFile())
        return failWith(error, u"الملف «%1» غير موجود."_s.arg(native(sourcePath)));
    const QString staged = QDir(programFolder).filePath(kRestoreStaging);
    if (!copyToTemporary(sourcePath, staged, error, progress))
        return false;
    if (platform::Database::isJetFile(staged)) {
        // A copy made by the old program: converted here, so that a file that
        // is not a register is refused before anything is replaced.
        const platform::JetConversionResult converted
            = platform::convertJetDatabase(staged, legacyImportOptions(password));
        // The conversion may keep its own copy of the original. It is not needed, as the user's
        // backup is still where it was.
        if (!converted.keptOriginal.isEmpty())
            QFile::remove(converted.keptOriginal);
        // A conversion can succeed on some other program's Jet file, so at least one imported
        // table must come from TableDataParet, in upper or lower case.
        bool register_ = false;
        for (const platform::ImportedTable &t : converted.import.tables)
            register_ = register_ || t.source.compare(u"TableDataParet"_s, Qt::CaseInsensitive) == 0;
        if (!converted.ok || !register_) {
            removeTemporary(staged);
            return failWith(error, converted.ok ? u"الملف القديم لا يحوى ملفات مرضى هذا البرنامج."_s : converted.error);
        }
    }
    QString why;
    // sourcePath goes along so that the message about the key names the picked file and not the
    // hidden staged one.
    if (!verifyRegister(staged, backupPassword, &why, sourcePath)) {
        removeTemporary(staged);
        return failWith(error, why);
    }
    // placed names the one finished file still on the disk: the staged copy, or Temp.Mdb after
    // re-encryption. The replacement and its clean-up below then serve both cases.
    QString placed = staged;
    if (backupPassword != password) {
        // A copy taken before the key changed: it takes the place under the
        // register's key of today, or the program could not open it.
        if (!writeWithKey(staged, backupPassword, temp, password, error)) {
            removeTemporary(staged);
            return false;
        }
        removeTemporary(staged);
        placed = temp;
    }
    // The first step that touches the current database; the failures above return with it
    // unchanged.
    if (!replaceFile(placed, data, error)) {
        removeTemporary(placed);
        return false;
    }
    return true;
}

} // namespace ruvelle::backups
