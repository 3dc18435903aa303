#pragma once

#include "platform/db/history.h"
#include "platform/db/schema.h"

#include <QString>

namespace dental {

// Names of Pelmora.mdb's tables and columns, as the program has always
// called them.
namespace names {
inline const QString kDatabaseFile = QStringLiteral("Pelmora.mdb");
inline const QString kNames = QStringLiteral("قاعدة الاسماء");
inline const QString kPatientName = QStringLiteral("إسم المريض");
inline const QString kPersonal = QStringLiteral("جدول1");
inline const QString kSex = QStringLiteral("الجنس");
inline const QString kAge = QStringLiteral("العمر");
inline const QString kResidence = QStringLiteral("مكان السكن");
inline const QString kPhone = QStringLiteral("رقم الهاتف");
inline const QString kMaritalStatus = QStringLiteral("الحالة الاجتماعية");
inline const QString kPrevious = QStringLiteral("جدول2");
inline const QString kPreviousIllnesses = QStringLiteral("أمراض سابقة");
inline const QString kRecent = QStringLiteral("جدول3");
inline const QString kRecentIllnesses = QStringLiteral("أمراض حديثة");
} // namespace names

// The four tables, not linked by any key; every value is text.
const platform::SchemaDef &pelmoraSchema();
// Every value of the four tables, recorded by the change history.
const QList<platform::TrackedTable> &historyTables();
// The definition of one of them (for checking a single table).
platform::SchemaDef tableSchema(const QString &table);

} // namespace dental
