#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace clinic {

// The cells of the laboratory grids: Latin text (test names, ranges such as
// "< 40", units) keeps its own order in the right-to-left grid, and a
// result outside its normal range is painted red, with a tool tip saying
// high or low. Editing stays with the grid's own delegate.
class LabCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `normalColumn` is the model column of the normal range for a result
    // column, -1 for the other columns.
    LabCellDelegate(QAbstractItemDelegate *editing, int normalColumn, QObject *parent = nullptr);

    // What a result cell shows besides its text: an invalid colour and an
    // empty tip where the result is not judged or normal.
    QColor foreground(const QModelIndex &index) const;
    QString toolTip(const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Public so that what a cell is painted with can be checked.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractItemDelegate> m_editing;
    int m_normalColumn;
};

} // namespace clinic
