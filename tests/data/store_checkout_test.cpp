#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "data/app_store.h"
#include "data/cart.h"
#include "data/serials.h"
#include "data/store_errors.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

const QString kSold = withImeiCheckDigit(QStringLiteral("35111111111111"));
const QString kTraded = withImeiCheckDigit(QStringLiteral("35222222222222"));

// A counter with a phone in stock (its device kSold), a phone model to take in trade, a wallet and
// a customer; everything committed and stored, so that any further write shows.
class Checkout : public ShopFixture {
  protected:
    std::shared_ptr<Product> phone = addProduct(QStringLiteral("Nova A15"), 10000, 8000, 1, true);
    std::shared_ptr<Product> usedModel = addProduct(QStringLiteral("Galaxy S9"), 4000, 2500, 0, true);
    std::shared_ptr<Product> cable = addProduct(QStringLiteral("كابل"), 150, 60, 4);
    std::shared_ptr<Device> device = addDevice(kSold, *phone, 8000);
    std::shared_ptr<Party> customer = addCustomer(QStringLiteral("منى"));
    std::shared_ptr<Wallet> wallet;
    Cart cart;

    void SetUp() override {
        ShopFixture::SetUp();
        wallet = std::make_shared<Wallet>(QStringLiteral("w-1"), QStringLiteral("فودافون المحل"),
                                          WalletProvider::vodafone);
        inside(*store).wallets.push_back(wallet);
        cart = Cart({line(*phone, 1, 10000, {kSold})});
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }

    UsedPurchase tradeIn(double price = 3000) const {
        UsedPurchase in;
        in.imei = kTraded;
        in.price = price;
        in.product = usedModel;
        in.sellerName = QStringLiteral("منى");
        return in;
    }
    // Cash, with a trade-in, the rest paid into the wallet.
    CheckoutRequest request() const {
        CheckoutRequest r;
        r.tradeIn = tradeIn();
        r.wallet = wallet;
        return r;
    }
    CheckoutRequest installments() const {
        CheckoutRequest r = request();
        r.mode = CheckoutMode::installments;
        r.customer = customer;
        r.paid = 1000;
        r.months = 4;
        r.firstDue = DateTime(2026, 4, 1, 0, 0, 0);
        r.guarantor.name = QStringLiteral("سامح");
        return r;
    }

    // The refusal's message, or "" when the checkout went through.
    QString refusal(Cart& lines, const CheckoutRequest& r) {
        try {
            inside(*store).checkout(lines, r);
        } catch (const SerialError& e) {
            return e.message;
        }
        return {};
    }
};

