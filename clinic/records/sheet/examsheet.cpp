/*
 * Lays out a tabbed sheet of data-bound fields from the definitions in sheetTabs(), building each
 * tab's content when it is first needed. buildTab() fills a tab through buildPage(), which gets
 * its fields from makeControl(), each tied to one of three binders, and then links the tab into
 * the focus chain. Tabs are built on being shown, on request, or one by one after a paint. An
 * event filter shared by fields, captions and backgrounds holds typing to a limit and closes the
 * phrase list and the catalogue. m_prescription stays null until the treatment tab is built, so
 * the methods called from outside check it first.
 */
#include "clinic/records/sheet/examsheet.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/records/sheet/phraselists.h"
#include "clinic/records/sheet/phrasepopup.h"
#include "clinic/records/sheet/prescriptionpane.h"
#include "clinic/records/sheet/sheetfields.h"
#include "clinic/store/patientrecords.h"
#include "platform/db/recordsource.h"
#include "platform/forms/binder.h"
#include "platform/forms/standardicon.h"
#include "platform/forms/textdirection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

using sheet::FieldDef;
using sheet::FieldKind;
using sheet::FieldSource;

namespace {

constexpr int kLargeFontPoints = 14;
constexpr int kLongBoxHeight = 52;

// Names a control as a member of a control array: "Com3" with index 4 gives "Com3(4)".
QString arrayName(const QString &name, int index)
{
    return name + u'(' + QString::number(index) + u')';
}

} // namespace

