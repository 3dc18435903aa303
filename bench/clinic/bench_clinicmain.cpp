// The clinic's main window on a large register beside the same user actions
// as bare SQL (prepared statements on a second connection to the same file),
// in the same run. Medians; the machine is noisy, so the ratios count.
//   bench_clinicmain                 1, 1k, 10k and 100k patients, each in its own process
//   bench_clinicmain PATIENTS        one size (10 visits each)
//   bench_clinicmain bare            the bare window alone, first in its process
#include "clinic/records/frmperson.h"
#include "clinic/records/sheet/examsheet.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/forms/standardicon.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Also fixes the visit keys in generate(): patient p owns keys 10(p-1)+1 to 10p.
constexpr int kVisitsPerPatient = 10;

// Reads the VmRSS line of Linux's /proc, for example "VmRSS: 51200 kB", cuts off the label and
// takes the first word. Without that file or line the answer is -1.
long residentKiB()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Takes its own copy, because sorting would otherwise reorder the caller's samples. An even count
// gives the upper of the two middle values: 200 samples give the one at index 100.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds per call, the median of `times` calls.
double timeEach(int times, const std::function<void()> &work)
{
    std::vector<double> ms;
    ms.reserve(times);
    QElapsedTimer t;
    for (int i = 0; i < times; ++i) {
        // Started anew for each call, so storing the previous sample is not part of the time.
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// Makes the register through the program's own functions, then replaces its patients and visits
// with numbered ones. A failed step is answered with false, and runOne() ends with exit code 1.
bool generate(const QString &path, qint64 patients)
{
    platform::Database db;
    platform::DbError e;
    // The program makes the register; the rows are poured into it.
    if (!clinic::openClinicDatabase(db, path, &e) || !clinic::ensureRegisterSeeded(db, QDate(2025, 1, 1), &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return false;
    }
    platform::Transaction tx(db);
    // Whatever the seeding put into these three tables has to go first, so that the ids and keys
    // counted from 1 below are free.
    if (!db.exec(u"DELETE FROM tab_person"_s))
        return false;
    if (!db.exec(u"DELETE FROM tab_visit"_s))
        return false;
    if (!db.exec(u"DELETE FROM tab_visit1"_s))
        return false;
    const QString day = platform::dates::storageText(QDate(2025, 1, 1));
    QSqlQuery person(db.connection());
    // Prepared once and executed for each row with fresh values bound by position, which spares
    // parsing the statement up to a million times.
    person.prepare(u"INSERT INTO tab_person (id, names, tel, age) VALUES (?, ?, ?, ?)"_s);
    QSqlQuery visit(db.connection());
    visit.prepare(u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, ?, ?, ?, ?)"_s);
    QSqlQuery visit1(db.connection());
    visit1.prepare(u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s);
    // Runs on across patients: the second visit of patient 3 gets key 22. The same key goes into
    // tab_visit1 as id_m, which ties a sheet to its visit.
    qint64 key = 0;
    for (qint64 id = 1; id <= patients; ++id) {
        person.bindValue(0, id);
        person.bindValue(1, u"مريض رقم %1"_s.arg(id));
        person.bindValue(2, u"0999%1"_s.arg(id));
        person.bindValue(3, u"40"_s);
        if (!person.exec()) {
            std::fprintf(stderr, "person: %s\n", qPrintable(person.lastError().text()));
            return false;
        }
        for (int n = 1; n <= kVisitsPerPatient; ++n) {
            ++key;
            visit.bindValue(0, key);
            visit.bindValue(1, id);
            visit.bindValue(2, n);
            visit.bindValue(3, day);
            visit.bindValue(4, u"صداع"_s);
            visit1.bindValue(0, key);
            if (!visit.exec() || !visit1.exec()) {
                std::fprintf(stderr, "visit: %s\n", qPrintable(visit.lastError().text()));
                return false;
            }
        }
    }
    // Deletions and insertions share this one commit, so the file is not synced for each row.
    return tx.commit(&e);
}

// The work a step to a patient needs, as bare statements: the patient's row,
// the list of the patient's visits, the last visit's sheet and medicines.
class BareSql {
public:
    // Opens its own named connection to the window's file and prepares each statement in advance,
    // so the measured calls hold binding, execution and reading but no parsing.
    explicit BareSql(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bare"_s);
        m_db.setDatabaseName(path);
        m_db.open();
        auto prepare = [this](QSqlQuery &q, const QString &sql) {
            // A default-made query belongs to the default connection, so each member is replaced
            // by one on m_db before it is prepared.
            q = QSqlQuery(m_db);
            q.setForwardOnly(true);
            if (!q.prepare(sql))
                std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
        };
        // Finds the neighbour by comparing ids, so gaps left by deleted patients do no harm.
        prepare(m_next, u"SELECT * FROM tab_person WHERE id > ? ORDER BY id LIMIT 1"_s);
        prepare(m_previous, u"SELECT * FROM tab_person WHERE id < ? ORDER BY id DESC LIMIT 1"_s);
        prepare(m_first, u"SELECT * FROM tab_person ORDER BY id LIMIT 1"_s);
        prepare(m_last, u"SELECT * FROM tab_person ORDER BY id DESC LIMIT 1"_s);
        prepare(m_visits, u"SELECT * FROM tab_visit WHERE id_person = ? ORDER BY idkey"_s);
        prepare(m_sheet, u"SELECT * FROM tab_visit1 WHERE id_m = ?"_s);
        prepare(m_medicines, u"SELECT * FROM Tab_Medicine_Per WHERE id_m = ?"_s);
        prepare(m_maxPerson, u"SELECT MAX(id) FROM tab_person"_s);
        prepare(m_maxKey, u"SELECT MAX(idkey) FROM tab_visit"_s);
        prepare(m_maxNumber, u"SELECT MAX(num_visit) FROM tab_visit WHERE id_person = ?"_s);
        prepare(m_addPerson, u"INSERT INTO tab_person (id) VALUES (?)"_s);
        prepare(m_addVisit, u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit) VALUES (?, ?, ?, ?)"_s);
        prepare(m_addSheet, u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s);
        prepare(m_deleteVisit, u"DELETE FROM tab_visit WHERE idkey = ?"_s);
        prepare(m_begin, u"BEGIN"_s);
        prepare(m_commit, u"COMMIT"_s);
    }
    // Queries hold on to their connection. They are emptied first, then the handle is closed and
    // dropped, and then the name can be removed without a Qt warning. A statement added to the
    // class belongs in this list too.
    ~BareSql()
    {
        for (QSqlQuery *q :
             {&m_next, &m_previous, &m_first, &m_last, &m_visits, &m_sheet, &m_medicines, &m_maxPerson, &m_maxKey,
              &m_maxNumber, &m_addPerson, &m_addVisit, &m_addSheet, &m_deleteVisit, &m_begin, &m_commit})
            *q = QSqlQuery();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"bare"_s);
    }

    // m_person starts at 0, so the first call lands on the patient with the lowest id.
    void next() { step(m_next, {m_person}); }
    void previous() { step(m_previous, {m_person}); }
    void first() { step(m_first, {}); }
    void last() { step(m_last, {}); }

    // Stores a patient, a first visit numbered 1 and the sheet of that visit as one transaction,
    // then reads the new patient back as a move would. The new id and key are one above the
    // highest present; in an empty table MAX is null, reads as 0, and numbering starts at 1.
    void newPatient()
    {
        run(m_begin, {});
        const qint64 id = scalar(m_maxPerson, {}) + 1;
        const qint64 key = scalar(m_maxKey, {}) + 1;
        run(m_addPerson, {id});
        run(m_addVisit, {key, id, 1, u"2025-01-01"_s});
        run(m_addSheet, {key});
        run(m_commit, {});
        m_person = id;
        load();
    }
    // Numbers the visit within the current patient, while the key is one above the highest of the
    // whole table. The key is returned so that the caller can delete this same visit later.
    qint64 newVisit()
    {
        run(m_begin, {});
        const qint64 number = scalar(m_maxNumber, {m_person}) + 1;
        const qint64 key = scalar(m_maxKey, {}) + 1;
        run(m_addVisit, {key, m_person, number, u"2025-01-01"_s});
        run(m_commit, {});
        loadVisits();
        return key;
    }
    // A single statement commits by itself, so no BEGIN and COMMIT are needed around it.
    void deleteVisit(qint64 key)
    {
        run(m_deleteVisit, {key});
        loadVisits();
    }
    // Moves the position without reading anything; the next step starts from this id, which need
    // not exist.
    void setPerson(qint64 id) { m_person = id; }

private:
    // Binds by position, so the list must follow the order of the question marks. A failure is
    // printed and the benchmark goes on.
    static void run(QSqlQuery &q, const QVariantList &params)
    {
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        if (!q.exec())
            std::fprintf(stderr, "bare: %s\n", qPrintable(q.lastError().text()));
    }
    // Gives the first column of the first row, or 0 when there is no row or the value is null.
    // finish() ends the read before the caller goes on to write.
    static qint64 scalar(QSqlQuery &q, const QVariantList &params)
    {
        run(q, params);
        const qint64 v = q.next() ? q.value(0).toLongLong() : 0;
        q.finish();
        return v;
    }
    // Runs one of the four move statements, takes over the id found and reads each column, as
    // showing the patient would need. Then the visits are loaded, even when no patient was found.
    void step(QSqlQuery &q, const QVariantList &params)
    {
        run(q, params);
        if (q.next()) {
            m_person = q.value(u"id"_s).toLongLong();
            for (int i = 0, n = q.record().count(); i < n; ++i)
                (void)q.value(i);
        } else if (&q == &m_next) {
            // With patients 1 to 10, the step after 10 finds nothing and sets 0, and the step
            // after that reaches patient 1 again. The empty step is timed too.
            m_person = 0; // wrap round, as the benchmark walks on
        } else if (&q == &m_previous) {
            // Far above the ids used here, so the next step back finds the highest patient.
            m_person = 1LL << 40;
        }
        q.finish();
        load();
    }
    void load() { loadVisits(); }
    void loadVisits()
    {
        run(m_visits, {m_person});
        // Stays -1 for a patient without visits. The sheet and medicine statements still run then,
        // with a key that the generated data does not contain.
        qint64 lastKey = -1;
        const int columns = m_visits.record().count();
        while (m_visits.next()) {
            // The rows come in key order, so the last one read is the newest visit. Column 0 is
            // taken as the key, which relies on idkey being the first column of tab_visit.
            lastKey = m_visits.value(0).toLongLong();
            for (int i = 0; i < columns; ++i)
                (void)m_visits.value(i);
        }
        m_visits.finish();
        // Both statements have the visit key as their single parameter.
        for (QSqlQuery *q : {&m_sheet, &m_medicines}) {
            run(*q, {lastKey});
            const int n = q->record().count();
            while (q->next())
                for (int i = 0; i < n; ++i)
                    (void)q->value(i);
            q->finish();
        }
    }

    QSqlDatabase m_db;
    QSqlQuery m_next, m_previous, m_first, m_last, m_visits, m_sheet, m_medicines, m_maxPerson, m_maxKey, m_maxNumber,
        m_addPerson, m_addVisit, m_addSheet, m_deleteVisit, m_begin, m_commit;
    // The id the next or previous step starts from; 0 stands before the first patient.
    qint64 m_person = 0;
};

// One line of the printed table, both times in milliseconds. A bare time of 0 prints a ratio of 0.
struct Row {
    const char *action;
    double program;
    double bare;
};

// Waits until the window has been painted once: the frame the user sees first.
class FirstPaint : public QObject {
public:
    // Has to be made before the window is shown, otherwise the first paint could pass unseen.
    explicit FirstPaint(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    void wait()
    {
        // Gives up after ten seconds, so a window that does not get painted cannot hang the run.
        QElapsedTimer t;
        t.start();
        while (!m_painted && t.elapsed() < 10000)
            QApplication::processEvents();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Paint events of child widgets go to the children, so this reacts to the window's own.
        // The event is passed on untouched; swallowing it would leave the window unpainted.
        if (watched == m_window && event->type() == QEvent::Paint)
            m_painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned. In both places that use this class the window is declared first and so outlives
    // it.
    QWidget *m_window;
    bool m_painted = false;
};

// A bare Qt window holding the widgets the main window shows in its first
// frame, with the same texts, icons and direction, and nothing read, bound
// or stored: what showing those widgets costs Qt itself.
using Picture = std::function<QIcon(QStyle::StandardPixmap, const QWidget *)>;

// Qt's own way: the style reads the picture's files at every request.
QIcon styleIcon(QStyle::StandardPixmap which, const QWidget *widget)
{
    return widget->style()->standardIcon(which, nullptr, widget);
}

// The picture source is a parameter so that the same window can be timed with icons from the style
// and with those from platform::standardIcon. The children belong to the window, which the caller
// owns.
std::unique_ptr<QMainWindow> bareMainWindow(const Picture &picture)
{
    auto w = std::make_unique<QMainWindow>();
    w->setLayoutDirection(Qt::RightToLeft);
    w->setWindowState(Qt::WindowMaximized);
    const std::pair<const char16_t *, std::vector<const char16_t *>> menus[5] = {
        {u"ملف",
         {u"برنامج المواعيد", u"نسخ احتياطي...", u"استعادة البيانات...", u"تفريغ الجداول...", u"تعيين و فك كلمة المرور",
          u"خروج"}},
        {u"سجل", {u"بحث", u"جديد", u"تحديث", u"حذف"}},
        {u"تقارير", {u"ترويسة صفحات الطباعة", u"تقرير الطبيب الجراحي", u"معاينة تقرير المريض الحالي"}},
        {u"محاسبة العيادة", {u"برنامج محاسبة العيادة"}},
        {u"تعليمات", {u"حول", u"تعليمات"}},
    };
    // Counts the items across all menus and hands out F1 to F12 in turn. There are 16 items, so
    // the thirteenth gets F1 again; no key is pressed here, so the repeats do not matter.
    int n = 0;
    for (const auto &[title, items] : menus) {
        QMenu *m = w->menuBar()->addMenu(QString::fromUtf16(title));
        for (const char16_t *item : items)
            m->addAction(QString::fromUtf16(item))->setShortcut(QKeySequence(Qt::Key_F1 + n++ % 12));
    }

    auto *central = new QWidget(w.get());
    auto *column = new QVBoxLayout(central);
    auto *strip = new QWidget(central);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->addWidget(new QLabel(u"عدد السجلات :  1  سجل"_s, strip));
    stripRow->addStretch(1);
    // Consecutive values of the enumeration give each button a different picture to load.
    for (int i = 0; i < 14; ++i) {
        auto *b = new QToolButton(strip);
        b->setIcon(picture(QStyle::StandardPixmap(QStyle::SP_DialogCloseButton + i), b));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        stripRow->addWidget(b);
    }
    column->addWidget(strip);

    auto *fields = new QWidget(central);
    auto *grid = new QGridLayout(fields);
    const char16_t *captions[14] = {u"رقم المريض   ",
                                    u"اســم المريض : ",
                                    u"التاريخ ",
                                    u"العنوان   ",
                                    u"الهــــاتـف ",
                                    u"زمرة الدم ",
                                    u"الوضع العائلي : ",
                                    u"العمـــل",
                                    u"الوزن ",
                                    u"العمر  ",
                                    u"التحسس الدوائي أو غذائي : ",
                                    u"سوابق مرضية : ",
                                    u"سوابق جراحية : ",
                                    u"سـوابق دوائية : "};
    // Four captions to a row in the even columns, which leaves the odd ones for fields: caption 5
    // goes to row 1, column 2, and line edit 4 in the next loop to row 1, column 3.
    for (int i = 0; i < 14; ++i)
        grid->addWidget(new QLabel(QString::fromUtf16(captions[i]), fields), i / 4, (i % 4) * 2);
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new QLineEdit(fields), i / 3, (i % 3) * 2 + 1);
    for (const QStringList &items : {QStringList{}, QStringList{u"A +"_s, u"B +"_s, u"AB+"_s, u"O +"_s},
                                     QStringList{u"عازب"_s, u"متزوج"_s, u"مطلق"_s}, QStringList{}}) {
        auto *c = new QComboBox(fields);
        c->setEditable(true);
        c->addItems(items);
        // columnCount() is one past the last column in use, and each box added raises it, so the
        // four boxes land side by side in columns 7 to 10.
        grid->addWidget(c, 4, grid->columnCount());
    }
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new QPushButton(u"..."_s, fields), 5, i);
    grid->addWidget(new QCheckBox(u"كحول : "_s, fields), 2, 5);
    grid->addWidget(new QCheckBox(u"تدخين : "_s, fields), 2, 7);
    // Two boxes to a row, each three columns wide: box 3 stands in row 7 from column 4.
    for (int i = 0; i < 4; ++i) {
        auto *e = new QPlainTextEdit(fields);
        e->setFixedHeight(52);
        grid->addWidget(e, 6 + i / 2, (i % 2) * 4, 1, 3);
    }
    column->addWidget(fields);

    auto *visit = new QWidget(central);
    auto *visitRow = new QHBoxLayout(visit);
    visitRow->addWidget(new QLabel(u"تاريخ الزيارة : "_s, visit));
    visitRow->addWidget(new QLineEdit(u"14/03/2026"_s, visit));
    visitRow->addWidget(new QLabel(u"رقم الزيارة : "_s, visit));
    visitRow->addWidget(new QLineEdit(u"1"_s, visit));
    // Two fields that stay hidden and outside the layout; they add the cost of creating them but
    // nothing to the frame.
    for (int i = 0; i < 2; ++i)
        (new QLineEdit(visit))->setVisible(false);
    visitRow->addStretch(1);
    // The four arrow pictures follow one another in the enumeration: up, down, left, right.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(visit);
        b->setIcon(picture(QStyle::StandardPixmap(QStyle::SP_ArrowUp + i), b));
        b->setAutoRaise(true);
        visitRow->addWidget(b);
    }
    column->addWidget(visit);

    auto *tabs = new QTabWidget(central);
    const char16_t *tabCaptions[11] = {u"الفحص السريري",
                                       u"الجهاز القلبي والدوراني",
                                       u"الجهاز التنفسي",
                                       u"البطن وجهاز الهضم",
                                       u"الجهاز العصبي و الحركي",
                                       u"الجهاز البولي التناسلي",
                                       u"   النسائية    ",
                                       u"الاستقصاءات",
                                       u"التشخيص النهائي",
                                       u"المعالجة",
                                       u"  الشكاية و القصة المرضية"};
    // Ten of the eleven pages stay empty. The one at index 10 is filled below and made current, so
    // it is the page painted in the first frame.
    for (const char16_t *caption : tabCaptions)
        tabs->addTab(new QWidget, QString::fromUtf16(caption));
    QWidget *first = tabs->widget(10);
    auto *page = new QVBoxLayout(first);
    auto *bar = new QToolBar(first);
    bar->addAction(picture(QStyle::SP_DialogHelpButton, bar), u"تعليمات"_s);
    page->addWidget(bar);
    page->addWidget(new QLabel(u"الشكاية و القصة المرضية "_s, first));
    auto *box = new QPlainTextEdit(first);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont large = box->font();
    large.setPointSize(14);
    box->setFont(large);
    page->addWidget(box, 1);
    page->addWidget(new QToolButton(first));
    page->addWidget(new QCheckBox(first));
    tabs->setCurrentIndex(10);
    column->addWidget(tabs, 1);
    w->setCentralWidget(central);
    return w;
}

// The time runs from before the first widget is made until the first paint. The window is
// destroyed after the value is taken, so that cost is left out.
double bareWindowOpen(const Picture &picture = styleIcon)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QMainWindow> w = bareMainWindow(picture);
    FirstPaint painted(w.get());
    w->resize(1280, 800);
    w->show();
    painted.wait();
    return t.nsecsElapsed() / 1e6;
}

