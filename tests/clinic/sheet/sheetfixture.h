#pragma once

#include "clinic/records/databaselocation.h"
#include "clinic/records/sheet/examsheet.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"

#include <QTest>

#include <memory>

// The four record sources of the main window on a fresh clinic database,
// moved the way the main window moves them, with the sheet on top.
struct SheetFixture {
    platform::testing::TestServices t;
    platform::Database db;
    platform::RecordSource person;
    platform::RecordSource visit;
    platform::RecordSource visit1;
    platform::RecordSource medicine;
    std::unique_ptr<clinic::ExamSheet> sheet;

    bool open()
    {
        using namespace Qt::StringLiterals;
        if (!clinic::openClinicDatabase(db, clinic::databaseLocation(t.services())))
            return false;
        if (!clinic::SeedRegister(db, t.clock.today()))
            return false;
        for (auto *src : {&person, &visit, &visit1, &medicine})
            src->setDatabase(&db);
        person.setTable(u"tab_person"_s, {}, {}, u"\"id\""_s);
        QObject::connect(&person, &platform::RecordSource::currentRowChanged, &visit, [this] { loadVisits(); });
        QObject::connect(&visit, &platform::RecordSource::currentRowChanged, &visit1, [this] { loadVisit(); });
        return person.requery();
    }
    void makeSheet()
    {
        sheet = std::make_unique<clinic::ExamSheet>(t.services(), db, &person, &visit, &visit1, &medicine);
        sheet->resize(1366, 430);
        sheet->loadPrescription();
    }
    void loadVisits()
    {
        using namespace Qt::StringLiterals;
        visit.setTable(u"tab_visit"_s, u"\"id_person\" = ?"_s, {person.value(u"id"_s)}, u"\"idkey\""_s);
        QVERIFY(visit.requery());
    }
    void loadVisit()
    {
        using namespace Qt::StringLiterals;
        if (visit.isAdding())
            return;
        visit1.setTable(u"tab_visit1"_s, u"\"id_m\" = ?"_s, {visit.value(u"idkey"_s)});
        QVERIFY(visit1.requery());
        if (sheet)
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
        loadVisits();
        return visit.rowCount() == 2;
    }
    QString stored(const QString &table, const QString &column, const QString &where)
    {
        using namespace Qt::StringLiterals;
        return db
            .scalar(u"SELECT "_s + platform::quoted(column) + u" FROM "_s + platform::quoted(table) + u" WHERE "_s
                    + where)
            .toString();
    }
};
