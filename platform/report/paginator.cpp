/*
 * Lays a report out into pages of positioned items, measured in twips. The three forms of
 * paginate() lead to Paginator::run(), which reads the feed row by row, turns sections into bands
 * with build() and hands the body bands to place(). That puts a band on the page, opens a new page
 * or cuts the band with split(). Page numbers are filled in last, when the page count is known. A
 * failure gives a document with its error set and no pages.
 */
#include "platform/report/paginator.h"

#include "platform/report/textblock.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace platform::report {

// An invalid `now` prints as nothing, and an empty dateFormat means the locale's short form.
QString PrintContext::date() const
{
    if (!now.isValid())
        return {};
    return locale.toString(now.date(), dateFormat.isEmpty() ? locale.dateFormat(QLocale::ShortFormat) : dateFormat);
}

QString PrintContext::time() const
{
    if (!now.isValid())
        return {};
    QString format = timeFormat;
    if (format.isEmpty()) {
        // Paper shows the clock time only; the locale's long form adds the zone.
        static const QRegularExpression zone(u"\\s*t+\\s*"_s);
        // The space keeps the neighbours of a zone in the middle apart, and trimmed() drops it at
        // the ends: "h:mm:ss AP t" becomes "h:mm:ss AP".
        format = locale.timeFormat(QLocale::LongFormat).replace(zone, u" "_s).trimmed();
    }
    return locale.toString(now.time(), format);
}

QStringList Page::texts() const
{
    QStringList out;
    for (const PageItem &i : items)
        if (i.kind == PageItem::Kind::Text)
            out.append(i.text);
    return out;
}

// The pointers lead into this page's items and hold only while that list is unchanged.
QList<const PageItem *> Page::itemsNamed(const QString &name) const
{
    QList<const PageItem *> out;
    for (const PageItem &i : items)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            out.append(&i);
    return out;
}

// An item with a layout may own just a part of it: firstLine 3 and lineCount 2 give the fourth and
// fifth line of the block. Without a layout the text is broken afresh at the width of the rect.
QStringList PageItem::lines() const
{
    if (kind != Kind::Text || text.isEmpty())
        return {};
    std::shared_ptr<const TextBlock> block = layout;
    int first = firstLine;
    int count = lineCount;
    if (!block) {
        block = std::make_shared<TextBlock>(text, font, rect.width(), alignment, direction);
        first = 0;
        count = block->lineCount();
    }
    QStringList out;
    for (int i = first; i < std::min(block->lineCount(), first + count); ++i)
        out.append(block->linesText(i, 1));
    return out;
}

const PageItem *Page::item(const QString &name) const
{
    const QList<const PageItem *> all = itemsNamed(name);
    return all.isEmpty() ? nullptr : all.first();
}

namespace {

// Page numbers are known only once every page is laid out; until then a
// caption is measured with room for four digits.
const QString pageNumberStandIn = u"0000"_s;

bool hasPageNumbers(const QString &caption)
{
    return caption.contains(u"%p"_s) || caption.contains(u"%P"_s);
}

// Case tells the two codes apart: on page 3 of 12, "%p/%P" becomes "3/12".
QString withPageNumbers(QString caption, int page, int total)
{
    caption.replace(u"%p"_s, QString::number(page));
    caption.replace(u"%P"_s, QString::number(total));
    return caption;
}

// Null and invalid values print as nothing. An explicit format wins over the context's formats,
// but types that fall to the default branch, integers among them, ignore it.
QString formatValue(const QVariant &value, const QString &format, const PrintContext &context)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return context.locale.toString(
            value.toDate(),
            format.isEmpty()
                ? (context.dateFormat.isEmpty() ? context.locale.dateFormat(QLocale::ShortFormat) : context.dateFormat)
                : format);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!format.isEmpty())
            return context.locale.toString(dt, format);
        // A copy of the context with the value as its `now` lets date() and time() format it like
        // the print time. Exactly midnight counts as having no time, and only the date is printed.
        PrintContext at = context;
        at.now = dt;
        return dt.time() == QTime(0, 0) ? at.date() : at.date() + u' ' + at.time();
    }
    case QMetaType::QTime: {
        PrintContext at = context;
        // The date is there only to make `now` valid; time() returns nothing otherwise.
        at.now = QDateTime(QDate(2000, 1, 1), value.toTime());
        if (!format.isEmpty())
            return context.locale.toString(value.toTime(), format);
        return at.time();
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Only the number of characters after the point matters: "0.00" prints 3.14159 as 3.14,
        // and a format without a point prints 3.
        const qsizetype point = format.indexOf(u'.');
        if (!format.isEmpty())
            return QString::number(value.toDouble(), 'f', point < 0 ? 0 : int(format.size() - point - 1));
        return value.toString();
    }
    default: return value.toString();
    }
}

