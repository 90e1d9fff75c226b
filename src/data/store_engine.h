#pragma once

// StoreEngine: the inside of AppStore (data/app_store.h), the one place where the shop's data
// changes. Its lists, its settings and its helpers (the members with a leading `_`) are open to the
// data layer's own code only: AppStore holds the engine as a private base, so every other layer
// reads through AppStore's const views and changes data only through the operations it lists.
//
// Every operation that changes data ends with the commit: listeners are told, then the whole
// document is written under "zarvela_db_v1" without waiting for the write.
// An operation that calls others runs them in one StoreTransaction, so that one user action is
// one commit, or nothing at all when any step refuses.
//
// The operation families live in files of their own (store_<family>.cpp); each declares its
// members in its section below.

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <bitset>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/changes.h"
#include "data/digest_products.h"
#include "data/document_saver.h"
#include "data/invoice_numbers.h"
#include "data/ledger_entry.h"
#include "data/list_sum.h"
#include "data/party_index.h"
#include "data/pin_hash.h"
#include "data/product_index.h"
#include "data/sales_digest.h"
#include "data/store_change.h"
#include "data/store_data.h"
#include "data/store_errors.h"
#include "data/store_transaction.h"
#include "platform/clock.h"
#include "platform/preferences.h"

namespace zv {

// Settings of the system (not of the shop), handed to the store when it is built.
struct StoreOptions {
    // The PIN that a fresh shop's first manager gets until first-run setup replaces that manager.
    QString defaultAdminPin = QStringLiteral("7391");
    // Cost of the PIN hash. Tests pass a small count; the default is the one to ship.
    int pinIterations = PinHasher::kDefaultIterations;
    // Tests: every save also checks that no changed record was taken for unchanged.
    bool verifySaves = false;
};

// ---- Sales and purchases: the named arguments of the two operations (store_sales.cpp).
struct SaleOptions {
    std::optional<QString> cashierName;     // else the signed-in cashier's name, else "النظام"
    std::shared_ptr<const Party> customer;  // none: a walk-in cash customer
    std::optional<DateTime> date;           // else now
    double discount = 0;
    QString source = QStringLiteral("pos");
    std::optional<QString> storeId;  // else the current store
    std::shared_ptr<const UsedBuy> tradeIn;
};
struct PurchaseOptions {
    std::optional<QString> cashierName;
    std::optional<DateTime> date;
};

// ---- Orders: one platform order of a page to merge, and what merging the page did (store_orders.cpp).
struct ExternalOrder {
    OnlineOrder order;
    bool stockTracked = true;
};
struct ExternalImport {
    std::vector<std::shared_ptr<const OnlineOrder>> merged;  // the page's first orders, in its order
    std::exception_ptr failure;                              // why the next one was not merged, if any
};

// ---- Catalog and stock: one line of one invoice that names a product (store_catalog.cpp).
// `line` points into the invoice's lines, which never change once the invoice is made.
struct Movement {
    std::shared_ptr<const Invoice> invoice;
    const Line* line = nullptr;
};

// ---- Backup and restore: an exported backup, not yet written.
struct BackupFile {
    QString text;  // the file's content
    QString at;    // its stamp; hand it to `backupWritten` once the file is written
};

// ---- Cash box and sales figures: one entry of the best sellers.
struct SoldItem {
    QString name;  // the lines' name, not their product
    double qty = 0;
    double value = 0;  // quantity times price; the invoice discount is not spread over the lines
};

// ---- Repair tickets: what an intake may be given besides name, device, issue, phone and estimate.
struct RepairIntake {
    QString accessories{};
    std::optional<QString> customerId{};
    std::optional<DateTime> date{};  // now
    double deposit = 0;
    QString imei{};
    QString passcode{};
    QString technician{};
    int warrantyDays = 30;
};

// ---- Wallets: what a transaction may be given besides its kind, note, wallet and amount.
struct WalletTxOptions {
    std::optional<DateTime> date{};       // now
    std::optional<double> fee{};          // the wallet's suggested fee
    std::optional<double> providerFee{};  // the wallet's provider charge
    QString phone{};
    bool ignoreLimits = false;
};

// ---- Wallets: the overview's figures, from one pass over the transactions.
struct WalletFigures {
    double balance = 0;
    double usedToday = 0;  // outgoing amounts on the current calendar day
    double usedMonth = 0;  // and in the current calendar month
};
struct WalletsOverview {
    QHash<QString, WalletFigures> byWallet;  // by wallet id; a wallet without moves has none
    double total = 0;                        // the balances of every wallet of the list, active or not
    double profitToday = 0;                  // fee profit of every transaction from today's midnight
    double profitMonth = 0;                  // and from the first of this month at midnight
};

// ---- Arguments of the used-phone buy and the installment sale

// One used phone bought from a walk-in seller or taken in trade against a sale.
struct UsedPurchase {
    std::optional<qint64> battery;                 // battery health in percent
    std::vector<std::pair<QString, bool>> checks;  // the inspection checklist, item to passed
    QString imei;                                  // as typed; kept in canonical form
    QString notes;
    bool payFromCash = true;  // false for a trade-in: the sale that takes the phone deducts its price
    double price = 0;
    std::shared_ptr<const Product> product;  // required
    QString sellerIdNo;
    QString sellerName;  // "عميل" when blank
    QString sellerPhone;
};

struct InstallmentSaleOptions {
    QString customerIdNo;
    std::optional<DateTime> date;  // default now
    double discount = 0;
    std::shared_ptr<const UsedBuy> tradeIn;
};

class AppStore;
class Cart;

// ---- The checkout: one sale at the counter with its trade-in and wallet payment (store_checkout.cpp).
enum class CheckoutMode { cash, credit, installments };
struct CheckoutRequest {
    CheckoutMode mode = CheckoutMode::cash;
    std::shared_ptr<const Party> customer;  // none: the walk-in cash customer
    double discount = 0;
    double paid = 0;                       // as typed; a cash sale is paid what is left after the trade-in
    std::optional<UsedPurchase> tradeIn;   // its price is deducted, never paid out of the box
    std::shared_ptr<const Wallet> wallet;  // the paid cash goes into it
    // Installments only.
    int months = 6;
    DateTime firstDue;
    double lateFee = 0;
    double markupPercent = 0;
    QString customerIdNo;
    Guarantor guarantor;

