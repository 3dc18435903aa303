/*
 * Drives widgets with synthetic key and mouse events and reads texts back from grids, for use in
 * tests. A control is found by its object name and then clicked in its centre, while clicks on
 * cells go to the view's viewport, where item views take their mouse events. whenModal has to be
 * called before the action that opens the window, since a modal exec() holds up its caller until
 * the window is closed.
 */
#include "platform/testing/widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace platform::testing {

void typeInto(QWidget *widget, const QString &text, BeforeTyping before)
{
    switch (before) {
    case BeforeTyping::Nothing: break;
    case BeforeTyping::TakeFocus: widget->setFocus(); break;
    case BeforeTyping::ClearText: {
        auto *edit = qobject_cast<QLineEdit *>(widget);
        // QVERIFY2 records the failure and returns from this function, so no key is sent; the
        // calling test function itself runs on.
        QVERIFY2(edit, "only a line edit is cleared before typing");
        edit->clear();
        break;
    }
    }
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void clickControl(const QWidget *root, const QString &name)
{
    QWidget *control = findControl(root, name);
    QVERIFY(control);
    click(control);
}

void clickCell(QAbstractItemView *view, const QModelIndex &index)
{
    // Pending layout work runs first, because visualRect answers from the view's present layout.
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

void doubleClickCell(QAbstractItemView *view, const QModelIndex &index)
{
    QCoreApplication::processEvents();
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void whenModal(const std::function<void(QWidget *)> &look)
{
    // The zero timer fires once an event loop runs, which is normally the modal window's own.
    QTimer::singleShot(0, qApp, [look] {
        QWidget *modal = QApplication::activeModalWidget();
        look(modal);
        if (modal)
            modal->close();
    });
}

QStringList columnTexts(const QAbstractItemView *grid, int column)
{
    const QAbstractItemModel *model = grid->model();
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

QStringList headings(const QTableView *grid, Columns which)
{
    const QAbstractItemModel *model = grid->model();
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Both calls take the model's column number, so columns moved by dragging keep the model's
        // order here.
        if (which == Columns::All || !grid->isColumnHidden(c))
            out << model->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

} // namespace platform::testing