TEST_F(Checkout, RefusalsComeInTheCounterOrderAndChangeNothing) {
    customer->creditLimit = 500;
    customer->balance = 200;
    struct Case {
        const char* what;
        std::function<void(CheckoutRequest&, Cart&)> change;
        QString message;
    };
    const Case cases[] = {
        {"discount below 0", [](auto& r, auto&) { r.discount = -1; }, QStringLiteral("قيمة الخصم غير صحيحة")},
        {"discount above the goods, before the missing customer",
         [](auto& r, auto&) {
             r.discount = 10001;
             r.mode = CheckoutMode::credit;
             r.customer = nullptr;
         },
         QStringLiteral("قيمة الخصم غير صحيحة")},
        {"credit without customer",
         [](auto& r, auto&) {
             r.mode = CheckoutMode::credit;
             r.customer = nullptr;
         },
         QStringLiteral("اختر العميل للبيع الآجل")},
        {"installments without customer",
         [](auto& r, auto&) {
             r.mode = CheckoutMode::installments;
             r.customer = nullptr;
         },
         QStringLiteral("اختر العميل (التقسيط لازم يكون على عميل متسجل)")},
        {"nothing left to spread",
         [](auto& r, auto&) {
             r.mode = CheckoutMode::installments;
             r.paid = 7000;
             r.guarantor.name.clear();
         },
         QStringLiteral("المقدم مغطي الفاتورة كلها — مفيش حاجة تتقسّط")},
        {"no guarantor", [](auto& r, auto&) { r.guarantor.name = QStringLiteral("  "); },
         QStringLiteral("اكتب اسم الكفيل")},
        {"trade-in above the net",
         [](auto& r, auto&) {
             r.mode = CheckoutMode::cash;
             r.discount = 7500;
         },
         QStringLiteral("قيمة الاستبدال أكبر من الفاتورة")},
        {"paid below 0", [](auto& r, auto&) { r.paid = -5; }, QStringLiteral("المبلغ المدفوع غير صحيح")},
        {"paid and trade-in above the net",
         [](auto& r, auto&) {
             r.mode = CheckoutMode::credit;
             r.paid = 7001;
         },
         QStringLiteral("المبلغ المدفوع غير صحيح")},
        {"credit limit",
         [](auto& r, auto&) {
             r.mode = CheckoutMode::credit;
             r.paid = 6000;
         },
         QStringLiteral("تجاوز حد الائتمان للعميل (500 ج.م)")},
        {"serials, before the trade-in's own refusal",
         [this](auto& r, auto& lines) {
             lines = Cart({line(*phone, 1, 10000, {QStringLiteral("999")})});
             r.tradeIn->price = 0;
         },
         QStringLiteral("السيريال 999 مش متسجل في المخزن.")},
        {"the trade-in's own refusal", [this](auto& r, auto&) { r.tradeIn->imei = device->imei; },
         QStringLiteral("الجهاز ") + kSold + QStringLiteral(" متسجل عندك بالفعل (متاح).")},
    };
    const Json before = snapshot();
    const quint64 commits = inside(*store).commits_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckoutRequest r = installments();
        Cart lines = cart;
        c.change(r, lines);
        EXPECT_EQ(refusal(lines, r), c.message);
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(inside(*store).commits_, commits);
}

// One commit, one write of the document, and that document holds the phone taken in, its device,
// the sale and the payment moved into the wallet together.
TEST_F(Checkout, OneCommitHoldsTradeInSaleAndWalletMove) {
    QSignalSpy told(store.get(), &AppStore::changed);
    const quint64 commits = inside(*store).commits_;
    const int writes = prefs.writeCount();
    const auto inv = inside(*store).checkout(cart, request());
    ASSERT_TRUE(inv);
    ASSERT_TRUE(settle());
    EXPECT_EQ(inside(*store).commits_, commits + 1);
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(prefs.writeCount(), writes + 1);

    const Json doc = saved();
    EXPECT_EQ(doc, inside(*store)._toJson());
    const std::string id = inv->id.toStdString();
    ASSERT_EQ(doc["usedBuys"].size(), 1u);
    EXPECT_EQ(doc["usedBuys"][0]["imei"], kTraded.toStdString());
    EXPECT_EQ(doc["usedBuys"][0]["tradeInInvoiceId"], id);
    ASSERT_EQ(doc["devices"].size(), 2u);
    EXPECT_EQ(doc["devices"][0]["imei"], kTraded.toStdString());
    EXPECT_EQ(doc["devices"][0]["status"], "available");
    EXPECT_EQ(doc["devices"][1]["status"], "sold");
    EXPECT_EQ(doc["invoices"][0]["id"], id);
    EXPECT_EQ(doc["invoices"][0]["paid"], 10000.0);
    ASSERT_EQ(doc["walletTxs"].size(), 1u);
    EXPECT_EQ(doc["walletTxs"][0]["invoiceId"], id);
    EXPECT_EQ(doc["walletTxs"][0]["amount"], 7000.0);
    // The sale's cash comes in and goes straight out into the wallet; nothing paid for the phone.
    ASSERT_EQ(doc["cash"].size(), 2u);
    EXPECT_EQ(doc["cash"][0]["amount"], -7000.0);
    EXPECT_EQ(doc["cash"][1]["amount"], 7000.0);
    EXPECT_EQ(usedModel->stock, 1.0);
    EXPECT_EQ(phone->stock, 0.0);
}

