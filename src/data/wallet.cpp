/*
 * Holds the money rules for wallets and their transactions, together with the names, labels and
 * colours used for providers and kinds. A wallet proposes the customer fee and works out the
 * provider's charge from its own rates. A transaction carries its own amounts and turns them into
 * signed changes of the cash box and the wallet, without looking at the wallet's rates again. Both
 * records are read from and written to JSON, and feed the same fields to their fingerprints.
 */
#include "data/wallet.h"

#include <cmath>

#include "data/money.h"

namespace zv {

// These texts go into the saved JSON and providerFromName compares against them, so changing one
// would make wallets already saved under it load as other. The switch has no default branch, which
// lets a compiler warn when a new provider is not handled; until then it falls through to "other".
QString providerName(WalletProvider p) {
    switch (p) {
        case WalletProvider::vodafone:
            return QStringLiteral("vodafone");
        case WalletProvider::etisalat:
            return QStringLiteral("etisalat");
        case WalletProvider::orange:
            return QStringLiteral("orange");
        case WalletProvider::we:
            return QStringLiteral("we");
        case WalletProvider::instapay:
            return QStringLiteral("instapay");
        case WalletProvider::fawry:
            return QStringLiteral("fawry");
        case WalletProvider::bank:
            return QStringLiteral("bank");
        case WalletProvider::other:
            break;
    }
    return QStringLiteral("other");
}

QString providerLabel(WalletProvider p) {
    switch (p) {
        case WalletProvider::vodafone:
            return QStringLiteral("فودافون كاش");
        case WalletProvider::etisalat:
            return QStringLiteral("e& كاش (اتصالات)");
        case WalletProvider::orange:
            return QStringLiteral("أورانج كاش");
        case WalletProvider::we:
            return QStringLiteral("WE Pay");
        case WalletProvider::instapay:
            return QStringLiteral("إنستاباي");
        case WalletProvider::fawry:
            return QStringLiteral("فوري");
        case WalletProvider::bank:
            return QStringLiteral("حساب بنكي");
        case WalletProvider::other:
            break;
    }
    return QStringLiteral("محفظة تانية");
}

// The top byte is FF in each value, so the colours are fully opaque.
quint32 providerColor(WalletProvider p) {
    switch (p) {
        case WalletProvider::vodafone:
            return 0xFFE60000;
        case WalletProvider::etisalat:
            return 0xFF00A651;
        case WalletProvider::orange:
            return 0xFFFF7900;
        case WalletProvider::we:
            return 0xFF5C2D91;
        case WalletProvider::instapay:
            return 0xFF1E3A8A;
        case WalletProvider::fawry:
            return 0xFFF2B705;
        case WalletProvider::bank:
            return 0xFF0F766E;
        case WalletProvider::other:
            break;
    }
    return 0xFF64748B;
}

// Searches by calling providerName for each entry of kWalletProviders, so there is no second table
// to keep in step. A provider missing from that array would be saved under its name but read back
// as other. The comparison is exact, including upper and lower case.
WalletProvider providerFromName(const QString& name) {
    for (WalletProvider p : kWalletProviders)
        if (providerName(p) == name) return p;
    return WalletProvider::other;
}

QString WalletTxKind::label(const QString& kind) {
    if (kind == send) return QStringLiteral("تحويل لعميل");
    if (kind == receive) return QStringLiteral("سحب لعميل");
    if (kind == bill) return QStringLiteral("دفع فاتورة/شحن");
    if (kind == topup) return QStringLiteral("تغذية من الخزنة");
    if (kind == withdraw) return QStringLiteral("سحب للخزنة");
    if (kind == sale) return QStringLiteral("تحصيل فاتورة");
    if (kind == adjust) return QStringLiteral("ضبط رصيد");
    return kind;
}

// A withdraw to the cash box counts as outgoing just like a send or a bill, while a negative
// adjust does not, although it also lowers the wallet.
bool WalletTxKind::isOutgoing(const QString& kind) {
    return kind == send || kind == bill || kind == withdraw;
}

// With a rate of 1 and a minFee of 5, an amount of 1250 gives 12.5 and so 13, while 250 gives 2.5,
// then 3, and is lifted to 5. Kinds other than receive, send and bill keep a rate of 0.
double Wallet::suggestedFee(const QString& kind, double amount) const {
    double rate = 0;
    if (kind == WalletTxKind::receive)
        rate = receiveFeePct;
    else if (kind == WalletTxKind::send || kind == WalletTxKind::bill)
        rate = sendFeePct;
    // Leaving here, before minFee is applied, keeps a free service free: a rate of 0 proposes 0,
    // not the minimum.
    if (rate <= 0 || amount <= 0) return 0;
    // Rounded to 4 places first so that 1000 at 1.1 % (11.000000000000002 in binary) is 11, not 12.
    const double fee = std::ceil(round4(amount * rate / 100));
    return fee < minFee ? minFee : fee;
}

// At 0.5 %, a send of 3000 costs 15; with a cap of 10 it costs 10, and with a cap of 0 it stays
// 15. Unlike the customer fee, it has no minimum and is not rounded up to a whole pound.
double Wallet::providerFee(const QString& kind, double amount) const {
    if (kind != WalletTxKind::send || providerFeePct <= 0) return 0;
    const double fee = round2(amount * providerFeePct / 100);
    return providerFeeMax > 0 && fee > providerFeeMax ? providerFeeMax : fee;
}

std::shared_ptr<Wallet> Wallet::fromJson(JsonIn j) {
    auto w = std::make_shared<Wallet>();
    w->id = textReq(j, "id");
    w->name = textOr(j, "name");
    w->provider = providerFromName(textOr(j, "provider"));
    w->number = textOr(j, "number");
    // Falls back to the default only when the key is absent, so a stored limit of 0, which means
    // no limit, is not replaced by 60000 or 200000. The defaults repeat those of the members in
    // the class and have to change together with them.
    auto numOr = [&j](const char* key, double def) { return absent(j, key) ? def : numD(j, key); };
    w->dailyLimit = numOr("dailyLimit", 60000);
    w->monthlyLimit = numOr("monthlyLimit", 200000);
    w->sendFeePct = numOr("sendFeePct", 1);
    w->receiveFeePct = numOr("receiveFeePct", 1);
    w->minFee = numOr("minFee", 5);
    w->providerFeePct = numOr("providerFeePct", 0);
    w->providerFeeMax = numOr("providerFeeMax", 0);
    w->active = flagOr(j, "active", true);
    return w;
}

Json Wallet::toJson() const {
    Json j = Json::object();
    j["id"] = jtext(id);
    j["name"] = jtext(name);
    j["provider"] = jtext(providerName(provider));
    j["number"] = jtext(number);
    j["dailyLimit"] = dailyLimit;
    j["monthlyLimit"] = monthlyLimit;
    j["sendFeePct"] = sendFeePct;
    j["receiveFeePct"] = receiveFeePct;
    j["minFee"] = minFee;
    j["providerFeePct"] = providerFeePct;
    j["providerFeeMax"] = providerFeeMax;
    j["active"] = active;
    return j;
}

// A send of 1000 with a fee of 10 brings 1010 into the cash box. A receive of the same size pays
// out 990, because the fee is held back from the cash handed over. Sale, adjust and unknown kinds
// leave the cash box alone here.
double WalletTx::cashDelta() const {
    if (kind == WalletTxKind::send || kind == WalletTxKind::bill) return amount + fee;
    if (kind == WalletTxKind::receive) return -(amount - fee);
    if (kind == WalletTxKind::topup) return -amount;
    if (kind == WalletTxKind::withdraw) return amount;
    return 0;
}

// A send of 1000 with a provider fee of 1 takes 1001 out of the wallet. The customer's fee is not
// part of this figure, as it is settled in cash.
double WalletTx::walletDelta() const {
    if (kind == WalletTxKind::send) return -(amount + providerFee);
    if (kind == WalletTxKind::bill || kind == WalletTxKind::withdraw) return -amount;
    return amount;  // receive, topup, sale, adjust (signed) and unknown kinds
}

// For a send or a receive this equals cashDelta plus walletDelta: a send of 1000 with fee 10 and
// provider fee 1 gives 1010 - 1001 = 9. A topup or withdraw only moves money between the two, so
// it earns nothing.
double WalletTx::feeProfit() const {
    if (kind == WalletTxKind::send || kind == WalletTxKind::bill) return fee - providerFee;
    if (kind == WalletTxKind::receive) return fee;
    return 0;
}

// The kind is taken as it stands, without a check against the known ones. An unknown kind
// therefore survives loading and saving, and adds its amount to the wallet with no effect on cash
// or profit.
std::shared_ptr<WalletTx> WalletTx::fromJson(JsonIn j) {
    auto t = std::make_shared<WalletTx>();
    t->id = textReq(j, "id");
    t->walletId = sharedReq(j, "walletId");
    t->date = dateReq(j, "date");
    t->kind = sharedReq(j, "kind");
    t->amount = numD(j, "amount");
    t->fee = numD(j, "fee");
    t->providerFee = numD(j, "providerFee");
    t->phone = textOr(j, "phone");
    t->note = textOr(j, "note");
    t->by = sharedOr(j, "by");
    t->partyId = sharedOpt(j, "partyId");
    t->invoiceId = textOpt(j, "invoiceId");
    return t;
}

Json WalletTx::toJson() const {
    Json j = Json::object();
    j["id"] = jtext(id);
    j["walletId"] = jtext(walletId);
    j["date"] = jdate(date);
    j["kind"] = jtext(kind);
    j["amount"] = amount;
    j["fee"] = fee;
    j["providerFee"] = providerFee;
    j["phone"] = jtext(phone);
    j["note"] = jtext(note);
    j["by"] = jtext(by);
    j["partyId"] = jtextOrNull(partyId);
    j["invoiceId"] = jtextOrNull(invoiceId);
    return j;
}

// The provider goes in as its position in the enum, not as its saved name, so reordering the enum
// changes the fingerprints of wallets whose data is the same.
void Wallet::fingerprint(Fingerprint& f) const {
    f.all(id, name, int(provider), number, dailyLimit, monthlyLimit, sendFeePct, receiveFeePct, minFee,
          providerFeePct, providerFeeMax, active);
}

void WalletTx::fingerprint(Fingerprint& f) const {
    f.all(id, walletId, date, kind, amount, fee, providerFee, phone, note, by, partyId, invoiceId);
}

}  // namespace zv
