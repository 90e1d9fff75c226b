#pragma once

#include <QWidget>
#include <memory>

#include "data/wallet.h"
#include "screens/app_context.h"

class QLabel;

namespace zv {

class ChoiceChips;
class TextField;
class ToggleSwitch;

// A new wallet or bank account, or one to edit: provider, name, number, limits, rates and the
// provider's fee; a new one may start with the balance the provider shows.
class WalletFormScreen final : public QWidget {
    Q_OBJECT
  public:
    WalletFormScreen(AppContext& ctx, std::shared_ptr<const Wallet> wallet = nullptr,
                     QWidget* parent = nullptr);
    void save();

  private:
    void setProvider(WalletProvider p);

    AppContext& ctx_;
    std::shared_ptr<const Wallet> wallet_;
    WalletProvider provider_;
    ChoiceChips* providers_;
    TextField* name_;
    TextField* number_;
    TextField* opening_ = nullptr;
    TextField* daily_;
    TextField* monthly_;
    TextField* sendPct_;
    TextField* recvPct_;
    TextField* minFee_;
    TextField* pfPct_;
    TextField* pfMax_;
    ToggleSwitch* active_ = nullptr;
};

}  // namespace zv
