/*
 * Checks how the next number of a series is found while the list of records changes underneath it.
 * InvoiceNumbers keeps the highest number of each type, and the first test compares it with a
 * plain scan after a run of edits. The store tests then sell, replace the list and sell again, to
 * see that numbering follows what the list holds now. The last test fills one series at a time to
 * the largest possible number and requires a refusal that leaves the store as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "data/app_store.h"
#include "data/installment_plan.h"
#include "data/invoice.h"
#include "data/invoice_numbers.h"
#include "data/online_order.h"
#include "data/repair_ticket.h"
#include "data/serials.h"
#include "data/store_errors.h"
#include "data/store_inside.h"
#include "data/used_buy.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

// The id is made from type and number, so two invoices alike in both would share an id. Fields
// other than these three keep their defaults.
std::shared_ptr<Invoice> invoice(qint64 number, const char* type = "sale") {
    auto inv = std::make_shared<Invoice>();
    inv->id = QStringLiteral("i-%1-%2").arg(type).arg(number);
    inv->number = number;
    inv->type = QString::fromLatin1(type);
    return inv;
}

// The highest number of the type, read the long way.
qint64 scanned(const RecordList<Invoice>& list, const QString& type) {
    // Starting from 0 covers an empty list and a type that isn't in it; the first number given out
    // is then 1.
    qint64 top = 0;
    for (const auto& inv : list)
        if (inv->type == type) top = std::max(top, inv->number);
    return top;
}

class NumbersFollowTheList : public ShopFixture {};

}  // namespace

// Every way the list can change between two numbers, each checked against a full reading of the
// list: the remembered tops must never go stale.
TEST(InvoiceNumbers, FollowEveryChangeOfTheList) {
    // The steps build on one another, so their order matters. The top sale goes 0, 1, 1, 3, 500,
    // 900, 500, 3, 7, 4, 4, 0, 1: it falls as well as rises, which a remembered maximum that can
    // only grow would get wrong.
    struct Step {
        const char* what;
        void (*change)(RecordList<Invoice>&);
    } steps[] = {
        {"empty", [](RecordList<Invoice>&) {}},
        {"first sale", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(1)); }},
        {"a purchase", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(1, "purchase")); }},
        {"two sales in front",
         [](RecordList<Invoice>& l) {
             l.insert(l.begin(), invoice(2));
             l.insert(l.begin(), invoice(3));
         }},
        {"an imported high number in front",
         [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(500)); }},
        {"an older invoice with a higher number at the back",
         [](RecordList<Invoice>& l) { l.push_back(invoice(900)); }},
        {"the highest taken out of the back", [](RecordList<Invoice>& l) { l.pop_back(); }},
        {"the newest taken out of the front", [](RecordList<Invoice>& l) { l.erase(l.begin()); }},
        {"the newest replaced by a lower one", [](RecordList<Invoice>& l) { l.front() = invoice(7); }},
        {"the whole list replaced, lower numbers",
         [](RecordList<Invoice>& l) {
             l = {invoice(4), invoice(2, "purchase"), invoice(1)};
         }},
        {"another type in front", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(80, "other")); }},
        {"emptied", [](RecordList<Invoice>& l) { l.clear(); }},
        {"a sale again", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(1)); }},
    };
    // One object lives through all the steps. Made anew inside the loop it would have nothing
    // remembered, and the test could not catch a stale top.
    InvoiceNumbers numbers;
    RecordList<Invoice> list;
    for (const auto& s : steps) {
        s.change(list);
        // All three types are read after each step, including those the step left alone, since a
        // change for one type must not disturb another's top.
        for (const char* type : {"sale", "purchase", "other"})
            EXPECT_EQ(numbers.top(list, QString::fromLatin1(type)), scanned(list, QString::fromLatin1(type)))
                << s.what << " / " << type;
    }
}

TEST_F(NumbersFollowTheList, SalesAfterARestoreOrAnImport) {
    auto p = addProduct(QStringLiteral("شاحن"), 100, 50, 100);
    std::vector<Line> lines{line(*p, 1, 100)};
    EXPECT_EQ(inside(*store).saveSale(lines, 100)->number, 1);
    EXPECT_EQ(inside(*store).saveSale(lines, 100)->number, 2);

    // Invoices read in from elsewhere, their numbers as they were.
    inside(*store).invoices.push_back(invoice(40));
    // Number 40 was added at the back of the list and still counts: 40 + 1 = 41.
    EXPECT_EQ(inside(*store).saveSale(lines, 100)->number, 41);

    // A document with fewer invoices in place of the list: numbering follows it, not the old top.
    inside(*store).invoices = {invoice(5)};
    // The highest is now 5, so the next is 6 although 41 was given out before. A number can
    // therefore come round again once the list is replaced.
    EXPECT_EQ(inside(*store).saveSale(lines, 100)->number, 6);
    // Purchases have a series of their own, and none is in the list, so theirs starts at 1.
    EXPECT_EQ(inside(*store)._nextNumber(QStringLiteral("purchase")), 1);
}

// A series whose highest stored number is the largest a number can be has no next one: every
// operation that would give out a number there is refused with one message and changes nothing,
// rather than wrapping round to a negative number.
TEST_F(NumbersFollowTheList, AFullSeriesRefusesAndChangesNothing) {
    // One more than this doesn't fit in the type, so a full series has to be noticed before the
    // addition.
    constexpr qint64 kTop = std::numeric_limits<qint64>::max();
    const QString full = QStringLiteral("الترقيم وصل لآخر رقم ممكن، ومينفعش يتعمل رقم جديد.");
    auto p = addProduct(QStringLiteral("شاحن"), 100, 50, 100);
    auto phone = addProduct(QStringLiteral("Nova A15"), 9800, 1000, 2, true);
    auto supplier = addSupplier(QStringLiteral("المورد"));
    auto customer = addCustomer(QStringLiteral("أحمد"));
    std::vector<Line> lines{line(*p, 1, 100)};

    struct Case {
        const char* what;
        std::function<void(AppStore&)> fill;  // puts the full series in place
        // Called twice per case, first against the full series and then with room left, so it must
        // not use up what it captures. The captures are also why this is a std::function and not a
        // plain function pointer.
        std::function<void(AppStore&)> run;
    };
    const Case cases[] = {
        {"sale", [](AppStore& s) { inside(s).invoices.push_back(invoice(kTop)); },
         [&](AppStore& s) { inside(s).saveSale(lines, 100); }},
        {"purchase", [](AppStore& s) { inside(s).invoices.push_back(invoice(kTop, "purchase")); },
         [&](AppStore& s) { inside(s).savePurchase(lines, supplier, 0); }},
        {"installment plan",
         [](AppStore& s) {
             auto plan = std::make_shared<InstallmentPlan>();
             plan->id = QStringLiteral("plan-top");
             plan->number = kTop;
             inside(s).plans.push_back(plan);
         },
         [&](AppStore& s) {
             inside(s).saveInstallmentSale(
                 customer, DateTime(2026, 4, 1),
                 Guarantor{QStringLiteral("سامح"), QStringLiteral("0100"), QStringLiteral("2850"), QString()},
                 {line(*p, 1, 100)}, 3, 0, 50, 0);
         }},
        {"used phone bought",
         [](AppStore& s) {
             auto buy = std::make_shared<UsedBuy>();
             buy->id = QStringLiteral("buy-top");
             buy->number = kTop;
             inside(s).usedBuys.push_back(buy);
         },
         [&](AppStore& s) {
             UsedPurchase in;
             in.imei = withImeiCheckDigit(QStringLiteral("35123456789012"));
             in.price = 500;
             in.payFromCash = false;
             in.product = phone;
             inside(s).saveUsedPurchase(in);
         }},
        {"repair ticket",
         [](AppStore& s) {
             auto t = std::make_shared<RepairTicket>();
             t->id = QStringLiteral("repair-top");
             t->number = kTop;
             inside(s).repairs.push_back(t);
         },
         [](AppStore& s) {
             inside(s).openRepair(QStringLiteral("أحمد"), QStringLiteral("هاتف"), QStringLiteral("الشاشة"),
                                  {}, 0);
         }},
        {"order placed",
         [](AppStore& s) {
             auto o = std::make_shared<OnlineOrder>();
             o->id = QStringLiteral("order-top");
             o->number = kTop;
             inside(s).orders.push_back(o);
         },
         [&](AppStore& s) {
             inside(s).placeOrder(QStringLiteral("سامي"), {}, {}, {}, {Line(p->id, p->name, 1, 100, 50)});
         }},
        // A delivered platform order would need a sale invoice after its other changes.
        {"platform order delivered", [](AppStore& s) { inside(s).invoices.push_back(invoice(kTop)); },
         [&](AppStore& s) {
             OnlineOrder web;
             web.source = QStringLiteral("tovrix");
             web.externalId = QStringLiteral("77");
             web.status = QStringLiteral("delivered");
             web.lines = {Line(p->id, p->name, 1, 100, 50)};
             inside(s).upsertExternalOrder(web, true);
         }},
    };
    for (const Case& c : cases) {
        // Each case on the shop as it was, so that only its own series is full.
        const auto invoices = inside(*store).invoices;
        // Copies taken before fill runs, so they don't hold the record that fills the series. A
        // new case whose fill touches a list not saved here needs that list added both here and
        // where the lists are put back.
        const auto plans = inside(*store).plans;
        const auto usedBuys = inside(*store).usedBuys;
        const auto repairs = inside(*store).repairs;
        const auto orders = inside(*store).orders;
        c.fill(*store);
        // Taken after fill, so the planted record belongs to the state that has to survive.
        const Json before = snapshot();
        try {
            c.run(*store);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SerialError& e) {
            EXPECT_EQ(e.message, full) << c.what;
        }
        // Catches an operation that changes something before it finds that no number is left.
        EXPECT_EQ(snapshot(), before) << c.what;
        // Putting back the lists is enough, since the refused run must have left the rest alone.
        // The full series' top drops from the largest number here without the store being told,
        // and the run that follows depends on that being noticed.
        inside(*store).invoices = invoices;
        inside(*store).plans = plans;
        inside(*store).usedBuys = usedBuys;
        inside(*store).repairs = repairs;
        inside(*store).orders = orders;
        // What this run changes stays in the store, so later cases start from a shop that already
        // holds it.
        c.run(*store);  // and with room left, the same operation goes through
    }
}
