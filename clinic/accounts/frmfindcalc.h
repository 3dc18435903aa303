#pragma once

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
struct Services;
}

namespace clinic {

class Frm_Calc;

// The accounts search: entries whose name begins with a text, or those
// between two dates, listed in the accounts window with their totals.
class FrmFindCalc : public QDialog {
    Q_OBJECT
public:
    FrmFindCalc(platform::Services &services, Frm_Calc &ledger, QWidget *parent = nullptr);

    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QLineEdit *TxtFind = nullptr;
    QLineEdit *TxtS = nullptr;
    QLineEdit *TxtE = nullptr;
    QDateEdit *DTPicker1 = nullptr; // end date
    QDateEdit *DTPicker2 = nullptr; // start date
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    void SearchAccountsByName();
    void SearchAccountsBetween();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void chooseByName(bool byName);
    void confirm();
    void tell(const QString &text, const QString &title, bool stop, QLineEdit *focus);

    platform::Services &m_services;
    Frm_Calc &m_ledger;
};

} // namespace clinic
