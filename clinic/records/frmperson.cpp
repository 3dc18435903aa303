#include "clinic/records/frmperson.h"

#include "clinic/accounts/frm_calc.h"
#include "clinic/appointments/frm_date.h"
#include "clinic/lab/frm_tah.h"
#include "clinic/maintenance/frm_empty.h"
#include "clinic/maintenance/frmcreate.h"
#include "clinic/maintenance/frmrestore.h"
#include "clinic/records/clinicmessages.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmbas1.h"
#include "clinic/records/historycaptions.h"
#include "clinic/records/listwindows.h"
#include "clinic/records/sheet/examsheet.h"
#include "clinic/reports/frm_help.h"
#include "clinic/reports/frm_lab.h"
#include "clinic/reports/visitreportpreview.h"
#include "clinic/search/frmfindall.h"
#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/patientsearch.h"
#include "clinic/store/recovery.h"
#include "clinic/surgery/frm_rep_j.h"
#include "platform/db/dberrortext.h"
#include "platform/db/recordsource.h"
#include "platform/forms/binder.h"
#include "platform/forms/editconflicts.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/commandtable.h"
#include "platform/forms/frmhistory.h"
#include "platform/forms/services.h"
#include "platform/forms/standardicon.h"
#include "platform/forms/textdirection.h"
#include "platform/forms/userguide.h"
#include "platform/forms/windowplacement.h"
#include "platform/version.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::Message;

