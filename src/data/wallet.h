#pragma once

// Mobile-money wallets and bank accounts, and their transactions.

#include <QString>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "data/fingerprint.h"
#include "data/json_read.h"
#include "data/store_errors.h"
#include "platform/date_time.h"

namespace zv {

enum class WalletProvider { vodafone, etisalat, orange, we, instapay, fawry, bank, other };

inline constexpr std::array<WalletProvider, 8> kWalletProviders{
    WalletProvider::vodafone, WalletProvider::etisalat, WalletProvider::orange, WalletProvider::we,
    WalletProvider::instapay, WalletProvider::fawry,    WalletProvider::bank,   WalletProvider::other};

QString providerName(WalletProvider p);                // the stored name, "vodafone" ...
QString providerLabel(WalletProvider p);               // "فودافون كاش" ...
quint32 providerColor(WalletProvider p);               // ARGB
WalletProvider providerFromName(const QString& name);  // unknown or empty: other

// Thrown by a wallet transaction that breaks a rule; the message is ready to show.
class WalletError : public Refusal {
  public:
    using Refusal::Refusal;
};

// The kinds of transaction.
struct WalletTxKind {
    static inline const QString send = QStringLiteral("send");
    static inline const QString receive = QStringLiteral("receive");
    static inline const QString bill = QStringLiteral("bill");
    static inline const QString topup = QStringLiteral("topup");
    static inline const QString withdraw = QStringLiteral("withdraw");
    static inline const QString sale = QStringLiteral("sale");
    static inline const QString adjust = QStringLiteral("adjust");

    static QString label(const QString& kind);    // an unknown kind is its own label
    static bool isOutgoing(const QString& kind);  // counts towards the limits
};

class Wallet {
  public:
    QString id;
    QString name;
    WalletProvider provider = WalletProvider::other;
    QString number;
    double dailyLimit = 60000;     // 0 or less: none
    double monthlyLimit = 200000;  // 0 or less: none
    double sendFeePct = 1;
    double receiveFeePct = 1;
    double minFee = 5;
    double providerFeePct = 0;
    double providerFeeMax = 0;  // 0 or less: no cap
    bool active = true;

    Wallet() = default;
    Wallet(QString id, QString name, WalletProvider provider)
        : id(std::move(id)), name(std::move(name)), provider(provider) {}

    // The customer fee to propose: the kind's rate, rounded up to a whole pound, at least minFee.
    double suggestedFee(const QString& kind, double amount) const;
    // The provider's charge on a send, to 2 decimals, capped by providerFeeMax.
    double providerFee(const QString& kind, double amount) const;

    static std::shared_ptr<Wallet> fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class WalletTx {
  public:
    QString id;
    QString walletId;
    DateTime date;
    QString kind;
    double amount = 0;  // above 0, except "adjust", which is signed
    double fee = 0;
    double providerFee = 0;
    QString phone;
    QString note;
    QString by;
    std::optional<QString> partyId;
    std::optional<QString> invoiceId;

    QString label() const { return WalletTxKind::label(kind); }
    bool isOutgoing() const { return WalletTxKind::isOutgoing(kind); }
    double cashDelta() const;    // + money into the cash box
    double walletDelta() const;  // + money into the wallet
    double feeProfit() const;

    static std::shared_ptr<WalletTx> fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