    bool cash() const { return mode == CheckoutMode::cash; }
    double tradeValue() const { return tradeIn ? tradeIn->price : 0; }
    // Its amounts for a cart are the cart's (Cart::amounts).
};
// Why the checkout cannot go ahead, or none: the form's rules, in the order the counter reports them.
// Puts the serials of the cart's lines into their normal form.
std::optional<QString> checkoutRefusal(const AppStore& store, Cart& cart, const CheckoutRequest& r);

// An installment due and the plan it belongs to.
using DueInstallment = std::pair<std::shared_ptr<const InstallmentPlan>, const Installment*>;

class StoreEngine : public StoreData {
  public:
    static constexpr char kDocumentKey[] = "zarvela_db_v1";
    static constexpr char kBadDocumentPrefix[] = "zarvela_db_bad_";  // + epoch milliseconds
    static constexpr char kMainStore[] = "main";

    // Empty lists, the settings of a new AppSettings, nobody signed in. `load` runs right after.
    // `owner` is the AppStore that holds the engine: the context of its timers.
    StoreEngine(QObject& owner, Preferences& prefs, const Clock& clock, StoreOptions options = {});
    virtual ~StoreEngine();  // hands the last commit's document to the preferences
    StoreEngine(const StoreEngine&) = delete;
    StoreEngine& operator=(const StoreEngine&) = delete;

    // The lists (companies ... walletTxs) and `settings` are the members of StoreData.

    // A record of the store's own, to be changed by one of its operations: the records handed out
    // are const, and every record in the lists was made as a value that is not.
    template <class T>
    static T& _own(const T& record) {
        return const_cast<T&>(record);
    }
    template <class T>
    static std::shared_ptr<T> _own(const std::shared_ptr<const T>& record) {
        return std::const_pointer_cast<T>(record);
    }

    // ---- Runtime state (never stored)
    std::shared_ptr<Cashier> currentCashier;  // the signed-in cashier
    qint64 idCounter = 0;                     // sequence part of newId, 0 at every start
    bool seeding = false;                     // set only while the demo data is built: commits do nothing

    // ---- Derived values
    bool isAdmin() const { return currentCashier && currentCashier->admin; }
    // "main" for a manager or nobody, else the signed-in cashier's id.
    QString currentStore() const;
    // "main", then the ids of the cashiers who are not managers, in list order.
    QStringList storeIds() const;

    // ---- Ids and numbers
    // Epoch microseconds of the clock, "-", and idCounter (then counted up).
    QString newId();
    // The next invoice number of a type ("sale", returns included, or "purchase"), from 1.
    qint64 _nextNumber(const QString& type) const;
    // Every other series: the highest number of the list, at least `start`, plus 1.
    // Orders (local and online together) and repair tickets start at 1000 (first 1001);
    // installment plans and used-phone buys at 0 (first 1).
    template <class List>
    static qint64 _nextInSeries(const List& list, qint64 start);
    // The number after `top`; a series already at the largest number has none, and the operation
    // is refused (SerialError) before it changes anything.
    static qint64 _numberAfter(qint64 top);
    qint64 _nextOrderNumber() const { return _nextInSeries(orders, 1000); }
    qint64 _nextRepairNumber() const { return _nextInSeries(repairs, 1000); }
    qint64 _nextPlanNumber() const { return _nextInSeries(plans, 0); }
    qint64 _nextUsedBuyNumber() const { return _nextInSeries(usedBuys, 0); }

