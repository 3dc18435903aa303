#include "platform/report/textblock.h"

#include "platform/report/reportlayout.h"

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
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    f.setPixelSize(std::max(1, int(std::lround(points * twipsPerPoint))));
    // Hinting would tie glyph advances to one device's pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString TextBlock::withBreaks(const QString &text)
{
    static const QRegularExpression breaks(u"\r\n|\n\r|\r|\u2028"_s);
    QString t = text;
    t.replace(breaks, u"\n"_s);
    return t;
}

QString TextBlock::prepared(const QString &text)
{
    QString t = withBreaks(text);
    t.replace(u'\n', QChar::LineSeparator);
    return t;
}

TextBlock::TextBlock(const QString &text, const QFont &font, int width, Qt::Alignment alignment,
                     Qt::LayoutDirection direction)
    : m_layout(std::make_unique<QTextLayout>(prepared(text), twipFont(font))), m_text(m_layout->text())
{
    QTextOption option;
    option.setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    qreal y = 0;
    const qreal lineWidth = std::max(1, width);
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        m_bottoms.append(int(std::ceil(y)));
    }
    m_layout->endLayout();
}

TextBlock::~TextBlock() = default;
TextBlock::TextBlock(TextBlock &&) noexcept = default;
TextBlock &TextBlock::operator=(TextBlock &&) noexcept = default;

int TextBlock::height() const
{
    return m_bottoms.isEmpty() ? 0 : m_bottoms.last();
}

int TextBlock::lineCount() const
{
    return int(m_bottoms.size());
}

int TextBlock::lineBottom(int line) const
{
    return m_bottoms.value(line);
}

QString TextBlock::linesText(int first, int count) const
{
    if (first >= lineCount() || count <= 0)
        return {};
    const int start = m_layout->lineAt(first).textStart();
    const int lastLine = std::min(lineCount() - 1, first + count - 1);
    const QTextLine last = m_layout->lineAt(lastLine);
    int end = last.textStart() + last.textLength();
    QString part = m_text.mid(start, end - start);
    // A line ending in an explicit break keeps it out of the piece.
    while (part.endsWith(QChar::LineSeparator))
        part.chop(1);
    return part.replace(QChar::LineSeparator, u'\n');
}

void TextBlock::draw(QPainter &painter, const QPointF &topLeft) const
{
    m_layout->draw(&painter, topLeft);
}

} // namespace platform::report
