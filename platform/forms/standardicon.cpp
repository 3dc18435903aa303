/*
 * Hands out the style's standard icons from a static hash keyed by picture and layout direction,
 * which is emptied when the widget's style is a different one.
 */
#include "platform/forms/standardicon.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace platform {

QIcon standardIcon(QStyle::StandardPixmap which, const QWidget *widget)
{
    static QPointer<QStyle> cachedStyle;
    static QHash<qint64, QIcon> cache;
    QStyle *style = widget->style();
    // The QPointer turns null when its style is destroyed, so a new style at the same address is
    // not taken for the old one.
    if (cachedStyle != style) {
        cache.clear();
        cachedStyle = style;
    }
    // Some pictures (arrows) are mirrored for right-to-left programs.
    const qint64 key = qint64(which) * 2 + (QGuiApplication::layoutDirection() == Qt::RightToLeft ? 1 : 0);
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, style->standardIcon(which, nullptr, widget));
    return *it;
}

} // namespace platform
