/*
 * Puts paginated pages on a painter, a paged device or a PDF file. The drawing routine works
 * purely in twips and follows the line breaks already chosen during pagination, so its caller only
 * has to scale the painter. Printing sets up a borderless page of the document's size, then scales
 * and draws page by page. The PDF export wraps the same printing in a file that replaces its
 * target only on success.
 */
#include "platform/report/reportpainter.h"

#include "platform/report/reportlayout.h"
#include "platform/report/textblock.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <optional>

using namespace Qt::StringLiterals;

namespace platform::report {

void paintPage(QPainter &painter, const Page &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Kind::Rule) {
            QPen pen(Qt::black);
            // A pen of width 0 is cosmetic in Qt, one device pixel at any scale, so the width is
            // kept to at least one twip.
            pen.setWidthF(std::max(1, item.lineWidth));
            painter.setPen(pen);
            const QRectF r = item.rect;
            // The longer side decides the direction, and a square counts as horizontal. The line
            // runs through the middle of the shorter side: top 100 and height 20 give y = 110.
            if (r.width() >= r.height()) {
                const qreal y = r.top() + r.height() / 2.0;
                painter.drawLine(QPointF(r.left(), y), QPointF(r.right() + 1, y));
            } else {
                const qreal x = r.left() + r.width() / 2.0;
                painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom() + 1));
            }
            continue;
        }
        if (item.text.isEmpty())
            continue;
        painter.setPen(Qt::black);
        // The paginator's own layout where it left one; only an item made
        // by hand is laid out here.
        std::optional<TextBlock> own;
        const TextBlock *block = item.layout.get();
        int first = item.firstLine;
        int count = item.lineCount;
        // An item made by hand prints all lines of its fresh layout, whatever its firstLine and
        // lineCount say. The optional keeps that layout alive until the lines are drawn.
        if (!block) {
            own.emplace(item.text, item.font, item.rect.width(), item.alignment, item.direction);
            block = &*own;
            first = 0;
            count = block->lineCount();
        }
        // Boxes that may grow were sized to their text; a fixed box keeps to its rectangle.
        const bool overflows = block->linesHeight(first, count) > item.rect.height();
        // The inner save and restore confine the clip to this item; without them it would cut off
        // the items drawn after it.
        if (overflows) {
            painter.save();
            painter.setClipRect(item.rect);
        }
        block->drawLines(painter, item.rect.topLeft(), first, count);
        if (overflows)
            painter.restore();
    }
    painter.restore();
}

bool printDocument(const Document &document, QPagedPaintDevice &device, QString *error)
{
    const QSizeF paper(document.pageSize.width() / double(twipsPerPoint),
                       document.pageSize.height() / double(twipsPerPoint));
    // The page is set up before the painter begins. Item rectangles count from the paper's corner,
    // so the margins are zero and a QPrinter is switched to full page; otherwise everything would
    // shift by the printer's margins.
    const QPageSize size(paper, QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
    device.setPageLayout(QPageLayout(size,
                                     paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point, QMarginsF(0, 0, 0, 0)));

    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = u"The printer or file cannot be written."_s;
        return false;
    }
    // At 1200 dpi this is 1200 / 1440, about 0.83 dots a twip, so an inch of 1440 twips becomes
    // 1200 dots.
    const qreal scale = device.logicalDpiX() / double(twipsPerInch);
    for (int i = 0; i < document.pageCount(); ++i) {
        // Beginning the painter already opens the first page, so a new one is asked for only from
        // the second on.
        if (i > 0 && !device.newPage()) {
            if (error)
                *error = u"The printer refused a new page."_s;
            painter.end();
            return false;
        }
        // Scaling multiplies into the current transform. Without the reset, page two would be
        // drawn at 0.83 of page one's size, and each later page smaller still.
        painter.resetTransform();
        painter.scale(scale, device.logicalDpiY() / double(twipsPerInch));
        paintPage(painter, document.pages.at(i));
    }
    if (!painter.end()) {
        if (error)
            *error = u"The printer or file cannot be written."_s;
        return false;
    }
    return true;
}

bool writePdf(const Document &document, const QString &path, QString *error)
{
    // Written beside the target and moved into place, so that a failed
    // export never leaves half a file where an earlier one was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The writer lives in its own block, so it is gone before commit() closes the file it
        // writes to.
        QPdfWriter writer(&file);
        writer.setTitle(document.title);
        writer.setCreator(QString());
        writer.setResolution(1200);
        if (!printDocument(document, writer, error)) {
            // The error text already comes from printDocument. Cancelling discards the temporary
            // file, and the earlier file at that path stays as it was.
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace platform::report
