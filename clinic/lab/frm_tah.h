#pragma once

#include "clinic/reports/visitreportpreview.h"

#include <QDialog>

#include <functional>

class QAction;
class QPushButton;
class QToolBar;

namespace platform {
class BoundGrid;
class CellPicker;
class Database;
class RecordSource;
struct DbError;
struct Services;
} // namespace platform

namespace clinic {

// The laboratory tests asked for at the main window's current visit, with
// their results, normal ranges and units, picked from (and adding to) the
// catalogue of tests that drops down under the test cell. Opened modally by
// the main window on its database.
class Frm_Tah : public QDialog {
    Q_OBJECT

public:
    Frm_Tah(platform::Services &services, platform::Database &db, CurrentVisitSource current, QWidget *owner = nullptr);
    ~Frm_Tah() override;

    // How the help window and the print preview are shown; modal unless a
    // test replaces them.
    using DialogRunner = std::function<void(QDialog &)>;
    void setDialogRunner(DialogRunner runner);

    // Set while this window asks for help; cleared when it closes.
    bool Hlp = false;

    platform::RecordSource *Dat_T = nullptr; // the visit's tests
    platform::RecordSource *Dat_List = nullptr; // the catalogue
    platform::BoundGrid *DBGT = nullptr;
    platform::CellPicker *picker() const { return m_picker; }
    qint64 visitKey() const { return m_visitKey; }

    // The toolbar's commands.
    void askClearTests();
    void PrintLabResults();
    void openHelp();
    // Command1: hides the catalogue and places its button on a test cell.
    void placeDropDownButton();

    // The grid's columns by name.
    int keyColumn() const;
    int testColumn() const;
    int resultColumn() const;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void shapeGrid();
    void shapeList(platform::BoundGrid *list);
    void updateCaption();
    void giveRowTheVisitKey(int row);
    void pickTest(int listRow, const QModelIndex &cell);
    void showRefusal(const platform::DbError &error);
    void showError(const QString &text);

    platform::Services &m_services;
    platform::Database &m_db;
    CurrentVisitSource m_current;
    DialogRunner m_runDialog;
    qint64 m_visitKey = 0;
    platform::CellPicker *m_picker = nullptr;
    QToolBar *m_toolbar = nullptr;
    QPushButton *m_command1 = nullptr;
    QPushButton *m_setFocus = nullptr;
};

} // namespace clinic
