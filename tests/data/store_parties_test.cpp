/*
 * Checks the accounts of customers and suppliers: how a settlement is spread over what is owed,
 * how the ledger tells it, and how the balance is audited and repaired. The fixture puts parties
 * and invoices straight into the store's lists, which skips the usual posting, so a test that
 * cares about the balance adds the unpaid part itself. A settlement then lowers the balance and
 * has the whole allocation worked out anew, filling each invoice's settled amount and each cash
 * move's allocations. Opening amounts come first and invoices follow by date.
 */
#include <gtest/gtest.h>

#include "data/store_inside.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

using Allocs = std::vector<std::pair<QString, double>>;

// Offers a party and a one-line invoice as short calls; the store itself is empty of both until a
// test adds them.
class PartiesTest : public StoreFixture {
  protected:
    void SetUp() override { setUpShop(); }

    // The balance starts equal to the opening. A positive figure is a debt, the customer's to the
    // shop or the shop's to the supplier; a negative one is an advance.
    std::shared_ptr<Party> party(const QString& id, bool supplier, double opening = 0) {
        auto p = std::make_shared<Party>();
        p->id = id;
        p->supplier = supplier;
        p->name = supplier ? QStringLiteral("مورد ") + id : QStringLiteral("عميل ") + id;
        p->opening = opening;
        p->balance = opening;
        (supplier ? inside(*store).suppliers : inside(*store).customers)
            .insert((supplier ? inside(*store).suppliers : inside(*store).customers).begin(), p);
        return p;
    }

    // An invoice of one line, put at the front as the store does.
    std::shared_ptr<Invoice> invoice(const Party& p, qint64 number, double total, double paid,
                                     DateTime date) {
        // The party's balance and the invoice's settled amount are not touched: the caller adds
        // total - paid to the balance where it matters, and settled waits for the next allocation.
        auto inv = std::make_shared<Invoice>();
        // The last letter keeps a sale and a purchase with the same number apart.
        inv->id = "inv-" + QString::number(number) + (p.supplier ? "p" : "s");
        inv->number = number;
        inv->type = p.supplier ? "purchase" : "sale";
        inv->partyId = p.id;
        inv->partyName = p.name;
        // One piece at the full price, so the invoice total is just the given figure.
        inv->lines.push_back(Line("x", "صنف", 1, total, 0));
        inv->paid = paid;
        inv->date = date;
        inside(*store).invoices.insert(inside(*store).invoices.begin(), inv);
        return inv;
    }
};

}  // namespace