namespace clinic {

namespace {

const QString kNextEnd = u"قد تكون متواجداً عند نهاية مجموعة السجلات"_s;
const QString kPreviousStart = u"قد تكون متواجداً عند بداية مجموعة السجلات"_s;

// Lets through digits, "/" and control keys as they are typed; the text
// already in the box (a date in the system's form) stays editable.
class DateKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            for (QChar c : text)
                if (c.isPrint() && !(c >= u'0' && c <= u'9') && c != u'/')
                    return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void acceptDateKeysOnly(QLineEdit *edit)
{
    edit->installEventFilter(new DateKeys(edit));
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(u"Lab1"_s);
    return l;
}

} // namespace

FrmPerson::FrmPerson(platform::Services &services, QWidget *parent)
    : QMainWindow(parent), runModal([](QDialog &dialog) { dialog.exec(); }), m_services(services)
{
    setObjectName(u"FrmPerson"_s);
    setWindowTitle(u"Kalvaro"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowState(Qt::WindowMaximized);

    m_records = new PatientRecords(m_db, this);
    DatPerson = m_records->patients();
    DatVisit = m_records->visits();
    Datvisit1 = m_records->examination();
    DatMedicine = m_records->prescription();
    DatWork = new platform::RecordSource(this);
    DatAddr = new platform::RecordSource(this);
    for (auto [source, name] : {std::pair{DatWork, u"DatWork"_s}, {DatAddr, u"DatAddr"_s}}) {
        source->setObjectName(name);
        source->setDatabase(&m_db);
    }

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    auto *strip = new QWidget(central);
    strip->setObjectName(u"ToolStrip"_s);
    buildCommands(strip);
    column->addWidget(strip);
    column->addWidget(buildPatientFields());
    column->addWidget(buildVisitStrip());
    // The examination sheet SSTab1 comes once the register is open.
    m_sheetHost = new QWidget(central);
    auto *sheetLayout = new QVBoxLayout(m_sheetHost);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sheetHost, 1);
    setCentralWidget(central);

    qApp->installEventFilter(this);
}

FrmPerson::~FrmPerson()
{
    qApp->removeEventFilter(this);
    delete m_book.data();
}

// Every command of the window, once: its menu entry, key and toolbar button.
// A command on both keeps one row only where both do the same; the toolbar
// closes the pop-up lists first and counts the register again after most.
QList<platform::Command> FrmPerson::commands()
{
    const QString file = u"MnuFile"_s, record = u"MnuRecord"_s, reports = u"MnuReport"_s, calc = u"Mnu_Calc"_s,
                  help = u"MnuHelp"_s;
    auto counted = [this](std::function<void()> run) {
        return [this, run] {
            run();
            CountRecords();
        };
    };
    // The strip runs right to left, so "last" points to the left and "first" to the right.
    return {
        {.menu = file,
         .name = u"Mnu_Dates"_s,
         .caption = u"برنامج المواعيد"_s,
         .key = Qt::Key_F2,
         .run =
             [this] {
                 if (refreshPatients())
                     openAppointments();
             }},
        {.menu = file,
         .name = u"MnuCreate"_s,
         .caption = u"نسخ احتياطي..."_s,
         .key = Qt::Key_F3,
         .separatorBefore = true,
         .run = [this] { openBackup(); }},
        {.menu = file,
         .name = u"MnuRestore"_s,
         .caption = u"استعادة البيانات..."_s,
         .key = Qt::Key_F4,
         .run = [this] { openRestore(); }},
        {.menu = file,
         .name = u"Mnu_Empty"_s,
         .caption = u"تفريغ الجداول..."_s,
         .key = QKeySequence(Qt::CTRL | Qt::Key_D),
         .separatorBefore = true,
         .run = [this] { openEmptying(); }},
        {.menu = file,
         .name = u"MnuPassWord"_s,
         .caption = u"تعيين و فك كلمة المرور"_s,
         .key = QKeySequence(Qt::CTRL | Qt::Key_P),
         .separatorBefore = true,
         .run =
             [this] {
                 closePopupLists();
                 FrmBas1 dialog(m_services, m_db, this);
                 connect(&dialog, &FrmBas1::fatalError, this, &FrmPerson::fatalError);
                 dialog.exec();
             }},
        {.menu = file,
         .name = u"MnuExit"_s,
         .caption = u"خروج"_s,
         .key = QKeySequence(Qt::CTRL | Qt::Key_F4),
         .separatorBefore = true,
         .run = [this] { close(); }},

        {.menu = record,
         .name = u"MnuFind"_s,
         .caption = u"بحث"_s,
         .key = Qt::Key_F5,
         .tool = 5,
         .tip = u"بحث"_s,
         .picture = QStyle::SP_FileDialogContentsView,
         .run = counted([this] {
             closePopupLists();
             openSearch();
         })},
        {.menu = record,
         .name = u"MnuNew"_s,
         .caption = u"جديد"_s,
         .key = QKeySequence(Qt::CTRL | Qt::Key_N),
         .separatorBefore = true,
         .run =
             [this] {
                 if (NewPatient())
                     CountRecords();
             }},
        {.menu = record,
         .name = u"MnuRefresh"_s,
         .caption = u"تحديث"_s,
         .key = QKeySequence(Qt::CTRL | Qt::Key_R),
         .run = [this] { refreshPatients(); }},
        {.menu = record,
         .name = u"MnuDelete"_s,
         .caption = u"حذف"_s,
         .key = Qt::Key_Delete,
         .run = [this] { askDeletePatient(); }},
        {.menu = record,
         .name = u"MnuHistory"_s,
         .caption = u"سجل التغييرات..."_s,
         .key = QKeySequence(Qt::CTRL | Qt::Key_H),
         .separatorBefore = true,
         .run = [this] { openHistory(); }},

        {.menu = reports,
         .name = u"Mnu_Tr"_s,
         .caption = u"ترويسة صفحات الطباعة"_s,
         .key = Qt::Key_F8,
         .run = [this] { openPrintHeading(); }},
        {.menu = reports,
         .name = u"Mnu_Report"_s,
         .caption = u"تقرير الطبيب الجراحي"_s,
         .key = Qt::Key_F9,
         .tool = 6,
         .tip = u"تقرير الطبيب الجراحي"_s,
         .picture = QStyle::SP_FileDialogDetailedView,
         .separatorBefore = true,
         .run = counted([this] {
             closePopupLists();
             openSurgicalReports();
         })},
        {.menu = reports,
         .name = u"MnuSick"_s,
         .caption = u"معاينة تقرير المريض الحالي"_s,
         .key = Qt::Key_F11,
         .separatorBefore = true,
         .run =
             [this] {
                 closePopupLists();
                 if (!checkNameBeforeVisitReportQuietly(m_services.beep, txtname->text())) {
                     txtname->setFocus();
                     return;
                 }
                 PreviewVisitReport();
                 CountRecords();
             }},

        {.menu = calc,
         .name = u"Mnu_Calc_Now"_s,
         .caption = u"برنامج محاسبة العيادة"_s,
         .key = Qt::Key_F12,
         .run =
             [this] {
                 if (refreshPatients())
                     openAccounts();
             }},

        {.menu = help, .name = u"MnuAbout"_s, .caption = u"حول"_s, .run = [this] { ShowAbout(); }},
        {.menu = help,
         .name = u"MnuGuide"_s,
         .caption = u"دليل الاستخدام"_s,
         .run = [this] { platform::showUserGuide(m_services, this); }},
        {.menu = help,
         .name = u"Mnu_Kalvaro"_s,
         .caption = u"تعليمات"_s,
         .key = Qt::Key_F1,
         .run =
             [this] {
                 Hlp = true;
                 openHelp();
             }},

        // On the toolbar only.
        {.tool = 0, .tip = u"خروج"_s, .picture = QStyle::SP_DialogCloseButton, .run = [this] { close(); }},
        {.tool = 1,
         .tip = u"السجل الاخير"_s,
         .picture = QStyle::SP_MediaSkipBackward,
         .run = counted([this] { movePatient(PatientRecords::Move::Last); })},
        {.tool = 2,
         .tip = u"السجل التالي"_s,
         .picture = QStyle::SP_MediaSeekBackward,
         .run =
             [this] {
                 if (movePatient(PatientRecords::Move::Next))
                     CountRecords();
             }},
        {.tool = 3,
         .tip = u"السجل السابق"_s,
         .picture = QStyle::SP_MediaSeekForward,
         .run =
             [this] {
                 if (movePatient(PatientRecords::Move::Previous))
                     CountRecords();
             }},
        {.tool = 4,
         .tip = u"السجل الأول"_s,
         .picture = QStyle::SP_MediaSkipForward,
         .run = counted([this] { movePatient(PatientRecords::Move::First); })},
        {.tool = 7, .tip = u"سجل مريض جديد"_s, .picture = QStyle::SP_FileIcon, .run = counted([this] {
                                                                                   NewPatient();
                                                                               })},
        {.tool = 8,
         .tip = u"حذف سجل المريض الحالي"_s,
         .picture = QStyle::SP_TrashIcon,
         .run = [this] { askDeletePatient(); }},
        {.tool = 9, .tip = u"برنامج محاسبة العيادة"_s, .picture = QStyle::SP_DriveHDIcon, .run = counted([this] {
                                                                                              openAccounts();
                                                                                          })},
        {.tool = 10,
         .tip = u"معاينة تقرير المريض الحالي"_s,
         .picture = QStyle::SP_FileDialogInfoView,
         .run =
             [this] {
                 if (!checkNameBeforeVisitReport(m_services.messages, txtname->text(), this)) {
                     txtname->setFocus();
                     return;
                 }
                 PreviewVisitReport();
                 CountRecords();
             }},
        {.tool = 11, .tip = u"عينة التحاليل الطبية"_s, .picture = QStyle::SP_DirIcon, .run = counted([this] {
                                                                                          openLaboratory();
                                                                                      })},
        {.tool = 12, .tip = u"مواعيد العيادة"_s, .picture = QStyle::SP_FileDialogListView, .run = counted([this] {
                                                                                               if (refreshPatients())
                                                                                                   openAppointments();
                                                                                           })},
        {.tool = 13, .tip = u"هذا البرنامج"_s, .picture = QStyle::SP_MessageBoxInformation, .run = counted([this] {
                                                                                                ShowAbout();
                                                                                            })},
    };
}

void FrmPerson::buildCommands(QWidget *strip)
{
    const QList<platform::Command> table = commands();
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    m_count = new QLabel(strip);
    m_count->setObjectName(u"LCount"_s);
    row->addWidget(m_count);
    row->addStretch(1);
    platform::addToolButtons(row, this, table, [this] { closePopupLists(); });
    const auto actions = platform::addMenus(menuBar(),
                                            {{u"MnuFile"_s, u"ملف"_s},
                                             {u"MnuRecord"_s, u"سجل"_s},
                                             {u"MnuReport"_s, u"تقارير"_s},
                                             {u"Mnu_Calc"_s, u"محاسبة العيادة"_s},
                                             {u"MnuHelp"_s, u"تعليمات"_s}},
                                            table);
    m_deleteAction = actions.value(u"MnuDelete"_s);
}

QWidget *FrmPerson::buildPatientFields()
{
    auto *box = new QWidget(this);
    box->setObjectName(u"PatientFields"_s);
    auto *grid = new QGridLayout(box);
    auto line = [box](const QString &name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(name);
        return e;
    };
    auto combo = [box](const QString &name, const QStringList &choices) {
        auto *c = new QComboBox(box);
        c->setObjectName(name);
        c->setEditable(true);
        // Typing over the list writes the text into the patient only; the list stays as it is.
        c->setInsertPolicy(QComboBox::NoInsert);
        // The text as typed is the value: nothing completed from the list.
        c->setCompleter(nullptr);
        c->addItems(choices);
        return c;
    };
    auto dots = [box](const QString &name) {
        auto *b = new QPushButton(u"..."_s, box);
        b->setObjectName(name);
        b->setFixedWidth(28);
        return b;
    };

    TxtNum = line(u"TxtNum"_s);
    TxtNum->setEnabled(false);
    QFont bold = TxtNum->font();
    bold.setBold(true);
    TxtNum->setFont(bold);
    txtname = line(u"txtname"_s);
    m_dateFirst = line(u"TxtDateFirst"_s);
    acceptDateKeysOnly(m_dateFirst);
    m_addr = combo(u"DBCAddreess"_s, {});
    auto *comAddr = dots(u"ComAddr"_s);
    auto *tel = line(u"TxtTel"_s);
    auto *zmra = combo(u"TxtZmra"_s, {u"A +"_s, u"B +"_s, u"AB+"_s, u"O +"_s, u"A -"_s, u"B -"_s, u"AB-"_s, u"O -"_s});
    zmra->setFont(bold);
    QPalette red = zmra->palette();
    red.setColor(QPalette::Text, QColor(0x80, 0, 0));
    red.setColor(QPalette::ButtonText, QColor(0x80, 0, 0));
    zmra->setPalette(red);
    auto *family = combo(u"TxtFamilly"_s, {u"عازب"_s, u"متزوج"_s, u"مطلق"_s, u"ارمل"_s, u"طفل"_s});
    m_work = combo(u"DBCmbWork"_s, {});
    auto *cmdWork = dots(u"CmdWork"_s);
    auto *wzen = line(u"TxtWzen"_s);
    auto *age = line(u"TxtAge"_s);
    auto *check1 = new QCheckBox(u"كحول : "_s, box);
    check1->setObjectName(u"Check1"_s);
    auto *check2 = new QCheckBox(u"تدخين : "_s, box);
    check2->setObjectName(u"Check2"_s);

    int r = 0;
    auto put = [&](int row, int col, const QString &text, QWidget *w, QWidget *extra = nullptr, int span = 1) {
        grid->addWidget(caption(text, box), row, col);
        // Also the field's name in a message about it.
        w->setAccessibleName(text.trimmed());
        if (extra) {
            auto *pair = new QHBoxLayout;
            pair->addWidget(w, 1);
            pair->addWidget(extra);
            grid->addLayout(pair, row, col + 1, 1, span);
        } else {
            grid->addWidget(w, row, col + 1, 1, span);
        }
    };
    put(r, 0, u"رقم المريض   "_s, TxtNum);
    put(r, 2, u"اســم المريض : "_s, txtname);
    put(r, 4, u"التاريخ "_s, m_dateFirst);
    put(r, 6, u"العنوان   "_s, m_addr, comAddr);
    ++r;
    put(r, 0, u"الهــــاتـف "_s, tel);
    put(r, 2, u"زمرة الدم "_s, zmra);
    put(r, 4, u"الوضع العائلي : "_s, family);
    put(r, 6, u"العمـــل"_s, m_work, cmdWork);
    ++r;
    put(r, 0, u"الوزن "_s, wzen);
    put(r, 2, u"العمر  "_s, age);
    grid->addWidget(check1, r, 5);
    grid->addWidget(check2, r, 7);
    ++r;
    m_sameName = new QLabel(box);
    m_sameName->setObjectName(u"LblSameName"_s);
    QPalette warn = m_sameName->palette();
    warn.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    m_sameName->setPalette(warn);
    m_sameName->setVisible(false);
    grid->addWidget(m_sameName, r, 0, 1, 8);
    ++r;
    connect(txtname, &QLineEdit::editingFinished, this, &FrmPerson::noteSameName);
    // The note is about one patient: another patient's page does not show it.
    connect(DatPerson, &platform::RecordSource::currentRowChanged, this, [this] {
        if (m_sameName->isVisible() && DatPerson->currentRowId() != m_sameNameRow)
            m_sameName->setVisible(false);
    });
    static const std::pair<const char16_t *, const char16_t *> notes[4] = {
        {u"TxtThsos", u"التحسس الدوائي أو غذائي : "},
        {u"TxtS_M", u"سوابق مرضية : "},
        {u"TxtS_J", u"سوابق جراحية : "},
        {u"TxtS_D", u"سـوابق دوائية : "},
    };
    for (int i = 0; i < 4; ++i) {
        auto *e = new QPlainTextEdit(box);
        e->setObjectName(QString::fromUtf16(notes[i].first));
        e->setFixedHeight(52);
        platform::setRightToLeftText(e);
        auto *phrases = dots(u"Com3(%1)"_s.arg(i));
        put(r + i / 2, (i % 2) * 4, QString::fromUtf16(notes[i].second), e, phrases, 3);
    }
    for (int c = 1; c < 8; c += 2)
        grid->setColumnStretch(c, 1);

    connect(comAddr, &QPushButton::clicked, this, &FrmPerson::openAddressList);
    connect(cmdWork, &QPushButton::clicked, this, &FrmPerson::openWorkList);
    // These close only the medicine catalogue.
    const auto closeCatalogue = [this] {
        if (m_examSheet)
            m_examSheet->closeCatalogue();
    };
    connect(check1, &QCheckBox::clicked, this, closeCatalogue);
    connect(check2, &QCheckBox::clicked, this, closeCatalogue);
    connect(m_addr, &QComboBox::activated, this, closeCatalogue);
    connect(m_work, &QComboBox::activated, this, closeCatalogue);
    return box;
}

QWidget *FrmPerson::buildVisitStrip()
{
    auto *box = new QWidget(this);
    box->setObjectName(u"VisitStrip"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto line = [box](const QString &name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(name);
        return e;
    };
    m_dateVisit = line(u"TxtDateVisit"_s);
    acceptDateKeysOnly(m_dateVisit);
    m_numVisit = line(u"TxtNumVisit"_s);
    m_numVisit->setEnabled(false);
    QFont bold = m_numVisit->font();
    bold.setBold(true);
    m_numVisit->setFont(bold);
    m_numVisit->setMaximumWidth(80);
    m_visitPerson = line(u"TxtID_Person"_s);
    m_visitPerson->setVisible(false);
    m_visitKey = line(u"Txt_Id_key_visit"_s);
    m_visitKey->setVisible(false);

    row->addWidget(caption(u"تاريخ الزيارة : "_s, box));
    row->addWidget(m_dateVisit);
    row->addWidget(caption(u"رقم الزيارة : "_s, box));
    row->addWidget(m_numVisit);
    row->addStretch(1);
    struct Button {
        const char16_t *name;
        const char16_t *tip;
        QStyle::StandardPixmap picture;
    };
    static const Button buttons[4] = {
        {u"CmdMove_v(0)", u"زيارة سابقة", QStyle::SP_ArrowRight},
        {u"CmdMove_v(1)", u"زيارة تالية", QStyle::SP_ArrowLeft},
        {u"CmdNewVisit", u"زيارة جديدة", QStyle::SP_FileDialogNewFolder},
        {u"CmdDeleteVisit", u"حذف زيارة", QStyle::SP_DialogDiscardButton},
    };
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(box);
        b->setObjectName(QString::fromUtf16(buttons[i].name));
        b->setToolTip(QString::fromUtf16(buttons[i].tip));
        b->setIcon(platform::standardIcon(buttons[i].picture, this));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] {
            closePopupLists();
            switch (i) {
            case 0: moveVisit(-1); break;
            case 1: moveVisit(1); break;
            case 2: newVisit(); break;
            default: deleteVisit(); break;
            }
        });
        row->addWidget(b);
    }
    return box;
}

