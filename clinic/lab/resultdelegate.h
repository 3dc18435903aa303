#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace clinic {

// Paints a laboratory result outside its normal range in red, with a tool
// tip saying high or low; editing stays with the grid's own delegate.
class ResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `normalColumn` is the model column of the normal range.
    ResultDelegate(QAbstractItemDelegate *editing, int normalColumn, QObject *parent = nullptr);

    // What a result cell shows besides its text: an invalid colour and an
    // empty tip where the result is not judged or normal.
    QColor foreground(const QModelIndex &index) const;
    QString toolTip(const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractItemDelegate> m_editing;
    int m_normalColumn;
};

} // namespace clinic
