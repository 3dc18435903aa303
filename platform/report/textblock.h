#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

namespace platform::report {

// Text laid out in twips, the same way for measuring and for painting, so
// that what was measured on one device never wraps differently on another.
class TextBlock {
public:
    TextBlock(const QString &text, const QFont &font, int width, Qt::Alignment alignment,
              Qt::LayoutDirection direction);
    ~TextBlock();
    TextBlock(TextBlock &&) noexcept;
    TextBlock &operator=(TextBlock &&) noexcept;

    int height() const;
    int lineCount() const;
    // Bottom of line i from the top of the block.
    int lineBottom(int line) const;
    // The text of lines [first, first + count), to continue a block elsewhere.
    QString linesText(int first, int count) const;
    void draw(QPainter &painter, const QPointF &topLeft) const;

    // A font sized so that one pixel is one twip.
    static QFont twipFont(const QFont &font);
    // Line breaks of any platform become '\n', the form page items carry.
    static QString withBreaks(const QString &text);
    // '\n' becomes the layout's own line break.
    static QString prepared(const QString &text);

private:
    std::unique_ptr<QTextLayout> m_layout;
    QString m_text;
    QList<int> m_bottoms;
};

} // namespace platform::report
