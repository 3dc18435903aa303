#pragma once

#include "platform/db/dberror.h"
#include "platform/db/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace platform {
class Database;
}

// The clinic's ledger: patients' account entries (Tab_Calc), the clinic's
// own payments (tab_calc_visit), their totals and the period statistics.
// Amounts are whole ten-thousandths (see platform/db/money.h).
namespace clinic::accounts {

// What the last search of the ledger was, kept for the whole run of the
// program by its application object: it decides how "..." recomputes.
struct AccountSearch {
    enum Mode : quint8 {
        NoSearch = 0, // none since the program started
        NameSearch = 1, // entries whose name begins with a text
        EntriesPeriod = 2, // entries between DateS and DateE
        PaymentsPeriod = 3, // payments between DateS and DateE
    };
    quint8 NumberFind = NoSearch;
    // Bounds of the last period search (modes 2 and 3), both inclusive.
    QDate DateS;
    QDate DateE;
};

// Which account entries a grid or a total covers.
struct EntryFilter {
    enum class Kind { All, NameEquals, NamePrefix, Between };
    Kind kind = Kind::All;
    QString name; // NameEquals: the whole name; NamePrefix: the beginning, literal
    QDate from;
    QDate to;

    static EntryFilter all() { return {}; }
    static EntryFilter nameEquals(const QString &name) { return {Kind::NameEquals, name, {}, {}}; }
    static EntryFilter namePrefix(const QString &prefix) { return {Kind::NamePrefix, prefix, {}, {}}; }
    static EntryFilter between(QDate from, QDate to) { return {Kind::Between, {}, from, to}; }

    // A condition on Tab_Calc's columns with its bound values; empty for all.
    QString condition() const;
    QVariantList params() const;
    // The grid's order: by name for a name search, else as stored.
    QString orderBy() const;
    bool operator==(const EntryFilter &) const = default;
};

// Which payments a grid or a total covers.
struct PaymentFilter {
    enum class Kind { All, Between };
    Kind kind = Kind::All;
    QDate from;
    QDate to;

    static PaymentFilter all() { return {}; }
    static PaymentFilter between(QDate from, QDate to) { return {Kind::Between, from, to}; }

    QString condition() const;
    QVariantList params() const;
    bool operator==(const PaymentFilter &) const = default;
};

// A sum over no rows is empty; in arithmetic it counts as 0. Sums are
// exact whatever the stored amounts: they are wider than one amount.
using Total = platform::money::Total;
using Sum = std::optional<Total>;

struct EntryTotals {
    Sum received; // Σ Mk
    Sum owed; // Σ bake
    Total total() const { return received.value_or(0) + owed.value_or(0); }
};

struct IncomeStatistics {
    Sum received; // Σ Mk of the period's entries
    Sum owed; // Σ bake of the period's entries
    Sum payments; // Σ almd of the period's payments
    Total income() const { return received.value_or(0) + owed.value_or(0); }
    Total net() const { return income() - payments.value_or(0); }
};

std::optional<EntryTotals> entryTotals(platform::Database &db, const EntryFilter &filter,
                                       platform::DbError *error = nullptr);
// nullopt on failure; an engaged empty Sum when no payment qualifies.
std::optional<Sum> paymentsTotal(platform::Database &db, const PaymentFilter &filter,
                                 platform::DbError *error = nullptr);
std::optional<IncomeStatistics> incomeStatistics(platform::Database &db, QDate from, QDate to,
                                                 platform::DbError *error = nullptr);

// Income (received + owed) and payments of one month of a period.
struct MonthFigures {
    int year = 0;
    int month = 0;
    Total income = 0;
    Total payments = 0;
    bool operator==(const MonthFigures &) const = default;
};
// Every month from the one of `from` to the one of `to`, months without
// rows included with zeros; only dates inside the period count.
std::optional<QList<MonthFigures>> monthlyFigures(platform::Database &db, QDate from, QDate to,
                                                  platform::DbError *error = nullptr);

// How "..." on the accounts tab recomputes under the current search mode.
struct EntriesRecompute {
    bool reloadNames = false; // the names list is read again (unsorted)
    bool requeryGrid = false; // the grid is read again with gridFilter
    EntryFilter gridFilter;
    EntryFilter totalsFilter;
    bool operator==(const EntriesRecompute &) const = default;
};
// currentName: the name in the grid's current row (mode 1 sums that patient).
EntriesRecompute entriesRecompute(const AccountSearch &search, const QString &currentName);

// How "..." on the payments tab recomputes under the current search mode.
struct PaymentsRecompute {
    bool requeryGrid = false;
    PaymentFilter gridFilter;
    PaymentFilter totalFilter;
    bool operator==(const PaymentsRecompute &) const = default;
};
PaymentsRecompute paymentsRecompute(const AccountSearch &search);

// The beginning of a name typed into the name search: its leading blanks
// dropped, trailing ones kept (they are part of what the name begins with).
QString namePrefixOf(const QString &typed);

// A LIKE pattern that matches texts beginning with `prefix` literally (with
// ESCAPE '\'): the user's %, _ and \ are plain characters.
QString likePrefixPattern(const QString &prefix);

// The first failing check of a period typed into two date boxes.
enum class PeriodCheck { Ok, StartEmpty, EndEmpty, StartNotDate, EndNotDate, EndBeforeStart };
struct Period {
    PeriodCheck check = PeriodCheck::Ok;
    QDate from;
    QDate to;
};
// Checks in this order: start empty, end empty, start not a date, end not a
// date, end earlier than start (as dates).
Period checkPeriod(const QString &startText, const QString &endText);

// The tables of the two statement lists.
inline const QString kEntryStatements = QStringLiteral("Tab_Bean_Calc");
inline const QString kPaymentStatements = QStringLiteral("Tab_Bean_Calc1");

} // namespace clinic::accounts
