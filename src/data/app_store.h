#pragma once

// AppStore: the one store of all the shop's data and the only place where it changes. Screens read
// its lists and settings, change them only through its operations, and watch `changed()` (or
// `changedWith()`, which says what changed).
//
// Every operation that changes data ends with the commit: listeners are told, then the whole
// document is written under "zarvela_db_v1" without waiting for the write.
// An operation that calls others runs them in one StoreTransaction, so that one user action is
// one commit, or nothing at all when any step refuses.
//
// What the other layers get is read only: the lists are views whose records are const, the
// settings a const reference, and every record an operation or a query hands out is const. The
// engine behind it (data/store_engine.h) is a private base, so its lists, its settings and its
// helpers (leading `_`) are out of reach outside the data layer; there, StoreInside
// (data/store_inside.h) opens them. The operations are described where the engine declares them.

#include <QObject>
#include <compare>
#include <cstddef>
#include <iterator>

#include "data/store_engine.h"

namespace zv {

// The records of one of the store's lists, read in place: a copy of an entry is a pointer to a
// const record that keeps it alive after the list has dropped it.
template <class T>
class ListView {
  public:
    using value_type = std::shared_ptr<const T>;
    using size_type = std::size_t;

    class iterator {
      public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<const T>;
        using difference_type = std::ptrdiff_t;
        using reference = std::shared_ptr<const T>;
        using pointer = void;

        iterator() = default;
        explicit iterator(typename RecordList<T>::const_iterator at) : at_(at) {}
        reference operator*() const { return *at_; }
        reference operator[](difference_type n) const { return at_[n]; }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) { return iterator(at_++); }
        iterator& operator--() {
            --at_;
            return *this;
        }
        iterator operator--(int) { return iterator(at_--); }
        iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const iterator&, const iterator&) = default;
        friend auto operator<=>(const iterator&, const iterator&) = default;

      private:
        typename RecordList<T>::const_iterator at_{};
    };
    using const_iterator = iterator;

    explicit ListView(const RecordList<T>& list) : list_(list) {}
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    iterator begin() const { return iterator(list_.begin()); }
    iterator end() const { return iterator(list_.end()); }
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    value_type operator[](std::size_t i) const { return list_[i]; }
    value_type front() const { return list_.front(); }
    value_type back() const { return list_.back(); }

  private:
    const RecordList<T>& list_;
};

// The signed-in cashier as the other layers see it: always the current one, never editable.
template <class T>
class RecordView {
  public:
    explicit RecordView(const std::shared_ptr<T>& record) : record_(record) {}
    RecordView(const RecordView&) = delete;
    RecordView& operator=(const RecordView&) = delete;

    operator std::shared_ptr<const T>() const { return record_; }
    const T* get() const { return record_.get(); }
    const T* operator->() const { return record_.get(); }
    const T& operator*() const { return *record_; }
    explicit operator bool() const { return bool(record_); }
    friend bool operator==(const RecordView& a, const std::shared_ptr<const T>& b) { return a.record_ == b; }
    friend bool operator==(const RecordView& a, std::nullptr_t) { return !a.record_; }

  private:
    const std::shared_ptr<T>& record_;
};

// A list handed out by a query: its records const.
template <class T>
using ConstRecords = std::vector<std::shared_ptr<const T>>;

class AppStore : public QObject, private StoreEngine {
    Q_OBJECT
  public:
    using StoreEngine::kBadDocumentPrefix;
    using StoreEngine::kBeforeRestoreKey;
    using StoreEngine::kDocumentKey;
    using StoreEngine::kMainStore;
    using StoreEngine::kMarkupProductId;

    // Empty lists, the settings of a new AppSettings, nobody signed in. `load` runs right after.
    AppStore(Preferences& prefs, const Clock& clock, StoreOptions options = {}, QObject* parent = nullptr);
    ~AppStore() override;

