#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QModelIndex;
class QToolButton;
class QWidget;

namespace platform {

class BoundGrid;
class RecordSource;

// A drop-down list for the cells of one or more columns of a BoundGrid: a
// small button on the current cell of a served column, and a list grid
// (itself a BoundGrid, on its own record source) that the button opens and
// closes.
//
// - The list is a child of the grid's window. It opens under the current
//   row, or above it when there is no room below (setPreferredSide swaps
//   the two); it never covers the current row, and stays inside the
//   placement area (the window unless setPlacementArea says otherwise).
//   With room for only a few rows on the preferred side it is shortened to
//   fit there; with less it goes to the other side when that is roomier.
// - While it shows, the text typed into a served cell moves the list to
//   the first row whose list column starts with it; the text is taken
//   literally (quotes, % and _ are plain characters), leading spaces
//   ignored.
// - A double-click on a list row copies into the current cell: by default
//   the served list column into a served cell; setPickHandler decides
//   otherwise (several columns, other cells).
// - From the keyboard: Alt+Down on a served cell opens and closes the
//   list, Esc closes it.
// - The list and the button hide when the grid scrolls, resizes or hides,
//   when the focus leaves the list or leaves the grid for another control,
//   and on hide() or the actions given to hideOnActionsOf (the window's
//   commands).
// - The list is read again each time it opens; setListEditable(true) lets
//   it be edited in place, with Del deleting its selected row.
//
// A window puts a picker on its column like this:
//     m_tests = new platform::RecordSource(this);
//     m_tests->setDatabase(&db);
//     m_tests->setTable(u"tab_tests"_s, {}, {}, u"\"name\""_s);
//     m_picker = new platform::CellPicker(m_grid, m_tests, this);
//     m_picker->addColumn(m_grid->columnOf(u"test"_s), u"name"_s);
//     m_picker->setListSizeTwips(4000, 2400);
//     m_picker->setListShaper([](platform::BoundGrid *list) {
//         list->hideColumns({0});
//         list->shapeColumn(u"name"_s, 3600, u"التحليل"_s);
//     });
//     m_picker->hideOnActionsOf(m_toolbar);
class CellPicker : public QObject {
    Q_OBJECT
public:
    // The grid has its source already; the picker belongs to the parent
    // (the grid when none is given) and deletes its list with it.
    CellPicker(BoundGrid *grid, RecordSource *listSource, QObject *parent = nullptr);
    ~CellPicker() override;

    // A grid column the picker serves, and the column of the list that the
    // typed text is searched in and that a pick copies from.
    void addColumn(int gridColumn, const QString &listColumn);
    bool serves(int gridColumn) const;
    QString listColumnFor(int gridColumn) const;

    // --- Look and place ---
    void setListSizeTwips(int widthTwips, int heightTwips);
    enum class Side { Below, Above };
    void setPreferredSide(Side side) { m_side = side; }
    // The rectangle, in the grid window's coordinates, that the list stays
    // inside (for instance below a toolbar it must not cover).
    void setPlacementArea(std::function<QRect()> area) { m_area = std::move(area); }
    // Shapes the list's columns; called each time the list opens, after
    // its rows were read.
    void setListShaper(std::function<void(BoundGrid *list)> shaper) { m_shaper = std::move(shaper); }
    // True (the default): the button moves with the current cell and shows
    // on served cells only. False: only showButton() places it.
    void setButtonFollowsCell(bool follows);
    // The list can be edited in place, Del deleting its selected row.
    void setListEditable(bool editable);

    // --- Picking ---
    // Called on a double-click on a stored row of the list, with the
    // current cell of the grid (valid, possibly in a column not served).
    using PickHandler = std::function<void(int listRow, const QModelIndex &cell)>;
    void setPickHandler(PickHandler handler) { m_pick = std::move(handler); }
    // The default pick: copies the served list column into a served cell.
    void copyIntoCell(int listRow, const QModelIndex &cell);

    // --- Commands ---
    // Places the button on the current cell when it is served, else hides it.
    void showButton();
    // Reads the list, places it at the current row and shows it.
    void open();
    // The button's click: opens a hidden list, hides a shown one.
    void toggle();
    // Hides the list and the button; nothing is stored or lost.
    void hide();
    // Hides them whenever one of the widget's actions (a toolbar's, a
    // menu's) is triggered; actions added later are not followed.
    void hideOnActionsOf(QWidget *widget);
    void hideList();
    bool isOpen() const;
    // Moves the list to the first row whose column for gridColumn starts
    // with the text; false, and the list unchanged, when none does.
    bool typeAhead(int gridColumn, const QString &text);

    BoundGrid *grid() const { return m_grid; }
    BoundGrid *list() const { return m_list; }
    RecordSource *listSource() const { return m_listSource; }
    QToolButton *button() const { return m_button; }

signals:
    void opened();
    // After a pick was copied.
    void picked(int listRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void pick(const QModelIndex &listIndex);
    void focusChanged(QWidget *old, QWidget *now);

    struct Served {
        int gridColumn;
        QString listColumn;
    };
    BoundGrid *m_grid;
    RecordSource *m_listSource;
    QPointer<BoundGrid> m_list;
    QToolButton *m_button;
    QList<Served> m_columns;
    Side m_side = Side::Below;
    std::function<QRect()> m_area;
    std::function<void(BoundGrid *)> m_shaper;
    PickHandler m_pick;
    int m_widthTwips = 4000;
    int m_heightTwips = 2400;
    bool m_follows = true;
};

} // namespace platform
