#include "screens/counter/checkout_sheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/app_store.h"
#include "data/counter_rules.h"
#include "data/money.h"
#include "data/serials.h"
#include "data/store_errors.h"
#include "screens/counter/pos_screen.h"
#include "ui/bidi.h"
#include "ui/bottom_sheet.h"
#include "ui/choices.h"
#include "ui/date_picker.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/store_follow.h"
#include "ui/tafqeet.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// A summary row whose key can change (the months in "إجمالي الأقساط").
class SumRow final : public QWidget {
  public:
    SumRow(const QString& name, QWidget* parent, bool bold = false, const Tint& color = colors::text)
        : QWidget(parent), bold_(bold) {
        setObjectName(name);
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 2, 0, 2);
        key_ = new QLabel(this);
        key_->setObjectName(QStringLiteral("key"));
        value_ = new QLabel(this);
        value_->setObjectName(QStringLiteral("value"));
        setColor(color);
        lay->addWidget(key_, 1);
        lay->addWidget(value_);
    }
    void setColor(const Tint& color) {
        // The brand's colour comes from the application's sheet, in each theme.
        const QString ink =
            color.isBrand() ? QString() : QStringLiteral("color: %1;").arg(color.color().name());
        const QString style = ink + (bold_ ? QStringLiteral(" font-weight: 700;") : QString());
        for (QLabel* l : {key_, value_}) {
            setTone(l, color.isBrand() ? "brand" : nullptr);
            l->setStyleSheet(style);
        }
    }
    void set(const QString& key, const QString& value, bool shown) {
        key_->setText(key);
        value_->setText(rtlText(value));  // a negative rest keeps its sign in front
        setVisible(shown);
    }

  private:
    bool bold_;
    QLabel* key_;
    QLabel* value_;
};

// Shows the chosen entry cut with an ellipsis when it is wider than the box.
class ElidingComboBox final : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width());
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

TextField* field(const QString& name, const QString& label, QWidget* parent) {
    auto* f = new TextField(label, parent);
    f->setObjectName(name);
    return f;
}

}  // namespace

DateTime defaultFirstDue(const DateTime& now) {
    const QDate today = now.date();
    const QDate firstOfNext = QDate(today.year(), today.month(), 1).addMonths(1);
    return DateTime(firstOfNext.addDays(today.day() - 1), 0);
}

