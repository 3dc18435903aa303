/*
 * Turns dates and times into text and back. One short date format, held in a function-local
 * static, drives both directions: display writes in it, and parsing takes from it whether the day
 * or the month comes first. Typed text is first freed of direction marks and given Latin digits,
 * then matched against a pattern, then checked by QDate or QTime. Input that does not parse gives
 * an empty optional, and an invalid date or time gives an empty string.
 */
#include "platform/db/dates.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace platform::dates {

namespace {

// Hands out a reference, so setShortDateFormat() can overwrite the value that the lambda works out
// once, on first use.
QString &formatStore()
{
    static QString format = [] {
        QString f = withoutDirectionMarks(QLocale::system().dateFormat(QLocale::ShortFormat));
        // Dates are typed back in the form they are shown, so the form must
        // be all digits; a locale that names months gets day/month/year.
        static const QRegularExpression numeric(uR"(^[dMy]+[/\-.][dMy]+[/\-.][dMy]+$)"_s);
        // d/M/yy passes this test and becomes d/M/yyyy below; dd MMM yyyy fails it and gives way
        // to dd/MM/yyyy.
        if (f.contains(u"MMM"_s) || !numeric.match(f).hasMatch())
            return u"dd/MM/yyyy"_s;
        // Always show four-digit years: a two-digit one is read back as 19xx/20xx.
        if (!f.contains(u"yyyy"_s))
            f.replace(u"yy"_s, u"yyyy"_s);
        return f;
    }();
    return format;
}

// Compares where d and M first stand: dd/MM/yyyy gives 0 < 3, day first; M/d/yyyy gives 2 > 0,
// month first. A format lacking either letter counts as day first.
bool dayBeforeMonth()
{
    const QString f = shortDateFormat();
    const qsizetype d = f.indexOf(u'd');
    const qsizetype m = f.indexOf(u'M');
    return d < 0 || m < 0 || d < m;
}

// 29 becomes 2029 and 30 becomes 1930; a year typed with more than two digits stays as it is.
int expandYear(int year, qsizetype digits)
{
    if (digits <= 2)
        return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

} // namespace

QString storageText(QDate date)
{
    return date.isValid() ? date.toString(kStoredDate) : QString();
}

QString storageText(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(kStoredDateTime) : QString();
}

QString storageText(QTime time)
{
    return time.isValid() ? time.toString(u"HH:mm:ss"_s) : QString();
}

QString shortDateFormat()
{
    return formatStore();
}

void setShortDateFormat(const QString &format)
{
    formatStore() = withoutDirectionMarks(format);
}

QString shortDateText(QDate date)
{
    return date.isValid() ? date.toString(shortDateFormat()) : QString();
}

QString longTimeText(QTime time)
{
    return time.isValid() ? time.toString(u"HH:mm:ss"_s) : QString();
}

QString withoutDirectionMarks(QString text)
{
    static const QRegularExpression marks(u"[\u200E\u200F\u061C\u202A-\u202E\u2066-\u2069]"_s);
    text.remove(marks);
    return text;
}

QString withLatinDigits(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return text;
}

std::optional<QDate> parseDate(const QString &input)
{
    // Digits must be converted before the match, because \d in QRegularExpression matches only 0-9
    // by default.
    QString text = withLatinDigits(withoutDirectionMarks(input)).trimmed();
    // A time after the date ("1994-11-16T00:00:00.000", "16/11/1994 10:00") is allowed.
    static const QRegularExpression shape(
        uR"(^(\d{1,4})\s*[/\-.\x{060C}]\s*(\d{1,2})\s*[/\-.\x{060C}]\s*(\d{1,4})(?:[ T].*)?$)"_s);
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString a = m.captured(1), b = m.captured(2), c = m.captured(3);
    int year = 0, month = 0, day = 0;
    // The length of the first number decides the order, so 1994-11-16 reads the same whatever the
    // short format is.
    if (a.size() >= 3) { // year first
        if (c.size() > 2)
            return std::nullopt;
        year = a.toInt();
        month = b.toInt();
        day = c.toInt();
    } else {
        if (c.size() == 3)
            return std::nullopt;
        year = expandYear(c.toInt(), c.size());
        if (dayBeforeMonth()) {
            day = a.toInt();
            month = b.toInt();
        } else {
            month = a.toInt();
            day = b.toInt();
        }
    }
    // The pattern lets 31/02/2024 through; it is QDate that finds there is no such day.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool isDate(const QString &text)
{
    return parseDate(text).has_value();
}

std::optional<QTime> parseTime(const QString &input)
{
    const QString text = withLatinDigits(withoutDirectionMarks(input)).trimmed();
    static const QRegularExpression shape(uR"(^(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\.\d+)?\s*([AaPp][Mm]|ص|م)?$)"_s);
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const QString half = m.captured(4).toLower();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        const bool pm = half == u"pm"_s || half == u"م"_s;
        // The remainder turns 12 into 0 before the half day is added: 12 am gives 0, 12 pm gives
        // 12 and 1 pm gives 13.
        hour = (hour % 12) + (pm ? 12 : 0);
    }
    // Seconds left out are an empty capture, which toInt() reads as 0. A fraction of a second is
    // matched but dropped.
    const QTime t(hour, m.captured(2).toInt(), m.captured(3).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDateTime> parseDateTime(const QString &input)
{
    const QString text = withLatinDigits(withoutDirectionMarks(input)).trimmed();
    const auto date = parseDate(text);
    if (!date)
        return std::nullopt;
    // parseDate() ignores whatever follows the space or T; here that rest must be a time, or the
    // whole input is refused. A date alone gets midnight.
    const qsizetype split = text.indexOf(QRegularExpression(u"[ T]"_s));
    QTime time(0, 0);
    if (split > 0) {
        const auto t = parseTime(text.mid(split + 1));
        if (!t)
            return std::nullopt;
        time = *t;
    }
    return QDateTime(*date, time);
}

std::optional<QDate> fromStored(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // Ten characters are the length of yyyy-MM-dd, so a stored date with a time after it gives its
    // date. Text in another form goes on to parseDate().
    QDate d = QDate::fromString(text.left(10), kStoredDate);
    if (d.isValid())
        return d;
    return parseDate(text);
}

} // namespace platform::dates
