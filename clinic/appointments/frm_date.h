#pragma once

#include "clinic/store/appointments.h"
#include "platform/db/database.h"

#include <QPersistentModelIndex>
#include <QWidget>

#include <functional>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
struct Services;
class RecordSource;
class BoundGrid;
class CellPicker;
namespace report {
class ReportPreview;
}
} // namespace platform

namespace clinic {

// The appointment book: appointments typed straight into a grid, the names
// and statements offered beside the current cell, masked editors for the
// hour and the date, listings by day, period and name, and the printout of
// a period. Modeless and without an owner; it keeps its own connection to
// the clinic's file while it is open.
class Frm_Date : public QWidget {
    Q_OBJECT

public:
    explicit Frm_Date(platform::Services &services);
    ~Frm_Date() override;

    // Opens the file and lists every appointment; false (and the user told)
    // when the file cannot be used.
    bool open();

    // True while the help window shows the book's help.
    bool Hlp = false;

    // The columns of DBGrid1, numbered as the grid has them.
    enum Column { ColId = 0, ColBean = 1, ColTime = 2, ColDay = 3, ColDate = 4, ColNames = 5 };

    void FormatAppointmentGrid();
    void ShowAppointmentsBetween();
    void ShowAppointmentsByName();
    void PreviewAppointments();
    // The window's Enter action (Enter, Command1, a click in the grid).
    void enterAction();
    // The commands of the button bar.
    void showToday(); // "اليوم"
    void showAll(); // "الكل"
    void search(); // "بحث"

    // Shows the period's preview; modal unless a test replaces it.
    using PreviewRunner = std::function<void(platform::report::ReportPreview &)>;
    void setPreviewRunner(PreviewRunner runner) { m_runPreview = std::move(runner); }

    platform::RecordSource *Dat_Date = nullptr;
    platform::RecordSource *Dat2 = nullptr;
    platform::RecordSource *Dat3 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildGrid();
    void buildPickers();
    void buildSearchFrame();
    void buildButtons();
    QWidget *button(const QString &name, const QString &caption, const QString &tip, std::function<void()> action);
    void list(const appointments::Listing &listing);
    void updateCount(qint64 rows);
    // Validates the two date boxes; false after the message.
    bool checkPeriod(QDate *from, QDate *to);
    void chooseByDate();
    void chooseByName();
    void deleteAppointment();
    void openHelp();
    void hideHelpers(bool keepDateEditor);
    void hideEditor(QLineEdit *editor);
    void placeEditor(QLineEdit *editor, int column);
    // Writes what the hour or date editor holds into its cell, once the
    // user leaves it; a value that is no hour or date is refused there.
    void commitEditorText(QLineEdit *editor);
    void showEditorValue(QLineEdit *editor, const QVariant &cell);
    QPersistentModelIndex &cellOf(QLineEdit *editor) { return editor == m_td ? m_timeCell : m_dateCell; }
    void fillWeekday(int row);
    bool newRowReady() const;
    void storeRefused(const platform::DbError &error);
    // The hour or date column whose pending value the store cannot take,
    // or -1.
    int columnWithInvalidValue() const;
    // The hour or date column changed and not yet stored, `preferred` first.
    int changedKeyColumn(int preferred) const;
    void answerRefusal(const QString &text, int column);
    void cancelCellEdit(int column);
    int currentColumn() const;
    int currentRow() const;
    QString cellText(int row, int column) const;
    void setCell(int row, int column, const QVariant &value);
    void failed(const platform::DbError &error);

    platform::Services &m_services;
    platform::Database m_db;
    PreviewRunner m_runPreview;

    QLabel *m_gridCaption = nullptr;
    platform::BoundGrid *m_grid = nullptr;
    platform::CellPicker *m_names = nullptr; // Com and DBG2
    platform::CellPicker *m_beans = nullptr; // Com1 and DBG3
    QLineEdit *m_td = nullptr;
    QLineEdit *m_tdd = nullptr;
    QGroupBox *m_frame = nullptr;
    QLineEdit *m_dateS = nullptr;
    QLineEdit *m_dateE = nullptr;
    QDateEdit *m_dtpS = nullptr;
    QDateEdit *m_dtpE = nullptr;
    QLineEdit *m_find = nullptr;
    QRadioButton *m_byDate = nullptr;
    QRadioButton *m_byName = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_default = nullptr;
    // The cells the hour and date editors were placed on.
    QPersistentModelIndex m_timeCell;
    QPersistentModelIndex m_dateCell;
    bool m_writingFromEditor = false;
    bool m_answering = false;
    bool m_orinMissing = false;
    bool m_refusalQueued = false;
};

} // namespace clinic