CheckoutSheet::CheckoutSheet(QWidget* context, AppContext& ctx, std::vector<Line>& cart, int level)
    : BottomSheet(context, QStringLiteral("إتمام الفاتورة")),
      ctx_(ctx),
      store_(ctx.store),
      cart_(cart),
      level_(level),
      firstDue_(defaultFirstDue(ctx.store.clock().now())),
      datePicker_([](QWidget* c, QDate current, QDate first, QDate last) {
          return askDate(c, QStringLiteral("أول قسط"), current, first, last);
      }) {
    setObjectName(QStringLiteral("checkoutSheet"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);  // scrolled, never squeezed
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    scroll->setWidget(body);
    scroll->setMinimumHeight(420);
    content()->addWidget(scroll, 1);

    // Customer
    {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto* icon = new QLabel(body);
        icon->setPixmap(iconPixmap(Icon::Person, colors::grey, 18));
        row->addWidget(icon);
        auto* label = new QLabel(QStringLiteral("العميل"), body);
        label->setObjectName(QStringLiteral("customerLabel"));
        row->addWidget(label, 1);
        col->addLayout(row);
    }
    customerBox_ = new ElidingComboBox(body);
    customerBox_->setObjectName(QStringLiteral("customer"));
    // Long names are cut rather than widening the sheet; the box never measures every customer.
    customerBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    customerBox_->setMinimumContentsLength(12);
    connect(customerBox_, &QComboBox::activated, this, [this](int i) {
        const QString id = customerBox_->itemData(i).toString();
        std::shared_ptr<const Party> chosen;
        for (const auto& c : store_.customers)
            if (c->id == id) chosen = c;
        setCustomer(id.isEmpty() ? nullptr : chosen);
    });
    col->addWidget(customerBox_);
    priceNoteLabel_ = new QLabel(body);
    priceNoteLabel_->setObjectName(QStringLiteral("priceNote"));
    priceNoteLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(colors::green.name()));
    // Its line is kept even while there is no note, so that choosing a customer moves nothing
    // under the user's next tap.
    priceNoteLabel_->ensurePolished();
    priceNoteLabel_->setMinimumHeight(priceNoteLabel_->fontMetrics().height());
    col->addWidget(priceNoteLabel_);

    // Lines
    linesBox_ = new QVBoxLayout();
    linesBox_->setSpacing(6);
    col->addLayout(linesBox_);

    // Payment mode
    mode_ = new SegmentedButtons(body);
    mode_->setObjectName(QStringLiteral("mode"));
    mode_->addSegment(QStringLiteral("نقدي"));
    mode_->addSegment(QStringLiteral("آجل"));
    mode_->addSegment(QStringLiteral("تقسيط"));
    mode_->setSelected(0);
    connect(mode_, &SegmentedButtons::selectedChanged, this, &CheckoutSheet::setMode);
    col->addWidget(mode_);

    // Trade-in
    tradeInButton_ = new QPushButton(QStringLiteral("العميل هيسلّم جهاز قديم (استبدال)"), body);
    tradeInButton_->setObjectName(QStringLiteral("tradeIn"));
    tradeInButton_->setProperty("variant", QStringLiteral("outlined"));
    connect(tradeInButton_, &QPushButton::clicked, this, [this] { openTradeIn(); });
    col->addWidget(tradeInButton_);
    tradeInCard_ = new QFrame(body);
    tradeInCard_->setObjectName(QStringLiteral("tradeInCard"));
    tradeInCard_->setStyleSheet(
        QStringLiteral("QFrame#tradeInCard { background: %1; border-radius: 12px; }")
            .arg(QColor(colors::purple.red(), colors::purple.green(), colors::purple.blue(), 30)
                     .name(QColor::HexArgb)));
    {
        auto* row = new QHBoxLayout(tradeInCard_);
        auto* texts = new QVBoxLayout();
        tradeInName_ = new QLabel(tradeInCard_);
        tradeInName_->setObjectName(QStringLiteral("tradeInName"));
        tradeInImei_ = new QLabel(tradeInCard_);
        tradeInImei_->setObjectName(QStringLiteral("tradeInImei"));
        texts->addWidget(tradeInName_);
        texts->addWidget(tradeInImei_);
        row->addLayout(texts, 1);
        tradeInValue_ = new QLabel(tradeInCard_);
        tradeInValue_->setObjectName(QStringLiteral("tradeInValue"));
        tradeInValue_->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 700;").arg(colors::purple.name()));
        row->addWidget(tradeInValue_);
        auto* remove = new QPushButton(tradeInCard_);
        remove->setObjectName(QStringLiteral("removeTradeIn"));
        remove->setIcon(makeIcon(Icon::Close, colors::grey));
        remove->setFixedSize(36, 36);
        remove->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; min-height: 0; padding: 0;"
                           " border-radius: 18px; }"));
        connect(remove, &QPushButton::clicked, this, [this] { setTradeIn(std::nullopt); });
        row->addWidget(remove);
    }
    col->addWidget(tradeInCard_);

    // Discount and paid
    {
        auto* row = new QHBoxLayout();
        discountField_ = field(QStringLiteral("discount"), QStringLiteral("الخصم"), body);
        paidField_ = field(QStringLiteral("paid"), QString(), body);
        for (auto* f : {discountField_, paidField_}) {
            f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            connect(f, &QLineEdit::textChanged, this, &CheckoutSheet::refresh);
            row->addWidget(f);
        }
        col->addLayout(row);
    }

    // Installment terms
    installmentBox_ = new QWidget(body);
    {
        auto* box = new QVBoxLayout(installmentBox_);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new QLabel(QStringLiteral("عدد الأقساط:"), installmentBox_));
        monthsChips_ = new ChoiceChips(installmentBox_);
        monthsChips_->setObjectName(QStringLiteral("months"));
        for (int m : {3, 6, 9, 12, 18, 24}) monthsChips_->addChoice(QString::number(m), QString::number(m));
        connect(monthsChips_, &ChoiceChips::chosen, this, [this](const QString& v) { setMonths(v.toInt()); });
        box->addWidget(monthsChips_);
        auto* terms = new QHBoxLayout();
        markupField_ =
            field(QStringLiteral("markup"), QStringLiteral("الزيادة % (على المدة)"), installmentBox_);
        markupField_->setText(QStringLiteral("15"));
        markupField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(markupField_, &QLineEdit::textChanged, this, &CheckoutSheet::refresh);
        lateFeeField_ =
            field(QStringLiteral("lateFee"), QStringLiteral("غرامة القسط المتأخر"), installmentBox_);
        lateFeeField_->setText(QStringLiteral("50"));
        lateFeeField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        terms->addWidget(markupField_);
        terms->addWidget(lateFeeField_);
        box->addLayout(terms);
        firstDueButton_ = new QPushButton(installmentBox_);
        firstDueButton_->setObjectName(QStringLiteral("firstDue"));
        firstDueButton_->setProperty("variant", QStringLiteral("outlined"));
        firstDueButton_->setIcon(brandIcon(Icon::Calendar));
        connect(firstDueButton_, &QPushButton::clicked, this, [this] { pickFirstDue(); });
        box->addWidget(firstDueButton_);
        customerIdField_ =
            field(QStringLiteral("customerIdNo"), QStringLiteral("رقم بطاقة العميل"), installmentBox_);
        customerIdField_->setInputMethodHints(Qt::ImhDigitsOnly);
        box->addWidget(customerIdField_);
        auto* heading = new QLabel(QStringLiteral("الكفيل"), installmentBox_);
        heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
        setTone(heading, "brand");
        box->addWidget(heading);
        auto* g = new QHBoxLayout();
        guarantorName_ = field(QStringLiteral("guarantorName"), QStringLiteral("الاسم"), installmentBox_);
        guarantorPhone_ =
            field(QStringLiteral("guarantorPhone"), QStringLiteral("الموبايل"), installmentBox_);
        guarantorPhone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        g->addWidget(guarantorName_);
        g->addWidget(guarantorPhone_);
        box->addLayout(g);
        guarantorIdNo_ =
            field(QStringLiteral("guarantorIdNo"), QStringLiteral("رقم بطاقة الكفيل"), installmentBox_);
        guarantorIdNo_->setInputMethodHints(Qt::ImhDigitsOnly);
        box->addWidget(guarantorIdNo_);
    }
    col->addWidget(installmentBox_);

    // Wallets
    walletBox_ = new QWidget(body);
    {
        auto* box = new QVBoxLayout(walletBox_);
        box->setContentsMargins(0, 0, 0, 0);
        walletLabel_ = new QLabel(walletBox_);
        walletLabel_->setObjectName(QStringLiteral("walletLabel"));
        box->addWidget(walletLabel_);
        walletChips_ = nullptr;
    }
    col->addWidget(walletBox_);

    // Summary
    summary_ = new QFrame(body);
    summary_->setObjectName(QStringLiteral("summary"));
    {
        auto* box = new QVBoxLayout(summary_);
        new SumRow(QStringLiteral("sum_subtotal"), summary_);
        new SumRow(QStringLiteral("sum_discount"), summary_);
        new SumRow(QStringLiteral("sum_net"), summary_, true);
        new SumRow(QStringLiteral("sum_trade"), summary_, false, colors::purple);
        new SumRow(QStringLiteral("sum_cashDue"), summary_, true);
        new SumRow(QStringLiteral("sum_remaining"), summary_, false, colors::error);
        new SumRow(QStringLiteral("sum_financed"), summary_);
        new SumRow(QStringLiteral("sum_markup"), summary_);
        new SumRow(QStringLiteral("sum_monthly"), summary_, true, Tint::brand());
        new SumRow(QStringLiteral("sum_last"), summary_);
        new SumRow(QStringLiteral("sum_installments"), summary_);
        for (auto* r : summary_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            box->addWidget(r);
    }
    col->addWidget(summary_);
    tafqeet_ = new QLabel(body);
    tafqeet_->setObjectName(QStringLiteral("tafqeet"));
    tafqeet_->setWordWrap(true);
    tafqeet_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(colors::grey.name()));
    col->addWidget(tafqeet_);
    col->addStretch(1);

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("error"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors::error.name()));
    content()->addWidget(errorLabel_);
    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("save"));
    saveButton_->setIcon(makeIcon(Icon::Check, Qt::white));
    saveButton_->setMinimumHeight(50);
    saveButton_->setStyleSheet(
        QStringLiteral("QPushButton#save { background: %1; color: white; border-radius: 14px;"
                       " font-weight: 700; }")
            .arg(colors::green.name()));
    connect(saveButton_, &QPushButton::clicked, this, &CheckoutSheet::save);
    content()->addWidget(saveButton_);

    // The customer list follows the store; typing in the sheet leaves it alone.
    followStore(
        this, store_, [](const StoreChange& c) { return c.settings() || c.touches<Party, Wallet>(); },
        [this] {
            if (recording_) {
                missed_ = true;
                return;
            }
            syncCustomers();
            refresh();
        });
    syncCustomers();
    refresh();
    askBeforeLeaving(this, [this] { return bool(tradeIn_); });
}

