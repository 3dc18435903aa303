/*
 * Wraps text in Unicode isolates, or adjusts item options, so that Latin text, paths and numbers
 * read left to right inside a right-to-left layout.
 */
#include "platform/forms/bidi.h"

#include <QAbstractItemView>
#include <QDir>
#include <QStyledItemDelegate>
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
    // Resolved while the old direction still holds: a left-aligned cell in a right-to-left view
    // becomes right-aligned, and stays so once the direction changes.
    option->displayAlignment = QStyle::visualAlignment(option->direction, option->displayAlignment);
    option->direction = Qt::LeftToRight;
}

namespace {

class LatinLeftToRight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        keepLatinLeftToRight(option);
    }
};

} // namespace

void keepLatinLeftToRight(QAbstractItemView *view)
{
    // A view does not own its delegate, so the view is made its parent.
    view->setItemDelegate(new LatinLeftToRight(view));
}

} // namespace platform::bidi
