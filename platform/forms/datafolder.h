#pragma once

#include <QString>

// Where a program keeps its data file, and how it knows it was installed.
// A program run from its build tree, or one whose file already lies beside
// it (an old portable installation), keeps the file beside itself. An
// installed one keeps it in the user's application data folder. The setting
// [Database] Folder overrides both. Nothing is ever moved between them.
namespace platform {

enum class DataFolderOrigin {
    Setting, // [Database] Folder
    BesideProgram, // the data file was already beside the program
    BuildTree, // not installed: beside the program, as always
    UserData, // installed: the user's application data folder
};

struct DataFolder {
    QString path;
    DataFolderOrigin origin = DataFolderOrigin::BuildTree;
};

// The file the install step writes; its presence, relative to the folder of
// the executable, is what makes a program "installed".
QString installMarkerPath(const QString &programFolder);
bool isInstalled(const QString &programFolder);

// The suite's private library folder of an installation (the button library
// lives there), relative to the folder of the executable.
QString suiteLibraryFolder(const QString &programFolder);

// Picks the folder for dataFileName by the rule above and creates it when it
// is the setting's or the user data folder and missing (a failure shows when
// the database is opened there).
DataFolder chooseDataFolder(const QString &programFolder, const QString &dataFileName, const QString &settingFolder,
                            const QString &userDataFolder);

} // namespace platform
