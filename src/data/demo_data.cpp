// The demonstration shop: a phone shop with three weeks of history, built through the store's own
// operations so that stock, devices, balances, cash and allocations agree as if a user had typed
// them in. One seeded generator makes every choice; dates are laid out from today, so the shop
// always looks recent. Reached only when the demo start option asks for it.

#include <algorithm>
#include <cmath>

#include "data/demo_random.h"
#include "data/money.h"
#include "data/serials.h"
#include "data/store_engine.h"

namespace zv {

namespace {

const QString kMain = QStringLiteral("main");
const QString kCounter = QStringLiteral("c-1");
const QString kManagerName = QStringLiteral("المدير");
const QString kCounterName = QStringLiteral("كريم");

// One catalogue item per row, in table order: ten phones ("p0" to "p9"), then ten accessories
// ("p10" to "p19"). A company, section or category starts where its name first appears.
struct CatalogueRow {
    const char16_t* company;
    const char16_t* section;
    const char16_t* category;
    const char16_t* name;
    double price;
    bool serialized;
};

const CatalogueRow kCatalogue[] = {
    {u"نوڤا", u"موبايلات", u"سلسلة A", u"Nova A15 128GB", 9800, true},
    {u"نوڤا", u"موبايلات", u"سلسلة A", u"Nova A25 128GB", 14200, true},
    {u"نوڤا", u"موبايلات", u"سلسلة A", u"Nova A55 256GB", 21500, true},
    {u"نوڤا", u"موبايلات", u"سلسلة S", u"Nova S24 256GB", 47000, true},
    {u"لومين", u"موبايلات", u"Lumen Pro", u"Lumen 15 128GB", 42000, true},
    {u"لومين", u"موبايلات", u"Lumen Pro", u"Lumen 15 Pro 256GB", 52000, true},
    {u"زيفر", u"موبايلات", u"Zefir Note", u"Zefir Note 13 128GB", 6900, true},
    {u"زيفر", u"موبايلات", u"Zefir Note", u"Zefir Note 13 Pro 256GB", 11800, true},
    {u"أوركا", u"موبايلات", u"سلسلة A", u"Orka A38 128GB", 7400, true},
    {u"أوركا", u"موبايلات", u"سلسلة A", u"Orka A78 256GB", 17900, true},
    {u"إكسسوارات", u"شحن", u"شواحن", u"شاحن سريع 25 وات", 450, false},
    {u"إكسسوارات", u"شحن", u"شواحن", u"شاحن عربية", 250, false},
    {u"إكسسوارات", u"شحن", u"كابلات", u"كابل شحن Type-C", 120, false},
    {u"إكسسوارات", u"شحن", u"كابلات", u"كابل شحن سريع 2 متر", 180, false},
    {u"إكسسوارات", u"حماية", u"جرابات", u"جراب سيليكون", 90, false},
    {u"إكسسوارات", u"حماية", u"جرابات", u"جراب مقاوم للصدمات", 140, false},
    {u"إكسسوارات", u"حماية", u"اسكرينات", u"اسكرينة زجاج", 80, false},
    {u"إكسسوارات", u"حماية", u"اسكرينات", u"اسكرينة نانو", 60, false},
    {u"إكسسوارات", u"صوتيات", u"سماعات", u"سماعة بلوتوث لاسلكية", 650, false},
    {u"إكسسوارات", u"صوتيات", u"سماعات", u"سماعة سلك", 110, false},
};

struct Item {
    const char16_t* name;
    double price;
};

struct Person {
    const char16_t* name;
    const char16_t* phone;
    const char16_t* address;
};

const Person kSuppliers[] = {
    {u"شركة النور للتوزيع", u"01001234567", u""},
    {u"المتحدة لتجارة الموبايلات", u"01112345678", u""},
    {u"الأمل للإكسسوارات", u"01223456789", u""},
};

const Person kCustomers[] = {
    {u"أحمد سمير", u"01005551234", u"شارع التحرير، الدقي"},
    {u"منى عادل", u"01115552345", u"شارع فيصل، الجيزة"},
    {u"محمود فتحي", u"01225553456", u"مدينة نصر، القاهرة"},
    {u"ياسمين خالد", u"01005554567", u"شارع الهرم، الجيزة"},
    {u"عمرو حسن", u"01155555678", u"المعادي، القاهرة"},
    {u"محل الصفا للموبايلات", u"01275556789", u"سوق الموسكي، القاهرة"},
};

const char16_t* const kWalletPhones[] = {u"01001112233", u"01112223344", u"01223334455",
                                         u"01004445566", u"01155556677", u"01206667788"};
const char16_t* const kBillNotes[] = {u"شحن كارت 100", u"فاتورة كهربا", u"فاتورة نت WE"};

QString q(const char16_t* s) {
    return QString::fromUtf16(s);
}

// A wall-clock moment on a calendar day; the day's own start at hour 0 (where midnight does not
// exist that is its first real minute).
DateTime at(const QDate& day, int hours = 0, int minutes = 0) {
    if (hours == 0 && minutes == 0) return DateTime(day, 0).startOfDay();
    return DateTime(day, (qint64(hours) * 3600 + qint64(minutes) * 60) * 1000000LL);
}

double lineTotal(const std::vector<Line>& lines) {
    double t = 0;
    for (const Line& l : lines) t += l.qty * l.price;
    return t;
}

// Whole pounds, halves away from zero.
double pounds(double v) {
    return std::round(v);
}

}  // namespace

double StoreEngine::_round(double v) {
    return roundQuarter(v);
}

void StoreEngine::transfer(const QString& productId, double qty) {
    const auto product = productById(productId);
    if (!product || !(qty > 0)) return;
    if (product->serialized) {
        auto available = devicesOf(product->id, kMain);
        const auto keep =
            std::min<std::size_t>(available.size(), std::size_t(std::max(0.0, std::round(qty))));
        available.resize(keep);
        transferDevices(available);
        return;
    }
    product->addQty(kMain, -qty);
    product->addQty(kCounter, qty);
    _commit(Changes{}.add(product));
}

void StoreEngine::transferDevices(const RecordList<Device>& list) {
    const QString to = storeName(kCounter);
    Changes changes;
    for (const auto& d : list) {
        if (!d->isAvailable() || d->storeId == kCounter) continue;
        if (const auto product = productById(d->productId)) {
            product->addQty(d->storeId, -1);
            product->addQty(kCounter, 1);
            changes.add(product);
        }
        d->history.push_back(DeviceEvent{
            clock().now(), QStringLiteral("transfer"),
            QStringLiteral("من ") + storeName(d->storeId) + QStringLiteral(" إلى ") + to, std::nullopt});
        d->storeId = kCounter;
        changes.add(d);
    }
    _commit(changes);
}

void StoreEngine::_seed() {
    seeding = true;
    DemoRandom rnd(7);
    const DateTime t0 = todayStart();
    const QDate today = t0.date();
    const QDate d20 = today.addDays(-20);

    companies.clear();
    sections.clear();
    categories.clear();
    products.clear();
    customers.clear();
    suppliers.clear();
    invoices.clear();
    cash.clear();
    orders.clear();
    devices.clear();
    usedBuys.clear();
    repairs.clear();
    plans.clear();
    wallets.clear();
    walletTxs.clear();

    const qint64 theme = settings.themeIndex;
    settings = AppSettings();
    settings.themeIndex = theme;

    cashiers = {Cashier::make(QStringLiteral("c-admin"), kManagerName, QStringLiteral("8536"), true, pins()),
                Cashier::make(kCounter, kCounterName, QStringLiteral("9274"), false, pins())};

    // ---- Catalogue: products keep the order of the table.
    int k = 0;
    std::shared_ptr<Company> company;
    std::shared_ptr<Section> section;
    std::shared_ptr<ProductCategory> category;
    for (const CatalogueRow& row : kCatalogue) {
        if (!company || company->name != q(row.company)) {
            company = addCompany(q(row.company));
            section.reset();
        }
        if (!section || section->name != q(row.section)) {
            section = addSection(company->id, q(row.section));
            category.reset();
        }
        if (!category || category->name != q(row.category))
            category = addCategory(section->id, q(row.category));
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p") + QString::number(k);
        p->name = q(row.name);
        p->barcode = QStringLiteral("6221") + QString::number(260037 + 37 * k);
        p->categoryId = category->id;
        p->unit = row.serialized ? QStringLiteral("جهاز") : QStringLiteral("قطعة");
        p->price = row.price;
        p->wholesalePrice = _round(row.price * 0.97);
        p->price3 = _round(row.price * 0.95);
        p->minStock = row.serialized ? 2 : 5;
        p->serialized = row.serialized;
        products.push_back(p);
        ++k;
    }

    for (int i = 0; i < 3; ++i) {
        auto s = std::make_shared<Party>();
        s->id = QStringLiteral("su") + QString::number(i);
        s->supplier = true;
        s->name = q(kSuppliers[i].name);
        s->phone = q(kSuppliers[i].phone);
        suppliers.push_back(s);
    }
    for (int i = 0; i < 6; ++i) {
        auto c = std::make_shared<Party>();
        c->id = QStringLiteral("cu") + QString::number(i);
        c->name = q(kCustomers[i].name);
        c->phone = q(kCustomers[i].phone);
        c->address = q(kCustomers[i].address);
        c->creditLimit = i == 5 ? 20000 : 15000;
        customers.push_back(c);
    }
    const auto& cu = customers;
    const auto& su = suppliers;

    auto opening = std::make_shared<CashMove>();
    opening->id = newId();
    opening->date = at(d20);
    opening->kind = QStringLiteral("deposit");
    opening->note = QStringLiteral("رصيد افتتاحي للخزنة");
    opening->amount = 1200000;
    cash.push_back(opening);

    setOpening(*cu[3], 1500);
    setOpening(*su[2], 800);

    // ---- Purchases: phones with their IMEIs, then the accessories.
    int imeiCounter = 0;
    auto nextImei = [&imeiCounter](qint64 prefix) {
        const qint64 tail = (qint64(imeiCounter++) * 7919) % 900000 + 100000;
        return withImeiCheckDigit(QString::number(prefix) + QString::number(tail));
    };
    RecordList<Product> phones, accessories;
    for (const auto& p : products) (p->serialized ? phones : accessories).push_back(p);

    std::vector<Line> phoneLines;
    for (int j = 0; j < int(phones.size()); ++j) {
        const auto& p = phones[j];
        const int n = 3 + rnd.below(4);
        std::vector<QString> serials;
        for (int s = 0; s < n; ++s) serials.push_back(nextImei(35000000 + 1111 * j));
        phoneLines.emplace_back(p->id, p->name, n, _round(p->price * 0.9), 0, std::move(serials));
    }
    auto purchase = [&](std::vector<Line> lines, const std::shared_ptr<Party>& supplier, double share,
                        const DateTime& date) {
        const double paid = pounds(lineTotal(lines) * share);
        savePurchase(lines, supplier, paid, PurchaseOptions{kManagerName, date});
    };
    purchase({phoneLines.begin(), phoneLines.begin() + 6}, su[0], 0.7, at(d20, 10));
    purchase({phoneLines.begin() + 6, phoneLines.end()}, su[1], 0.7, at(d20, 11));

    std::vector<Line> accessoryLines;
    for (const auto& p : accessories)
        accessoryLines.emplace_back(p->id, p->name, 20 + rnd.below(30), _round(p->price * 0.55), 0);
    purchase(accessoryLines, su[2], 0.5, at(d20, 13));

    // ---- The counter cashier's own shelf.
    for (const auto& p : phones)
        if (rnd.below(2) == 0) transfer(p->id, 1);
    for (const auto& p : accessories) transfer(p->id, 5 + rnd.below(6));

    // ---- Two weeks of sales, expenses and settlements.
    for (int i = 13; i >= 0; --i) {
        const QDate day = today.addDays(-i);
        const int count = i == 0 ? 2 : 2 + rnd.below(3);
        for (int s = 0; s < count; ++s) {
            const bool counter = rnd.below(2) == 0;
            const QString storeId = counter ? kCounter : kMain;
            std::vector<Line> lines;
            if (rnd.below(3) != 0) {
                RecordList<Product> candidates;
                for (const auto& p : phones)
                    if (!devicesOf(p->id, storeId).empty()) candidates.push_back(p);
                if (!candidates.empty()) {
                    const auto& p = candidates[rnd.below(int(candidates.size()))];
                    const auto d = devicesOf(p->id, storeId).front();
                    lines.emplace_back(p->id, p->name, 1, p->price, d->cost, std::vector<QString>{d->imei});
                }
            }
            for (int tries = 0; tries < 1 + rnd.below(2); ++tries) {
                const auto& a = accessories[rnd.below(int(accessories.size()))];
                const int n = 1 + rnd.below(2);
                const bool already = std::any_of(lines.begin(), lines.end(),
                                                 [&](const Line& l) { return l.productId == a->id; });
                if (!already && a->qtyIn(storeId) >= n)
                    lines.emplace_back(a->id, a->name, n, a->price, a->cost);
            }
            if (lines.empty()) continue;

            const bool credit = rnd.below(10) < 3;
            std::shared_ptr<Party> customer;
            if (credit || rnd.below(2) == 0) customer = cu[rnd.below(int(cu.size()))];
            // Separate statements: the order of the draws must not depend on the compiler.
            const int hours = 10 + rnd.below(11);
            const int minutes = rnd.below(60);
            DateTime moment = at(day, hours, minutes);
            const DateTime now = clock().now();
            if (moment > now) moment = now.addSecs(-5 * 60);
            const double total = lineTotal(lines);
            SaleOptions opt;
            opt.customer = customer;
            opt.date = moment;
            opt.storeId = storeId;
            opt.cashierName = counter ? kCounterName : kManagerName;
            saveSale(lines, credit ? pounds(total * 0.4) : total, opt);
        }
        if (i == 10 || i == 5 || i == 0) {
            auto e = std::make_shared<CashMove>();
            e->id = newId();
            e->date = at(day, 20);
            e->kind = QStringLiteral("expense");
            e->amount = -(500 + rnd.below(700));
            e->note = i == 0 ? QStringLiteral("إيجار وكهرباء") : QStringLiteral("مصاريف محل");
            cash.insert(cash.begin(), e);
        }
        if (i == 5) {
            int settled = 0;
            for (const auto& c : cu) {
                if (settled == 3) break;
                if (!(c->balance > 100)) continue;
                settle(*c, pounds(c->balance / 2), at(day, 18));
                ++settled;
            }
            settle(*su[0], 20000, at(day, 19));
        }
    }

    // ---- Spare parts for the repair desk.
    const auto partsCompany = addCompany(QStringLiteral("قطع غيار"));
    const auto partsSection = addSection(partsCompany->id, QStringLiteral("صيانة"));
    const auto partsCategory = addCategory(partsSection->id, QStringLiteral("قطع غيار"));
    const Item parts[] = {{u"شاشة بديلة", 1400},
                          {u"بطارية", 1600},
                          {u"سوكت شحن", 250},
                          {u"سماعة مكالمات", 200},
                          {u"ضهر زجاج", 700}};
    std::vector<Line> partLines;
    for (const Item& it : parts) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p") + QString::number(k++);
        p->name = q(it.name);
        p->categoryId = partsCategory->id;
        p->unit = QStringLiteral("قطعة");
        p->price = p->wholesalePrice = p->price3 = it.price;
        p->minStock = 2;
        p->online = false;
        products.push_back(p);
        partLines.emplace_back(p->id, p->name, 6, _round(it.price * 0.5), 0);
    }
    purchase(partLines, su[2], 1.0, at(d20.addDays(1), 11));