// A process killed at any moment of the checkout finds on disk either the document from before it
// or the one holding all of it: the checkout writes one document, and until that write is through
// the stored one holds none of the sale.
TEST_F(Checkout, DiskHoldsAllOfTheSaleOrNoneOfIt) {
    const QString key = QString::fromLatin1(AppStore::kDocumentKey);
    const QString before = savedText();
    prefs.holdWritesOf(key);
    const int writes = prefs.writeCount();
    inside(*store).checkout(cart, request());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.writeCount() > writes; }));
    EXPECT_EQ(savedText(), before);
    prefs.releaseHeldWrites();
    ASSERT_TRUE(settle());
    EXPECT_EQ(prefs.writeCount(), writes + 1);
    const Json doc = saved();
    EXPECT_EQ(doc["usedBuys"].size(), 1u);
    EXPECT_EQ(doc["walletTxs"].size(), 1u);
    EXPECT_EQ(doc["invoices"].size(), 1u);
}

// The sale refuses after the trade-in passed its checks and was recorded: the phone's buy, its
// device (here one the shop sold and takes back, with its history), the model's cost and stock
// are all given back, without a commit or a write.
TEST_F(Checkout, SaleRefusedAfterTheTradeInLeavesEverythingAsBefore) {
    const auto back = addDevice(kTraded, *usedModel, 2500, QStringLiteral("main"), QStringLiteral("sold"));
    back->history.push_back(
        DeviceEvent{clock.now(), QStringLiteral("sale"), QStringLiteral("لـ منى"), QStringLiteral("بيع 1")});
    inside(*store).commit();
    ASSERT_TRUE(settle());
    const Json before = snapshot();
    const QString stored = savedText();
    const quint64 commits = inside(*store).commits_;
    const int writes = prefs.writeCount();
    const qint64 ids = inside(*store).idCounter;
    QSignalSpy told(store.get(), &AppStore::changed);
    CheckoutRequest refused = installments();
    refused.months = 0;  // the installment sale's own rule, checked after the trade-in is in
    Cart lines = cart;
    EXPECT_EQ(refusal(lines, refused), QStringLiteral("عدد الأقساط لازم يكون 1 على الأقل."));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(back->status, DeviceStatus::sold);
    EXPECT_EQ(back->history.size(), 1u);
    EXPECT_EQ(usedModel->cost, 2500.0);
    EXPECT_EQ(usedModel->stock, 0.0);
    EXPECT_TRUE(inside(*store).usedBuys.empty());
    EXPECT_EQ(inside(*store).idCounter, ids);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(inside(*store).commits_, commits);
    ASSERT_TRUE(settle());
    EXPECT_EQ(prefs.writeCount(), writes);
    EXPECT_EQ(savedText(), stored);

    // And the same checkout, put right, goes through whole.
    CheckoutRequest r = installments();
    const auto inv = inside(*store).checkout(cart, r);
    ASSERT_TRUE(settle());
    EXPECT_EQ(inside(*store).commits_, commits + 1);
    const Json doc = saved();
    EXPECT_EQ(doc, inside(*store)._toJson());
    EXPECT_EQ(doc["plans"].size(), 1u);
    EXPECT_EQ(doc["walletTxs"][0]["amount"], 1000.0);
    EXPECT_EQ(back->status, DeviceStatus::available);
    EXPECT_EQ(back->usedBuyId, inside(*store).usedBuys.front()->id);
}

// What the form shows and what the checkout records come from the same amounts.
TEST_F(Checkout, AmountsFollowTheMode) {
    cart = Cart({cart[0], line(*cable, 2, 150)});
    struct Case {
        CheckoutMode mode;
        double typed, paid, financed;
    };
    const Case cases[] = {
        {CheckoutMode::cash, 999, 10300 - 200 - 3000, 0},
        {CheckoutMode::credit, 1000, 1000, 10300 - 200 - 3000 - 1000},
        {CheckoutMode::installments, 0, 0, 10300 - 200 - 3000},
    };
    for (const Case& c : cases) {
        CheckoutRequest r = request();
        r.mode = c.mode;
        r.discount = 200;
        r.paid = c.typed;
        const CheckoutAmounts a = cart.amounts(r);
        EXPECT_EQ(a.subtotal, 10300);
        EXPECT_EQ(a.paid, c.paid);
        EXPECT_EQ(a.financed, c.financed);
    }
}

