#pragma once

#include "clinic/store/accounts.h"
#include "platform/db/database.h"

#include <QDialog>
#include <QHash>

class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;

namespace platform {
struct Services;
class RecordSource;
class BoundGrid;
class CellPicker;
} // namespace platform

namespace clinic {

class IncomeChart;

// The clinic's bookkeeping: patients' account entries (tab 2), the clinic's
// own payments (tab 1) and the income of a period (tab 0). The search mode
// and bounds belong to the program's run and are handed in.
class Frm_Calc : public QDialog {
    Q_OBJECT
public:
    Frm_Calc(platform::Services &services, accounts::AccountSearch &search, QWidget *parent = nullptr);
    ~Frm_Calc() override;

    // Opens Kalvaro.mdb and fills the window (tab 2, all entries). False,
    // and the user told, when the file cannot be used.
    bool openLedger();

    accounts::AccountSearch &search() { return m_search; }

    platform::RecordSource *DatMk = nullptr; // accounts grid
    platform::RecordSource *DatPerson = nullptr; // names list
    platform::RecordSource *Dat_Dbg2 = nullptr; // statement texts of entries
    platform::RecordSource *Dat_Dbg3 = nullptr; // statement texts of payments
    platform::RecordSource *DatMd = nullptr; // payments grid
    platform::BoundGrid *DBGrid1 = nullptr;
    platform::BoundGrid *DBGrid2 = nullptr;
    QTabWidget *SSTab1 = nullptr;
    QLineEdit *TDateS = nullptr;
    QLineEdit *TdateE = nullptr;
    QLineEdit *TxtidMd = nullptr;
    QLabel *LCalc(int index) const { return m_lcalc.value(index); }

    // Totals of the accounts tab over the entries of `filter`, then the
    // sum of both.
    void محاسبة_المرضى(const accounts::EntryFilter &filter = accounts::EntryFilter::all());
    // Caption, row height, hidden key and the captioned columns of the grids.
    void DBGrid_محاسبة_المرضى();
    void FormatPaymentsGrid();
    // Every payment and their total.
    void LoadClinicPayments();
    // The statistics of tab 0 for the period in TDateS and TdateE (checked
    // by the caller).
    void ComputeClinicIncome();
    // The payments of a period and their total; search mode 3.
    void FindBetweenDates(QDate start, QDate end);

    // For the accounts search: the entries whose name begins with `prefix`
    // (by name) or those of a period, their totals and the search mode.
    // True when at least one entry is listed.
    bool SearchEntriesByName(const QString &prefix);
    void SearchEntriesBetween(QDate start, QDate end);

    // "..." of each tab.
    void recomputeEntries();
    void recomputePayments();
    void checkAndComputeIncome();
    // Toolbar buttons by key: "Close", "Calc", "find".
    void toolbarCommand(const QString &key);

    IncomeChart *chart() const { return m_chart; }
    platform::CellPicker *namesPicker() const { return m_namesPicker; }
    platform::CellPicker *entryStatementsPicker() const { return m_beanPicker; }
    platform::CellPicker *paymentStatementsPicker() const { return m_paymentBeanPicker; }

protected:
    void done(int result) override;

private:
    QWidget *buildEntriesTab();
    QWidget *buildPaymentsTab();
    QWidget *buildIncomeTab();
    QWidget *makeRecomputeButton(const QString &name, QWidget *parent, std::function<void()> onClick);
    QLabel *makeValue(int index, QWidget *parent, bool darkRed = false);
    void tabShown(int index);
    void requeryEntries(const accounts::EntryFilter &filter);
    void showPaymentsTotal(const accounts::PaymentFilter &filter);
    void requeryPayments(const accounts::PaymentFilter &filter);
    void reloadNames(bool sorted);
    void showStored(QLabel *label, const accounts::Sum &sum);
    void updatePaymentKey();
    void startCalculator();
    // An error the user did not cause: the engine's message, and the window
    // closes.
    void failed(const platform::DbError &error);
    void buildPickers();
    void servePickerColumns();
    void guardCells(platform::BoundGrid *grid);
    void fillDateIfEmpty(platform::BoundGrid *grid, int row);

    platform::Services &m_services;
    accounts::AccountSearch &m_search;
    platform::Database m_db;
    QHash<int, QLabel *> m_lcalc;
    QToolBar *m_toolbar = nullptr;
    QDateEdit *m_dtpS = nullptr;
    QDateEdit *m_dtpE = nullptr;
    IncomeChart *m_chart = nullptr;
    platform::CellPicker *m_namesPicker = nullptr;
    platform::CellPicker *m_beanPicker = nullptr;
    platform::CellPicker *m_paymentBeanPicker = nullptr;
    bool m_pickersServe = false;
    bool m_buttonLibraryFailed = false;
    bool m_failed = false;
};

} // namespace clinic
