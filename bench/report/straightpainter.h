#pragma once

// The floor a report engine is measured against: the pages it produced,
// drawn straight with QPainter::drawText onto the same PDF writer (same
// paper, resolution, fonts, alignment, direction and wrapping). drawText
// lays each text out once, as it paints it; nothing is measured first.

#include "platform/report/paginator.h"
#include "platform/report/reportlayout.h"
#include "platform/report/textblock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace benchreport {

using namespace platform::report;

// The text of a page item as the engine prints it: a piece of a box that
// was split over two pages carries only its own lines.
inline void paintStraight(QPainter &painter, const Page &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Kind::Rule) {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(1, item.lineWidth));
            painter.setPen(pen);
            const QRectF r = item.rect;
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
        painter.setFont(TextBlock::twipFont(item.font));
        painter.setLayoutDirection(item.direction);
        // No clip: the engine clips only a fixed box whose text overflows,
        // so a floor drawn without any is, if anything, the cheaper one.
        const int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute | Qt::AlignTop
            | Qt::TextWordWrap | Qt::TextDontClip;
        painter.drawText(QRectF(item.rect), flags, TextBlock::prepared(item.text));
    }
    painter.restore();
}

inline bool writeStraightPdf(const Document &document, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    writer.setTitle(document.title);
    writer.setCreator(QString());
    writer.setResolution(1200);
    const QSizeF paper(document.pageSize.width() / double(twipsPerPoint),
                       document.pageSize.height() / double(twipsPerPoint));
    writer.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    const qreal scale = writer.logicalDpiX() / double(twipsPerInch);
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.resetTransform();
        painter.scale(scale, writer.logicalDpiY() / double(twipsPerInch));
        paintStraight(painter, document.pages.at(i));
    }
    return painter.end();
}

// How many pixels of a page differ between the engine's painting and the
// straight one, at 144 dots per inch: the check that both draw the same page.
template<typename EnginePaint>
qsizetype differingPixels(const Document &document, int pageIndex, EnginePaint enginePaint)
{
    const double scale = 0.1;
    const QSize size(qRound(document.pageSize.width() * scale), qRound(document.pageSize.height() * scale));
    QImage a(size, QImage::Format_RGB32);
    QImage b(size, QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    {
        QPainter p(&a);
        p.scale(scale, scale);
        enginePaint(p, document.pages.at(pageIndex));
    }
    {
        QPainter p(&b);
        p.scale(scale, scale);
        paintStraight(p, document.pages.at(pageIndex));
    }
    if (qEnvironmentVariableIsSet("BENCH_REPORT_IMAGES")) {
        a.save(qEnvironmentVariable("BENCH_REPORT_IMAGES") + QString::number(pageIndex)
               + QStringLiteral("-engine.png"));
        b.save(qEnvironmentVariable("BENCH_REPORT_IMAGES") + QString::number(pageIndex)
               + QStringLiteral("-straight.png"));
    }
    qsizetype differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64)
                ++differing;
    return differing;
}

inline long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

inline long peakResidentKiB()
{
    long peak = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1)
                break;
        std::fclose(f);
    }
    return peak;
}

// Wall time and the CPU time of this thread: on a machine shared with other
// work the CPU time is the steadier figure of the two.
class Stopwatch {
public:
    void start()
    {
        m_wall.start();
        m_cpu = cpuNs();
    }
    double wallMs() const { return m_wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return (cpuNs() - m_cpu) / 1e6; }

private:
    static qint64 cpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace benchreport