// Other actions of one tap that change two things commit them together.
TEST_F(Checkout, WalletWithOpeningAndPartyWithOpeningCommitOnce) {
    const quint64 commits = inside(*store).commits_;
    auto w = std::make_shared<Wallet>(store->newId(), QStringLiteral("اتصالات"), WalletProvider::etisalat);
    inside(*store).saveWallet(w, 750);
    auto p = std::make_shared<Party>();
    p->id = store->newId();
    p->name = QStringLiteral("أحمد");
    inside(*store).saveParty(p, 300);
    ASSERT_TRUE(settle());
    EXPECT_EQ(inside(*store).commits_, commits + 2);
    const Json doc = saved();
    EXPECT_EQ(doc, inside(*store)._toJson());
    EXPECT_EQ(doc["wallets"].back()["id"], w->id.toStdString());
    EXPECT_EQ(doc["walletTxs"][0]["amount"], 750.0);
    EXPECT_EQ(doc["customers"][0]["opening"], 300.0);
    EXPECT_EQ(doc["customers"][0]["balance"], 300.0);
}

// A form fills a copy and hands it over: the live record changes only then, in one commit, keeping
// its identity and place; with no record the copy becomes a new one.
TEST_F(Checkout, FormValuesGoIntoTheRecordInOneCommit) {
    const auto mona = customer;
    const std::size_t products = inside(*store).products.size(), customers = inside(*store).customers.size();
    const auto cableAt = std::find(inside(*store).products.begin(), inside(*store).products.end(), cable) -
                         inside(*store).products.begin();

    Product product = *cable;
    product.name = QStringLiteral("كابل شحن");
    Party party = *mona;
    party.phone = QStringLiteral("01001234567");
    Wallet w = *wallet;
    w.dailyLimit = 5000;
    EXPECT_EQ(cable->name, QStringLiteral("كابل"));  // the copies are not the records
    EXPECT_TRUE(mona->phone.isEmpty());

    const quint64 commits = inside(*store).commits_;
    EXPECT_EQ(inside(*store).saveProduct(cable, product), cable);
    EXPECT_EQ(inside(*store).saveParty(mona, party, 0), mona);
    EXPECT_EQ(inside(*store).saveWallet(wallet, w, 0), wallet);
    EXPECT_EQ(inside(*store).commits_, commits + 3);
    EXPECT_EQ(cable->name, QStringLiteral("كابل شحن"));
    EXPECT_EQ(mona->phone, QStringLiteral("01001234567"));
    EXPECT_EQ(wallet->dailyLimit, 5000);
    EXPECT_EQ(inside(*store).products.size(), products);
    EXPECT_EQ(inside(*store).products[std::size_t(cableAt)], cable);
    EXPECT_EQ(inside(*store).customers.size(), customers);
    EXPECT_EQ(inside(*store).wallets.size(), 1u);

    Product fresh;
    fresh.id = store->newId();
    fresh.name = QStringLiteral("شاحن");
    const auto made = inside(*store).saveProduct(nullptr, fresh);
    EXPECT_EQ(inside(*store).products.front(), made);
    Party newcomer;
    newcomer.id = store->newId();
    newcomer.name = QStringLiteral("أحمد");
    const auto ahmed = inside(*store).saveParty(nullptr, newcomer, 200);
    EXPECT_EQ(inside(*store).customers.front(), ahmed);
    EXPECT_EQ(ahmed->balance, 200);
    EXPECT_EQ(inside(*store).commits_, commits + 5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), inside(*store)._toJson());
}

}  // namespace
