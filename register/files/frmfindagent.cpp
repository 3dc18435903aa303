/*
 * Finds patient files by name and offers the rows for editing or printing. The constructor fills
 * the pick list from the Agent table; typing with Enter, picking a name or the find button all end
 * in search(), which reads the database and fills the grid. The edit and print buttons work only
 * while the last search has rows, and both ask picked() for the chosen id. Editing leaves by a
 * signal, while printing is done from here. The session is held by reference, so it must outlive
 * the window.
 */
#include "register/files/frmfindagent.h"

#include "platform/db/database.h"
#include "platform/forms/services.h"
#include "register/files/filesearch.h"
#include "register/files/registerreports.h"
#include "register/files/resultgrid.h"
#include "register/shell/formhelpers.h"
#include "register/shell/session.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using platform::Message;

namespace ruvelle {

namespace {

// Headings and widths in grid order: the serial first, then the file's texts, and the id last with
// a width of 1 against 1200 to 3500 for the others. search() passes its values in that same order,
// so a column moved here has to move there too.
const QList<GridColumn> &columns()
{
    static const QList<GridColumn> list{{u"المسلسل"_s, 1200},
                                        {u"اسم المريض"_s, 3500},
                                        {u"رقم تليفون المريض"_s, 2000},
                                        {u"تاريخ فتح الملف"_s, 2000},
                                        {u"رقم الملف الطبي"_s, 1700},
                                        {u"الجنسيه"_s, 1500},
                                        {u"تليفون اخر للمريض او شخص قريب"_s, 3500},
                                        {u"رقم الهويه"_s, 2000},
                                        {u"id"_s, 1}};
    return list;
}

// Serves both as the grid's tooltip and as the message picked() shows when no row is chosen, so
// the two keep the same wording.
const QString kPickHint = u"أنقر على بيانات المريض الذى ترغب فى طباعة بياناته أو التعديل فيه"_s;

} // namespace

FrmFindAgent::FrmFindAgent(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"FrmFindAgent"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QString(43, u' ') + u"بــحــث بـإســـم الــــمريـــض"_s);

    m_name = new QComboBox(this);
    m_name->setObjectName(u"CboNameAgent"_s);
    m_name->setEditable(true);
    // Text typed and confirmed with Enter is a search, not a new entry, so the list keeps just the
    // names read from the table.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    // The search takes the text as typed; only picking from the list takes
    // a whole name. Inline completion would turn "Sam" into "Sam Smith".
    m_name->setCompleter(nullptr);
    keepLatinLeftToRight(m_name->view()); // "50%_discount" keeps its order in the list
    m_name->setMinimumWidth(350);
    // Both the box and its inner line edit are watched, because either may be the one that
    // receives the Enter key.
    m_name->installEventFilter(this);
    m_name->lineEdit()->installEventFilter(this);
    switchToArabicOnFocus(m_name->lineEdit(), m_session.services.keyboard);
    auto *label = new QLabel(u"   اسم المريض"_s, this);
    auto *find = new QPushButton(u" بحـــث"_s, this);
    find->setObjectName(u"CmdFind"_s);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"MsFlexGrid1"_s);
    m_grid->setToolTip(kPickHint);
    m_grid->setMinimumSize(900, 300);

    m_edit = new QPushButton(u" تعديـــــل البيانـــــات"_s, this);
    m_edit->setObjectName(u"CmdEdit"_s);
    m_print = new QPushButton(u" طباعـــــة البيانــــــات"_s, this);
    m_print->setObjectName(u"CmdPrint"_s);
    auto *exit = new QPushButton(u"خـــــــروج"_s, this);
    exit->setObjectName(u"ComExit"_s);

    connect(find, &QPushButton::clicked, this, &FrmFindAgent::search);
    // A name picked from the list; Enter is handled in the event filter.
    connect(m_name, &QComboBox::activated, this, &FrmFindAgent::search);
    connect(m_edit, &QPushButton::clicked, this, &FrmFindAgent::CmdEdit);
    connect(m_print, &QPushButton::clicked, this, &FrmFindAgent::CmdPrint);
    connect(exit, &QPushButton::clicked, this, &FrmFindAgent::closeRequested);
    // Escape works while the focus is in this window or one of its children, and goes through the
    // exit button so both ways out emit closeRequested.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, exit, &QPushButton::click);

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_name, 1);
    top->addWidget(find);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_edit);
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // The pick list in the order the table keeps its names.
    m_name->clear();
    // Read once, when the window is built: a file added later is missing from the list until the
    // window is built again, though search() can still find it. Without DISTINCT, two files with
    // the same name give two equal entries.
    const platform::RowSet names = m_session.db.query(u"SELECT \"AgentName\" FROM \"Agent\" ORDER BY \"_rid\""_s);
    for (int i = 0; i < names.count(); ++i)
        m_name->addItem(names.row(i).value(0).toString());
    // Adding the first item to an empty combo box makes it current, which would open the window
    // with a patient's name already typed. These calls do not emit activated, so no search runs.
    m_name->setCurrentIndex(-1);
    m_name->clearEditText();
    PreparationMsFlexGrid(m_grid, columns());
    m_edit->setEnabled(false);
    m_print->setEnabled(false);
}

