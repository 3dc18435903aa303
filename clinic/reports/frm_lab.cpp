/*
 * Edits the heading text printed on reports and the choice between its Arabic and English layouts.
 * The text is kept in the database, the choice in the settings; load fetches both when the window
 * is built. ApplyHeaderLayout derives everything that depends on direction from the checked menu
 * entry, so the entries must be set before it is called, and it leaves the layout in m_heading for
 * preview. Loading, saving and previewing each open a connection of their own and report failures
 * through showError.
 */
#include "clinic/reports/frm_lab.h"

#include "clinic/records/databaselocation.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/visitreport.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/forms/services.h"
#include "platform/report/reportpreview.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

namespace {

const QString kArabicLayout = u"00000401"_s;
const QString kEnglishLayout = u"00000409"_s;

// Spaces around the word and its case do not matter: " true " counts as true, while "1" and an
// empty value count as false.
bool isTrue(const QString &value)
{
    return value.trimmed().compare(u"True"_s, Qt::CaseInsensitive) == 0;
}

// Writes the words that isTrue reads back.
QString trueOrFalse(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

} // namespace

Frm_Lab::Frm_Lab(platform::Services &services, QWidget *owner)
    : QWidget(owner, Qt::Window), m_services(services),
      m_runPreview([](platform::report::ReportPreview &preview) { preview.exec(); })
{
    setObjectName(u"Frm_Lab"_s);
    setWindowTitle(u"ترويسة الطباعة"_s);
    // Closing deletes the window, so the next showFor builds a new one and loads the stored text
    // again; unsaved typing does not come back.
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);

    auto *menuBar = new QMenuBar(this);
    QMenu *choices = menuBar->addMenu(u"خيارات"_s);
    choices->setObjectName(u"L"_s);
    m_arabic = choices->addAction(u"عربي"_s);
    m_arabic->setObjectName(u"Mnu_Ar"_s);
    // The two entries share no action group; chooseArabic and chooseEnglish keep exactly one of
    // them checked.
    m_arabic->setCheckable(true);
    m_english = choices->addAction(u"انكليزي"_s);
    m_english->setObjectName(u"Mnu_En"_s);
    m_english->setCheckable(true);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(u"Toolbar1"_s);
    m_contact = toolbar->addAction(style()->standardIcon(QStyle::SP_MessageBoxInformation), u"المصمم"_s);
    m_contact->setObjectName(u"Toolbar1(1)"_s);

    m_label1 = new QLabel(u"هذه الترويسة سوف تظهر في اعلى صفحة الطباعة ، اذا اردت التعديل اتصل بالمصمم"_s, this);
    m_label1->setObjectName(u"Label1"_s);
    m_label1->setWordWrap(true);

