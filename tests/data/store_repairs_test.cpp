// Repair tickets from intake to delivery or cancellation: cash moves, parts in and out of stock,
// the device held in repair, history and warranty.

#include <gtest/gtest.h>

#include "data/store_inside.h"
#include "support/store_fixture.h"

namespace zv {
namespace {

// The stored form, digits only. Tests also type it with dashes or spaces, which must lead to the
// same device.
const QString kImei = "356938035643809";

// Starts with one product counted by quantity, fit to be a spare part, and one serialized product
// with a single device. Tests change these objects directly to set up stock or status.
class RepairsTest : public StoreFixture {
  protected:
    std::shared_ptr<Product> screen, phone;
    std::shared_ptr<Device> device;

    void SetUp() override {
        setUpShop();
        screen = std::make_shared<Product>();
        screen->id = "p-screen";
        screen->name = "شاشة";
        screen->price = 150;
        // With the price of 150 this leaves 60 on each screen, which the profit check relies on.
        screen->cost = 90;
        screen->stock = 3;
        phone = std::make_shared<Product>();
        phone->id = "p-phone";
        phone->name = "هاتف";
        // Makes the phone unfit as a spare part, whatever its stock.
        phone->serialized = true;
        phone->stock = 1;
        // Put straight into the store's lists, so no purchase, invoice or cash move comes before
        // the first repair.
        inside(*store).products = {screen, phone};
        device = std::make_shared<Device>();
        device->id = "d-1";
        device->imei = kImei;
        device->productId = phone->id;
        inside(*store).devices = {device};
    }

    // The texts are padded with spaces on purpose: the ticket has to hold them trimmed. Without an
    // IMEI the ticket is tied to no device.
    std::shared_ptr<RepairTicket> open(double deposit = 0, const QString& imei = {}) {
        return inside(*store).openRepair("  أحمد  ", " هاتف ", " الشاشة مكسورة ", " 0100 ", 400,
                                         {.customerId = "cu-1", .deposit = deposit, .imei = imei});
    }

