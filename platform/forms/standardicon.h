#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

namespace platform {

// The style's standard picture for a widget, read from the style once per
// program run: the style decodes every size of the picture from its files
// each time it is asked, which was most of the time a window took to open.
QIcon standardIcon(QStyle::StandardPixmap which, const QWidget *widget);

} // namespace platform