// Opens the main window on the register and waits for its first frame.
std::unique_ptr<clinic::FrmPerson> openMainWindow(platform::testing::TestServices &t, double *ms)
{
    // Covers construction, reading the register and the first paint. When the register does not
    // open, the result is null and *ms keeps its old value.
    QElapsedTimer timer;
    timer.start();
    auto w = std::make_unique<clinic::FrmPerson>(t.services());
    if (!w->openRegister())
        return nullptr;
    FirstPaint painted(w.get());
    w->resize(1280, 800);
    w->show();
    painted.wait();
    *ms = timer.nsecsElapsed() / 1e6;
    return w;
}

// Measures one size from start to finish and returns the exit code of the process. Opening is
// timed first; the last window opened then serves the actions.
int runOne(qint64 patients)
{
    platform::testing::TestServices t;
    const QString path = clinic::databasePath(t.folder());
    QElapsedTimer timer;
    timer.start();
    if (!generate(path, patients))
        return 1;
    std::printf("## %lld patients, %lld visits (generated in %.1f s)\n\n", static_cast<long long>(patients),
                static_cast<long long>(patients * kVisitsPerPatient), timer.elapsed() / 1000.0);
    // Standard output may be buffered when it goes to a file, and the heading would then appear
    // just at the end of a long run.
    std::fflush(stdout);

    // The first window of the process pays for loading fonts and styles
    // once; then the program and the bare window take turns.
    double firstOpen = 0;
    // The window is destroyed again at once; just its opening time is kept for the table.
    if (!openMainWindow(t, &firstOpen))
        return 1;
    std::vector<double> opens, bareOpens, bareCachedOpens;
    std::unique_ptr<clinic::FrmPerson> window;
    // Taking turns spreads a change in machine load over all three kinds of window, which a block
    // of seven of each would not do.
    for (int i = 0; i < 7; ++i) {
        bareOpens.push_back(bareWindowOpen());
        bareCachedOpens.push_back(bareWindowOpen(platform::standardIcon));
        // The old window goes before the timer starts, so its destruction is not measured and two
        // main windows do not exist at once.
        window.reset();
        double ms = 0;
        window = openMainWindow(t, &ms);
        if (!window)
            return 1;
        opens.push_back(ms);
    }
    const double open = median(opens);
    const double bareOpen = median(bareOpens);
    const double bareCachedOpen = median(bareCachedOpens);
    clinic::FrmPerson &w = *window;
    // The moves with every tab of the sheet built, as soon after opening.
    for (int i = 0; i < w.examSheet()->count(); ++i) {
        // Tabs are built while events are processed. Without this wait their building would fall
        // into the times of the first moves. The wait has no time limit.
        while (!w.examSheet()->isTabBuilt(i))
            QApplication::processEvents();
    }

    auto button = [&w](const QString &name) {
        auto *b = w.findChild<QToolButton *>(name);
        if (!b)
            std::fprintf(stderr, "no button %s\n", qPrintable(name));
        return b;
    };
    // Processing events after the click brings the repaint and any queued work into the measured
    // time.
    auto click = [](QToolButton *b) {
        b->click();
        QApplication::processEvents();
    };
    QToolButton *next = button(u"CmdTol(2)"_s);
    QToolButton *previous = button(u"CmdTol(3)"_s);
    QToolButton *first = button(u"CmdTol(4)"_s);
    QToolButton *last = button(u"CmdTol(1)"_s);
    QToolButton *add = button(u"CmdTol(7)"_s);
    QToolButton *addVisit = button(u"CmdNewVisit"_s);
    QToolButton *deleteVisit = button(u"CmdDeleteVisit"_s);

    BareSql bare(path);
    const int steps = 200, ends = 50, adds = 30;
    std::vector<Row> rows;
    // Puts the window on the first patient outside the timing; the bare side already stands before
    // it.
    click(first);
    // Values in braces are evaluated from left to right, so the window's 200 steps are finished
    // before the bare ones start.
    rows.push_back({"next patient", timeEach(steps, [&] { click(next); }), timeEach(steps, [&] { bare.next(); })});
    click(last);
    // One past the last patient, so the first bare step back reads the last one, as clicking
    // "last" just did in the window.
    bare.setPerson(patients + 1);
    rows.push_back(
        {"previous patient", timeEach(steps, [&] { click(previous); }), timeEach(steps, [&] { bare.previous(); })});
    // Going to the last patient in between makes each click a real move. A call therefore holds
    // two moves, and its time is halved: 6 ms for the pair is reported as 3 ms.
    rows.push_back({"first patient",
                    timeEach(ends,
                             [&] {
                                 click(last);
                                 click(first);
                             })
                        / 2,
                    timeEach(ends, [&] {
                        bare.last();
                        bare.first();
                    }) / 2});
    rows.push_back({"last patient",
                    timeEach(ends,
                             [&] {
                                 click(first);
                                 click(last);
                             })
                        / 2,
                    timeEach(ends, [&] {
                        bare.first();
                        bare.last();
                    }) / 2});
    // Both sides add to the same file, the window first. The bare side asks for the highest id
    // each time and so continues after the window's patients.
    rows.push_back({"new patient", timeEach(adds, [&] { click(add); }), timeEach(adds, [&] { bare.newPatient(); })});
    rows.push_back({"new visit", timeEach(adds, [&] { click(addVisit); }), 0});
    // Deletes as many visits as the row above added. The bare times of these two rows are filled
    // in below, so that the bare side also does its adding and deleting in one go.
    rows.push_back({"delete visit", timeEach(adds, [&] { click(deleteVisit); }), 0});
    std::vector<qint64> keys;
    // Reaches back to the "new visit" row. A row pushed between these lines would send both bare
    // times to the wrong place.
    rows[rows.size() - 2].bare = timeEach(adds, [&] { keys.push_back(bare.newVisit()); });
    rows.back().bare = timeEach(adds, [&] {
        // Newest first, so the list of keys shrinks from its end and is empty after the last call.
        bare.deleteVisit(keys.back());
        keys.pop_back();
    });
    // Taken while the window is still open, so its data and widgets are included.
    const long resident = residentKiB();
    w.close();

    std::printf("| action | program ms | bare SQL ms | ratio |\n|---|---|---|---|\n");
    for (const Row &r : rows)
        std::printf("| %s | %.3f | %.3f | %.1f× |\n", r.action, r.program, r.bare, r.bare > 0 ? r.program / r.bare : 0);
    std::printf("| open to the window shown | %.1f | %.1f (bare Qt window) | %.2f× |\n", open, bareOpen,
                open / bareOpen);
    std::printf("| open to the window shown | %.1f | %.1f (bare, pictures read once like the program) | %.2f× |\n",
                open, bareCachedOpen, open / bareCachedOpen);
    std::printf("| first open in the process | %.1f | | |\n", firstOpen);
    std::printf("\nresident memory after: %ld KiB\n\n", resident);
    return 0;
}

} // namespace

// The bare window as the first window of a process, beside the program's
// first open: what a user waits for at start, fonts and styles loaded.
int firstBareOpen()
{
    const double ms = bareWindowOpen();
    std::printf("## bare Qt window, first in its process: %.1f ms\n\n", ms);
    return 0;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Checked before the number, as "bare" would otherwise be read as a size of 0.
    if (argc >= 2 && qstrcmp(argv[1], "bare") == 0)
        return firstBareOpen();
    if (argc >= 2)
        return runOne(QString::fromLocal8Bit(argv[1]).toLongLong());
    // Each size in a process of its own, so that memory and caches start clean.
    for (const char *size : {"bare", "1", "1000", "10000", "100000"}) {
        // Starts this same program with one argument and waits without a time limit, so that two
        // sizes do not compete for the machine. The forwarded channels put the children's tables
        // into this process's own output.
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(size)});
        p.waitForFinished(-1);
    }
    return 0;
}
