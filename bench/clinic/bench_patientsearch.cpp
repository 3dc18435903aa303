// Times the patient search on generated registers of 1k, 10k and 100k
// patients with 10 visits each: every type-ahead keystroke, OK by number and
// by name, the period search of a day and of a month, and the names list
// opening; beside each the same statement as bare SQL through the engine in
// the same run, and the ratio. Medians of repeated runs.
//   bench_patientsearch [patients ...]   (default 1000 10000 100000)
#include "clinic/records/frmperson.h"
#include "clinic/search/frm_find_date.h"
#include "clinic/search/frmfindall.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/patientsearch.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/dates.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace clinic::patientsearch;

namespace {

constexpr int kVisitsEach = 10;
// An odd number, so the median is a measured value, the eighth of the 15 in order, and not a
// choice between two.
constexpr int kRuns = 15;

// The order matters: generate() draws the second word of a name from the first 24 entries only,
// which are men's names. Further men's names belong before the women's, with that 24 raised to
// match.
const QStringList kFirst{
    u"محمد"_s,     u"أحمد"_s,       u"علي"_s,   u"حسن"_s,  u"حسين"_s, u"خالد"_s, u"عمر"_s,   u"يوسف"_s, u"إبراهيم"_s,
    u"عبد الله"_s, u"عبد الرحمن"_s, u"مصطفى"_s, u"سامي"_s, u"فادي"_s, u"رامي"_s, u"وليد"_s,  u"ماهر"_s, u"نبيل"_s,
    u"سعيد"_s,     u"جمال"_s,       u"كريم"_s,  u"طارق"_s, u"زياد"_s, u"باسل"_s, u"فاطمة"_s, u"مريم"_s, u"زينب"_s,
    u"عائشة"_s,    u"خديجة"_s,      u"سارة"_s,  u"ليلى"_s, u"هدى"_s,  u"نور"_s,  u"رنا"_s,   u"سلمى"_s, u"دعاء"_s,
    u"آمنة"_s,     u"رغد"_s,        u"هبة"_s,   u"لمى"_s,  u"يارا"_s, u"بشرى"_s, u"منى"_s,   u"سمر"_s,
};
const QStringList kFamily{
    u"الحلبي"_s,  u"الشامي"_s, u"المصري"_s,    u"العلي"_s,   u"الأحمد"_s,  u"الخطيب"_s,  u"النجار"_s,  u"الحداد"_s,
    u"العطار"_s,  u"الصباغ"_s, u"الدباغ"_s,    u"القاضي"_s,  u"الزعبي"_s,  u"الحمصي"_s,  u"الإدلبي"_s, u"الحموي"_s,
    u"السيد"_s,   u"الكردي"_s, u"التركماني"_s, u"البيطار"_s, u"الجابري"_s, u"الكيالي"_s, u"العظمة"_s,  u"القدسي"_s,
    u"الأيوبي"_s, u"المحمد"_s, u"الحسن"_s,     u"الرفاعي"_s, u"الخياط"_s,
};
const QStringList kComplaints{u"صداع"_s,   u"سعال وحرارة"_s, u"ألم بطني"_s, u"ألم ظهر"_s,
                              u"مراجعة"_s, u"دوار"_s,        u"ضيق نفس"_s,  u"ألم مفاصل"_s};
const QString kRare = u"زمخشري"_s; // one patient only
const QDate kFirstDay(2001, 1, 1);
// Visits fall 0 to 9124 days after the first day. Leap days are not counted, so the last possible
// date is 2025-12-25.
const int kDays = 25 * 365;

bool generate(const QString &path, int patients)
{
    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, path, &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return false;
    }
    // A fixed seed, so that a register of a given size comes out the same in every run of the
    // program and figures can be compared.
    QRandomGenerator rng(25);
    platform::Transaction tx(db);
    // The three statements are prepared once and executed again for each row. exec() starts the
    // positions over, so each row binds its values from the first placeholder.
    QSqlQuery person(db.connection());
    person.prepare(u"INSERT INTO tab_person (id, names, tel, age, Date_OneVisit) VALUES (?, ?, ?, ?, ?)"_s);
    QSqlQuery visit(db.connection());
    visit.prepare(u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, ?, ?, ?, ?)"_s);
    QSqlQuery sheet(db.connection());
    sheet.prepare(u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s);
    qint64 key = 0;
    for (int id = 1; id <= patients; ++id) {
        QString name = kFirst.at(int(rng.bounded(kFirst.size()))) + u' ' + kFirst.at(int(rng.bounded(24))) + u' '
            + kFamily.at(int(rng.bounded(kFamily.size())));
        // The one bearer of the rare name sits in the middle of the register, at id 500 of 1000,
        // so a search in id order passes half the patients before reaching it.
        if (id == patients / 2)
            name = u"يحيى "_s + kRare;
        QList<QDate> days;
        for (int v = 0; v < kVisitsEach; ++v)
            days << kFirstDay.addDays(rng.bounded(kDays));
        // Sorted so that visit numbers follow the dates, and so that the first entry can serve as
        // the patient's first visit date. Two visits may fall on the same day.
        std::sort(days.begin(), days.end());
        // The telephone is the id padded to eight digits: patient 42 gets 0900000042.
        for (const QVariant &value : QVariantList{id, name, u"09%1"_s.arg(id, 8, 10, QChar(u'0')), u"40"_s,
                                                  platform::dates::storageText(days.first())})
            person.addBindValue(value);
        if (!person.exec())
            return false;
        for (int v = 0; v < kVisitsEach; ++v) {
            // Keys run on over all patients: visit 2 of patient 3 has key 22.
            ++key;
            for (const QVariant &value : QVariantList{key, id, v + 1, platform::dates::storageText(days.at(v)),
                                                      kComplaints.at(int(rng.bounded(kComplaints.size())))})
                visit.addBindValue(value);
            sheet.addBindValue(key);
            if (!visit.exec() || !sheet.exec())
                return false;
        }
    }
    return tx.commit(&e);
}

