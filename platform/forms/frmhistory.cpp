/*
 * Shows the recorded changes of one record, narrows them by date and field, puts an old value back
 * and prints the list. Each filter change runs reload(), which reads the matching entries into
 * m_entries and fills the grid from them, so grid row n is entry n. The selection,
 * putBackSelected() and the printed rows all rely on that match. shownCaption() stands apart: it
 * works out a control's caption from the labels of its window.
 */
#include "platform/forms/frmhistory.h"

#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/forms/services.h"
#include "platform/report/reportpreview.h"
#include "platform/report/rowfeed.h"

#include <QComboBox>
#include <QAbstractButton>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

const QString kTitle = u"سجل التغييرات"_s;

// The earliest date a filter offers stands for "no bound".
const QDate kNoDate(1900, 1, 1);

// Qt shows the special value text in place of the date when the edit stands at its minimum.
// Minimum and starting date must therefore both be kNoDate: the filter opens showing the dash, and
// reload() reads that same date as no bound.
QDateEdit *dateFilter(const QString &name, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(u"—"_s);
    edit->setDate(kNoDate);
    return edit;
}

QString shown(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The order is that of the header labels in the constructor and of the cells array in reload(); a
// new column has to go into all three. ColumnCount stays last because it sizes the grid and the
// array.
enum Column { At, Field, Old, New, Action, Who, Place, ColumnCount };

// "&First  name :" becomes "First name": the mark goes first, then the runs of white space and
// line breaks, then the colon with the space before it.
QString cleaned(QString text)
{
    text.remove(u'&');
    text = text.simplified();
    while (text.endsWith(u':'))
        text = text.chopped(1).trimmed();
    return text;
}

} // namespace

// The first match wins: a button's own text, then a label whose buddy is the control, then the
// label one grid cell before it. A button returns at once, even with an empty text, so labels are
// not searched for it.
QString shownCaption(const QWidget *control)
{
    if (!control)
        return {};
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return cleaned(button->text());
    const QWidget *window = control->window();
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() == control)
            return cleaned(label->text());
    }
    // The label in the grid cell before the control's: its own cell, or
    // that of the layout it sits in, in any grid of the window.
    for (const QGridLayout *grid : window->findChildren<QGridLayout *>()) {
        for (int i = 0; i < grid->count(); ++i) {
            QLayoutItem *item = grid->itemAt(i);
            // The control may sit in the cell itself or in a layout placed there, such as a row of
            // an edit and its button. indexOf() looks only at that layout's direct items, so a
            // control nested deeper is not found this way.
            const bool holds = item->widget() == control
                || (item->layout() && item->layout()->indexOf(const_cast<QWidget *>(control)) >= 0);
            if (!holds)
                continue;
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            // For a control in row 2, column 1 this asks for the item covering row 2, column 0. In
            // column 0 there is nothing before it, and the answer is empty.
            QLayoutItem *before = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
            const auto *label = before ? qobject_cast<const QLabel *>(before->widget()) : nullptr;
            // The first grid holding the control settles the matter, with or without a label;
            // later grids are not tried.
            return label ? cleaned(label->text()) : QString();
        }
    }
    return {};
}

