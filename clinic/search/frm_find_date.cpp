/*
 * Lists the visits of a period in a modal grid and, once one is chosen, moves the main window's
 * patients and visits to it. The caller runs load() first and then MsFlG(), because the columns
 * and the first row that MsFlG() sets up exist only after the query has been read. The grid shows
 * Data1 through a proxy that changes texts but keeps rows in place, so chooseVisit() can use the
 * grid's row number directly in Data1.
 */
#include "clinic/search/frm_find_date.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/store/patientsearch.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/dates.h"
#include "platform/forms/services.h"
#include "platform/forms/twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;
using platform::DbError;

namespace clinic {

namespace {

const QString kDateColumn = u"التاريخ"_s;

// The visit date in the user's short form; the query hands it over stored.
class VisitDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The date column is recognised by its header text, so its place in the query does not matter.
    // A value that fromStored() cannot read is shown as it is stored, and roles other than display
    // pass through unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant v = QIdentityProxyModel::data(index, role);
        if (role == Qt::DisplayRole
            && headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString() == kDateColumn) {
            if (const auto d = platform::dates::fromStored(v))
                return platform::dates::shortDateText(*d);
        }
        return v;
    }
};

} // namespace

Frm_Find_Date::Frm_Find_Date(platform::Services &services, platform::Database &db, const MainWindowRecords &main,
                             QWidget *parent)
    : QDialog(parent), m_services(services), m_main(main)
{
    setObjectName(u"Frm_Find_Date"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Data1 = new platform::RecordSource(this);
    Data1->setObjectName(u"Data1"_s);
    Data1->setDatabase(&db);

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"MSFlexGrid1"_s);
    auto *proxy = new VisitDates(this);
    proxy->setSourceModel(Data1->model());
    m_grid->setModel(proxy);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setWordWrap(false);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { chooseVisit(); });

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OKButton"_s);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"CancelButton"_s);
    connect(ok, &QPushButton::clicked, this, &Frm_Find_Date::chooseVisit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_grid, 1);
    column->addLayout(buttons);
    // A twip is 1/1440 inch, so at 96 dpi this is about 547 by 347 pixels. The size is then fixed.
    resize(platform::twips::toPixelsX(8200, this), platform::twips::toPixelsY(5200, this));
    setFixedSize(size());
}

// Zero is a good read of a period without visits, while nullopt is a failed read; the caller
// answers the two differently.
std::optional<int> Frm_Find_Date::load(QDate start, QDate end, DbError *error)
{
    Data1->setQuery(patientsearch::periodVisitsSql(), patientsearch::periodVisitsParams(start, end));
    if (!Data1->requery(error))
        return std::nullopt;
    return Data1->rowCount();
}

// Finds the columns by name and skips one the query did not return. A width of 0 hides a column
// but leaves it in the model, where chooseVisit() still reads id and idkey.
void Frm_Find_Date::MsFlG()
{
    static const std::pair<const char16_t *, int> widths[] = {
        {u"id", 0}, {u"الاسم", 2150}, {u"التاريخ", 1000}, {u"الشكاية", 4200}, {u"idkey", 0},
    };
    const QStringList columns = Data1->columns();
    for (const auto &[name, twips] : widths) {
        const int c = int(columns.indexOf(QString::fromUtf16(name)));
        if (c < 0)
            continue;
        m_grid->setColumnHidden(c, twips == 0);
        if (twips == 0)
            continue;
        // The three visible widths add up to 7350 of the window's 8200 twips, unless the font
        // makes the date column wider.
        int width = platform::twips::toPixelsX(twips, m_grid);
        // A date is never cut short, whatever the font.
        if (columns.at(c) == kDateColumn)
            width = std::max(
                width,
                m_grid->fontMetrics().horizontalAdvance(platform::dates::shortDateText(QDate(2000, 12, 28)) + u"  "_s)
                    + 2 * m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4);
        m_grid->setColumnWidth(c, width);
    }
    m_grid->horizontalHeader()->setStretchLastSection(false);
    if (!Data1->isEmpty())
        m_grid->setCurrentIndex(m_grid->model()->index(0, int(columns.indexOf(u"الاسم"_s))));
}

// With no current row the first one is taken. In an empty list that row 0 is already past the end,
// so nothing happens and the window stays.
void Frm_Find_Date::chooseVisit()
{
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    if (row < 0 || row >= Data1->rowCount())
        return;
    const QVariant id = Data1->storedValue(row, u"id"_s);
    const QVariant key = Data1->storedValue(row, u"idkey"_s);
    // Moving the patient re-reads the patient's visits; then the visit is found among them.
    DbError e;
    // The return value does not tell a missing row from a failed read, so e decides: a row that is
    // gone still closes the window, a read error keeps it open.
    if (m_main.DatPerson->findFirst(u"id"_s, id, &e))
        std::ignore = m_main.DatVisit->findFirst(u"idkey"_s, key, &e); // not found: deleted meanwhile
    if (e) {
        // The list stays, so that the user can choose again.
        showReadError(m_services, e, this);
        return;
    }
    accept();
}

} // namespace clinic
