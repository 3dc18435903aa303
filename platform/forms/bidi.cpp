#include "platform/forms/bidi.h"

#include <QDir>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace platform::bidi {

QString leftToRight(const QString &text)
{
    constexpr QChar isolate(0x2066); // LEFT-TO-RIGHT ISOLATE
    constexpr QChar pop(0x2069); // POP DIRECTIONAL ISOLATE
    return isolate + text + pop;
}

QString path(const QString &path)
{
    return leftToRight(QDir::toNativeSeparators(path));
}

void keepLatinLeftToRight(QStyleOptionViewItem *option)
{
    if (option->text.isEmpty() || option->text.isRightToLeft())
        return;
    option->displayAlignment = QStyle::visualAlignment(option->direction, option->displayAlignment);
    option->direction = Qt::LeftToRight;
}

} // namespace platform::bidi
