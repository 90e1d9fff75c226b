// The demonstration shop: a phone shop with three weeks of history, built through the store's own
// operations so that stock, devices, balances, cash and allocations agree as if a user had typed
// them in. One seeded generator makes every choice; dates are laid out from today, so the shop
// always looks recent. Reached only when the demo start option asks for it.
//
// What the shop holds is in the tables below; DemoShop lays it out in the order of its history.

#include <algorithm>
#include <cmath>

#include "data/demo_random.h"
#include "data/money.h"
#include "data/serials.h"
#include "data/store_engine.h"
#include "data/store_lists.h"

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

// The repair desk's spare parts, bought after the first two weeks ("p20" to "p24").
struct Part {
    const char16_t* name;
    double price;
};
const Part kSpareParts[] = {
    {u"شاشة بديلة", 1400}, {u"بطارية", 1600}, {u"سوكت شحن", 250}, {u"سماعة مكالمات", 200}, {u"ضهر زجاج", 700},
};

struct Supplier {
    const char16_t* name;
    const char16_t* phone;
};
const Supplier kSuppliers[] = {
    {u"شركة النور للتوزيع", u"01001234567"},
    {u"المتحدة لتجارة الموبايلات", u"01112345678"},
    {u"الأمل للإكسسوارات", u"01223456789"},
};

struct Customer {
    const char16_t* name;
    const char16_t* phone;
    const char16_t* address;
    double creditLimit;
};
const Customer kCustomers[] = {
    {u"أحمد سمير", u"01005551234", u"شارع التحرير، الدقي", 15000},
    {u"منى عادل", u"01115552345", u"شارع فيصل، الجيزة", 15000},
    {u"محمود فتحي", u"01225553456", u"مدينة نصر، القاهرة", 15000},
    {u"ياسمين خالد", u"01005554567", u"شارع الهرم، الجيزة", 15000},
    {u"عمرو حسن", u"01155555678", u"المعادي، القاهرة", 15000},
    {u"محل الصفا للموبايلات", u"01275556789", u"سوق الموسكي، القاهرة", 20000},
};

// A moment of the demo: a day counted from today (0), at an hour; or, with `minutesAgo`, that long
// before now.
struct When {
    int day = 0;
    int hour = 0;
    int minutesAgo = 0;
};
constexpr When on(int day, int hour = 0) {
    return {day, hour, 0};
}
constexpr When ago(int minutes) {
    return {0, 0, minutes};
}
constexpr When never{};

// The days of the two weeks of sales that end with the shop's expenses.
struct Expense {
    int day;
    const char16_t* note;
};
const Expense kExpenses[] = {{-10, u"مصاريف محل"}, {-5, u"مصاريف محل"}, {0, u"إيجار وكهرباء"}};
constexpr int kSettlementDay = -5;

// The repair desk: one delivered, one ready, one waiting for a part, one just received. A ticket
// that ends ready was diagnosed before its part was fitted.
enum class RepairEnd { delivered, ready, waitingPart, received };
struct Repair {
    int customer;    // in kCustomers
    bool onAccount;  // the ticket names the customer's account, not only the name and phone
    const char16_t* device;
    const char16_t* issue;
    double estimate;
    const char16_t* accessories;
    double deposit;
    const char16_t* imei;  // without its check digit
    const char16_t* technician;
    When opened;
    const char16_t* part;  // the product fitted, with the labour
    double labour;
    RepairEnd end;
    When delivered;
    const char16_t* note;  // of the last status
};
const Repair kRepairs[] = {
    {3, true, u"Nova A25 128GB", u"الشاشة مكسورة", 1700, u"جراب", 500, u"35290011223344", u"حسام", on(-6, 12),
     u"p20", 300, RepairEnd::delivered, on(-5, 15), u""},
    {1, true, u"Lumen 15 128GB", u"البطارية بتفصل بسرعة", 1900, u"", 0, u"35391122334455", u"حسام",
     on(-1, 11), u"p21", 300, RepairEnd::ready, never, u""},
    // Taken in by the counter cashier.
    {2, false, u"Zefir Note 13 128GB", u"مش بيشحن", 400, u"شاحن + كابل", 100, u"", u"كريم", ago(120), u"", 0,
     RepairEnd::waitingPart, never, u"سوكت الشحن مختلف، اتطلب من المورد"},
    {4, true, u"Orka A38 128GB", u"صوت المكالمات واطي", 300, u"", 0, u"", u"", ago(40), u"", 0,
     RepairEnd::received, never, u""},
};

