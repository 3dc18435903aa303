/*
 * Shows, edits and prints the surgical reports of the current patient, one at a time. Data2 holds
 * the patient's reports and m_binder ties its current row to the boxes; Data3 supplies the
 * hospital names. Commands that leave a report, other than deleting it, first call storePending()
 * and stop when it refuses. The number of the report on screen is read from the hidden box 7, and
 * its absence marks a new, unstored report. A phrase picked in the popup goes to the box
 * remembered in m_phraseTarget. Database errors mostly end in failed().
 */
#include "clinic/surgery/frm_rep_j.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/sheet/phrasepopup.h"
#include "clinic/reports/clinicfeed.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/surgicalreports.h"
#include "clinic/store/visitreport.h"
#include "clinic/surgery/frm_hosp.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/forms/binder.h"
#include "platform/forms/services.h"
#include "platform/forms/textdirection.h"
#include "platform/forms/toolcommands.h"
#include "platform/forms/twips.h"
#include "platform/report/reportpreview.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::Message;

namespace clinic {

namespace {

namespace tw = platform::twips;

// Builds the object name of one member of a numbered group: "TXt" and 2 give "TXt(2)".
QString arrayName(const QString &name, int index)
{
    return name + u'(' + QString::number(index) + u')';
}

// The phrase button k, the text box it fills and the list it opens.
struct PhraseTarget {
    // Index into m_txt.
    int box;
    // Number of the phrase list, as handed to the popup's toggle().
    int list;
};
// Indexed by phrase button: button 2 fills box 3 from list 16, while buttons 0 and 1 share list
// 11. Boxes 2, 7 and 8 must not appear here, because appendPhrase() casts its target to
// QPlainTextEdit.
constexpr PhraseTarget kPhraseTargets[6] = {{0, 11}, {1, 11}, {3, 16}, {4, 13}, {5, 14}, {6, 15}};

// Digits and "/" only, as typed; control keys pass.
class DateKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // One refused character drops the whole key press. Keys without text, such as the arrows, and
    // control characters such as that of Ctrl+V pass, so pasted text is not filtered; a date the
    // store refuses is reported by failed().
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            for (QChar c : static_cast<QKeyEvent *>(event)->text())
                if (c.isPrint() && !surgery::isDateKey(c))
                    return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

Frm_Rep_J::Frm_Rep_J(platform::Services &services, platform::Database &db, CurrentVisitSource current, QWidget *owner)
    : QDialog(owner), m_services(services), m_db(db), m_current(std::move(current)),
      m_runDialog([](QDialog &dialog) { dialog.exec(); })
{
    setObjectName(u"Frm_Rep_J"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // The sources exist before the boxes, but stay without a table until load() binds them.
    Data2 = new platform::RecordSource(this);
    Data2->setObjectName(u"Data2"_s);
    Data2->setDatabase(&m_db);
    Data3 = new platform::RecordSource(this);
    Data3->setObjectName(u"Data3"_s);
    Data3->setDatabase(&m_db);

    auto *column = new QVBoxLayout(this);
    buildToolbar();
    column->setMenuBar(m_toolbar);
    column->addWidget(buildFields(), 1);

    // Created after buildFields(), whose buttons and event filters use m_phrases only once the
    // user clicks, and before load().
    m_phrases = new sheet::PhrasePopup(m_db, sheet::PurgeRule::Blank, this, this);
    m_phrases->source()->setObjectName(u"Dat_Dbg3"_s);
    connect(m_phrases, &sheet::PhrasePopup::phrasePicked, this, &Frm_Rep_J::appendPhrase);
    connect(m_phrases, &sheet::PhrasePopup::readFailed, this, &Frm_Rep_J::failed);

    resize(tw::toPixelsX(15000), tw::toPixelsY(9600));
    // Comes last, since it binds the boxes built above. If it fails the window still opens, but
    // m_loaded stays false and Activate() does nothing.
    load();
}

Frm_Rep_J::~Frm_Rep_J() = default;

// The hospital list and the print preview are both run through this function, so a replacement
// must return only when the dialog is finished: openHospitals() reads its result right afterwards.
void Frm_Rep_J::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

void Frm_Rep_J::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    platform::addToolCommands(
        m_toolbar,
        {
            {u"close"_s, u"اغلاق"_s, QStyle::SP_DialogCloseButton, [this] { close(); }},
            // The toolbar runs right to left: "next" points left.
            {u"next"_s, u"التالي"_s, QStyle::SP_ArrowLeft, [this] { moveNext(); }},
            {u"prev"_s, u"السابق"_s, QStyle::SP_ArrowRight, [this] { movePrevious(); }},
            {u"new"_s, u"جديد"_s, QStyle::SP_FileIcon, [this] { newReport(); }},
            {u"del"_s, u"حذف"_s, QStyle::SP_TrashIcon, [this] { askDeleteReport(); }},
            {u"print"_s, u"طباعة"_s, QStyle::SP_FileDialogInfoView, [this] { PrintSurgicalReport(); }},
        },
        [this] { hidePhrases(); });
}

// Creates the boxes in the order of reportFieldColumns(), so that index i means the same in both.
// Boxes 2, 7 and 8 are single-line edits and the others plain text edits; the static casts
// elsewhere in this class rely on that split.
QWidget *Frm_Rep_J::buildFields()
{
    auto *frame = new QWidget(this);
    frame->setObjectName(u"Frame1"_s);
    hidesPhrases(frame);
    auto *grid = new QGridLayout(frame);
    for (int i = 0; i <= 8; ++i) {
        QWidget *box = nullptr;
        if (i == 2 || i >= 7) {
            auto *line = new QLineEdit(frame);
            box = line;
        } else {
            auto *text = new QPlainTextEdit(frame);
            text->setTabChangesFocus(true);
            platform::setRightToLeftText(text);
            box = text;
        }
        box->setObjectName(arrayName(u"TXt"_s, i));
        hidesPhrases(box);
        m_txt << box;
    }
    // Hidden but still bound: box 7 carries the report's number for currentNumber(), and box 8
    // takes the patient's number in newReport().
    m_txt.at(7)->hide();
    m_txt.at(8)->hide();
    m_txt.at(2)->installEventFilter(new DateKeys(m_txt.at(2)));

    int labelIndex = 0;
    // The number in a label's object name comes from the order of the calls, not from its place in
    // the grid, so a call put in between renames the labels after it.
    auto label = [&](const QString &text) {
        auto *l = new QLabel(text, frame);
        l->setObjectName(arrayName(u"Label1"_s, labelIndex++));
        hidesPhrases(l);
        return l;
    };
    // The calls must run from k = 0 upwards without gaps, because togglePhrases() finds the button
    // again as m_phraseButtons.at(k).
    auto phraseButton = [&](int k) {
        auto *b = new QPushButton(frame);
        b->setObjectName(arrayName(u"Com3"_s, k));
        b->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        b->setFixedWidth(tw::toPixelsX(330));
        // In a dialog an auto-default button could be pressed by Enter; opening a phrase list
        // takes a deliberate click.
        b->setAutoDefault(false);
        b->setToolTip(u"القائمة المنبثقة"_s);
        connect(b, &QPushButton::clicked, this, [this, k] { togglePhrases(k); });
        m_phraseButtons << b;
        return b;
    };

    // Right half: the diagnoses, the date, the hospital and the outcome;
    // left half: the operation's own texts.
    grid->addWidget(label(u"التشخيص البدائي : "_s), 0, 0, Qt::AlignTop);
    grid->addWidget(m_txt.at(0), 0, 1);
    grid->addWidget(phraseButton(0), 0, 2, Qt::AlignTop);
    grid->addWidget(label(u"التشخيص النهائي : "_s), 1, 0, Qt::AlignTop);
    grid->addWidget(m_txt.at(1), 1, 1);
    grid->addWidget(phraseButton(1), 1, 2, Qt::AlignTop);

    grid->addWidget(label(u"تاريخ العملية : "_s), 2, 0);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_txt.at(2), 1);
    m_picker = new QDateEdit(m_services.clock.today(), frame);
    m_picker->setObjectName(u"DTPicker1"_s);
    m_picker->setCalendarPopup(true);
    // Its day, month and year read left to right, as the box beside it.
    m_picker->setLayoutDirection(Qt::LeftToRight);
    m_picker->setDisplayFormat(platform::dates::shortDateFormat());
    // Works in one direction: a picked day is written to the box as text, but a typed date does
    // not move the picker. Connected after the picker was given today's date, so that building the
    // window leaves the box alone.
    connect(m_picker, &QDateEdit::dateChanged, this,
            [this](QDate d) { static_cast<QLineEdit *>(m_txt.at(2))->setText(platform::dates::shortDateText(d)); });
    dateRow->addWidget(m_picker);
    grid->addLayout(dateRow, 2, 1);