// A listing repeats most of its texts (headings and footers on every page,
// days, dates, the same remark): each distinct text is laid out once per
// print and its layout shared by every place it is printed.
class LayoutCache {
public:
    // The result shares ownership, so items keep their layout after the map is emptied and after
    // the cache itself is gone.
    std::shared_ptr<const TextBlock> get(const QString &text, const QFont &font, int width, Qt::Alignment alignment,
                                         Qt::LayoutDirection direction)
    {
        Key key{text, font, width, int(alignment), int(direction)};
        auto found = m_blocks.constFind(key);
        if (found != m_blocks.constEnd())
            return found.value();
        auto block = std::make_shared<const TextBlock>(text, font, width, alignment, direction);
        // Texts seen once (names, notes) would fill it for nothing; what
        // recurs comes back soon after it is emptied.
        if (m_blocks.size() >= maxEntries)
            m_blocks.clear();
        m_blocks.insert(std::move(key), block);
        return block;
    }

private:
    // Holds every argument TextBlock is built from; with one left out, a text could get the layout
    // made for another width or font.
    struct Key {
        QString text;
        QFont font;
        int width;
        int alignment;
        int direction;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &k, size_t seed) noexcept
        {
            return qHashMulti(seed, k.text, k.font, k.width, k.alignment, k.direction);
        }
    };
    // At this count the map is emptied before the next insert, so it never grows beyond it.
    static constexpr qsizetype maxEntries = 2000;
    QHash<Key, std::shared_ptr<const TextBlock>> m_blocks;
};

struct Placed {
    PageItem item; // rect relative to the band's top and the left margin
    std::shared_ptr<const TextBlock> block;
    // The parts of a text cut across pages share one block, and each names its own range of lines
    // in it.
    int firstLine = 0;
    int lineCount = -1; // to the block's end
    // A box without this flag moves whole to the next page when a cut goes through it.
    bool splittable = false;
    QString pageNumberCaption; // set when the caption holds %p or %P
};

// A section laid out for one row, not yet on a page. The height is kept apart from the items
// because a section may have blank space below them.
struct Band {
    QList<Placed> items;
    int height = 0;
};

// Good for a single run, as run() moves m_doc out when it returns. The layout and the context are
// held by reference and have to outlive it.
class Paginator {
public:
    Paginator(const ReportLayout &layout, const PrintContext &context) : m_layout(layout), m_context(context)
    {
        m_doc.title = layout.title;
        m_doc.pageSize = layout.pageSizeTwips();
        // Measured from the sheet's top edge: a height of 16838 with a bottom margin of 1000 gives
        // 15838. A footer of 600 then ends the body at 15238.
        m_bodyLimit = m_doc.pageSize.height() - layout.margins.bottom();
    }