bool FrmPerson::openRegister()
{
    DbError e;
    const QDate today = m_services.clock.today();
    if (!openClinicDatabase(m_db, databaseLocation(m_services), &e) || !ensureRegisterSeeded(m_db, today, &e)) {
        showDatabaseError(m_services, e, AfterError::ProgramEnds, this);
        emit fatalError();
        return false;
    }
    platform::keepHistoryAsSet(m_db, m_services.settings, today);
    DatWork->setTable(u"tab_work"_s, {}, {}, u"\"work\""_s);
    DatAddr->setTable(u"tab_addr"_s, {}, {}, u"\"Addr\""_s);
    connect(DatWork, &platform::RecordSource::requeried, this, [this] { fillList(m_work, DatWork); });
    connect(DatAddr, &platform::RecordSource::requeried, this, [this] { fillList(m_addr, DatAddr); });
    connect(m_records, &PatientRecords::loadFailed, this, &FrmPerson::loadFailed);
    if (!DatWork->requery(&e) || !DatAddr->requery(&e) || !m_records->open(&e)) {
        showDatabaseError(m_services, e, AfterError::ProgramEnds, this);
        emit fatalError();
        return false;
    }
    BindPatientFields();
    BindVisitFields();
    m_open = true;
    buildExamSheet();
    offerUnsaved();
    CountRecords();
    return true;
}

