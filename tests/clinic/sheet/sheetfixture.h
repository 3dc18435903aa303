/*
 * Sets up a seeded clinic database, the linked record sources over it and, on request, the
 * examination sheet that edits them. open() has to succeed before makeSheet() or addSecondVisit(),
 * as both work on the opened database. Tests then compare what the sheet and the sources hold with
 * what stored() reads straight from a table.
 */
#pragma once

#include "clinic/records/databaselocation.h"
#include "clinic/records/sheet/examsheet.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/patientrecords.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"

#include <QTest>

#include <memory>

// The main window's linked records on a fresh clinic database, with the
// sheet on top.
struct SheetFixture {
    // Declaration order matters: records is built on db, the references are taken from records,
    // and sheet is destroyed first, while the things it was given still exist.
    platform::testing::TestServices t;
    platform::Database db;
    clinic::PatientRecords records{db};
    platform::RecordSource &person = *records.patients();
    platform::RecordSource &visit = *records.visits();
    platform::RecordSource &visit1 = *records.examination();
    platform::RecordSource &medicine = *records.prescription();
    std::unique_ptr<clinic::ExamSheet> sheet;

    bool open()
    {
        using namespace Qt::StringLiterals;
        if (!clinic::openClinicDatabase(db, clinic::databaseLocation(t.services())))
            return false;
        if (!clinic::SeedRegister(db, t.clock.today()))
            return false;
        return records.open();
    }
    void makeSheet()
    {
        sheet = std::make_unique<clinic::ExamSheet>(t.services(), db, records);
        sheet->resize(1366, 430);
        sheet->loadPrescription();
    }
    // A second visit (key 2) of patient 1 with its examination row.
    bool addSecondVisit()
    {
        using namespace Qt::StringLiterals;
        if (!db.exec(
                u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit) VALUES (2, 1, 2, '2026-03-15')"_s))
            return false;
        if (!db.exec(u"INSERT INTO tab_visit1 (id_m) VALUES (2)"_s))
            return false;
        return records.loadVisits() && visit.rowCount() == 2;
    }
    // table and column are quoted, since columns such as 35 have plain numbers for names; where
    // goes in as SQL text.
    QString stored(const QString &table, const QString &column, const QString &where)
    {
        using namespace Qt::StringLiterals;
        return db
            .scalar(u"SELECT "_s + platform::quoted(column) + u" FROM "_s + platform::quoted(table) + u" WHERE "_s
                    + where)
            .toString();
    }
};
