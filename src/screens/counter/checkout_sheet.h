#pragma once

// The bottom sheet that turns the counter's cart into a sale: customer, payment mode (cash,
// credit or installments), discount, amount paid, installment terms and guarantor, trade-in and
// wallet. It draws the cart it is given and edits it in place; only `save` records anything.

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "data/cart.h"
#include "platform/date_time.h"
#include "screens/app_context.h"
#include "screens/common/used_draft.h"
#include "ui/bottom_sheet.h"
#include "ui/choices.h"
#include "ui/text_field.h"

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zv {

class AppStore;
class ChoiceChips;
struct CheckoutRequest;
class Invoice;
class Party;
class SegmentedButtons;
class TextField;
class Wallet;

class CheckoutSheet final : public BottomSheet {
    Q_OBJECT
  public:
    // The cart's level is the one its prices were filled at.
    CheckoutSheet(QWidget* context, AppContext& ctx, Cart& cart);

    // ---- Amounts, read from the state whenever asked (the cart's amounts on the form's terms)
    bool cashMode() const { return !credit_ && !installments_; }
    CheckoutAmounts amounts() const;
    double tradeValue() const { return amounts().tradeValue; }
    double paid() const { return amounts().paid; }
    double financed() const { return amounts().financed; }
    double markupAmount() const { return amounts().markup; }

    // ---- Operations
    void setMode(int segment);  // 0 cash, 1 credit, 2 installments
    void setCustomer(std::shared_ptr<const Party> customer);
    void applyCustomerPrices(const std::shared_ptr<const Party>& customer);
    void changeQty(std::size_t line, int delta);
    QCoro::Task<> editPrice(std::size_t line);
    void setTradeIn(std::optional<UsedDraft> draft);
    void setWallet(std::shared_ptr<const Wallet> wallet);
    void setMonths(int months) {
        months_ = months;
        refresh();
    }
    void setFirstDue(const DateTime& due) {
        firstDue_ = due;
        refresh();
    }
    void save();
    // The form as the store's checkout takes it.
    CheckoutRequest request() const;

    QString errorLine() const { return error_; }
    QString priceNote() const { return priceNote_; }
    DateTime firstDue() const { return firstDue_; }
    int months() const { return months_; }

    // Rebuilds every text of the sheet in place.
    void refresh();

  signals:
    void saved(std::shared_ptr<const Invoice> invoice);

  private:
    // The sheet's parts, built once, top to bottom.
    QVBoxLayout* addScrollingBody();
    void addCustomer(QWidget* body, QVBoxLayout* col);
    void addMode(QWidget* body, QVBoxLayout* col);
    void addTradeIn(QWidget* body, QVBoxLayout* col);
    void addInstallmentTerms(QWidget* body, QVBoxLayout* col);
    void addWallets(QWidget* body, QVBoxLayout* col);
    void addSummary(QWidget* body, QVBoxLayout* col);
    void addSaveButton();
    void followTheStore();

    void setError(const QString& message);
    void syncCustomers();       // every entry, from the store
    void syncChosenCustomer();  // only which entry is shown
    void syncLines();
    QWidget* addLineCard(std::size_t i);
    void syncWallets();
    void syncSummary(const CheckoutAmounts& a);
    QCoro::Task<> openTradeIn();
    QCoro::Task<> pickFirstDue();
    void closeWith(std::shared_ptr<const Invoice> invoice);

    AppContext& ctx_;
    AppStore& store_;
    Cart& cart_;

    std::shared_ptr<const Party> customer_;
    bool credit_ = false;
    bool installments_ = false;
    QString error_;
    QString priceNote_;
    std::optional<UsedDraft> tradeIn_;
    std::shared_ptr<const Wallet> wallet_;
    int months_ = 6;
    DateTime firstDue_;
    std::shared_ptr<const Invoice> invoice_;
    // While the sheet records its sale it does not follow the store: it closes once the sale is in.
    bool recording_ = false;
    bool missed_ = false;

    QComboBox* customerBox_;
    QLabel* priceNoteLabel_;
    QVBoxLayout* linesBox_;
    std::vector<QWidget*> lineCards_;
    SegmentedButtons* mode_;
    QPushButton* tradeInButton_;
    QWidget* tradeInCard_;
    QLabel* tradeInName_;
    QLabel* tradeInImei_;
    QLabel* tradeInValue_;
    TextField* discountField_;
    TextField* paidField_;
    QWidget* installmentBox_;
    ChoiceChips* monthsChips_;
    TextField* markupField_;
    TextField* lateFeeField_;
    QPushButton* firstDueButton_;
    TextField* customerIdField_;
    TextField* guarantorName_;
    TextField* guarantorPhone_;
    TextField* guarantorIdNo_;
    QWidget* walletBox_;
    QLabel* walletLabel_;
    ChoiceChips* walletChips_;
    QWidget* summary_;
    QLabel* tafqeet_;
    QLabel* errorLabel_;
    QPushButton* saveButton_;
};

// The first installment's default due date: today's day number in the next month, at local
// midnight; a day the next month lacks carries over into the month after it.
DateTime defaultFirstDue(const DateTime& now);

}  // namespace zv
