/*
 * Records one wallet transaction in a bottom sheet: kind, wallet, amount and fees go in, and a
 * summary shows the resulting cash and profit before it is saved. Changes of kind, wallet or
 * amount run recalc(), which proposes the fees, and then refresh(), which redraws the sheet from
 * the current fields; a typed fee goes to refresh() alone. save() hands the entry to the store and
 * closes the sheet, or shows the refusal and stays open. After a refusal over a limit an override
 * box appears, and its tick is passed to the store with the next save.
 */
#include "screens/money/wallet_tx_sheet.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "screens/money/wallet_kit.h"
#include "ui/bottom_sheet.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// The kinds offered as chips; sale and adjust have icons in walletKindIcon() but no chip. Each
// kind listed here needs an icon there, since the constructor takes the result as present.
const QStringList kKinds{WalletTxKind::send, WalletTxKind::receive, WalletTxKind::bill, WalletTxKind::topup,
                         WalletTxKind::withdraw};

// A proposed fee as the field shows it: at most two decimals, no grouping.
QString feeText(double v) {
    return qty(v).remove(u',');
}

}  // namespace

WalletTxSheet::WalletTxSheet(QWidget* context, AppContext& ctx, const QString& kind,
                             std::shared_ptr<const Wallet> wallet)
    : BottomSheet(context, QStringLiteral("عملية محفظة")), ctx_(ctx), context_(context), kind_(kind) {
    setObjectName(QStringLiteral("walletTxSheet"));
    // Falls back to the first active wallet. With none active, wallet_ stays null, and the sheet
    // then shows a balance of 0 and a disabled save button.
    if (!wallet) {
        const auto active = ctx_.store.activeWallets();
        if (!active.empty()) wallet = active.front();
    }
    wallet_ = std::move(wallet);

    kinds_ = new ChoiceChips(this);
    kinds_->setObjectName(QStringLiteral("kinds"));
    for (const QString& k : kKinds) {
        kinds_->addChoice(k, WalletTxKind::label(k));
        if (auto* chip = kinds_->findChild<QPushButton*>(QStringLiteral("chip_") + k))
            chip->setIcon(makeIcon(*walletKindIcon(k), colors::grey, 18));
    }
    kinds_->setValue(kind_);
    content()->addWidget(kinds_);
    connect(kinds_, &ChoiceChips::chosen, this, &WalletTxSheet::setKind);

    auto* walletLabel = new QLabel(QStringLiteral("المحفظة"), this);
    walletLabel->setFont(appFont(13, QFont::DemiBold));
    content()->addWidget(walletLabel);
    wallets_ = new QComboBox(this);
    wallets_->setObjectName(QStringLiteral("wallet"));
    content()->addWidget(wallets_);
    // activated fires on the user's choice and not when code moves the index, so the refilling in
    // refresh() does not pick a wallet.
    connect(wallets_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { setWallet(ctx_.store.walletById(wallets_->itemData(i).toString())); });

    amount_ = new TextField(QStringLiteral("المبلغ"), this);
    amount_->setObjectName(QStringLiteral("amount"));
    amount_->setFont(appFont(20, QFont::Bold));
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    content()->addWidget(amount_);
    connect(amount_, &QLineEdit::textChanged, this, [this] {
        error_.clear();
        recalc();
        refresh();
    });

    feeRow_ = new QWidget(this);
    auto* feeLayout = new QHBoxLayout(feeRow_);
    feeLayout->setContentsMargins(0, 0, 0, 0);
    fee_ = new TextField(QStringLiteral("عمولتك"), feeRow_);
    fee_->setObjectName(QStringLiteral("fee"));
    fee_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pf_ = new TextField(QStringLiteral("رسوم الشركة"), feeRow_);
    pf_->setObjectName(QStringLiteral("providerFee"));
    pf_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    feeLayout->addWidget(fee_, 1);
    feeLayout->addWidget(pf_, 1);
    content()->addWidget(feeRow_);
    connect(fee_, &QLineEdit::textChanged, this, [this] {
        // setText() in recalc() emits textChanged too. filling_ tells that from typing; without it
        // the first proposal would count as an edit and freeze the fee.
        if (filling_) return;
        // From here on recalc() leaves this field alone, also when amount, kind or wallet change.
        feeEdited_ = true;
        refresh();
    });
    connect(pf_, &QLineEdit::textChanged, this, [this] {
        if (filling_) return;
        pfEdited_ = true;
        refresh();
    });

    phone_ = new TextField(QString(), this);
    phone_->setObjectName(QStringLiteral("phone"));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    content()->addWidget(phone_);
    note_ = new TextField(QString(), this);
    note_->setObjectName(QStringLiteral("note"));
    content()->addWidget(note_);

    summary_ = new QFrame(this);
    summary_->setObjectName(QStringLiteral("summary"));
    auto* sc = new QVBoxLayout(summary_);
    sc->setContentsMargins(12, 10, 12, 10);
    summaryRows_ = new QVBoxLayout();
    summaryRows_->setSpacing(4);
    sc->addLayout(summaryRows_);
    copy_ = new QPushButton(QStringLiteral("انسخ رقم المحفظة للعميل"), summary_);
    copy_->setObjectName(QStringLiteral("copyNumber"));
    copy_->setProperty("variant", QStringLiteral("text"));
    sc->addWidget(copy_);
    content()->addWidget(summary_);
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (!wallet_) return;
        QGuiApplication::clipboard()->setText(wallet_->number);
        toast(this, QStringLiteral("اتنسخ الرقم ") + wallet_->number);
    });

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setFont(appFont(13, QFont::Bold));
    setTone(errorLabel_, "red");
    content()->addWidget(errorLabel_);
    overrideBox_ = new QCheckBox(QStringLiteral("كمّل برضه (الخط بحد أعلى أو الحد اتغيّر)"), this);
    overrideBox_->setObjectName(QStringLiteral("override"));
    content()->addWidget(overrideBox_);
    connect(overrideBox_, &QCheckBox::toggled, this, [this](bool on) { override_ = on; });

    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("save"));
    saveButton_->setMinimumHeight(52);
    content()->addWidget(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, &WalletTxSheet::save);
    setMainAction(saveButton_);

    // Balances and the day's outgoing sum depend on wallets and their transactions, so a change to
    // either redraws the sheet. It runs refresh() and not recalc(), so the fee fields stay as they
    // are.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Wallet, WalletTx>(); },
        [this] { refresh(); });
    refresh();
    askBeforeLeaving(this);
}

