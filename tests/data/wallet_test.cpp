/*
 * Checks wallets and their transactions as stored JSON and as money rules. The first tests send
 * complete documents through fromJson and toJson, then take away or spoil one key at a time to
 * separate defaults from errors. The later ones use tables of amounts for the suggested fees and
 * for what a transaction does to the cash and to the wallet. Doubles are compared exactly, so a
 * change in rounding shows up.
 */
#include <gtest/gtest.h>

#include "data/wallet.h"
#include "support/json_keys.h"

using namespace zv;
using zv::test::keysOf;
using zv::test::with;
using zv::test::without;

namespace {

// Numbers carry a decimal point because the round trip compares dumped text, where 60000 and
// 60000.0 differ. The false active and the 1.5 receiveFeePct are unlike the defaults, so a reader
// that ignored those keys would be caught.
Json walletJson() {
    return Json::parse(R"({
        "id": "w-1", "name": "فودافون المحل", "provider": "vodafone", "number": "01000000000",
        "dailyLimit": 60000.0, "monthlyLimit": 200000.0, "sendFeePct": 1.0, "receiveFeePct": 1.5,
        "minFee": 5.0, "providerFeePct": 1.0, "providerFeeMax": 15.0, "active": false})");
}

Json txJson() {
    return Json::parse(R"({
        "id": "t-1", "walletId": "w-1", "date": "2026-03-01T10:00:00.000500", "kind": "sale",
        "amount": 300.0, "fee": 0.0, "providerFee": 0.0, "phone": "", "note": "فاتورة 5 — عميل نقدي",
        "by": "منى", "partyId": "cu-1", "invoiceId": "inv-5"})");
}

WalletTx tx(const QString& kind, double amount, double fee = 0, double providerFee = 0) {
    WalletTx t;
    t.kind = kind;
    t.amount = amount;
    t.fee = fee;
    t.providerFee = providerFee;
    return t;
}

}  // namespace

TEST(Wallet, RoundTripsEveryKeyInOrder) {
    const auto w = Wallet::fromJson(walletJson());
    EXPECT_EQ(w->provider, WalletProvider::vodafone);
    EXPECT_FALSE(w->active);
    // Comparing dumps checks key order and number format along with the values.
    EXPECT_EQ(w->toJson().dump(), walletJson().dump());
    EXPECT_EQ(keysOf(w->toJson()),
              (std::vector<std::string>{"id", "name", "provider", "number", "dailyLimit", "monthlyLimit",
                                        "sendFeePct", "receiveFeePct", "minFee", "providerFeePct",
                                        "providerFeeMax", "active"}));

    const auto t = WalletTx::fromJson(txJson());
    // The fraction .000500 is 0 milliseconds and 500 microseconds; it must survive in full for the
    // dump to match.
    EXPECT_EQ(t->date, DateTime(2026, 3, 1, 10, 0, 0, 0, 500));
    EXPECT_EQ(t->toJson().dump(), txJson().dump());
    EXPECT_EQ(keysOf(t->toJson()),
              (std::vector<std::string>{"id", "walletId", "date", "kind", "amount", "fee", "providerFee",
                                        "phone", "note", "by", "partyId", "invoiceId"}));
}

