/*
 * Checks that the save cache does not hand out stale text after a record or its list changes. Each
 * RecordFingerprints test builds a base record and a table of labelled one-field changes, then
 * passes both to expectEveryChangeSeen, which refreshes a cache, applies one change, refreshes
 * again and compares the block text with the record's own JSON. The ListSaveCache test drives
 * refreshNamed instead, with one cache living through a long run of random list edits. In both,
 * the yardstick is toJson().dump() on the live records, so the cache is judged by its output and
 * not by its inner state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "data/device.h"
#include "data/installment_plan.h"
#include "data/online_order.h"
#include "data/repair_ticket.h"
#include "data/save_cache.h"
#include "data/store_data.h"
#include "data/used_buy.h"
#include "data/wallet.h"

using namespace zv;

namespace {

// Joins the texts of the blocks in order, with nothing between them. For the one-record lists used
// in expectEveryChangeSeen the result can therefore be compared directly with that record's dump.
template <class T>
std::string savedText(const typename ListSaveCache<T>::Blocks& blocks) {
    std::string out;
    for (const auto& b : blocks) {
        // Each block is formatted before its text is read; the test at the end of the file keeps
        // the same order.
        b->format();
        out += b->text().toStdString();
    }
    return out;
}

// A record the save cache has seen keeps its saved text while it is left alone; a change of any one
// field is noticed and its new text is written.
template <class T>
void expectEveryChangeSeen(const T& base,
                           const std::vector<std::pair<const char*, std::function<void(T&)>>>& changes) {
    {
        // The list owns a private copy of base, so the caller's record stays as it was for the
        // cases that follow.
        const RecordList<T> list{std::make_shared<T>(base)};
        ListSaveCache<T> cache;
        // Nothing touches the record between these two refreshes, so the second one has no reason
        // to make a new block.
        const auto first = cache.refresh(list, false, "test", nullptr);
        const auto again = cache.refresh(list, false, "test", nullptr);
        // This has to be a fatal check, because the next lines index element 0. In a helper, a
        // failed ASSERT returns from the helper only, and the calling test goes on.
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0], first[0]);  // the same block, text and all
        // Reusing the block is not enough by itself: the reused text must also be right for the
        // record.
        EXPECT_EQ(savedText<T>(again), list[0]->toJson().dump());
    }
    // Each case gets a fresh record and a fresh cache, so changes do not pile up. A case that
    // clears a vector, for instance, cannot spoil a later case that indexes it.
    for (const auto& [field, change] : changes) {
        // Puts the label from the table into the failure message, since each case fails on the
        // same lines below.
        SCOPED_TRACE(field);
        const RecordList<T> list{std::make_shared<T>(base)};
        ListSaveCache<T> cache;
        // The text is copied into a string before the change is made, so it still holds the old
        // state when it is compared later.
        const std::string before = savedText<T>(cache.refresh(list, false, "test", nullptr));
        // The change is made through the pointer the list already holds. The list keeps the same
        // size and the same address, so only the record's content can tell the cache that
        // something happened.
        change(*list[0]);
        const auto after = cache.refresh(list, false, "test", nullptr);
        // The two checks catch different failures. Old text handed out again fails the first; text
        // that is new but does not match the record fails the second. The first also demands that
        // a table entry really alters the saved text, so a case that assigns the value the base
        // already has will fail.
        EXPECT_NE(savedText<T>(after), before);
        EXPECT_EQ(savedText<T>(after), list[0]->toJson().dump());
    }
}

// Shared value for the date cases. It must differ from the date each base record starts with, or
// the case would change nothing.
const DateTime kLater(2026, 5, 1, 12);

}  // namespace

// Covers two records that hold nested vectors. A change inside an element has to be noticed just
// like a change to a top-level field.
TEST(RecordFingerprints, DeviceAndOrder) {
    Device d;
    // The event cases write to history[0], so the base needs one event; indexing an empty vector
    // would be undefined behaviour.
    d.history.push_back(DeviceEvent{});
    // Two cases are subtler than they look. Setting cost to -0.0 from a zero cost gives a value
    // that == calls equal, so a plain comparison would miss it although the text must differ.
    // "history added" appends another default event, so the sign of change is the growth from one
    // entry to two and not any new content.
    expectEveryChangeSeen<Device>(d,
                                  {{"id", [](Device& r) { r.id = "x"; }},
                                   {"imei", [](Device& r) { r.imei = "x"; }},
                                   {"productId", [](Device& r) { r.productId = "x"; }},
                                   {"status", [](Device& r) { r.status = DeviceStatus::sold; }},
                                   {"storeId", [](Device& r) { r.storeId = "c1"; }},
                                   {"cost", [](Device& r) { r.cost = -0.0; }},
                                   {"buyInvoiceId", [](Device& r) { r.buyInvoiceId = "i"; }},
                                   {"saleInvoiceId", [](Device& r) { r.saleInvoiceId = "i"; }},
                                   {"customerId", [](Device& r) { r.customerId = "c"; }},
                                   {"used", [](Device& r) { r.used = true; }},
                                   {"usedBuyId", [](Device& r) { r.usedBuyId = "u"; }},
                                   {"history added", [](Device& r) { r.history.push_back(DeviceEvent{}); }},
                                   {"event date", [](Device& r) { r.history[0].date = kLater; }},
                                   {"event kind", [](Device& r) { r.history[0].kind = "sale"; }},
                                   {"event note", [](Device& r) { r.history[0].note += "x"; }},
                                   {"event ref", [](Device& r) { r.history[0].ref = "بيع 1"; }}});

    OnlineOrder o;
    // The numbers 1, 2 and 3 are distinct from the values the line cases assign (5, 9 and 9), and
    // the one serial gives serials[0] something to replace.
    o.lines.push_back(Line("p", "n", 1, 2, 3, {"A"}));
    // The serial case swaps "A" for "B", which leaves the number of serials and the length of the
    // string alone. A check based on sizes would not see it.
    expectEveryChangeSeen<OnlineOrder>(
        o, {{"id", [](OnlineOrder& r) { r.id = "x"; }},
            {"number", [](OnlineOrder& r) { r.number = 7; }},
            {"customerName", [](OnlineOrder& r) { r.customerName = "x"; }},
            {"phone", [](OnlineOrder& r) { r.phone = "x"; }},
            {"address", [](OnlineOrder& r) { r.address = "x"; }},
            {"note", [](OnlineOrder& r) { r.note = "x"; }},
            {"line qty", [](OnlineOrder& r) { r.lines[0].qty = 5; }},
            {"line serial", [](OnlineOrder& r) { r.lines[0].serials[0] = "B"; }},
            {"line name", [](OnlineOrder& r) { r.lines[0].name = "m"; }},
            {"line price", [](OnlineOrder& r) { r.lines[0].price = 9; }},
            {"line cost", [](OnlineOrder& r) { r.lines[0].cost = 9; }},
            {"line product", [](OnlineOrder& r) { r.lines[0].productId = "q"; }},
            {"date", [](OnlineOrder& r) { r.date = kLater; }},
            {"status", [](OnlineOrder& r) { r.status = OrderStatus::delivered; }},
            {"invoiceNumber", [](OnlineOrder& r) { r.invoiceNumber = 3; }},
            {"source", [](OnlineOrder& r) { r.source = "tovrix"; }},
            {"externalId", [](OnlineOrder& r) { r.externalId = "9"; }},
            {"code", [](OnlineOrder& r) { r.code = "x"; }},
            {"currency", [](OnlineOrder& r) { r.currency = "x"; }},
            {"paymentStatus", [](OnlineOrder& r) { r.paymentStatus = "paid"; }},
            {"gateway", [](OnlineOrder& r) { r.gateway = "x"; }},
            {"shipping", [](OnlineOrder& r) { r.shipping = 30; }},
            {"discount", [](OnlineOrder& r) { r.discount = 5; }},
            {"returnInvoiceNumber", [](OnlineOrder& r) { r.returnInvoiceNumber = 4; }},
            {"stockTracked", [](OnlineOrder& r) { r.stockTracked = true; }},
            {"stockApplied", [](OnlineOrder& r) { r.stockApplied = true; }}});
}

TEST(RecordFingerprints, PlanAndTicket) {
    InstallmentPlan p;
    // The installment cases write to schedule[1], so the schedule must have at least two entries.
    // Working on the second one also shows that the cache looks past the first element.
    p.schedule = buildSchedule(DateTime(2026, 2, 1), 2, 100);
    // The four guarantor cases reach into a nested struct, each changing one member while the
    // other three keep their base values.
    expectEveryChangeSeen<InstallmentPlan>(
        p, {{"id", [](InstallmentPlan& r) { r.id = "x"; }},
            {"number", [](InstallmentPlan& r) { r.number = 2; }},
            {"createdAt", [](InstallmentPlan& r) { r.createdAt = kLater; }},
            {"customerId", [](InstallmentPlan& r) { r.customerId = "x"; }},
            {"invoiceId", [](InstallmentPlan& r) { r.invoiceId = "x"; }},
            {"customerIdNo", [](InstallmentPlan& r) { r.customerIdNo = "x"; }},
            {"goodsTotal", [](InstallmentPlan& r) { r.goodsTotal = 1; }},
            {"downPayment", [](InstallmentPlan& r) { r.downPayment = 1; }},
            {"markupPercent", [](InstallmentPlan& r) { r.markupPercent = 1; }},
            {"lateFee", [](InstallmentPlan& r) { r.lateFee = 1; }},
            {"guarantor name", [](InstallmentPlan& r) { r.guarantor.name = "x"; }},
            {"guarantor phone", [](InstallmentPlan& r) { r.guarantor.phone = "x"; }},
            {"guarantor idNo", [](InstallmentPlan& r) { r.guarantor.idNo = "x"; }},
            {"guarantor address", [](InstallmentPlan& r) { r.guarantor.address = "x"; }},
            {"installment index", [](InstallmentPlan& r) { r.schedule[1].index = 9; }},
            {"installment due", [](InstallmentPlan& r) { r.schedule[1].due = kLater; }},
            {"installment amount", [](InstallmentPlan& r) { r.schedule[1].amount = 1; }},
            {"installment paid", [](InstallmentPlan& r) { r.schedule[1].paid = 1; }},
            {"installment paidAt", [](InstallmentPlan& r) { r.schedule[1].paidAt = kLater; }},
            {"lateFeesCollected", [](InstallmentPlan& r) { r.lateFeesCollected = 1; }}});

    RepairTicket t;
    // One part and one event are needed for the cases that index parts[0] and history[0]. The
    // "part removed" case then takes parts from one entry to none, covering a vector that shrinks.
    t.parts.push_back(RepairPart{});
    t.history.push_back(RepairEvent{});
    expectEveryChangeSeen<RepairTicket>(
        t, {{"id", [](RepairTicket& r) { r.id = "x"; }},
            {"number", [](RepairTicket& r) { r.number = 1001; }},
            {"createdAt", [](RepairTicket& r) { r.createdAt = kLater; }},
            {"customerName", [](RepairTicket& r) { r.customerName = "x"; }},
            {"phone", [](RepairTicket& r) { r.phone = "x"; }},
            {"customerId", [](RepairTicket& r) { r.customerId = "x"; }},
            {"deviceName", [](RepairTicket& r) { r.deviceName = "x"; }},
            {"imei", [](RepairTicket& r) { r.imei = "x"; }},
            {"issue", [](RepairTicket& r) { r.issue = "x"; }},
            {"accessories", [](RepairTicket& r) { r.accessories = "x"; }},
            {"passcode", [](RepairTicket& r) { r.passcode = "x"; }},
            {"estimate", [](RepairTicket& r) { r.estimate = 1; }},
            {"deposit", [](RepairTicket& r) { r.deposit = 1; }},
            {"labor", [](RepairTicket& r) { r.labor = 1; }},
            {"technician", [](RepairTicket& r) { r.technician = "x"; }},
            {"status", [](RepairTicket& r) { r.status = RepairStatus::ready; }},
            {"warrantyDays", [](RepairTicket& r) { r.warrantyDays = 7; }},
            {"deliveredAt", [](RepairTicket& r) { r.deliveredAt = kLater; }},
            {"part removed", [](RepairTicket& r) { r.parts.clear(); }},
            {"part productId", [](RepairTicket& r) { r.parts[0].productId = "x"; }},
            {"part name", [](RepairTicket& r) { r.parts[0].name = "x"; }},
            {"part qty", [](RepairTicket& r) { r.parts[0].qty = 2; }},
            {"part price", [](RepairTicket& r) { r.parts[0].price = 2; }},
            {"part cost", [](RepairTicket& r) { r.parts[0].cost = 2; }},
            {"part storeId", [](RepairTicket& r) { r.parts[0].storeId = "c1"; }},
            {"event date", [](RepairTicket& r) { r.history[0].date = kLater; }},
            {"event text", [](RepairTicket& r) { r.history[0].text = "x"; }},
            {"event by", [](RepairTicket& r) { r.history[0].by = "x"; }}});
}

TEST(RecordFingerprints, WalletAndTransaction) {
    // The constructor fills in id, name and provider, and the cases replace each with another
    // value. The active case relies on a new wallet starting as active, since setting false on an
    // inactive one would leave the text unchanged.
    expectEveryChangeSeen<Wallet>(Wallet("w", "n", WalletProvider::vodafone),
                                  {{"id", [](Wallet& r) { r.id = "x"; }},
                                   {"name", [](Wallet& r) { r.name = "x"; }},
                                   {"provider", [](Wallet& r) { r.provider = WalletProvider::bank; }},
                                   {"number", [](Wallet& r) { r.number = "x"; }},
                                   {"dailyLimit", [](Wallet& r) { r.dailyLimit = 1; }},
                                   {"monthlyLimit", [](Wallet& r) { r.monthlyLimit = 1; }},
                                   {"sendFeePct", [](Wallet& r) { r.sendFeePct = 2; }},
                                   {"receiveFeePct", [](Wallet& r) { r.receiveFeePct = 2; }},
                                   {"minFee", [](Wallet& r) { r.minFee = 2; }},
                                   {"providerFeePct", [](Wallet& r) { r.providerFeePct = 2; }},
                                   {"providerFeeMax", [](Wallet& r) { r.providerFeeMax = 2; }},
                                   {"active", [](Wallet& r) { r.active = false; }}});
    // A default-built transaction is enough here, as the cases assign plain fields and index no
    // vector.
    expectEveryChangeSeen<WalletTx>(WalletTx{}, {{"id", [](WalletTx& r) { r.id = "x"; }},
                                                 {"walletId", [](WalletTx& r) { r.walletId = "x"; }},
                                                 {"date", [](WalletTx& r) { r.date = kLater; }},
                                                 {"kind", [](WalletTx& r) { r.kind = "send"; }},
                                                 {"amount", [](WalletTx& r) { r.amount = 1; }},
                                                 {"fee", [](WalletTx& r) { r.fee = 1; }},
                                                 {"providerFee", [](WalletTx& r) { r.providerFee = 1; }},
                                                 {"phone", [](WalletTx& r) { r.phone = "x"; }},
                                                 {"note", [](WalletTx& r) { r.note = "x"; }},
                                                 {"by", [](WalletTx& r) { r.by = "x"; }},
                                                 {"partyId", [](WalletTx& r) { r.partyId = "x"; }},
                                                 {"invoiceId", [](WalletTx& r) { r.invoiceId = "x"; }}});
}

TEST(RecordFingerprints, UsedBuy) {
    UsedBuy b;
    // One check that starts as true lets "check passed" flip only the second half of the pair
    // while its name stays put. The Arabic name also takes non-ASCII text through the exact
    // comparison of block text and dump.
    b.checks = {{"الشاشة", true}};
    expectEveryChangeSeen<UsedBuy>(b, {{"id", [](UsedBuy& r) { r.id = "x"; }},
                                       {"number", [](UsedBuy& r) { r.number = 2; }},
                                       {"date", [](UsedBuy& r) { r.date = kLater; }},
                                       {"imei", [](UsedBuy& r) { r.imei = "x"; }},
                                       {"productId", [](UsedBuy& r) { r.productId = "x"; }},
                                       {"sellerName", [](UsedBuy& r) { r.sellerName = "x"; }},
                                       {"sellerPhone", [](UsedBuy& r) { r.sellerPhone = "x"; }},
                                       {"sellerIdNo", [](UsedBuy& r) { r.sellerIdNo = "x"; }},
                                       {"check passed", [](UsedBuy& r) { r.checks[0].second = false; }},
                                       {"check added",
                                        [](UsedBuy& r) {
                                            // Grows the list and leaves the first check alone, so
                                            // the added entry is the only difference.
                                            r.checks.push_back({"x", true});
                                        }},
                                       {"battery", [](UsedBuy& r) { r.battery = 80; }},
                                       {"notes", [](UsedBuy& r) { r.notes = "x"; }},
                                       {"price", [](UsedBuy& r) { r.price = 1; }},
                                       {"cashier", [](UsedBuy& r) { r.cashier = "x"; }},
                                       {"tradeInInvoiceId", [](UsedBuy& r) { r.tradeInInvoiceId = "x"; }}});
}

// A long list's cache finds a commit's named records where it last saw them: through records put at
// either end, records edited in place, replaced by a new one, swapped, and taken out, its saved text
// stays the text a cache made afresh writes for the same list.
TEST(ListSaveCache, FindsNamedRecordsWhereverTheListMovedThem) {
    // A fixed seed makes the same sequence of steps on each run, so a step number in a failure can
    // be reproduced.
    std::mt19937 random(3);
    int next = 0;
    // Ids count up from p-0 and are not reused, while name and stock are the same for each new
    // product. A block placed at the wrong record therefore shows up through its id.
    auto product = [&] {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p-%1").arg(next++);
        p->name = QStringLiteral("صنف");
        p->stock = 10;
        return p;
    };
    RecordList<Product> list;
    for (int i = 0; i < 300; ++i) list.push_back(product());
    ListSaveCache<Product> cache;
    // Lets the cache see the full list once, so that the later calls start from known positions.
    // The 300 records here are p-0 to p-299, and the next product made is p-300.
    cache.refresh(list, false, "test", nullptr);
    for (int step = 0; step < 400; ++step) {
        // Raw pointers are enough because the list owns the named records and keeps them alive
        // through the refresh.
        std::vector<const Product*> named;
        // The modulo needs a list that is not empty. It starts at 300, a step removes at most one
        // record, and two of the six cases add one.
        const std::size_t at = random() % list.size();
        const char* what = "";
        switch (random() % 6) {
            case 0:
                what = "edited in place";
                // The address and position stay the same, so naming the record is what points the
                // cache to the edit.
                list[at]->stock += 1;
                named.push_back(list[at].get());
                break;
            case 1:
                what = "put first";
                list.insert(list.begin(), product());
                // The insert has moved the old records up by one, so with at = 5 this edits the
                // record that was at 4. With at = 0 it edits the new record itself, and named then
                // holds the same pointer twice.
                list[at]->price += 1;
                named = {list.front().get(), list[at].get()};
                break;
            case 2:
                what = "put last";
                list.push_back(product());
                named = {list.back().get()};
                break;
            case 3: {
                what = "replaced by a new record";
                // The copy keeps the id but has a new address, so the cache is given a pointer it
                // has not seen, in a place it knows. The list shares ownership, which keeps the
                // named pointer valid after copy leaves this scope.
                auto copy = std::make_shared<Product>(*list[at]);
                copy->name = QStringLiteral("اسم تاني");
                list[at] = copy;
                named.push_back(copy.get());
                break;
            }
            case 4: {
                what = "two swapped";
                // This may equal at; the swap then does nothing and one record is named twice.
                const std::size_t other = random() % list.size();
                std::swap(list[at], list[other]);
                named = {list[at].get(), list[other].get()};
                break;
            }
            case 5:
                what = "taken out";
                // Nothing is named for a removal, so the cache has to work it out from the list
                // itself.
                list.erase(list.begin() + std::ptrdiff_t(at));
                break;
        }
        SCOPED_TRACE(what);
        // Both strings put a comma between records. The whole list is compared, so a wrong order,
        // a missing record or a leftover one fails as surely as old text.
        std::string saved, expected;
        for (const auto& b : cache.refreshNamed(list, named, false, "test", nullptr)) {
            b->format();
            saved += (saved.empty() ? "" : ",") + b->text().toStdString();
        }
        for (const auto& p : list) expected += (expected.empty() ? "" : ",") + p->toJson().dump();
        // Stops at the first mismatch, because the same cache carries over and later steps would
        // build on a state already known to be wrong.
        ASSERT_EQ(saved, expected) << "step " << step;
    }
}