void FrmPerson::buildExamSheet()
{
    m_examSheet = new ExamSheet(m_services, m_db, *m_records, m_sheetHost);
    m_sheetHost->layout()->addWidget(m_examSheet);
    // The patient's four history boxes take their phrases from lists 1 to 4.
    static const char16_t *const history[4] = {u"TxtThsos", u"TxtS_M", u"TxtS_J", u"TxtS_D"};
    for (int i = 0; i < 4; ++i)
        m_examSheet->addPhraseTarget(i + 1, findChild<QAbstractButton *>(u"Com3(%1)"_s.arg(i)),
                                     findChild<QWidget *>(QString::fromUtf16(history[i])));
    connect(m_examSheet, &ExamSheet::laboratoryRequested, this, &FrmPerson::openLaboratory);
    connect(m_examSheet, &ExamSheet::helpRequested, this, &FrmPerson::openHelp);
    // The tabs that do not show first are built after the window is painted.
    m_examSheet->buildRemainingTabsWhenIdle();
}

void FrmPerson::BindPatientFields()
{
    m_personBinder = new platform::Binder(DatPerson, this);
    auto *b = m_personBinder;
    b->bind(TxtNum, u"id"_s);
    b->bind(txtname, u"names"_s);
    b->bind(m_dateFirst, u"Date_OneVisit"_s);
    b->bind(m_addr, u"addreess"_s);
    b->bind(findChild<QLineEdit *>(u"TxtTel"_s), u"tel"_s);
    b->bind(findChild<QComboBox *>(u"TxtZmra"_s), u"ZM_Dm"_s);
    b->bind(findChild<QComboBox *>(u"TxtFamilly"_s), u"W_fam"_s);
    b->bind(m_work, u"work"_s);
    b->bind(findChild<QLineEdit *>(u"TxtWzen"_s), u"wzen"_s);
    b->bind(findChild<QLineEdit *>(u"TxtAge"_s), u"age"_s);
    b->bind(findChild<QCheckBox *>(u"Check1"_s), u"TADken"_s);
    b->bind(findChild<QCheckBox *>(u"Check2"_s), u"MAshrob"_s);
    b->bind(findChild<QPlainTextEdit *>(u"TxtThsos"_s), u"THasos_Dwae"_s);
    b->bind(findChild<QPlainTextEdit *>(u"TxtS_M"_s), u"S_Mardea"_s);
    b->bind(findChild<QPlainTextEdit *>(u"TxtS_J"_s), u"S_Jrahea"_s);
    b->bind(findChild<QPlainTextEdit *>(u"TxtS_D"_s), u"S_Dwaea"_s);
    b->load();
}

