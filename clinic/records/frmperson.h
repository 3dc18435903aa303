#pragma once

#include "clinic/store/accounts.h"
#include "clinic/store/patientrecords.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QAction;
class QDialog;

namespace platform {
struct Services;
class RecordSource;
class Binder;
struct Command;
} // namespace platform

namespace clinic {

class ExamSheet;
class Frm_Date;
struct CurrentVisit;

class FrmWork;
class Frm_Addr;

// The clinic's main window: one patient at a time with the patient's
// visits and the examination sheet of the current visit.
class FrmPerson : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmPerson(platform::Services &services, QWidget *parent = nullptr);
    ~FrmPerson() override;

    // Opens the register, seeding it when it is empty. False (and a message
    // shown) when the database cannot be used.
    bool openRegister();

    // The linked patients, visits, examination row and prescription; the
    // four members below are its sources.
    PatientRecords *records() const { return m_records; }
    // Every menu entry, key and toolbar button of the window, with what it
    // does: the one list they are built from.
    QList<platform::Command> commands();
    // Read by other windows.
    platform::RecordSource *DatPerson = nullptr;
    platform::RecordSource *DatVisit = nullptr;
    platform::RecordSource *Datvisit1 = nullptr;
    platform::RecordSource *DatMedicine = nullptr;
    platform::RecordSource *DatWork = nullptr;
    platform::RecordSource *DatAddr = nullptr;
    QLineEdit *TxtNum = nullptr;
    QLineEdit *txtname = nullptr;
    bool Hlp = false;
    platform::Database &database() { return m_db; }

    void CountRecords();
    bool NewPatient();
    bool DeletePatient();
    void ShowAbout();
    // Asks, then deletes the current patient.
    void askDeletePatient();
    // Re-reads the patients and comes back to the current one.
    bool refreshPatients();
    // Writes what was typed into the current patient and visit; false (and
    // the user told) when the store refused it.
    bool storePending();
    void rereadWorkList();
    void rereadAddressList();

    // Stores pending edits, then shows the search, which moves this window.
    void openSearch();
    // Commands whose windows come later; each is the one place to fill in.
    void openSurgicalReports();
    // The accounts window, modal; its search mode lives as long as the
    // object handed in here (the program's run), else as this window.
    void openAccounts();
    void setAccountSearch(accounts::AccountSearch *search) { m_accountSearch = search; }
    void openLaboratory();
    // Appends the patients' names to the book's list, then opens the book
    // (or raises the open one).
    void openAppointments();
    Frm_Date *appointmentBook() const;
    // Backup and restore ask first, then hand the work to the program
    // (backupRequested, restoreRequested), which closes this window for it.
    void openBackup();
    void openRestore();
    void openEmptying();
    // After the emptying window ran: sources read again, the prescription
    // grid reshaped, the medicine list hidden, the count refreshed.
    void afterEmptying(bool patients);
    void openPrintHeading();
    // The current patient's change history (menu سجل, Ctrl+H).
    void openHistory();
    // The help window for the flag Hlp, else for the sheet's tab; clears Hlp.
    void openHelp();
    // The current patient and visit as this window shows them.
    CurrentVisit currentVisit() const;
    // Runs the modal windows opened from here; exec() unless a test replaces it.
    std::function<void(QDialog &)> runModal;
    // Saves pending edits, stages the current visit and shows its report;
    // false when nothing was shown. The name checks are the callers'.
    bool PreviewVisitReport();
    ExamSheet *examSheet() const { return m_examSheet; }

signals:
    void fatalError();
    void backupRequested();
    void restoreRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCommands(QWidget *strip);
    QWidget *buildPatientFields();
    QWidget *buildVisitStrip();
    void buildExamSheet();
    void BindPatientFields();
    void BindVisitFields();
    // What was typed and cannot reach the server, kept for the next start.
    QString unsavedFile() const;
    bool keepUnsaved();
    void offerUnsaved();
    // One move through the patients, with its message; true when it moved.
    bool movePatient(PatientRecords::Move move);
    void loadFailed(const platform::DbError &error, PatientRecords::LoadStep step);
    void moveVisit(int step);
    void newVisit();
    void deleteVisit();
    void closePopupLists();
    void fillList(QComboBox *combo, platform::RecordSource *source);
    void openWorkList();
    void openAddressList();
    // A refused value is told to the user and the edits stay; any other
    // failure of the database ends the program with the engine's message.
    void failed(const platform::DbError &error, QWidget *field = nullptr);
    // Once the name of a patient added here is typed: a note (which stops
    // nothing) when another patient has the same name, with that patient's
    // number, so that reception does not register one patient twice.
    void noteSameName();

    platform::Services &m_services;
    platform::Database m_db;
    PatientRecords *m_records = nullptr;
    platform::Binder *m_personBinder = nullptr;
    platform::Binder *m_visitBinder = nullptr;

    QLabel *m_count = nullptr;
    QLabel *m_sameName = nullptr;
    qint64 m_newPatientRow = -1; // the row NewPatient() added, until the note about it is given
    qint64 m_sameNameRow = -1; // the row the note shown is about
    QLineEdit *m_dateFirst = nullptr;
    QComboBox *m_addr = nullptr;
    QComboBox *m_work = nullptr;
    QLineEdit *m_dateVisit = nullptr;
    QLineEdit *m_numVisit = nullptr;
    QLineEdit *m_visitPerson = nullptr;
    QLineEdit *m_visitKey = nullptr;
    QWidget *m_sheetHost = nullptr;
    ExamSheet *m_examSheet = nullptr;
    QAction *m_deleteAction = nullptr;
    QPointer<FrmWork> m_workWindow;
    QPointer<Frm_Addr> m_addrWindow;
    QPointer<Frm_Date> m_book;
    bool m_open = false;
    accounts::AccountSearch m_ownAccountSearch;
    accounts::AccountSearch *m_accountSearch = &m_ownAccountSearch;
};

} // namespace clinic
