// Stock and parties in a big shop: 20,000 products, 5,000 customers and 1,000 to 300,000 invoices.
// Prints, for each size, the time from a keystroke to the filtered list painted in the stock tab, the
// product picker and the customers tab (target 8 ms each), and the time to open the movement screen
// of a product with 5,000 lines and the account of a customer with 2,000 invoices (50 ms each; fewer
// lines in the smaller shops).
//
// stock_bench [invoices ...]   (default: 1000 10000 100000 300000)

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screen_bench_util.h"
#include "screens/app_context.h"
#include "screens/parties/parties_screen.h"
#include "screens/stock/product_movement_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "screens/stock/products_screen.h"
#include "ui/navigator.h"
#include "ui/theme.h"

using namespace zv;
using zv::bench::Figures;
using zv::bench::ms;

namespace {

constexpr int kProducts = 20000;
constexpr int kCustomers = 5000;
constexpr int kHotProductLines = 5000;      // invoices naming product 0
constexpr int kHotCustomerInvoices = 2000;  // invoices of customer 0
constexpr int kRounds = 10;

// Records go straight into the store's lists instead of through its sale and purchase operations.
// The data depends only on the loop counters, so runs at one size see the same shop.
void fill(AppStore& s, int invoices) {
    std::vector<QString> categoryIds;
    for (int c = 0; c < 20; ++c) {
        auto co = inside(s).addCompany(QStringLiteral("شركة %1").arg(c));
        auto sec = inside(s).addSection(co->id, QStringLiteral("قسم %1").arg(c));
        for (int k = 0; k < 10; ++k)
            categoryIds.push_back(s.addCategory(sec->id, QStringLiteral("فئة %1-%2").arg(c).arg(k))->id);
    }
    for (int i = 0; i < kProducts; ++i) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p-%1").arg(i);
        p->name = QStringLiteral("منتج %1").arg(i);
        p->barcode = QStringLiteral("622%1").arg(i, 10, 10, QLatin1Char('0'));
        // The 20 sections of 10 categories give 200 ids. Taking them in turn puts 100 products in
        // each category; product 205 lands in category 5.
        p->categoryId = categoryIds[std::size_t(i) % categoryIds.size()];
        // Prices run from 100 to 149 and costs from 60 to 89, so each product sells above cost.
        // Stock runs from 0 to 6, which leaves every seventh product out of stock.
        p->price = p->wholesalePrice = p->price3 = 100 + i % 50;
        p->cost = 60 + i % 30;
        p->stock = i % 7;
        inside(s).products.push_back(p);
    }
    bench::addCustomers(s, kCustomers, 500);
    // Indexes the first kCustomers entries, so the list must already hold that many. Zero padding
    // keeps the numbers equally long: customer 42 gets 01000000042.
    for (int i = 0; i < kCustomers; ++i)
        inside(s).customers[std::size_t(i)]->phone = QStringLiteral("010%1").arg(i, 8, 10, QLatin1Char('0'));
    auto supplier = std::make_shared<Party>();
    supplier->id = QStringLiteral("su-0");
    supplier->supplier = true;
    supplier->name = QStringLiteral("مورد");
    inside(s).suppliers.push_back(supplier);

    const DateTime start(2022, 1, 1, 9);
    inside(s).invoices.reserve(std::size_t(invoices));
    qint64 sales = 0, purchases = 0;
    // Spacing between the hot customer's invoices: 300,000 / 2,000 = 150. At 1,000 invoices the
    // division gives 0, and max keeps the modulo below from dividing by zero.
    const int customerEvery = std::max(1, invoices / kHotCustomerInvoices);
    const int productEvery = std::max(1, invoices / kHotProductLines);
    for (int n = 0; n < invoices; ++n) {
        auto inv = std::make_shared<Invoice>();
        inv->id = QStringLiteral("inv-%1").arg(n);
        const bool purchase = n % 10 == 0;
        inv->type = purchase ? QStringLiteral("purchase") : QStringLiteral("sale");
        // Purchases and sales are numbered separately: n = 0 is purchase 1, n = 1 is sale 1, and n
        // = 10 is purchase 2.
        inv->number = purchase ? ++purchases : ++sales;
        // The purchase test comes first, so every tenth invoice goes to the supplier. With a
        // spacing of 150, customer 0 gets n = 1, 151, 301 and so on, 2,000 in all. The remainder
        // is written 1 % customerEvery because at a spacing of 1 a plain 1 would never match;
        // there customer 0 gets all 900 sales of the 1,000 invoices.
        const Party* party = purchase ? supplier.get()
                             : n % customerEvery == 1 % customerEvery
                                 ? inside(s).customers[0].get()
                                 : inside(s).customers[std::size_t(n) % kCustomers].get();
        inv->partyId = party->id;
        inv->partyName = party->name;
        const bool hot = n % productEvery == 3 % productEvery;
        for (int l = 0; l < 2; ++l) {
            // Only the first line of a hot invoice is forced to product 0; the other lines are
            // scattered over the catalogue. At 300,000 invoices n = 3 is hot, so its lines name
            // product 0 and product 3 * 7 + 131 + 1 = 153.
            const auto& p = hot && l == 0 ? inside(s).products[0]
                                          : inside(s).products[std::size_t(n * 7 + l * 131 + 1) % kProducts];
            inv->lines.push_back(Line(p->id, p->name, 1 + l, p->price, p->cost));
        }
        inv->paid = n % 3 == 0 ? 0 : inv->total();
        // Ten minutes apart makes 144 invoices a day, so 300,000 of them span about 2,083 days.
        inv->date = start.addSecs(qint64(n) * 600);
        // Appending in date order and reversing once at the end avoids shifting the whole vector
        // for each invoice.
        inside(s).invoices.push_back(inv);
    }
    std::reverse(inside(s).invoices.begin(), inside(s).invoices.end());  // newest first
    inside(s)._allocateAll();
}

