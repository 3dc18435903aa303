#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QModelIndex;
class QTableView;

// Driving and reading windows in tests the way a user does: keys, clicks,
// controls by object name, modal windows and the texts of grids.
namespace platform::testing {

// What typing does to the widget before the first key.
enum class BeforeTyping {
    Nothing,
    TakeFocus, // as a click into the box gives it
    ClearText, // a line edit emptied first, for typing a box anew
};

// Sends one key event per character, as the keyboard would; QTest::keyClicks
// cannot send Arabic letters.
void typeInto(QWidget *widget, const QString &text, BeforeTyping before = BeforeTyping::Nothing);

// A left click in the middle of the widget.
void click(QWidget *widget);
// The left click on the control of that object name; fails the test when there is none.
void clickControl(const QWidget *root, const QString &name);

// A left click in the middle of a cell, once the view has laid itself out.
void clickCell(QAbstractItemView *view, const QModelIndex &index);
// A double click in a cell as a user makes it: a press first, then the
// double click (QTest's double-click event alone comes without its first press).
void doubleClickCell(QAbstractItemView *view, const QModelIndex &index);

// The control of that object name below root; a warning names a missing one.
template<class T = QWidget> T *findControl(const QObject *root, const QString &name)
{
    T *control = root->findChild<T *>(name);
    if (!control)
        qWarning("no control %s", qPrintable(name));
    return control;
}

// Runs `look` on the modal window that the next call opens (nullptr when it
// opens none), then closes that window.
void whenModal(const std::function<void(QWidget *)> &look);

// Which columns of a grid are read.
enum class Columns {
    All,
    Shown, // hidden ones left out
};

// The texts of a column, top to bottom; an empty cell gives an empty text.
QStringList columnTexts(const QAbstractItemView *grid, int column);
// The column headings, in the model's order.
QStringList headings(const QTableView *grid, Columns which = Columns::All);

} // namespace platform::testing