void FrmPerson::BindVisitFields()
{
    m_visitBinder = new platform::Binder(DatVisit, this);
    m_visitBinder->bind(m_dateVisit, u"date_visit"_s);
    m_visitBinder->bind(m_numVisit, u"num_visit"_s);
    m_visitBinder->bind(m_visitPerson, u"id_person"_s);
    m_visitBinder->bind(m_visitKey, u"idkey"_s);
}

void FrmPerson::fillList(QComboBox *combo, platform::RecordSource *source)
{
    // Refilling the offered values must not touch the patient's own text.
    const QSignalBlocker blocker(combo);
    const QString text = combo->currentText();
    combo->clear();
    const QString column = source->columns().value(0) == platform::kRowIdColumn ? source->columns().value(1)
                                                                                : source->columns().value(0);
    for (int row = 0; row < source->rowCount(); ++row) {
        const QString value = source->storedValue(row, column).toString();
        if (!value.isEmpty()) // an erased entry is no choice
            combo->addItem(value);
    }
    combo->setEditText(text);
}

void FrmPerson::loadFailed(const DbError &error, PatientRecords::LoadStep step)
{
    if (step == PatientRecords::LoadStep::Storing)
        failed(error);
    else
        showReadError(m_services, error, this);
}

void FrmPerson::CountRecords()
{
    // The patients' source keeps its count through its own adds and deletes;
    // a second program writing to the file is seen here, without a count of
    // the whole table on every move.
    DbError e;
    const auto n = m_records->countPatients(&e);
    if (!n) {
        failed(e);
        return;
    }
    m_count->setText(u"عدد السجلات :  "_s + QString::number(*n) + u"  سجل"_s);
}

