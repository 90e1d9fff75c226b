// The counter in a big shop: 20,000 products and 100,000 invoices. Prints the time from a keystroke
// in the search field to the filtered catalog painted, and from the save button of the checkout
// to the invoice detail painted. Targets: under 10 ms and under 50 ms.

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screen_bench_util.h"
#include "screens/app_context.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "screens/counter/pos_screen.h"
#include "ui/navigator.h"
#include "ui/theme.h"

using namespace zv;
using zv::bench::awaited;
using zv::bench::Figures;
using zv::bench::ms;

namespace {

constexpr int kProducts = 20000;
constexpr int kInvoices = 100000;
constexpr int kRounds = 15;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::setUpScreens();
    // The desktop preferences, so that the document is written as at the counter: the bytes go to
    // the writer thread as they are.
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath(QStringLiteral("prefs")));
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    QCoro::waitFor(store.load());
    store.finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                      QStringLiteral("phones"));
    store.login(store.cashiers.front(), QStringLiteral("1234"));
    bench::fillShop(store, kProducts, kInvoices);
    store.commit();
    QCoro::waitFor(awaited(store.lastSave()));
    std::printf("shop: %zu products, %zu invoices\n", store.products.size(), store.invoices.size());

    FakeUrlLauncher urls;
    AppContext ctx{store, urls};
    Navigator nav;
    nav.resize(1280, 720);
    auto* pos = new PosScreen(ctx);
    nav.setHome(pos);
    nav.show();
    QApplication::processEvents();

    auto* search = pos->findChild<QLineEdit*>(QStringLiteral("search"));
    auto* grid = pos->findChild<QTableView*>(QStringLiteral("catalog"));

    // A keystroke: the filter over every product and the grid painted again.
    Figures typing;
    const QString query = QStringLiteral("صنف 1234");
    bench::typeTimed(search, grid, query, kRounds, typing);
    std::printf("catalog after \"%s\": %d products\n", qPrintable(query), pos->catalog()->productCount());

    // Save: the sale recorded, the sheet closed, the cart emptied and the invoice detail painted.
    // Before it, a keystroke in the sheet's discount field: every amount and the customer list
    // brought up to date and the sheet painted again.
    Figures saving, storing, sheetTyping;
    search->clear();
    QApplication::processEvents();
    for (int r = 0; r < kRounds; ++r) {
        pos->add(store.products[std::size_t(r * 97) % store.products.size()]);
        pos->add(store.products[std::size_t(r * 89 + 5) % store.products.size()]);
        QTest::mouseClick(pos->findChild<QPushButton*>(QStringLiteral("cartButton")), Qt::LeftButton);
        QApplication::processEvents();
        auto* sheet = nav.window()->findChild<CheckoutSheet*>(QStringLiteral("checkoutSheet"));
        if (!sheet) {
            std::printf("the checkout did not open\n");
            return 1;
        }
        auto* discount = sheet->findChild<QLineEdit*>(QStringLiteral("discount"));
        for (const QString& typed : {QStringLiteral("1"), QStringLiteral("10"), QString()}) {
            QElapsedTimer k;
            k.start();
            discount->setText(typed);
            sheet->repaint();
            QApplication::processEvents();
            sheetTyping.add(ms(k));
        }
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("save"));
        QElapsedTimer t;
        double recorded = -1;
        auto once = QObject::connect(&store, &AppStore::changed, [&] {
            if (recorded < 0) recorded = ms(t);
        });
        t.start();
        QTest::mouseClick(save, Qt::LeftButton);
        QObject::disconnect(once);
        QWidget* detail = nullptr;
        while (!(detail = qobject_cast<InvoiceDetailScreen*>(nav.top()))) QApplication::processEvents();
        detail->repaint();
        saving.add(ms(t));
        storing.add(recorded);
        nav.pop();
        QApplication::processEvents();
        QCoro::waitFor(awaited(store.lastSave()));
    }

    typing.print("keystroke to filtered catalog", 10);
    sheetTyping.print("keystroke in the checkout (2,000 customers)", 10);
    saving.print("save to invoice detail", 50);
    storing.print("  of it: the checks, the sale and its commit", 50);
    return 0;
}