    m_txt1 = new QPlainTextEdit(this);
    m_txt1->setObjectName(u"Txt1"_s);
    m_txt1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_ok = new QPushButton(u"حفظ"_s, this);
    m_ok->setObjectName(u"OKButton"_s);
    m_cancel = new QPushButton(u"مسح"_s, this);
    m_cancel->setObjectName(u"CancelButton"_s);
    m_preview = new QPushButton(u"معاينة"_s, this);
    m_preview->setObjectName(u"Command2"_s);
    m_close = new QPushButton(u"اغلاق"_s, this);
    m_close->setObjectName(u"Command1"_s);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_ok, m_cancel, m_preview, m_close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    // A plain QWidget has no place of its own for a menu bar, so the layout reserves it.
    layout->setMenuBar(menuBar);
    layout->addWidget(toolbar);
    layout->addWidget(m_label1);
    layout->addWidget(m_txt1, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    // triggered is not emitted by setChecked, so the handlers can set the check marks without
    // calling each other.
    connect(m_arabic, &QAction::triggered, this, &Frm_Lab::chooseArabic);
    connect(m_english, &QAction::triggered, this, &Frm_Lab::chooseEnglish);
    connect(m_contact, &QAction::triggered, this, &Frm_Lab::showContact);
    connect(m_ok, &QPushButton::clicked, this, &Frm_Lab::save);
    connect(m_cancel, &QPushButton::clicked, this, &Frm_Lab::clearText);
    connect(m_preview, &QPushButton::clicked, this, &Frm_Lab::preview);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    // Comes last because it fills the widgets created above; a failed read shows its message while
    // the constructor is still running.
    load();
}

Frm_Lab::~Frm_Lab() = default;

Frm_Lab *Frm_Lab::showFor(platform::Services &services, QWidget *owner)
{
    // An open window is found among the owner's direct children and reused. Without an owner there
    // is nothing to search, and each call makes another window.
    Frm_Lab *window = owner ? owner->findChild<Frm_Lab *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new Frm_Lab(services, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Replaces the default exec(). The runner receives a preview that exists only for the duration of
// the call, so it must not keep the reference.
void Frm_Lab::setPreviewRunner(PreviewRunner runner)
{
    m_runPreview = std::move(runner);
}

void Frm_Lab::load()
{
    platform::Database db;
    platform::DbError e;
    std::optional<QString> heading;
    // The row is ensured before the read. A failure in either earlier step skips the read and
    // leaves heading unset, so the box keeps its content.
    if (db.open(databaseLocation(m_services), &e) && ensurePrintHeadingRow(db, &e))
        heading = readPrintHeading(db, &e);
    if (e)
        showError(u"تعذرت قراءة ترويسة الطباعة."_s, e.message);
    // Carriage return and line feed become a single line end for the box.
    if (heading)
        m_txt1->setPlainText(QString(*heading).replace(u"\r\n"_s, u"\n"_s));

    // With nothing stored yet, Arabic is checked and English is not.
    m_arabic->setChecked(isTrue(m_services.settings.value(u"Ar"_s, u"Arb"_s, u"True"_s)));
    m_english->setChecked(isTrue(m_services.settings.value(u"En"_s, u"Eng"_s, u"False"_s)));
    ApplyHeaderLayout();
}

void Frm_Lab::ApplyHeaderLayout()
{
    // The Arabic entry alone decides: if the settings held False for both, the English layout
    // would be used.
    const bool arabic = m_arabic->isChecked();
    m_heading = arabic ? HeadingLayout::arabic() : HeadingLayout::english();

    const Qt::LayoutDirection direction = arabic ? Qt::RightToLeft : Qt::LeftToRight;
    m_txt1->setLayoutDirection(direction);
    QTextOption option = m_txt1->document()->defaultTextOption();
    // AlignAbsolute stops Qt from mirroring the side, since the text direction is set as well.
    option.setAlignment((arabic ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    m_txt1->document()->setDefaultTextOption(option);

    // Where the system offers no layout switch the user switches by hand.
    m_services.keyboard.switchTo(arabic ? kArabicLayout : kEnglishLayout);

    // The layout is stored per report, so the choice reaches just the reports listed here. As load
    // ends in this method, opening the window already writes these settings.
    for (ClinicReport report :
         {ClinicReport::DataReport1, ClinicReport::DataRep2, ClinicReport::DataRepPublic, ClinicReport::DataRepDate})
        storeHeadingLayout(m_services.settings, report, m_heading);
}

void Frm_Lab::chooseArabic()
{
    // A click on an entry that is already checked unchecks it before triggered arrives; this puts
    // the mark back.
    m_arabic->setChecked(true);
    m_english->setChecked(false);
    // Both keys are written together so that load finds them opposite to each other.
    m_services.settings.setValue(u"Ar"_s, u"Arb"_s, trueOrFalse(true));
    m_services.settings.setValue(u"En"_s, u"Eng"_s, trueOrFalse(false));
    ApplyHeaderLayout();
    // Returns the cursor to the text, so typing can go on in the new direction.
    m_txt1->setFocus();
}

void Frm_Lab::chooseEnglish()
{
    m_english->setChecked(true);
    // Must be unchecked before ApplyHeaderLayout, which looks at this entry and not at m_english.
    m_arabic->setChecked(false);
    m_services.settings.setValue(u"En"_s, u"Eng"_s, trueOrFalse(true));
    m_services.settings.setValue(u"Ar"_s, u"Arb"_s, trueOrFalse(false));
    ApplyHeaderLayout();
    m_txt1->setFocus();
}

void Frm_Lab::save()
{
    platform::Database db;
    platform::DbError e;
    // A failed open skips the write, and both failures end here with their message in e. The typed
    // text stays in the box for another try.
    if (!db.open(databaseLocation(m_services), &e) || !savePrintHeading(db, m_txt1->toPlainText(), &e)) {
        showError(u"تعذر حفظ ترويسة الطباعة، ولم يتغير شيء."_s, e.message);
        return;
    }
    ApplyHeaderLayout();
}

void Frm_Lab::clearText()
{
    // A single space, not an empty text: the isEmpty test in preview treats the two differently.
    // The stored heading stays unchanged until save.
    m_txt1->setPlainText(u" "_s);
}

void Frm_Lab::preview()
{
    // The stored text, not what the box shows.
    std::optional<QString> heading;
    {
        // The inner scope ends the connection before the preview opens, so none is held while the
        // user looks at it.
        platform::Database db;
        platform::DbError e;
        if (db.open(databaseLocation(m_services), &e))
            heading = readPrintHeading(db, &e);
        if (e) {
            showError(u"تعذرت قراءة ترويسة الطباعة."_s, e.message);
            return;
        }
    }
    platform::report::ReportLayout layout = DataR_M();
    // With no heading, or an empty one, the layout keeps the text it was created with.
    if (heading && !heading->isEmpty())
        setHeadingText(layout, heading);
    // This must precede the construction of the preview, which takes the layout over by move.
    applyHeadingLayout(layout, m_heading);
    // The heading alone: no rows are read.
    const platform::report::FeedFactory noRows
        = [] { return std::make_unique<platform::report::MemoryFeed>(platform::report::RowSet{}); };
    platform::report::ReportPreview preview(
        std::move(layout), noRows,
        platform::report::PrintContext{m_services.clock.now(), QLocale(), platform::dates::shortDateFormat(), {}},
        m_services.files, m_services.messages, this);
    preview.setObjectName(u"DataR_M"_s);
    preview.setModal(true);
    // The preview lives on the stack, so the runner has to be finished with it when it returns.
    m_runPreview(preview);
}

void Frm_Lab::showContact()
{
    const QString stars(66, u'*');
    platform::Message m;
    // The telephone and e-mail lines come from the same settings keys that FRm_Help uses for its
    // contact details.
    m.text = QStringList{u"قد تريد اعطاء بعض الكلمات خط مغاير او حجم مغاير"_s,
                         u"قد تريد اضافة خيارات اخرى على الترويسة او كامل الصفحة"_s,
                         stars,
                         u"يمكنك الاتصال بمصمم البرنامج على الرقم التالي:"_s,
                         stars,
                         m_services.settings.value(kContactSection, kTelephoneKey),
                         u"البريد الالكتروني :"_s,
                         m_services.settings.value(kContactSection, kEMailKey)}
                 .join(u'\n');
    m.title = u"المصمم"_s;
    m.icon = platform::Message::Icon::Information;
    m.alignRight = true;
    m.rightToLeftReading = true;
    m_services.messages.show(m, this);
}

void Frm_Lab::showError(const QString &what, const QString &detail)
{
    platform::Message m;
    // The caller's sentence comes first, then a blank line and the database's own message.
    m.text = what + u"\n\n"_s + detail;
    m.title = u"رسالة خطأ"_s;
    m.icon = platform::Message::Icon::Stop;
    m_services.messages.show(m, this);
}

void Frm_Lab::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A refused close sends no signal. The window still exists while the slots run, because
    // WA_DeleteOnClose deletes it after this handler has returned.
    if (event->isAccepted())
        Q_EMIT closedForMainWindow();
}

} // namespace clinic
