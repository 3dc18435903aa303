// One workstation of the test of several at once (tst_workstations): adds
// patients, visits and appointments to the register it is given, as the
// windows do, and says on stdout what it stored:
//   patient N | visit K of N | booked DAY HOUR | refused DAY HOUR | own DAY HOUR
// Once the register is open it says "ready", and starts its work when it
// reads a line on stdin, so that all begin at the same moment. Exit 0 when every operation either stored or was refused
// because the hour was taken by another; 1 with the reason on stderr.

#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/visits.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTime>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 21);

QList<std::pair<QString, QString>> bookableHours()
{
    QList<std::pair<QString, QString>> out;
    for (const QString &day : {u"2027-01-04"_s, u"2027-01-05"_s})
        for (const QString &hour : {u"09:00"_s, u"09:30"_s, u"10:00"_s, u"10:30"_s})
            out.append({day, hour});
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err << "usage: workstation LOCATION NUMBER ROUNDS\n";
        return 2;
    }
    const QString location = args.at(1);
    const int number = args.at(2).toInt();
    const int rounds = args.at(3).toInt();
    auto failed = [&](const QString &what, const platform::DbError &e) {
        err << u"workstation %1: %2: %3\n"_s.arg(number).arg(what, e.message);
        return 1;
    };

    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, location, &e))
        return failed(u"open"_s, e);
    if (!clinic::ensureRegisterSeeded(db, kToday, &e))
        return failed(u"seed"_s, e);

    QList<std::pair<QString, QString>> toBook = bookableHours();
    QRandomGenerator random(quint32(number) * 7919u + 1u);
    std::shuffle(toBook.begin(), toBook.end(), random);

    out << "ready\n";
    out.flush();
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;

    for (int round = 0; round < rounds; ++round) {
        const auto person = clinic::addPatient(db, kToday, &e);
        if (!person)
            return failed(u"add patient"_s, e);
        out << u"patient "_s << *person << u'\n';
        if (!db.exec(u"UPDATE \"tab_person\" SET \"names\" = ? WHERE \"id\" = ?"_s,
                     {u"مريض %1 من %2"_s.arg(*person).arg(number), *person}, &e))
            return failed(u"name"_s, e);

        // A further visit of a patient anyone may have added.
        const QVariant top = db.scalar(u"SELECT max(\"id\") FROM \"tab_person\""_s, {}, &e);
        if (!top.isValid())
            return failed(u"largest patient"_s, e);
        const qint64 other = 1 + qint64(random.bounded(quint32(top.toLongLong())));
        const auto visit = clinic::visits::addVisit(db, other, kToday, &e);
        if (!visit)
            return failed(u"add visit"_s, e);
        out << u"visit "_s << *visit << u" of "_s << other << u'\n';

        if (round < toBook.size()) {
            const auto &[day, hour] = toBook.at(round);
            clinic::appointments::Appointment a;
            a.day = day;
            a.hour = hour;
            a.names = u"موعد %1"_s.arg(number);
            if (clinic::appointments::bookAppointment(db, a, &e)) {
                out << u"booked "_s << day << u' ' << hour << u'\n';
            } else if (clinic::appointments::classifyRefusal(e) == clinic::appointments::Refusal::Booked) {
                // Refused as taken: then another workstation holds that hour.
                const QVariant holders
                    = db.scalar(u"SELECT count(*) FROM \"tab_date\" WHERE \"dat\" = ? AND \"tim1\" = ?"_s,
                                {day, *clinic::appointments::canonicalHour(hour)}, &e);
                if (holders.toInt() != 1)
                    return failed(u"refused %1 %2 though no one holds it"_s.arg(day, hour), e);
                out << u"refused "_s << day << u' ' << hour << u'\n';
            } else {
                return failed(u"book"_s, e);
            }
        }
        // An hour of its own, which no other workstation asks for: it is
        // never refused, whoever stores at the same moment.
        clinic::appointments::Appointment own;
        own.day = QDate(2027, 2, 1).addDays(number).toString(u"yyyy-MM-dd"_s);
        own.hour = QTime(8, 0).addSecs(60 * round).toString(u"HH:mm"_s);
        own.names = u"موعد خاص %1"_s.arg(number);
        if (!clinic::appointments::bookAppointment(db, own, &e))
            return failed(u"book an hour no one else asks for"_s, e);
        out << u"own "_s << own.day << u' ' << own.hour << u'\n';
        out.flush();
    }
    return 0;
}
