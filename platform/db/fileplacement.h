#pragma once

#include <QString>

namespace platform {

// Every file the suite puts in place goes through here: written under a
// temporary name beside its target, synced, renamed in one step and the
// folder synced, so that after a crash or a power cut the target is the old
// file or the whole new one.

// Flushes the file's data to the device.
bool syncFile(const QString &path, QString *error = nullptr);
// Flushes the folder entry of the file (a rename lives in its folder).
bool syncFolderOf(const QString &path, QString *error = nullptr);

enum class Placement {
    NewOnly, // refused when the target exists, also one that appears meanwhile
    Replace, // the target is replaced in one step
};

// Syncs `from`, renames it to `to` and syncs the folder.
bool placeFile(const QString &from, const QString &to, Placement how, QString *error = nullptr);

// Removes a database file with the journal files the engine keeps beside it.
void removeDatabaseFiles(const QString &path);

// Removes what runs that were killed left beside `target`: the files named
// "." + target's name + "." + eight letters or digits + "." + `what`, with
// their journals (a backup's ".part", a restore's ".restore").
void removeTemporariesOf(const QString &target, const QString &what);

// Copies a file to a new one (refused when `to` exists), synced; on failure
// nothing is left at `to` and *error says, in Arabic, what failed and in
// which folder (a full disk, a file too large for it, ...).
bool copyFile(const QString &from, const QString &to, QString *error = nullptr);

// The Arabic words for a failed write in a folder: "the disk holding the
// folder ... is full", and so on.
QString folderWriteErrorText(int errnum, const QString &folder);

// The words for a failed write that the user can act on ("the disk is full",
// "the file is too large for this disk"), or the system's text for others.
QString writeErrorText(int errnum);

// Writes that go past the process's file size limit fail with an error
// instead of ending the process; called once at start by every program.
void reportOversizeWrites();

} // namespace platform
