/*
 * Tests the index that finds a party's invoices and settlements without walking the whole lists.
 * The fixture fills a shop with records of two customers, a supplier and walk-in buyers, and its
 * scan functions work out the same accounts the slow way. After each change the two must agree on
 * the records, their order and the balance down to the last bit. The tests apply the changes to a
 * finished index, to one a load has put off, and to one built a few records at a time; another
 * compares payment allocation for single parties with that of the whole store. Parties are looked
 * up again by id after a load or restore before they are used further.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTest>
#include <bit>
#include <cstdint>
#include <functional>

#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

// The accounts read from the index by party against a walk over the whole lists, after each change
// of a table that goes through every way the lists change: the store's own operations, records edited
// in place and named or not, records put at the back or taken out, more commits than are remembered,
// a load and a restore.
class PartyIndexTest : public ShopFixture {
  protected:
    void SetUp() override {
        setUpShop();
        cover = addProduct("جراب", 100, 40, 500);
        a = addCustomer("أحمد");
        b = addCustomer("بسمة");
        s = addSupplier("الوكيل");
        // From these records a's account comes to 548 above its opening balance: sales of 100 to
        // 107 make 828, less 80 paid and eight receipts of 25. The supplier's comes to 200: eight
        // purchases of 40 less eight payments of 15. The rest is there to be left out of an
        // account.
        for (int i = 0; i < 8; ++i) {
            const DateTime day(2026, 1, 1 + i % 4);  // equal dates: the order they were made in counts
            invoice(a, "sale", 100 + i, 10, day);
            invoice(b, "sale", 70, 0, day);
            invoice(s, "purchase", 40, 0, day);
            invoice(nullptr, "sale", 50, 50, day);
            invoice(a, "purchase", 30, 0, day);  // not of a customer's account
            move(a, "receipt", 25, day);
            move(s, "payment", -15, day);
            move(b, "sale", 70, day);  // a party's move of another kind
        }
        // The records above went straight into the lists, past the store's own operations, so the
        // payments are allocated here before the shop is committed.
        inside(*store)._allocateAll();
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }

    // Puts the invoice in front, where the newest stands, and does not commit: the caller decides
    // whether and how the change is announced. A null party makes a walk-in invoice with no party
    // id. The single line of quantity 1 makes the invoice's total equal to the given one.
    std::shared_ptr<Invoice> invoice(const std::shared_ptr<Party>& p, const QString& type, double total,
                                     double paid, const DateTime& date) {
        auto inv = std::make_shared<Invoice>();
        inv->id = store->newId();
        inv->number = qint64(inside(*store).invoices.size()) + 1;
        inv->type = type;
        if (p) inv->partyId = p->id;
        inv->lines.push_back(Line("x", "صنف", 1, total, 0));
        inv->paid = paid;
        inv->date = date;
        inside(*store).invoices.insert(inside(*store).invoices.begin(), inv);
        return inv;
    }
    // Unlike an invoice made here, a move needs a party; a null one would be dereferenced.
    std::shared_ptr<CashMove> move(const std::shared_ptr<Party>& p, const QString& kind, double amount,
                                   const DateTime& date) {
        auto m = std::make_shared<CashMove>();
        m->id = store->newId();
        m->kind = kind;
        m->amount = amount;
        m->partyId = p->id;
        m->date = date;
        inside(*store).cash.insert(inside(*store).cash.begin(), m);
        return m;
    }

    // What the account was before the index: every record of the lists, read from their backs.
    std::vector<Invoice*> scanInvoices(const Party& p) const {
        // New records go in at the front, so walking from the back gives the order they were made
        // in. The results are compared as sequences, so this order counts. The pointers are
        // borrowed from the list and hold just as long as it keeps the records.
        std::vector<Invoice*> out;
        for (auto it = inside(*store).invoices.rbegin(); it != inside(*store).invoices.rend(); ++it)
            if ((*it)->partyId == p.id && (*it)->type == StoreEngine::_invoiceType(p))
                out.push_back(it->get());
        return out;
    }
    std::vector<CashMove*> scanSettlements(const Party& p) const {
        std::vector<CashMove*> out;
        for (auto it = inside(*store).cash.rbegin(); it != inside(*store).cash.rend(); ++it)
            if ((*it)->partyId == p.id && (*it)->kind == StoreEngine::_settleKind(p))
                out.push_back(it->get());
        return out;
    }
    // Invoices add what is still unpaid on them, settlements take off their size whatever their
    // sign: a receipt of 25 and a payment of -15 lower the balance by 25 and 15.
    double scanBalance(const Party& p) const {
        double b = p.opening;
        for (const auto& inv : inside(*store).invoices)
            if (inv->partyId == p.id && inv->type == StoreEngine::_invoiceType(p))
                b += inv->total() - inv->paid;
        for (const auto& m : inside(*store).cash)
            if (m->partyId == p.id && m->kind == StoreEngine::_settleKind(p)) b -= std::fabs(m->amount);
        return b;
    }

    void expectAccountsAsScanned() {
        std::vector<std::shared_ptr<Party>> parties(inside(*store).customers.begin(),
                                                    inside(*store).customers.end());
        parties.insert(parties.end(), inside(*store).suppliers.begin(), inside(*store).suppliers.end());
        // A party no list holds any more, whose records are still there.
        auto gone = std::make_shared<Party>();
        gone->id = "gone";
        parties.push_back(gone);
        for (const auto& p : parties) {
            SCOPED_TRACE(p->id.toStdString());
            // These are pointers, so the index has to return the very objects the lists hold now;
            // an equal record from before a reload would fail.
            EXPECT_EQ(inside(*store)._accountInvoices(*p), scanInvoices(*p));
            EXPECT_EQ(inside(*store)._accountSettlements(*p), scanSettlements(*p));
            // Comparing the bits is stricter than comparing doubles: it allows no tolerance and
            // tells 0.0 from -0.0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(store->computedBalance(*p)),
                      std::bit_cast<std::uint64_t>(scanBalance(*p)));
        }
    }

    // Every party that has records or is listed, read through the store's index as a customer and as a
    // supplier: what a walk over the lists gives, and what an index built at once over them gives.
    void expectIndexAsBuiltAtOnce() {
        // Fresh indexes serve as a second reference. The callback answers that no names of changed
        // records are to be had, so the result rests on the lists themselves and not on any
        // history of commits.
        PartyIndex<Invoice, &invoiceAccountKind> invoicesAtOnce;
        PartyIndex<CashMove, &cashAccountKind> cashAtOnce;
        invoicesAtOnce.sync(inside(*store).invoices, 0,
                            [](quint64) { return std::optional<std::vector<const Invoice*>>(); });
        cashAtOnce.sync(inside(*store).cash, 0,
                        [](quint64) { return std::optional<std::vector<const CashMove*>>(); });
        // Ids are gathered from the records as well as from the party lists, so a customer taken
        // out of its list, or an id given up for another, is still checked as long as a record
        // carries it.
        QStringList ids{"gone"};
        for (const auto& p : inside(*store).customers) ids << p->id;
        for (const auto& p : inside(*store).suppliers) ids << p->id;
        for (const auto& inv : inside(*store).invoices)
            if (inv->partyId) ids << *inv->partyId;
        for (const auto& m : inside(*store).cash)
            if (m->partyId) ids << *m->partyId;
        ids.removeDuplicates();
        for (const QString& id : ids) {
            // Each id is read in both roles, whichever it really has. Customer a has eight
            // purchases of 30 from the setup, which must stay out of its account as a customer but
            // appear when the same id is read as a supplier.
            for (const bool supplier : {false, true}) {
                SCOPED_TRACE(id.toStdString() + (supplier ? " as a supplier" : " as a customer"));
                Party p;
                p.id = id;
                p.supplier = supplier;
                // These numbers have to match what invoiceAccountKind and cashAccountKind give for
                // the two roles.
                const int kind = supplier ? 1 : 0;
                EXPECT_EQ(inside(*store)._accountInvoices(p), scanInvoices(p));
                EXPECT_EQ(inside(*store)._accountInvoices(p),
                          invoicesAtOnce.of(inside(*store).invoices, id, kind));
                EXPECT_EQ(inside(*store)._accountSettlements(p), scanSettlements(p));
                EXPECT_EQ(inside(*store)._accountSettlements(p),
                          cashAtOnce.of(inside(*store).cash, id, kind));
            }
        }
    }

    std::shared_ptr<Product> cover;
    std::shared_ptr<Party> a, b, s;
};

}  // namespace

// The changes run in sequence on one store, and the accounts are read after each, so the index has
// a single change to catch up with at a time. A step added in between alters what the later ones
// start from.
TEST_F(PartyIndexTest, AccountsEqualAFullScanAfterEveryKindOfChange) {
    // Returns a reference to the list's own entry, which lets a later step replace the record by
    // assigning to it.
    const auto middle = [](auto& list) -> auto& {
        return list[list.size() / 2];
    };
    using Change = std::function<void()>;
    const std::pair<const char*, Change> changes[] = {
        {"a credit sale",
         [&] {
             // Goods for 200 with 50 paid leave 150 on the customer's account.
             std::vector<Line> lines{line(*cover, 2, 100)};
             SaleOptions opt;
             opt.customer = a;
             inside(*store).saveSale(lines, 50, opt);
         }},
        {"a customer's payment", [&] { inside(*store).settle(*a, 120); }},
        {"a purchase on credit and the supplier paid",
         [&] {
             std::vector<Line> lines{line(*cover, 5, 40)};
             inside(*store).savePurchase(lines, s, 0);
             inside(*store).settle(*s, 90);
         }},
        {"an invoice given to another customer, named",
         [&] {
             // The middle invoice can belong to anyone and be of either type, so the type is set
             // along with the party to make sure it lands on b's account as a customer.
             const auto inv = middle(inside(*store).invoices);
             inv->partyId = b->id;
             inv->type = "sale";
             inside(*store).commit(Changes{}.add(inv));
         }},
        {"an invoice taken from its customer, plain commit",
         [&] {
             // Takes b's oldest sale away, and the commit names no record, so nothing in the call
             // points to the invoice that changed.
             scanInvoices(*b).front()->partyId.reset();
             inside(*store).commit();
         }},
        {"a walk-in invoice given a customer and a receipt turned into an expense, named",
         [&] {
             // The loop does not stop at a match, so it ends with the walk-in invoice nearest the
             // back, the oldest. One commit then names two changes in opposite directions: an
             // invoice that joins an account and a receipt that leaves one.
             Invoice* walkIn = nullptr;
             for (const auto& inv : inside(*store).invoices)
                 if (!inv->partyId) walkIn = inv.get();
             walkIn->partyId = a->id;
             CashMove* receipt = scanSettlements(*a)[1];
             receipt->kind = "expense";
             inside(*store).commit(Changes{}.add(*walkIn).add(*receipt));
         }},
        {"a customer's id changed, and some of its records with it",
         [&] {
             // The old id is copied before it is overwritten, since the records are matched
             // against it. Only invoices with even numbers move to the new id; the odd ones keep
             // an id that no listed customer has any more.
             const QString old = b->id;
             b->id = "b2";
             Changes named;
             for (const auto& inv : inside(*store).invoices)
                 if (inv->partyId == old && inv->number % 2 == 0) named.add(inv), inv->partyId = b->id;
             inside(*store).commit(named.add(b));
             inside(*store).upsertParty(b);
         }},
        {"an older invoice put at the back, not committed",
         [&] {
             // The back is the oldest end, opposite to where new records arrive, and no commit
             // follows. The next read of the account has just the list itself to show the change.
             auto inv = std::make_shared<Invoice>(*store->invoices.back());
             inv->id = "older";
             inv->partyId = a->id;
             inv->type = "sale";
             inside(*store).invoices.push_back(inv);
         }},
        {"a record taken out of the middle",
         [&] {
             // Passing an empty Changes is not the same as passing nothing: this commit states its
             // changes and names none, although a record has gone.
             inside(*store).invoices.erase(inside(*store).invoices.begin() +
                                           long(inside(*store).invoices.size() / 2));
             inside(*store).commit(Changes{});
         }},
        {"a record taken out of the middle and one put in front, not committed",
         [&] {
             // One record goes and another comes, so the list keeps its length and its size alone
             // would not show the change.
             inside(*store).cash.erase(inside(*store).cash.begin() + long(inside(*store).cash.size() / 3));
             move(s, "payment", -5, DateTime(2026, 1, 2));
         }},
        {"a record replaced in the middle, plain commit",
         [&] {
             // The copy takes the same place in a list of the same length, but it is another
             // object with another party and kind. An index still holding the old pointer would
             // fail the comparison.
             auto copy = std::make_shared<CashMove>(*middle(inside(*store).cash));
             copy->partyId = a->id;
             copy->kind = "receipt";
             middle(inside(*store).cash) = copy;
             inside(*store).commit();
         }},
        {"a change named more commits back than are remembered",
         [&] {
             // Moves a's newest sale to the supplier's purchases, then lets 40 commits that name
             // nothing pass before an account is read, so the names of this change are no longer
             // to be had.
             const auto inv = scanInvoices(*a).back();
             inv->partyId = s->id;
             inv->type = "purchase";
             inside(*store).commit(Changes{}.add(*inv));
             for (int i = 0; i < 40; ++i) inside(*store).commit(Changes{});
         }},
        {"the document read again in place", [&] { inside(*store)._fromJson(inside(*store)._toJson()); }},
        {"a payment after the reading",
         [&] {
             inside(*store).commit();  // as the load's own save
             a = inside(*store).partyById(a->id);
             inside(*store).settle(*a, 10);
         }},
        {"a backup restored",
         [&] {
             // Five invoices disappear after the export without a commit, and the restore brings
             // them back. Customer and supplier are then fetched again by id; b is not, as no
             // later step uses it. The ASSERT leaves just this function, not the whole test.
             const BackupFile backup = store->exportBackup();
             inside(*store).invoices.erase(inside(*store).invoices.begin(),
                                           inside(*store).invoices.begin() + 5);
             ASSERT_EQ(QCoro::waitFor(store->importBackup(backup.text)), std::nullopt);
             a = inside(*store).partyById(a->id);
             s = inside(*store).partyById(s->id);
         }},
        {"a credit sale after the restore",
         [&] {
             // The product comes from the present list, because cover was taken before the
             // document was read again and the backup restored.
             std::vector<Line> lines{line(*store->products.front(), 1, 100)};
             SaleOptions opt;
             opt.customer = a;
             inside(*store).saveSale(lines, 0, opt);
         }},
        {"the lists emptied",
         [&] {
             inside(*store).invoices.clear();
             inside(*store).cash.clear();
         }},
        {"a first record in an empty list",
         [&] {
             inside(*store).commit();
             inside(*store).settle(*a, 5);
         }},
    };
    expectAccountsAsScanned();
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        expectAccountsAsScanned();
    }
}

// A load leaves the index for a moment later: built then, it holds the lists as they are by that
// time, changed in every way that does not read an account first.
TEST_F(PartyIndexTest, TheIndexALoadLeavesForLaterTakesInTheChangesMadeBeforeIt) {
    // From here to the wait no account is read, since a read could bring the index about before
    // its time. The changes in between cover a named record, additions at both ends, a removal,
    // and commits with and without names.
    store = reopen();
    a = inside(*store).partyById(a->id);
    b = inside(*store).partyById(b->id);
    s = inside(*store).partyById(s->id);
    const auto& invoices = inside(*store).invoices;
    invoices[invoices.size() / 2]->partyId = b->id;  // named
    invoices[invoices.size() / 2]->type = "sale";
    inside(*store).commit(Changes{}.add(invoices[invoices.size() / 2]));
    invoice(a, "sale", 60, 0, DateTime(2026, 1, 9));  // in front, not committed
    inside(*store).cash.erase(inside(*store).cash.begin() + long(inside(*store).cash.size() / 3));
    inside(*store).commit();
    auto older = std::make_shared<Invoice>(*store->invoices.back());
    older->id = "older";
    older->partyId = s->id;
    older->type = "purchase";
    inside(*store).invoices.push_back(older);  // at the back
    inside(*store).commit(Changes{});
    // Runs the event loop for 100 ms beyond the delay, so that the postponed building gets its
    // turn before the accounts are read.
    QTest::qWait(StoreEngine::kIndexPartiesAfterMs + 100);
    expectAccountsAsScanned();
    inside(*store).settle(*a, 10);
    expectAccountsAsScanned();
}

// The allocation through the index writes what the whole store's allocation writes.
TEST_F(PartyIndexTest, AllocationThroughTheIndexEqualsTheWholeStoresAfterChanges) {
    inside(*store).settle(*a, 333);
    // The third oldest sale of b goes over to a. Both parties need a new allocation afterwards: a
    // has one more debt for its payments to cover, b one less.
    const auto inv = scanInvoices(*b)[2];
    inv->partyId = a->id;  // an old debt of b's moves to a
    inside(*store).commit(Changes{}.add(*inv));
    inside(*store)._allocate(*a);
    inside(*store)._allocate(*b);
    inside(*store).settle(*s, 70);
    const Json allocated = snapshot();
    // Wipes the results first, with -1 as a value no real settlement leaves, so that agreement has
    // to come from the whole store's allocation and not from what the single parties' allocation
    // left behind.
    for (const auto& i : inside(*store).invoices) i->settled = -1;
    for (const auto& m : inside(*store).cash) m->allocations.clear();
    inside(*store)._allocateAll();
    EXPECT_EQ(snapshot(), allocated);
}

// A large shop's index is built a few records at a time. Whatever changes between two steps, and
// whether it touches records the index knows already or has yet to take in, an account read meanwhile
// is what a walk over the lists gives, and the index built to its end equals one built at once.
TEST_F(PartyIndexTest, AnIndexBuiltByStepsFollowsEveryChangeMadeMeanwhile) {
    // Small against the 40 invoices and 24 cash moves the fixture adds, so the index is still
    // unfinished when the change is made.
    constexpr std::size_t kStep = 7;
    // The oldest records, which the index's first steps take in; and one it has not reached yet.
    const auto oldest = [](auto& list) { return list.back(); };
    // Both helpers return a copy of the shared pointer, so the record stays alive whatever then
    // happens to the list.
    const auto newest = [](auto& list) { return list.front(); };
    using Change = std::function<void()>;
    const std::pair<const char*, Change> changes[] = {
        {"a credit sale to a customer",
         [&] {
             std::vector<Line> lines{line(*store->products.front(), 2, 100)};
             SaleOptions opt;
             opt.customer = a;
             inside(*store).saveSale(lines, 50, opt);
         }},
        {"a customer's payment", [&] { inside(*store).settle(*a, 140); }},
        {"a purchase on credit and the supplier paid",
         [&] {
             std::vector<Line> lines{line(*store->products.front(), 3, 40)};
             inside(*store).savePurchase(lines, s, 0);
             inside(*store).settle(*s, 50);
         }},
        {"a return of a customer's sale",
         [&] {
             // Reverses a's newest sale with an invoice of the negated total, so 107 becomes -107.
             // The link to the sale is set before the allocation, and the commit after it names
             // nothing.
             const auto sale = scanInvoices(*a).back();
             const auto ret = invoice(a, "sale", -sale->total(), 0, DateTime(2026, 1, 9));
             ret->returnOf = sale->id;
             inside(*store)._allocate(*a);
             inside(*store).commit(Changes{});
         }},
        {"an invoice the index knows given to another customer, named",
         [&] {
             const auto inv = oldest(inside(*store).invoices);
             inv->partyId = b->id;
             inv->type = "sale";
             inside(*store).commit(Changes{}.add(inv));
         }},
        {"an invoice the index has yet to take in given to another customer, named",
         [&] {
             const auto inv = newest(inside(*store).invoices);
             inv->partyId = b->id;
             inv->type = "sale";
             inside(*store).commit(Changes{}.add(inv));
         }},
        {"a receipt the index knows turned into an expense, plain commit",
         [&] {
             // Searches from the back for the oldest receipt, one the first step may already have
             // taken in. As an expense it has to drop out of the settlements, though the commit
             // does not name it.
             for (auto it = inside(*store).cash.rbegin(); it != inside(*store).cash.rend(); ++it)
                 if ((*it)->kind == u"receipt") {
                     (*it)->kind = "expense";
                     break;
                 }
             inside(*store).commit();
         }},
        {"a customer taken out of its list, its records left",
         [&] {
             erase(inside(*store).customers, b);
             inside(*store).commit(Changes{}.add(b));
         }},
        {"a customer's id changed, and its records with it",
         [&] {
             // Here the invoices and cash moves all follow the customer to the new id, and each is
             // named before it is changed.
             const QString old = a->id;
             a->id = "a2";
             Changes named;
             for (const auto& inv : inside(*store).invoices)
                 if (inv->partyId == old) named.add(inv), inv->partyId = a->id;
             for (const auto& m : inside(*store).cash)
                 if (m->partyId == old) named.add(m), m->partyId = a->id;
             inside(*store).commit(named.add(a));
         }},
        {"an older record put at the back",
         [&] {
             auto inv = std::make_shared<Invoice>(*store->invoices.back());
             inv->id = "older";
             inv->partyId = s->id;
             inv->type = "purchase";
             inside(*store).invoices.push_back(inv);
             inside(*store).commit(Changes{});
         }},
        {"a record the index knows taken out",
         [&] {
             // The second record from the back, so neighbours remain on both sides of the gap
             // among those the index takes in first.
             inside(*store).cash.erase(inside(*store).cash.end() - 2);
             inside(*store).commit(Changes{});
         }},
        {"a record the index has yet to take in taken out",
         [&] {
             inside(*store).invoices.erase(inside(*store).invoices.begin() + 1);
             inside(*store).commit(Changes{});
         }},
        {"a change named more commits back than are remembered",
         [&] {
             const auto inv = oldest(inside(*store).invoices);
             inv->partyId = s->id;
             inv->type = "purchase";
             inside(*store).commit(Changes{}.add(*inv));
             for (int i = 0; i < 40; ++i) inside(*store).commit(Changes{});
         }},
        {"the document read again in place", [&] { inside(*store)._fromJson(inside(*store)._toJson()); }},
        {"a backup restored",
         [&] {
             // The payment made after the export has to vanish with the restore, along with
             // whatever the half-built index had taken from it.
             const BackupFile backup = store->exportBackup();
             inside(*store).settle(*a, 10);
             ASSERT_EQ(QCoro::waitFor(store->importBackup(backup.text)), std::nullopt);
             a = inside(*store).partyById(a->id);
         }},
    };
    // Each change starts from the same saved shop, so they do not build on one another and can be
    // reordered. The ids are kept as text because each load makes new party objects, and one
    // change even renames a.
    const QString shop = savedText(), aId = a->id, bId = b->id, sId = s->id;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        loadText(shop);
        a = inside(*store).partyById(aId);
        b = inside(*store).partyById(bId);
        s = inside(*store).partyById(sId);
        ASSERT_TRUE(a && b && s);
        inside(*store)._fromJson(
            inside(*store)._toJson());  // whatever the load's own slices did, it starts from nothing
        // A step returns true once the index is complete. Were the shop small enough to finish in
        // one, the change would no longer meet a half-built index, and the test stops here rather
        // than pass for nothing.
        ASSERT_FALSE(inside(*store)._indexPartiesStep(kStep));
        change();
        // One more step after the change makes the index go on from where it stood, with the lists
        // altered beneath it, before an account is read.
        inside(*store)._indexPartiesStep(kStep);
        // The first account read before the index is done, as a sale's.
        EXPECT_EQ(inside(*store)._accountInvoices(*a), scanInvoices(*a));
        EXPECT_EQ(inside(*store)._accountSettlements(*a), scanSettlements(*a));
        // Carries the building through to its end, because the final comparison is about the
        // finished index. The loop relies on the steps reporting completion and has no limit of
        // its own.
        while (!inside(*store)._indexPartiesStep(kStep)) {
        }
        expectIndexAsBuiltAtOnce();
        ASSERT_TRUE(settle());
    }
}