// ---- Amounts

double CheckoutSheet::subtotal() const {
    double s = 0;
    for (const Line& l : cart_) s += l.qty * l.price;
    return s;
}

double CheckoutSheet::discount() const {
    return parseNum(discountField_->text());
}

double CheckoutSheet::paid() const {
    return request().paidOf(cart_);
}

double CheckoutSheet::financed() const {
    return request().financedOf(cart_);
}

double CheckoutSheet::markupAmount() const {
    // The plan takes a negative percent as none; the preview says what the plan will hold.
    return round2(financed() * std::max(0.0, parseNum(markupField_->text())) / 100);
}

// ---- Operations

void CheckoutSheet::setError(const QString& message) {
    error_ = message;
    errorLabel_->setText(message);
    errorLabel_->setVisible(!message.isEmpty());
}

void CheckoutSheet::setMode(int segment) {
    credit_ = segment == 1;
    installments_ = segment == 2;
    setError((credit_ || installments_) && !customer_ ? QStringLiteral("اختر العميل الأول") : QString());
    refresh();
}

void CheckoutSheet::setCustomer(std::shared_ptr<const Party> customer) {
    customer_ = std::move(customer);
    if (!customer_) credit_ = false;
    applyCustomerPrices(customer_);
    setError({});
    refresh();
}