    // ---- Stores, cashiers and sign-in
    // "المخزن الرئيسي" for "main", else "مخزن كاشير " and that cashier's name (nothing when unknown).
    QString storeName(const QString& storeId) const;
    std::shared_ptr<Cashier> cashierById(const QString& id) const;
    // Trims the typed PIN only; on a match signs the cashier in and tells listeners. Saves nothing.
    bool login(const std::shared_ptr<const Cashier>& cashier, const QString& pin);
    void logout();  // tells listeners; saves nothing
    // Signs in without a PIN, exactly as a successful login does (the demo start option).
    void _signIn(const std::shared_ptr<Cashier>& cashier);
    void addCashier(const QString& name, const QString& pin, bool admin);
    // Removes the cashier from the list. A cashier's store closes with it: its quantities join the
    // main store's, and its devices that are not sold move there with a "transfer" event (their
    // status kept), as do the parts of open repair tickets taken from it. Refuses nothing.
    void removeCashier(const std::shared_ptr<const Cashier>& cashier);
    // No commit; the cashier still listed. Keeps and names what it moves in `txn`.
    void _closeStore(const QString& storeId, StoreTransaction& txn);
    // The setup screen passes trimmed inputs. "phones" turns the four modules on, any other type off;
    // the cashier list becomes the one new manager "c-admin", who is signed in.
    void finishSetup(const QString& managerName, const QString& phone, const QString& pin,
                     const QString& shopName, const QString& shopType);
    void setTheme(qint64 index);  // stored as given; the theme clamps it
    // A fresh shop that is not set up: new settings (keeping the theme), the first manager with the
    // default PIN, the general company, section and category. The other lists stay as they are.
    void _fresh();
    const PinHasher& pins() const { return pins_; }

    // ---- Document, commit and save
    // Reads the stored document. Any failure keeps the text under "zarvela_db_bad_<ms>" and starts
    // from a completely fresh store (or, with `demo`, the demo data); that store is saved at once.
    QCoro::Task<void> load(bool demo = false);
    void commit() { _commit(); }
    void _commit();  // unless seeding: tell listeners, then start a save without waiting for it
    // The same for a caller that knows what it changed: saving then looks only at those records
    // and at the ends of the lists (records put first or last need no name), so its cost follows
    // the change rather than the store's size. A change left unnamed is still saved, by the idle
    // sweep, within moments.
    void commit(const Changes& changes) { _commit(changes); }
    void _commit(const Changes& changes);
    // Runs the idle sweep to its end now (quitting, tests).
    void _sweepNow() { saver_->finishSweep(); }
    // Writes the whole document as it stands now; true once stored.
    QCoro::Task<bool> _save();
    QFuture<bool> lastSave() const { return saver_->lastSave(); }
    bool lastSaveOk() const { return saver_->lastSaveOk(); }
    // Whether the document is being stored, and why not; saveHealthChanged() tells of every change.
    // It turns ok again at the next save that is stored.
    const SaveHealth& saveHealth() const { return saver_->health(); }
    // Writes the whole document again without waiting (after saving failed); nothing has changed,
    // so listeners are not told.
    void saveAgain();
    const DocumentSaver& saver() const { return *saver_; }
    DocumentSaver& _saver() { return *saver_; }
    Json _toJson() const { return writeDocument(*this); }
    // Replaces the whole content by the document's, or throws ReadError and changes nothing.
    void _fromJson(const Json& doc);
    // Brings freshly read data to the state of a loaded store (every party's settlements allocated)
    // while the store keeps its own data; throws when that fails, and then neither has changed.
    void _prepareData(StoreData& next);
    // Loading: the journal beside `document` (none: not kept), tied to it and its entries read, on
    // any thread while the document itself is read.
    struct JournalRead {
        JournalTie tie;
        qsizetype size = 0;
        QByteArray text;      // the journal read: as stored, or merged with a next one
        bool merged = false;  // a next journal was merged in, which is still to be stored so
        StreamDigest digest;  // of its whole entries
        JournalContents found;
        std::optional<ReadEntries> entries;
    };
    static JournalRead _readJournal(const QByteArray& document, const std::optional<QByteArray>& journal,
                                    const std::optional<QByteArray>& next, const PinHasher& pins);
    // Then the entries that follow the document applied to `next`, its data.
    struct JournalReplay {
        bool fits = false;  // the whole journal belongs to the document and was applied
        // Of another document, or entries that stop at one not fitting the data with whole ones
        // behind it: kept aside as it is, before a fresh journal starts.
        bool keepAside = false;
        JournalTie tie;
        std::uint64_t entries = 0;
        qint64 bytes = 0;
        StreamDigest digest;
        bool merged = false;
    };
    JournalReplay _replayJournal(StoreData& next, JournalRead& read);
    // Takes over data made ready by `_prepareData`.
    void _adoptData(StoreData&& next) {
        static_cast<StoreData&>(*this) = std::move(next);
        productIds_.forget();
    }
    quint64 commits_ = 0;       // commits of this run, to tell whether any came in between
    quint64 plainCommits_ = 0;  // of them, those that named nothing, so that saving looked at every record
    // The records of one kind named by the commits after `generation` (a value of commits_), for
    // figures kept from one commit to the next: they look again at those records alone. No value
    // when one of those commits named nothing, or is too far back to tell: then any may have changed.
    template <class T>
    std::optional<std::vector<const T*>> _namedSince(quint64 generation) const;

