/*
 * Converts between twips and pixels at the resolution of the given device, else of the primary
 * screen, else at 96 dots per inch.
 */
#include "platform/forms/twips.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

#include <cmath>

namespace platform::twips {

namespace {

double dpiX(const QPaintDevice *device)
{
    if (device)
        return device->logicalDpiX();
    if (const QScreen *s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchX();
    return 96.0;
}

double dpiY(const QPaintDevice *device)
{
    if (device)
        return device->logicalDpiY();
    if (const QScreen *s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchY();
    return 96.0;
}

} // namespace

// Rounds to the nearest pixel: 100 twips at 96 dpi are 100 * 96 / 1440 = 6.67, so 7.
int toPixels(int twips, double dpi)
{
    return int(std::lround(twips * dpi / kPerInch));
}

// 7 pixels at 96 dpi give 105 twips, so 100 twips do not survive the way there and back. A
// resolution of zero or less gives 0 instead of a division by zero.
int fromPixels(int pixels, double dpi)
{
    return dpi > 0 ? int(std::lround(pixels * kPerInch / dpi)) : 0;
}

int toPixelsX(int twips, const QPaintDevice *device)
{
    return toPixels(twips, dpiX(device));
}
int toPixelsY(int twips, const QPaintDevice *device)
{
    return toPixels(twips, dpiY(device));
}
int fromPixelsX(int pixels, const QPaintDevice *device)
{
    return fromPixels(pixels, dpiX(device));
}
int fromPixelsY(int pixels, const QPaintDevice *device)
{
    return fromPixels(pixels, dpiY(device));
}

} // namespace platform::twips
