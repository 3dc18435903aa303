#pragma once

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace platform {
struct Services;
}

namespace clinic {

class Frm_Calc;

// The payments search: the clinic's payments between two dates, listed in
// the accounts window through its FindBetweenDates.
class Frm_Date_Calc : public QDialog {
    Q_OBJECT
public:
    Frm_Date_Calc(platform::Services &services, Frm_Calc &ledger, QWidget *parent = nullptr);

    QLineEdit *TxtS = nullptr;
    QLineEdit *TxtE = nullptr;
    QDateEdit *DTPicker1 = nullptr; // start date
    QDateEdit *DTPicker2 = nullptr; // end date
    QPushButton *ComOk = nullptr;
    QPushButton *ComCancel = nullptr;

private:
    void confirm();

    platform::Services &m_services;
    Frm_Calc &m_ledger;
};

} // namespace clinic