    // Only the texts, so a test can compare the whole sequence at once; who wrote an entry and
    // when is checked apart.
    std::vector<QString> history(const RepairTicket& t) {
        std::vector<QString> texts;
        for (const auto& e : t.history) texts.push_back(e.text);
        return texts;
    }
};

// Follows one ticket through its whole life. The calls that should do nothing are mixed in with
// the others, and the full history further down proves that they left no entry.
TEST_F(RepairsTest, FromIntakeToDelivery) {
    clock.set(DateTime(2026, 3, 2, 11, 0));
    const auto t = open(100, "356938-035643-809");
    EXPECT_EQ(t->number, 1001);
    EXPECT_EQ(t->code(), "R-1001");
    EXPECT_EQ(t->customerName, "أحمد");
    EXPECT_EQ(t->deviceName, "هاتف");
    EXPECT_EQ(t->issue, "الشاشة مكسورة");
    EXPECT_EQ(t->phone, "0100");
    EXPECT_EQ(t->imei, kImei);
    EXPECT_EQ(t->status, "received");
    EXPECT_EQ(t->createdAt, clock.now());
    EXPECT_EQ(inside(*store).repairs.front(), t);
    // Opening the ticket takes the device off sale and writes the repair into its history, with
    // the ticket's code as reference.
    EXPECT_EQ(device->status, "repair");
    ASSERT_EQ(device->history.size(), 1u);
    EXPECT_EQ(device->history[0].kind, "repair");
    EXPECT_EQ(device->history[0].note, "الشاشة مكسورة");
    EXPECT_EQ(device->history[0].ref, std::optional<QString>("صيانة R-1001"));

    // The deposit enters the cash box at intake, under the customer's id.
    ASSERT_EQ(inside(*store).cash.size(), 1u);
    EXPECT_EQ(inside(*store).cash[0]->kind, "repair");
    EXPECT_EQ(inside(*store).cash[0]->amount, 100);
    EXPECT_EQ(inside(*store).cash[0]->note, "مقدم صيانة R-1001 — أحمد");
    EXPECT_EQ(inside(*store).cash[0]->partyId, std::optional<QString>("cu-1"));

    store->setRepairStatus(*t, "diagnosing");
    store->setRepairStatus(*t, "diagnosing", "تاني");  // already: nothing
    store->setRepairStatus(*t, "waiting_part", "شاشة أصلية");
    store->updateRepair(*t, 200, QString("كريم"));
    store->updateRepair(*t, std::nullopt, QString("كريم"));  // same technician: no entry
    // No price is given, so the product's 150 is used, and one piece leaves the main store.
    EXPECT_EQ(store->addRepairPart(*t, *screen), std::nullopt);
    EXPECT_DOUBLE_EQ(screen->stock, 2);
    store->setRepairStatus(*t, "ready");

    clock.set(DateTime(2026, 3, 5, 17, 30));
    store->deliverRepair(*t);
    EXPECT_EQ(t->status, "delivered");
    EXPECT_EQ(t->deliveredAt, clock.now());
    // Labour 200 + part 150 = 350; taking off the part's cost of 90 leaves a profit of 260.
    EXPECT_DOUBLE_EQ(t->total(), 350);
    EXPECT_DOUBLE_EQ(t->profit(), 260);
    EXPECT_EQ(device->status, "available");
    ASSERT_EQ(inside(*store).cash.size(), 2u);
    // Only what is still owed is taken at delivery: 350 - 100 deposit.
    EXPECT_EQ(inside(*store).cash[0]->amount, 250);
    EXPECT_EQ(inside(*store).cash[0]->note, "تسليم صيانة R-1001 — أحمد");
    EXPECT_EQ(inside(*store).cash[0]->date, clock.now());

    // Seven entries: the repeated status and the repeated technician added none, and the cash
    // deposit is told within the intake entry.
    EXPECT_EQ(history(*t),
              (std::vector<QString>{"استلام الجهاز + مقدم 100 ج.م", "بيتفحص", "مستني قطعة — شاشة أصلية",
                                    "الفني: كريم", "تركيب شاشة", "جاهز للتسليم",
                                    "تسليم للعميل — الحساب 350 ج.م، ضمان 30 يوم"}));
    for (const auto& e : t->history) EXPECT_EQ(e.by, "المدير");
    EXPECT_EQ(t->history.back().date, clock.now());

    // Final: nothing changes it but labour and technician.
    const std::size_t entries = t->history.size();
    // A second delivery would take the 250 again, and a late cancellation would pay back a deposit
    // already used up; both must stop at the closed ticket.
    store->deliverRepair(*t);
    store->cancelRepair(*t, "غلط");
    store->setRepairStatus(*t, "repairing");
    EXPECT_EQ(test::said(store->addRepairPart(*t, *screen)), "التذكرة مقفولة");
    store->removeRepairPart(*t, t->parts[0]);
    EXPECT_EQ(t->history.size(), entries);
    EXPECT_EQ(t->parts.size(), 1u);
    EXPECT_EQ(inside(*store).cash.size(), 2u);
    // The new labour is recorded but the cash box is not corrected: the number of moves stays at
    // two.
    store->updateRepair(*t, 220, std::nullopt);
    EXPECT_EQ(t->labor, 220);
    EXPECT_EQ(inside(*store).cash.size(), 2u);

    ASSERT_TRUE(settle());
    // The local name hides the fixture's function even inside its own initializer, so the call
    // needs this->.
    const Json saved = this->saved()["repairs"][0];
    EXPECT_EQ(saved["status"], "delivered");
    EXPECT_FALSE(saved["parts"][0].contains("storeId"));  // taken from the main store
}

TEST_F(RepairsTest, WhatDeliveryPostsToTheCashBox) {
    // A part price below zero means no part is fitted; an empty amount means that delivery adds no
    // cash move.
    struct Case {
        double labor, partPrice, deposit;
        std::optional<double> amount;
        // Delivery posts labour + part - deposit. 200 + 150 - 100 = 250 comes in; 0 - 100 = -100
        // is paid back under another note; a difference of 0.0005 counts as settled.
        QString note;
    } cases[] = {
        {200, 150, 100, 250, "تسليم صيانة R-1001 — أحمد"},
        {0, -1, 100, -100, "رد باقي مقدم صيانة R-1001"},
        {100.0005, -1, 100, std::nullopt, ""},
        {100, -1, 100, std::nullopt, ""},
        {75.5, -1, 0, 75.5, "تسليم صيانة R-1001 — أحمد"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labor);
        // Ticket numbers follow from the list, so emptying it makes every case start again at
        // R-1001, as the expected notes require.
        inside(*store).repairs.clear();
        inside(*store).cash.clear();
        screen->stock = 3;
        const auto t = open(c.deposit);
        store->updateRepair(*t, c.labor, std::nullopt);
        if (c.partPrice >= 0) store->addRepairPart(*t, *screen, c.partPrice);
        // Counted after the deposit, which has a move of its own in some cases.
        const std::size_t moves = inside(*store).cash.size();
        store->deliverRepair(*t, DateTime(2026, 3, 9, 12, 0));
        ASSERT_EQ(inside(*store).cash.size(), moves + (c.amount ? 1 : 0));
        if (!c.amount) continue;
        EXPECT_DOUBLE_EQ(inside(*store).cash[0]->amount, *c.amount);
        EXPECT_EQ(inside(*store).cash[0]->note, c.note);
        // The date handed to deliverRepair is used, not the clock's.
        EXPECT_EQ(inside(*store).cash[0]->date, DateTime(2026, 3, 9, 12, 0));
        EXPECT_EQ(inside(*store).cash[0]->partyId, std::optional<QString>("cu-1"));
    }
}

TEST_F(RepairsTest, PartsAreRefusedInOrder) {
    const auto t = open();
    // A part takes one whole piece, so half a piece is not enough.
    screen->stock = 0.5;
    // The phone fails on both counts, being serialized and out of stock; the message shows that
    // the serial rule is tested first.
    phone->stock = 0;
    auto cable = std::make_shared<Product>();
    cable->id = "p-cable";
    cable->name = "سلك";
    inside(*store).products.push_back(cable);
    struct Case {
        Product* product;
        QString message;
    } cases[] = {
        {phone.get(), "قطع الغيار لازم تكون أصناف بالعدد مش أجهزة بسيريال"},
        {screen.get(), "المتوفر من شاشة: 0.5 بس"},
        {cable.get(), "المتوفر من سلك: 0.0 بس"},
    };
    for (const auto& c : cases) EXPECT_EQ(test::said(store->addRepairPart(*t, *c.product)), c.message);
    EXPECT_TRUE(t->parts.empty());
    // The one entry is the intake: refused parts leave no trace.
    EXPECT_EQ(t->history.size(), 1u);
    EXPECT_DOUBLE_EQ(screen->stock, 0.5);

    // A cashier takes from their own store; the price given wins over the product's.
    store->addCashier("سعيد", "5678", false);
    const auto said = inside(*store).cashiers.back();
    ASSERT_TRUE(store->login(said, "5678"));
    // The main store holds only 0.5, so the part can be fitted only if it comes from the cashier's
    // own piece.
    screen->cashierStock[said->id] = 1;
    EXPECT_EQ(store->addRepairPart(*t, *screen, 120.0), std::nullopt);
    EXPECT_DOUBLE_EQ(screen->qtyIn(said->id), 0);
    ASSERT_EQ(t->parts.size(), 1u);
    EXPECT_EQ(t->parts[0].price, 120);
    // The given price of 120 changes what the customer pays; the cost still comes from the
    // product.
    EXPECT_EQ(t->parts[0].cost, 90);
    // The part remembers the store it was taken from, and this decides where it returns.
    EXPECT_EQ(t->parts[0].storeId, said->id);
    EXPECT_EQ(test::said(store->addRepairPart(*t, *screen)), "المتوفر من شاشة: 0.0 بس");
    EXPECT_EQ(t->history.back().by, "سعيد");
}

TEST_F(RepairsTest, PartsGoBackToTheStoreTheyCameFrom) {
    store->addCashier("سعيد", "5678", false);
    const auto said = inside(*store).cashiers.back();
    // Enough for the two parts fitted under this cashier, while the main store has its own three.
    screen->cashierStock[said->id] = 2;
    const auto manager = inside(*store).currentCashier;

    const auto t = open(300);
    // The manager is signed in here, so this one comes from the main store: 3 - 1 = 2.
    ASSERT_EQ(store->addRepairPart(*t, *screen), std::nullopt);  // from the main store
    ASSERT_TRUE(store->login(said, "5678"));
    ASSERT_EQ(store->addRepairPart(*t, *screen), std::nullopt);  // from Said's
    ASSERT_EQ(store->addRepairPart(*t, *screen), std::nullopt);
    EXPECT_DOUBLE_EQ(screen->stock, 2);
    EXPECT_DOUBLE_EQ(screen->qtyIn(said->id), 0);

    // Said takes off a main-store part: it goes back to the main store.
    store->removeRepairPart(*t, t->parts[0]);
    EXPECT_DOUBLE_EQ(screen->stock, 3);
    EXPECT_EQ(t->history.back().text, "فك شاشة ورجوعها المخزن");
    // A copy that differs only in price matches no part on the ticket, so nothing is taken off and
    // no stock moves.
    RepairPart stranger = t->parts[0];
    stranger.price = 1;
    store->removeRepairPart(*t, stranger);  // not on the ticket
    EXPECT_EQ(t->parts.size(), 2u);

    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["repairs"][0]["parts"][0]["storeId"], said->id.toStdString());

