#pragma once

#include "platform/db/history.h"
#include "platform/report/reportlayout.h"
#include "platform/report/rowfeed.h"

#include <QDialog>
#include <QList>
#include <QVariant>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace platform {

class Database;
struct Services;

// One record whose changes a history window shows.
struct HistorySubject {
    QList<TrackedTable> tables; // where its rows are, as the history records them
    QVariant owner; // its key, as the history's owner column holds it
    QString title; // what it is called in the window's heading (a patient's name)
    // The caption a field has in the program's windows; empty: the column's
    // own name is shown.
    std::function<QString(const QString &table, const QString &column)> caption;
};

// The caption a control has in its window: a check box's own text, else the
// label that names it (its buddy, or the label before it in its grid);
// empty when it has none.
QString shownCaption(const QWidget *control);

// The changes of one record, newest first: when, which field (by its
// caption), from what to what, who and where. Narrowed by dates and by
// field; a change can be undone by putting its old value back, which the
// history records in turn; the list prints through the report engine.
class FrmHistory : public QDialog {
    Q_OBJECT

public:
    FrmHistory(Database &db, Services &services, HistorySubject subject, QWidget *parent = nullptr);

    // The changes listed, in the order shown.
    const QList<HistoryEntry> &entries() const { return m_entries; }
    // Reads the changes again with the filters as they stand.
    void reload();
    // Puts back the old value of the selected change after asking; true
    // when it was written.
    bool putBackSelected();
    // The list as it prints (one band per change shown), and its rows.
    report::ReportLayout printLayout() const;
    report::RowSet printRows() const;
    void print();

    // The caption of a field as the window shows it.
    QString fieldCaption(const QString &table, const QString &column) const;

Q_SIGNALS:
    // A value was written back: a window showing the record reads it again.
    void valuePutBack(const platform::HistoryEntry &entry);

private:
    QString actionText(const HistoryEntry &entry) const;

    Database &m_db;
    Services &m_services;
    HistorySubject m_subject;
    QList<HistoryEntry> m_entries;
    QLabel *m_heading = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_field = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_putBack = nullptr;
};

} // namespace platform