    Document run(RowFeed &feed)
    {
        m_columns = feed.columns();
        if (!bindColumns())
            return std::move(m_doc);

        // The first row is captured before the first page starts, because headers and footers may
        // hold fields too. Without any row those fields print as nothing.
        bool haveRow = feed.next();
        captureRow(feed, haveRow);
        startPage(false);
        if (m_layout.reportHeader.visible)
            place(build(m_layout.reportHeader));
        // The first page header comes below the report header. It is skipped if the report header
        // ran over to another page, where newPage() has already put one; if there is no room left,
        // newPage() brings it on the next page.
        if (m_doc.pages.size() == 1 && m_layout.pageHeader.visible) {
            const Band header = build(m_layout.pageHeader);
            if (header.height <= m_bodyBottom - m_y)
                put(header);
            else
                newPage();
        }
        if (m_layout.detail.visible) {
            while (haveRow) {
                place(build(m_layout.detail));
                // The row is replaced only when another one was read, so the report footer still
                // sees the last row.
                haveRow = feed.next();
                if (haveRow)
                    captureRow(feed, true);
            }
        }
        // In the loop a failed read looks the same as the end of the rows, so the error is checked
        // here. Pages laid out so far are dropped.
        if (!feed.error().isEmpty()) {
            m_doc.error = feed.error();
            m_doc.pages.clear();
            return std::move(m_doc);
        }
        if (m_layout.reportFooter.visible)
            place(build(m_layout.reportFooter));
        // Earlier pages got their footer in newPage(). This one has to be closed before the loop
        // below, since its footer may add pending page numbers.
        finishPage();

        // The stand-in digits were only measured; the caption is laid out
        // for printing once its numbers are known.
        const int total = m_doc.pageCount();
        for (const Pending &p : m_pending) {
            PageItem &item = m_doc.pages[p.page].items[p.index];
            item.text = withPageNumbers(p.caption, p.page + 1, total);
            auto block = m_layouts.get(item.text, item.font, item.rect.width(), item.alignment, item.direction);
            item.lineCount = block->lineCount();
            item.layout = std::move(block);
        }
        return std::move(m_doc);
    }

private:
    // Names an item by page and index, because a pointer would not survive the growth of the
    // lists.
    struct Pending {
        int page;
        qsizetype index;
        QString caption;
    };

    // Maps the fields' column names, in lower case, to feed columns before any page is made. If
    // two columns differ only in case the later one is taken, as the search does not stop at a
    // match.
    bool bindColumns()
    {
        for (const Section *section : m_layout.sections()) {
            for (const ReportItem &item : section->items) {
                if (item.kind != ReportItem::Kind::Field)
                    continue;
                int index = -1;
                for (int i = 0; i < m_columns.size(); ++i)
                    if (m_columns.at(i).compare(item.text, Qt::CaseInsensitive) == 0)
                        index = i;
                if (index < 0) {
                    m_doc.error = u"The report's rows have no column \"%1\"."_s.arg(item.text);
                    return false;
                }
                m_fieldColumns.insert(item.text.toLower(), index);
            }
        }
        return true;
    }

    // The values are copied so that headers, footers and details can be built from the same row as
    // often as needed.
    void captureRow(RowFeed &feed, bool valid)
    {
        m_row.clear();
        if (!valid)
            return;
        for (int i = 0; i < m_columns.size(); ++i)
            m_row.append(feed.value(i));
    }

    // Fills in the codes known before layout; %p and %P stay in the text for run() to replace.
    QString caption(const QString &raw) const
    {
        QString text = raw;
        if (!text.contains(u'%'))
            return text;
        text.replace(u"%d"_s, m_context.date());
        text.replace(u"%D"_s,
                     m_context.now.isValid() ? m_context.locale.toString(m_context.now.date(), QLocale::LongFormat)
                                             : QString());
        text.replace(u"%t"_s,
                     m_context.now.isValid() ? m_context.locale.toString(m_context.now.time(), QLocale::ShortFormat)
                                             : QString());
        text.replace(u"%T"_s, m_context.time());
        // The title goes in last, so a %d inside it is printed as written.
        text.replace(u"%i"_s, m_layout.title);
        return text;
    }