void FrmPerson::failed(const DbError &error, QWidget *field)
{
    if (error.kind == DbError::Kind::InvalidValue) {
        // Only dates can be refused: say so and keep everything typed.
        Message m;
        m.text = u"التاريخ المدخل غير صحيح، صححه أو امسحه ثم أعد المحاولة"_s;
        m.title = u"Kalvaro"_s;
        m.icon = Message::Icon::Exclamation;
        m_services.messages.show(m, this);
        if (field)
            field->setFocus();
        return;
    }
    if (error.kind == DbError::Kind::EditConflict) {
        // Another workstation changed a field typed into here too: the user
        // sees both values and chooses; nothing is written over unasked.
        QList<platform::Binder *> binders{m_personBinder, m_visitBinder};
        if (m_examSheet)
            binders += m_examSheet->binders();
        for (platform::RecordSource *source : {DatVisit, DatPerson, Datvisit1}) {
            if (source->conflicts().isEmpty())
                continue;
            DbError e;
            if (!platform::resolveEditConflicts(m_services, *source, binders, u"Kalvaro"_s, this, &e))
                failed(e, field);
            return;
        }
    }
    if (error.kind == DbError::Kind::RowGone) {
        // Another workstation deleted the patient or visit being edited: what
        // was typed has no row left to go to, and is never stored as a new
        // one. Say so, drop it, and show the register as it is now.
        Message m;
        m.text = platform::dbErrorSentence(error.kind);
        m.title = u"Kalvaro"_s;
        m.icon = Message::Icon::Exclamation;
        m_services.messages.show(m, this);
        const QVariant patient = DatPerson->value(u"id"_s);
        for (platform::RecordSource *source : {Datvisit1, DatVisit, DatPerson})
            source->cancelUpdate();
        // (A row gone on the server may no longer give its values: its
        // place in the order tells the neighbour then.)
        const int place = DatPerson->currentRow();
        DbError e;
        if (DatPerson->requery(&e) && !(patient.isValid() && DatPerson->findFirst(u"id"_s, patient, &e)) && !e) {
            // The patient went: its neighbour follows, as after a delete
            // here (the last patient when it was the last).
            if (!patient.isValid())
                std::ignore = DatPerson->moveTo(std::clamp(place, 0, std::max(0, DatPerson->rowCount() - 1)));
            else if (!DatPerson->findFirstWhere(u"\"id\" > ?"_s, {patient}, &e) && !e)
                std::ignore = DatPerson->moveLast();
        }
        if (e)
            showReadError(m_services, e, this);
        CountRecords();
        return;
    }
    // The register is open: a busy file or a full disk is no reason to end.
    // The row stays as typed, and the next move or store tries again.
    showStoreError(m_services, error, this);
    if (field)
        field->setFocus();
}

bool FrmPerson::storePending()
{
    DbError e;
    PatientRecords::Part refused = PatientRecords::Part::None;
    if (m_records->storePending(&e, &refused))
        return true;
    failed(e,
           refused == PatientRecords::Part::Visit         ? m_dateVisit
               : refused == PatientRecords::Part::Patient ? m_dateFirst
                                                          : nullptr);
    return false;
}

void FrmPerson::closePopupLists()
{
    if (m_examSheet)
        m_examSheet->closePopups();
}

bool FrmPerson::movePatient(PatientRecords::Move move)
{
    using Outcome = PatientRecords::MoveResult::Outcome;
    const PatientRecords::MoveResult r = m_records->movePatient(move);
    switch (r.outcome) {
    case Outcome::Moved: return true;
    case Outcome::AtEnd:
        if (move == PatientRecords::Move::Next)
            m_services.messages.inform(kNextEnd, u"التالي"_s, Message::Icon::Information, this);
        else
            m_services.messages.inform(kPreviousStart, u"السابق"_s, Message::Icon::Information, this);
        return false;
    case Outcome::Refused:
        failed(r.error,
               r.refused == PatientRecords::Part::Visit         ? m_dateVisit
                   : r.refused == PatientRecords::Part::Patient ? m_dateFirst
                                                                : nullptr);
        return false;
    }
    return false;
}

bool FrmPerson::NewPatient()
{
    if (!storePending())
        return false;
    DbError e;
    if (!m_records->addPatient(m_services.clock.today(), &e)) {
        failed(e);
        return false;
    }
    m_newPatientRow = DatPerson->currentRowId();
    txtname->setFocus();
    return true;
}

void FrmPerson::noteSameName()
{
    if (m_newPatientRow < 0 || DatPerson->currentRowId() != m_newPatientRow)
        return;
    const QString name = txtname->text();
    if (name.trimmed().isEmpty())
        return;
    DbError e;
    const auto other = patientsearch::patientWithSameName(m_db, name, m_newPatientRow, &e);
    if (e) {
        // The note is a help only: the register works on without it.
        qWarning("Kalvaro: the same-name check failed: %s", qPrintable(e.message));
        return;
    }
    m_newPatientRow = -1; // once per new patient
    if (!other)
        return;
    m_sameName->setText(u"تنبيه: في السجل مريض بالاسم نفسه، رقمه %1. تأكد قبل تسجيل المريض مرة ثانية."_s.arg(*other));
    m_sameNameRow = DatPerson->currentRowId();
    m_sameName->setVisible(true);
}

void FrmPerson::askDeletePatient()
{
    closePopupLists();
    Message m;
    m.text = u"هل بالتأكيد تريد حذف هذا السجل\nفي حال نقرت نعم لن يمكنك التراجع أبداً"_s;
    m.title = u"تنبيه"_s;
    m.buttons = Message::Buttons::YesNo;
    m.icon = Message::Icon::Question;
    m.defaultButton = Message::Answer::Yes;
    if (m_services.messages.show(m, this) == Message::Answer::Yes)
        DeletePatient();
    CountRecords();
}

bool FrmPerson::DeletePatient()
{
    DbError e;
    if (!m_records->deletePatient(m_services.clock.today(), &e)) {
        failed(e);
        return false;
    }
    return true;
}

bool FrmPerson::PreviewVisitReport()
{
    const qint64 key = m_visitKey->text().toLongLong();
    // The re-read of the patient and then of the visit writes every pending edit.
    const SavePendingEdits save = [this, key] {
        if (!refreshPatients())
            return false;
        // A visit deleted meanwhile leaves the patient's first visit, as before.
        DbError e;
        if (!DatVisit->findFirst(u"idkey"_s, key, &e) && e) {
            failed(e);
            return false;
        }
        return true;
    };
    const CurrentVisitSource current = [this] { return currentVisit(); };
    return clinic::PreviewVisitReport(m_services, current, save, this) != nullptr;
}

