#pragma once

#include <QString>

namespace platform {

// A text for a LIKE pattern (with ESCAPE '\') that matches the text itself:
// its pattern characters and the escape character are escaped with '\'.
QString likeLiteral(const QString &text);

} // namespace platform