bool WalletTxSheet::hasFee() const {
    return kind_ == WalletTxKind::send || kind_ == WalletTxKind::receive || kind_ == WalletTxKind::bill;
}

double WalletTxSheet::amount() const {
    return parseNum(amount_->text());
}

void WalletTxSheet::clearLimitWarning() {
    // A tick left behind a hidden warning must not skip the limits of another transaction.
    limitHit_ = false;
    // The blocker below keeps toggled from firing, so override_ has to be reset by hand.
    override_ = false;
    const QSignalBlocker block(overrideBox_);
    overrideBox_->setChecked(false);
}

void WalletTxSheet::setKind(const QString& kind) {
    kind_ = kind;
    error_.clear();
    clearLimitWarning();
    recalc();
    refresh();
}

void WalletTxSheet::setWallet(std::shared_ptr<const Wallet> wallet) {
    wallet_ = std::move(wallet);
    error_.clear();
    clearLimitWarning();
    recalc();
    refresh();
}

void WalletTxSheet::recalc() {
    if (!wallet_) return;
    const double a = amount();
    filling_ = true;
    // An untouched field follows the amount, and turns empty when the kind has no fee or the
    // amount is not positive. The textChanged handler returns early while filling_ is set, so the
    // caller has to run refresh() afterwards.
    if (!feeEdited_) fee_->setText(hasFee() && a > 0 ? feeText(wallet_->suggestedFee(kind_, a)) : QString());
    if (!pfEdited_)
        pf_->setText(kind_ == WalletTxKind::send && a > 0 ? feeText(wallet_->providerFee(kind_, a))
                                                          : QString());
    filling_ = false;
}

