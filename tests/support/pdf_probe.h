#pragma once

// Looks inside finished PDFs the way a reader would: fonts, page sizes, text, QR codes.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace zv::test {

struct PdfFont {
    QString name;  // without the subset prefix
    QString type;
    bool embedded = false;
};
QList<PdfFont> pdfFonts(const QByteArray& pdf);     // pdffonts
QList<QSizeF> pdfPageSizes(const QByteArray& pdf);  // points, through QtPdf
// pdftotext in letters (presentation forms folded, direction marks dropped); -1: every page.
QString pdfText(const QByteArray& pdf, int page = -1);
QString pdfTitle(const QByteArray& pdf);                         // the document title of the metadata
QImage renderPage(const QByteArray& pdf, int page, double dpi);  // on white paper
// Every QR code libzbar finds on the picture (padded with white first).
QStringList decodeQr(const QImage& image);

}  // namespace zv::test