    // Lays a section out for the current row: fills in its texts, measures them, lets boxes grow
    // and pushes down what lies below. Positions stay relative to the top of the band.
    Band build(const Section &section) const
    {
        struct Work {
            Placed placed;
            int growth = 0;
            int shift = 0;
        };
        QList<Work> work;
        for (const ReportItem &item : section.items) {
            Work w;
            PageItem &p = w.placed.item;
            p.name = item.name;
            p.section = section.name;
            p.rect = item.rect;
            p.font = item.font;
            // Only the horizontal alignment of the item is kept, left when it has none.
            // AlignAbsolute stops left and right from changing places in right-to-left text.
            Qt::Alignment horizontal
                = item.alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
            if (!horizontal)
                horizontal = Qt::AlignLeft;
            p.alignment = horizontal | Qt::AlignAbsolute | Qt::AlignTop;
            p.direction = item.readingOrder == ReadingOrder::LeftToRight ? Qt::LeftToRight : Qt::RightToLeft;
            if (item.kind == ReportItem::Kind::Rule) {
                p.kind = PageItem::Kind::Rule;
                p.lineWidth = item.lineWidth;
            } else {
                p.kind = PageItem::Kind::Text;
                QString measured;
                if (item.kind == ReportItem::Kind::Label) {
                    p.text = TextBlock::withBreaks(caption(item.text));
                    if (hasPageNumbers(p.text)) {
                        w.placed.pageNumberCaption = p.text;
                        // "%p of %P" is measured as "0000 of 0000"; the raw caption is kept for
                        // run(), which lays out the final text.
                        measured = p.text;
                        measured.replace(u"%p"_s, pageNumberStandIn).replace(u"%P"_s, pageNumberStandIn);
                    }
                } else {
                    // An index of -1 or an empty row yields an invalid value, which formatValue()
                    // turns into an empty text.
                    const int column = m_fieldColumns.value(item.text.toLower(), -1);
                    p.text = TextBlock::withBreaks(formatValue(m_row.value(column), item.format, m_context));
                }
                // Under this reading order a text that does not read right to left, such as a
                // Latin name, is set left to right.
                if (item.readingOrder == ReadingOrder::RightToLeftKeepingLatin && !p.text.isRightToLeft())
                    p.direction = Qt::LeftToRight;
                if (measured.isEmpty())
                    measured = p.text;
                w.placed.block = m_layouts.get(measured, p.font, p.rect.width(), p.alignment, p.direction);
                // Captions with page numbers stay whole, because run() lays each of them out again
                // as one item.
                w.placed.splittable = item.canGrow && w.placed.pageNumberCaption.isEmpty();
                // Boxes grow but never shrink: a text 700 high in a box of 500 grows by 200, one
                // of 300 by nothing.
                if (item.canGrow)
                    w.growth = std::max(0, w.placed.block->height() - p.rect.height());
            }
            work.append(std::move(w));
        }

        // An item pushes down what lies wholly below it by as much as it grew.
        QList<qsizetype> order(work.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        // Going from top to bottom, the shift of an item above is final before the items below it
        // read it.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return work[a].placed.item.rect.top() < work[b].placed.item.rect.top();
        });
        int extra = 0;
        for (qsizetype k = 0; k < order.size(); ++k) {
            Work &w = work[order[k]];
            const QRect &r = w.placed.item.rect;
            // A box from 0 to 300 that grew by 200 moves an item at 300 to 500, while an item at
            // 250 overlaps it and stays. The largest push counts, not the sum: neighbours that
            // grew by 200 and 100 move what is below both by 200.
            for (qsizetype j = 0; j < k; ++j) {
                const Work &above = work[order[j]];
                const QRect &a = above.placed.item.rect;
                if (a.top() + a.height() <= r.top())
                    w.shift = std::max(w.shift, above.shift + above.growth);
            }
            extra = std::max(extra, w.shift + w.growth);
        }

