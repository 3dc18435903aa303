#pragma once

#include "clinic/store/patientrecords.h"
#include "platform/db/dberror.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/cellpicker.h"

#include <QWidget>

class QAction;
class QPushButton;
class QToolBar;

namespace platform {
class Database;
class RecordSource;
} // namespace platform

namespace clinic::sheet {

// The treatment tab: the prescription grid Dbg_Midicine on DatMedicine, its
// toolbar Toolbar2, the catalogue pop-up DBG1 (on Dat_Dbg1) opened by the
// button ComDbg1 at the current cell, and the two keyboard buttons behind
// the grid: CMd_Enter (the Enter key while the tab shows) and Cmd_Medisine
// (Alt+E, back into the grid).
class PrescriptionPane : public QWidget {
    Q_OBJECT
public:
    PrescriptionPane(platform::Database &db, PatientRecords &records, QWidget *parent = nullptr);
    ~PrescriptionPane() override;

    // Reads the current visit's medicines and shapes the grid. A row still
    // being typed is stored first; one the store refuses is dropped alone.
    // The records read them by themselves whenever the visit moves.
    void loadPrescription();
    // Headings, widths and row height of the grid.
    void shapeGrid();
    // Deletes the placeholder rows over all visits ("." and, with
    // DotsAndBlanks, one space); rows of the visit on screen are read again.
    void purgePlaceholders(PatientRecords::Placeholders which);
    // Hides the catalogue and its button.
    void closeCatalogue();
    // The keyboard buttons go behind the other controls.
    void lowerKeyboardButtons();

    platform::BoundGrid *grid() const { return m_grid; }
    platform::BoundGrid *catalogue() const { return m_picker->list(); }
    platform::CellPicker *picker() const { return m_picker; }
    QPushButton *enterButton() const { return m_enter; }
    qint64 visitKey() const;

signals:
    void helpRequested();
    // The "add" button also closes the phrase list, which is not ours.
    void phraseListCloseRequested();
    // The medicines could not be read (the grid shows none), or a row could
    // not be deleted.
    void readFailed(const platform::DbError &error);
    void storeFailed(const platform::DbError &error);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void toolbarCommand(const QString &key);
    void placeCatalogueButton();
    void pickFromCatalogue(int listRow, const QModelIndex &cell);
    void stampVisit();
    QAction *addTool(const QString &key, const QString &tip, int icon);

    platform::Database &m_db;
    PatientRecords &m_records;
    platform::RecordSource *m_datMedicine;
    platform::RecordSource *m_datCatalogue;
    QToolBar *m_toolbar;
    platform::BoundGrid *m_grid;
    platform::CellPicker *m_picker;
    QPushButton *m_enter;
    QPushButton *m_focusGrid;
};

} // namespace clinic::sheet
