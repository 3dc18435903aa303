#pragma once

#include "platform/report/reportlayout.h"
#include "platform/report/rowfeed.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::report {

class TextBlock;

// What a print needs besides its rows: the moment it is printed (so that
// "%d" and "%T" are fixed in tests) and the locale dates are written in.
struct PrintContext {
    QDateTime now;
    QLocale locale;
    QString dateFormat; // empty: the locale's short date
    QString timeFormat; // empty: the locale's long time, without the zone

    QString date() const;
    QString time() const;
};

// One thing on a page, where it is printed.
struct PageItem {
    enum class Kind { Text, Rule };

    Kind kind = Kind::Text;
    QString name; // the layout item's name, empty when it has none
    QString section; // the section it came from
    QString text;
    QRect rect; // twips, from the paper's top left corner
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int lineWidth = 0;

    // The layout the paginator measured the text with, and which of its
    // lines this item prints: the painter draws exactly those, so that a
    // page never wraps or breaks otherwise than it was paginated. Null on
    // an item made by hand, which the painter lays out itself.
    std::shared_ptr<const TextBlock> layout;
    int firstLine = 0;
    int lineCount = 0;

    // The printed lines, as they were broken.
    QStringList lines() const;
};

struct Page {
    int number = 0; // from 1
    QList<PageItem> items;

    // The texts of the page, in the order they were placed.
    QStringList texts() const;
    // Every item of that name on the page (a detail item repeats per row).
    QList<const PageItem *> itemsNamed(const QString &name) const;
    const PageItem *item(const QString &name) const;
};

struct Document {
    QString title;
    QSize pageSize; // twips
    QList<Page> pages;
    QString error; // empty unless the rows could not be read

    int pageCount() const { return int(pages.size()); }
    bool ok() const { return error.isEmpty(); }
};

Document paginate(const ReportLayout &layout, RowFeed &feed, const PrintContext &context);
Document paginate(const ReportLayout &layout, const RowSet &rows, const PrintContext &context);
// Opens the source, reads it and releases it before returning.
Document paginate(const ReportLayout &layout, const FeedFactory &source, const PrintContext &context);

} // namespace platform::report