void CheckoutSheet::applyCustomerPrices(const std::shared_ptr<const Party>& customer) {
    int count = 0;
    for (Line& l : cart_) {
        std::optional<double> last;
        if (customer) last = store_.lastPrice(customer->id, l.productId);
        if (last) {
            l.price = *last;
            ++count;
        } else if (auto p = store_.productById(l.productId)) {
            l.price = levelPrice(*p, level_);
        }
    }
    priceNote_ = count > 0 ? QStringLiteral("تم تطبيق آخر سعر للعميل على ") + QString::number(count) +
                                 QStringLiteral(" صنف")
                           : QString();
}

void CheckoutSheet::changeQty(std::size_t index, int delta) {
    if (index >= cart_.size()) return;
    Line& line = cart_[index];
    const auto product = store_.productById(line.productId);
    bool removed = false;
    if (!product || !product->serialized) {
        const double n = line.qty + delta;
        if (n > 0) {
            // Lowering is always allowed, so a line above the stock can still be brought down.
            const auto refusal =
                product && delta > 0 ? cartRaiseRefusal(*product, store_.currentStore(), n) : std::nullopt;
            if (refusal) {
                setError(*refusal);
            } else {
                line.qty = n;
                setError({});
            }
        } else {
            cart_.erase(cart_.begin() + long(index));
            removed = true;
        }
    } else if (delta > 0) {
        setError(QStringLiteral("لإضافة جهاز تاني من ") + product->name +
                 QStringLiteral(" اقفل الشاشة دي ودوس على الصنف واختار الـIMEI"));
    } else {
        if (!line.serials.empty()) line.serials.pop_back();
        line.qty = double(line.serials.size());
        if (line.serials.empty()) {
            cart_.erase(cart_.begin() + long(index));
            removed = true;
        }
        setError({});
    }
    if (removed && cart_.empty()) {
        closeWith(nullptr);
        return;
    }
    refresh();
}

QCoro::Task<> CheckoutSheet::editPrice(std::size_t index) {
    if (index >= cart_.size()) co_return;
    QPointer<CheckoutSheet> self(this);
    const QString name = cart_[index].name;
    const QString productId = cart_[index].productId;
    const QString title = QStringLiteral("سعر ") + name;
    const QString label = QStringLiteral("السعر");
    const std::optional<double> price = cart_[index].price;
    auto amount = co_await askAmount(this, title, price, label);
    if (!self || !amount || *amount <= 0) co_return;
    // The cart may have changed under the dialog.
    if (index >= cart_.size() || cart_[index].productId != productId) co_return;
    Line& line = cart_[index];
    if (!store_.settings.allowBelowCost && *amount < line.cost) {
        setError(QStringLiteral("غير مسموح بالبيع بأقل من التكلفة"));
    } else {
        line.price = *amount;
        setError({});
    }
    refresh();
}

