#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>

#include "data/wallet.h"
#include "screens/app_context.h"
#include "ui/bottom_sheet.h"
#include "ui/choices.h"
#include "ui/text_field.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zv {

class ChoiceChips;

// One mobile-money service on one wallet: proposes the commission and the provider's fee,
// shows what the customer pays or gets and what the shop earns, and records it through the
// store, whose refusal it shows (and, for a limit, lets the cashier record it anyway).
class WalletTxSheet final : public BottomSheet {
    Q_OBJECT
  public:
    WalletTxSheet(QWidget* context, AppContext& ctx, const QString& kind,
                  std::shared_ptr<const Wallet> wallet);

    QString kind() const { return kind_; }
    std::shared_ptr<const Wallet> wallet() const { return wallet_; }
    QString errorText() const { return error_; }

  private:
    void setKind(const QString& kind);
    void setWallet(std::shared_ptr<const Wallet> wallet);
    void recalc();
    void refresh();
    void save();
    void clearLimitWarning();
    bool hasFee() const;
    double amount() const;

    AppContext& ctx_;
    QPointer<QWidget> context_;
    QString kind_;
    std::shared_ptr<const Wallet> wallet_;
    bool feeEdited_ = false;
    bool pfEdited_ = false;
    bool limitHit_ = false;
    bool override_ = false;
    QString error_;
    bool filling_ = false;  // the sheet writes a field itself: not the user's edit

    ChoiceChips* kinds_;
    QComboBox* wallets_;
    TextField* amount_;
    QWidget* feeRow_;
    TextField* fee_;
    TextField* pf_;
    TextField* phone_;
    TextField* note_;
    QFrame* summary_;
    QVBoxLayout* summaryRows_;
    QPushButton* copy_;
    QLabel* errorLabel_;
    QCheckBox* overrideBox_;
    QPushButton* saveButton_;
};

// Opens the sheet on the wallet (else the first active one) with the kind, until it closes.
QCoro::Task<> showWalletTxSheet(QWidget* context, AppContext& ctx, QString kind = WalletTxKind::send,
                                std::shared_ptr<const Wallet> wallet = nullptr);

}  // namespace zv