// Derives the sheet's look from kind_, wallet_, the fields, the store and the error state. It
// changes none of the entered values; proposing fees is left to recalc().
void WalletTxSheet::refresh() {
    const AppStore& store = ctx_.store;
    // Without a wallet chosen, the brand colour: the application's sheet gives it, in each theme.
    const std::optional<QColor> accent =
        wallet_ ? std::optional<QColor>(walletColor(*wallet_)) : std::nullopt;

    {
        const QSignalBlocker block(wallets_);
        wallets_->clear();
        for (const auto& w : store.activeWallets()) {
            wallets_->addItem(w->name + QStringLiteral("  (") + money(store.walletBalance(*w)) + u')', w->id);
            if (wallet_ && w->id == wallet_->id) wallets_->setCurrentIndex(wallets_->count() - 1);
        }
        // Adding to an empty combo box makes the first item current by itself. When wallet_ is
        // null or not among the active ones, -1 clears that, so the box does not name a wallet
        // other than the chosen one.
        if (!wallet_ || wallets_->findData(wallet_->id) < 0) wallets_->setCurrentIndex(-1);
    }

    feeRow_->setVisible(hasFee());
    pf_->setVisible(kind_ == WalletTxKind::send);
    const bool phone = kind_ == WalletTxKind::send || kind_ == WalletTxKind::receive;
    phone_->setVisible(phone);
    phone_->setLabel(kind_ == WalletTxKind::send ? QStringLiteral("هتحوّل على رقم")
                                                 : QStringLiteral("رقم العميل اللي حوّل"));
    note_->setVisible(!phone);
    note_->setLabel(kind_ == WalletTxKind::bill ? QStringLiteral("الفاتورة (كهربا، نت، شحن كارت…)")
                                                : QStringLiteral("ملاحظة"));

    // The summary rows are few and change with the kind: made anew each time.
    while (QLayoutItem* item = summaryRows_->takeAt(0)) {
        // Taking an item out of the layout leaves its widget alive under summary_, so both are
        // deleted. takeAt(0) returns null once the layout is empty, which ends the loop.
        delete item->widget();
        delete item;
    }
    auto row = [this](const QString& key, const QString& value, bool bold = false, const QColor& color = {}) {
        auto* r = new RowKV(key, value, bold, color, summary_);
        summaryRows_->addWidget(r);
    };
    const double a = amount();
    const double fee = parseNum(fee_->text());
    const double pf = parseNum(pf_->text());
    if (a > 0) {
        if (kind_ == WalletTxKind::send) {
            // For 1000 with a fee of 10 and a provider fee of 5, the customer pays 1010, the
            // wallet loses 1005 and the profit is 5.
            row(QStringLiteral("خد من العميل كاش"), money(a + fee), true, colors::green);
            row(QStringLiteral("هيتخصم من المحفظة"), money(a + pf));
            row(QStringLiteral("مكسبك"), money(fee - pf), false, colors::purple);
        } else if (kind_ == WalletTxKind::receive) {
            row(QStringLiteral("العميل يحوّل على"), wallet_ ? wallet_->number : QString());
            // Here the fee is held back from the cash: for 1000 and a fee of 10 the customer gets
            // 990 and the profit is 10.
            row(QStringLiteral("إدّيله كاش"), money(a - fee), true, colors::red);
            row(QStringLiteral("مكسبك"), money(fee), false, colors::purple);
        } else if (kind_ == WalletTxKind::bill) {
            row(QStringLiteral("خد من العميل كاش"), money(a + fee), true, colors::green);
            row(QStringLiteral("مكسبك"), money(fee), false, colors::purple);
        } else if (kind_ == WalletTxKind::topup) {
            row(QStringLiteral("من الخزنة للمحفظة"), money(a), true);
        } else if (kind_ == WalletTxKind::withdraw) {
            row(QStringLiteral("من المحفظة للخزنة"), money(a), true);
        }
    }
    row(QStringLiteral("رصيد المحفظة دلوقتي"), money(wallet_ ? store.walletBalance(*wallet_) : 0));
    if (wallet_ && wallet_->dailyLimit > 0)
        row(QStringLiteral("الخارج النهارده"),
            money(store.walletUsedToday(*wallet_)) + QStringLiteral(" / ") + money(wallet_->dailyLimit));
    copy_->setVisible(kind_ == WalletTxKind::receive && wallet_ && !wallet_->number.isEmpty());
    copy_->setIcon(accent ? makeIcon(Icon::Share, *accent, 18) : brandIcon(Icon::Share, 18));
    setRole(summary_, accent ? nullptr : "brandBox");
    if (accent) {
        QColor tint = *accent;
        tint.setAlphaF(0.08);
        // HexArgb keeps the alpha in the colour's text: 0.08 becomes 14 in hex, a light wash. The
        // default name() would drop it and fill the box solidly.
        setStyleSheetOnce(summary_, QStringLiteral("QFrame#summary { border-radius: 14px; background: %1; }")
                                        .arg(tint.name(QColor::HexArgb)));
    } else {
        setStyleSheetOnce(summary_, QStringLiteral("QFrame#summary { border-radius: 14px; }"));
    }

    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    overrideBox_->setVisible(limitHit_);
    saveButton_->setText(QStringLiteral("تسجيل ") + WalletTxKind::label(kind_));
    saveButton_->setIcon(makeIcon(Icon::Check, Qt::white, 20));
    setRole(saveButton_, accent ? nullptr : "solid");
    setStyleSheetOnce(saveButton_, accent ? filledButtonSheet(*accent) : QString());
    saveButton_->setEnabled(wallet_ && a > 0);
}

