/*
 * Prints PDF documents into PDF files and measures what arrived: the number of pages, the pixel
 * size of the images and the rectangle covered by ink. Documents take three routes: through
 * FakePrintDialog, straight to printPdfPages with a PdfPrinter, or through QtPrintDialog with its
 * widgets operated by the test. Source and output are rendered by the same helper and compared, so
 * no reference pictures are needed. The jobs are asynchronous, so the output is read only after
 * test::wait returns and while its temporary directory still exists.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "platform/print_dialog.h"
#include "print/documents.h"
#include "support/pdf_probe.h"
#include "support/wait.h"

using namespace zv;

namespace {

Invoice printedSale() {
    Invoice inv;
    inv.id = "i15";
    inv.number = 15;
    inv.type = "sale";
    inv.partyName = QStringLiteral("محمود حسن");
    inv.lines = {Line("p1", QStringLiteral("شاحن سريع"), 1, 350, 200),
                 Line("p2", QStringLiteral("جراب سيليكون"), 2, 75.5, 30)};
    // Set after the lines, so the amount is taken from a total that already has them and the sale
    // is paid in full.
    inv.paid = inv.total();
    inv.date = DateTime(2026, 3, 1, 18, 5);
    return inv;
}

QByteArray saleDocument(bool a4) {
    const Docs docs = test::wait(Docs::load());
    AppSettings shop;
    shop.storeName = QStringLiteral("زرفيلا موبايل");
    return test::wait(docs.receipt(shop, printedSale(), a4, 80));
}

// A4 pages, each with one black square that moves 10 mm to the right from page to page, so a
// page's place in the output tells which page it was.
QByteArray squaresPdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the paper, so 20 mm in the drawing is
    // 20 mm on the page.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    // The painter works in dots at the resolution set above, about 11.81 to the millimetre. The
    // 300 here and in setResolution must change together.
    const double mm = 300 / 25.4;
    for (int i = 0; i < pages; ++i) {
        // The writer already has its first page open, so asking for a new one at i = 0 would put a
        // blank page in front.
        if (i) pdf.newPage();
        // Page 0 has its square from 20 to 60 mm and page 5 from 70 to 110 mm. Neighbouring pages
        // differ by 10 mm, about 28 points, far more than expectSameRect lets pass.
        p.fillRect(QRectF((20 + 10 * i) * mm, 30 * mm, 40 * mm, 40 * mm), Qt::black);
    }
    // The PDF is complete only once painting ends, so this has to come before the bytes are
    // returned.
    p.end();
    return bytes;
}

// A file that cannot be opened gives empty bytes, not an error.
QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string sizeText(QSize s) {
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

// The page counts from 1, as pdfimages lists it, while inkIn counts pages from 0.
struct PrintedImage {
    int page;
    QSize size;
};

// The images in the PDF as a reader finds them (pdfimages).
std::vector<PrintedImage> imagesIn(const QString& file) {
    QProcess p;
    p.start("pdfimages", {"-list", file});
    // A tool that is not installed, runs longer than a minute or exits with an error throws, so it
    // cannot be mistaken for a PDF without images.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) throw std::runtime_error("pdfimages failed");
    std::vector<PrintedImage> out;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The first two lines of the list are the column titles and a rule.
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(' ');
        // The columns used are page, type, width and height, at 0, 2, 3 and 4. Rows of another
        // type, such as the soft mask of a transparent image, are left out so that they do not
        // count as a second image.
        if (f.size() > 4 && f[2] == "image") out.push_back({f[0].toInt(), QSize(f[3].toInt(), f[4].toInt())});
    }
    return out;
}

// Where the ink of a page lies, in points (from a rendering at 36 dpi).
QRectF inkIn(const QByteArray& pdf, int page) {
    const QImage img = test::renderPage(pdf, page, 36);
    // Starts as a null rectangle, which a union ignores, so the first dark pixel alone sets the
    // box.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    // At 36 dpi one pixel covers two points, hence the factor. A page without ink gives an empty
    // rectangle at the origin.
    return QRectF(box.x() * 2.0, box.y() * 2.0, box.width() * 2.0, box.height() * 2.0);
}

// Within the rendering's two points either way.
void expectSameRect(const QRectF& a, const QRectF& b, const std::string& what) {
    // Edges in two unscaled renderings differ by whole pixels of 2 points, so 4.5 accepts a shift
    // of two pixels and refuses three.
    EXPECT_NEAR(a.left(), b.left(), 4.5) << what;
    EXPECT_NEAR(a.top(), b.top(), 4.5) << what;
    EXPECT_NEAR(a.right(), b.right(), 4.5) << what;
    EXPECT_NEAR(a.bottom(), b.bottom(), 4.5) << what;
}

// The order of the members matters: file is built from dir, and the printer, declared last, is
// destroyed before the directory is removed.
struct PdfPrinter {
    QTemporaryDir dir;
    QString file = dir.filePath("printed.pdf");
    QPrinter printer{QPrinter::HighResolution};
    explicit PdfPrinter(int dpi) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setResolution(dpi);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Puts the painter's origin at the corner of the paper instead of the printable area, so
        // positions can be compared with the source directly.
        printer.setFullPage(true);
    }
};

}  // namespace

// The printer gets each page as one image of the page's size at its resolution, never more than
// the useful one, placed where the document has it.
TEST(SystemPrint, PagesReachThePrinterAtItsResolution) {
    const QByteArray a4 = saleDocument(true);
    const QByteArray roll = saleDocument(false);
    const QSizeF rollPt = test::pdfPageSizes(roll).value(0);
    // 204.09 points are 72 mm (204.09 / 72 * 25.4), the page width of the receipt made for 80.
    ASSERT_NEAR(rollPt.width(), 204.09, 0.5);
    const auto rollPx = [&](int dpi) {
        return QSize(qRound(rollPt.width() * dpi / 72), qRound(rollPt.height() * dpi / 72));
    };
    // A4 at 300 dpi is 2480 by 3508 pixels, and half of that each way at 150. The rows for 1200
    // dpi expect the 300 dpi size, which is where the useful resolution ends.
    struct Case {
        const char* what;
        const QByteArray& pdf;
        int printerDpi;
        QSize image;
    } cases[] = {
        {"A4 invoice at 300 dpi", a4, 300, {2480, 3508}},
        {"A4 invoice at 150 dpi", a4, 150, {1240, 1754}},
        {"A4 invoice on a 1200 dpi printer", a4, 1200, {2480, 3508}},
        {"roll receipt at 300 dpi", roll, 300, rollPx(300)},
        {"roll receipt on a 1200 dpi printer", roll, 1200, rollPx(300)},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        FakePrintDialog dialog;
        dialog.printInto = dir.filePath("printed.pdf");
        dialog.resolution = c.printerDpi;
        test::wait(dialog.printPdf("فاتورة بيع-15", c.pdf));
        const auto images = imagesIn(dialog.printInto);
        ASSERT_EQ(images.size(), 1u) << c.what;
        EXPECT_EQ(images[0].page, 1) << c.what;
        EXPECT_EQ(sizeText(images[0].size), sizeText(c.image)) << c.what;
        const QByteArray printed = fileBytes(dialog.printInto);
        ASSERT_EQ(test::pdfPageSizes(printed).size(), 1) << c.what;
        // The right number of pixels could still be stretched or shifted on the paper; only the
        // ink shows that.
        expectSameRect(inkIn(printed, 0), inkIn(c.pdf, 0), c.what);
    }
}

// While a document of several pages prints, the event loop goes on: a timer keeps firing and
// the window keeps painting, page after page.
TEST(SystemPrint, TheWindowKeepsRunningWhileTheDocumentPrints) {
    struct Counting : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } window;
    window.resize(200, 200);
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        window.update();
    });
    // With an interval of 0 the timer fires whenever the event loop gets a turn, so ticks shows
    // how often the job let go of it.
    timer.start(0);

    constexpr int kPages = 6;
    const QByteArray pdf = squaresPdf(kPages);
    PdfPrinter out(150);
    const QPointer<QWidget> guard(&window);
    auto job = printPdfPages(out.printer, pdf, 0, -1, guard);
    EXPECT_FALSE(job.isReady());  // the caller has the event loop back before the first page
    // Taken after the job is started, so earlier paints of the window do not count.
    const int paintsBefore = window.paints;
    test::wait(std::move(job));
    EXPECT_GE(ticks, kPages);
    EXPECT_GE(window.paints - paintsBefore, kPages);

    const QByteArray printed = fileBytes(out.file);
    ASSERT_EQ(test::pdfPageSizes(printed).size(), kPages);
    for (int i = 0; i < kPages; ++i)
        expectSameRect(inkIn(printed, i), inkIn(pdf, i), "page " + std::to_string(i));
}

// The pages chosen in the dialog, and only those, in order.
TEST(SystemPrint, ThePageRangeIsPrinted) {
    const QByteArray pdf = squaresPdf(6);
    struct Case {
        // Both ends count from 0 and are included. A last of -1 means through the end, and one
        // past the end is cut: 4 to 99 of six pages gives pages 4 and 5.
        int first, last;
        std::vector<int> pages;
    } cases[] = {{0, -1, {0, 1, 2, 3, 4, 5}}, {1, 2, {1, 2}}, {4, 99, {4, 5}}, {3, 3, {3}}};
    for (const auto& c : cases) {
        PdfPrinter out(150);
        // A guard that is null from the start means there is no window to watch, and the pages
        // still print. Only a guard that becomes null during the job ends it.
        const QPointer<QWidget> noWindow;
        test::wait(printPdfPages(out.printer, pdf, c.first, c.last, noWindow));
        const QByteArray printed = fileBytes(out.file);
        ASSERT_EQ(test::pdfPageSizes(printed).size(), qsizetype(c.pages.size())) << c.first << "-" << c.last;
        for (size_t i = 0; i < c.pages.size(); ++i)
            expectSameRect(inkIn(printed, int(i)), inkIn(pdf, c.pages[i]),
                           "page " + std::to_string(c.pages[i]));
    }
}

// The window going away (the program closing) ends the job with the pages it has.
TEST(SystemPrint, AJobEndsWhenItsWindowGoes) {
    auto window = std::make_unique<QWidget>();
    const QPointer<QWidget> guard(window.get());
    // Fires once the wait below runs the event loop, so the window goes while the job is under
    // way. That clears guard, which is how the job learns of it.
    QTimer::singleShot(0, [&] { window.reset(); });
    const QByteArray pdf = squaresPdf(6);
    PdfPrinter out(150);
    test::wait(printPdfPages(out.printer, pdf, 0, -1, guard));
    const auto pages = test::pdfPageSizes(fileBytes(out.file)).size();
    // How many pages get through depends on timing, so only the limits are checked: at least one,
    // but not all six.
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 6);
}

TEST(SystemPrint, FailuresReachTheCaller) {
    struct Case {
        const char* what;
        QByteArray pdf;
        bool writable;
    } cases[] = {
        {"no PDF", "not a pdf", true},
        {"the printer cannot start", squaresPdf(2), false},
    };
    for (const auto& c : cases) {
        PdfPrinter out(150);
        // The directory "missing" is never created, so the output file cannot be opened.
        if (!c.writable) out.printer.setOutputFileName(out.dir.filePath("missing/printed.pdf"));
        const QPointer<QWidget> noWindow;
        // The call and the wait are both inside, so the exception counts whether it comes at once
        // or with the result.
        EXPECT_THROW(test::wait(printPdfPages(out.printer, c.pdf, 0, -1, noWindow)), std::runtime_error)
            << c.what;
        EXPECT_FALSE(QFile::exists(out.file)) << c.what;
    }
}

// The desktop dialog: Print with a page range prints those pages into the chosen file; Cancel,
// or the window closing under the dialog, prints nothing and ends the job.
TEST(SystemPrint, TheDesktopDialogPrintsWhatIsChosen) {
    const QByteArray pdf = squaresPdf(5);
    struct Case {
        const char* what;
        enum { print, cancel, closeWindow } action;
        // These count from 1, as the dialog shows them, while pages counts from 0: 2 to 3 expects
        // {1, 2}.
        int from, to;  // 0: every page
        std::vector<int> pages;
    } cases[] = {
        {"every page", Case::print, 0, 0, {0, 1, 2, 3, 4}},
        {"pages 2 to 3", Case::print, 2, 3, {1, 2}},
        {"cancelled", Case::cancel, 0, 0, {}},
        {"the window closed", Case::closeWindow, 0, 0, {}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("printed.pdf");
        auto window = std::make_unique<QWidget>();
        window->show();
        QtPrintDialog desktop(window.get());
        auto job = desktop.printPdf("عقد T-7", pdf);
        // The job has to open its dialog before printPdf returns, since no event loop has run by
        // this point. The dialog is found through the window because it is a child of it.
        auto* dialog = window->findChild<QPrintDialog*>();
        ASSERT_TRUE(dialog) << c.what;
        EXPECT_EQ(dialog->windowTitle(), "عقد T-7");
        auto* printers = dialog->findChild<QComboBox*>("printers");
        // Finds the entry by the text Qt gives it in English; under another translation findText
        // would return -1 and select nothing.
        printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
        dialog->findChild<QLineEdit*>("filename")->setText(file);
        if (c.from) {
            // The numbers count only when the range option is chosen; otherwise the dialog prints
            // every page.
            dialog->findChild<QAbstractButton*>("printRange")->click();
            dialog->findChild<QSpinBox*>("from")->setValue(c.from);
            dialog->findChild<QSpinBox*>("to")->setValue(c.to);
        }
        // Destroying the window deletes the dialog with it, so dialog must not be used after this
        // point.
        if (c.action == Case::print)
            dialog->accept();
        else if (c.action == Case::cancel)
            dialog->reject();
        else
            window.reset();
        test::wait(std::move(job));
        ASSERT_EQ(QFile::exists(file), c.action == Case::print) << c.what;
        if (c.action != Case::print) continue;
        const QByteArray printed = fileBytes(file);
        const auto paper = test::pdfPageSizes(printed);
        ASSERT_EQ(paper.size(), qsizetype(c.pages.size())) << c.what;
        // Shrunk only where the paper (A4 or Letter, by the machine's locale) is smaller.
        const QSizeF page = test::pdfPageSizes(pdf)[0];
        // An A4 page of 595 by 842 points on Letter paper of 612 by 792 gives min(1, 1.03, 0.94) =
        // 0.94. On A4 paper the factor is 1, and larger paper never enlarges the page.
        const double fit =
            std::min({1.0, paper[0].width() / page.width(), paper[0].height() / page.height()});
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const QRectF ink = inkIn(pdf, c.pages[i]);
            // A shrunk page stays at the top left corner of the paper, so the ink's position and
            // size scale by the same factor.
            expectSameRect(inkIn(printed, int(i)), QRectF(ink.topLeft() * fit, ink.size() * fit),
                           std::string(c.what) + ", page " + std::to_string(c.pages[i]));
        }
    }
}
