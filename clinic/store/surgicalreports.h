#pragma once

#include "platform/db/dberror.h"

#include <QDate>
#include <QStringList>

#include <optional>

namespace platform {
class Database;
class RecordSource;
} // namespace platform

// The surgical reports of a patient (Tab_Report) and the hospitals they
// name (Tab_اسم_المشفى).
namespace clinic::surgery {

inline const QString kReportTable = QStringLiteral("Tab_Report");
inline const QString kHospitalTable = QStringLiteral("Tab_اسم_المشفى");
inline const QString kDateColumn = QStringLiteral("تاريخ_العملية");

// The columns of a report, in the order of the text boxes TXt(0) to TXt(8).
const QStringList &reportFieldColumns();
inline const QString kHospitalColumn = QStringLiteral("اسم_المشفى");
inline const QString kOutcomeColumn = QStringLiteral("نتيجة_العملية");
// The outcome choices offered, in order.
const QStringList &outcomeChoices();

// Where Data2 reads: the patient's reports in the order they were made.
void bindPatientReports(platform::RecordSource &source, qint64 patient);
void bindHospitals(platform::RecordSource &source);

// The very first use of the window: when the table holds no report at all,
// one for the patient dated today. True when a row was added.
std::optional<bool> ensureAnyReport(platform::Database &db, qint64 patient, QDate today,
                                    platform::DbError *error = nullptr);
// A new report of the patient dated today; its number.
std::optional<qint64> addReport(platform::Database &db, qint64 patient, QDate today,
                                platform::DbError *error = nullptr);
std::optional<int> reportCount(platform::Database &db, qint64 patient, platform::DbError *error = nullptr);

// Deletes a report. The patient's only report is replaced by a blank one
// dated today, in the same transaction, so a patient never has none.
// Answers the number of the report to show: the replacement, or nothing
// when the patient has other reports (the window moves itself).
struct Deleted {
    std::optional<qint64> replacement;
};
std::optional<Deleted> deleteReport(platform::Database &db, qint64 patient, qint64 report, QDate today,
                                    platform::DbError *error = nullptr);

// The statement reading the one report DataReport1 prints (parameter: its number).
QString printedReportStatement();

// What TXt(2) lets through as typed: digits and "/".
bool isDateKey(QChar c);

} // namespace clinic::surgery
