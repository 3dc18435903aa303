#pragma once

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVarLengthArray>

#include <cstddef>
#include <memory>

class QPainter;

namespace platform::report {

// Text laid out in twips, once: the paginator measures it and the painter
// draws the very lines it measured, on any device, so that what was
// measured never wraps differently where it is printed. Only the shaped
// glyphs and the line breaks are kept, not Qt's whole layout, so that a
// report of hundreds of pages keeps its pages in little memory.
class TextBlock {
public:
    TextBlock(const QString &text, const QFont &font, int width, Qt::Alignment alignment,
              Qt::LayoutDirection direction);

    int height() const;
    int lineCount() const;
    // Bottom of line i from the top of the block.
    int lineBottom(int line) const;
    // Top of line i: the bottom of the line before it.
    int lineTop(int line) const;
    // Height of lines [first, first + count).
    int linesHeight(int first, int count) const;
    // The text of lines [first, first + count), to continue a block elsewhere.
    QString linesText(int first, int count) const;
    void draw(QPainter &painter, const QPointF &topLeft) const;
    // Lines [first, first + count), the first one's top at topLeft.
    void drawLines(QPainter &painter, const QPointF &topLeft, int first, int count) const;

    // A font sized so that one pixel is one twip.
    static QFont twipFont(const QFont &font);
    // Line breaks of any platform become '\n', the form page items carry.
    static QString withBreaks(const QString &text);
    // '\n' becomes the layout's own line break.
    static QString prepared(const QString &text);

private:
    struct Line {
        int textStart = 0;
        int textLength = 0;
        int bottom = 0; // whole twips, rounded up
        float y = 0; // where the layout put the line
        int firstRun = 0; // its runs end where the next line's begin
    };
    // Glyphs of one font; their positions are counted from their line.
    struct Run {
        int firstGlyph = 0;
        int glyphCount = 0;
        quint16 font = 0;
        quint16 flags = 0;
    };

    const Line *lines() const;
    const Run *runs() const;
    const quint32 *glyphs() const;
    const float *positions() const; // x, y for each glyph

    QString m_text;
    QVarLengthArray<QRawFont, 1> m_fonts;
    // Lines, runs, glyph indexes and positions in one block: a long report
    // holds tens of thousands of these.
    std::unique_ptr<std::byte[]> m_data;
    int m_lineCount = 0;
    int m_runCount = 0;
    int m_glyphCount = 0;
};

} // namespace platform::report
