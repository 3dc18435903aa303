/*
 * Shows one text column of one database table as an editable, sorted list in a fixed-size dialog.
 * ListWindow's constructor opens the record source, hides the table's other columns in the grid
 * and has each change stored as it is made. However the dialog is closed, done() stores what is
 * still pending, deletes rows left blank, closes and then emits closed(). FrmWork and Frm_Addr add
 * no behaviour of their own: they hand the base their table, column, caption and button, and set
 * their object name.
 */
#include "clinic/records/listwindows.h"

#include "clinic/records/clinicmessages.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/forms/editconflicts.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/twips.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

ListWindow::ListWindow(platform::Services &services, platform::Database &db, const QString &table,
                       const QString &column, const QString &caption, const QString &buttonName,
                       const QString &buttonText, QWidget *parent)
    : QDialog(parent), m_services(services), m_db(db), m_table(table), m_columnName(column)
{
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(caption);

    Data1 = new platform::RecordSource(this);
    Data1->setObjectName(u"Data1"_s);
    Data1->setDatabase(&db);
    Data1->setTable(table, {}, {}, platform::quoted(column));
    platform::DbError e;
    // A failed read is shown but does not stop the window from opening; the rest of the
    // constructor still runs.
    if (!Data1->requery(&e))
        showDatabaseError(m_services, e, AfterError::GoesOn, this);

    m_grid = new platform::BoundGrid(this);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_grid->setSource(Data1);
    m_column = int(Data1->columns().indexOf(column));
    for (int c = 0; c < Data1->model()->columnCount(); ++c)
        m_grid->setColumnHidden(c, c != m_column);
    Data1->model()->setHeading(m_column, QString());
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    // Each change is written at once; a refused one is shown and stays typed.
    m_grid->setStoresEachChange(true);
    m_grid->setDeletesRows(true);
    m_grid->setRefusalHandler([this](const platform::DbError &error) {
        showDatabaseError(m_services, error, AfterError::GoesOn, this);
        return platform::BoundGrid::KeepEdit;
    });
    platform::askAboutEditConflicts(*m_grid, m_services, u"Kalvaro"_s);

    auto *button = new QPushButton(buttonText, this);
    button->setObjectName(buttonName);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    setFixedSize(320, 360);
    shapeColumn();
}

// Leaves 550 twips of the grid's width free, about 37 pixels at 96 dpi: a grid 300 pixels wide
// gets a column of about 263. The floor of 20 keeps the width positive while the grid is narrower
// than that margin.
void ListWindow::shapeColumn()
{
    m_grid->setColumnWidth(m_column, std::max(20, m_grid->width() - platform::twips::toPixelsX(550, m_grid)));
}

void ListWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The constructor shaped the column before the layout had sized the grid, so its width is
    // worked out again here.
    shapeColumn();
}

// Neither error keeps the window open: it is shown and the next step runs. closed() comes after
// the DELETE, so a listener that reads the table again sees its result.
void ListWindow::done(int result)
{
    // A change still in its cell is written before the list is read again.
    m_grid->setCurrentIndex({});
    platform::DbError e;
    if ((Data1->isDirty() || Data1->isAdding()) && !Data1->update(&e))
        showDatabaseError(m_services, e, AfterError::WindowCloses, this);
    // An entry erased in the grid is stored as missing or empty text: it
    // offers nothing, so it goes rather than showing as a blank choice.
    if (!m_db.exec(u"DELETE FROM "_s + platform::quoted(m_table) + u" WHERE "_s + platform::quoted(m_columnName)
                       + u" IS NULL OR "_s + platform::quoted(m_columnName) + u" = ''"_s,
                   {}, &e))
        showDatabaseError(m_services, e, AfterError::WindowCloses, this);
    QDialog::done(result);
    emit closed();
}

FrmWork::FrmWork(platform::Services &services, platform::Database &db, QWidget *parent)
    : ListWindow(services, db, u"tab_work"_s, u"work"_s, u"قائمة الاعمال"_s, u"Command1"_s, u"موافق"_s, parent)
{
    setObjectName(u"FrmWork"_s);
}

Frm_Addr::Frm_Addr(platform::Services &services, platform::Database &db, QWidget *parent)
    : ListWindow(services, db, u"tab_addr"_s, u"Addr"_s, u"قائمة العناوين"_s, u"OKButton"_s, u"OK"_s, parent)
{
    setObjectName(u"Frm_Addr"_s);
}

} // namespace clinic
