#pragma once

#include "platform/db/dberror.h"

#include <QString>

namespace platform {

// What an engine error means, one Arabic sentence per kind: the one table
// that every program's messages take their words from.
QString dbErrorSentence(DbError::Kind kind);

// Engine or system text (English) as a line of its own inside an Arabic
// message: marked left to right at both ends so that it keeps its order,
// trailing punctuation included. Each line of a several-line text so.
QString leftToRightLines(const QString &text);

// The sentence for the error's kind, then the engine's own text on the next
// line, left to right; empty when there is no error.
QString dbErrorDetail(const DbError &error);

} // namespace platform