    // ---- Repair desk: one delivered, one ready, one waiting for a part, one just received.
    const QString tech = QStringLiteral("حسام");
    {
        RepairIntake o;
        o.accessories = QStringLiteral("جراب");
        o.customerId = cu[3]->id;
        o.date = at(today.addDays(-6), 12);
        o.deposit = 500;
        o.imei = withImeiCheckDigit(QStringLiteral("35290011223344"));
        o.technician = tech;
        const auto a = openRepair(cu[3]->name, QStringLiteral("Nova A25 128GB"),
                                  QStringLiteral("الشاشة مكسورة"), cu[3]->phone, 1700, o);
        addRepairPart(*a, *productById(QStringLiteral("p20")));
        updateRepair(*a, 300.0, std::nullopt);
        deliverRepair(*a, at(today.addDays(-5), 15));
    }
    {
        RepairIntake o;
        o.customerId = cu[1]->id;
        o.date = at(today.addDays(-1), 11);
        o.imei = withImeiCheckDigit(QStringLiteral("35391122334455"));
        o.technician = tech;
        const auto b = openRepair(cu[1]->name, QStringLiteral("Lumen 15 128GB"),
                                  QStringLiteral("البطارية بتفصل بسرعة"), cu[1]->phone, 1900, o);
        setRepairStatus(*b, RepairStatus::diagnosing);
        addRepairPart(*b, *productById(QStringLiteral("p21")));
        updateRepair(*b, 300.0, std::nullopt);
        setRepairStatus(*b, RepairStatus::ready);
    }
    {
        RepairIntake o;
        o.accessories = QStringLiteral("شاحن + كابل");
        o.date = clock().now().addSecs(-2 * 3600);
        o.deposit = 100;
        o.technician = kCounterName;
        const auto c = openRepair(cu[2]->name, QStringLiteral("Zefir Note 13 128GB"),
                                  QStringLiteral("مش بيشحن"), cu[2]->phone, 400, o);
        setRepairStatus(*c, RepairStatus::waitingPart, QStringLiteral("سوكت الشحن مختلف، اتطلب من المورد"));
    }
    {
        RepairIntake o;
        o.customerId = cu[4]->id;
        o.date = clock().now().addSecs(-40 * 60);
        openRepair(cu[4]->name, QStringLiteral("Orka A38 128GB"), QStringLiteral("صوت المكالمات واطي"),
                   cu[4]->phone, 300, o);
    }