TEST(Wallet, NewAndMissingKeysTakeTheDefaults) {
    const Wallet made("w-2", "إنستا", WalletProvider::instapay);
    const auto read = Wallet::fromJson(Json::parse(R"({"id": "w-2", "provider": "paypal"})"));
    // One loop checks a wallet made in code and one read from a nearly empty document, so the two
    // sets of defaults cannot drift apart. The cast gives both pointers the single type a braced
    // list needs.
    for (const Wallet* w : {&made, static_cast<const Wallet*>(read.get())}) {
        EXPECT_EQ(w->dailyLimit, 60000.0);
        EXPECT_EQ(w->monthlyLimit, 200000.0);
        EXPECT_EQ(w->sendFeePct, 1.0);
        EXPECT_EQ(w->receiveFeePct, 1.0);
        EXPECT_EQ(w->minFee, 5.0);
        EXPECT_EQ(w->providerFeePct, 0.0);
        EXPECT_EQ(w->providerFeeMax, 0.0);
        EXPECT_TRUE(w->active);
    }
    EXPECT_EQ(read->provider, WalletProvider::other);  // an unknown provider name
    EXPECT_EQ(read->toJson()["provider"], "other");
    // A stored zero is a value, not a missing key, so the default of 60000 must not replace it.
    EXPECT_EQ(Wallet::fromJson(Json::parse(R"({"id": "w", "dailyLimit": 0})"))->dailyLimit, 0.0);

    const auto t = WalletTx::fromJson(
        Json::parse(R"({"id": "t", "walletId": "w", "date": "2026-03-01", "kind": "send"})"));
    EXPECT_EQ(t->amount, 0.0);
    EXPECT_EQ(t->by, "");
    // Absent links are written as null rather than left out, which keeps the set of keys the same
    // for every transaction.
    EXPECT_EQ(t->toJson()["partyId"], nullptr);
    EXPECT_EQ(t->toJson()["invoiceId"], nullptr);
}

TEST(Wallet, StrictReadingFails) {
    const Json w = walletJson(), t = txJson();
    const std::pair<const char*, Json> wallets[] = {
        {"no id", without(w, "id")},
        {"active as text", with(w, "active", "yes")},
        {"active as number", with(w, "active", 1)},
        {"limit as text", with(w, "dailyLimit", "60000")},
        {"provider a number", with(w, "provider", 1)},
    };
    for (const auto& [name, doc] : wallets) EXPECT_THROW(Wallet::fromJson(doc), ReadError) << name;
    // Each document is valid but for one key, so the error can come from nothing else. A null kind
    // is refused just like a missing required key.
    const std::pair<const char*, Json> txs[] = {
        {"no id", without(t, "id")},
        {"no walletId", without(t, "walletId")},
        {"no date", without(t, "date")},
        {"no kind", with(t, "kind", nullptr)},
        {"amount as text", with(t, "amount", "300")},
        {"partyId a number", with(t, "partyId", 1)},
        {"date garbage", with(t, "date", "1/3/2026")},
    };
    for (const auto& [name, doc] : txs) EXPECT_THROW(WalletTx::fromJson(doc), ReadError) << name;
}

TEST(Wallet, SuggestedFees) {
    Wallet w("w", "و", WalletProvider::vodafone);
    w.providerFeePct = 1;
    w.providerFeeMax = 15;
    struct Case {
        const char* kind;
        double amount, fee, providerFee;
    };
    // At 1%, sending 100 gives 1, which the minimum lifts to 5. Sending 1001 gives 10.01: the
    // customer's fee is rounded up to 11, the provider's stays exact. Sending 2000 would cost 20
    // at the provider but stops at the maximum of 15. A zero amount is charged nothing, not the
    // minimum.
    const Case cases[] = {
        {"send", 1000, 10, 10}, {"send", 100, 5, 1},      {"send", 1001, 11, 10.01}, {"send", 2000, 20, 15},
        {"bill", 1000, 10, 0},  {"receive", 1000, 10, 0}, {"topup", 1000, 0, 0},     {"withdraw", 1000, 0, 0},
        {"sale", 1000, 0, 0},   {"send", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.suggestedFee(c.kind, c.amount), c.fee) << c.kind << " " << c.amount;
        EXPECT_EQ(w.providerFee(c.kind, c.amount), c.providerFee) << c.kind << " " << c.amount;
    }
    // A maximum of zero means no cap, so the full 1% of 2000 is due.
    w.providerFeeMax = 0;
    EXPECT_EQ(w.providerFee("send", 2000), 20.0);
    w.sendFeePct = 1.1;
    EXPECT_EQ(w.suggestedFee("send", 1000), 11.0);  // 11.000000000000002 in binary must not become 12
    w.sendFeePct = 0;
    w.minFee = 50;
    EXPECT_EQ(w.suggestedFee("send", 1000), 0.0);  // no rate, no minimum
}

