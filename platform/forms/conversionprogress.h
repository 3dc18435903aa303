#pragma once

#include "platform/db/jet/jetconversion.h"

class QWidget;

namespace platform {

// Converts an old Jet file in place (see convertJetDatabase) while a
// progress dialog names the table being read. The options' own progress
// callback, if any, is called too.
JetConversionResult convertJetWithProgress(const QString &databasePath, LegacyImportOptions options,
                                           QWidget *parent);

// "n rows of m tables" in Arabic, for the message at the end.
QString conversionSummary(const LegacyImportResult &result);

} // namespace platform