// Takes the list by value, since sorting would otherwise disturb the caller's. The list must not
// be empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Runs prepare() untimed and then the step timed, kRuns times after a warm-up.
double timed(const std::function<void()> &step, const std::function<void()> &prepare = {})
{
    QList<double> ms;
    QElapsedTimer t;
    // The first two passes only warm up and are dropped, so the step and its preparation both run
    // 17 times for 15 measured values.
    for (int i = 0; i < kRuns + 2; ++i) {
        if (prepare)
            prepare();
        // Started after the preparation, which therefore never counts in the figure.
        t.start();
        step();
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (i >= 2)
            ms << elapsed;
    }
    return median(ms);
}

// A statement as bare SQL: prepared, bound, run and read through; true
// when it gave a row.
bool runBare(platform::Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db.connection());
    // Rows are only read onward, so the driver need not keep those already passed, which would add
    // to the bare time.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    q.exec();
    bool any = false;
    // Reads to the last row even when one would answer the question, because fetching is part of
    // the cost being compared.
    while (q.next()) {
        q.value(0);
        any = true;
    }
    return any;
}

// Goes through the same timed() as the form's own step, so both columns have the same warm-up and
// the same median.
double bare(platform::Database &db, const QString &sql, const QVariantList &params)
{
    return timed([&] { runBare(db, sql, params); });
}

// The type-ahead's statements as bare SQL, until one answers.
double bare(platform::Database &db, const QList<Condition> &statements)
{
    // Stops at the first statement that gives a row, so a hit may need just one, while a miss pays
    // for all of them.
    return timed([&] {
        for (const Condition &s : statements)
            if (runBare(db, s.sql, s.params))
                break;
    });
}

