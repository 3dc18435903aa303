#pragma once

#include "clinic/search/mainwindowrecords.h"
#include "platform/db/dberror.h"

#include <QDialog>
#include <QPointer>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace platform {
struct Services;
class Database;
class RecordSource;
} // namespace platform

namespace clinic {

class Frm_Find_Date;

// The search ("البحث"): moves the main window to a patient found by name or
// by number, or lists the visits of a period in Frm_Find_Date. It changes
// no data.
class FrmFindAll : public QDialog {
    Q_OBJECT
public:
    FrmFindAll(platform::Services &services, platform::Database &db, const MainWindowRecords &main,
               QWidget *parent = nullptr);
    ~FrmFindAll() override;

    // The period window shown by the last search by period, while it is open.
    Frm_Find_Date *periodWindow() const;

signals:
    // The database failed in a way the program cannot go on from.
    void fatalError();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> dateBoxes() const;
    void chooseName();
    void chooseNumber();
    void chooseDates();
    void typeAhead(const QString &text);
    void toggleNames();
    void hideNames();
    void placeNames();
    void pickName(const QModelIndex &index);
    bool loadNames();
    void showFoundInList();
    void ok();
    void okName();
    void okNumber();
    void okDates();
    void failed(const platform::DbError &error);

    platform::Services &m_services;
    platform::Database &m_db;
    MainWindowRecords m_main;

    QGroupBox *m_frame1 = nullptr;
    QRadioButton *m_opName = nullptr;
    QRadioButton *m_opNum = nullptr;
    QRadioButton *m_opDates = nullptr;
    QWidget *m_frame2 = nullptr;
    QRadioButton *m_opAny = nullptr;
    QRadioButton *m_opFirst = nullptr;
    QLineEdit *m_find = nullptr;
    QToolButton *m_com1 = nullptr;
    QTableView *m_names = nullptr;
    platform::RecordSource *m_adodc1 = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QDateEdit *m_pickStart = nullptr;
    QDateEdit *m_pickEnd = nullptr;
    QPushButton *m_okButton = nullptr;

    // The outcome of the last type-ahead, for OK.
    bool m_found = false;
    qint64 m_foundRowId = -1;
    QPointer<Frm_Find_Date> m_period;
};

} // namespace clinic
