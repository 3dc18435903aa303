#pragma once

#include "clinic/reports/visitreportpreview.h"

#include <QDialog>
#include <QSet>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace platform {
class Binder;
class Database;
class RecordSource;
struct DbError;
struct Services;
namespace report {
class ReportPreview;
}
} // namespace platform

namespace clinic {

namespace sheet {
class PhrasePopup;
}

// The surgical reports of the main window's current patient, one at a
// time: paged, made, deleted and printed; a patient always keeps at least
// one report. Opened modally by the main window on its database.
class Frm_Rep_J : public QDialog {
    Q_OBJECT

public:
    Frm_Rep_J(platform::Services &services, platform::Database &db, CurrentVisitSource current,
              QWidget *owner = nullptr);
    ~Frm_Rep_J() override;

    // How Frm_Hosp and the print preview are shown; modal unless a test
    // replaces them.
    using DialogRunner = std::function<void(QDialog &)>;
    void setDialogRunner(DialogRunner runner);

    platform::RecordSource *Data2 = nullptr; // the patient's reports
    platform::RecordSource *Data3 = nullptr; // the hospitals

    // What the window does each time it becomes active: a patient left
    // without a report gets one dated today. A new report on screen that is
    // not stored yet is kept.
    void Activate();
    void BindReportFields();
    void moveNext();
    void movePrevious();
    void newReport();
    void askDeleteReport();
    void DeleteSurgicalReport();
    void PrintSurgicalReport();
    // The hospital list was changed in Frm_Hosp.
    void requeryHospitals();
    void openHospitals();

    // Stores the report being typed; false (the user told why) when the
    // store refused it, the edits then stay on screen.
    bool storePending();
    qint64 patient() const { return m_patient; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    QWidget *buildFields();
    void load();
    void fillHospitals();
    void togglePhrases(int button);
    void appendPhrase(int list, const QString &phrase);
    void hidePhrases();
    void hidesPhrases(QWidget *widget);
    void failed(const platform::DbError &error);
    std::optional<qint64> currentNumber() const;
    bool goToNumber(qint64 number);

    platform::Services &m_services;
    platform::Database &m_db;
    CurrentVisitSource m_current;
    DialogRunner m_runDialog;
    qint64 m_patient = 0;
    QString m_patientName;
    platform::Binder *m_binder = nullptr;
    sheet::PhrasePopup *m_phrases = nullptr;
    int m_phraseTarget = -1;
    bool m_loaded = false;

    QToolBar *m_toolbar = nullptr;
    QList<QWidget *> m_txt; // TXt(0) to TXt(8)
    QDateEdit *m_picker = nullptr;
    QComboBox *m_hospital = nullptr;
    QComboBox *m_outcome = nullptr;
    QPushButton *m_hospitalsButton = nullptr;
    QList<QPushButton *> m_phraseButtons;
    QSet<QObject *> m_phraseHiders;
};

} // namespace clinic
