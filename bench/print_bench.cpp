// An 80 mm receipt of 30 lines from the invoice to the ESC/POS bytes: build the PDF, rasterise
// it, convert to raster bands. Prints the times; the target is under 150 ms a receipt.
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    AppSettings shop;
    shop.storeName = QStringLiteral("زرفيلا موبايل");
    shop.address = QStringLiteral("شارع التحرير، الدقي");
    shop.phone = QStringLiteral("01001234567");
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
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        bytes = QCoro::waitFor(receiptToEscPos(docs, shop, inv));
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "80 mm receipt, 30 lines, invoice to ESC/POS: median %.1f ms, best %.1f ms, worst %.1f ms (%d "
        "runs)\n",
        ms[ms.size() / 2], ms.front(), ms.back(), runs);
    std::printf("stream: %lld bytes; target under 150 ms\n", static_cast<long long>(bytes.size()));
    return 0;
}