// Two installment sales, each of the first available phone of the main store.
struct Plan {
    int customer;  // in kCustomers
    const char16_t* customerIdNo;
    const char16_t* guarantor;
    const char16_t* guarantorPhone;
    const char16_t* guarantorIdNo;
    When sold;
    When firstDue;
    double price;
    int months;
    double downPayment;
    double lateFee;
    double markupPercent;
    bool firstPaid;  // the first installment paid on its day
};
const Plan kPlans[] = {
    {0, u"29001150102345", u"سامح إبراهيم", u"01009876543", u"28503120101234", on(-70, 13), on(-40), 14500, 6,
     3500, 50, 15, true},
    {2, u"", u"هشام رفعت", u"01118765432", u"", on(-28, 17), on(2), 9800, 10, 2000, 50, 20, false},
};

struct WalletRow {
    const char16_t* id;
    const char16_t* name;
    WalletProvider provider;
    const char16_t* number;
    double dailyLimit;
    double monthlyLimit;
    double sendFeePct;
    double receiveFeePct;
    double providerFeePct;
    double providerFeeMax;
    double opening;  // balance at the start of the three weeks
};
const WalletRow kWallets[] = {
    {u"w1", u"فودافون كاش ١", WalletProvider::vodafone, u"01009990001", 60000, 200000, 1, 1, 0.5, 15, 18000},
    {u"w2", u"اتصالات كاش", WalletProvider::etisalat, u"01119990002", 60000, 200000, 1, 1, 0.5, 15, 6500},
    {u"w3", u"إنستاباي", WalletProvider::instapay, u"zarvela@instapay", 70000, 0, 0.5, 0.5, 0, 0, 12000},
};
// The wallet week's draws: a wallet (the first one twice as often), a kind, a phone, a bill.
const int kWalletPicks[] = {0, 0, 1, 2};
const QString kWalletKinds[] = {WalletTxKind::send, WalletTxKind::send, WalletTxKind::receive,
                                WalletTxKind::receive, WalletTxKind::bill};
const char16_t* const kWalletPhones[] = {u"01001112233", u"01112223344", u"01223334455",
                                         u"01004445566", u"01155556677", u"01206667788"};
const char16_t* const kBillNotes[] = {u"شحن كارت 100", u"فاتورة كهربا", u"فاتورة نت WE"};

// The new order from the customers' ordering screen: product and quantity.
const std::pair<const char16_t*, double> kOrderLines[] = {{u"p10", 1}, {u"p14", 2}};
constexpr int kOrderCustomer = 4;

