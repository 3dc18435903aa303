#pragma once

#include <QString>

class QAbstractItemView;
class QStyleOptionViewItem;

// Text of the user, paths and numbers inside Arabic, right-to-left layout.
namespace platform::bidi {

// The text as one left-to-right run inside a right-to-left sentence
// (isolated, so that neither side reorders the other): a path keeps its
// slashes where they are, an Arabic file name in it stays whole.
QString leftToRight(const QString &text);
// A path written with the system's separators, isolated left to right.
QString path(const QString &path);

// For a cell or list row whose text has no Arabic letter before its first
// Latin one (a number such as "-5", a Latin name such as ";DROP TABLE x;--"):
// the text is laid out left to right, on the side of the cell where it stood.
void keepLatinLeftToRight(QStyleOptionViewItem *option);
// The same for every cell of a plain view (the grid of the suite does it
// by itself).
void keepLatinLeftToRight(QAbstractItemView *view);

} // namespace platform::bidi