TEST(WalletTx, EffectsOnCashAndWalletAndFeeProfit) {
    struct Case {
        WalletTx t;
        bool outgoing;
        double cash, wallet, profit;
        const char* label;
    };
    // Sending 1000 with fee 10 and provider fee 3 brings 1010 into the cash, takes 1003 from the
    // wallet and earns 7. Receiving pays out 1000 less the fee, so the cash falls by 990. Topping
    // up and withdrawing move the same amount between the two. An adjustment carries its own sign.
    // An unknown kind counts as incoming, leaves cash and profit alone, and is labelled with its
    // raw name.
    const Case cases[] = {
        {tx("send", 1000, 10, 3), true, 1010, -1003, 7, "تحويل لعميل"},
        {tx("receive", 1000, 10), false, -990, 1000, 10, "سحب لعميل"},
        {tx("bill", 200, 5, 1), true, 205, -200, 4, "دفع فاتورة/شحن"},
        {tx("topup", 500), false, -500, 500, 0, "تغذية من الخزنة"},
        {tx("withdraw", 500), true, 500, -500, 0, "سحب للخزنة"},
        {tx("sale", 300), false, 0, 300, 0, "تحصيل فاتورة"},
        {tx("adjust", -250), false, 0, -250, 0, "ضبط رصيد"},
        {tx("gift", 40, 2), false, 0, 40, 0, "gift"},
    };
    for (const Case& c : cases) {
        const std::string k = c.t.kind.toStdString();
        EXPECT_EQ(c.t.isOutgoing(), c.outgoing) << k;
        EXPECT_EQ(c.t.cashDelta(), c.cash) << k;
        EXPECT_EQ(c.t.walletDelta(), c.wallet) << k;
        EXPECT_EQ(c.t.feeProfit(), c.profit) << k;
        EXPECT_EQ(c.t.label(), QString(c.label)) << k;
    }
}

TEST(WalletProvider, NamesLabelsAndColours) {
    struct Row {
        WalletProvider p;
        const char* name;
        QString label;
        quint32 color;
    };
    const Row rows[] = {
        {WalletProvider::vodafone, "vodafone", "فودافون كاش", 0xFFE60000},
        {WalletProvider::etisalat, "etisalat", "e& كاش (اتصالات)", 0xFF00A651},
        {WalletProvider::orange, "orange", "أورانج كاش", 0xFFFF7900},
        {WalletProvider::we, "we", "WE Pay", 0xFF5C2D91},
        {WalletProvider::instapay, "instapay", "إنستاباي", 0xFF1E3A8A},
        {WalletProvider::fawry, "fawry", "فوري", 0xFFF2B705},
        {WalletProvider::bank, "bank", "حساب بنكي", 0xFF0F766E},
        {WalletProvider::other, "other", "محفظة تانية", 0xFF64748B},
    };
    size_t i = 0;
    for (const Row& r : rows) {
        // The rows must stand in the same order as kWalletProviders, since they are compared by
        // position; a provider added there needs its row at the same place here.
        EXPECT_EQ(kWalletProviders[i++], r.p);
        EXPECT_EQ(providerName(r.p), r.name);
        EXPECT_EQ(providerLabel(r.p), r.label);
        EXPECT_EQ(providerColor(r.p), r.color);
        EXPECT_EQ(providerFromName(r.name), r.p);
    }
    EXPECT_EQ(providerFromName(""), WalletProvider::other);
    // Names are matched with their case, so a capital letter already makes the name unknown.
    EXPECT_EQ(providerFromName("Vodafone"), WalletProvider::other);
}

TEST(WalletError, CarriesTheMessage) {
    const WalletError e(QStringLiteral("اكتب مبلغ أكبر من صفر."));
    EXPECT_EQ(e.message, "اكتب مبلغ أكبر من صفر.");
    // what() must give the same text as message, encoded in UTF-8 like the literal it is compared
    // with byte by byte.
    EXPECT_STREQ(e.what(), "اكتب مبلغ أكبر من صفر.");
}
