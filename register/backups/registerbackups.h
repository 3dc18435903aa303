#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

namespace platform {
class SettingsStore;
}

// Numbered copies of Data.mdb, compaction in place and restore; no widgets.
// Whatever fails, Data.mdb stays the complete, working database: new files
// are written under temporary names, verified (they open with the database
// password and pass an integrity check) and only then renamed into place.
namespace ruvelle::backups {

inline const QString kFolderSection = QStringLiteral("Backups");
inline const QString kFolderKey = QStringLiteral("Folder");
inline const QString kFolderName = QStringLiteral("نسخ أحتياطى لبرنامج Ostravin");

// The backup folder: the setting when one is stored, otherwise the folder on
// drive D where there is one, otherwise that folder name inside the user's
// documents folder.
QString backupFolder(const platform::SettingsStore &settings, const QString &documentsFolder);
// Creates the folder when missing; false when it cannot be made.
bool ensureFolder(const QString &folder, QString *error = nullptr);

QString tempPath(const QString &programFolder);

// Removes the scratch files that a killed backup, compaction or restore
// left (Temp.Mdb, its partial copies, the staged restore, partial backups
// in the backup folder); nothing else.
void removeLeftovers(const QString &programFolder, const QString &backupFolder);

// One line of a file grid.
struct FileRow {
    QString name;
    qint64 size = 0;
    QString dateText; // last modified, in the locale's short date and long time
    QDateTime modified;
};
QString dateTimeText(const QDateTime &when, const QLocale &locale);
FileRow describe(const QString &path, const QLocale &locale);
QString sizeText(qint64 size);

// The folder's *.mdb files, oldest first by their real modification time
// (the order the backup grid shows); files of the same time in name order.
// The date text is not sorted on: "21 Dec" would come before "3 Dec".
QList<FileRow> listBackups(const QString &folder, const QLocale &locale);

// The name of the next backup: the highest number among the rows named
// "Data" + number + ".mdb" plus one, whatever their order, so that a new
// backup never takes the name of an existing one; Data1.mdb when there is
// none.
QString nextBackupName(const QList<FileRow> &rows);

// Told how far a long step has come, 0 to 100.
using Progress = std::function<void(int percent)>;

// Compacts Data.mdb of the program folder into Temp.Mdb with the same
// password, verifies it and gives it the name Data.mdb.
bool compactDatabase(const QString &programFolder, const QString &password, QString *error = nullptr,
                     const Progress &progress = {});

// Copies Data.mdb into the backup folder under the name, replacing a file of
// that name only once the copy is complete and verified.
bool copyBackup(const QString &programFolder, const QString &password, const QString &targetPath,
                QString *error = nullptr, const Progress &progress = {});

// Puts the copy in place of Data.mdb. A file that is not a database of this
// program, or is protected by another password, is refused and nothing is
// replaced. An old Jet register is converted before it takes the place.
bool restoreBackup(const QString &sourcePath, const QString &programFolder, const QString &password,
                   QString *error = nullptr, const Progress &progress = {});
// The same for a copy protected by `backupPassword` (one taken before the
// register's key was changed): it is re-encrypted with `password`, and
// verified, before it takes the place of Data.mdb.
bool restoreBackup(const QString &sourcePath, const QString &programFolder, const QString &password,
                   const QString &backupPassword, QString *error, const Progress &progress = {});

// True when the file is an encrypted database that opens with the password
// and passes the integrity check.
bool opensWithKey(const QString &path, const QString &password);

// Gives Data.mdb of the program folder the password `newPassword`: checks
// the file opens with `oldPassword`, takes a numbered backup into
// `backupFolder` first (its path in *backupPath), writes a re-encrypted copy
// to Temp.Mdb, verifies it with the new password and only then puts it in
// place. On any failure Data.mdb is as it was.
bool rekeyDatabase(const QString &programFolder, const QString &oldPassword, const QString &newPassword,
                   const QString &backupFolder, QString *backupPath = nullptr, QString *error = nullptr);

} // namespace ruvelle::backups