void FrmPerson::openSearch()
{
    if (!storePending())
        return;
    FrmFindAll dialog(m_services, m_db, {DatPerson, DatVisit, TxtNum, txtname}, this);
    connect(&dialog, &FrmFindAll::fatalError, this, &FrmPerson::fatalError);
    runModal(dialog);
}

CurrentVisit FrmPerson::currentVisit() const
{
    return CurrentVisit{TxtNum->text(), txtname->text(), m_visitKey->text(), m_numVisit->text(), m_dateVisit->text()};
}

void FrmPerson::openSurgicalReports()
{
    Frm_Rep_J reports(
        m_services, m_db, [this] { return currentVisit(); }, this);
    runModal(reports);
}

void FrmPerson::openLaboratory()
{
    Frm_Tah tests(
        m_services, m_db, [this] { return currentVisit(); }, this);
    runModal(tests);
}

void FrmPerson::openAccounts()
{
    Frm_Calc ledger(m_services, *m_accountSearch, this);
    if (ledger.openLedger())
        runModal(ledger);
}

void FrmPerson::openHelp()
{
    closePopupLists();
    // The laboratory window and the appointment book ask for their own help
    // while they are open; here only the general flag and the tab count.
    help::HelpRequest request;
    request.general = Hlp;
    request.sheetTab = m_examSheet ? m_examSheet->currentIndex() : -1;
    Hlp = false;
    FRm_Help::showOwned(m_services, request, this);
}

void FrmPerson::openBackup()
{
    closePopupLists();
    FrmCreate dialog(this);
    runModal(dialog);
    if (dialog.result() == QDialog::Accepted)
        emit backupRequested();
}

void FrmPerson::openRestore()
{
    closePopupLists();
    FrmRestore dialog(this);
    runModal(dialog);
    if (dialog.result() == QDialog::Accepted)
        emit restoreRequested();
}

void FrmPerson::openEmptying()
{
    closePopupLists();
    // What is being typed is stored before any table is emptied under it.
    if (!storePending())
        return;
    Frm_Empty dialog(m_services, m_db, this);
    connect(&dialog, &Frm_Empty::emptied, this, &FrmPerson::afterEmptying);
    runModal(dialog);
}

void FrmPerson::afterEmptying(bool patients)
{
    DbError e;
    // Back to the first patient, with its visits.
    if (patients && !m_records->open(&e)) {
        failed(e);
        return;
    }
    if (!patients && m_examSheet)
        m_examSheet->loadPrescription();
    closePopupLists();
    CountRecords();
}

void FrmPerson::openPrintHeading()
{
    const bool wasOpen = findChild<Frm_Lab *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
    Frm_Lab *window = Frm_Lab::showFor(m_services, this);
    if (!wasOpen)
        connect(window, &Frm_Lab::closedForMainWindow, this, [this] { txtname->setFocus(); });
}

void FrmPerson::openHistory()
{
    closePopupLists();
    // What is being typed is stored first, so that it is in the list too.
    if (!storePending())
        return;
    platform::HistorySubject subject;
    subject.tables = historyTables();
    subject.owner = DatPerson->value(u"id"_s);
    subject.title = txtname->text();
    subject.caption = [this](const QString &table, const QString &column) {
        const QString known = historyCaption(table, column);
        if (!known.isEmpty() || table != u"tab_person"_s)
            return known;
        return platform::shownCaption(m_personBinder->widgetOf(column));
    };
    platform::FrmHistory dialog(m_db, m_services, std::move(subject), this);
    connect(&dialog, &platform::FrmHistory::valuePutBack, this, [this] { refreshPatients(); });
    if (runModal)
        runModal(dialog);
    else
        dialog.exec();
}

bool FrmPerson::refreshPatients()
{
    if (!storePending())
        return false;
    DbError e;
    if (!m_records->refreshPatients(&e)) {
        failed(e);
        return false;
    }
    return true;
}

void FrmPerson::ShowAbout()
{
    const QString rule(32, u'=');
    QStringList lines{u"Kalvaro "_s + platform::suiteVersion(), rule};
    const QString credit = m_services.settings.value(u"About"_s, u"Credit"_s);
    const QString contact = m_services.settings.value(u"About"_s, u"Contact"_s);
    const QString greeting = m_services.settings.value(u"About"_s, u"Greeting"_s);
    lines << u"اعد و صمم هذا البرنامج "_s + credit;
    for (const QString &block : {contact, greeting}) {
        if (block.isEmpty())
            continue;
        lines << rule << block;
    }
    // Where the register is, so that a user can find it to copy or back it up;
    // the path reads left to right inside the Arabic text.
    lines << rule << u"ملف البيانات:"_s
          << u"\u202A"_s + QDir::toNativeSeparators(databaseLocation(m_services)) + u"\u202C"_s;
    Message m;
    m.text = lines.join(u'\n');
    m.title = u"حول البرنامج"_s;
    m.icon = Message::Icon::Information;
    m_services.messages.show(m, this);
}

void FrmPerson::moveVisit(int step)
{
    if (DatVisit->isEmpty())
        return;
    const int target = std::clamp(DatVisit->currentRow() + step, 0, DatVisit->rowCount() - 1);
    if (target == DatVisit->currentRow())
        return;
    // The examination row too is stored before the visit moves: one that is
    // refused would otherwise stay on screen under the next visit.
    if (!storePending())
        return;
    std::ignore = DatVisit->moveTo(target); // every edit is stored
}

