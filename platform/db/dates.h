#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

// One place for dates in the whole suite: how they are stored, shown and
// told apart from text that is no date.
namespace platform::dates {

// Stored forms: they sort and compare as text in date order.
inline const QString kStoredDate = QStringLiteral("yyyy-MM-dd");
inline const QString kStoredDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
inline const QString kStoredTime = QStringLiteral("HH:mm:ss");
QString storageText(QDate date); // "yyyy-MM-dd"
QString storageText(const QDateTime &dt); // "yyyy-MM-dd HH:mm:ss"
QString storageText(QTime time); // "HH:mm:ss"

// The system's short date form without direction marks (a test fixes it).
QString shortDateFormat();
void setShortDateFormat(const QString &format);
QString shortDateText(QDate date);
QString longTimeText(QTime time);

// Removes the invisible direction marks that some locales put into dates.
QString withoutDirectionMarks(QString text);
// Arabic-Indic and Eastern Arabic-Indic digits become 0-9.
QString withLatinDigits(QString text);

// What the windows call "is a date": day/month/year in the order of the
// short form, or year/month/day, with /, - or . between, Arabic-Indic digits
// allowed, an optional time after the date. Two-digit years below 30 are
// 20xx, others 19xx.
std::optional<QDate> parseDate(const QString &text);
bool isDate(const QString &text);
std::optional<QTime> parseTime(const QString &text);
std::optional<QDateTime> parseDateTime(const QString &text);

// A stored value (text in the stored form, or a QDate/QDateTime) as a date.
std::optional<QDate> fromStored(const QVariant &value);

} // namespace platform::dates
