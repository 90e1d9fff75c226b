/*
 * Answers questions about a finished PDF from two sources: poppler's command-line tools, whose
 * printed text or picture is parsed here, and QtPdf, which gives page sizes and a rendering inside
 * the process. The text queries go through run(), which hands the bytes to a tool in a temporary
 * file and returns what it printed. Pages count from 0 in the calls and from 1 on the tools'
 * command lines, hence each page + 1. A tool that fails or runs out of time throws, so its silence
 * can't pass for an empty result.
 */
#include "support/pdf_probe.h"

#include <zbar.h>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <stdexcept>

#include "platform/pdf_load.h"

namespace zv::test {

namespace {
QString run(const QString& program, QStringList args, const QByteArray& pdf) {
    QTemporaryFile file;
    if (!file.open()) throw std::runtime_error("no temporary file");
    file.write(pdf);
    // The tool opens the file by name in another process, so the bytes must have left this one's
    // buffer first.
    file.flush();
    args << file.fileName();
    // Without "-" pdftotext would write a text file beside its input and leave standard output
    // empty.
    if (program == "pdftotext") args << "-";
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error((program + " failed: " + p.readAllStandardError()).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

QList<PdfFont> pdfFonts(const QByteArray& pdf) {
    QList<PdfFont> out;
    const QStringList lines = run("pdffonts", {}, pdf).split('\n', Qt::SkipEmptyParts);
    for (int i = 2; i < lines.size(); ++i) {  // two heading lines
        const QStringList cols = lines[i].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (cols.size() < 5) continue;
        PdfFont f;
        f.name = cols[0].section('+', -1);
        // Only the first word is kept: "CID TrueType" gives "CID".
        f.type = cols[1];
        // name, type (one or two words), encoding, emb, sub, uni, object, id
        f.embedded = cols[cols.size() - 5] == "yes";
        // Counting from the end is immune to a type of two words: "AAAAAA+Amiri CID TrueType
        // Identity-H yes yes yes 12 0" has 9 columns, and 9 - 5 = 4 is the first "yes", the emb
        // column.
        out << f;
    }
    return out;
}

QList<QSizeF> pdfPageSizes(const QByteArray& pdf) {
    LoadedPdf loaded(pdf);
    QList<QSizeF> out;
    for (int i = 0; i < loaded.doc().pageCount(); ++i) out << loaded.doc().pagePointSize(i);
    return out;
}

QString pdfText(const QByteArray& pdf, int page) {
    QStringList args{"-enc", "UTF-8"};
    // A negative page leaves the range out, and the tool then reads the whole document.
    if (page >= 0) args << "-f" << QString::number(page + 1) << "-l" << QString::number(page + 1);
    // Readers give Arabic in its presentation forms and wrap runs in direction marks; compare
    // the plain letters instead.
    QString t = run("pdftotext", args, pdf).normalized(QString::NormalizationForm_KC);
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    return t.remove(marks);
}

QStringList pdfLinesLeftToRight(const QByteArray& pdf, int page) {
    const QString html = run(
        "pdftotext",
        {"-enc", "UTF-8", "-bbox", "-f", QString::number(page + 1), "-l", QString::number(page + 1)}, pdf);
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
                       "([^<]*)</word>"));
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    struct Word {
        double x, y;
        QString text;
    };
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString t = m.captured(5);
        // "&amp;" is decoded last: done first, the escaped text "&amp;lt;" would become "&lt;" and
        // then wrongly "<".
        t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
        t.replace("&amp;", "&");
        t = t.normalized(QString::NormalizationForm_KC).remove(marks);
        // A word made of direction marks alone is empty by now and would add a stray blank to its
        // line.
        if (t.isEmpty()) continue;
        // The middle of the word's height tells its line.
        words.append(
            {m.captured(1).toDouble(), (m.captured(2).toDouble() + m.captured(4).toDouble()) / 2, t});
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.y < b.y; });
    QList<QList<Word>> lines;
    double lineY = -1e9;
    for (const auto& w : words) {
        // The distance is taken from the first word of the line, not from the one before, so small
        // steps can't chain lines together: middles at 100, 101.5 and 102.5 points give one line
        // of the first two and a new one for the third.
        if (lines.isEmpty() || w.y - lineY > 2) {
            lines.append(QList<Word>());
            lineY = w.y;
        }
        lines.back().append(w);
    }
    QStringList out;
    for (auto& l : lines) {
        std::sort(l.begin(), l.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
        QStringList texts;
        for (const auto& w : l) texts << w.text;
        out << texts.join(u' ');
    }
    return out;
}

QString pdfTitle(const QByteArray& pdf) {
    const QString info = run("pdfinfo", {}, pdf);
    for (const QString& line : info.split('\n'))
        if (line.startsWith("Title:")) return line.mid(6).trimmed();
    return {};
}

QImage renderPage(const QByteArray& pdf, int page, double dpi) {
    LoadedPdf loaded(pdf);
    const QSizeF pt = loaded.doc().pagePointSize(page);
    // A point is 1/72 inch, so a page 595 points wide at 144 dpi becomes 1190 pixels wide.
    const QImage img = loaded.doc().render(page, (pt * dpi / 72.0).toSize());
    QImage paper(img.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, img);
    return paper;
}

QImage renderPageByReader(const QByteArray& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString in = dir.filePath("page.pdf"), out = dir.filePath("page");
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("no temporary file");
    file.write(pdf);
    file.close();
    QProcess p;
    // With -singlefile the tool adds no page number to the name, so the grey picture is exactly
    // "page.pgm" in the temporary directory.
    p.start("pdftoppm", {"-r", QString::number(dpi), "-gray", "-singlefile", "-f", QString::number(page + 1),
                         "-l", QString::number(page + 1), in, out});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error(("pdftoppm failed: " + p.readAllStandardError()).toStdString());
    QImageReader reader(out + ".pgm");
    reader.setAllocationLimit(0);  // an A4 page at 600 dpi is larger than the reader allows by default
    QImage img = reader.read();
    if (img.isNull()) throw std::runtime_error("pdftoppm gave no picture");
    return img;
}

QStringList decodeQr(const QImage& image) {
    const int pad = 40;
    QImage grey(image.width() + 2 * pad, image.height() + 2 * pad, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        QPainter p(&grey);
        p.drawImage(pad, pad, image);
    }
    std::vector<uint8_t> px(size_t(grey.width()) * grey.height());
    // Copied line by line because QImage rounds each line up to 4 bytes while zbar expects them
    // packed: a width of 401 is stored as 404 bytes.
    for (int y = 0; y < grey.height(); ++y)
        memcpy(px.data() + size_t(y) * grey.width(), grey.constScanLine(y), size_t(grey.width()));
    zbar::ImageScanner scanner;
    // Every kind of code is switched off first and QR switched on after; in the other order
    // nothing would be left on.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The zbar image refers to the bytes of px without copying them, so px has to outlive the
    // scan.
    zbar::Image z(unsigned(grey.width()), unsigned(grey.height()), "Y800", px.data(), px.size());
    scanner.scan(z);
    QStringList out;
    for (auto s = z.symbol_begin(); s != z.symbol_end(); ++s) out << QString::fromStdString(s->get_data());
    return out;
}

}  // namespace zv::test
