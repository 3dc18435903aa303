/*
 * Lays text out once and keeps the result as plain arrays that can be measured, split by line and
 * painted again. The constructor wraps the text with QTextLayout, then packs lines, runs, glyph
 * indexes and positions one after another into m_data. The accessors find each array by stepping
 * over the ones before it, so the packing order and theirs must agree. Heights come from the
 * stored line bottoms, and drawing replays the stored glyphs without another layout.
 */
#include "platform/report/textblock.h"

#include "platform/report/reportlayout.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

using namespace Qt::StringLiterals;

namespace platform::report {

QFont TextBlock::twipFont(const QFont &font)
{
    QFont f = font;
    // pointSizeF() is not positive for a font sized in pixels; its pixel size is then turned into
    // points, 16 pixels counting as 12 points. At 20 twips to the point, a 10-point font becomes
    // 200 pixels high.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    f.setPixelSize(std::max(1, int(std::lround(points * twipsPerPoint))));
    // Hinting would tie glyph advances to one device's pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString TextBlock::withBreaks(const QString &text)
{
    // The two-character breaks come before the lone '\r', since alternatives are tried in order:
    // otherwise "a\r\nb" would match at '\r' alone and end up with two breaks.
    static const QRegularExpression breaks(u"\r\n|\n\r|\r|\u2028"_s);
    if (!text.contains(u'\r') && !text.contains(QChar(0x2028)))
        return text;
    QString t = text;
    t.replace(breaks, u"\n"_s);
    return t;
}

QString TextBlock::prepared(const QString &text)
{
    QString t = withBreaks(text);
    // QTextLayout starts a new line at LineSeparator, not at '\n'.
    t.replace(u'\n', QChar::LineSeparator);
    return t;
}

TextBlock::TextBlock(const QString &text, const QFont &font, int width, Qt::Alignment alignment,
                     Qt::LayoutDirection direction)
{
    QTextLayout layout(prepared(text), twipFont(font));
    m_text = layout.text();
    QTextOption option;
    // AlignAbsolute keeps left as left in right-to-left text, where Qt would otherwise mirror it.
    option.setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QVarLengthArray<Line, 4> lineList;
    qreal y = 0;
    const qreal lineWidth = std::max(1, width);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        Line l;
        l.textStart = line.textStart();
        l.textLength = line.textLength();
        l.y = float(y);
        y += line.height();
        // Only the stored bottom is rounded; y itself goes on unrounded, so rounding does not add
        // up from line to line.
        l.bottom = int(std::ceil(y));
        lineList.append(l);
    }
    layout.endLayout();

    // The glyphs as the layout shaped and placed them: drawing them is what
    // the layout's own drawing does, without shaping anything again.
    QVarLengthArray<QList<QGlyphRun>, 4> lineRuns;
    int runCount = 0;
    int glyphCount = 0;
    for (qsizetype i = 0; i < lineList.size(); ++i) {
        lineRuns.append(layout.lineAt(int(i)).glyphRuns());
        runCount += int(lineRuns.last().size());
        for (const QGlyphRun &run : std::as_const(lineRuns.last()))
            glyphCount += int(std::min(run.glyphIndexes().size(), run.positions().size()));
    }

    m_lineCount = int(lineList.size());
    m_runCount = runCount;
    m_glyphCount = glyphCount;
    static_assert(alignof(Line) <= 4 && alignof(Run) <= 4 && sizeof(Line) % 4 == 0 && sizeof(Run) % 4 == 0);
    // Room for all four arrays without padding, which the assertion above guarantees. With 4-byte
    // int and float, a Line takes 20 bytes, a Run 12 and a glyph 12, so one line with one run of
    // five glyphs needs 92. The memory starts uninitialised and the loop below fills it.
    m_data = std::make_unique_for_overwrite<std::byte[]>(std::max<size_t>(
        1, m_lineCount * sizeof(Line) + m_runCount * sizeof(Run) + glyphCount * (sizeof(quint32) + 2 * sizeof(float))));
    auto *outLines = reinterpret_cast<Line *>(m_data.get());
    auto *outRuns = reinterpret_cast<Run *>(outLines + m_lineCount);
    auto *outGlyphs = reinterpret_cast<quint32 *>(outRuns + m_runCount);
    auto *outPositions = reinterpret_cast<float *>(outGlyphs + m_glyphCount);
    int run = 0;
    int glyph = 0;
    for (int i = 0; i < m_lineCount; ++i) {
        Line line = lineList.at(i);
        // A line without runs gets the same firstRun as the line after it, which makes its range
        // empty when drawn.
        line.firstRun = run;
        outLines[i] = line;
        for (const QGlyphRun &glyphRun : std::as_const(lineRuns.at(i))) {
            const QRawFont rawFont = glyphRun.rawFont();
            // Runs share an entry in m_fonts when their raw fonts are equal, and store just its
            // index.
            qsizetype fontIndex = m_fonts.indexOf(rawFont);
            if (fontIndex < 0) {
                fontIndex = m_fonts.size();
                m_fonts.append(rawFont);
            }
            const QList<quint32> indexes = glyphRun.glyphIndexes();
            const QList<QPointF> places = glyphRun.positions();
            // Must be the same minimum as in the counting pass above, or the writes would not
            // match the space reserved.
            const int count = int(std::min(indexes.size(), places.size()));
            Run r;
            r.firstGlyph = glyph;
            r.glyphCount = count;
            r.font = quint16(fontIndex);
            r.flags = quint16(glyphRun.flags().toInt());
            outRuns[run++] = r;
            for (int g = 0; g < count; ++g) {
                outGlyphs[glyph] = indexes.at(g);
                outPositions[2 * glyph] = float(places.at(g).x());
                // Taking off the line's own y makes positions relative to the line, so drawLines()
                // can start a block at any line.
                outPositions[2 * glyph + 1] = float(places.at(g).y() - qreal(line.y));
                ++glyph;
            }
        }
    }
}

const TextBlock::Line *TextBlock::lines() const
{
    return reinterpret_cast<const Line *>(m_data.get());
}

const TextBlock::Run *TextBlock::runs() const
{
    return reinterpret_cast<const Run *>(lines() + m_lineCount);
}

const quint32 *TextBlock::glyphs() const
{
    return reinterpret_cast<const quint32 *>(runs() + m_runCount);
}

const float *TextBlock::positions() const
{
    return reinterpret_cast<const float *>(glyphs() + m_glyphCount);
}

int TextBlock::height() const
{
    return m_lineCount == 0 ? 0 : lines()[m_lineCount - 1].bottom;
}

int TextBlock::lineCount() const
{
    return m_lineCount;
}

int TextBlock::lineBottom(int line) const
{
    return line >= 0 && line < m_lineCount ? lines()[line].bottom : 0;
}

int TextBlock::lineTop(int line) const
{
    return lineBottom(line - 1);
}

int TextBlock::linesHeight(int first, int count) const
{
    if (first >= lineCount() || count <= 0)
        return 0;
    // A count running past the end is cut to the last line. With bottoms at 231, 461 and 692,
    // linesHeight(1, 5) is 692 - 231 = 461.
    return lineBottom(std::min(lineCount(), first + count) - 1) - lineTop(first);
}

QString TextBlock::linesText(int first, int count) const
{
    if (first >= lineCount() || count <= 0)
        return {};
    // Unlike drawLines(), this does not clamp first, which must not be negative.
    const int start = lines()[first].textStart;
    const Line &last = lines()[std::min(lineCount() - 1, first + count - 1)];
    const int end = last.textStart + last.textLength;
    QString part = m_text.mid(start, end - start);
    // A line ending in an explicit break keeps it out of the piece.
    while (part.endsWith(QChar::LineSeparator))
        part.chop(1);
    // Explicit breaks inside the piece return as '\n', while places where the text merely wrapped
    // get no mark, so the piece can wrap afresh at another width.
    return part.replace(QChar::LineSeparator, u'\n');
}

void TextBlock::draw(QPainter &painter, const QPointF &topLeft) const
{
    drawLines(painter, topLeft, 0, lineCount());
}

void TextBlock::drawLines(QPainter &painter, const QPointF &topLeft, int first, int count) const
{
    first = std::max(0, first);
    const int last = std::min(lineCount(), first + std::max(0, count));
    if (first >= last)
        return;
    // The lines keep the places they were measured at; the block moves up
    // so that the first of them starts at the top.
    const qreal top = lines()[first].y;
    QGlyphRun glyphRun;
    QVarLengthArray<QPointF, 64> places;
    for (int i = first; i < last; ++i) {
        const Line &line = lines()[i];
        const QPointF origin = topLeft + QPointF(0, qreal(line.y) - top);
        // The last line has no successor to bound its runs, so the total count ends them.
        const int runsEnd = i + 1 < m_lineCount ? lines()[i + 1].firstRun : m_runCount;
        for (int r = line.firstRun; r < runsEnd; ++r) {
            const Run &run = runs()[r];
            places.resize(run.glyphCount);
            const float *xy = positions() + 2 * run.firstGlyph;
            for (int g = 0; g < run.glyphCount; ++g)
                places[g] = QPointF(xy[2 * g], xy[2 * g + 1]);
            glyphRun.setRawFont(m_fonts.at(run.font));
            glyphRun.setFlags(QGlyphRun::GlyphRunFlags::fromInt(run.flags));
            // setRawData() does not copy: the glyph indexes stay in m_data and the points in
            // places, so both must remain untouched until drawGlyphRun() returns. places is
            // refilled only for the next run.
            glyphRun.setRawData(glyphs() + run.firstGlyph, places.constData(), run.glyphCount);
            painter.drawGlyphRun(origin, glyphRun);
        }
    }
}

} // namespace platform::report