TEST_F(PartiesTest, SettlementsPayTheOpeningAndTheOldestInvoicesFirst) {
    auto c = party("c1", false, 100);
    auto older = invoice(*c, 1, 500, 200, DateTime(2026, 1, 5));
    auto newer = invoice(*c, 2, 300, 0, DateTime(2026, 1, 9));
    // The unpaid parts of both invoices, (500 - 200) + 300, bring the balance to 700.
    c->balance += 600;

    // Each settlement gets a later date, which fixes the order in which they are spread.
    clock.set(DateTime(2026, 2, 1, 12));
    // 100 closes the opening and the other 250 go to the older invoice, which still lacks 50.
    auto r1 = inside(*store).settle(*c, 350);
    EXPECT_EQ(r1->kind, "receipt");
    EXPECT_EQ(r1->amount, 350.0);
    EXPECT_EQ(r1->note, "سند قبض من عميل c1");
    EXPECT_EQ(r1->partyId, "c1");
    EXPECT_EQ(r1->allocations, (Allocs{{"الرصيد الافتتاحي", 100}, {"فاتورة بيع 1", 250}}));
    EXPECT_EQ(older->settled, 250.0);
    EXPECT_EQ(newer->settled, 0.0);
    EXPECT_EQ(c->balance, 350.0);

    clock.set(DateTime(2026, 2, 2, 12));
    // The missing 50 of invoice 1, then 150 of the 300 on invoice 2.
    auto r2 = inside(*store).settle(*c, 200);
    EXPECT_EQ(r2->allocations, (Allocs{{"فاتورة بيع 1", 50}, {"فاتورة بيع 2", 150}}));
    EXPECT_EQ(r1->allocations,
              (Allocs{{"الرصيد الافتتاحي", 100}, {"فاتورة بيع 1", 250}}));  // refilled the same
    EXPECT_EQ(older->settled, 300.0);
    EXPECT_EQ(newer->settled, 150.0);

    clock.set(DateTime(2026, 2, 3, 12));
    // Only 150 is still owed, so 250 is left over as an advance and the balance ends at 150 - 400
    // = -250. Without a date the clock's is used; the given note replaces the standard one.
    auto r3 = inside(*store).settle(*c, 400, std::nullopt, QStringLiteral("دفعة"));
    EXPECT_EQ(r3->note, "دفعة");
    EXPECT_EQ(r3->allocations, (Allocs{{"فاتورة بيع 2", 150}, {"رصيد مقدم (سلفة)", 250}}));
    EXPECT_EQ(inside(*store).cash.front(), r3);
    EXPECT_EQ(c->balance, -250.0);
    EXPECT_TRUE(store->isBalanceMatched(*c));
    // This is the fixture's settle, without arguments, and not the store's; the saved document is
    // read after it.
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["cash"].size(), 3u);  // committed
}

TEST_F(PartiesTest, OpeningAdvanceCoversInvoicesWithoutAMove) {
    auto c = party("c1", false, -100);
    auto inv = invoice(*c, 1, 300, 0, DateTime(2026, 1, 5));
    // Called directly, because no settlement is made here that would start it.
    inside(*store)._allocate(*c);
    // The opening advance of 100 pays part of the 300 although no cash move stands behind it.
    EXPECT_EQ(inv->settled, 100.0);
    for (const auto& m : inside(*store).cash) EXPECT_TRUE(m->allocations.empty());

    // Remainders of 0.0001 or less are neither debts nor credits.
    auto tiny = party("c2", false, 0.0001);
    // Leaves 0.00005 unpaid, and the opening sits right on the limit of 0.0001. Both count as
    // nothing, so the whole 50 becomes an advance.
    auto paid = invoice(*tiny, 2, 100, 99.99995, DateTime(2026, 1, 6));
    auto r = inside(*store).settle(*tiny, 50);
    EXPECT_EQ(r->allocations, (Allocs{{"رصيد مقدم (سلفة)", 50}}));
    EXPECT_EQ(paid->settled, 0.0);
}

TEST_F(PartiesTest, SupplierPaymentAndReturnsLabelled) {
    auto s = party("s1", true);
    auto inv = invoice(*s, 7, 1000, 0, DateTime(2026, 1, 5));
    s->balance = 1000;
    auto m = inside(*store).settle(*s, 500, DateTime(2026, 1, 20, 9));
    EXPECT_EQ(m->kind, "payment");
    // Money leaving the box is negative in the cash list, while the balance falls for suppliers as
    // it does for customers: 1000 - 500 = 500.
    EXPECT_EQ(m->amount, -500.0);
    EXPECT_EQ(m->note, "سداد للمورد مورد s1");
    EXPECT_EQ(m->date, DateTime(2026, 1, 20, 9));
    EXPECT_EQ(m->allocations, (Allocs{{"فاتورة شراء 7", 500}}));
    EXPECT_EQ(s->balance, 500.0);

    // A customer's sales and a supplier's purchases do not mix, even under one id.
    auto c = party("s1", false);
    auto sale = invoice(*c, 8, 200, 0, DateTime(2026, 1, 6));
    // A returnOf value alone turns the label into that of a return; the total stays positive here
    // so the invoice can take the 200.
    sale->returnOf = "inv-x";
    auto r = inside(*store).settle(*c, 200);
    EXPECT_EQ(r->allocations, (Allocs{{"مرتجع مبيعات 8", 200}}));
    // Unchanged by the customer's 200, so the type of the invoice is matched as well as the
    // party's id.
    EXPECT_EQ(inv->settled, 500.0);
    EXPECT_EQ(inside(*store).partyById(QString("s1")), c);  // the customer first
    EXPECT_EQ(inside(*store).partyById(std::nullopt), nullptr);
    EXPECT_EQ(inside(*store).partyById(QString("zz")), nullptr);
}

