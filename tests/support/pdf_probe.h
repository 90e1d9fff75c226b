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
// The words of each line of a page as they sit from the left edge to the right one (pdftotext
// -bbox), joined by a blank; lines top to bottom. A left-to-right run reads in it as written, so
// "2025/03/07 02:05 PM" there means the date and time are shown in that order.
QStringList pdfLinesLeftToRight(const QByteArray& pdf, int page = 0);
QString pdfTitle(const QByteArray& pdf);                         // the document title of the metadata
QImage renderPage(const QByteArray& pdf, int page, double dpi);  // on white paper
// The page as a PDF reader draws it (pdftoppm), in grey.
QImage renderPageByReader(const QByteArray& pdf, int page, int dpi);
// Every QR code libzbar finds on the picture (padded with white first).
QStringList decodeQr(const QImage& image);

}  // namespace zv::test
