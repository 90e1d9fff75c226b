#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "data/app_store.h"
#include "data/store_errors.h"
#include "data/store_inside.h"
#include "data/store_transaction.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

class Transaction : public ShopFixture {
  protected:
    std::shared_ptr<Product> cable = addProduct(QStringLiteral("كابل"), 150, 60, 10);
    std::shared_ptr<Product> charger = addProduct(QStringLiteral("شاحن"), 300, 200, 5);
    std::shared_ptr<Product> cover = addProduct(QStringLiteral("جراب"), 80, 30, 20);
    std::shared_ptr<Party> customer = addCustomer(QStringLiteral("منى"));

    void SetUp() override {
        ShopFixture::SetUp();
        // An advance of 100 that a credit sale would take up: allocation changes records in place.
        inside(*store).settle(*customer, 100);
        ASSERT_TRUE(settle());
    }
};

// Whatever happened inside, an abandoned transaction leaves the store as it found it: the same
// records in the same places with the same values, the same next id, and no commit.
TEST_F(Transaction, AbandonedGivesEveryChangeBack) {
    struct Case {
        const char* what;
        std::function<void(AppStore&, StoreTransaction&)> run;
    };
    const Case cases[] = {
        {"values edited in place",
         [this](AppStore&, StoreTransaction& t) {
             t.edit(*cable).stock = 3;
             t.edit(*cable).cost = 99;  // kept twice: the first value comes back
             t.edit(*customer).name = QStringLiteral("غيرها");
         }},
        {"values edited through the record's pointer, held const or not",
         [this](AppStore& s, StoreTransaction& t) {
             std::shared_ptr<Product> held = charger;
             t.edit(held).price = 1;
             const std::shared_ptr<Product>& kept = cover;
             t.edit(kept).price = 2;
             inside(s)._edit(held).stock = 0;
         }},
        {"records put at either end",
         [](AppStore& s, StoreTransaction&) {
             inside(s)._postCash(s.clock().now(), QStringLiteral("deposit"), QStringLiteral("x"), 5,
                                 std::nullopt);
             inside(s).wallets.push_back(
                 std::make_shared<Wallet>(s.newId(), QStringLiteral("w"), WalletProvider::we));
         }},
        {"a record taken from the middle of a kept list",
         [this](AppStore& s, StoreTransaction& t) {
             t.keepList(inside(s).products);
             erase(inside(s).products, charger);
         }},
        {"operations with commits of their own, a credit sale's allocation among them",
         [this](AppStore& s, StoreTransaction&) {
             s.addCash(QStringLiteral("deposit"), QStringLiteral("y"), 40);
             EXPECT_EQ(s.cashBalance(), 140);
             std::vector<Line> lines{line(*cable, 2, 150)};
             SaleOptions opt;
             opt.customer = customer;
             inside(s).saveSale(lines, 0, opt);
             inside(s).upsertProduct(cover);
         }},
    };
    const Json before = snapshot();
    const auto products = inside(*store).products;
    const quint64 commits = inside(*store).commits_;
    const qint64 ids = inside(*store).idCounter;
    QSignalSpy told(store.get(), &AppStore::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool thrown : {false, true}) {
            try {
                StoreTransaction txn(inside(*store));
                c.run(*store, txn);
                if (thrown) throw std::runtime_error("stop");
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(inside(*store).products, products);
            EXPECT_EQ(inside(*store).idCounter, ids);
            EXPECT_EQ(store->cashBalance(), 100);
        }
    }
    EXPECT_EQ(inside(*store).commits_, commits);
    EXPECT_EQ(told.count(), 0);
}