// An empty text gives a null string, as a field left unset has.
QString q(const char16_t* s) {
    return *s ? QString::fromUtf16(s) : QString();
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

// Builds the shop into the emptied store, through its operations, in the order of its history.
class DemoShop {
  public:
    explicit DemoShop(StoreEngine& store) : s_(store), today_(store.todayStart().date()) {}

    // Everything up to the lists' final order.
    void history() {
        staff();
        catalogue();
        parties();
        stockUp();
        sellTwoWeeks();
        buySpareParts();
        repairDesk();
        sellOnInstallments();
        openWallets();
        walletWeek();
    }

    void onlineOrder() {
        const Party& c = *s_.customers[kOrderCustomer];
        auto order = std::make_shared<OnlineOrder>();
        order->id = s_.newId();
        order->number = 1001;
        order->customerName = c.name;
        order->phone = c.phone;
        order->address = c.address;
        for (const auto& [id, qty] : kOrderLines) {
            const auto p = s_.productById(q(id));
            order->lines.emplace_back(p->id, p->name, qty, p->price, p->cost);
        }
        order->date = s_.clock().now().addSecs(-25 * 60);
        s_.orders = {order};
    }

  private:
    DateTime moment(const When& w) const {
        if (w.minutesAgo > 0) return s_.clock().now().addSecs(-60 * qint64(w.minutesAgo));
        return at(today_.addDays(w.day), w.hour);
    }
    // Three weeks ago, when the shop opened its books.
    DateTime opening(int hour = 0) const { return at(today_.addDays(-20), hour); }

    void staff() {
        s_.cashiers = {
            Cashier::make(QStringLiteral("c-admin"), kManagerName, QStringLiteral("8536"), true, s_.pins()),
            Cashier::make(kCounter, kCounterName, QStringLiteral("9274"), false, s_.pins())};
    }

    std::shared_ptr<Product> addProduct(const QString& name, const QString& categoryId, double price) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p") + QString::number(s_.products.size());
        p->name = name;
        p->categoryId = categoryId;
        p->price = price;
        s_.products.push_back(p);
        return p;
    }

    // Products keep the order of the table.
    void catalogue() {
        std::shared_ptr<Company> company;
        std::shared_ptr<Section> section;
        std::shared_ptr<ProductCategory> category;
        for (const CatalogueRow& row : kCatalogue) {
            if (!company || company->name != q(row.company)) {
                company = s_.addCompany(q(row.company));
                section.reset();
            }
            if (!section || section->name != q(row.section)) {
                section = s_.addSection(company->id, q(row.section));
                category.reset();
            }
            if (!category || category->name != q(row.category))
                category = s_.addCategory(section->id, q(row.category));
            const auto p = addProduct(q(row.name), category->id, row.price);
            const int k = int(s_.products.size()) - 1;
            p->barcode = QStringLiteral("6221") + QString::number(260037 + 37 * k);
            p->unit = row.serialized ? QStringLiteral("جهاز") : QStringLiteral("قطعة");
            p->wholesalePrice = StoreEngine::_round(row.price * 0.97);
            p->price3 = StoreEngine::_round(row.price * 0.95);
            p->minStock = row.serialized ? 2 : 5;
            p->serialized = row.serialized;
            (row.serialized ? phones_ : accessories_).push_back(p);
        }
    }

    // The parties, the till's opening balance and the opening balances of two accounts.
    void parties() {
        for (const Supplier& row : kSuppliers) {
            auto s = std::make_shared<Party>();
            s->id = QStringLiteral("su") + QString::number(s_.suppliers.size());
            s->supplier = true;
            s->name = q(row.name);
            s->phone = q(row.phone);
            s_.suppliers.push_back(s);
        }
        for (const Customer& row : kCustomers) {
            auto c = std::make_shared<Party>();
            c->id = QStringLiteral("cu") + QString::number(s_.customers.size());
            c->name = q(row.name);
            c->phone = q(row.phone);
            c->address = q(row.address);
            c->creditLimit = row.creditLimit;
            s_.customers.push_back(c);
        }

        auto till = std::make_shared<CashMove>();
        till->id = s_.newId();
        till->date = opening();
        till->kind = QStringLiteral("deposit");
        till->note = QStringLiteral("رصيد افتتاحي للخزنة");
        till->amount = 1200000;
        s_.cash.push_back(till);

        s_.setOpening(*s_.customers[3], 1500);
        s_.setOpening(*s_.suppliers[2], 800);
    }

    void purchase(std::vector<Line> lines, int supplier, double share, const DateTime& date) {
        const double paid = pounds(lineTotal(lines) * share);
        s_.savePurchase(lines, s_.suppliers[supplier], paid, PurchaseOptions{kManagerName, date});
    }

    QString nextImei(qint64 prefix) {
        const qint64 tail = (qint64(imeis_++) * 7919) % 900000 + 100000;
        return withImeiCheckDigit(QString::number(prefix) + QString::number(tail));
    }

    // Phones with their IMEIs from two suppliers, the accessories from the third; then the counter
    // cashier's own shelf.
    void stockUp() {
        std::vector<Line> phoneLines;
        for (int j = 0; j < int(phones_.size()); ++j) {
            const auto& p = phones_[j];
            const int n = 3 + rnd_.below(4);
            std::vector<QString> serials;
            for (int s = 0; s < n; ++s) serials.push_back(nextImei(35000000 + 1111 * j));
            phoneLines.emplace_back(p->id, p->name, n, StoreEngine::_round(p->price * 0.9), 0,
                                    std::move(serials));
        }
        purchase({phoneLines.begin(), phoneLines.begin() + 6}, 0, 0.7, opening(10));
        purchase({phoneLines.begin() + 6, phoneLines.end()}, 1, 0.7, opening(11));

        std::vector<Line> accessoryLines;
        for (const auto& p : accessories_)
            accessoryLines.emplace_back(p->id, p->name, 20 + rnd_.below(30),
                                        StoreEngine::_round(p->price * 0.55), 0);
        purchase(accessoryLines, 2, 0.5, opening(13));

        for (const auto& p : phones_)
            if (rnd_.below(2) == 0) s_.transfer(p->id, 1);
        for (const auto& p : accessories_) s_.transfer(p->id, 5 + rnd_.below(6));
    }

    // What a customer takes at a store: maybe a phone it has, one or two accessories.
    std::vector<Line> basket(const QString& storeId) {
        std::vector<Line> lines;
        if (rnd_.below(3) != 0) {
            RecordList<Product> candidates;
            for (const auto& p : phones_)
                if (!s_.devicesOf(p->id, storeId).empty()) candidates.push_back(p);
            if (!candidates.empty()) {
                const auto& p = candidates[rnd_.below(int(candidates.size()))];
                const auto d = s_.devicesOf(p->id, storeId).front();
                lines.emplace_back(p->id, p->name, 1, p->price, d->cost, std::vector<QString>{d->imei});
            }
        }
        // The count of tries is drawn again before each one.
        for (int tries = 0; tries < 1 + rnd_.below(2); ++tries) {
            const auto& a = accessories_[rnd_.below(int(accessories_.size()))];
            const int n = 1 + rnd_.below(2);
            const bool already =
                std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.productId == a->id; });
            if (!already && a->qtyIn(storeId) >= n) lines.emplace_back(a->id, a->name, n, a->price, a->cost);
        }
        return lines;
    }

    void sell(const QDate& day) {
        const bool counter = rnd_.below(2) == 0;
        const QString storeId = counter ? kCounter : kMain;
        std::vector<Line> lines = basket(storeId);
        if (lines.empty()) return;

        const bool credit = rnd_.below(10) < 3;
        std::shared_ptr<Party> customer;
        if (credit || rnd_.below(2) == 0) customer = s_.customers[rnd_.below(int(s_.customers.size()))];
        // Separate statements: the order of the draws must not depend on the compiler.
        const int hours = 10 + rnd_.below(11);
        const int minutes = rnd_.below(60);
        DateTime moment = at(day, hours, minutes);
        const DateTime now = s_.clock().now();
        if (moment > now) moment = now.addSecs(-5 * 60);
        const double total = lineTotal(lines);
        SaleOptions opt;
        opt.customer = customer;
        opt.date = moment;
        opt.storeId = storeId;
        opt.cashierName = counter ? kCounterName : kManagerName;
        s_.saveSale(lines, credit ? pounds(total * 0.4) : total, opt);
    }

    // Half the balance of the first three customers owing more than 100, and part of the first
    // supplier's.
    void settleAccounts(const QDate& day) {
        int settled = 0;
        for (const auto& c : s_.customers) {
            if (settled == 3) break;
            if (!(c->balance > 100)) continue;
            s_.settle(*c, pounds(c->balance / 2), at(day, 18));
            ++settled;
        }
        s_.settle(*s_.suppliers[0], 20000, at(day, 19));
    }

    void sellTwoWeeks() {
        for (int i = -13; i <= 0; ++i) {
            const QDate day = today_.addDays(i);
            const int count = i == 0 ? 2 : 2 + rnd_.below(3);
            for (int s = 0; s < count; ++s) sell(day);
            for (const Expense& row : kExpenses)
                if (row.day == i) {
                    auto e = std::make_shared<CashMove>();
                    e->id = s_.newId();
                    e->date = at(day, 20);
                    e->kind = QStringLiteral("expense");
                    e->amount = -(500 + rnd_.below(700));
                    e->note = q(row.note);
                    s_.cash.insert(s_.cash.begin(), e);
                }
            if (i == kSettlementDay) settleAccounts(day);
        }
    }

    void buySpareParts() {
        const auto company = s_.addCompany(QStringLiteral("قطع غيار"));
        const auto section = s_.addSection(company->id, QStringLiteral("صيانة"));
        const auto category = s_.addCategory(section->id, QStringLiteral("قطع غيار"));
        std::vector<Line> lines;
        for (const Part& row : kSpareParts) {
            const auto p = addProduct(q(row.name), category->id, row.price);
            p->unit = QStringLiteral("قطعة");
            p->wholesalePrice = p->price3 = row.price;
            p->minStock = 2;
            p->online = false;
            lines.emplace_back(p->id, p->name, 6, StoreEngine::_round(row.price * 0.5), 0);
        }
        purchase(lines, 2, 1.0, at(today_.addDays(-19), 11));
    }

    void repairDesk() {
        for (const Repair& row : kRepairs) {
            const Party& c = *s_.customers[row.customer];
            RepairIntake o;
            o.accessories = q(row.accessories);
            if (row.onAccount) o.customerId = c.id;
            o.date = moment(row.opened);
            o.deposit = row.deposit;
            if (*row.imei) o.imei = withImeiCheckDigit(q(row.imei));
            o.technician = q(row.technician);
            const auto t = s_.openRepair(c.name, q(row.device), q(row.issue), c.phone, row.estimate, o);
            if (row.end == RepairEnd::ready) s_.setRepairStatus(*t, RepairStatus::diagnosing);
            if (*row.part) {
                s_.addRepairPart(*t, *s_.productById(q(row.part)));
                s_.updateRepair(*t, row.labour, std::nullopt);
            }
            switch (row.end) {
                case RepairEnd::delivered:
                    s_.deliverRepair(*t, moment(row.delivered));
                    break;
                case RepairEnd::ready:
                    s_.setRepairStatus(*t, RepairStatus::ready);
                    break;
                case RepairEnd::waitingPart:
                    s_.setRepairStatus(*t, RepairStatus::waitingPart, q(row.note));
                    break;
                case RepairEnd::received:
                    break;
            }
        }
    }

    // The first available phone of the main store, sold at a price.
    Line mainStorePhone(double price) const {
        for (const auto& d : s_.devices)
            if (d->isAvailable() && d->storeId == kMain) {
                const auto p = s_.productById(d->productId);
                return Line(d->productId, p ? p->name : QString(), 1, price, d->cost, {d->imei});
            }
        return Line();
    }

    void sellOnInstallments() {
        for (const Plan& row : kPlans) {
            const Guarantor g{q(row.guarantor), q(row.guarantorPhone), q(row.guarantorIdNo), QString()};
            InstallmentSaleOptions o;
            o.customerIdNo = q(row.customerIdNo);
            o.date = moment(row.sold);
            const auto [inv, plan] = s_.saveInstallmentSale(
                s_.customers[row.customer], moment(row.firstDue), g, {mainStorePhone(row.price)}, row.months,
                row.downPayment, row.lateFee, row.markupPercent, o);
            if (row.firstPaid)
                s_.payInstallments(*plan, plan->schedule.front().amount, plan->schedule.front().due);
        }
    }

    // The wallets with their opening balances.
    void openWallets() {
        for (const WalletRow& row : kWallets) {
            auto w = std::make_shared<Wallet>(q(row.id), q(row.name), row.provider);
            w->number = q(row.number);
            w->dailyLimit = row.dailyLimit;
            w->monthlyLimit = row.monthlyLimit;
            w->sendFeePct = row.sendFeePct;
            w->receiveFeePct = row.receiveFeePct;
            w->providerFeePct = row.providerFeePct;
            w->providerFeeMax = row.providerFeeMax;
            s_.wallets.push_back(w);
        }
        for (std::size_t i = 0; i < s_.wallets.size(); ++i) {
            WalletTxOptions o;
            o.date = opening();
            s_.walletTx(WalletTxKind::adjust, QStringLiteral("رصيد افتتاحي"), *s_.wallets[i],
                        kWallets[i].opening, o);
        }
    }

    // A week of counter work on the wallets, and a top-up from the drawer.
    void walletWeek() {
        for (int n = -6; n <= 0; ++n) {
            const QDate day = today_.addDays(n);
            const int count = n == 0 ? 3 : 2 + rnd_.below(3);
            for (int z = 0; z < count; ++z) {
                const Wallet& w = *s_.wallets[kWalletPicks[rnd_.below(4)]];
                const QString kind = kWalletKinds[rnd_.below(5)];
                const double amount = 50 * std::round((200 + rnd_.below(3800)) / 50.0);
                const int hours = 11 + 2 * z + rnd_.below(2);
                const DateTime moment = at(day, hours, rnd_.below(60));
                if (moment > s_.clock().now()) continue;
                if (!(s_.walletBalance(w) - amount >= 500) && kind != WalletTxKind::receive) continue;
                WalletTxOptions o;
                o.date = moment;
                if (kind != WalletTxKind::bill) o.phone = q(kWalletPhones[rnd_.below(6)]);
                const QString note = kind == WalletTxKind::bill ? q(kBillNotes[rnd_.below(3)]) : QString();
                s_.walletTx(kind, note, w, amount, o);
            }
        }
        WalletTxOptions o;
        o.date = at(today_.addDays(-3), 10);
        s_.walletTx(WalletTxKind::topup, QStringLiteral("تغذية من الدرج"), *s_.wallets[0], 5000, o);
    }

    StoreEngine& s_;
    const QDate today_;
    DemoRandom rnd_{7};
    int imeis_ = 0;
    RecordList<Product> phones_, accessories_;
};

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
    forEachList(*this, [](auto& list) { list.clear(); });
    const qint64 theme = settings.themeIndex;
    settings = AppSettings();
    settings.themeIndex = theme;

    DemoShop shop(*this);
    shop.history();
    // Lists by date, newest first, and the settlements spread over them.
    auto newestFirst = [](const auto& a, const auto& b) { return a->date > b->date; };
    std::stable_sort(invoices.begin(), invoices.end(), newestFirst);
    std::stable_sort(cash.begin(), cash.end(), newestFirst);
    _allocateAll();
    shop.onlineOrder();
    seeding = false;
}

}  // namespace zv