    // The manager cancels: both remaining parts go back to Said's store, the whole deposit back.
    inside(*store)._signIn(manager);
    store->updateRepair(*t, 500, std::nullopt);
    // Fitted while it existed and then taken out of the product list. The cancellation must still
    // clear the part although there is no product to give it back to.
    const auto gone = std::make_shared<Product>();
    gone->id = "p-gone";
    gone->name = "بطارية";
    gone->stock = 1;
    inside(*store).products.push_back(gone);
    ASSERT_EQ(store->addRepairPart(*t, *gone), std::nullopt);
    inside(*store).products.pop_back();  // deleted since

    clock.set(DateTime(2026, 3, 4, 9, 15));
    // Two screens go back to Said's store although the manager is the one cancelling. The main
    // store stays at 3, as its part was returned before.
    store->cancelRepair(*t, "العميل اتراجع");
    EXPECT_EQ(t->status, "cancelled");
    EXPECT_TRUE(t->parts.empty());
    EXPECT_DOUBLE_EQ(screen->qtyIn(said->id), 2);
    EXPECT_DOUBLE_EQ(screen->stock, 3);
    // Labour and deposit are cleared, so the ticket no longer shows anything owed or held.
    EXPECT_EQ(t->labor, 0);
    EXPECT_EQ(t->deposit, 0);
    EXPECT_EQ(inside(*store).cash[0]->amount, -300);
    EXPECT_EQ(inside(*store).cash[0]->note, "رد مقدم صيانة R-1001 (إلغاء)");
    EXPECT_EQ(inside(*store).cash[0]->date, clock.now());
    // 300 in at intake and 300 out again.
    EXPECT_DOUBLE_EQ(store->cashBalance(), 0);
    EXPECT_EQ(t->history.back().text, "إلغاء — العميل اتراجع");
    EXPECT_EQ(t->history.back().by, "المدير");
}

TEST_F(RepairsTest, DeviceStatusFollowsTheTicket) {
    // Set before the ticket is opened: a device sold to a customer and brought in for repair must
    // not end up for sale through the ticket.
    device->status = "sold";
    const auto onSold = open(0, kImei);
    EXPECT_EQ(device->status, "sold");
    EXPECT_EQ(device->history.size(), 1u);  // the repair is in its history all the same
    store->cancelRepair(*onSold, "");
    EXPECT_EQ(device->status, "sold");
    // With no reason given, the text has no dash after it.
    EXPECT_EQ(onSold->history.back().text, "إلغاء");

    device->status = "available";
    const auto t = open(0, kImei);
    EXPECT_EQ(device->status, "repair");
    store->cancelRepair(*t, "");
    // This device was in the shop's own stock, so ending the repair offers it for sale again.
    EXPECT_EQ(device->status, "available");
    EXPECT_TRUE(inside(*store).cash.empty());  // no deposit, nothing paid back

    // No device has this number: the ticket keeps it as typed and no device's history grows.
    const auto unknown = open(0, "111111111111111");
    EXPECT_EQ(device->history.size(), 2u);
    EXPECT_EQ(unknown->imei, "111111111111111");

    // A missing name is replaced by a general word, which the cash note uses too. The ticket is
    // the fourth, and without a customer id the deposit belongs to no party.
    const auto nameless = inside(*store).openRepair("", "هاتف", "", "", 0, {.deposit = 50});
    EXPECT_EQ(nameless->customerName, "عميل");
    EXPECT_EQ(nameless->number, 1004);
    EXPECT_EQ(inside(*store).cash[0]->note, "مقدم صيانة R-1004 — عميل");
    EXPECT_FALSE(inside(*store).cash[0]->partyId);
}

TEST_F(RepairsTest, WarrantyRunsWholeDaysOfHoursFromDelivery) {
    // Delivered on 10 April; the clocks go forward on 24 April, so 30 x 24 hours end at 11:00.
    const auto old = open(0, kImei);
    // An earlier repair of the same device whose warranty has run out by mid-April, so it must not
    // be the one found.
    store->deliverRepair(*old, DateTime(2026, 3, 1, 10, 0));
    const auto t = open(0, kImei);
    store->deliverRepair(*t, DateTime(2026, 4, 10, 10, 0));
    // A later ticket that was never delivered: it gives no warranty and must not hide the
    // delivered one.
    const auto cancelled = open(0, kImei);
    store->cancelRepair(*cancelled, "");
    // 30 x 24 = 720 hours after 10:00; counting calendar days would give 10:00 and not 11:00.
    EXPECT_EQ(t->warrantyUntil(), DateTime(2026, 5, 10, 11, 0));

    // At 10:30 on the last day only the count in hours still covers the device. The end itself,
    // 11:00, is within the warranty and the slightest step past it is not. Typed text that is
    // empty or matches no ticket finds none.
    struct Case {
        DateTime now;
        QString typed;
        std::shared_ptr<RepairTicket> found;
    } cases[] = {
        {DateTime(2026, 4, 15, 12, 0), "356938 035643 809", t},
        {DateTime(2026, 5, 10, 10, 30), kImei, t},
        {DateTime(2026, 5, 10, 11, 0), kImei, t},
        {DateTime(2026, 5, 10, 11, 0, 0, 0, 1), kImei, nullptr},
        {DateTime(2026, 4, 15, 12, 0), "", nullptr},
        {DateTime(2026, 4, 15, 12, 0), "123", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toIso().toStdString());
        clock.set(c.now);
        EXPECT_EQ(inside(*store).warrantyFor(c.typed), c.found);
    }
}

}  // namespace
}  // namespace zv