    // ---- What the shop's document holds, read only (in the order of the document)
    const ListView<Company> companies{StoreData::companies};
    const ListView<Section> sections{StoreData::sections};
    const ListView<ProductCategory> categories{StoreData::categories};
    const ListView<Product> products{StoreData::products};
    const ListView<Party> customers{StoreData::customers};
    const ListView<Party> suppliers{StoreData::suppliers};
    const ListView<Invoice> invoices{StoreData::invoices};
    const ListView<CashMove> cash{StoreData::cash};
    const ListView<OnlineOrder> orders{StoreData::orders};
    const ListView<Cashier> cashiers{StoreData::cashiers};
    const ListView<Device> devices{StoreData::devices};
    const ListView<UsedBuy> usedBuys{StoreData::usedBuys};
    const ListView<RepairTicket> repairs{StoreData::repairs};
    const ListView<InstallmentPlan> plans{StoreData::plans};
    const ListView<Wallet> wallets{StoreData::wallets};
    const ListView<WalletTx> walletTxs{StoreData::walletTxs};
    const AppSettings& settings = StoreData::settings;
    const RecordView<Cashier> currentCashier{StoreEngine::currentCashier};

    // ---- Derived values, ids
    using StoreEngine::currentStore;
    using StoreEngine::isAdmin;
    using StoreEngine::newId;
    using StoreEngine::storeIds;

    // ---- Stores, cashiers and sign-in
    using StoreEngine::addCashier;
    using StoreEngine::finishSetup;
    using StoreEngine::login;
    using StoreEngine::logout;
    using StoreEngine::removeCashier;
    using StoreEngine::setTheme;
    using StoreEngine::storeName;
    std::shared_ptr<const Cashier> cashierById(const QString& id) const {
        return StoreEngine::cashierById(id);
    }
    // The demo start option: signs the cashier in without a PIN, as a login does; and shows a
    // palette without a commit of its own (it is saved with whatever commits next).
    void demoSignIn(const std::shared_ptr<const Cashier>& cashier) { _signIn(_own(cashier)); }
    void demoTheme(qint64 index) { StoreData::settings.themeIndex = index; }

    // ---- Document and save
    using StoreEngine::clock;
    using StoreEngine::lastSave;
    using StoreEngine::lastSaveOk;
    using StoreEngine::load;
    using StoreEngine::saveAgain;
    using StoreEngine::saveHealth;

    // ---- Party accounts
    using StoreEngine::computedBalance;
    using StoreEngine::customersCredit;
    using StoreEngine::customersDebt;
    using StoreEngine::fixBalance;
    using StoreEngine::isBalanceMatched;
    using StoreEngine::ledger;
    using StoreEngine::setOpening;
    using StoreEngine::suppliersAdvance;
    using StoreEngine::suppliersDebt;
    std::shared_ptr<const Party> partyById(const std::optional<QString>& id) const {
        return StoreEngine::partyById(id);
    }
    std::shared_ptr<const CashMove> settle(const Party& party, double amount,
                                           std::optional<DateTime> date = std::nullopt,
                                           std::optional<QString> note = std::nullopt) {
        return StoreEngine::settle(party, amount, date, note);
    }
    std::shared_ptr<const Party> saveParty(const std::shared_ptr<const Party>& party, const Party& values,
                                           double opening) {
        return StoreEngine::saveParty(party, values, opening);
    }

    // ---- Orders
    using StoreEngine::newOrdersCount;
    using StoreEngine::setOrderStatus;
    using StoreEngine::upsertExternalOrders;
    std::shared_ptr<const OnlineOrder> placeOrder(const QString& customerName, const QString& phone,
                                                  const QString& address, const QString& note,
                                                  std::vector<Line> lines) {
        return StoreEngine::placeOrder(customerName, phone, address, note, std::move(lines));
    }
    std::shared_ptr<const OnlineOrder> externalOrder(const QString& source, const QString& externalId) const {
        return StoreEngine::externalOrder(source, externalId);
    }
    std::shared_ptr<const OnlineOrder> upsertExternalOrder(const OnlineOrder& incoming, bool stockTracked) {
        return StoreEngine::upsertExternalOrder(incoming, stockTracked);
    }

