/*
 * Derives the installation's paths from the program folder and picks where the data file lives.
 * chooseDataFolder tests its cases in order, and the first that applies wins.
 */
#include "platform/forms/datafolder.h"

#include <QDir>
#include <QFileInfo>

// Both paths are relative to the installed programs' folder; CMake computes
// them from the install directories (packaging/CMakeLists.txt), so that any
// prefix works.
#ifndef SUITE_INSTALL_MARKER
#define SUITE_INSTALL_MARKER "../share/practice-suite/installed"
#endif
#ifndef SUITE_LIBRARY_FOLDER
#define SUITE_LIBRARY_FOLDER "../lib/practice-suite"
#endif

namespace platform {

QString installMarkerPath(const QString &programFolder)
{
    // cleanPath resolves the ".." textually: with the default marker, /opt/suite/bin gives
    // /opt/suite/share/practice-suite/installed.
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(SUITE_INSTALL_MARKER)));
}

bool isInstalled(const QString &programFolder)
{
    return QFileInfo(installMarkerPath(programFolder)).isFile();
}

QString suiteLibraryFolder(const QString &programFolder)
{
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(SUITE_LIBRARY_FOLDER)));
}

DataFolder chooseDataFolder(const QString &programFolder, const QString &dataFileName, const QString &settingFolder,
                            const QString &userDataFolder)
{
    // mkpath also creates missing parent folders. A relative folder is resolved against the
    // current working directory, not the program folder.
    const auto created = [](const QString &folder, DataFolderOrigin origin) {
        const QString path = QDir::cleanPath(QDir(folder).absolutePath());
        QDir().mkpath(path);
        return DataFolder{path, origin};
    };
    if (!settingFolder.trimmed().isEmpty())
        return created(settingFolder.trimmed(), DataFolderOrigin::Setting);
    const QString beside = QDir::cleanPath(QDir(programFolder).absolutePath());
    // The empty name is excluded because filePath would then return the folder itself, which
    // exists.
    if (!dataFileName.isEmpty() && QFileInfo::exists(QDir(beside).filePath(dataFileName)))
        return {beside, DataFolderOrigin::BesideProgram};
    // An installed program with no user data folder also stays beside itself and reports
    // BuildTree.
    if (!isInstalled(programFolder) || userDataFolder.isEmpty())
        return {beside, DataFolderOrigin::BuildTree};
    return created(userDataFolder, DataFolderOrigin::UserData);
}

} // namespace platform