    // ---- Two installment plans, each on the first available phone of the main store.
    auto phoneLine = [this](double price) {
        for (const auto& d : devices)
            if (d->isAvailable() && d->storeId == kMain) {
                const auto p = productById(d->productId);
                return Line(d->productId, p ? p->name : QString(), 1, price, d->cost, {d->imei});
            }
        return Line();
    };
    {
        Guarantor g{QStringLiteral("سامح إبراهيم"), QStringLiteral("01009876543"),
                    QStringLiteral("28503120101234"), QString()};
        InstallmentSaleOptions o;
        o.customerIdNo = QStringLiteral("29001150102345");
        o.date = at(today.addDays(-70), 13);
        const auto [inv, plan] =
            saveInstallmentSale(cu[0], at(today.addDays(-40)), g, {phoneLine(14500)}, 6, 3500, 50, 15, o);
        payInstallments(*plan, plan->schedule.front().amount, plan->schedule.front().due);
    }
    {
        Guarantor g{QStringLiteral("هشام رفعت"), QStringLiteral("01118765432"), QString(), QString()};
        InstallmentSaleOptions o;
        o.date = at(today.addDays(-28), 17);
        saveInstallmentSale(cu[2], at(today.addDays(2)), g, {phoneLine(9800)}, 10, 2000, 50, 20, o);
    }