// The ratio is the form's time over the bare one: 3 ms against 2 ms prints 1.50. printf pads by
// bytes, so labels with Arabic letters come out narrower than the others.
void row(int patients, const char *what, double ours, double bareMs)
{
    std::printf("| %6d | %-46s | %8.3f | %8.3f | %5.2f |\n", patients, what, ours, bareMs, ours / bareMs);
    // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

void run(int patients)
{
    platform::testing::TestServices t;
    // The format holds for the whole process, so it is set before any window is made.
    platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
    QElapsedTimer timer;
    timer.start();
    if (!generate(clinic::databasePath(t.folder()), patients))
        return;
    std::printf("|        | %d patients, %d visits generated in %lld ms |  |  |  |\n", patients, patients * kVisitsEach,
                static_cast<long long>(timer.elapsed()));

    clinic::FrmPerson w(t.services());
    if (!w.openRegister())
        return;
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();
    platform::Database &db = w.database();
    // The search dialogs are handed the main window's own record sources and fields, so the window
    // has to outlive them.
    const clinic::MainWindowRecords records{w.DatPerson, w.DatVisit, w.TxtNum, w.txtname};

    // A child of w that lives on the stack: being declared after w, it is destroyed first and
    // takes itself off its parent, which would otherwise delete it.
    clinic::FrmFindAll find(t.services(), db, records, &w);
    find.show();
    QApplication::processEvents();
    auto *box = find.findChild<QLineEdit *>(u"TxtFind"_s);
    auto *ok = find.findChild<QPushButton *>(u"OKButton"_s);

    struct Keystroke {
        const char *what;
        NameMatch match;
        QString text;
    };
    const QList<Keystroke> keystrokes{
        {"type-ahead, any part, common (محمد)", NameMatch::AnyPart, u"محمد"_s},
        {"type-ahead, any part, rare (زمخشري)", NameMatch::AnyPart, kRare},
        {"type-ahead, any part, miss (قيصوري)", NameMatch::AnyPart, u"قيصوري"_s},
        {"type-ahead, any part, 2 letters, common (مح)", NameMatch::AnyPart, u"مح"_s},
        {"type-ahead, any part, 2 letters, miss (ؤؤ)", NameMatch::AnyPart, u"ؤؤ"_s},
        {"type-ahead, first letters, common (محمد)", NameMatch::FirstLetters, u"محمد"_s},
        {"type-ahead, first letters, rare (يحيى ز)", NameMatch::FirstLetters, u"يحيى ز"_s},
        {"type-ahead, first letters, miss (ؤؤؤ)", NameMatch::FirstLetters, u"ؤؤؤ"_s},
    };
    for (const Keystroke &k : keystrokes) {
        find.findChild<QRadioButton *>(k.match == NameMatch::AnyPart ? u"OpAny"_s : u"OpFirst"_s)->click();
        // The box is cleared untimed before each pass. Setting the text it already holds would
        // signal no change, and the passes after the first would time nothing.
        const double ours = timed([&] { box->setText(k.text); }, [&] { box->clear(); });
        row(patients, k.what, ours, bare(db, firstNameStatements(k.text, k.match)));
    }

    // OK moves the main window's patients through their record source; the
    // search's own part is the find on a source ordered as the main window's.
    platform::RecordSource patientsById;
    patientsById.setDatabase(&db);
    // A source of its own on the same connection, so the finds below do not move the main window.
    patientsById.setTable(u"tab_person"_s, {}, {}, u"\"id\""_s);
    if (!patientsById.requery())
        qFatal("the patients cannot be read");
    QRandomGenerator rng(7);
    {
        QList<qint64> numbers;
        // Ids run from 1 to the number of patients without gaps, so each number drawn exists.
        // There is one for every pass, the two warm-up passes included.
        for (int i = 0; i < kRuns + 2; ++i)
            numbers << 1 + rng.bounded(patients);
        int i = 0;
        // Timed only: found or not, each find costs the same.
        const double ours
            = timed([&] { std::ignore = patientsById.findFirst(u"id"_s, numbers.at(i++ % numbers.size())); });
        row(patients, "OK by number: find in the record source", ours,
            bare(db, u"SELECT rowid FROM \"tab_person\" WHERE (\"id\" = ?) ORDER BY \"id\" LIMIT 1"_s,
                 {numbers.first()}));
        find.findChild<QRadioButton *>(u"OpNum"_s)->click();
        // Starts the list again, so that pressing OK looks up the same numbers in the same order
        // as the bare find did.
        i = 0;
        const double whole
            = timed([&] { ok->click(); }, [&] { box->setText(QString::number(numbers.at(i++ % numbers.size()))); });
        row(patients, "OK by number, with the main window's re-read", whole,
            bare(db, u"SELECT rowid FROM \"tab_person\" WHERE (\"id\" = ?) ORDER BY \"id\" LIMIT 1"_s,
                 {numbers.first()}));
    }
    // Chosen by position: the common and the rare name in any part, and the common one by first
    // letters. Reordering the keystrokes changes what is measured here.
    for (const Keystroke &k : {keystrokes.at(0), keystrokes.at(1), keystrokes.at(5)}) {
        const Condition c = nameCondition(k.text, k.match);
        const double ours = timed([&] {
            // Timed only: nothing is edited, so neither can be refused.
            std::ignore = patientsById.moveFirst();
            // Each pass has just gone back to the first patient, so all of them search from the
            // same place.
            std::ignore = patientsById.findFirstWhere(c.sql, c.params);
        });
        // Cuts off "type-ahead, ", which is 12 characters, leaving for example "any part, rare"
        // and the name.
        const QString what = u"OK by name: find, "_s + QString::fromUtf8(k.what).mid(12);
        row(patients, qPrintable(what), ours,
            bare(db, u"SELECT rowid FROM \"tab_person\" WHERE ("_s + c.sql + u") ORDER BY \"id\" LIMIT 1"_s, c.params));
    }

    // The period: a day and a month in the middle of the 25 years.
    const QDate day = kFirstDay.addDays(kDays / 2);
    // The day lies 4562 days after the first. With 1000000 visits over 9125 days, about 110 fall
    // on any one day.
    for (const auto &[what, end] :
         {std::pair{"period, one day", day}, std::pair{"period, one month", day.addDays(30)}}) {
        int count = 0;
        // Made once outside the timing, so the figure is for filling the list and not for building
        // the window.
        clinic::Frm_Find_Date list(t.services(), db, records, &w);
        const double ours = timed([&] {
            // A load without a result shows as -1 visits in the label. The count printed is that
            // of the last pass.
            count = list.load(day, end).value_or(-1);
            list.MsFlG();
        });
        const QString label = QString::fromUtf8(what) + u" (%1 visits)"_s.arg(count);
        row(patients, qPrintable(label), ours, bare(db, periodVisitsSql(), periodVisitsParams(day, end)));
    }

    // The names list: the first press of Com1 in a new dialog, drawn.
    {
        // Declared outside both functions, because the untimed one makes the dialog and the timed
        // one presses its button.
        std::unique_ptr<clinic::FrmFindAll> fresh;
        const double ours = timed(
            [&] {
                fresh->findChild<QToolButton *>(u"Com1"_s)->click();
                // repaint() draws at once, while update() would leave the drawing to the event
                // loop and out of the figure.
                fresh->findChild<QTableView *>(u"DataGrid1"_s)->repaint();
            },
            [&] {
                // Every pass needs a new dialog, as only the first press is wanted. The one from
                // the pass before is destroyed in this assignment, also untimed.
                fresh = std::make_unique<clinic::FrmFindAll>(t.services(), db, records, &w);
                fresh->show();
                QApplication::processEvents();
            });
        row(patients, "names list opening", ours,
            bare(db, u"SELECT rowid FROM \"tab_person\" ORDER BY "_s + nameOrder(), {}));
    }
    {
        platform::RecordSource names;
        names.setDatabase(&db);
        names.setTable(u"tab_person"_s, {}, {}, nameOrder());
        const double ours = timed([&] {
            // Run without any dialog, this shows how much of the opening above is the reading of
            // the names.
            if (!names.requery())
                qFatal("the names cannot be read");
        });
        row(patients, "names list: its record source's re-read alone", ours,
            bare(db, u"SELECT rowid FROM \"tab_person\" ORDER BY "_s + nameOrder(), {}));
    }
    {
        const double ours = timed([&] {
            // The dialog is local to the step, so its destruction is timed along with its making
            // and showing.
            clinic::FrmFindAll dialog(t.services(), db, records, &w);
            dialog.show();
            QApplication::processEvents();
        });
        row(patients, "dialog opening (shown, before the list)", ours,
            bare(db, u"SELECT count(*) FROM \"tab_person\""_s, {}));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<int> sizes;
    // BENCH_REGISTER=path: only writes a register of the first size there, to look at by hand.
    if (const QString keep = qEnvironmentVariable("BENCH_REGISTER"); !keep.isEmpty() && argc > 1)
        return generate(keep, QString::fromLocal8Bit(argv[1]).toInt()) ? 0 : 1;
    // Text that is not a number becomes 0 and is run as a size all the same.
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    std::printf("| patients | measurement | ours ms | bare SQL ms | ratio |\n|---|---|---|---|---|\n");
    for (int n : sizes)
        run(n);
    return 0;
}