// Allocating everyone in one pass has to give the same figures as the separate runs made by each
// settlement. The results are recorded, then spoilt, then worked out again and compared.
TEST_F(PartiesTest, AllocateAllMatchesPartyByPartyAllocation) {
    auto a = party("a", false, 50), b = party("b", false), s = party("s", true, 20);
    for (int i = 0; i < 6; ++i) {
        // (i * 5) % 7 gives 0, 5, 3, 1, 6, 4, so the invoices are not added in date order and a
        // pass that trusts the list's order fails. Oldest first, the 483 paid by this customer
        // cover the opening 50, invoices 10, 13, 12 and 15 (90 + 93 + 92 + 95), and 63 of invoice
        // 11.
        invoice(*a, 10 + i, 100 + i, 10, DateTime(2026, 1, 1 + (i * 5) % 7));
        invoice(*b, 20 + i, 70, 0, DateTime(2026, 1, 2 + i));
        invoice(*s, 30 + i, 40, 0, DateTime(2026, 1, 3 + i));
    }
    inside(*store).settle(*a, 333);
    inside(*store).settle(*b, 100);
    inside(*store).settle(*s, 90);
    inside(*store).settle(*a, 150);

    std::vector<double> settled;
    std::vector<Allocs> allocs;
    for (const auto& inv : inside(*store).invoices) settled.push_back(inv->settled);
    for (const auto& m : inside(*store).cash) allocs.push_back(m->allocations);
    // No allocation yields -1, so an invoice the pass leaves out shows up below.
    for (const auto& inv : inside(*store).invoices) inv->settled = -1;
    for (const auto& m : inside(*store).cash) m->allocations.clear();

    inside(*store)._allocateAll();
    for (size_t i = 0; i < inside(*store).invoices.size(); ++i)
        EXPECT_EQ(inside(*store).invoices[i]->settled, settled[i]) << i;
    for (size_t i = 0; i < inside(*store).cash.size(); ++i)
        EXPECT_EQ(inside(*store).cash[i]->allocations, allocs[i]) << i;
}

