#pragma once

#include "platform/db/jet/jetconversion.h"

class QWidget;

namespace platform {

// Converts an old Jet file in place (see convertJetDatabase) while a
// progress dialog names the table being read. The options' own progress
// callback, if any, is called too.
JetConversionResult convertJetWithProgress(const QString &databasePath, LegacyImportOptions options, QWidget *parent);

// "n rows of m tables" in Arabic, for the message at the end.
QString conversionSummary(const LegacyImportResult &result);

struct Services;

// What every program does when it opens its file: nothing when the file is
// not a Jet file; otherwise converts it with progress and tells the user how
// many rows of how many tables came over and where the original is kept.
// False when the conversion failed: the user was told why, in a message with
// the given title, and the old file is where it was.
bool convertLegacyDatabase(Services &services, const QString &databasePath, const LegacyImportOptions &options,
                           const QString &title, QWidget *parent);

} // namespace platform
