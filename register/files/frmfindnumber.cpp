/*
 * Looks up patient files by medical file number and prints the one picked in the grid. Enter in
 * the number box and the find button both run search(), which checks the text, asks the database
 * and fills the grid. The print button is enabled only after a search that found rows, and
 * CmdPrint() then takes the id from the picked row. Unlike the name search, nothing here offers
 * editing or changes the session's current file.
 */
#include "register/files/frmfindnumber.h"

#include "platform/forms/services.h"
#include "register/files/filesearch.h"
#include "register/files/registerreports.h"
#include "register/files/resultgrid.h"
#include "register/shell/formhelpers.h"
#include "register/shell/session.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using platform::Message;

namespace ruvelle {

namespace {

// Serial first, id last and almost without width, like the name search, but with seven columns:
// the patient's name is not among them. The order must agree with the texts filesearch::byNumber
// returns. The list is built on the first call and lives until the program ends, so the reference
// stays valid.
const QList<GridColumn> &columns()
{
    static const QList<GridColumn> list{
        {u"المسلسل"_s, 1200}, {u"تاريخ فتح الملف"_s, 2000}, {u"رقم الملف الطبي"_s, 2000},
        {u"الجنسيه"_s, 1500}, {u"رقم التليفون"_s, 1500},    {u"رقم الهويه"_s, 2000},
        {u"id"_s, 1}};
    return list;
}

// Shared by the grid's tooltip and the message CmdPrint() shows when no row is picked.
const QString kPickHint = u"أنقر على بيانات المريض تريد طباعتها"_s;

} // namespace

FrmFindNumber::FrmFindNumber(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"FrmFindNumber"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(u"بحث برقم المريض"_s);

    auto *frame = new QGroupBox(this);
    frame->setObjectName(u"Frame1"_s);
    auto *choice = new QRadioButton(u" البحث برقم الملف الطبي"_s, frame);
    choice->setObjectName(u"Option1"_s);
    choice->setChecked(true);
    m_number = new QLineEdit(frame);
    m_number->setObjectName(u"Txtdata"_s);
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setMinimumWidth(250);
    switchToArabicOnFocus(m_number, m_session.services.keyboard);
    auto *find = new QPushButton(u" بحـــــــث"_s, frame);
    find->setObjectName(u"CmdFind"_s);
    auto *row = new QHBoxLayout(frame);
    row->addWidget(choice);
    row->addWidget(m_number, 1);
    row->addWidget(find);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"MsFlexGrid1"_s);
    m_grid->setToolTip(kPickHint);
    m_grid->setMinimumSize(700, 280);

    m_print = new QPushButton(u" طباعـــــة البيانــــــات"_s, this);
    m_print->setObjectName(u"CmdPrint"_s);
    auto *exit = new QPushButton(u"خـــــــروج"_s, this);
    exit->setObjectName(u"ComExit"_s);

    connect(find, &QPushButton::clicked, this, &FrmFindNumber::search);
    // A plain line edit reports Enter through this signal, so no event filter is needed here as it
    // is for the name search's combo box.
    connect(m_number, &QLineEdit::returnPressed, this, &FrmFindNumber::search);
    connect(m_print, &QPushButton::clicked, this, &FrmFindNumber::CmdPrint);
    connect(exit, &QPushButton::clicked, this, &FrmFindNumber::closeRequested);
    // Limited to this window and its children, so Escape pressed in another window does not close
    // this one.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, exit, &QPushButton::click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // Gives the empty grid its headings before the first search. It needs m_grid, so it has to
    // come after the grid is created.
    PreparationMsFlexGrid(m_grid, columns());
    m_print->setEnabled(false);
}

// Clears the last result and disables printing first, so an empty box, a failed query or a search
// without hits cannot leave an older file ready to print. Spaces around the number are dropped: "
// 120 " is searched, and named in the message, as "120".
void FrmFindNumber::search()
{
    const QString text = m_number->text().trimmed();
    PreparationMsFlexGrid(m_grid, columns());
    m_print->setEnabled(false);
    Message m;
    if (text.isEmpty()) {
        m.text = u"من فضلك أدخل القيمه التى تريد البحث عنها بعد تحدد حقل البحث"_s;
        m.title = u"خطأ فى البحث"_s;
        m.icon = Message::Icon::Stop;
        // Applies to this message alone; the other two in this search keep the default reading
        // direction.
        m.rightToLeftReading = false;
        m_session.services.messages.show(m, this);
        m_number->setFocus(Qt::OtherFocusReason);
        return;
    }
    platform::DbError e;
    const auto found = filesearch::byNumber(m_session.db, text, &e);
    // A missing value is a database error, reported with its message; an empty list is a search
    // that worked but matched no file.
    if (!found) {
        m.text = u"تعذر البحث فى سجل المرضى\n"_s + e.message;
        m.title = u"خطأ فى البحث"_s;
        m.icon = Message::Icon::Stop;
        m_session.services.messages.show(m, this);
        return;
    }
    if (found->isEmpty()) {
        m.text = u"تم البحث ولم يتم العثور على بيانات المريض رقم"_s + u" ( "_s + text + u" ) "_s;
        m.title = u"لم يتم العثور على بيانات المريض"_s;
        m.icon = Message::Icon::Exclamation;
        m_session.services.messages.show(m, this);
        return;
    }
    m_grid->setEnabled(true);
    // Rows are numbered from 1 in the order the search returned them, and each carries its file's
    // id for CmdPrint() to find.
    for (int i = 0; i < found->size(); ++i)
        appendResultRow(m_grid, i + 1, found->at(i).texts, found->at(i).id);
    m_print->setEnabled(true);
}

// The button being enabled means only that there are rows, not that one is picked, so the pick is
// checked again here.
void FrmFindNumber::CmdPrint()
{
    const auto id = pickedFileId(m_grid);
    if (!id) {
        Message m;
        m.text = kPickHint;
        m.title = u"بحث برقم المريض"_s;
        m.icon = Message::Icon::Information;
        m.rightToLeftReading = false;
        m_session.services.messages.show(m, this);
        return;
    }
    // The id goes straight to the print call; m_session.CurrentFileId keeps its value.
    PrintPatientFile(m_session, *id, this);
}

} // namespace ruvelle