ExamSheet::ExamSheet(platform::Services &services, platform::Database &db, PatientRecords &records, QWidget *parent)
    : QTabWidget(parent), m_services(services), m_db(db), m_records(records),
      m_visitBinder(new platform::Binder(records.visits(), this)),
      m_detailBinder(new platform::Binder(records.examination(), this)),
      m_personBinder(new platform::Binder(records.patients(), this))
{
    setObjectName(u"SSTab1"_s);
    m_phrases = new sheet::PhraseLists(services, db, this, this);
    // The switches' states are read now, for the tabs that are built later.
    m_phrases->loadSettings();
    // Marks the place of the tabs' fields in the focus chain, the tab bar's
    // buttons and the phrase list before them; never shown, so never a stop.
    m_chainHead = new QWidget(this);
    m_chainHead->setFocusPolicy(Qt::TabFocus);
    m_chainHead->hide();
    const auto &tabs = sheet::sheetTabs();
    // A null entry means "not built yet"; buildTab() and buildNextWhenIdle() both go by it.
    m_content.fill(nullptr, tabs.size());
    m_tabStops.resize(tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        addTab(emptyPage(i), tabs.at(i).caption);

    // Never shown, but bound like the visible fields, so id_m goes through the same binder as the
    // rest of the examination row.
    auto *idM = new QLineEdit(widget(sheet::kStartTab));
    idM->setObjectName(u"Txt_Id_M"_s);
    idM->hide();
    m_detailBinder->bind(idM, u"id_m"_s);

    setCurrentIndex(sheet::kStartTab);
    buildTab(sheet::kStartTab);
    // Connected last on purpose: the first addTab() already makes its tab current, and with the
    // connection in place that would build tab 0 at once. For the same reason the start tab is
    // built by hand above.
    connect(this, &QTabWidget::currentChanged, this, &ExamSheet::tabChanged);
}

// Makes the widget for the field's kind, names it, binds it to its column and registers it for the
// event filter. The binding comes after the choices, mask and index are set, so that this setup
// happens before the binder knows the control. The caller places the control in a layout, which
// gives it its parent.
QWidget *ExamSheet::makeControl(const FieldDef &field)
{
    QWidget *control = nullptr;
    switch (field.kind) {
    case FieldKind::Choice:
    case FieldKind::RedChoice: {
        auto *combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems(field.choices);
        // The text as typed is the value: nothing completed, nothing added.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        // addItems() selects the first choice in an empty box; -1 takes that back, so the box does
        // not start with a value nobody chose.
        combo->setCurrentIndex(-1);
        // The width asked for comes from the 8 characters set below, not from the longest choice,
        // so one long entry cannot widen its column.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
        if (field.kind == FieldKind::RedChoice) {
            QFont f = combo->font();
            f.setBold(true);
            combo->setFont(f);
            QPalette p = combo->palette();
            p.setColor(QPalette::Text, QColor(0x80, 0, 0));
            p.setColor(QPalette::ButtonText, QColor(0x80, 0, 0));
            combo->setPalette(p);
        }
        control = combo;
        break;
    }
    case FieldKind::Text:
    case FieldKind::Masked: {
        auto *edit = new QLineEdit;
        // Under this mask an empty box does not read as an empty string: QLineEdit::text() leaves
        // out the blanks but keeps the separators, giving "//".
        if (field.kind == FieldKind::Masked)
            edit->setInputMask(u"99/99/9999"_s);
        control = edit;
        break;
    }
    case FieldKind::LongText: {
        auto *box = new QPlainTextEdit;
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab leaves the box instead of typing a tab character, which the focus order set up in
        // placeInFocusChain() relies on.
        box->setTabChangesFocus(true);
        platform::setRightToLeftText(box);
        if (field.largeFont) {
            QFont f = box->font();
            f.setPointSize(kLargeFontPoints);
            box->setFont(f);
        } else {
            box->setMinimumHeight(kLongBoxHeight);
        }
        control = box;
        break;
    }
    }
    control->setObjectName(field.control);
    // Also the field's name in a message about it.
    control->setAccessibleName(field.caption);

    // Any source other than Visit and VisitDetail ends at the patient's binder, so a new
    // FieldSource needs its own case here.
    platform::Binder *binder = field.source == FieldSource::Visit ? m_visitBinder
        : field.source == FieldSource::VisitDetail                ? m_detailBinder
                                                                  : m_personBinder;
    if (auto *combo = qobject_cast<QComboBox *>(control))
        binder->bind(combo, field.column);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        binder->bind(edit, field.column);
    else if (auto *box = qobject_cast<QPlainTextEdit *>(control))
        binder->bind(box, field.column);

    // Key presses reach the box itself, so the typing limit is filtered on the control.
    // eventFilter() applies it to QPlainTextEdit alone; marking another kind as limited has no
    // effect.
    if (field.limited) {
        control->installEventFilter(this);
        m_limited << control;
    }
    // Mouse presses in a text box go to its viewport, so the filter and the list hold the
    // viewport, not the box. The cast is used unchecked: a field with a phrase list must be of
    // kind LongText.
    if (field.phraseList > 0) {
        auto *box = qobject_cast<QPlainTextEdit *>(control);
        box->viewport()->installEventFilter(this);
        m_phraseFields << box->viewport();
    }
    return control;
}

// A long text box with its caption above it and, where it has one, its
// phrase button, line-break switch and help toolbar beside it.
QWidget *ExamSheet::longFieldBlock(const FieldDef &field, QWidget *box)
{
    auto *block = new QWidget;
    auto *grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    if (!field.caption.isEmpty()) {
        auto *label = new QLabel(field.caption);
        label->setBuddy(box);
        label->installEventFilter(this);
        m_closers << label;
        grid->addWidget(label, 0, 0, 1, 2);
    }
    grid->addWidget(box, 1, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    if (field.phraseList > 0) {
        auto *side = new QVBoxLayout;
        side->setSpacing(4);
        auto *button = new QToolButton;
        // Lists count from 1 and the button names from 0: list 5 has the button Com3(4).
        button->setObjectName(arrayName(u"Com3"_s, field.phraseList - 1));
        button->setText(u"..."_s);
        // Clicking the button leaves the focus where it was, and the Tab key passes it by.
        button->setFocusPolicy(Qt::NoFocus);
        side->addWidget(button);
        m_phrases->addTarget(field.phraseList, button, box);
        if (field.lineSwitch > 0) {
            auto *check = new QCheckBox;
            check->setObjectName(arrayName(u"Check3"_s, field.lineSwitch));
            check->installEventFilter(this);
            // Kept out of m_closers, so that clicking the switch closes the catalogue but leaves
            // the phrase list open.
            m_catalogueClosers << check;
            // The switch is registered under the number of its phrase list; lineSwitch serves for
            // the object name.
            m_phrases->setLineSwitch(field.phraseList, check);
            side->addWidget(check);
        }
        side->addStretch(1);
        grid->addLayout(side, 1, 1);
    }
    return block;
}

QWidget *ExamSheet::emptyPage(int index)
{
    auto *page = new QWidget;
    page->setObjectName(u"SSTab1_page"_s + QString::number(index));
    page->installEventFilter(this);
    m_closers << page;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// value() answers null for an index out of range, so such a tab counts as not built.
bool ExamSheet::isTabBuilt(int index) const
{
    return m_content.value(index) != nullptr;
}

// Does nothing for an index out of range or a tab already built, so it can be called freely before
// a tab's fields are used.
void ExamSheet::buildTab(int index)
{
    if (index < 0 || index >= m_content.size() || m_content.at(index))
        return;
    // Built apart and then put in whole: children put into a page that shows
    // would only show on the next pass of the event loop.
    auto *content = new QWidget;
    // Entered before the page is filled: a second call for the same tab then returns at once, and
    // placeInFocusChain() finds the content here.
    m_content[index] = content;
    buildPage(index, content);
    QWidget *page = widget(index);
    page->layout()->addWidget(content);
    content->show();
    // Has to follow addWidget(): until then the content is a window of its own, and setTabOrder()
    // links only widgets of the same window.
    placeInFocusChain(index);
    // The grid shows the current visit's medicines as they are now.
    if (index == sheet::kTreatmentTab)
        m_prescription->loadPrescription();
    emit tabBuilt(index);
}

// The Tab key goes through the tabs' fields in tab order, whatever order
// they were built in: a tab's stops follow those of the nearest tab before
// it that is built, as if every tab had been built with the sheet.
void ExamSheet::placeInFocusChain(int index)
{
    QList<QWidget *> &stops = m_tabStops[index];
    QWidget *content = m_content.at(index);
    // The content's descendants follow it in the focus chain, so the walk ends at the first widget
    // outside it. Widgets with a focus proxy are left out, such as the line edit inside an
    // editable combo box, because the proxy is the real stop.
    for (QWidget *w = content->nextInFocusChain(); w != content && content->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops << w;
    }
    // With tab 10 built first, its stops follow m_chainHead. Tab 3, built next, finds no built tab
    // before it and also goes right after the head, ahead of tab 10. Tab 5 then goes after the
    // last stop of tab 3.
    QWidget *before = m_chainHead;
    for (int i = index - 1; i >= 0; --i) {
        if (!m_tabStops.at(i).isEmpty()) {
            before = m_tabStops.at(i).last();
            break;
        }
    }
    for (QWidget *w : std::as_const(stops)) {
        setTabOrder(before, w);
        before = w;
    }
}

// Sets a flag and no more; the next paintEvent() starts the work, so the sheet is drawn before the
// remaining tabs take up time.
void ExamSheet::buildRemainingTabsWhenIdle()
{
    m_idleBuilding = true;
}

void ExamSheet::paintEvent(QPaintEvent *event)
{
    QTabWidget::paintEvent(event);
    if (m_idleBuilding) {
        // Cleared before the timer is set, so that later paints do not start a second run beside
        // this one.
        m_idleBuilding = false;
        QTimer::singleShot(0, this, &ExamSheet::buildNextWhenIdle);
    }
}

// Builds the first tab still missing and calls itself again through a zero timer. Searching from 0
// each time skips tabs the user has opened in between; a pass that finds none sets no timer, and
// the run ends.
void ExamSheet::buildNextWhenIdle()
{
    for (int i = 0; i < m_content.size(); ++i) {
        if (!m_content.at(i)) {
            buildTab(i);
            // One tab a pass, so that what the user does in between comes first.
            QTimer::singleShot(0, this, &ExamSheet::buildNextWhenIdle);
            return;
        }
    }
}

// Fills one tab. The treatment tab holds a PrescriptionPane alone and returns early. The others
// get the short fields in a row of group boxes, the long text boxes in a grid below, and a help
// toolbar on top where the definition asks for one.
void ExamSheet::buildPage(int index, QWidget *page)
{
    const sheet::TabDef &tab = sheet::sheetTabs().at(index);
    page->installEventFilter(this);
    m_closers << page;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    if (index == sheet::kTreatmentTab) {
        m_prescription = new sheet::PrescriptionPane(m_db, m_records, page);
        layout->addWidget(m_prescription);
        connect(m_prescription, &sheet::PrescriptionPane::helpRequested, this, &ExamSheet::helpRequested);
        connect(m_prescription, &sheet::PrescriptionPane::phraseListCloseRequested, m_phrases,
                &sheet::PhraseLists::close);
        connect(m_prescription, &sheet::PrescriptionPane::readFailed, this,
                [this](const platform::DbError &e) { showReadError(m_services, e, window()); });
        connect(m_prescription, &sheet::PrescriptionPane::storeFailed, this,
                [this](const platform::DbError &e) { showStoreError(m_services, e, window()); });
        return;
    }

    // Short fields, group by group side by side; caption and field pairs
    // run in rows of shortColumns.
    QList<QString> groups;
    // Groups keep the order in which the fields first name them. An empty name is a group too,
    // shown without a frame.
    for (const FieldDef &f : tab.fields) {
        if (f.kind != FieldKind::LongText && !groups.contains(f.group))
            groups << f.group;
    }
    if (!groups.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (const QString &group : groups) {
            QWidget *holder = group.isEmpty() ? new QWidget : new QGroupBox(group);
            holder->installEventFilter(this);
            m_closers << holder;
            auto *grid = new QGridLayout(holder);
            grid->setHorizontalSpacing(6);
            grid->setVerticalSpacing(4);
            if (group.isEmpty())
                grid->setContentsMargins(0, 0, 0, 0);
            int k = 0;
            for (const FieldDef &f : tab.fields) {
                if (f.kind == FieldKind::LongText || f.group != group)
                    continue;
                QWidget *control = makeControl(f);
                auto *label = new QLabel(f.caption);
                label->setBuddy(control);
                label->installEventFilter(this);
                m_closers << label;
                // Each field takes two grid columns, caption then control. With shortColumns 3,
                // the fifth field (k = 4) falls in row 1 with its caption in column 2 and its
                // control in column 3.
                const int r = k / tab.shortColumns;
                const int c = (k % tab.shortColumns) * 2;
                grid->addWidget(label, r, c);
                grid->addWidget(control, r, c + 1);
                grid->setColumnStretch(c + 1, 1);
                ++k;
            }
            // The empty row after the last one takes the spare height, which keeps the fields
            // together at the top.
            grid->setRowStretch(grid->rowCount(), 1);
            row->addWidget(holder, 1);
        }
        layout->addLayout(row);
    }

    auto *longGrid = new QGridLayout;
    longGrid->setHorizontalSpacing(10);
    longGrid->setVerticalSpacing(4);
    int k = 0;
    for (const FieldDef &f : tab.fields) {
        if (f.kind != FieldKind::LongText)
            continue;
        QWidget *box = makeControl(f);
        longGrid->addWidget(longFieldBlock(f, box), k / tab.longColumns, k % tab.longColumns);
        ++k;
    }
    // k counts the long fields placed. Without any, longGrid is not added to the page, so tab 7,
    // which puts a button into it below, must have at least one.
    if (k > 0)
        layout->addLayout(longGrid, 1);

    if (index == 7) {
        auto *lab = new QPushButton(u"عينة التحاليل المخبرية"_s);
        lab->setObjectName(u"Command2"_s);
        connect(lab, &QPushButton::clicked, this, [this] {
            closePopups();
            emit laboratoryRequested();
        });
        // Goes into the last column of the last row in use: with 3 long fields in 2 columns that
        // is row 1, column 1, the cell left free.
        longGrid->addWidget(lab, (k - 1) / tab.longColumns, tab.longColumns - 1, Qt::AlignBottom | Qt::AlignLeft);
    }

    // A negative number means no toolbar; 0 is a valid one and becomes part of the object name.
    if (tab.helpToolbar >= 0) {
        auto *bar = new QToolBar;
        bar->setObjectName(arrayName(u"Toolbar3"_s, tab.helpToolbar));
        bar->setIconSize(QSize(20, 20));
        QAction *help = bar->addAction(platform::standardIcon(QStyle::SP_DialogHelpButton, this), u"تعليمات"_s);
        help->setObjectName(u"help"_s);
        connect(help, &QAction::triggered, this, &ExamSheet::helpRequested);
        layout->insertWidget(0, bar);
    }
    // With no fields to fill the page, the stretch holds the toolbar at the top.
    if (k == 0 && groups.isEmpty())
        layout->addStretch(1);
}

void ExamSheet::tabChanged(int index)
{
    // Comes first, because showing the treatment tab for the first time is what creates
    // m_prescription; the steps below then already apply to it.
    buildTab(index);
    closePopups();
    if (!m_prescription)
        return;
    const bool treatment = index == sheet::kTreatmentTab;
    if (treatment)
        m_prescription->purgePlaceholders(PatientRecords::Placeholders::Dots);
    // Enter acts on the prescription grid only while its tab shows.
    m_prescription->enterButton()->setDefault(treatment);
    m_prescription->lowerKeyboardButtons();
}

// Nothing is missed while the pane does not exist: buildTab() loads the medicines itself once it
// has made it.
void ExamSheet::loadPrescription()
{
    if (m_prescription)
        m_prescription->loadPrescription();
}

void ExamSheet::shapePrescriptionGrid()
{
    if (m_prescription)
        m_prescription->shapeGrid();
}

void ExamSheet::closePopups()
{
    m_phrases->close();
    closeCatalogue();
}

void ExamSheet::closeCatalogue()
{
    if (m_prescription)
        m_prescription->closeCatalogue();
}

void ExamSheet::addPhraseTarget(int list, QAbstractButton *button, QWidget *field)
{
    m_phrases->addTarget(list, button, field);
}

// Entries still being typed are stored first, in the phrase list and, where the pane exists, in
// its grid and catalogue; the line-break switches follow.
void ExamSheet::saveSettings()
{
    m_phrases->popup()->storePending();
    if (m_prescription) {
        m_prescription->grid()->storePending();
        m_prescription->catalogue()->storePending();
    }
    m_phrases->saveSettings();
}

bool ExamSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_limited.contains(static_cast<QWidget *>(watched))) {
        // Typed characters stop at the limit; control keys always pass and
        // text the program inserts is not counted against it.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        auto *box = qobject_cast<QPlainTextEdit *>(watched);
        // Codes below 27 pass, among them backspace (8) and Enter (13), and arrow keys carry no
        // text at all. Once the box holds kTypingLimit characters, answering true swallows the key
        // before the box sees it.
        if (box && !text.isEmpty() && text.at(0).unicode() >= 27 && box->toPlainText().size() >= sheet::kTypingLimit)
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *w = static_cast<QWidget *>(watched);
        // The three lists differ in what a press closes: a phrase field the phrase list, a
        // line-break switch the catalogue, captions and backgrounds both. The press is not
        // swallowed, so the widget still handles it.
        if (m_phraseFields.contains(w))
            m_phrases->close();
        else if (m_catalogueClosers.contains(w))
            closeCatalogue();
        else if (m_closers.contains(w))
            closePopups();
    }
    return QTabWidget::eventFilter(watched, event);
}

} // namespace clinic
