#pragma once

// The arithmetic of the button's face, free of any widget: colours, the
// gradient, the bevel lines, the rounded shapes and the caption's place.
// orinButton draws with exactly these, so each number can be checked here.

#include "button/orinvasko_global.h"

#include <QList>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <Qt>

namespace orin {

// A colour as the button stores it: an RGB value with red in the low byte,
// then green, then blue; or, with the high bit set, a system colour by index.
using OleColor = quint32;
inline constexpr OleColor SystemColorFlag = 0x80000000u;
inline constexpr OleColor ButtonFaceColor = SystemColorFlag | 15u;
inline constexpr OleColor ButtonTextColor = SystemColorFlag | 18u;
inline constexpr quint32 Black = 0;

enum class Look { Normal, Hover, Pressed };

// The shifts of one look: the base from BackColor, then the four bevel
// colours from the base. Positive darkens, negative lightens.
struct LookShifts {
    int base;
    int topLeftOuter;
    int topLeftInner;
    int bottomRightOuter;
    int bottomRightInner;
};
ORIN_VASKO_EXPORT LookShifts lookShifts(Look look);

struct FaceColors {
    quint32 base;
    quint32 l1; // top/left outer
    quint32 l2; // top/left inner
    quint32 d1; // bottom/right outer
    quint32 d2; // bottom/right inner
};
ORIN_VASKO_EXPORT FaceColors faceColors(quint32 backRgb, Look look);

// Where a system colour lives in a Qt palette.
struct SystemColorSource {
    bool known;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
ORIN_VASKO_EXPORT SystemColorSource systemColorSource(quint32 index);

// A value of 0x1000000 or more is a system colour, resolved from palette now;
// anything else is returned as it is. An unknown index gives black.
ORIN_VASKO_EXPORT quint32 ResolveColor(OleColor color, const QPalette &palette);

// The face a system button-face colour is drawn on. Today's light system
// faces (239 grey and up) would clamp the normal look (+20) and the lit
// look (+30) both to white; such a face is darkened evenly, just enough that
// the lightest line of any look (lit bevel, +40) stays below white, so that
// the three looks keep their distances. Darker faces pass unchanged.
ORIN_VASKO_EXPORT quint32 faceForLooks(quint32 systemFaceRgb);
// True for a reference to the system button face (the default BackColor).
ORIN_VASKO_EXPORT bool isSystemButtonFace(OleColor color);
ORIN_VASKO_EXPORT quint32 ShadeColor(quint32 rgb, int k);
ORIN_VASKO_EXPORT quint32 rgbOf(const QColor &color);
ORIN_VASKO_EXPORT QColor colorOf(quint32 rgb);

ORIN_VASKO_EXPORT float gradientStep(int h, Look look);
// To the nearest integer, halves to even, saturated to 16 bits.
ORIN_VASKO_EXPORT qint16 roundHalfEven16(float value);

// A straight line between two pixels, both ends drawn, in either direction.
struct FaceLine {
    QPoint from;
    QPoint to;
    quint32 color;
};
ORIN_VASKO_EXPORT QRect pixelsOf(const FaceLine &line);

// Rows y = 1 .. h - 1 from x = 1 to w - 1 (w, h: size - 1).
ORIN_VASKO_EXPORT QList<FaceLine> gradientLines(int w, int h, quint32 base, Look look);
// The eight bevel lines in drawing order; later ones overwrite earlier ones.
ORIN_VASKO_EXPORT QList<FaceLine> bevelLines(int w, int h, const FaceColors &colors);

// The pixels of a size-pixel rectangle whose centres lie inside it with its
// corners rounded by an ellipse of corner pixels (clamped to the rectangle).
ORIN_VASKO_EXPORT QRegion roundedShape(QSize size, QSize corner);
// The pixels of that shape that touch its outside edge-on: a one-pixel line.
ORIN_VASKO_EXPORT QRegion roundedOutline(QSize size, QSize corner);
inline constexpr QSize WindowCorner(4, 4);
inline constexpr QSize OutlineCorner(5, 5);

// The caption's rectangle (left, top, right, bottom as QRect edges, right
// and bottom exclusive) for a measured block tw x th.
ORIN_VASKO_EXPORT QRect captionRect(int w, int h, int tw, int th, Look look);
// Left edge of one line of lineWidth centred in that rectangle, inside the
// one-pixel margins, truncating as integer division does.
ORIN_VASKO_EXPORT int captionLineLeft(const QRect &rect, int lineWidth);
inline constexpr int CaptionMargin = 1;

inline constexpr int TwipsPerInch = 1440;
inline constexpr int DesignWidthTwips = 3135;
inline constexpr int DesignHeightTwips = 660;
ORIN_VASKO_EXPORT int twipsToPixels(int twips, qreal logicalDpi);

// The codes the events carry: virtual key codes, the shift mask (1 Shift,
// 2 Ctrl, 4 Alt) and the button mask (1 left, 2 right, 4 middle).
ORIN_VASKO_EXPORT qint16 virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
ORIN_VASKO_EXPORT qint16 shiftState(Qt::KeyboardModifiers modifiers);
ORIN_VASKO_EXPORT qint16 mouseButtonCode(Qt::MouseButtons buttons);

// MousePointer values, and the Qt cursor each stands for (0: the default).
inline constexpr qint16 PointerDefault = 0;
inline constexpr qint16 PointerCustom = 99;
ORIN_VASKO_EXPORT bool cursorShapeFor(qint16 mousePointer, Qt::CursorShape *shape);

} // namespace orin