FrmFindAgent::~FrmFindAgent()
{
    // The children go with the QWidget part, after this class is gone; a
    // pick box that loses its focus or closes its list on the way must then
    // reach nothing of it.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    m_name->removeEventFilter(this);
    m_name->lineEdit()->removeEventFilter(this);
}

// Return and the keypad's Enter both start the search. Returning true ends the key press here;
// otherwise the combo box's own Enter handling could emit activated as well and search a second
// time. The cast holds only after the type check above it.
bool FrmFindAgent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The grid is prepared anew and both buttons are disabled before anything else, so every early
// return leaves no old result to edit or print. Only a search that found rows gets to the end,
// where the buttons come back.
void FrmFindAgent::search()
{
    const QString text = m_name->currentText().trimmed();
    PreparationMsFlexGrid(m_grid, columns());
    m_print->setEnabled(false);
    m_edit->setEnabled(false);
    Message m;
    // Set before the branches, so it holds for each message this search may show.
    m.rightToLeftReading = false;
    if (text.isEmpty()) {
        m.text = u"من فضلك أدخل اسم المريض الذى تريد البحث عن بياناته"_s;
        m.title = u"خطأ فى البحث"_s;
        m.icon = Message::Icon::Stop;
        m_session.services.messages.show(m, this);
        m_name->setFocus(Qt::OtherFocusReason);
        return;
    }
    platform::DbError e;
    const auto found = filesearch::byName(m_session.db, text, &e);
    // No value means the query failed and e holds the reason; an empty list means it ran and
    // nothing matched. The two get different messages and must be tested in this order.
    if (!found) {
        m.text = u"تعذر البحث فى سجل المرضى\n"_s + e.message;
        m.title = u"خطأ فى البحث"_s;
        m.icon = Message::Icon::Stop;
        m_session.services.messages.show(m, this);
        return;
    }
    if (found->isEmpty()) {
        m.text = u"تم البحث ولم يتم العثور على "_s + u" ( "_s + text + u" ) "_s + u"تأكد من الاسم المراد البحث عنه"_s;
        m.title = u"لم يتم العثور على البيانات"_s;
        m.icon = Message::Icon::Exclamation;
        m_session.services.messages.show(m, this);
        return;
    }
    m_grid->setEnabled(true);
    // The serial counts from 1 within this result, so three hits show 1, 2 and 3. It is not the
    // file's id, which goes along separately for picked() to return.
    for (int i = 0; i < found->size(); ++i)
        appendResultRow(m_grid, i + 1, found->at(i).texts, found->at(i).id);
    m_print->setEnabled(true);
    m_edit->setEnabled(true);
}

// Shows the hint itself when no row is chosen, so callers just stop on an empty result without a
// message of their own.
std::optional<qint64> FrmFindAgent::picked()
{
    const auto id = pickedFileId(m_grid);
    if (!id) {
        Message m;
        m.text = kPickHint;
        m.title = u"بحث بإسم المريض"_s;
        m.icon = Message::Icon::Information;
        m.rightToLeftReading = false;
        m_session.services.messages.show(m, this);
    }
    return id;
}

void FrmFindAgent::CmdEdit()
{
    if (const auto id = picked())
        emit editRequested(*id);
}

void FrmFindAgent::CmdPrint()
{
    const auto id = picked();
    if (!id)
        return;
    // Printing from the name search also makes the file the session's current one, set before the
    // print starts. CmdEdit leaves that value alone and only passes the id on.
    m_session.CurrentFileId = *id;
    PrintPatientFile(m_session, *id, this);
}

} // namespace ruvelle