void FrmPerson::newVisit()
{
    if (!storePending())
        return;
    DbError e;
    if (!m_records->addVisit(m_services.clock.today(), &e))
        failed(e);
}

void FrmPerson::deleteVisit()
{
    DbError e;
    if (!m_records->deleteVisit(m_services.clock.today(), &e))
        failed(e);
}

void FrmPerson::openWorkList()
{
    closePopupLists();
    if (!m_workWindow) {
        m_workWindow = new FrmWork(m_services, m_db, this);
        connect(m_workWindow, &FrmWork::closed, this, &FrmPerson::rereadWorkList);
    }
    m_workWindow->show();
    m_workWindow->raise();
}

void FrmPerson::openAddressList()
{
    closePopupLists();
    if (!m_addrWindow) {
        m_addrWindow = new Frm_Addr(m_services, m_db, this);
        connect(m_addrWindow, &Frm_Addr::closed, this, &FrmPerson::rereadAddressList);
    }
    m_addrWindow->show();
    m_addrWindow->raise();
}

void FrmPerson::rereadWorkList()
{
    DbError e;
    if (!DatWork->requery(&e))
        failed(e);
}

void FrmPerson::rereadAddressList()
{
    DbError e;
    if (!DatAddr->requery(&e))
        failed(e);
}

Frm_Date *FrmPerson::appointmentBook() const
{
    return m_book.data();
}

void FrmPerson::openAppointments()
{
    DbError e;
    if (!appointments::appendPatientNames(m_db, &e)) {
        failed(e);
        return;
    }
    if (m_book) {
        m_book->showMaximized();
        m_book->raise();
        m_book->activateWindow();
        return;
    }
    auto *book = new Frm_Date(m_services);
    if (!book->open()) {
        delete book;
        return;
    }
    m_book = book;
    platform::showMaximizedOnScreen(book);
    book->activateWindow();
}

QString FrmPerson::unsavedFile() const
{
    const QString folder = m_services.settings.folder();
    return recoveryFilePath(folder.isEmpty() ? m_services.programFolder : folder);
}

bool FrmPerson::keepUnsaved()
{
    QList<UnsavedRow> rows;
    const qint64 patient = DatPerson->value(u"id"_s).toLongLong();
    for (platform::RecordSource *source : {DatPerson, DatVisit, Datvisit1})
        if (const auto row = unsavedRowOf(*source, patient))
            rows << *row;
    if (rows.isEmpty())
        return true;
    if (!saveUnsavedRows(unsavedFile(), rows))
        return false;
    for (platform::RecordSource *source : {Datvisit1, DatVisit, DatPerson})
        source->cancelUpdate();
    Message m;
    m.text = u"لا يرد خادم قاعدة البيانات، فلم تحفظ البيانات المكتوبة فى سجل المرضى.\n"
             u"حفظت على هذا الجهاز، وتعرض عليك لحفظها عند تشغيل البرنامج التالى."_s;
    m.title = u"Kalvaro"_s;
    m.icon = Message::Icon::Information;
    m_services.messages.show(m, this);
    return true;
}

void FrmPerson::offerUnsaved()
{
    const QString path = unsavedFile();
    const QList<UnsavedRow> rows = loadUnsavedRows(path);
    if (rows.isEmpty()) {
        QFile::remove(path);
        return;
    }
    Message m;
    m.text
        = u"عند إغلاق البرنامج السابق كان الاتصال بالخادم منقطعاً، فبقيت بيانات مكتوبة لم تحفظ (المريض رقم %1)، "
          u"وقد حفظت على هذا الجهاز.\nهل تريد حفظها الآن في سجل المرضى؟ إذا اخترت لا تحذف."_s.arg(rows.first().patient);
    m.title = u"Kalvaro"_s;
    m.buttons = Message::Buttons::YesNo;
    m.icon = Message::Icon::Question;
    m.defaultButton = Message::Answer::Yes;
    if (m_services.messages.show(m, this) != Message::Answer::Yes) {
        QFile::remove(path);
        return;
    }
    DbError e;
    if (!storeUnsavedRows(m_db, rows, &e)) {
        // Kept for the next start: the server may answer then.
        showStoreError(m_services, e, this);
        return;
    }
    QFile::remove(path);
    std::ignore = refreshPatients();
}

void FrmPerson::closeEvent(QCloseEvent *event)
{
    if (m_open) {
        DbError e;
        PatientRecords::Part refused = PatientRecords::Part::None;
        if (!m_records->storePending(&e, &refused)) {
            // A server that does not answer never keeps the program open:
            // what was typed waits on this workstation for the next start.
            const bool away = e.kind == DbError::Kind::ServerUnreachable || e.kind == DbError::Kind::TimedOut;
            if (!away || !keepUnsaved()) {
                failed(e,
                       refused == PatientRecords::Part::Visit         ? m_dateVisit
                           : refused == PatientRecords::Part::Patient ? m_dateFirst
                                                                      : nullptr);
                event->ignore();
                return;
            }
        }
    }
    // The book has no owner; the program ends with this window all the same.
    if (m_book && !m_book->close()) {
        event->ignore();
        return;
    }
    if (m_examSheet)
        m_examSheet->saveSettings();
    event->accept();
}

bool FrmPerson::eventFilter(QObject *watched, QEvent *event)
{
    // Del belongs to the window's delete command, also while a text box has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // Except in a list grid that deletes its own rows (catalogue, phrases).
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && w && w->window() == this
            && !platform::BoundGrid::claimsDeleteKey(w)) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace clinic
