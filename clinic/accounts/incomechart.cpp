#include "clinic/accounts/incomechart.h"

#include "platform/db/money.h"

#include <QBarCategoryAxis>
#include <algorithm>
#include <cmath>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLocale>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

namespace {

// A chart axis is drawn in doubles; the figures themselves stay exact.
// Up to this many months are named under their bars.
constexpr int kNamedMonths = 6;

double forDrawing(accounts::Total units)
{
    return double(units) / double(platform::money::kUnitsPerWhole);
}

} // namespace

IncomeChart::IncomeChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ChartIncome"_s);
    m_chart = new QChart;
    m_chart->setLocalizeNumbers(false);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_income = new QBarSet(u"الدخل"_s);
    m_income->setColor(QColor(0x2e, 0x7d, 0x32));
    m_payments = new QBarSet(u"المدفوعات"_s);
    m_payments->setColor(QColor(0x8b, 0x00, 0x00));
    auto *series = new QBarSeries;
    series->append(m_income);
    series->append(m_payments);
    m_chart->addSeries(series);
    m_months = new QBarCategoryAxis;
    m_chart->addAxis(m_months, Qt::AlignBottom);
    series->attachAxis(m_months);
    m_values = new QValueAxis;
    m_values->setLabelFormat(u"%.0f"_s);
    m_chart->addAxis(m_values, Qt::AlignRight);
    series->attachAxis(m_values);

    m_view = new QChartView(m_chart, this);
    // Drawn left to right with the months in reverse, so that the first
    // month stands on the right, as Arabic reads.
    m_view->setLayoutDirection(Qt::LeftToRight);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    clear();
}

void IncomeChart::setFigures(const QList<accounts::MonthFigures> &months)
{
    const QLocale arabic(QLocale::Arabic, QLocale::Syria);
    const bool severalYears = !months.isEmpty() && months.first().year != months.last().year;
    QStringList names;
    QList<qreal> income;
    QList<qreal> payments;
    double low = 0;
    double high = 0;
    // Names while they fit under their bars; beyond that the month's number
    // (with the year's when the period spans several), which never needs
    // to be cut short.
    const bool byNumber = months.size() > kNamedMonths;
    for (const accounts::MonthFigures &m : months) {
        QString name = byNumber ? QString::number(m.month) : arabic.standaloneMonthName(m.month);
        if (severalYears)
            name += (byNumber ? u"/"_s : u" "_s) + QString::number(m.year);
        names.prepend(name);
        income.prepend(forDrawing(m.income));
        payments.prepend(forDrawing(m.payments));
        low = std::min({low, income.first(), payments.first()});
        high = std::max({high, income.first(), payments.first()});
    }
    m_income->remove(0, m_income->count());
    m_payments->remove(0, m_payments->count());
    m_months->clear();
    m_months->append(names);
    // Long names and dated numbers stand at an angle to stay whole.
    m_months->setLabelsAngle(byNumber ? (severalYears ? -90 : 0) : (names.size() > 4 ? -60 : 0));
    m_income->append(income);
    m_payments->append(payments);
    m_values->setRange(low, high > low ? high : low + 1);
    m_values->applyNiceNumbers();
    // As many decimals as the step between two ticks needs: 0, 0.5, 1 and
    // not 0, 1, 1.
    const double step = (m_values->max() - m_values->min()) / std::max(1, m_values->tickCount() - 1);
    const int decimals = step >= 1 || step <= 0 ? 0 : std::min(4, int(std::ceil(-std::log10(step) - 1e-9)));
    m_values->setLabelFormat(u"%."_s + QString::number(decimals) + u"f"_s);
}

QString IncomeChart::valueLabelFormat() const
{
    return m_values->labelFormat();
}

void IncomeChart::clear()
{
    setFigures({});
}

QStringList IncomeChart::categories() const
{
    QStringList names = m_months->categories();
    std::reverse(names.begin(), names.end());
    return names;
}

QList<double> IncomeChart::incomeBars() const
{
    QList<double> v;
    for (int i = m_income->count() - 1; i >= 0; --i)
        v << m_income->at(i);
    return v;
}

QList<double> IncomeChart::paymentBars() const
{
    QList<double> v;
    for (int i = m_payments->count() - 1; i >= 0; --i)
        v << m_payments->at(i);
    return v;
}

} // namespace clinic