// The database and the services are kept as references and must outlive the window. The subject
// has been moved into m_subject before the body runs, so the body reads only the member.
FrmHistory::FrmHistory(Database &db, Services &services, HistorySubject subject, QWidget *parent)
    : QDialog(parent), m_db(db), m_services(services), m_subject(std::move(subject))
{
    setObjectName(u"FrmHistory"_s);
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);

    m_heading = new QLabel(m_subject.title.isEmpty() ? kTitle : kTitle + u" : "_s + m_subject.title, this);
    m_heading->setObjectName(u"LblSubject"_s);

    m_from = dateFilter(u"DateFrom"_s, this);
    m_to = dateFilter(u"DateTo"_s, this);
    m_field = new QComboBox(this);
    m_field->setObjectName(u"FieldFilter"_s);
    // This entry carries no data, and reload() takes the missing data as no field filter.
    m_field->addItem(u"كل الحقول"_s);
    // Each field once, by its caption, in the order of the tables.
    for (const TrackedTable &t : std::as_const(m_subject.tables)) {
        // Table and column travel together as the item's data, since the same column name can
        // occur in more than one table and captions need not be unique.
        for (const QString &c : t.columns)
            m_field->addItem(fieldCaption(t.table, c), QStringList{t.table, c});
    }

    auto *filters = new QHBoxLayout;
    auto *fromLabel = new QLabel(u"من تاريخ :"_s, this);
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(u"إلى تاريخ :"_s, this);
    toLabel->setBuddy(m_to);
    auto *fieldLabel = new QLabel(u"الحقل :"_s, this);
    fieldLabel->setBuddy(m_field);
    filters->addWidget(fromLabel);
    filters->addWidget(m_from);
    filters->addWidget(toLabel);
    filters->addWidget(m_to);
    filters->addWidget(fieldLabel);
    filters->addWidget(m_field, 1);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(u"HistoryGrid"_s);
    m_grid->setHorizontalHeaderLabels({u"التاريخ و الوقت"_s, u"الحقل"_s, u"القيمة السابقة"_s, u"القيمة الجديدة"_s,
                                       u"العملية"_s, u"المستخدم"_s, u"الجهاز"_s});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setWordWrap(false);

    m_putBack = new QPushButton(u"إعادة القيمة السابقة"_s, this);
    m_putBack->setObjectName(u"CmdPutBack"_s);
    auto *printButton = new QPushButton(u"طباعة"_s, this);
    printButton->setObjectName(u"CmdPrint"_s);
    auto *closeButton = new QPushButton(u"إغلاق"_s, this);
    closeButton->setObjectName(u"CmdClose"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_putBack);
    buttons->addWidget(printButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 520);

    // Connected only now that the filters have their starting values and the grid exists: setting
    // those values earlier would otherwise have run reload() on a half-built window. The call at
    // the end makes the first read.
    connect(m_from, &QDateEdit::dateChanged, this, [this] { reload(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { reload(); });
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = m_grid->currentRow();
        m_putBack->setEnabled(row >= 0 && row < m_entries.size() && m_entries.at(row).action == u'U');
    });
    connect(m_putBack, &QPushButton::clicked, this, [this] { putBackSelected(); });
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *printKey = new QShortcut(QKeySequence::Print, this);
    connect(printKey, &QShortcut::activated, this, [this] { print(); });

    reload();
}

QString FrmHistory::fieldCaption(const QString &table, const QString &column) const
{
    // The caption function is optional, and calling an empty std::function throws, hence the test
    // before the call.
    const QString caption = m_subject.caption ? m_subject.caption(table, column) : QString();
    return caption.isEmpty() ? column : caption;
}

QString FrmHistory::actionText(const HistoryEntry &entry) const
{
    // Any action other than 'I' and 'D' is worded as an edit.
    QString text = entry.action == u'I' ? u"إضافة"_s : entry.action == u'D' ? u"حذف"_s : u"تعديل"_s;
    if (entry.programMade)
        text += u" (البرنامج)"_s;
    return text;
}

void FrmHistory::reload()
{
    HistoryFilter filter;
    if (m_from->date() != kNoDate)
        filter.from = m_from->date();
    if (m_to->date() != kNoDate)
        filter.to = m_to->date();
    const QStringList field = m_field->currentData().toStringList();
    if (field.size() == 2) {
        filter.table = field.at(0);
        filter.column = field.at(1);
    }
    QStringList tables;
    for (const TrackedTable &t : std::as_const(m_subject.tables))
        tables << t.table;
    DbError e;
    // The result replaces m_entries even when an error is reported, and the grid is filled from it
    // all the same, so rows and entries stay in step.
    m_entries = readHistory(m_db, tables, m_subject.owner, filter, &e);
    if (e) {
        m_services.messages.inform(u"تعذرت قراءة سجل التغييرات.\n"_s + e.message, kTitle, Message::Icon::Exclamation,
                                   this);
    }

    m_grid->setUpdatesEnabled(false);
    m_grid->clearContents();
    m_grid->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const HistoryEntry &h = m_entries.at(row);
        const QString cells[ColumnCount] = {
            h.changedAt,       fieldCaption(h.table, h.column),
            shown(h.oldValue), shown(h.newValue),
            actionText(h),     h.changedBy,
            h.workstation,
        };
        for (int c = 0; c < ColumnCount; ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    m_grid->setUpdatesEnabled(true);
    m_putBack->setEnabled(false);
    if (!m_entries.isEmpty())
        m_grid->setCurrentCell(0, 0);
}

// Checks the row and its action itself, as it can be called without going through the button. The
// order then matters: ask, write, tell the listeners, and read the list again last. False covers a
// refusal by the user as well as a failed write.
bool FrmHistory::putBackSelected()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_entries.size())
        return false;
    // A copy, not a reference: reload() replaces m_entries, and a slot on valuePutBack may call it
    // while the entry is still in use.
    const HistoryEntry entry = m_entries.at(row);
    if (entry.action != u'U') {
        m_services.messages.inform(u"لا يمكن إعادة قيمة إلا لحقل تم تعديله."_s, kTitle, Message::Icon::Exclamation,
                                   this);
        return false;
    }
    // Both values go in with one arg() call, which replaces the markers in a single pass. With two
    // chained calls, a "%2" inside the caption would be taken for the second marker.
    const QString question = u"هل تريد إعادة الحقل \"%1\" إلى قيمته السابقة؟\n%2"_s.arg(
        fieldCaption(entry.table, entry.column), shown(entry.oldValue));
    if (!m_services.messages.askYesNo(question, kTitle, Message::Icon::Question, this))
        return false;
    DbError e;
    if (!putBack(m_db, entry, m_subject.tables, &e)) {
        m_services.messages.inform(u"تعذرت إعادة القيمة السابقة.\n"_s + e.message, kTitle, Message::Icon::Exclamation,
                                   this);
        return false;
    }
    emit valuePutBack(entry);
    reload();
    return true;
}