    // ---- Wallets with a week of counter work.
    auto w1 = std::make_shared<Wallet>(QStringLiteral("w1"), QStringLiteral("فودافون كاش ١"),
                                       WalletProvider::vodafone);
    w1->number = QStringLiteral("01009990001");
    w1->providerFeePct = 0.5;
    w1->providerFeeMax = 15;
    auto w2 = std::make_shared<Wallet>(QStringLiteral("w2"), QStringLiteral("اتصالات كاش"),
                                       WalletProvider::etisalat);
    w2->number = QStringLiteral("01119990002");
    w2->providerFeePct = 0.5;
    w2->providerFeeMax = 15;
    auto w3 =
        std::make_shared<Wallet>(QStringLiteral("w3"), QStringLiteral("إنستاباي"), WalletProvider::instapay);
    w3->number = QStringLiteral("zarvela@instapay");
    w3->dailyLimit = 70000;
    w3->monthlyLimit = 0;
    w3->sendFeePct = 0.5;
    w3->receiveFeePct = 0.5;
    wallets = {w1, w2, w3};

    const std::pair<std::shared_ptr<Wallet>, double> openings[] = {{w1, 18000}, {w2, 6500}, {w3, 12000}};
    for (const auto& [w, amount] : openings) {
        WalletTxOptions o;
        o.date = at(d20);
        walletTx(WalletTxKind::adjust, QStringLiteral("رصيد افتتاحي"), *w, amount, o);
    }

