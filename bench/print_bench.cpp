// Printing: an 80 mm receipt of 30 lines from the invoice to the ESC/POS bytes (build the PDF,
// rasterise it, convert to raster bands; the target is under 150 ms a receipt), and an A4
// contract of several pages through the system printer (a PDF printer file here), the way the
// dialog printed before (each page at the printer's 1200 dpi, on the UI thread) and now.
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "platform/clock.h"
#include "platform/pdf_load.h"
#include "platform/preferences.h"
#include "platform/print_dialog.h"
#include "print/documents.h"
#include "print/escpos.h"
#include "print/pdf_raster.h"

using namespace zv;

namespace {
QCoro::Task<QByteArray> receiptToEscPos(const Docs& docs, AppSettings shop, Invoice inv) {
    const QByteArray pdf = co_await docs.receipt(shop, inv, false, 80);
    const auto pages = co_await rasterizePdf(pdf, 80);
    co_return EscPos::document(pages, true);
}

// A size line of /proc/self/status in MB (Linux): VmHWM the largest resident size since the last
// reset, VmRSS the one now.
double statusMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024;
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void setUpPrinter(QPrinter& printer, const QString& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
}

// How the dialog printed before: every page rendered to fill the paper at the printer's own
// resolution, and painted, on the calling thread.
void printTheOldWay(QPrinter& printer, const QByteArray& pdf) {
    LoadedPdf loaded(pdf);
    QPdfDocument& doc = loaded.doc();
    QPainter painter(&printer);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0) printer.newPage();
        const QSizeF pt = doc.pagePointSize(i);
        const double scale = std::min(paper.width() / pt.width(), paper.height() / pt.height());
        painter.drawImage(QPointF(0, 0), doc.render(i, (pt * scale).toSize()));
    }
}

struct PrintFigures {
    double ms = 0, stallMs = 0, start = 0, peak = 0, fileMb = 0;
};

void show(const char* what, const PrintFigures& f) {
    std::printf(
        "%-34s %8.1f ms, the window stopped at most %7.1f ms, resident %5.1f MB then at most %6.1f MB, "
        "file %5.2f MB\n",
        what, f.ms, f.stallMs, f.start, f.peak, f.fileMb);
}
}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    AppSettings shop;
    shop.storeName = QStringLiteral("زرفيلا موبايل");
    shop.address = QStringLiteral("شارع التحرير، الدقي");
    shop.phone = QStringLiteral("01001234567");

    // The scale: a shop of a thousand invoices.
    MemoryPreferences prefs;
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    bench::openShop(store);
    bench::fillShop(store, 200, 1000);
    bench::measureScale(store);

    Invoice inv;
    inv.number = 1001;
    inv.type = "sale";
    inv.partyName = QStringLiteral("محمود حسن");
    inv.cashier = QStringLiteral("سارة");
    inv.date = DateTime(2026, 3, 1, 18, 5);
    for (int i = 1; i <= 30; ++i)
        inv.lines.push_back(Line("p" + QString::number(i),
                                 QStringLiteral("صنف تجربة رقم ") + QString::number(i), i % 3 + 1, 25.5 * i,
                                 10));
    inv.paid = inv.total();

    const Docs docs(PrintFonts::load());
    QByteArray bytes = QCoro::waitFor(receiptToEscPos(docs, shop, inv));  // warm-up: fonts, caches
    const int runs = 20;
    bench::Figures receipt;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        bytes = QCoro::waitFor(receiptToEscPos(docs, shop, inv));
        receipt.add(bench::ms(t));
    }
    receipt.print("80 mm receipt, 30 lines, to ESC/POS", 150);
    std::printf("stream: %lld bytes\n", static_cast<long long>(bytes.size()));

    // A contract of 36 installments and a long text: several A4 pages.
    InstallmentPlan plan;
    plan.number = 7;
    for (int i = 0; i < 36; ++i) {
        Installment due;
        due.due = DateTime(2026, 4, 1).addDays(30 * i);
        due.amount = 1000;
        plan.schedule.push_back(due);
    }
    QString text = QStringLiteral("عقد بيع بالتقسيط\n");
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("بند رقم %1: يلتزم المشتري بسداد القسط في موعده.\n").arg(i + 1);
    text += QStringLiteral("توقيع البائع");
    const QByteArray contract = QCoro::waitFor(docs.installmentContract(shop, plan, text));
    LoadedPdf probe(contract);
    std::printf("\nA4 contract, %d pages, to a 1200 dpi PDF printer:\n", probe.doc().pageCount());

    QTemporaryDir dir;
    const auto fileMb = [](const QString& file) { return QFile(file).size() / 1e6; };
    PrintFigures before;
    {
        const QString file = dir.filePath("before.pdf");
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, file);
        resetPeak();
        before.start = statusMb("VmRSS");
        QElapsedTimer t;
        t.start();
        printTheOldWay(printer, contract);
        before.ms = before.stallMs = bench::ms(t);
        before.peak = statusMb("VmHWM");
        before.fileMb = fileMb(file);
    }
    show("before (1200 dpi, on the UI thread)", before);

    PrintFigures after;
    {
        const QString file = dir.filePath("after.pdf");
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, file);
        // The longest the event loop went without running a zero timer.
        QElapsedTimer sinceTick;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            after.stallMs = std::max(after.stallMs, bench::ms(sinceTick));
            sinceTick.restart();
        });
        resetPeak();
        after.start = statusMb("VmRSS");
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        ticks.start(0);
        QCoro::waitFor(printPdfPages(printer, contract, 0, -1, QPointer<QWidget>()));
        after.ms = bench::ms(t);
        after.stallMs = std::max(after.stallMs, bench::ms(sinceTick));
        after.peak = statusMb("VmHWM");
        after.fileMb = fileMb(file);
    }
    show("now (300 dpi, a page a step)", after);
    return 0;
}