    grid->addWidget(label(u"اسم المشفى : "_s), 3, 0);
    auto *hospitalRow = new QHBoxLayout;
    m_hospital = new QComboBox(frame);
    m_hospital->setObjectName(u"DBCB"_s);
    m_hospital->setEditable(true);
    // A hospital typed by hand stays the text of this report; Enter does not add it to the offered
    // names.
    m_hospital->setInsertPolicy(QComboBox::NoInsert);
    hospitalRow->addWidget(m_hospital, 1);
    m_hospitalsButton = new QPushButton(u"..."_s, frame);
    m_hospitalsButton->setObjectName(u"Command1"_s);
    m_hospitalsButton->setAutoDefault(false);
    m_hospitalsButton->setFixedWidth(tw::toPixelsX(400));
    connect(m_hospitalsButton, &QPushButton::clicked, this, &Frm_Rep_J::openHospitals);
    hospitalRow->addWidget(m_hospitalsButton);
    grid->addLayout(hospitalRow, 3, 1);

    // The outcome's caption has no place in Label1(0) to Label1(7).
    auto *outcomeLabel = new QLabel(u"نتيجة العملية : "_s, frame);
    outcomeLabel->setObjectName(u"Label2"_s);
    grid->addWidget(outcomeLabel, 4, 0);
    m_outcome = new QComboBox(frame);
    m_outcome->setObjectName(u"Cmb"_s);
    m_outcome->setEditable(true);
    m_outcome->setInsertPolicy(QComboBox::NoInsert);
    m_outcome->addItems(surgery::outcomeChoices());
    grid->addWidget(m_outcome, 4, 1);
    grid->setRowStretch(5, 1);

