/*
 * Checks a chain of linked record sources: the current patient decides which visits are read, and
 * the current visit decides the examination row and the medicines. The tests edit and move through
 * m_records, which works on m_db, then read the outcome through m_other, a separate connection to
 * the same file, so an edit held only in memory cannot pass for a stored one. Each test calls
 * seed() before it uses the records, because init() builds them without opening them. Failures
 * arrive by two routes: the loadFailed signal when a source is moved directly, and a returned
 * error when an operation was called.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/patientrecords.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/testing/busyfile.h"
#include "platform/testing/sqltest.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using clinic::PatientRecords;
using platform::Database;
using platform::DbError;

// The main window's linked records without a window: patients, their
// visits, the visit's examination row and prescription, and the rules for
// deleting the last patient and the last visit.
class TestPatientRecords : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_db;
    Database m_other; // a second connection, as another program would see the file
    // Built on m_db, so cleanup() destroys it before that connection is closed.
    std::unique_ptr<PatientRecords> m_records;
    // Fixed, so that the expected dates do not depend on the clock.
    const QDate m_today{2026, 12, 21};

    QString dbPath() const { return clinic::databasePath(m_dir->path()); }
    PatientRecords &r() { return *m_records; }
    // Goes through m_other and so counts what has reached the file, whatever the records still
    // hold in memory.
    int count(const QString &sql, const QVariantList &params = {}) { return m_other.scalar(sql, params).toInt(); }
    // Patients 1..n, each with one visit (key = patient number) and its
    // examination row; patient 1 has a second visit (key n + 1).
    void seed(int n)
    {
        // The seeded register already has patient 1 with visit 1, which is why the loop starts at
        // 2. With n = 3 the patients 1, 2, 3 have the visits 1, 2, 3, and the second visit of
        // patient 1 gets key 4.
        QVERIFY(clinic::SeedRegister(m_db, m_today));
        for (int i = 2; i <= n; ++i)
            QVERIFY(clinic::addPatient(m_db, m_today));
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit) VALUES (?, 1, 2, ?)"_s,
                     {n + 1, u"2026-12-22"_s});
        // The visit above is inserted by plain SQL, so its examination row has to be added by
        // hand. Without it the UPDATE below would match nothing for key n + 1, and the details
        // check would find no row.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s, {n + 1});
        // The key is written into both the notes and the medicine, so details read for the wrong
        // visit give themselves away: visit 4 must show "notes 4" and "medicine 4".
        for (int key = 1; key <= n + 1; ++key) {
            // The column name consists of digits, so it needs the quotes to be taken as a name and
            // not as the number 87.
            QVERIFY_EXEC(m_db, u"UPDATE tab_visit1 SET \"87\" = ? WHERE id_m = ?"_s, {u"notes %1"_s.arg(key), key});
            QVERIFY_EXEC(m_db, u"INSERT INTO Tab_Medicine_Per (id_m, N_D) VALUES (?, ?)"_s,
                         {key, u"medicine %1"_s.arg(key)});
        }
        // Comes last, so that the first read already finds all the rows written above.
        QVERIFY(r().open());
    }
    qint64 patient() { return r().patients()->value(u"id"_s).toLongLong(); }
    qint64 visit() { return r().visits()->value(u"idkey"_s).toLongLong(); }
    // The examination row and the medicines shown are those of the current visit.
    void verifyDetailsFollowTheVisit()
    {
        // The key is taken from the current visit and the other sources are held against it. This
        // fits only visits written by seed(), with their numbered notes and single medicine; a
        // visit created later in a test has to be checked field by field.
        const qint64 key = visit();
        QCOMPARE(r().examination()->rowCount(), 1);
        QCOMPARE(r().examination()->value(u"id_m"_s).toLongLong(), key);
        QCOMPARE(r().examination()->value(u"87"_s).toString(), u"notes %1"_s.arg(key));
        QCOMPARE(r().prescription()->rowCount(), 1);
        QCOMPARE(r().prescription()->value(u"N_D"_s).toString(), u"medicine %1"_s.arg(key));
        QCOMPARE(r().prescriptionVisit(), key);
    }

private slots:
    void init()
    {
        // Typed dates are read day first in these tests, whatever the machine is set to. It is
        // what makes "45/13/2026" a refused date: there is no day 45 and no month 13.
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(clinic::openClinicDatabase(m_db, dbPath()));
        QVERIFY(clinic::openClinicDatabase(m_other, dbPath()));
        m_records = std::make_unique<PatientRecords>(m_db);
    }
    void cleanup()
    {
        // The records go first because they use m_db. The directory goes last, when both
        // connections to the file in it are closed, since an open file can keep its folder from
        // being removed.
        m_records.reset();
        m_other.close();
        m_db.close();
        m_dir.reset();
    }

    void eachSourceFollowsTheOneAboveIt()
    {
        seed(3);
        // Set up after seed(), so it counts only failures from the moves below.
        QSignalSpy failures(m_records.get(), &PatientRecords::loadFailed);
        QCOMPARE(patient(), 1);
        QCOMPARE(r().visits()->rowCount(), 2);
        QCOMPARE(visit(), 1);
        verifyDetailsFollowTheVisit();

        // Moves the visits alone: the patient stays, and the details must change from visit 1 to
        // visit 4, the key n + 1 for n = 3.
        QVERIFY(r().visits()->moveNext());
        QCOMPARE(visit(), 4);
        verifyDetailsFollowTheVisit();

        // Moved by any window, the patients bring their own visits.
        QVERIFY(r().patients()->moveLast());
        QCOMPARE(patient(), 3);
        QCOMPARE(r().visits()->rowCount(), 1);
        QCOMPARE(r().visits()->value(u"id_person"_s).toLongLong(), 3);
        verifyDetailsFollowTheVisit();
        QCOMPARE(failures.count(), 0);
    }

    void editsAreStoredVisitFirstThenPatientThenExamination()
    {
        seed(2);
        r().visits()->setValue(u"4"_s, u"صداع"_s);
        r().patients()->setValue(u"names"_s, u"سامي"_s);
        r().examination()->setValue(u"87"_s, u"زكام"_s);
        // Starts as Visit so that reading None afterwards proves the call wrote the result, and
        // did not just leave the variable as it was.
        PatientRecords::Part refused = PatientRecords::Part::Visit;
        QVERIFY(r().storePending(nullptr, &refused));
        QCOMPARE(refused, PatientRecords::Part::None);
        QCOMPARE(m_other.scalar(u"SELECT \"4\" FROM tab_visit WHERE idkey = 1"_s).toString(), u"صداع"_s);
        QCOMPARE(m_other.scalar(u"SELECT names FROM tab_person WHERE id = 1"_s).toString(), u"سامي"_s);
        QCOMPARE(m_other.scalar(u"SELECT \"87\" FROM tab_visit1 WHERE id_m = 1"_s).toString(), u"زكام"_s);

        // A refused visit date stops it there: the patient's edit waits, and both stay.
        r().visits()->setValue(u"date_visit"_s, u"45/13/2026"_s);
        r().patients()->setValue(u"names"_s, u"سمير"_s);
        DbError e;
        QVERIFY(!r().storePending(&e, &refused));
        QCOMPARE(refused, PatientRecords::Part::Visit);
        QCOMPARE(e.kind, DbError::Kind::InvalidValue);
        QVERIFY(r().visits()->isDirty());
        QCOMPARE(r().patients()->value(u"names"_s).toString(), u"سمير"_s);
        // The file still has the name from the first round, not the new one, so the patient was
        // not written once the visit had been refused.
        QCOMPARE(m_other.scalar(u"SELECT names FROM tab_person WHERE id = 1"_s).toString(), u"سامي"_s);
    }

    void aFailingStoreKeepsTheEdits()
    {
        seed(2);
        r().patients()->setValue(u"names"_s, u"سامي"_s);
        DbError e;
        PatientRecords::Part refused = PatientRecords::Part::None;
        {
            // Holds the file for the length of this block; its end lets go again, which the
            // addPatient() call further down depends on.
            platform::testing::BusyFile other(dbPath());
            QVERIFY(other.isHolding());
            QVERIFY(!r().storePending(&e, &refused));
        }
        QCOMPARE(e.kind, DbError::Kind::Busy);
        // The visits have no edit here, so the first part with something to write is the patient,
        // and that is the part reported.
        QCOMPARE(refused, PatientRecords::Part::Patient);
        // The failed store must neither move off patient 1 nor lose the typed name, so that the
        // user can simply try again.
        QCOMPARE(patient(), 1);
        QCOMPARE(r().patients()->value(u"names"_s).toString(), u"سامي"_s);
        QCOMPARE(count(u"SELECT count(*) FROM tab_person"_s), 2);

        // The file is free again: the same command stores the edit and adds.
        QVERIFY(r().addPatient(m_today, &e));
        QCOMPARE(patient(), 3);
        QCOMPARE(m_other.scalar(u"SELECT names FROM tab_person WHERE id = 1"_s).toString(), u"سامي"_s);
        QCOMPARE(r().countPatients(), std::optional<qint64>(3));
    }

    // One call per user move: stored, moved, or at the end with the patient
    // kept; the last sees a patient another program added.
    void aUserMoveStoresMovesOrSaysItIsAtTheEnd()
    {
        using Move = PatientRecords::Move;
        using Outcome = PatientRecords::MoveResult::Outcome;
        seed(3);
        r().patients()->setValue(u"names"_s, u"سامي"_s);
        // The edit made on patient 1 has to be in the file by the time the move to patient 2
        // reports Moved.
        QCOMPARE(r().movePatient(Move::Next).outcome, Outcome::Moved);
        QCOMPARE(patient(), 2);
        QCOMPARE(m_other.scalar(u"SELECT names FROM tab_person WHERE id = 1"_s).toString(), u"سامي"_s);
        QCOMPARE(r().movePatient(Move::Previous).outcome, Outcome::Moved);
        // Already on patient 1, so there is nothing before it: AtEnd is a result of its own, apart
        // from Refused, and the patient stays.
        QCOMPARE(r().movePatient(Move::Previous).outcome, Outcome::AtEnd);
        QCOMPARE(patient(), 1);

        QVERIFY(r().countPatients()); // the file as it stands now, as the window counts after each move
        QVERIFY(clinic::addPatient(m_other, m_today));
        // The records had read three patients when m_other added the fourth. Landing on 4 shows
        // that the move to the last looks at the file again and does not stop at the last row read
        // earlier.
        QCOMPARE(r().movePatient(Move::Last).outcome, Outcome::Moved);
        QCOMPARE(patient(), 4);
        QCOMPARE(r().visits()->value(u"id_person"_s).toLongLong(), 4);
        QCOMPARE(r().movePatient(Move::Next).outcome, Outcome::AtEnd);
        QCOMPARE(patient(), 4);

        r().visits()->setValue(u"date_visit"_s, u"45/13/2026"_s);
        // Patient 4 has a visit date that cannot be stored, so the move to the first patient is
        // given up before it starts. The result names the part and the error, and patient 4 stays
        // current.
        const PatientRecords::MoveResult refused = r().movePatient(Move::First);
        QCOMPARE(refused.outcome, Outcome::Refused);
        QCOMPARE(refused.refused, PatientRecords::Part::Visit);
        QCOMPARE(refused.error.kind, DbError::Kind::InvalidValue);
        QCOMPARE(patient(), 4);
    }

    void deletingAPatientMovesToTheNextOrTheFirst()
    {
        seed(3);
        // Rows count from 0, so row 1 is patient 2. Deleting it leaves 1 and 3, and the one that
        // follows, 3, becomes current.
        QVERIFY(r().patients()->moveTo(1));
        QCOMPARE(r().deletePatient(m_today), std::optional(PatientRecords::PatientDeleted::Deleted));
        QCOMPARE(patient(), 3);
        verifyDetailsFollowTheVisit();
        QCOMPARE(r().deletePatient(m_today), std::optional(PatientRecords::PatientDeleted::Deleted));
        QCOMPARE(patient(), 1); // the last one went: back to the first
        QCOMPARE(count(u"SELECT count(*) FROM tab_person"_s), 1);
        // The visits of patients 2 and 3 must go with them; only those of patient 1 may remain.
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit WHERE id_person <> 1"_s), 0);
        QCOMPARE(r().countPatients(), std::optional<qint64>(1));
    }

    // The patient that follows the deleted one may be one another
    // workstation added since the patients were read.
    void deletingMovesToAPatientAddedElsewhere()
    {
        seed(3);
        QVERIFY(r().countPatients()); // the file as it stands now
        QVERIFY(r().patients()->moveLast());
        QCOMPARE(patient(), 3);
        QVERIFY(clinic::addPatient(m_other, m_today));
        // Going by the rows read earlier, patient 3 was the last and the deletion would go back to
        // patient 1. Patient 4 is in the file by now, so it is the next one. Three remain: 1, 2
        // and 4.
        QCOMPARE(r().deletePatient(m_today), std::optional(PatientRecords::PatientDeleted::Deleted));
        QCOMPARE(patient(), 4);
        QCOMPARE(r().visits()->value(u"id_person"_s).toLongLong(), 4);
        QCOMPARE(r().countPatients(), std::optional<qint64>(3));
    }

    void deletingTheLastPatientResetsTheRegister()
    {
        seed(1);
        // This unsaved name must vanish with the patient. Were it stored during the reset, or
        // still pending after it, the checks on isDirty() and on the empty name below would fail.
        r().patients()->setValue(u"names"_s, u"يذهب مع المريض"_s);
        // The date is three days on, 2026-12-24, which neither seeded visit has (21 and 22
        // December), so the one visit left must be a new one.
        QCOMPARE(r().deletePatient(m_today.addDays(3)), std::optional(PatientRecords::PatientDeleted::RegisterReset));
        QCOMPARE(count(u"SELECT count(*) FROM tab_person"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM Tab_Medicine_Per"_s), 0);
        QCOMPARE(m_other.scalar(u"SELECT date_visit FROM tab_visit"_s).toString(),
                 m_today.addDays(3).toString(Qt::ISODate));
        QVERIFY(!r().patients()->isDirty());
        // Numbering begins at 1 again, and the sources already show the new register without a
        // further call to open().
        QCOMPARE(patient(), 1);
        QCOMPARE(r().visits()->rowCount(), 1);
        QCOMPARE(r().examination()->rowCount(), 1);
        QCOMPARE(r().prescription()->rowCount(), 0);
        QVERIFY(m_other.scalar(u"SELECT names FROM tab_person"_s).toString().isEmpty());
    }

    void deletingAVisitOrReplacingTheLast()
    {
        seed(2);
        QCOMPARE(r().visits()->rowCount(), 2);
        // An unsaved edit on the visit being deleted must not block the deletion or turn up in the
        // visit that takes its place.
        r().visits()->setValue(u"4"_s, u"يذهب مع الزيارة"_s);
        QCOMPARE(r().deleteVisit(m_today), std::optional(PatientRecords::VisitDeleted::Deleted));
        // With two patients seeded, patient 1 has the visits 1 and 3; visit 2 belongs to the other
        // patient.
        QCOMPARE(visit(), 3);
        verifyDetailsFollowTheVisit();
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit WHERE id_person = 1"_s), 1);

        // The last visit is replaced by an empty one numbered 1, with a new key.
        QCOMPARE(r().deleteVisit(m_today.addDays(1)), std::optional(PatientRecords::VisitDeleted::Replaced));
        QCOMPARE(r().visits()->rowCount(), 1);
        // Keys 1 to 3 have been used. A larger one shows that the replacement is a new row, not
        // the old one emptied, so nothing tied to key 3 can be picked up by it.
        QVERIFY(visit() > 3);
        QCOMPARE(r().visits()->value(u"num_visit"_s).toInt(), 1);
        QCOMPARE(m_other.scalar(u"SELECT date_visit FROM tab_visit WHERE id_person = 1"_s).toString(),
                 m_today.addDays(1).toString(Qt::ISODate));
        QCOMPARE(r().examination()->value(u"id_m"_s).toLongLong(), visit());
        QCOMPARE(r().prescription()->rowCount(), 0);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit WHERE id_person = 2"_s), 1); // the other patient's stays

        QVERIFY(r().addVisit(m_today));
        QCOMPARE(r().visits()->rowCount(), 2);
        // Rows count from 0: the added visit is the second row and the current one, and its number
        // follows the 1 of the replacement.
        QCOMPARE(r().visits()->currentRow(), 1);
        QCOMPARE(r().visits()->value(u"num_visit"_s).toInt(), 2);
    }

    // A move whose visits cannot be read says so once, and shows no visit
    // of the patient before.
    void unreadableVisitsAreToldOnceAndShowNone()
    {
        seed(2);
        QSignalSpy failures(m_records.get(), &PatientRecords::loadFailed);
        // Renaming the table through the other connection makes the next read of the visits fail
        // while the patients stay readable.
        QVERIFY_EXEC(m_other, u"ALTER TABLE tab_visit RENAME TO tab_visit_away"_s);
        // The patient move itself succeeds; only the load it sets off fails, so the signal is the
        // only way to hear of it. Its first argument is the error, the second the step that
        // failed.
        QVERIFY(r().patients()->moveNext());
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(1).value<PatientRecords::LoadStep>(), PatientRecords::LoadStep::Reading);
        QVERIFY(failures.at(0).at(0).value<DbError>().message.contains(u"tab_visit"_s));
        QVERIFY(r().visits()->isEmpty());
        QVERIFY(r().examination()->isEmpty());
        QVERIFY(r().prescription()->isEmpty());

        // An operation says its own failure; nothing is told twice.
        DbError e;
        // Called directly, the load hands its error to the caller and leaves the signal alone, so
        // the count stays at 1.
        QVERIFY(!r().loadVisits(&e));
        QVERIFY(e);
        QCOMPARE(failures.count(), 1);
        QVERIFY_EXEC(m_other, u"ALTER TABLE tab_visit_away RENAME TO tab_visit"_s);
        QVERIFY(r().loadVisits());
        QCOMPARE(r().visits()->value(u"id_person"_s).toLongLong(), 2);
        verifyDetailsFollowTheVisit();
    }

    // A visit edit left behind that cannot be stored does not keep the last
    // patient's visits under the patient moved to.
    void aRefusedVisitEditDoesNotStayUnderTheNextPatient()
    {
        seed(2);
        QSignalSpy failures(m_records.get(), &PatientRecords::loadFailed);
        r().visits()->setValue(u"date_visit"_s, u"45/13/2026"_s);
        // Moves the source itself, not through movePatient(), which would have refused and stayed.
        // Here the patient has already changed, so the edit is dropped, reported once as a Storing
        // failure, and the visits of patient 2 are read.
        QVERIFY(r().patients()->moveNext());
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(1).value<PatientRecords::LoadStep>(), PatientRecords::LoadStep::Storing);
        QCOMPARE(patient(), 2);
        QCOMPARE(r().visits()->rowCount(), 1);
        QCOMPARE(r().visits()->value(u"id_person"_s).toLongLong(), 2);
        QVERIFY(!r().visits()->isDirty());
        verifyDetailsFollowTheVisit();
    }

    void placeholderMedicinesArePurgedOverAllVisits()
    {
        seed(2);
        // Visit 1 now has a medicine, a dot and a blank; visit 2 has a medicine and a dot. With
        // the medicine of visit 3 that makes six rows.
        QVERIFY_EXEC(m_db, u"INSERT INTO Tab_Medicine_Per (id_m, N_D) VALUES (1, '.'), (1, ' '), (2, '.')"_s);
        QVERIFY(r().loadPrescription());
        QCOMPARE(r().prescription()->rowCount(), 3);
        QVERIFY(r().prescription()->moveTo(2)); // the blank row
        // Two rows go, one of them under visit 2, which is not on show: the purge works on the
        // table, not on the rows displayed.
        QCOMPARE(r().purgePrescriptionPlaceholders(PatientRecords::Placeholders::Dots), std::optional(2));
        // The purge alone does not refresh the rows shown. The reread finds the current row again
        // by what it is, not by its position: the blank was row 2 and is now row 1.
        QVERIFY(r().rereadPrescription());
        QCOMPARE(r().prescription()->rowCount(), 2);
        QCOMPARE(r().prescription()->value(u"N_D"_s).toString(), u" "_s); // still on its row
        QCOMPARE(r().purgePrescriptionPlaceholders(PatientRecords::Placeholders::DotsAndBlanks), std::optional(1));
        QVERIFY(r().rereadPrescription());
        QCOMPARE(r().prescription()->rowCount(), 1);
        QVERIFY(r().prescription()->isAfterLast()); // its row went
        // Six rows less two dots and one blank leaves the three real medicines.
        QCOMPARE(count(u"SELECT count(*) FROM Tab_Medicine_Per"_s), 3);

        QVERIFY_EXEC(m_other, u"ALTER TABLE Tab_Medicine_Per RENAME TO away"_s);
        DbError e;
        QVERIFY(!r().purgePrescriptionPlaceholders(PatientRecords::Placeholders::Dots, &e));
        QVERIFY2(e.message.contains(u"Tab_Medicine_Per"_s), qPrintable(e.message));
    }
};

// Runs without a GUI, so no display is needed. The .moc file included below is required because
// the class with Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPatientRecords)
#include "tst_patientrecords.moc"
