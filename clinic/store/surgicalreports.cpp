/*
 * Reads and changes the surgical reports of one patient and names the columns and choices their
 * window works with. Each function that writes opens a transaction and commits as its last step;
 * ensureAnyReport() and deleteReport() call addReport() inside theirs, so the new row lasts only
 * if the outer commit succeeds too. A nullopt answer means that the database work failed.
 */
#include "clinic/store/surgicalreports.h"

#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/dates.h"

using namespace Qt::StringLiterals;

namespace clinic::surgery {

const QStringList &reportFieldColumns()
{
    // The position is the contract: box i of the window is bound to column i, so the date must
    // stay at 2, the number at 7 and the patient at 8.
    static const QStringList columns{
        u"التشخيص_البدائي"_s, u"التشخيص_النهائي"_s, kDateColumn, u"نوع_العمل_الجراحي"_s, u"وصف_العملية"_s,
        u"اختلاطات"_s,        u"ملاحظات_الطبيب"_s,  u"id"_s,     u"id_Person"_s,
    };
    return columns;
}

const QStringList &outcomeChoices()
{
    static const QStringList choices{u"شفاء"_s, u"تحسن"_s, u"عدم تحسن"_s, u"انتكاس"_s, u"وفاة"_s};
    return choices;
}

void bindPatientReports(platform::RecordSource &source, qint64 patient)
{
    source.setTable(kReportTable, u"\"id_Person\" = ?"_s, {patient});
}

void bindHospitals(platform::RecordSource &source)
{
    source.setTable(kHospitalTable);
}

std::optional<bool> ensureAnyReport(platform::Database &db, qint64 patient, QDate today, platform::DbError *error)
{
    platform::Transaction tx(db);
    const QVariant any = db.scalar(u"SELECT count(*) FROM \"Tab_Report\""_s, {}, error);
    if (!any.isValid())
        return std::nullopt;
    // False is a success with nothing added. The count covers the whole table, so a patient
    // without reports gets none here when other patients have some.
    if (any.toLongLong() > 0)
        return false;
    if (!addReport(db, patient, today, error) || !tx.commit(error))
        return std::nullopt;
    return true;
}

std::optional<qint64> addReport(platform::Database &db, qint64 patient, QDate today, platform::DbError *error)
{
    platform::Transaction tx(db);
    if (!db.exec(u"INSERT INTO \"Tab_Report\" (\"id_Person\", \"تاريخ_العملية\") VALUES (?, ?)"_s,
                 {patient, platform::dates::storageText(today)}, error))
        return std::nullopt;
    // The number is given by the store when the row arrives.
    const QVariant id
        = db.scalar(u"SELECT \"id\" FROM \"Tab_Report\" WHERE \"_rid\" = ?"_s, {db.lastInsertId()}, error);
    if (!id.isValid() || !tx.commit(error))
        return std::nullopt;
    return id.toLongLong();
}

std::optional<int> reportCount(platform::Database &db, qint64 patient, platform::DbError *error)
{
    const QVariant n = db.scalar(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = ?"_s, {patient}, error);
    if (!n.isValid())
        return std::nullopt;
    return n.toInt();
}

std::optional<Deleted> deleteReport(platform::Database &db, qint64 patient, qint64 report, QDate today,
                                    platform::DbError *error)
{
    platform::Transaction tx(db);
    const auto count = reportCount(db, patient, error);
    if (!count)
        return std::nullopt;
    Deleted result;
    // The blank report is added before the old one goes: with one report the count runs 1, 2, 1
    // and never reaches 0. With three it runs 3, 2 and no replacement is made.
    if (*count <= 1) {
        result.replacement = addReport(db, patient, today, error);
        if (!result.replacement)
            return std::nullopt;
    }
    if (!db.exec(u"DELETE FROM \"Tab_Report\" WHERE \"id\" = ? AND \"id_Person\" = ?"_s, {report, patient}, error)
        || !tx.commit(error))
        return std::nullopt;
    return result;
}

QString printedReportStatement()
{
    return u"SELECT \"id\", \"id_Person\", \"اختلاطات\", \"اسم_المشفى\", \"التشخيص_البدائي\", \"التشخيص_النهائي\", "
           "\"تاريخ_العملية\", \"ملاحظات_الطبيب\", \"نتيجة_العملية\", \"نوع_العمل_الجراحي\", \"وصف_العملية\" "
           "FROM \"Tab_Report\" WHERE \"id\" = ?"_s;
}

bool isDateKey(QChar c)
{
    // Just the ten ASCII digits count, so ٣ is refused; each character is judged alone, so 99/99
    // passes.
    return (c >= u'0' && c <= u'9') || c == u'/';
}

} // namespace clinic::surgery