    // ---- Serial numbers and devices
    using StoreEngine::checkSerials;
    std::shared_ptr<const Device> deviceBySerial(const QString& serial) const {
        return StoreEngine::deviceBySerial(serial);
    }
    ConstRecords<Device> devicesOf(const QString& productId, const QString& storeId) const {
        return _constRecords(StoreEngine::devicesOf(productId, storeId));
    }

    // ---- Sales and purchases
    using StoreEngine::lastPrice;
    std::shared_ptr<const Invoice> saveSale(std::vector<Line>& lines, double paid,
                                            const SaleOptions& options = {}) {
        return StoreEngine::saveSale(lines, paid, options);
    }
    std::shared_ptr<const Invoice> savePurchase(std::vector<Line>& lines,
                                                const std::shared_ptr<const Party>& supplier, double paid,
                                                const PurchaseOptions& options = {}) {
        return StoreEngine::savePurchase(lines, supplier, paid, options);
    }

    // ---- Catalog and stock
    using StoreEngine::adjustPrices;
    using StoreEngine::categoryName;
    using StoreEngine::companyName;
    using StoreEngine::deleteProduct;
    using StoreEngine::movementsOf;
    using StoreEngine::stockValue;
    using StoreEngine::storeValue;
    std::shared_ptr<const Company> addCompany(const QString& name) { return StoreEngine::addCompany(name); }
    std::shared_ptr<const Section> addSection(const QString& companyId, const QString& name) {
        return StoreEngine::addSection(companyId, name);
    }
    std::shared_ptr<const ProductCategory> addCategory(const QString& sectionId, const QString& name) {
        return StoreEngine::addCategory(sectionId, name);
    }
    std::shared_ptr<const Product> saveProduct(const std::shared_ptr<const Product>& product,
                                               const Product& values) {
        return StoreEngine::saveProduct(product, values);
    }
    std::shared_ptr<const Product> productById(const QString& id) const {
        return StoreEngine::productById(id);
    }
    std::shared_ptr<const Company> companyById(const QString& id) const {
        return StoreEngine::companyById(id);
    }
    std::shared_ptr<const Section> sectionById(const QString& id) const {
        return StoreEngine::sectionById(id);
    }
    std::shared_ptr<const ProductCategory> categoryById(const QString& id) const {
        return StoreEngine::categoryById(id);
    }
    ConstRecords<Section> sectionsOf(const QString& companyId) const {
        return _constRecords(StoreEngine::sectionsOf(companyId));
    }
    ConstRecords<ProductCategory> categoriesOfSection(const QString& sectionId) const {
        return _constRecords(StoreEngine::categoriesOfSection(sectionId));
    }
    ConstRecords<ProductCategory> categoriesOfCompany(const QString& companyId) const {
        return _constRecords(StoreEngine::categoriesOfCompany(companyId));
    }
    ConstRecords<Product> productsOfCompany(const QString& companyId) const {
        return _constRecords(StoreEngine::productsOfCompany(companyId));
    }
    std::shared_ptr<const Section> sectionOfCategory(const QString& categoryId) const {
        return StoreEngine::sectionOfCategory(categoryId);
    }
    std::shared_ptr<const Company> companyOfCategory(const QString& categoryId) const {
        return StoreEngine::companyOfCategory(categoryId);
    }
    std::shared_ptr<const Company> companyOf(const Product& product) const {
        return StoreEngine::companyOf(product);
    }
    ConstRecords<Product> lowStock() const { return _constRecords(StoreEngine::lowStock()); }

    // ---- Cash box and sales figures
    using StoreEngine::addCash;
    using StoreEngine::cashBalance;
    using StoreEngine::CashFlow;
    using StoreEngine::cashFlow;
    using StoreEngine::cashIn;
    using StoreEngine::cashOut;
    using StoreEngine::cogsTotal;
    using StoreEngine::dailySales;
    using StoreEngine::expensesFrom;
    using StoreEngine::salesByCategory;
    using StoreEngine::salesSums;
    using StoreEngine::salesTotal;
    using StoreEngine::todayStart;
    static DateTime dayStart(const QDate& day) { return _dayStart(day); }  // the date's local midnight
    using StoreEngine::topProducts;
    ConstRecords<Invoice> invoicesOf(const QString& type, const std::optional<DateTime>& start = std::nullopt,
                                     const std::optional<DateTime>& to = std::nullopt) const {
        return _constRecords(StoreEngine::invoicesOf(type, start, to));
    }