report::RowSet FrmHistory::printRows() const
{
    // Built from m_entries, so the print follows the filters as last read. The column names are
    // the ones printLayout() binds its fields to and must stay the same in both. Action, user and
    // workstation share the "who" column, which brings the grid's seven columns down to five.
    report::RowSet rows;
    rows.columns = {u"at"_s, u"field"_s, u"old"_s, u"new"_s, u"who"_s};
    for (const HistoryEntry &h : m_entries)
        rows.rows << QVariantList{h.changedAt, fieldCaption(h.table, h.column), shown(h.oldValue), shown(h.newValue),
                                  QString(actionText(h) + u" - "_s + h.changedBy + u" @ "_s + h.workstation)};
    return rows;
}

report::ReportLayout FrmHistory::printLayout() const
{
    using namespace report;
    ReportLayout layout(kTitle);
    const int w = layout.printableWidth();
    layout.reportHeader.height = 600;
    layout.reportHeader.addLabel(u"Heading"_s, m_heading->text(), QRect(0, 0, w, 500))
        .withFont(reportFont(13, true))
        .arabic();
    // The first column on the right, as the window shows it.
    const int atW = 2000;
    const int fieldW = 2000;
    const int whoW = 2200;
    // The two value columns share what the fixed ones leave: with w at 11000, (11000 - 2000 - 2000
    // - 2200) / 2 = 2400 each.
    const int valueW = (w - atW - fieldW - whoW) / 2;
    const QList<std::pair<QString, int>> columns{
        {u"at"_s, atW}, {u"field"_s, fieldW}, {u"old"_s, valueW}, {u"new"_s, valueW}, {u"who"_s, whoW}};
    // Matched to columns by position, so both lists need the same order and length.
    const QStringList headings{u"التاريخ و الوقت"_s, u"الحقل"_s, u"القيمة السابقة"_s, u"القيمة الجديدة"_s,
                               u"المستخدم"_s};
    layout.pageHeader.height = 400;
    layout.detail.height = 330;
    int right = w;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int width = columns.at(i).second;
        // The edge moves left by each column's width. With w at 11000 the columns start at 9000,
        // 7000, 4600, 2200 and 0, so the last one ends at the left margin. Taking 60 off each
        // width leaves a gap between neighbours.
        right -= width;
        layout.pageHeader.addLabel(u"H"_s + columns.at(i).first, headings.at(i), QRect(right, 0, width - 60, 330))
            .withFont(reportFont(9.75, true))
            .arabic();
        layout.detail.addField(columns.at(i).first, columns.at(i).first, QRect(right, 0, width - 60, 300))
            .withFont(reportFont(9))
            .arabic();
    }
    layout.pageHeader.addRule(QRect(0, 360, w, 15));
    layout.pageFooter.height = 400;
    layout.pageFooter.addLabel(u"PageNo"_s, u"%p / %P"_s, QRect(0, 0, w, 350)).arabic();
    return layout;
}

void FrmHistory::print()
{
    const report::RowSet rows = printRows();
    // The feed maker holds its own copy of the rows and gives a new feed at each call, so the
    // preview can read them again from the start and keeps its contents when the list here is
    // reloaded.
    auto *preview = new report::ReportPreview(
        printLayout(), [rows] { return std::unique_ptr<report::RowFeed>(new report::MemoryFeed(rows)); },
        report::PrintContext{m_services.clock.now(), QLocale(), dates::shortDateFormat(), {}}, m_services.files,
        m_services.messages, this);
    preview->setObjectName(u"HistoryReport"_s);
    // The preview is a child of this window and would otherwise stay in memory, closed, until the
    // window itself goes.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

} // namespace platform