void CheckoutSheet::setTradeIn(std::optional<UsedDraft> draft) {
    tradeIn_ = std::move(draft);
    refresh();
}

void CheckoutSheet::setWallet(std::shared_ptr<const Wallet> wallet) {
    wallet_ = std::move(wallet);
    refresh();
}

QCoro::Task<> CheckoutSheet::openTradeIn() {
    if (!ctx_.openTradeIn) co_return;
    QPointer<CheckoutSheet> self(this);
    // Named, not a conditional inside the co_await: GCC 12 destroys such temporaries twice.
    QString name, phone;
    if (customer_) {
        name = customer_->name;
        phone = customer_->phone;
    }
    const auto opener = ctx_.openTradeIn;  // a copy: the context may change while the form is open
    auto draft = co_await opener(this, name, phone);
    if (self && draft) setTradeIn(std::move(draft));
}

QCoro::Task<> CheckoutSheet::pickFirstDue() {
    QPointer<CheckoutSheet> self(this);
    const QDate today = store_.clock().now().date();
    const QDate current = firstDue_.date();
    const QDate last = today.addDays(365);
    auto picked = co_await datePicker_(this, current, today, last);
    if (self && picked) setFirstDue(DateTime(*picked, 0));
}

void CheckoutSheet::closeWith(std::shared_ptr<const Invoice> invoice) {
    invoice_ = std::move(invoice);
    emit saved(invoice_);
    finish(invoice_ ? 1 : 0);
}

CheckoutRequest CheckoutSheet::request() const {
    CheckoutRequest r;
    r.mode = installments_ ? CheckoutMode::installments : credit_ ? CheckoutMode::credit : CheckoutMode::cash;
    r.customer = customer_;
    r.discount = discount();
    r.paid = parseNum(paidField_->text());
    if (tradeIn_) r.tradeIn = tradeIn_->purchase(false);
    r.wallet = wallet_;
    r.months = months_;
    r.firstDue = firstDue_;
    r.lateFee = parseNum(lateFeeField_->text());
    r.markupPercent = parseNum(markupField_->text());
    r.customerIdNo = customerIdField_->text();
    r.guarantor.name = guarantorName_->text();
    r.guarantor.phone = guarantorPhone_->text();
    r.guarantor.idNo = guarantorIdNo_->text();
    return r;
}

void CheckoutSheet::save() {
    std::shared_ptr<const Invoice> inv;
    recording_ = true;
    const auto resume = qScopeGuard([this] {
        recording_ = false;
        // Still open (the sale was refused): show the store as it is now.
        if (std::exchange(missed_, false) && !invoice_) {
            syncCustomers();
            refresh();
        }
    });
    try {
        inv = store_.checkout(cart_, request());
    } catch (const SerialError& e) {
        return setError(e.message);
    }
    closeWith(inv);
}

// ---- View

void CheckoutSheet::syncCustomers() {
    const QString chosen = customer_ ? customer_->id : QString();
    const QSignalBlocker block(customerBox_);
    const int n = int(store_.customers.size()) + 1;
    while (customerBox_->count() > n) customerBox_->removeItem(customerBox_->count() - 1);
    customerBox_->setItemText(0, QString());
    if (customerBox_->count() == 0) customerBox_->addItem(QString());
    customerBox_->setItemText(0, QStringLiteral("عميل نقدي"));
    customerBox_->setItemData(0, QString());
    int current = 0;
    for (int i = 1; i < n; ++i) {
        const auto& c = store_.customers[i - 1];
        const QString text = c->name + QStringLiteral("  (رصيد ") + money(c->balance) + QStringLiteral(")");
        if (i < customerBox_->count()) {
            customerBox_->setItemText(i, isolateLtrRuns(text));
            customerBox_->setItemData(i, c->id);
        } else {
            customerBox_->addItem(isolateLtrRuns(text), c->id);
        }
        if (c->id == chosen) current = i;
    }
    customerBox_->setCurrentIndex(current);
}

void CheckoutSheet::syncChosenCustomer() {
    const QString chosen = customer_ ? customer_->id : QString();
    if (customerBox_->currentData().toString() == chosen) return;
    const QSignalBlocker block(customerBox_);
    customerBox_->setCurrentIndex(std::max(0, customerBox_->findData(chosen)));
}