TEST_F(PartiesTest, LedgerLines) {
    auto c = party("c1", false, 100);
    auto inv = invoice(*c, 4, 1000, 400, DateTime(2026, 1, 5, 10));
    invoice(*c, 5, 250.5, 0, DateTime(2026, 1, 8, 10));
    c->balance += 850.5;
    inside(*store).settle(*c, 700, DateTime(2026, 1, 10, 10));

    // Newest first, with the opening last. The amounts add up to the balance: -700 + 250.5 + 600 +
    // 100 = 250.5.
    const auto entries = store->ledger(*c);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].date, DateTime(2026, 1, 10, 10));
    EXPECT_EQ(entries[0].title, "سند قبض");
    // 700 - 100 for the opening leaves 600, which is just what invoice 4 lacks; invoice 5 gets
    // nothing.
    EXPECT_EQ(entries[0].detail, "اتوزّع على: الرصيد الافتتاحي (100.00)، فاتورة بيع 4 (600.00)");
    EXPECT_EQ(entries[0].amount, -700.0);
    EXPECT_EQ(entries[1].title, "فاتورة بيع رقم 5");
    EXPECT_EQ(entries[1].detail, "الإجمالي 250.50 — المدفوع 0.00 — المتبقي 250.50");
    EXPECT_EQ(entries[1].amount, 250.5);
    EXPECT_EQ(entries[2].title, "فاتورة بيع رقم 4");
    EXPECT_EQ(entries[2].detail, "الإجمالي 1000.00 — المدفوع 400.00 — سُدد لاحقاً 600.00 — مسددة بالكامل");
    // The part left unpaid when the invoice was made, 1000 - 400. The later payment has its own
    // line, so taking it off here would count it twice.
    EXPECT_EQ(entries[2].amount, 600.0);
    EXPECT_EQ(inv->settled, 600.0);
    EXPECT_EQ(entries[3].title, "الرصيد الافتتاحي");
    EXPECT_EQ(entries[3].detail, "مستحق من قبل بداية التعامل");
    // The opening has no date of its own and is set one minute before the earliest entry, which
    // keeps it at the end.
    EXPECT_EQ(entries[3].date, DateTime(2026, 1, 5, 9, 59));
    EXPECT_EQ(entries[3].amount, 100.0);

    // A settlement with nothing to spread over shows its note.
    auto s = party("s1", true, -40);
    s->balance = -40;
    inside(*store).settle(*s, 10, DateTime(2026, 1, 1), QStringLiteral("دفعة مقدمة"));
    // Emptied by hand, as settling always spreads the amount over something, if only over an
    // advance.
    inside(*store).cash.front()->allocations.clear();
    const auto sl = store->ledger(*s);
    ASSERT_EQ(sl.size(), 2u);
    EXPECT_EQ(sl[0].title, "سداد مورد");
    EXPECT_EQ(sl[0].detail, "دفعة مقدمة");
    EXPECT_EQ(sl[1].detail, "رصيد مقدم من قبل بداية التعامل");
    EXPECT_EQ(sl[1].amount, -40.0);
}

TEST_F(PartiesTest, LedgerOfAnOpeningOnly) {
    auto c = party("c1", false, 250);
    const auto e = store->ledger(*c);
    ASSERT_EQ(e.size(), 1u);
    // With no entry to come before, the opening takes the present time.
    EXPECT_EQ(e[0].date, clock.now());
    EXPECT_EQ(e[0].title, "الرصيد الافتتاحي");
    EXPECT_EQ(e[0].detail, "مستحق من قبل بداية التعامل");
    EXPECT_EQ(e[0].amount, 250.0);
    // Half a cent is too little to be shown as an opening.
    c->opening = 0.005;
    EXPECT_TRUE(store->ledger(*c).empty());
}

TEST_F(PartiesTest, BalanceAuditAndRepair) {
    auto c = party("c1", false, 100);
    invoice(*c, 1, 500, 200, DateTime(2026, 1, 5));
    // Paid in full, so it must add nothing to the computed balance.
    auto full = invoice(*c, 2, 300, 300, DateTime(2026, 1, 6));
    inside(*store).settle(*c, 50);  // balance 50 now, computed 100 + 300 - 50 = 350
    EXPECT_EQ(store->computedBalance(*c), 350.0);
    struct Case {
        double balance;
        bool matched;
    };
    // The stored balance may differ from the computed 350 by less than 0.01 either way: 0.0099
    // passes and 0.01 does not.
    for (const Case k :
         {Case{350.0099, true}, Case{350.01, false}, Case{349.9901, true}, Case{349.99, false}}) {
        c->balance = k.balance;
        EXPECT_EQ(store->isBalanceMatched(*c), k.matched) << k.balance;
    }
    // The computed figure replaces the stored one; invoices and cash are taken as right.
    store->fixBalance(*c);
    EXPECT_EQ(c->balance, 350.0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["customers"][0]["balance"], 350.0);
    (void)full;
}

