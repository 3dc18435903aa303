/*
 * Copies a text, putting a backslash before each character special to LIKE.
 */
#include "platform/db/likeliteral.h"

namespace platform {

QString likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // So 50%_a becomes 50\%\_a.
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace platform
