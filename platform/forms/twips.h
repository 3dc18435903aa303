#pragma once

#include "platform/report/reportlayout.h"

class QPaintDevice;

// The windows give sizes in twips: 1440 to the inch, converted at the
// logical resolution of the device (the screen's when none is given).
namespace platform::twips {

inline constexpr int kPerInch = report::twipsPerInch; // one count for windows and paper

int toPixelsX(int twips, const QPaintDevice *device = nullptr);
int toPixelsY(int twips, const QPaintDevice *device = nullptr);
int fromPixelsX(int pixels, const QPaintDevice *device = nullptr);
int fromPixelsY(int pixels, const QPaintDevice *device = nullptr);
// The pure conversion, for a given resolution in dots per inch.
int toPixels(int twips, double dpi);
int fromPixels(int pixels, double dpi);

} // namespace platform::twips