    // ---- Installment plans
    using StoreEngine::collectLateFee;
    using StoreEngine::dueInstallments;
    using StoreEngine::payInstallments;
    std::pair<std::shared_ptr<const Invoice>, std::shared_ptr<const InstallmentPlan>> saveInstallmentSale(
        const std::shared_ptr<const Party>& customer, const DateTime& firstDue, const Guarantor& guarantor,
        const std::vector<Line>& lines, int months, double downPayment, double lateFee, double markupPercent,
        const InstallmentSaleOptions& opt = {}) {
        return StoreEngine::saveInstallmentSale(customer, firstDue, guarantor, lines, months, downPayment,
                                                lateFee, markupPercent, opt);
    }

    // ---- Used-phone buys
    std::shared_ptr<const UsedBuy> saveUsedPurchase(const UsedPurchase& in) {
        return StoreEngine::saveUsedPurchase(in);
    }

    // ---- Repair tickets
    using StoreEngine::addRepairPart;
    using StoreEngine::cancelRepair;
    using StoreEngine::deliverRepair;
    using StoreEngine::removeRepairPart;
    using StoreEngine::setRepairStatus;
    using StoreEngine::updateRepair;
    std::shared_ptr<const RepairTicket> openRepair(const QString& customerName, const QString& deviceName,
                                                   const QString& issue, const QString& phone,
                                                   double estimate, const RepairIntake& opt = {}) {
        return StoreEngine::openRepair(customerName, deviceName, issue, phone, estimate, opt);
    }
    std::shared_ptr<const RepairTicket> warrantyFor(const QString& imei) const {
        return StoreEngine::warrantyFor(imei);
    }

    // ---- Wallets
    using StoreEngine::moveSalePaymentToWallet;
    using StoreEngine::reconcileWallet;
    using StoreEngine::walletBalance;
    using StoreEngine::walletOutgoing;
    using StoreEngine::walletsOverview;
    using StoreEngine::walletsProfit;
    using StoreEngine::walletsTotal;
    using StoreEngine::walletUsedMonth;
    using StoreEngine::walletUsedToday;
    std::shared_ptr<const WalletTx> walletTx(const QString& kind, const QString& note, const Wallet& wallet,
                                             double amount, const WalletTxOptions& opt = {}) {
        return StoreEngine::walletTx(kind, note, wallet, amount, opt);
    }
    std::shared_ptr<const Wallet> saveWallet(const std::shared_ptr<const Wallet>& wallet,
                                             const Wallet& values, double opening) {
        return StoreEngine::saveWallet(wallet, values, opening);
    }
    ConstRecords<Wallet> activeWallets() const { return _constRecords(StoreEngine::activeWallets()); }
    ConstRecords<WalletTx> txsOf(const Wallet& wallet) const {
        return _constRecords(StoreEngine::txsOf(wallet));
    }
    std::shared_ptr<const Wallet> walletById(const QString& id) const { return StoreEngine::walletById(id); }

    // ---- Shop settings
    using StoreEngine::saveShopDetails;
    using StoreEngine::setStoreOpen;
    using StoreEngine::setSwitch;

    // ---- Change signal
    using StoreEngine::lastChange;

    // ---- The checkout
    std::shared_ptr<const Invoice> checkout(Cart& cart, const CheckoutRequest& request) {
        return StoreEngine::checkout(cart, request);
    }

    // ---- Backup and restore
    using StoreEngine::backupWritten;
    using StoreEngine::exportBackup;
    using StoreEngine::importBackup;

  signals:
    void changed();
    void changedWith(const StoreChange& change);
    void saveHealthChanged();

  private:
    friend struct StoreInside;
    void _told(const StoreChange& change) override;
    template <class T>
    static ConstRecords<T> _constRecords(RecordList<T>&& list) {
        return ConstRecords<T>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    }
};

}  // namespace zv
