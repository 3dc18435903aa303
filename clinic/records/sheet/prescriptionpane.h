#pragma once

#include "clinic/records/sheet/sheetgrid.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QPushButton;
class QToolBar;
class QToolButton;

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
    PrescriptionPane(platform::Database &db, platform::RecordSource *datVisit, platform::RecordSource *datMedicine,
                     QWidget *parent = nullptr);
    ~PrescriptionPane() override;

    // Reads the current visit's medicines and shapes the grid. A row still
    // being typed is stored first; one the store refuses is dropped alone.
    void loadPrescription();
    // Headings, widths and row height of the grid.
    void shapeGrid();
    // Deletes the placeholder rows over all visits: "." and, with
    // withBlank, one space. Rows of the visit on screen are read again.
    void purgePlaceholders(bool withBlank);
    // Hides the catalogue and its button.
    void closeCatalogue();
    // The keyboard buttons go behind the other controls.
    void lowerKeyboardButtons();

    SheetGrid *grid() const { return m_grid; }
    SheetGrid *catalogue() const { return m_catalogue; }
    QPushButton *enterButton() const { return m_enter; }
    qint64 visitKey() const;

signals:
    void helpRequested();
    // The "add" button also closes the phrase list, which is not ours.
    void phraseListCloseRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void toolbarCommand(const QString &key);
    void placeCatalogueButton();
    void toggleCatalogue();
    void pickFromCatalogue(const QModelIndex &index);
    void cellTextEdited(const QModelIndex &index, const QString &text);
    bool ensureRow(int row);
    QAction *addTool(const QString &key, const QString &tip, int icon);

    platform::Database &m_db;
    platform::RecordSource *m_datVisit;
    platform::RecordSource *m_datMedicine;
    platform::RecordSource *m_datCatalogue;
    QToolBar *m_toolbar;
    SheetGrid *m_grid;
    QPointer<SheetGrid> m_catalogue;
    QToolButton *m_catalogueButton;
    QPushButton *m_enter;
    QPushButton *m_focusGrid;
};

} // namespace clinic::sheet
