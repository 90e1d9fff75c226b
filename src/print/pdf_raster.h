#pragma once

// Rasterising a finished PDF for the thermal printer: one 1-bit image per page at the
// printer's dot width (203.2 dpi on both papers), each trimmed below its last ink.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QImage>
#include <vector>

#include "print/escpos.h"

namespace zv {

int rollDots(int paperMm);            // 576 on 80 mm paper, 384 on 58 mm
double rollPrintableMm(int paperMm);  // 72 or 48
double rollDpi(int paperMm);          // dots per inch across the printable width

// Renders every page of the PDF at the resolution, in page order. Throws
// std::runtime_error when the bytes are no readable PDF.
QCoro::Task<std::vector<QImage>> renderPdfPages(QByteArray pdf, double dpi);

// The pages as images for the printer; a conversion failure passes to the caller.
QCoro::Task<std::vector<MonoImage>> rasterizePdf(QByteArray pdf, int paperMm);

// One rendered page to its 1-bit picture of targetWidth dots.
MonoImage monoFromImage(const QImage& page, int targetWidth);

}  // namespace zv