    Preferences& preferences() const { return prefs_; }
    const Clock& clock() const { return clock_; }

    // ---- Party accounts (store_parties.cpp)
    // A customer's account is its "sale" invoices and "receipt" moves; a supplier's its "purchase"
    // invoices and "payment" moves.
    static QString _invoiceType(const Party& party);  // "purchase" for a supplier, else "sale"
    static QString _settleKind(const Party& party);   // "payment" for a supplier, else "receipt"
    // None for none; else the first customer with the id, else the first supplier.
    std::shared_ptr<Party> partyById(const std::optional<QString>& id) const;
    // A party not yet in its list (by identity) goes to the front; then allocation and commit.
    void upsertParty(const std::shared_ptr<Party>& party);
    // The balance moves by the change of the opening; allocation; commit.
    void setOpening(const Party& party, double opening);
    // A receipt from a customer (+amount) or a payment to a supplier (-amount); lowers the balance,
    // allocates and commits. The note defaults to "سند قبض من " / "سداد للمورد " and the name.
    std::shared_ptr<CashMove> settle(const Party& party, double amount,
                                     std::optional<DateTime> date = std::nullopt,
                                     std::optional<QString> note = std::nullopt);
    // The same, for an operation that changed `changes` before: they are committed together.
    std::shared_ptr<CashMove> _settle(Party& party, double amount, std::optional<DateTime> date,
                                      std::optional<QString> note, Changes& changes);
    // Refills the party's Invoice.settled and CashMove.allocations, first in first out. No commit.
    // The records whose values it changed go into `changes`.
    void _allocate(const Party& party, Changes* changes = nullptr);
    // `_allocate` of every customer, then every supplier, in one pass over invoices and cash.
    void _allocateAll();
    // The party's invoices and settlements of its account, oldest first (equal dates in the order
    // they were made in), from the index by party.
    std::vector<Invoice*> _accountInvoices(const Party& party) const;
    std::vector<CashMove*> _accountSettlements(const Party& party) const;
    // Starts bringing the index by party up to the lists, in slices of a few ms between the event loop's
    // other events (nothing when they are under way); a load starts them this long after it ends.
    void _indexParties() const;
    static constexpr int kIndexPartiesAfterMs = 300;
    // Takes at most `most` more records of each list into the index by party, after the changes since
    // the last step; true when it knows both lists whole.
    bool _indexPartiesStep(std::size_t most) const;
    // The statement, newest first, the opening line (when there is one) last.
    std::vector<LedgerEntry> ledger(const Party& party) const;
    // Opening + (total - paid) of its invoices - the sizes of its settlements.
    double computedBalance(const Party& party) const;
    bool isBalanceMatched(const Party& party) const;  // differs from the computed by less than 0.01
    void fixBalance(const Party& party);              // balance := computed; allocation; commit
    double customersDebt() const;                     // sum of the customers' balances above 0
    double suppliersDebt() const;                     // sum of the suppliers' balances above 0
    double customersCredit() const;                   // minus the sum of the customers' balances below 0
    double suppliersAdvance() const;                  // minus the sum of the suppliers' balances below 0

    // ---- Demo data (demo_data.cpp)
    // Replaces the whole content by the demonstration phone shop, built through the store's own
    // operations with a generator seeded with 7 and dates laid out from today. Only `load` calls it,
    // when the demo start option asks for it; nothing is committed (`load` saves next).
    void _seed();
    // The nearest quarter pound, halves away from zero.
    static double _round(double v);
    // Moves stock of a product from the main store to the counter cashier's store "c-1": for a
    // serialised product that many of its available main-store devices (rounded), else the quantity.
    // An unknown product or a quantity not above 0 changes nothing.
    void transfer(const QString& productId, double qty);
    // Moves each available device that is not yet there to "c-1", with its stock and a "transfer"
    // event; commits once.
    void transferDevices(const RecordList<Device>& list);

    // ---- Orders (store_orders.cpp)
    // A local order, status "new", number in the order series from 1001. Moves no stock.
    std::shared_ptr<OnlineOrder> placeOrder(const QString& customerName, const QString& phone,
                                            const QString& address, const QString& note,
                                            std::vector<Line> lines);
    // Sets the status and commits. "delivered" first records the sale from the main store (source
    // "online", paid in full) and returns a message instead when a product is missing, short in the
    // main store, or refused by the serial check; an order already invoiced, delivered or cancelled
    // is not delivered again (nothing changes).
    std::optional<Refusal> setOrderStatus(const std::shared_ptr<const OnlineOrder>& order,
                                          const QString& status);
    int newOrdersCount() const;  // status "new", every source
    std::shared_ptr<OnlineOrder> externalOrder(const QString& source, const QString& externalId) const;
    // Merges a platform order: stores it (new or found by source and external id), gives back the
    // main-store stock of its old lines and takes that of its new ones while it is tracked and open,
    // makes its sale or return invoice and cash move, and commits. Throws std::invalid_argument when
    // the incoming order has no external id.
    std::shared_ptr<OnlineOrder> upsertExternalOrder(const OnlineOrder& incoming, bool stockTracked);
    // A page of platform orders merged in turn as upsertExternalOrder does, in one commit. An order
    // that throws changes nothing itself and ends the page: those before it stay merged and are
    // committed, and its exception comes back in the result.
    ExternalImport upsertExternalOrders(const std::vector<ExternalOrder>& page);
    // upsertExternalOrder without the commit; what it changed goes into `changes`.
    std::shared_ptr<OnlineOrder> _mergeExternalOrder(const OnlineOrder& incoming, bool stockTracked,
                                                     Changes& changes);
    void _externalInvoices(OnlineOrder& order);  // no commit