TEST_F(PartiesTest, OpeningUpsertAndTotals) {
    auto c = std::make_shared<Party>();
    c->id = "c1";
    c->name = "عميل";
    inside(*store).upsertParty(c);
    inside(*store).upsertParty(c);  // an edit stays in place
    EXPECT_EQ(inside(*store).customers.size(), 1u);
    EXPECT_EQ(inside(*store).customers.front(), c);
    auto inv = invoice(*c, 1, 300, 0, DateTime(2026, 1, 5));
    c->balance = 300;
    // The balance moves by the change in the opening and is not set anew: 300 + (120 - 0) = 420,
    // then 420 + (-50 - 120) = 250.
    store->setOpening(*c, 120);
    EXPECT_EQ(c->opening, 120.0);
    EXPECT_EQ(c->balance, 420.0);
    store->setOpening(*c, -50);
    EXPECT_EQ(c->balance, 250.0);
    EXPECT_EQ(inv->settled, 50.0);  // the advance covers the invoice

    auto s = std::make_shared<Party>();
    s->id = "s1";
    s->supplier = true;
    inside(*store).upsertParty(s);
    EXPECT_EQ(inside(*store).suppliers.front(), s);

    // Clears out the parties used above, which would otherwise count in the totals.
    inside(*store).customers.clear();
    inside(*store).suppliers.clear();
    // Debts and advances are summed apart and both come out positive: 50 is owed by one customer,
    // 20 + 30 is held for the other two. For suppliers it is 70 + 5 against 12.5.
    for (double b : {50.0, -20.0, -30.0}) party(QString::number(b), false)->balance = b;
    for (double b : {70.0, 5.0, -12.5}) party(QString::number(b), true)->balance = b;
    EXPECT_EQ(store->customersDebt(), 50.0);
    EXPECT_EQ(store->customersCredit(), 50.0);
    EXPECT_EQ(store->suppliersDebt(), 75.0);
    EXPECT_EQ(store->suppliersAdvance(), 12.5);
}

TEST_F(PartiesTest, ACentLeftIsPaidInFullAndLoadingAllocates) {
    auto c = party("c1", false);
    invoice(*c, 3, 100.01, 100, DateTime(2026, 1, 5));  // 0.01000000000000512 left in binary
    // The remainder is a hair over 0.01, so comparing the raw difference with 0.01 would leave a
    // paid invoice open for good.
    EXPECT_EQ(store->ledger(*c)[0].detail, "الإجمالي 100.01 — المدفوع 100.00 — مسددة بالكامل");

    // The document holds no settled amounts or allocations, so what is checked below was worked
    // out while loading.
    Json doc = minimalDocument();
    doc["customers"] = Json::parse(R"([{"id": "c9", "name": "سعيد", "balance": 100.0}])");
    doc["invoices"] = Json::parse(R"([
        {"id": "i2", "number": 2, "type": "sale", "partyId": "c9", "date": "2026-01-09T10:00:00.000",
         "lines": [{"productId": "x", "name": "صنف", "qty": 1, "price": 100}]},
        {"id": "i1", "number": 1, "type": "sale", "partyId": "c9", "date": "2026-01-05T10:00:00.000",
         "lines": [{"productId": "x", "name": "صنف", "qty": 1, "price": 100}]}])");
    doc["cash"] = Json::parse(R"([{"id": "m1", "date": "2026-01-10T10:00:00.000", "amount": 150,
                                   "kind": "receipt", "partyId": "c9"}])");
    loadDocument(doc);
    ASSERT_EQ(inside(*store).cash.size(), 1u);
    // The invoices are listed newest first, yet the older one is paid first: 100, then the
    // remaining 50 of the 150.
    EXPECT_EQ(inside(*store).cash[0]->allocations, (Allocs{{"فاتورة بيع 1", 100}, {"فاتورة بيع 2", 50}}));
    EXPECT_EQ(inside(*store).invoices[0]->settled, 50.0);
    EXPECT_EQ(inside(*store).invoices[1]->settled, 100.0);
}
