#pragma once

#include <QTabWidget>

class QAbstractButton;

namespace platform {
class Binder;
class Database;
class RecordSource;
struct Services;
} // namespace platform

namespace clinic::sheet {
struct FieldDef;
class PhraseLists;
class PrescriptionPane;
} // namespace clinic::sheet

namespace clinic {

class PatientRecords;

// The examination sheet SSTab1 of the main window: eleven tabs of fields
// bound to the current visit (DatVisit, Datvisit1) and, for the
// gynaecological history, the current patient (DatPerson); the phrase
// lists of the sheet; the prescription of tab 9 on DatMedicine.
//
// Only the tab that shows first (10) is built with the sheet; the others
// are built when first shown, or earlier by buildTab(). A field comes with
// its binding, so it shows the row's value (pending edits included) from
// the start; a field not built yet writes nothing.
class ExamSheet : public QTabWidget {
    Q_OBJECT
public:
    // The sheet's bindings of the visit, its examination row and the patient.
    QList<platform::Binder *> binders() const { return {m_visitBinder, m_detailBinder, m_personBinder}; }
    ExamSheet(platform::Services &services, platform::Database &db, PatientRecords &records, QWidget *parent = nullptr);

    // Builds tab i's fields now, where they are not built yet.
    void buildTab(int index);
    bool isTabBuilt(int index) const;
    // Builds the tabs not built yet, one at a time, whenever the program has
    // nothing else to do (after the first paint of the window).
    void buildRemainingTabsWhenIdle();

    // Reads the current visit's medicines again and shapes the grid (the
    // records read them by themselves whenever the visit moves).
    void loadPrescription();
    // Shapes the prescription grid again (after the emptying window).
    void shapePrescriptionGrid();
    // Hides the phrase list, the catalogue and its button (toolbar, visit
    // buttons, clicks on the window's background, captions, patient fields).
    void closePopups();
    // Hides only the catalogue and its button (a click on a check box, the
    // work or address lists).
    void closeCatalogue();
    // A phrase list of the main window whose field is not on the sheet
    // (lists 1 to 4: Com3(0) to Com3(3) beside the patient's history).
    void addPhraseTarget(int list, QAbstractButton *button, QWidget *field);
    // Leaving the program: stores phrases and catalogue rows still being
    // typed and saves the two line-break switches.
    void saveSettings();

    sheet::PhraseLists *phraseLists() const { return m_phrases; }
    // Null until the treatment tab is built.
    sheet::PrescriptionPane *prescription() const { return m_prescription; }

signals:
    // Tab i's fields were just built.
    void tabBuilt(int index);
    // Command2: the laboratory sample window of the current visit.
    void laboratoryRequested();
    // Toolbar3(0), Toolbar3(1) and the help button of Toolbar2.
    void helpRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *emptyPage(int index);
    void buildPage(int index, QWidget *page);
    void placeInFocusChain(int index);
    void buildNextWhenIdle();
    QWidget *makeControl(const sheet::FieldDef &field);
    QWidget *longFieldBlock(const sheet::FieldDef &field, QWidget *box);
    void tabChanged(int index);

    platform::Services &m_services;
    platform::Database &m_db;
    PatientRecords &m_records;
    platform::Binder *m_visitBinder;
    platform::Binder *m_detailBinder;
    platform::Binder *m_personBinder;
    sheet::PhraseLists *m_phrases = nullptr;
    sheet::PrescriptionPane *m_prescription = nullptr;
    QList<QWidget *> m_limited;
    QList<QWidget *> m_phraseFields;
    QList<QWidget *> m_closers;
    QList<QWidget *> m_catalogueClosers;
    // Per tab, its fields' content (null until built) and the widgets the Tab
    // key stops at, in order.
    QList<QWidget *> m_content;
    QWidget *m_chainHead = nullptr;
    QList<QList<QWidget *>> m_tabStops;
    bool m_idleBuilding = false;
};

} // namespace clinic
