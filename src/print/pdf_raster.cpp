/*
 * Turns PDF bytes into the 1-bit page pictures a roll printer takes. rasterizePdf derives the dot
 * width and the resolution from the paper, waits for renderPdfPages to draw the pages in order,
 * then packs each with monoFromImage and trims it. No state is kept between calls.
 */
#include "print/pdf_raster.h"

#include <QPdfDocument>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/await_signal.h"
#include "platform/pdf_load.h"

namespace zv {

int rollDots(int paperMm) {
    return paperMm > 58 ? 576 : 384;
}
double rollPrintableMm(int paperMm) {
    return paperMm > 58 ? 72.0 : 48.0;
}
// 8 dots a millimetre on both papers: 576 / (72 / 25.4) and 384 / (48 / 25.4) both give 203.2.
double rollDpi(int paperMm) {
    return rollDots(paperMm) / (rollPrintableMm(paperMm) / 25.4);
}

QCoro::Task<std::vector<QImage>> renderPdfPages(QByteArray pdf, double dpi) {
    LoadedPdf loaded(pdf);
    QPdfDocument& doc = loaded.doc();
    std::vector<QImage> pages;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QSizeF pt = doc.pagePointSize(i);
        // PDF sizes are in points of 1/72 inch: 144 points at 203.2 dpi make 406.4, rounded to 406
        // pixels.
        const QSize px(int(std::lround(pt.width() * dpi / 72.0)), int(std::lround(pt.height() * dpi / 72.0)));
        QImage img = doc.render(i, px);
        if (img.isNull()) throw std::runtime_error("page could not be rendered");
        pages.push_back(std::move(img));
    }
    co_return pages;
}

MonoImage monoFromImage(const QImage& page, int targetWidth) {
    const QImage rgba = page.convertToFormat(QImage::Format_RGBA8888);
    const size_t rowBytes = size_t(rgba.width()) * 4;
    // fromRgba expects rows without gaps, so the buffer is passed in place only when QImage added
    // no padding.
    if (size_t(rgba.bytesPerLine()) == rowBytes)
        return MonoImage::fromRgba({rgba.constBits(), rowBytes * size_t(rgba.height())}, rgba.width(),
                                   rgba.height(), targetWidth);
    std::vector<uint8_t> px(rowBytes * size_t(rgba.height()));  // drop the row padding
    for (int y = 0; y < rgba.height(); ++y) memcpy(px.data() + y * rowBytes, rgba.constScanLine(y), rowBytes);
    return MonoImage::fromRgba(px, rgba.width(), rgba.height(), targetWidth);
}

QCoro::Task<std::vector<MonoImage>> rasterizePdf(QByteArray pdf, int paperMm) {
    const int dots = rollDots(paperMm);
    const int dpi = rollDpi(paperMm);
    const auto pages = co_await renderPdfPages(pdf, dpi);
    std::vector<MonoImage> out;
    out.reserve(pages.size());
    for (const auto& page : pages) out.push_back(monoFromImage(page, dots).trimBottom());
    co_return out;
}

}  // namespace zv