        Band band;
        band.height = section.height + extra;
        for (Work &w : work) {
            w.placed.item.rect.translate(0, w.shift);
            w.placed.item.rect.setHeight(w.placed.item.rect.height() + w.growth);
            // An item reaching below the section's own height makes the band taller, so the next
            // band does not overlap it.
            band.height = std::max(band.height, w.placed.item.rect.top() + w.placed.item.rect.height());
            band.items.append(std::move(w.placed));
        }
        return band;
    }

    // Cuts a band at `cut` twips from its top; text boxes break between lines.
    std::pair<Band, Band> split(const Band &band, int cut) const
    {
        Band kept;
        Band rest;
        kept.height = cut;
        // How much taller the cut items come out than the part of them that lay below the cut.
        // What lay wholly below moves down by this much, so nothing overlaps.
        int delta = 0;
        QList<bool> straddled;
        for (const Placed &p : band.items) {
            const QRect &r = p.item.rect;
            const int top = r.top();
            const int bottom = r.top() + r.height();
            if (bottom <= cut) {
                kept.items.append(p);
            } else if (top >= cut) {
                Placed moved = p;
                moved.item.rect.translate(0, -cut);
                rest.items.append(moved);
                straddled.append(false);
            } else if (p.splittable && p.block && p.block->lineCount() - p.firstLine > 1) {
                // lineBottom() counts from the top of the whole block, so a part that begins at a
                // later line subtracts the lines before it. With lines of 240 and 600 left above
                // the cut, two lines fit, as a third would end at 720.
                const int base = p.firstLine > 0 ? p.block->lineBottom(p.firstLine - 1) : 0;
                int fit = 0;
                while (p.firstLine + fit < p.block->lineCount()
                       && p.block->lineBottom(p.firstLine + fit) - base <= cut - top)
                    ++fit;
                if (fit > 0) {
                    Placed head = p;
                    head.lineCount = fit;
                    head.item.text = p.block->linesText(p.firstLine, fit);
                    head.item.rect.setHeight(cut - top);
                    kept.items.append(head);
                }
                // If no line fitted there is no head, and the tail carries all the remaining text.
                Placed tail = p;
                tail.firstLine = p.firstLine + fit;
                tail.item.text = p.block->linesText(tail.firstLine, p.block->lineCount() - tail.firstLine);
                const int tailHeight
                    = p.block->height() - (tail.firstLine > 0 ? p.block->lineBottom(tail.firstLine - 1) : 0);
                tail.item.rect.moveTop(0);
                // At least as high as the part of the box below the cut, so that blank space in a
                // tall box is kept.
                tail.item.rect.setHeight(std::max(tailHeight, bottom - cut));
                delta = std::max(delta, tail.item.rect.height() - (bottom - cut));
                rest.items.append(tail);
                straddled.append(true);
            } else {
                Placed moved = p;
                moved.item.rect.moveTop(0);
                // A box of 500 that starts 200 above the cut had 300 below it; moved whole it
                // needs 500, so delta is at least 200.
                delta = std::max(delta, r.height() - (bottom - cut));
                rest.items.append(moved);
                straddled.append(true);
            }
        }
        for (qsizetype i = 0; i < rest.items.size(); ++i)
            if (!straddled.at(i))
                rest.items[i].item.rect.translate(0, delta);
        // A band of 900 cut at 400 with a delta of 200 leaves a rest of 700.
        rest.height = band.height - cut + delta;
        return {kept, rest};
    }

    void startPage(bool withHeader)
    {
        Page page;
        page.number = int(m_doc.pages.size()) + 1;
        m_doc.pages.append(page);
        m_y = m_layout.margins.top();
        m_bodyEmpty = true;
        // Built when the page starts, since its height limits the body; its fields therefore show
        // the row that is current now.
        m_footer = m_layout.pageFooter.visible ? build(m_layout.pageFooter) : Band();
        m_bodyBottom = m_bodyLimit - m_footer.height;
        // Room on a fresh page is measured with the header every later page carries.
        const Band header = m_layout.pageHeader.visible ? build(m_layout.pageHeader) : Band();
        m_headerHeight = header.height;
        if (withHeader && m_layout.pageHeader.visible) {
            put(header);
            // put() has cleared the flag, but a page with only its header still counts as empty.
            // Otherwise place() would go on opening pages for a band that fits on none.
            m_bodyEmpty = true;
        }
    }

    // put() writes at m_y, so the position is moved to the footer's place for the call and then
    // set back.
    void finishPage()
    {
        const int y = m_y;
        m_y = m_bodyBottom;
        put(m_footer);
        m_y = y;
    }

    void newPage()
    {
        finishPage();
        startPage(true);
    }

    void put(const Band &band)
    {
        Page &page = m_doc.pages.last();
        for (const Placed &p : band.items) {
            PageItem item = p.item;
            item.rect.translate(m_layout.margins.left(), m_y);
            if (!p.pageNumberCaption.isEmpty()) {
                // The list's size is the index this item is about to get, so the entry has to be
                // made before the append below.
                m_pending.append({int(m_doc.pages.size()) - 1, page.items.size(), p.pageNumberCaption});
            } else if (p.block) {
                item.layout = p.block;
                item.firstLine = p.firstLine;
                // A negative count stands for all lines from firstLine to the end of the block.
                item.lineCount = p.lineCount < 0 ? p.block->lineCount() - p.firstLine : p.lineCount;
            }
            page.items.append(std::move(item));
        }
        m_y += band.height;
        if (!band.items.isEmpty() || band.height > 0)
            m_bodyEmpty = false;
    }

    // Puts a band on the current page if it fits, moves it whole to a new page if it fits there,
    // and cuts it otherwise. With 1000 left, a fresh page of 2500 and a band of 3000, the cut is
    // made at 1000 and a rest of at least 2000 goes round again.
    void place(Band band)
    {
        for (;;) {
            const int room = m_bodyBottom - m_y;
            if (band.height <= room) {
                put(band);
                return;
            }
            const int freshRoom = m_bodyBottom - m_layout.margins.top() - m_headerHeight;
            // Keeps a row together when a fresh page can hold it. On an empty page this is passed
            // over, as a new page would offer no more room.
            if (!m_bodyEmpty && band.height <= freshRoom) {
                newPage();
                continue;
            }
            auto [kept, rest] = split(band, std::max(0, room));
            if (kept.items.isEmpty()) {
                if (m_bodyEmpty) {
                    // Not even one line fits on an empty page: print it
                    // whole rather than loop for ever.
                    put(band);
                    return;
                }
                // Nothing could be kept here, so the uncut band is tried on a new page. That page
                // counts as empty, so this branch is not taken twice in a row.
                newPage();
                continue;
            }
            put(kept);
            newPage();
            // Only blank height is left, and it is not carried to the top of the new page.
            if (rest.items.isEmpty())
                return;
            band = std::move(rest);
        }
    }

    const ReportLayout &m_layout;
    const PrintContext &m_context;
    Document m_doc;
    QStringList m_columns;
    QHash<QString, int> m_fieldColumns;
    QVariantList m_row;
    QList<Pending> m_pending;
    mutable LayoutCache m_layouts;
    Band m_footer;
    int m_bodyLimit = 0;
    int m_bodyBottom = 0;
    int m_headerHeight = 0;
    // Where the next band goes, measured from the sheet's top edge.
    int m_y = 0;
    bool m_bodyEmpty = true;
};

} // namespace

Document paginate(const ReportLayout &layout, RowFeed &feed, const PrintContext &context)
{
    Paginator paginator(layout, context);
    return paginator.run(feed);
}

// Wraps rows already in memory as a feed, so they take the same path as rows that are read one by
// one.
Document paginate(const ReportLayout &layout, const RowSet &rows, const PrintContext &context)
{
    MemoryFeed feed(rows);
    return paginate(layout, feed, context);
}

Document paginate(const ReportLayout &layout, const FeedFactory &source, const PrintContext &context)
{
    // An empty factory and one that returns null end alike: a document with title, page size and
    // error but no pages.
    std::unique_ptr<RowFeed> feed = source ? source() : nullptr;
    if (!feed) {
        Document doc;
        doc.title = layout.title;
        doc.pageSize = layout.pageSizeTwips();
        doc.error = u"The report's data source could not be opened."_s;
        return doc;
    }
    return paginate(layout, *feed, context);
}

} // namespace platform::report
