#pragma once

#include "platform/report/paginator.h"

#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace platform::report {

// Draws one page with the painter's coordinates in twips from the paper's
// top left corner; the caller scales the painter to its device.
void paintPage(QPainter &painter, const Page &page);

// Every page on a printer, a PDF writer or any other paged device, through
// paintPage. False, with a reason, when the device cannot be written.
bool printDocument(const Document &document, QPagedPaintDevice &device, QString *error = nullptr);

bool writePdf(const Document &document, const QString &path, QString *error = nullptr);

} // namespace platform::report