// Runs the stock and parties screens on a shop of `invoices` invoices and prints their figures.
void runShop(int invoices) {
    MemoryPreferences prefs;
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    bench::openShop(store);
    fill(store, invoices);
    std::printf("\n--- shop: %zu products, %zu customers, %zu invoices\n", inside(store).products.size(),
                inside(store).customers.size(), inside(store).invoices.size());
    bench::measureScale(store);

    FakeUrlLauncher urls;
    AppContext ctx{store, urls};
    // Declared after the store and the context, so it is destroyed before them, while what its
    // screens were given still exists.
    Navigator nav;
    nav.resize(1280, 720);
    auto* products = new ProductsScreen(ctx);
    nav.setHome(products);
    nav.show();
    // Lets the events of the first show run here, so they don't count towards the first keystroke.
    QApplication::processEvents();

    Figures productTyping, pickerTyping, customerTyping, movementOpen, statementOpen;
    // Both widgets are found by object name, and typeTimed uses them without a null check, so
    // these names must match the screen's. The text has 9 characters, which makes 90 timed
    // keystrokes over 10 rounds.
    bench::typeTimed(products->findChild<QLineEdit*>(QStringLiteral("search")),
                     products->findChild<QListView*>(QStringLiteral("list")), QStringLiteral("منتج 1234"),
                     kRounds, productTyping);

    auto* picker = new ProductPickerSheet(products, store);
    picker->open();
    QApplication::processEvents();
    bench::typeTimed(picker->search(), picker->findChild<QListView*>(QStringLiteral("list")),
                     QStringLiteral("منتج 1234"), kRounds, pickerTyping);
    picker->dismiss();
    QApplication::processEvents();

    auto* customers = new PartiesScreen(ctx, false, true);
    nav.push(customers);
    QApplication::processEvents();
    bench::typeTimed(customers->findChild<QLineEdit*>(QStringLiteral("search")),
                     customers->findChild<QListView*>(QStringLiteral("list")), QStringLiteral("عميل 123"),
                     kRounds, customerTyping);
    nav.pop();
    QApplication::processEvents();

    int movements = 0, entries = 0;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        // Started before the constructor, so building the screen and its model counts as part of
        // opening it.
        t.start();
        auto* moves = new ProductMovementScreen(ctx, inside(store).products[0]);
        nav.push(moves);
        // Paints at once instead of waiting for a scheduled paint event, so the time includes a
        // full paint.
        moves->repaint();
        QApplication::processEvents();
        movementOpen.add(ms(t));
        // Read before the pop, after which the screen may no longer exist, and after the sample is
        // taken, so counting costs the figure nothing.
        movements = moves->model()->rowCount();
        nav.pop();
        QApplication::processEvents();

        // Restarting drops the time spent closing the movement screen.
        t.restart();
        auto* account = new PartyDetailScreen(ctx, inside(store).customers[0]);
        nav.push(account);
        account->repaint();
        QApplication::processEvents();
        statementOpen.add(ms(t));
        entries = account->ledger()->rowCount();
        nav.pop();
        QApplication::processEvents();
    }
    // The labels below quote the full-size counts, so the real ones are printed for the smaller
    // shops.
    std::printf("movement lines of the product: %d, statement entries of the customer: %d\n", movements,
                entries);

    productTyping.print("keystroke to filtered stock list", 8);
    pickerTyping.print("keystroke to filtered product picker", 8);
    customerTyping.print("keystroke to filtered customers list", 8);
    movementOpen.print("open the movement screen (5,000 lines)", 50);
    statementOpen.print("open a customer's account (2,000 invoices)", 50);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApp app(argc, argv);
    return bench::forEachSize(argc, argv, runShop);
}