// Records taken from anywhere in a list by an operation inside a transaction that is then given up
// come back as they were: the same records, in the same order, with the same values.
TEST_F(Transaction, RemovalsComeBackInTheirPlaces) {
    store->addCashier(QStringLiteral("سارة"), QStringLiteral("1111"), false);
    store->addCashier(QStringLiteral("علي"), QStringLiteral("2222"), false);
    store->addCashier(QStringLiteral("هدى"), QStringLiteral("3333"), false);
    const auto sara = inside(*store).cashiers[inside(*store).cashiers.size() - 3];
    const auto ali = inside(*store).cashiers[inside(*store).cashiers.size() - 2];
    charger->cashierStock = {{ali->id, 2}};  // his store closes with him: the stock moves
    inside(*store).commit();
    ASSERT_TRUE(settle());
    ASSERT_EQ(inside(*store).products, (RecordList<Product>{cover, charger, cable}));

    const auto headset = [](AppStore& s) {
        auto p = std::make_shared<Product>();
        p->id = s.newId();
        p->name = QStringLiteral("سماعة");
        return p;
    };
    struct Case {
        const char* what;
        std::function<void(AppStore&)> run;
    };
    const Case cases[] = {
        {"a product from the middle", [this](AppStore& s) { s.deleteProduct(charger); }},
        {"the first product, then a new one put first",
         [this, headset](AppStore& s) {
             s.deleteProduct(cover);
             inside(s).upsertProduct(headset(s));
         }},
        {"the last product, then a new one put first",
         [this, headset](AppStore& s) {
             s.deleteProduct(cable);
             inside(s).upsertProduct(headset(s));
         }},
        {"two neighbours, the later first",
         [this](AppStore& s) {
             s.deleteProduct(charger);
             s.deleteProduct(cover);
         }},
        {"every product, from the middle out",
         [this](AppStore& s) {
             s.deleteProduct(charger);
             s.deleteProduct(cable);
             s.deleteProduct(cover);
         }},
        {"a cashier from the middle, with the stock of his store",
         [ali](AppStore& s) { s.removeCashier(ali); }},
        {"two cashiers, then a new one put last",
         [sara, ali](AppStore& s) {
             s.removeCashier(ali);
             s.removeCashier(sara);
             s.addCashier(QStringLiteral("منى"), QStringLiteral("4444"), false);
         }},
    };
    const Json before = snapshot();
    const auto products = inside(*store).products;
    const auto cashiers = inside(*store).cashiers;
    const quint64 commits = inside(*store).commits_;
    QSignalSpy told(store.get(), &AppStore::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            StoreTransaction txn(inside(*store));
            c.run(*store);
            throw std::runtime_error("refused");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(inside(*store).products, products);
        EXPECT_EQ(inside(*store).cashiers, cashiers);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(charger->cashierStock.at(ali->id), 2.0);
    }
    EXPECT_EQ(inside(*store).commits_, commits);
    EXPECT_EQ(told.count(), 0);

    // Committed, the same removals keep what they took out.
    store->deleteProduct(charger);
    store->removeCashier(ali);
    EXPECT_EQ(inside(*store).products, (RecordList<Product>{cover, cable}));
    EXPECT_EQ(std::ranges::count(inside(*store).cashiers, ali), 0);
    EXPECT_EQ(inside(*store).commits_, commits + 2);
}

// Operations inside one transaction commit once, at its end, with what every one of them named:
// the stored document then equals the store without waiting for the idle sweep.
TEST_F(Transaction, OperationsInsideCommitOnceWithEveryName) {
    const quint64 commits = inside(*store).commits_;
    QSignalSpy told(store.get(), &AppStore::changed);
    {
        StoreTransaction txn(inside(*store));
        std::vector<Line> lines{line(*cable, 1, 150)};
        SaleOptions opt;
        opt.customer = customer;
        inside(*store).saveSale(lines, 0, opt);
        txn.edit(*charger).price = 350;  // in the middle of its list: found only by its name
        store->addCash(QStringLiteral("deposit"), QStringLiteral("z"), 10);
        EXPECT_EQ(told.count(), 0);
        txn.commit();
    }
    EXPECT_EQ(inside(*store).commits_, commits + 1);
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), inside(*store)._toJson());
    EXPECT_EQ(saved()["products"][1]["price"], 350.0);
}

// An inner transaction that ends without its commit gives back its own changes only; the outer
// one still commits what it did before and after.
TEST_F(Transaction, InnerAbandonedOuterKeepsItsOwn) {
    const quint64 commits = inside(*store).commits_;
    {
        StoreTransaction outer(inside(*store));
        outer.edit(*cable).stock = 7;
        {
            StoreTransaction inner(inside(*store));
            EXPECT_FALSE(inner.outermost());
            inner.edit(*charger).stock = 1;
            store->addCash(QStringLiteral("deposit"), QStringLiteral("lost"), 1);
        }
        EXPECT_EQ(charger->stock, 5.0);
        outer.edit(*cover).stock = 19;
        outer.commit();
    }
    EXPECT_EQ(inside(*store).commits_, commits + 1);
    ASSERT_TRUE(settle());
    const Json doc = saved();
    EXPECT_EQ(doc, inside(*store)._toJson());
    EXPECT_EQ(doc["products"][0]["stock"], 19.0);
    EXPECT_EQ(doc["products"][1]["stock"], 5.0);
    EXPECT_EQ(doc["products"][2]["stock"], 7.0);
    EXPECT_EQ(doc["cash"].size(), 1u);
}

// A refusal thrown by an operation called inside rolls back the operations before it too.
TEST_F(Transaction, RefusalInsideRollsBackWhatCameBefore) {
    auto phone = addProduct(QStringLiteral("Nova"), 9000, 7000, 0, true);
    const Json before = snapshot();
    try {
        StoreTransaction txn(inside(*store));
        store->addCash(QStringLiteral("deposit"), QStringLiteral("a"), 50);
        std::vector<Line> lines{line(*phone, 1, 9000, {QStringLiteral("123")})};
        inside(*store).saveSale(lines, 9000);
        ADD_FAILURE() << "sold a phone that is not there";
    } catch (const SerialError&) {
    }
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