    const std::shared_ptr<Wallet> pick[] = {w1, w1, w2, w3};
    const QString kinds[] = {WalletTxKind::send, WalletTxKind::send, WalletTxKind::receive,
                             WalletTxKind::receive, WalletTxKind::bill};
    for (int n = 6; n >= 0; --n) {
        const QDate day = today.addDays(-n);
        const int count = n == 0 ? 3 : 2 + rnd.below(3);
        for (int z = 0; z < count; ++z) {
            const auto& w = pick[rnd.below(4)];
            const QString kind = kinds[rnd.below(5)];
            const double amount = 50 * std::round((200 + rnd.below(3800)) / 50.0);
            const int hours = 11 + 2 * z + rnd.below(2);
            const DateTime moment = at(day, hours, rnd.below(60));
            if (moment > clock().now()) continue;
            if (!(walletBalance(*w) - amount >= 500) && kind != WalletTxKind::receive) continue;
            WalletTxOptions o;
            o.date = moment;
            if (kind != WalletTxKind::bill) o.phone = q(kWalletPhones[rnd.below(6)]);
            const QString note = kind == WalletTxKind::bill ? q(kBillNotes[rnd.below(3)]) : QString();
            walletTx(kind, note, *w, amount, o);
        }
    }
    {
        WalletTxOptions o;
        o.date = at(today.addDays(-3), 10);
        walletTx(WalletTxKind::topup, QStringLiteral("تغذية من الدرج"), *w1, 5000, o);
    }

    // ---- Lists by date, newest first, and the settlements spread over them.
    auto newestFirst = [](const auto& a, const auto& b) { return a->date > b->date; };
    std::stable_sort(invoices.begin(), invoices.end(), newestFirst);
    std::stable_sort(cash.begin(), cash.end(), newestFirst);
    _allocateAll();

    // ---- One new order from the customers' ordering screen.
    auto order = std::make_shared<OnlineOrder>();
    order->id = newId();
    order->number = 1001;
    order->customerName = cu[4]->name;
    order->phone = cu[4]->phone;
    order->address = cu[4]->address;
    for (const auto& [id, qty] :
         {std::pair{QStringLiteral("p10"), 1.0}, std::pair{QStringLiteral("p14"), 2.0}}) {
        const auto p = productById(id);
        order->lines.emplace_back(p->id, p->name, qty, p->price, p->cost);
    }
    order->date = clock().now().addSecs(-25 * 60);
    orders = {order};

    seeding = false;
}

}  // namespace zv