    grid->addWidget(label(u" نوع العمل الجراحي:"_s), 0, 3, Qt::AlignTop);
    grid->addWidget(m_txt.at(3), 0, 4);
    grid->addWidget(phraseButton(2), 0, 5, Qt::AlignTop);
    grid->addWidget(label(u"وصف العملية : "_s), 1, 3, Qt::AlignTop);
    grid->addWidget(m_txt.at(4), 1, 4, 2, 1);
    grid->addWidget(phraseButton(3), 1, 5, Qt::AlignTop);
    grid->addWidget(label(u"اختلاطات : "_s), 3, 3, Qt::AlignTop);
    grid->addWidget(m_txt.at(5), 3, 4, 2, 1);
    grid->addWidget(phraseButton(4), 3, 5, Qt::AlignTop);
    grid->addWidget(label(u"ملاحظات الطبيب : "_s), 5, 3, Qt::AlignTop);
    grid->addWidget(m_txt.at(6), 5, 4);
    grid->addWidget(phraseButton(5), 5, 5, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    return frame;
}

// Runs once, from the constructor. The order matters: a first report is ensured before Data2 is
// read, and both sources are read before the boxes are bound to them.
void Frm_Rep_J::load()
{
    // Without a source of the current visit the patient's number is read from an empty text, which
    // gives 0.
    const CurrentVisit visit = m_current ? m_current() : CurrentVisit{};
    m_patient = numericValue(visit.patientNumber);
    m_patientName = visit.patientName;
    DbError e;
    // Tests whether there is an answer, not what it is: false inside the optional means that
    // reports already existed, and loading goes on.
    if (!surgery::ensureAnyReport(m_db, m_patient, m_services.clock.today(), &e)) {
        failed(e);
        return;
    }
    surgery::bindPatientReports(*Data2, m_patient);
    surgery::bindHospitals(*Data3);
    if (!Data2->requery(&e) || !Data3->requery(&e)) {
        failed(e);
        return;
    }
    fillHospitals();
    BindReportFields();
    // Set only after everything was read and bound; until then Activate() adds no report.
    m_loaded = true;
}

// The first call creates the binder and ties each box to the column of the same index; later
// calls, after the rows were read again, only load the current row into the boxes.
void Frm_Rep_J::BindReportFields()
{
    if (!m_binder) {
        m_binder = new platform::Binder(Data2, this);
        const QStringList &columns = surgery::reportFieldColumns();
        for (int i = 0; i < m_txt.size(); ++i) {
            if (auto *line = qobject_cast<QLineEdit *>(m_txt.at(i)))
                m_binder->bind(line, columns.at(i));
            else
                m_binder->bind(static_cast<QPlainTextEdit *>(m_txt.at(i)), columns.at(i));
        }
        m_binder->bind(m_hospital, surgery::kHospitalColumn);
        m_binder->bind(m_outcome, surgery::kOutcomeColumn);
    } else {
        m_binder->load();
    }
    setWindowTitle(u"تقرير الطبيب الجراحي"_s + u" / "_s + m_patientName);
}

void Frm_Rep_J::fillHospitals()
{
    // The offered names change; the report's own text stays.
    const QSignalBlocker blocker(m_hospital);
    const QString text = m_hospital->currentText();
    m_hospital->clear();
    for (int row = 0; row < Data3->rowCount(); ++row)
        m_hospital->addItem(Data3->storedValue(row, u"names"_s).toString());
    // Clearing empties the edit line, and the first name added to an empty combo box becomes
    // current. Without this line the report would show the first hospital of the list instead of
    // its own, which need not be in the list at all.
    m_hospital->setEditText(text);
}

// After a failed read the names offered so far stay in the box.
void Frm_Rep_J::requeryHospitals()
{
    DbError e;
    if (!Data3->requery(&e)) {
        failed(e);
        return;
    }
    fillHospitals();
}

// Reads what the screen shows, not the source. An empty box 7 does not convert, so a report not
// stored yet, or no report at all, gives nullopt.
std::optional<qint64> Frm_Rep_J::currentNumber() const
{
    bool ok = false;
    const qint64 n = static_cast<QLineEdit *>(m_txt.at(7))->text().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Searches the rows of Data2 only, so the number of another patient's report is not found.
bool Frm_Rep_J::goToNumber(qint64 number)
{
    return Data2->findFirst(u"id"_s, number);
}

// Gives a patient without reports a first one. load() adds a report only when the whole table is
// empty, so a new patient among others is served here. It is called from several places and may
// run repeatedly: once a numbered report is shown, or a new one is being typed, it returns at
// once.
void Frm_Rep_J::Activate()
{
    if (!m_loaded || currentNumber() || Data2->isAdding())
        return;
    DbError e;
    if (!surgery::addReport(m_db, m_patient, m_services.clock.today(), &e) || !Data2->requery(&e)) {
        failed(e);
        return;
    }
    BindReportFields();
}

// Stores the report on screen and then what is pending in the phrase list. On false the error was
// already shown and the edits are still in the boxes, so the caller must not move away or read the
// rows again.
bool Frm_Rep_J::storePending()
{
    DbError e;
    if ((Data2->isDirty() || Data2->isAdding()) && !Data2->update(&e)) {
        failed(e);
        return false;
    }
    m_phrases->storePending();
    return true;
}

// Does nothing on a report without a number. If the source cannot step, the rows are read again
// and the following number is looked for: from 5 that is 6, and without a 6 the first report is
// shown.
void Frm_Rep_J::moveNext()
{
    const auto number = currentNumber();
    if (!number || !storePending())
        return;
    if (!Data2->moveNext()) {
        DbError e;
        if (!Data2->requery(&e)) {
            failed(e);
            return;
        }
        // Just re-read: a move has nothing pending to store.
        if (!goToNumber(*number + 1))
            std::ignore = Data2->moveFirst();
        return;
    }
    // A step from the last report lands behind it; going back to the last keeps a report on
    // screen.
    if (Data2->isAfterLast())
        std::ignore = Data2->moveLast(); // the move before stored what was pending
}

// Mirrors moveNext(): the fallback looks for the number below, and a step before the first report
// returns to the first.
void Frm_Rep_J::movePrevious()
{
    const auto number = currentNumber();
    if (!number || !storePending())
        return;
    if (!Data2->movePrevious()) {
        DbError e;
        if (!Data2->requery(&e)) {
            failed(e);
            return;
        }
        // Just re-read: a move has nothing pending to store.
        if (!goToNumber(*number - 1))
            std::ignore = Data2->moveFirst();
        return;
    }
    if (Data2->isBeforeFirst())
        std::ignore = Data2->moveFirst(); // the move before stored what was pending
}

void Frm_Rep_J::newReport()
{
    if (!storePending())
        return;
    DbError e;
    if (!Data2->requery(&e)) {
        failed(e);
        return;
    }
    // The edits were stored and the rows read again: nothing is pending, so
    // starting the new row cannot be refused.
    std::ignore = Data2->addNew();
    // These boxes belong to the new row only after addNew(); filled earlier, they would change the
    // report shown before. Without the patient's number the stored row would fall outside the
    // condition of Data2 and vanish at the next read.
    static_cast<QLineEdit *>(m_txt.at(8))->setText(QString::number(m_patient));
    static_cast<QLineEdit *>(m_txt.at(2))->setText(platform::dates::shortDateText(m_services.clock.today()));
    m_txt.at(0)->setFocus();
}

void Frm_Rep_J::askDeleteReport()
{
    Message m;
    m.text = u"هل بالتأكيد تريد حذف هذا التقرير\nفي حال نقرت نعم لن يمكنك التراجع"_s;
    m.title = u"تنبيه"_s;
    m.buttons = Message::Buttons::YesNo;
    m.icon = Message::Icon::Question;
    if (m_services.messages.show(m, this) != Message::Answer::No)
        DeleteSurgicalReport();
}

void Frm_Rep_J::DeleteSurgicalReport()
{
    DbError e;
    const auto number = currentNumber();
    // A new report not stored yet is left alone.
    if (!number)
        return;
    // What was typed into the report being deleted goes with it.
    Data2->cancelUpdate();
    // A patient's only report comes back replaced, so at least one row is left to show after the
    // read below.
    const auto deleted = surgery::deleteReport(m_db, m_patient, *number, m_services.clock.today(), &e);
    if (!deleted) {
        failed(e);
        return;
    }
    // Taken before the rows are read again, because the following report moves up into this
    // position. Of rows 0 to 3, deleting row 1 shows the former row 2; deleting row 3 leaves three
    // rows, 3 is out of range, and the first is shown.
    const int row = Data2->currentRow();
    if (!Data2->requery(&e)) {
        failed(e);
        return;
    }
    // Just re-read: the moves have nothing pending to store.
    if (deleted->replacement)
        std::ignore = Data2->moveFirst();
    else if (row < Data2->rowCount())
        std::ignore = Data2->moveTo(row);
    else
        std::ignore = Data2->moveFirst();
    BindReportFields();
}

void Frm_Rep_J::PrintSurgicalReport()
{
    // The report on screen is stored first, so that a new one has its number.
    if (!storePending())
        return;
    const auto number = currentNumber();
    DbError e;
    // Reading again loses the position, so the report is looked up by its number. When it is
    // merely not found, e holds no error and the plain text below is used.
    if (!number || !Data2->requery(&e) || !goToNumber(*number)) {
        Message m;
        m.text = e ? e.message : u"No current record."_s;
        m.title = u"رسالة خطأ"_s;
        m.icon = Message::Icon::Stop;
        m_services.messages.show(m, this);
        return;
    }
    const QString path = databaseLocation(m_services);
    std::optional<QString> heading;
    {
        // A separate connection for the heading alone; it is gone at the end of this block, before
        // the preview is built on the same path.
        platform::Database db;
        if (db.open(path, &e))
            heading = readPrintHeading(db, &e);
    }
    platform::report::ReportPreview preview(
        DataReport1(), clinicFeed(path, surgery::printedReportStatement(), {*number}),
        platform::report::PrintContext{m_services.clock.now(), QLocale(), platform::dates::shortDateFormat(), {}},
        m_services.files, m_services.messages, this);
    preview.setObjectName(u"DataReport1"_s);
    // A failure to read the heading takes precedence over one of the preview. A heading that is
    // merely missing sets no error and goes on as nullopt.
    const QString error = e ? e.message : preview.loadError();
    if (!error.isEmpty()) {
        Message m;
        m.text = error;
        m.title = u"رسالة خطأ"_s;
        m.icon = Message::Icon::Stop;
        m_services.messages.show(m, this);
        return;
    }
    setHeadingText(preview.layout(), heading);
    preview.setFillIn(currentVisitFillIn(ClinicReport::DataReport1, m_services.settings, m_current));
    preview.setModal(true);
    m_runDialog(preview);
}

void Frm_Rep_J::openHospitals()
{
    hidePhrases();
    Frm_Hosp hospitals(m_services, m_db, this);
    m_runDialog(hospitals);
    // Read while the window object still exists; without an added hospital the offered names are
    // not read again.
    if (hospitals.HospitalListChanged)
        requeryHospitals();
    // Closing the list makes this window active again.
    Activate();
}

void Frm_Rep_J::togglePhrases(int button)
{
    const PhraseTarget target = kPhraseTargets[button];
    // When the list does not open, the target is cleared, so that a late pick finds no box to
    // write to.
    if (!m_phrases->toggle(target.list)) {
        m_phraseTarget = -1;
        return;
    }
    m_phraseTarget = target.box;
    QWidget *box = m_txt.at(target.box);
    QWidget *b = m_phraseButtons.at(button);
    const QRect boxRect(box->mapTo(this, QPoint(0, 0)), box->size());
    const QRect buttonRect(b->mapTo(this, QPoint(0, 0)), b->size());
    // Gives the list its left edge and width, so that it spans the box together with its button,
    // whichever side the button is on.
    const QRect across = boxRect.united(buttonRect);
    int top = boxRect.bottom() + 1;
    // These three lists open at a fixed distance from the top of the window instead of below their
    // box.
    if (target.list == 13)
        top = tw::toPixelsY(1130);
    else if (target.list == 14)
        top = tw::toPixelsY(1700);
    else if (target.list == 15)
        top = tw::toPixelsY(2250);
    // The height is the room left below, held between 900 and 3000 twips. At 15 twips to the
    // pixel, in a window 640 high, a top of 400 leaves 236 and gives 200; a top of 620 leaves 16
    // and gives 60, and the next line then raises the top to 576 so that the list fits.
    const int height = std::min(tw::toPixelsY(3000), std::max(tw::toPixelsY(900), this->height() - top - 4));
    top = std::min(top, std::max(0, this->height() - height - 4));
    m_phrases->showAt(QRect(across.left(), top, across.width(), height), 5050);
}

void Frm_Rep_J::appendPhrase(int, const QString &phrase)
{
    if (m_phraseTarget < 0)
        return;
    auto *box = static_cast<QPlainTextEdit *>(m_txt.at(m_phraseTarget));
    // Works on a copy of the cursor moved to the end, so the phrase is appended wherever the caret
    // stood, and selected text is not overwritten.
    QTextCursor end = box->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(u"{"_s + phrase + u"}"_s);
    box->setTextCursor(end);
}

void Frm_Rep_J::hidePhrases()
{
    m_phrases->hide();
}

void Frm_Rep_J::failed(const DbError &error)
{
    if (error.kind == DbError::Kind::InvalidValue) {
        // Only the date can be refused: say so and keep what was typed.
        Message m;
        m.text = u"التاريخ المدخل غير صحيح، صححه أو امسحه ثم أعد المحاولة"_s;
        m.title = u"تقرير الطبيب الجراحي"_s;
        m.icon = Message::Icon::Exclamation;
        m_services.messages.show(m, this);
        m_txt.at(2)->setFocus();
        return;
    }
    showDatabaseError(m_services, error, AfterError::GoesOn, this);
}

bool Frm_Rep_J::event(QEvent *event)
{
    // Coming back to this window checks again that the patient has a report.
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return QDialog::event(event);
}

void Frm_Rep_J::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Without a window manager the window is never made active.
    Activate();
}

// Closing by the toolbar, the title bar or Esc ends here, because QDialog turns each of them into
// reject(), which calls done().
void Frm_Rep_J::done(int result)
{
    // A report being typed is stored; a refused one keeps the window open.
    hidePhrases();
    if (!storePending())
        return;
    QDialog::done(result);
}

void Frm_Rep_J::keyPressEvent(QKeyEvent *event)
{
    // Esc closes an open phrase list first, the window only after.
    if (event->key() == Qt::Key_Escape && m_phrases->isShowing()) {
        hidePhrases();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Frm_Rep_J::eventFilter(QObject *watched, QEvent *event)
{
    // Only hides the list; the press is passed on, so the clicked box still gets its caret.
    if (event->type() == QEvent::MouseButtonPress && m_phraseHiders.contains(watched))
        hidePhrases();
    return QDialog::eventFilter(watched, event);
}

void Frm_Rep_J::hidesPhrases(QWidget *widget)
{
    // A text box takes its clicks in its viewport.
    QWidget *target = widget;
    if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
        target = text->viewport();
    target->installEventFilter(this);
    // Keeps the object that is really filtered: for a plain text edit that is the viewport, and
    // eventFilter() compares it with the watched object.
    m_phraseHiders.insert(target);
}

} // namespace clinic
