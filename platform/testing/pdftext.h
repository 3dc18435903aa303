#pragma once

#include <QString>

namespace platform::testing {

// The text of a PDF as pdftotext reads it back, normalised (NFKC, so that
// Arabic presentation forms compare equal to the letters) and without the
// invisible direction marks pdftotext wraps runs in; empty on failure.
QString pdfText(const QString &path);

} // namespace platform::testing
