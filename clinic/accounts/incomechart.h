#pragma once

#include "clinic/store/accounts.h"

#include <QWidget>

class QBarSet;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QValueAxis;

namespace clinic {

// Income and payments per month of the chosen period as bars, the first
// month on the right as the window reads.
class IncomeChart : public QWidget {
    Q_OBJECT
public:
    explicit IncomeChart(QWidget *parent = nullptr);

    void setFigures(const QList<accounts::MonthFigures> &months);
    void clear();

    // What is drawn, in reading order (the first month, on the right, first).
    QStringList categories() const;
    QList<double> incomeBars() const;
    QList<double> paymentBars() const;
    // The printf form of the value axis' labels.
    QString valueLabelFormat() const;

private:
    QChart *m_chart;
    QChartView *m_view;
    QBarSet *m_income;
    QBarSet *m_payments;
    QBarCategoryAxis *m_months;
    QValueAxis *m_values;
};

} // namespace clinic