void CheckoutSheet::syncLines() {
    while (lineCards_.size() > cart_.size()) {
        delete lineCards_.back();
        lineCards_.pop_back();
    }
    while (lineCards_.size() < cart_.size()) {
        const std::size_t i = lineCards_.size();
        auto* card = new QFrame(summary_->parentWidget());
        card->setObjectName(QStringLiteral("line_%1").arg(i));
        card->setStyleSheet(QStringLiteral("QFrame#line_%1 { border: 1px solid %2; border-radius: 12px; }")
                                .arg(i)
                                .arg(colors::border.name()));
        auto* row = new QHBoxLayout(card);
        auto* texts = new QVBoxLayout();
        auto* name = new QLabel(card);
        name->setObjectName(QStringLiteral("name"));
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* serials = new QLabel(card);
        serials->setObjectName(QStringLiteral("serials"));
        serials->setStyleSheet(QStringLiteral("color: %1;").arg(colors::grey.name()));
        auto* price = new QPushButton(card);
        price->setObjectName(QStringLiteral("price"));
        // A tappable text, not a filled button.
        price->setProperty("variant", QStringLiteral("text"));
        price->setStyleSheet(QStringLiteral("QPushButton { min-height: 28px; padding: 0 4px; }"));
        connect(price, &QPushButton::clicked, this, [this, i] { editPrice(i); });
        texts->addWidget(name);
        texts->addWidget(serials);
        texts->addWidget(price, 0, Qt::AlignLeading);
        row->addLayout(texts, 1);
        auto* minus = new QPushButton(QStringLiteral("−"), card);
        minus->setObjectName(QStringLiteral("minus"));
        auto* q = new QLabel(card);
        q->setObjectName(QStringLiteral("qty"));
        q->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* plus = new QPushButton(QStringLiteral("+"), card);
        plus->setObjectName(QStringLiteral("plus"));
        connect(minus, &QPushButton::clicked, this, [this, i] { changeQty(i, -1); });
        connect(plus, &QPushButton::clicked, this, [this, i] { changeQty(i, +1); });
        for (auto* b : {minus, plus}) {
            b->setFixedSize(36, 36);
            b->setProperty("variant", QStringLiteral("outlined"));
            b->setStyleSheet(
                QStringLiteral("QPushButton { min-height: 0; padding: 0; border-radius: 18px;"
                               " font-size: 18px; }"));
        }
        row->addWidget(minus);
        row->addWidget(q);
        row->addWidget(plus);
        linesBox_->addWidget(card);
        lineCards_.push_back(card);
    }
    for (std::size_t i = 0; i < cart_.size(); ++i) {
        const Line& l = cart_[i];
        QWidget* card = lineCards_[i];
        card->findChild<QLabel*>(QStringLiteral("name"))->setText(rtlText(l.name));
        QStringList serials;
        for (const auto& s : l.serials) serials << QStringLiteral("IMEI ") + s;
        auto* sl = card->findChild<QLabel*>(QStringLiteral("serials"));
        sl->setText(rtlText(serials.join(u'\n')));
        sl->setVisible(!serials.isEmpty());
        card->findChild<QPushButton*>(QStringLiteral("price"))
            ->setText(money(l.price) + QStringLiteral(" × ") + qty(l.qty) + QStringLiteral(" = ") +
                      money(l.qty * l.price) + QStringLiteral("  ✎"));
        card->findChild<QLabel*>(QStringLiteral("qty"))->setText(qty(l.qty));
    }
}