    // ---- Serial numbers and devices (store_devices.cpp)
    // The first device whose imei is the typed serial in canonical form, or none.
    std::shared_ptr<Device> deviceBySerial(const QString& serial) const;
    // The available devices of a product in a store, newest first.
    RecordList<Device> devicesOf(const QString& productId, const QString& storeId) const;
    // The first broken serial rule of the lines of a sale (`forSale`) or a purchase, or none. The
    // serials of every checked line up to the failing one are rewritten in canonical form. A sale
    // passes only for devices in `storeId`.
    std::optional<QString> checkSerials(std::vector<Line>& lines, bool forSale,
                                        const std::optional<QString>& storeId = std::nullopt) const;
    // A serialised product whose every unit in stock has a device costs the mean of its devices
    // in stock (any status but sold). Its units are covered when, in the main store and in every
    // other store it keeps a quantity for, that quantity (below zero counts as none) is no more
    // than its devices in stock lying there. Other products, and serialised ones whose devices do
    // not cover the stock (older data), keep the cost they have. Run by every operation that adds
    // or removes such a unit, after its devices and stock have moved; names each product it looks
    // at in `changes`.
    void _costFromDevices(const std::vector<std::shared_ptr<Product>>& touched, Changes& changes);

    // ---- Sales and purchases (store_sales.cpp)
    // Records a sale. `paid` is the cash handed over plus the trade-in's value. Throws SerialError
    // and changes nothing when the serials fail their check; the caller's lines then carry their
    // serials in canonical form, and after a sale the serialised lines carry their devices' cost.
    std::shared_ptr<Invoice> saveSale(std::vector<Line>& lines, double paid, const SaleOptions& options = {});
    // Records a purchase into the main store, with weighted average costs. Throws SerialError and
    // changes nothing when the serials fail their check.
    std::shared_ptr<Invoice> savePurchase(std::vector<Line>& lines,
                                          const std::shared_ptr<const Party>& supplier, double paid,
                                          const PurchaseOptions& options = {});
    // The price of the product in the customer's latest sale that holds it.
    std::optional<double> lastPrice(const QString& customerId, const QString& productId) const;
    // An amount in the store's notes: no decimals when whole, else two (1500, 1499.50).
    static QString _g(double amount);
    // saveSale without the commit, for operations that commit once at their end.
    // What it changed goes into `changes` (records it puts first need no name).
    std::shared_ptr<Invoice> _recordSale(std::vector<Line>& lines, double paid, const SaleOptions& options,
                                         Changes* changes = nullptr);
    QString _whoName(const std::optional<QString>& cashierName) const;
    // Per line, the devices its serials name (none for a line that is not of a serialised product).
    using LineDevices = std::vector<std::shared_ptr<Device>>;
    // One entry per serial of each line it looks at (none where no device has that serial).
    std::vector<LineDevices> _lineDevices(const std::vector<Line>& lines, bool everyLine) const;

    // ---- Catalog and stock (store_catalog.cpp)
    std::shared_ptr<Company> addCompany(const QString& name);  // colour from the company palette
    std::shared_ptr<Section> addSection(const QString& companyId, const QString& name);
    // Colour of the company above the section, else 0xFFF7931E.
    std::shared_ptr<ProductCategory> addCategory(const QString& sectionId, const QString& name);
    // A product not yet in the list (by identity) goes first; an edited one stays in place. Commits.
    void upsertProduct(const std::shared_ptr<Product>& product);
    // A form's save: the values it made from a copy go into the product (none: a new product made of
    // them, put first), in one commit. Gives the product.
    std::shared_ptr<Product> saveProduct(const std::shared_ptr<const Product>& product,
                                         const Product& values);
    void deleteProduct(const std::shared_ptr<const Product>& product);
    // The three sale prices of the company's products (all products without a company) times
    // 1 + percentage / 100, rounded to a multiple of 0.25. Commits once.
    void adjustPrices(const std::optional<QString>& companyId, double percentage);
    std::shared_ptr<Product> productById(const QString& id) const;
    std::shared_ptr<Company> companyById(const QString& id) const;
    std::shared_ptr<Section> sectionById(const QString& id) const;
    std::shared_ptr<ProductCategory> categoryById(const QString& id) const;
    RecordList<Section> sectionsOf(const QString& companyId) const;
    RecordList<ProductCategory> categoriesOfSection(const QString& sectionId) const;
    RecordList<ProductCategory> categoriesOfCompany(const QString& companyId) const;
    RecordList<Product> productsOfCompany(const QString& companyId) const;
    std::shared_ptr<Section> sectionOfCategory(const QString& categoryId) const;
    std::shared_ptr<Company> companyOfCategory(const QString& categoryId) const;
    std::shared_ptr<Company> companyOf(const Product& product) const;
    QString categoryName(const QString& categoryId) const;  // "بدون تصنيف" when unknown
    QString companyName(const Product& product) const;      // "بدون شركة" when unknown
    // Main-store stock at or below the minimum, lowest stock first.
    RecordList<Product> lowStock() const;
    // Quantity in the store (below zero counts as 0) times cost, over all products.
    double storeValue(const QString& storeId) const;
    double stockValue() const;  // storeValue over storeIds, summed exactly
    // Every (invoice, line) naming the product: newest invoice first, lines in order.
    std::vector<Movement> movementsOf(const QString& productId) const;

