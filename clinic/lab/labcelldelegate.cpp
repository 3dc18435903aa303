/*
 * Paints laboratory cells and leaves their editing to the delegate the grid had before. While
 * painting, initStyleOption() sets the text direction and takes the colour from foreground();
 * helpEvent() takes its text from toolTip(). Both rest on check(), which compares the result with
 * the range in the same row, so colour and tip agree. The editor methods forward to m_editing
 * while it exists and otherwise use QStyledItemDelegate.
 */
#include "clinic/lab/labcelldelegate.h"

#include "clinic/store/labrequests.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace clinic {

// `editing` is held by a QPointer and not owned; if it is destroyed, the pointer turns null and
// the editor methods fall back to the base class.
LabCellDelegate::LabCellDelegate(QAbstractItemDelegate *editing, int normalColumn, QObject *parent)
    : QStyledItemDelegate(parent), m_editing(editing), m_normalColumn(normalColumn)
{
}

namespace {

// Reads both cells by EditRole, so the stored values are compared and not their display form. The
// sibling lookup stays in the result's row; callers rule out a negative column first.
lab::RangeCheck check(const QModelIndex &index, int normalColumn)
{
    const QString result = index.data(Qt::EditRole).toString();
    const QString normal = index.sibling(index.row(), normalColumn).data(Qt::EditRole).toString();
    return lab::checkAgainstRange(result, normal);
}

} // namespace

// Too high and too low share one colour; the tool tip tells them apart. An invalid QColor tells
// initStyleOption() to leave the palette alone.
QColor LabCellDelegate::foreground(const QModelIndex &index) const
{
    if (m_normalColumn < 0)
        return {};
    const lab::RangeCheck c = check(index, m_normalColumn);
    return c == lab::RangeCheck::High || c == lab::RangeCheck::Low ? QColor(Qt::red) : QColor();
}

QString LabCellDelegate::toolTip(const QModelIndex &index) const
{
    if (m_normalColumn < 0)
        return {};
    switch (check(index, m_normalColumn)) {
    case lab::RangeCheck::High: return u"أعلى من المجال الطبيعي"_s;
    case lab::RangeCheck::Low: return u"أدنى من المجال الطبيعي"_s;
    default: return {};
    }
}

void LabCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Digits and empty text count as not right-to-left too. The alignment is resolved before the
    // direction changes: AlignLeft in a right-to-left cell means the right side, so it becomes
    // AlignRight and stays there once the direction is left-to-right.
    if (!option->text.isRightToLeft()) {
        // The text stays on the side of the cell where it stood.
        option->displayAlignment = QStyle::visualAlignment(option->direction, option->displayAlignment);
        option->direction = Qt::LeftToRight;
    }
    const QColor colour = foreground(index);
    // Both palette roles are set so that the result keeps its colour when the cell is selected.
    if (colour.isValid()) {
        option->palette.setColor(QPalette::Text, colour);
        option->palette.setColor(QPalette::HighlightedText, colour);
    }
}

bool LabCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = toolTip(index);
        // Without a tip of its own the cell falls through to the base class, which shows the
        // model's tool tip if there is one.
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// The editor, its filling and its storing are the grid's own.
QWidget *LabCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // The same choice is made in each editor method, so that the delegate that created an editor
    // also fills, reads and places it.
    return m_editing ? m_editing->createEditor(parent, option, index)
                     : QStyledItemDelegate::createEditor(parent, option, index);
}

void LabCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_editing ? m_editing->setEditorData(editor, index) : QStyledItemDelegate::setEditorData(editor, index);
}

void LabCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    m_editing ? m_editing->setModelData(editor, model, index) : QStyledItemDelegate::setModelData(editor, model, index);
}

void LabCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    m_editing ? m_editing->updateEditorGeometry(editor, option, index)
              : QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

// The view installs this delegate as the editor's event filter, so keys arrive here first and have
// to be handed on. The cast calls through QObject, where eventFilter() is public; being virtual,
// it still reaches the override.
bool LabCellDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Enter, Esc and Tab in the editor work as in every other cell.
    if (m_editing)
        return static_cast<QObject *>(m_editing.data())->eventFilter(watched, event);
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace clinic