void CheckoutSheet::syncSummary() {
    auto row = [this](const char* name) {
        return static_cast<SumRow*>(summary_->findChild<QWidget*>(QLatin1String(name)));
    };
    const double sub = subtotal(), disc = discount(), netV = net(), trade = tradeValue(), paidV = paid();
    const double fin = financed(), markup = markupAmount();
    row("sum_subtotal")->set(QStringLiteral("الإجمالي"), money(sub), true);
    row("sum_discount")->set(QStringLiteral("الخصم"), money(disc), disc > 0);
    row("sum_net")->set(QStringLiteral("الصافي"), money(netV), true);
    row("sum_trade")
        ->set(QStringLiteral("قيمة الجهاز القديم"), QStringLiteral("− ") + money(trade), bool(tradeIn_));
    row("sum_cashDue")->set(QStringLiteral("المطلوب كاش"), money(netV - trade), tradeIn_ && !credit_);
    row("sum_remaining")->set(QStringLiteral("المتبقي على العميل"), money(netV - paidV - trade), credit_);
    const bool plan = installments_ && fin > 0;
    row("sum_financed")->set(QStringLiteral("المتقسّط"), money(fin), plan);
    row("sum_markup")->set(QStringLiteral("الزيادة"), money(markup), plan);
    const auto schedule = plan ? buildSchedule(firstDue_, months_, fin + markup) : std::vector<Installment>{};
    const bool hasSchedule = plan && !schedule.empty();
    row("sum_monthly")
        ->set(QStringLiteral("القسط الشهري"), hasSchedule ? money(schedule.front().amount) : QString(),
              hasSchedule);
    row("sum_last")
        ->set(QStringLiteral("  والقسط الأخير"), hasSchedule ? money(schedule.back().amount) : QString(),
              hasSchedule && schedule.back().amount != schedule.front().amount);
    row("sum_installments")
        ->set(QStringLiteral("إجمالي الأقساط (") + QString::number(months_) + QStringLiteral(" شهر)"),
              money(fin + markup), plan);
    tafqeet_->setText(tafqeet(netV));
}

void CheckoutSheet::refresh() {
    syncChosenCustomer();
    priceNoteLabel_->setText(priceNote_);
    syncLines();
    {
        const QSignalBlocker block(mode_);
        mode_->setSelected(installments_ ? 2 : credit_ ? 1 : 0);
    }
    tradeInButton_->setVisible(!tradeIn_ && bool(ctx_.openTradeIn));
    tradeInCard_->setVisible(bool(tradeIn_));
    if (tradeIn_) {
        tradeInName_->setText(QStringLiteral("استبدال: ") +
                              (tradeIn_->product ? tradeIn_->product->name : QString()));
        tradeInImei_->setText(QStringLiteral("IMEI ") + tradeIn_->imei);
        tradeInValue_->setText(QStringLiteral("− ") + money(tradeValue()));
    }
    paidField_->setVisible(!cashMode());
    paidField_->setLabel(installments_ ? QStringLiteral("المقدم كاش") : QStringLiteral("المدفوع مقدماً"));
    installmentBox_->setVisible(installments_);
    monthsChips_->setValue(QString::number(months_));
    firstDueButton_->setText(QStringLiteral("أول قسط: ") + fmtDay(firstDue_));

    // Wallet chips: made again only when the set of active wallets changes.
    const auto wallets = store_.activeWallets();
    QStringList ids;
    for (const auto& w : wallets) ids << w->id;
    if (!walletChips_ || walletChips_->property("ids").toStringList() != ids) {
        delete walletChips_;
        walletChips_ = new ChoiceChips(walletBox_);
        walletChips_->setObjectName(QStringLiteral("wallets"));
        walletChips_->setProperty("ids", ids);
        walletChips_->addChoice(QString(), QStringLiteral("كاش"));
        for (const auto& w : wallets) {
            walletChips_->addChoice(w->id, w->name);
            if (auto* chip = walletChips_->findChild<QAbstractButton*>(QStringLiteral("chip_") + w->id)) {
                QPixmap dot(12, 12);
                dot.fill(QColor::fromRgba(providerColor(w->provider)));
                chip->setIcon(QIcon(dot));
                // Choosing the chosen wallet again keeps it.
                connect(chip, &QAbstractButton::clicked, this, [this, w] { setWallet(w); });
            }
        }
        if (auto* cash = walletChips_->findChild<QAbstractButton*>(QStringLiteral("chip_")))
            connect(cash, &QAbstractButton::clicked, this, [this] { setWallet(nullptr); });
        walletBox_->layout()->addWidget(walletChips_);
    }
    if (wallet_ && !ids.contains(wallet_->id)) wallet_.reset();
    walletChips_->setValue(wallet_ ? wallet_->id : QString());
    walletBox_->setVisible(!wallets.empty());
    walletLabel_->setText(cashMode() ? QStringLiteral("الدفع:") : QStringLiteral("المقدم اتدفع:"));

    syncSummary();
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    if (installments_)
        saveButton_->setText(QStringLiteral("حفظ التقسيط  •  مقدم ") + money(paid()));
    else
        saveButton_->setText(QStringLiteral("حفظ الفاتورة  •  ") +
                             money(credit_ ? net() : net() - tradeValue()));
    // The new texts resize their rows: laid out now, the sheet is painted once for a keystroke
    // rather than once before and once after its layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace zv