    // ---- Cash box and sales figures (store_cash.cpp)
    // Periods: a record belongs when its date is not before the start and is before the end; an
    // absent bound does not limit. Sales figures are over the invoices of type "sale", returns included.
    DateTime todayStart() const;                  // the first instant of today's date
    static DateTime _dayStart(const QDate& day);  // the first instant of a date (local midnight)
    static bool _between(const DateTime& date, const std::optional<DateTime>& start,
                         const std::optional<DateTime>& end);
    RecordList<Invoice> invoicesOf(const QString& type, const std::optional<DateTime>& start = std::nullopt,
                                   const std::optional<DateTime>& to = std::nullopt) const;  // newest first
    double cashBalance() const;  // every move's amount, summed exactly
    double cashIn(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const;
    double cashOut(const std::optional<DateTime>& start,
                   const std::optional<DateTime>& end) const;  // positive
    struct CashFlow {
        double in = 0;
        double out = 0;  // positive
    };
    // Both of the above in one pass over the box.
    CashFlow cashFlow(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const;
    // A manual move dated now, with no party: an expense is kind "expense" with minus the amount.
    void addCash(const QString& kind, const QString& note, double amount);
    // Puts a cash move at the front of the box; the caller commits.
    std::shared_ptr<CashMove> _postCash(const DateTime& date, const QString& kind, const QString& note,
                                        double amount, const std::optional<QString>& partyId);
    double expensesFrom(const std::optional<DateTime>& start) const;  // positive for expenses paid out
    // Sales (returns included), their cost, the sale invoices' count and the purchases of the range.
    SalesSums salesSums(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const;
    double salesTotal(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const;
    double cogsTotal(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const;
    // The sales of each of the last `days` calendar days, oldest first, today last.
    std::vector<double> dailySales(int days) const;
    // At most five line names by sold value, largest first.
    std::vector<SoldItem> topProducts(const std::optional<DateTime>& start) const;
    // Sold value per category name, in the order the names were first met; "بدون تصنيف" for lines
    // whose product or category is gone.
    std::vector<std::pair<QString, double>> salesByCategory(const std::optional<DateTime>& start) const;

    // ---- Installment plans (store_installments.cpp)
    // The product id of the markup line that an installment sale adds to its invoice.
    static const QString kMarkupProductId;
    // An ordinary sale of the lines to the customer, with the down payment as the amount paid (cash
    // plus any trade-in) and a markup line, plus the contract spreading net − down payment + markup
    // over `months` installments from `firstDue`. Throws SerialError and changes nothing when months
    // are below 1, the down payment is below 0 or not below the net goods total, or the sale's serial
    // rules fail. A markup percent below 0 is taken as 0. The caller's lines are not changed.
    std::pair<std::shared_ptr<Invoice>, std::shared_ptr<InstallmentPlan>> saveInstallmentSale(
        const std::shared_ptr<const Party>& customer, const DateTime& firstDue, const Guarantor& guarantor,
        const std::vector<Line>& lines, int months, double downPayment, double lateFee, double markupPercent,
        const InstallmentSaleOptions& opt = {});
    // Fills the open installments in order (at most the plan's remaining) and settles what was
    // applied as one receipt of the customer. Nothing for an amount not above 0, a closed plan or a
    // customer who no longer exists.
    void payInstallments(const InstallmentPlan& plan, double amount,
                         std::optional<DateTime> date = std::nullopt);
    // A late fee received: cash in, the customer's balance untouched. Nothing for an amount not above 0.
    void collectLateFee(const InstallmentPlan& plan, double amount);
    // Unpaid installments of every plan due before the fourth calendar day from today (overdue ones of
    // any age included), earliest first.
    std::vector<DueInstallment> dueInstallments() const;

    // ---- Used-phone buys (store_used.cpp)
    // Records the buy, puts the phone in the main store as an available used device (a sold unit is
    // taken back with its history), averages the product's cost and, for a plain buy, pays the price
    // out of the cash box. Throws SerialError, changing nothing, for an empty IMEI, a product that is
    // not serialised, an IMEI registered and not sold, or a price not above 0 (in that order).
    std::shared_ptr<UsedBuy> saveUsedPurchase(const UsedPurchase& in);

    // ---- Repair tickets (store_repairs.cpp)
    // Never fails. A deposit is taken into the cash box; a registered available device goes into repair.
    std::shared_ptr<RepairTicket> openRepair(const QString& customerName, const QString& deviceName,
                                             const QString& issue, const QString& phone, double estimate,
                                             const RepairIntake& opt = {});
    // Between open statuses only; nothing for a closed ticket or the status it already has.
    void setRepairStatus(const RepairTicket& ticket, const QString& status, const QString& note = {});
    // Also on a closed ticket, without any cash move.
    void updateRepair(const RepairTicket& ticket, std::optional<double> labor,
                      std::optional<QString> technician);
    // One unit from the current store; the part remembers that store. None, or why nothing was done.
    std::optional<Refusal> addRepairPart(const RepairTicket& ticket, const Product& product,
                                         std::optional<double> price = std::nullopt);
    // The part goes back to the store it was taken from.
    void removeRepairPart(const RepairTicket& ticket, const RepairPart& part);
    void deliverRepair(const RepairTicket& ticket, std::optional<DateTime> date = std::nullopt);
    // Parts back to their stores, the whole deposit paid back.
    void cancelRepair(const RepairTicket& ticket, const QString& reason);
    // The newest ticket of that device still under warranty, or none.
    std::shared_ptr<RepairTicket> warrantyFor(const QString& imei) const;
    void _repairNote(RepairTicket& ticket, const DateTime& date, const QString& text);
    // A device the ticket holds in repair is available again (named in `changes`).
    void _releaseRepairDevice(const RepairTicket& ticket, Changes& changes);

    // ---- Wallets (store_wallets.cpp)
    // Records one transaction and its cash side, or throws WalletError and changes nothing.
    std::shared_ptr<WalletTx> walletTx(const QString& kind, const QString& note, const Wallet& wallet,
                                       double amount, const WalletTxOptions& opt = {});
    // An invoice's payment taken into a wallet: no checks; its cash leaves the box.
    void moveSalePaymentToWallet(const Invoice& invoice, const Wallet& wallet, double amount);
    // Records the difference as an adjustment when it is at least 0.01; may throw WalletError.
    void reconcileWallet(const Wallet& wallet, double counted);
    void saveWallet(const std::shared_ptr<Wallet>& wallet);  // adds a new one; commits in any case
    // The same with an opening balance above 0 as its first transaction, in one commit; a refused
    // transaction (WalletError) leaves a new wallet out too.
    void saveWallet(const std::shared_ptr<Wallet>& wallet, double opening);
    // A form's save: the values it made from a copy go into the wallet (none: a new wallet made of
    // them), with the opening as above, in one commit. Gives the wallet.
    std::shared_ptr<Wallet> saveWallet(const std::shared_ptr<const Wallet>& wallet, const Wallet& values,
                                       double opening);
    double walletBalance(const Wallet& wallet) const;
    double walletOutgoing(const Wallet& wallet, const std::optional<DateTime>& start,
                          const std::optional<DateTime>& end) const;
    // Outgoing amounts on the moment's calendar day, and in its calendar month.
    double walletUsedToday(const Wallet& wallet, const std::optional<DateTime>& moment = std::nullopt) const;
    double walletUsedMonth(const Wallet& wallet, const std::optional<DateTime>& moment = std::nullopt) const;
    RecordList<Wallet> activeWallets() const;
    double walletsTotal() const;  // every wallet, active or not
    double walletsProfit(const std::optional<DateTime>& start) const;
    // The figures above for every wallet at once, as of now.
    WalletsOverview walletsOverview() const;
    RecordList<WalletTx> txsOf(const Wallet& wallet) const;  // newest first
    std::shared_ptr<Wallet> walletById(const QString& id) const;

    // ---- Shop settings (store_settings.cpp)
    // Turns one of the switches of the settings and the online store on or off: the four modules,
    // cost shown, sales below cost, the online store open. Throws std::invalid_argument for any
    // other member. Commits only when the value changes.
    void setSwitch(bool AppSettings::*field, bool on);
    void setStoreOpen(bool open) { setSwitch(&AppSettings::storeOpen, open); }
    // The shop's details as typed, each trimmed; a blank name gives "زرفيلا".
    void saveShopDetails(const QString& name, const QString& phone, const QString& address,
                         const QString& footer);

    // ---- Change signal
    // What the latest commit (or sign-in, restore, load) changed; changedWith() tells the same
    // right after changed().
    const StoreChange& lastChange() const { return lastChange_; }

    // ---- The checkout (store_checkout.cpp)
    // The trade-in bought, the sale (or installment sale) recorded and its payment moved into the
    // wallet, committed once; or SerialError with the first refusal, and nothing has changed. The
    // cart's serials come out in canonical form, and after a sale its lines carry their devices' cost.
    std::shared_ptr<Invoice> checkout(Cart& cart, const CheckoutRequest& request);
    // The form's rules of the checkout (checkoutRefusal), the serials put into their normal form.
    std::optional<QString> _checkoutRefusal(Cart& cart, const CheckoutRequest& r) const;

    // A party saved with its opening balance (none when 0) in one commit: upsertParty, then
    // setOpening (store_parties.cpp).
    void saveParty(const std::shared_ptr<Party>& party, double opening);
    // A form's save: the values it made from a copy go into the party (none: a new party made of
    // them), with the opening as above, in one commit. Gives the party.
    std::shared_ptr<Party> saveParty(const std::shared_ptr<const Party>& party, const Party& values,
                                     double opening);

    // ---- Transactions (store_transaction.cpp)
    // Keeps the record for the open transaction's rollback and names it (nothing when none is open).
    template <class T>
    T& _edit(const std::shared_ptr<T>& record) {
        return _edit(*record);
    }
    template <class T>
    T& _edit(std::shared_ptr<T>& record) {
        return _edit(*record);
    }
    template <class T>
    T& _edit(const std::shared_ptr<const T>& record) {
        return _edit(_own(*record));
    }
    template <class T>
    T& _edit(const T& record) {
        return _edit(_own(record));
    }
    template <class T>
    T& _edit(T& record) {
        return transaction_ ? transaction_->edit(record) : record;
    }

    // ---- Backup and restore (store_backup.cpp)
    static constexpr char kBeforeRestoreKey[] = "zarvela_db_before_restore";
    // The backup of the store as it stands, stamped now; changes nothing.
    BackupFile exportBackup() const;
    // The file of that stamp was written: it becomes the last backup, and the store commits.
    void backupWritten(const QString& at);
    // None on success, else the message; a refused restore changes nothing, the signed-in cashier
    // included. On success nobody is signed in and the restored document is stored: a restore whose
    // document cannot be stored is refused too.
    QCoro::Task<std::optional<Refusal>> importBackup(QString text);

  protected:
    // Tells AppStore's listeners of the change just made.
    virtual void _told(const StoreChange&) {}

  private:
    friend class StoreTransaction;
    QObject& owner_;
    StoreTransaction* transaction_ = nullptr;
    void _forgetSums();  // after a rollback: the kept sums read their lists again
    Preferences& prefs_;
    const Clock& clock_;
    QString defaultAdminPin_;
    PinHasher pins_;
    std::unique_ptr<DocumentSaver> saver_;
    // What the last few commits named, newest last; no value for a commit that named nothing.
    struct Commit {
        quint64 generation;
        std::optional<Changes> named;
    };
    static constexpr std::size_t kCommitsKept = 16;
    std::vector<Commit> recent_;
    void _remember(std::optional<Changes> named);
    // The change signal. A change of everything also takes the lists' ends and the settings as
    // they now stand, for the next named commit to compare with.
    void _tell(const StoreChange& change);
    // Which kinds' lists gained or lost records at an end since the last look.
    std::bitset<StoreChange::kKinds> _moveEnds();
    struct ListEnds {
        std::size_t size = 0;
        const void* front = nullptr;
        const void* back = nullptr;
        bool operator==(const ListEnds&) const = default;
    };
    std::array<ListEnds, kListCount> ends_{};  // the lists of StoreData, in the table's order
    AppSettings settingsAt_;
    StoreChange lastChange_ = StoreChange::everything();
    // The sales figures by day, brought up to date with the invoices when read.
    mutable SalesDigest digest_;
    mutable quint64 digestAt_ = 0;  // the commit it last looked for invoices changed in place
    const SalesDigest& _digest() const;
    mutable DigestProducts digestProducts_;
    // The highest invoice numbers, brought up to date with the invoices when read.
    mutable InvoiceNumbers numbers_;
    // The cash box's balance and the stock's value, brought up to date with their lists when read.
    mutable ListSum<CashMove> cashSum_;
    mutable ListSum<Product> stockSum_;
    mutable QStringList stockSumStores_;  // the stores it sums, in order
    // The parties' invoices and settlements, brought up to date with their lists when read.
    mutable PartyIndex<Invoice, &invoiceAccountKind> partyInvoices_;
    mutable PartyIndex<CashMove, &cashAccountKind> partyCash_;
    // productById without a scan of the products.
    ProductIdIndex productIds_;
    mutable bool partySliceQueued_ = false;
    // Accounts read by a walk since the index last knew the list whole.
    mutable int invoiceWalks_ = 0, cashWalks_ = 0;
    void _indexPartiesSlice() const;
};

template <class T>
std::optional<std::vector<const T*>> StoreEngine::_namedSince(quint64 generation) const {
    if (generation >= commits_) return std::vector<const T*>{};
    if (recent_.empty() || recent_.front().generation > generation + 1) return std::nullopt;
    std::vector<const T*> out;
    for (const Commit& c : recent_) {
        if (c.generation <= generation) continue;
        if (!c.named) return std::nullopt;
        const auto& named = c.named->of<T>();
        out.insert(out.end(), named.begin(), named.end());
    }
    return out;
}

template <class List>
qint64 StoreEngine::_nextInSeries(const List& list, qint64 start) {
    qint64 top = start;
    for (const auto& r : list) top = std::max(top, r->number);
    return _numberAfter(top);
}

}  // namespace zv