void WalletTxSheet::save() {
    if (!wallet_) return;
    const double a = amount();
    WalletTxOptions opt;
    // A hidden fee field may still hold a typed number, so the kind decides whether it counts.
    opt.fee = hasFee() ? parseNum(fee_->text()) : 0;
    opt.providerFee = kind_ == WalletTxKind::send ? parseNum(pf_->text()) : 0;
    opt.phone = phone_->text();
    opt.ignoreLimits = override_;
    try {
        ctx_.store.walletTx(kind_, note_->text(), *wallet_, a, opt);
    } catch (const WalletError& e) {
        error_ = e.message;
        // A limit refusal is told apart by a word in the message, so the store's texts must keep
        // it for the override box to appear. Any other error takes back a limit warning and its
        // tick.
        if (e.message.contains(QStringLiteral("الحد")))
            limitHit_ = true;
        else
            clearLimitWarning();
        refresh();
        return;
    }
    const QString done = QStringLiteral("اتسجّلت: ") + WalletTxKind::label(kind_) + u' ' + money(a);
    // Text and target are picked before finish(1) closes the sheet, so the toast needs nothing
    // from it. The sheet's parent stands in when context_ is null.
    QWidget* where = context_ ? context_.data() : parentWidget();
    finish(1);
    if (where) toast(where, done);
}

// kind and wallet are taken by value because the coroutine's frame keeps its own copies across the
// wait; ctx is a reference and has to outlive the sheet.
QCoro::Task<> showWalletTxSheet(QWidget* context, AppContext& ctx, QString kind,
                                std::shared_ptr<const Wallet> wallet) {
    auto* sheet = new WalletTxSheet(context, ctx, kind, std::move(wallet));
    // Queued, so the focus is set from the event loop after run() has started rather than on a
    // sheet not yet shown.
    QMetaObject::invokeMethod(sheet->findChild<QLineEdit*>(QStringLiteral("amount")),
                              qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    co_await sheet->run();
}

}  // namespace zv
