/*
 * Shows a cart as an invoice form and turns what is typed and tapped there into a CheckoutRequest.
 * The same request feeds amounts, for the figures on screen, and save, for the sale itself, so
 * both read the same fields. The constructor builds the widgets; later on, setters such as setMode
 * and setWallet change members and call refresh, which brings the widgets in line with the
 * members, the cart and the store. refresh touches widgets from all parts of the form, so it must
 * not run before they exist. The sheet closes through closeWith, with the invoice after a sale or
 * with null when the cart runs empty.
 */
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
#include <initializer_list>
#include <utility>

#include "data/app_store.h"
#include "data/serials.h"
#include "data/store_errors.h"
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
        // Comes after both labels are made, as setColor styles them through their pointers.
        setColor(color);
        lay->addWidget(key_, 1);
        lay->addWidget(value_);
    }
    // A brand row gets no colour of its own, because a widget's own style sheet would win over the
    // application's; the tone selects it there instead. Another tint is written out as a fixed
    // colour and the tone is cleared. The bold weight is kept in both cases.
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
    // Draws the frame first and the label second, and shortens the text in the local style option
    // alone. The item keeps its full text, so the opened list and currentText still give the whole
    // name. The width is that of the style's edit field, which leaves out the arrow.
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

QLabel* label(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// One field of the form: where the sheet keeps it, its object name, label (UTF-8) and first text.
struct FieldSpec {
    // Address of the sheet's member that addFields fills with the new field; request later reads
    // the text through that member.
    TextField** field;
    const char* name;
    const char* label;
    const char* text = "";
    Qt::InputMethodHints hints = Qt::ImhNone;
    bool rebuilds = false;  // typing in it rebuilds the sheet
};

// A row of fields side by side; a single field takes the line alone.
void addFields(CheckoutSheet* sheet, QVBoxLayout* box, QWidget* parent,
               std::initializer_list<FieldSpec> fields) {
    QHBoxLayout* row = fields.size() > 1 ? new QHBoxLayout() : nullptr;
    for (const FieldSpec& spec : fields) {
        auto* f = new TextField(QString::fromUtf8(spec.label), parent);
        f->setObjectName(QLatin1String(spec.name));
        f->setText(QString::fromUtf8(spec.text));  // before the sheet listens
        f->setInputMethodHints(spec.hints);
        // The slot is refresh, which uses widgets made later in the constructor, so a signal sent
        // during building would reach pointers not yet set. Fields without this connection are
        // still read by request, at the next refresh or at save.
        if (spec.rebuilds) QObject::connect(f, &QLineEdit::textChanged, sheet, &CheckoutSheet::refresh);
        *spec.field = f;
        if (row)
            row->addWidget(f);
        else
            box->addWidget(f);
    }
    if (row) box->addLayout(row);
}

}  // namespace

// Goes to the first of the next month and counts the days on from there, so 15 May gives 15 June.
// A day the next month lacks runs over into the month after it: 31 January 2025 gives 1 February
// plus 30 days, which is 3 March, where adding a month to the date itself would stop at 28
// February.
DateTime defaultFirstDue(const DateTime& now) {
    const QDate today = now.date();
    const QDate firstOfNext = QDate(today.year(), today.month(), 1).addMonths(1);
    return DateTime(firstOfNext.addDays(today.day() - 1), 0);
}

CheckoutSheet::CheckoutSheet(QWidget* context, AppContext& ctx, Cart& cart)
    : BottomSheet(context, QStringLiteral("إتمام الفاتورة")),
      ctx_(ctx),
      store_(ctx.store),
      cart_(cart),
      firstDue_(defaultFirstDue(ctx.store.clock().now())) {
    setObjectName(QStringLiteral("checkoutSheet"));
    // Built in reading order, which is also the order the keyboard's focus follows.
    QVBoxLayout* col = addScrollingBody();
    QWidget* body = col->parentWidget();
    addCustomer(body, col);
    linesBox_ = new QVBoxLayout();
    linesBox_->setSpacing(6);
    col->addLayout(linesBox_);
    addMode(body, col);
    addTradeIn(body, col);
    addFields(this, col, body,
              {{&discountField_, "discount", "الخصم", "", Qt::ImhFormattedNumbersOnly, true},
               {&paidField_, "paid", "", "", Qt::ImhFormattedNumbersOnly, true}});
    addInstallmentTerms(body, col);
    addWallets(body, col);
    addSummary(body, col);
    addSaveButton();
    followTheStore();
    // The customer rows must be there before refresh, which selects among them, and refresh comes
    // after all the parts are built.
    syncCustomers();
    refresh();
    // The test is true while a trade-in is attached; other entries of the sheet do not count for
    // it.
    askBeforeLeaving(this, [this] { return bool(tradeIn_); });
}

// Returns the column that the other parts are added to; its parent widget is the scrolled body.
// The body is stretched to the width of the scroll area and there is no horizontal bar, so
// whatever is added has to fit that width.
QVBoxLayout* CheckoutSheet::addScrollingBody() {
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
    return col;
}

void CheckoutSheet::addCustomer(QWidget* body, QVBoxLayout* col) {
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    auto* icon = new QLabel(body);
    icon->setPixmap(iconPixmap(Icon::Person, colors::grey, 18));
    row->addWidget(icon);
    auto* label = new QLabel(QStringLiteral("العميل"), body);
    label->setObjectName(QStringLiteral("customerLabel"));
    row->addWidget(label, 1);
    col->addLayout(row);

    customerBox_ = new ElidingComboBox(body);
    customerBox_->setObjectName(QStringLiteral("customer"));
    // Long names are cut rather than widening the sheet; the box never measures every customer.
    customerBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    customerBox_->setMinimumContentsLength(12);
    // activated comes from the user's choice and not from setCurrentIndex, so the sync methods
    // cannot set off setCustomer. A row carries just an id: the customer is looked up in the store
    // at that moment, and an id that is no longer there gives null, which counts as the cash
    // customer.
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
}

void CheckoutSheet::addMode(QWidget* body, QVBoxLayout* col) {
    mode_ = new SegmentedButtons(body);
    mode_->setObjectName(QStringLiteral("mode"));
    // Segment 0 cash, 1 credit, 2 installments (setMode).
    for (const char* label : {"نقدي", "آجل", "تقسيط"}) mode_->addSegment(QString::fromUtf8(label));
    // Selected before the connect, so that it cannot reach setMode and through it refresh while
    // the fields and the summary do not exist yet.
    mode_->setSelected(0);
    connect(mode_, &SegmentedButtons::selectedChanged, this, &CheckoutSheet::setMode);
    col->addWidget(mode_);
}

// Builds both states of the trade-in: the button that offers one and the card that shows the one
// taken. refresh chooses by tradeIn_ and never shows the two together.
void CheckoutSheet::addTradeIn(QWidget* body, QVBoxLayout* col) {
    tradeInButton_ = new QPushButton(QStringLiteral("العميل هيسلّم جهاز قديم (استبدال)"), body);
    tradeInButton_->setObjectName(QStringLiteral("tradeIn"));
    tradeInButton_->setProperty("variant", QStringLiteral("outlined"));
    connect(tradeInButton_, &QPushButton::clicked, this, [this] { openTradeIn(); });
    col->addWidget(tradeInButton_);

    tradeInCard_ = new QFrame(body);
    tradeInCard_->setObjectName(QStringLiteral("tradeInCard"));
    // The rule names the frame because QLabel is a QFrame too: a plain QFrame rule would give the
    // labels inside the same background. An alpha of 30 out of 255 leaves about 12 % of the
    // purple. HexArgb writes it as 1e in front of the colour digits; the default format of name()
    // would drop it.
    tradeInCard_->setStyleSheet(
        QStringLiteral("QFrame#tradeInCard { background: %1; border-radius: 12px; }")
            .arg(QColor(colors::purple.red(), colors::purple.green(), colors::purple.blue(), 30)
                     .name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(tradeInCard_);
    auto* texts = new QVBoxLayout();
    tradeInName_ = label(QStringLiteral("tradeInName"), tradeInCard_);
    tradeInImei_ = label(QStringLiteral("tradeInImei"), tradeInCard_);
    texts->addWidget(tradeInName_);
    texts->addWidget(tradeInImei_);
    row->addLayout(texts, 1);
    tradeInValue_ = label(QStringLiteral("tradeInValue"), tradeInCard_);
    tradeInValue_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(colors::purple.name()));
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
    col->addWidget(tradeInCard_);
}

// The whole box is shown or hidden as one by refresh, so the texts typed in it survive a change of
// mode and are there again when the user comes back to installments.
void CheckoutSheet::addInstallmentTerms(QWidget* body, QVBoxLayout* col) {
    installmentBox_ = new QWidget(body);
    QWidget* box = installmentBox_;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("عدد الأقساط:"), box));
    monthsChips_ = new ChoiceChips(box);
    monthsChips_->setObjectName(QStringLiteral("months"));
    for (int m : {3, 6, 9, 12, 18, 24}) monthsChips_->addChoice(QString::number(m), QString::number(m));
    // The chips hold the months as text: tapping 12 sends "12", which toInt turns back into the
    // number.
    connect(monthsChips_, &ChoiceChips::chosen, this, [this](const QString& v) { setMonths(v.toInt()); });
    lay->addWidget(monthsChips_);
    // The first texts count as typed: request parses 15 and 50 from them even when the user
    // touches neither field.
    addFields(this, lay, box,
              {{&markupField_, "markup", "الزيادة % (على المدة)", "15", Qt::ImhFormattedNumbersOnly, true},
               {&lateFeeField_, "lateFee", "غرامة القسط المتأخر", "50", Qt::ImhFormattedNumbersOnly}});
    firstDueButton_ = new QPushButton(box);
    firstDueButton_->setObjectName(QStringLiteral("firstDue"));
    firstDueButton_->setProperty("variant", QStringLiteral("outlined"));
    firstDueButton_->setIcon(brandIcon(Icon::Calendar));
    connect(firstDueButton_, &QPushButton::clicked, this, [this] { pickFirstDue(); });
    lay->addWidget(firstDueButton_);
    addFields(this, lay, box,
              {{&customerIdField_, "customerIdNo", "رقم بطاقة العميل", "", Qt::ImhDigitsOnly}});
    auto* heading = new QLabel(QStringLiteral("الكفيل"), box);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    setTone(heading, "brand");
    lay->addWidget(heading);
    addFields(this, lay, box,
              {{&guarantorName_, "guarantorName", "الاسم"},
               {&guarantorPhone_, "guarantorPhone", "الموبايل", "", Qt::ImhDialableCharactersOnly}});
    addFields(this, lay, box,
              {{&guarantorIdNo_, "guarantorIdNo", "رقم بطاقة الكفيل", "", Qt::ImhDigitsOnly}});
    col->addWidget(installmentBox_);
}

void CheckoutSheet::addWallets(QWidget* body, QVBoxLayout* col) {
    // The chips themselves follow the active wallets (refresh).
    walletBox_ = new QWidget(body);
    auto* lay = new QVBoxLayout(walletBox_);
    lay->setContentsMargins(0, 0, 0, 0);
    walletLabel_ = label(QStringLiteral("walletLabel"), walletBox_);
    lay->addWidget(walletLabel_);
    // Null tells syncWallets that there are no chips yet, so the first refresh makes them.
    walletChips_ = nullptr;
    col->addWidget(walletBox_);
}

void CheckoutSheet::addSummary(QWidget* body, QVBoxLayout* col) {
    summary_ = new QFrame(body);
    summary_->setObjectName(QStringLiteral("summary"));
    auto* lay = new QVBoxLayout(summary_);
    // The rows in their order; syncSummary gives their texts.
    const struct {
        const char* name;
        bool bold;
        Tint color;
    } rows[] = {
        {"sum_subtotal", false, colors::text},     {"sum_discount", false, colors::text},
        {"sum_net", true, colors::text},           {"sum_trade", false, colors::purple},
        {"sum_cashDue", true, colors::text},       {"sum_remaining", false, colors::error},
        {"sum_financed", false, colors::text},     {"sum_markup", false, colors::text},
        {"sum_monthly", true, Tint::brand()},      {"sum_last", false, colors::text},
        {"sum_installments", false, colors::text},
    };
    // No pointer to the rows is kept. syncSummary finds them again by object name, so a name
    // changed or added here must be changed or added there as well.
    for (const auto& r : rows) lay->addWidget(new SumRow(QLatin1String(r.name), summary_, r.bold, r.color));
    col->addWidget(summary_);
    tafqeet_ = label(QStringLiteral("tafqeet"), body);
    tafqeet_->setWordWrap(true);
    tafqeet_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(colors::grey.name()));
    col->addWidget(tafqeet_);
    col->addStretch(1);
}

// The error line and the button go into the sheet's own content, under the scroll area and not
// inside it, so they stay in sight wherever the body is scrolled.
void CheckoutSheet::addSaveButton() {
    errorLabel_ = label(QStringLiteral("error"), this);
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
}

void CheckoutSheet::followTheStore() {
    // The customer list follows the store; typing in the sheet leaves it alone.
    followStore(
        this, store_, [](const StoreChange& c) { return c.settings() || c.touches<Party, Wallet>(); },
        [this] {
            // While save is running, a change is just noted in missed_; reacting to it here would
            // redraw the sheet in the middle of its own sale. save catches up when it ends with
            // the sheet still open.
            if (recording_) {
                missed_ = true;
                return;
            }
            // The rows come first: refresh looks for the chosen customer among them.
            syncCustomers();
            refresh();
        });
}

// ---- Amounts

CheckoutAmounts CheckoutSheet::amounts() const {
    // Builds the request anew at each call, so the figures follow the text just typed and there is
    // no stored copy to keep up to date.
    return cart_.amounts(request());
}

// ---- Operations

void CheckoutSheet::setError(const QString& message) {
    // The message is kept in error_ as well as in the label because refresh writes the label again
    // from the member; set on the label alone, it would be gone at the next keystroke. An empty
    // message hides the line.
    error_ = message;
    errorLabel_->setText(message);
    errorLabel_->setVisible(!message.isEmpty());
}

// At most one of the two flags is set, and both false means cash. Credit or installments without a
// customer is let through with a message, so the mode can be picked before the customer;
// setCustomer then clears the message.
void CheckoutSheet::setMode(int segment) {
    credit_ = segment == 1;
    installments_ = segment == 2;
    setError((credit_ || installments_) && !customer_ ? QStringLiteral("اختر العميل الأول") : QString());
    refresh();
}

// Null is the cash customer. It takes credit away with it, and refresh then moves the segments
// back to cash. The prices are applied before refresh, so that the amounts computed there already
// use them.
void CheckoutSheet::setCustomer(std::shared_ptr<const Party> customer) {
    customer_ = std::move(customer);
    if (!customer_) credit_ = false;
    applyCustomerPrices(customer_);
    setError({});
    refresh();
}

void CheckoutSheet::applyCustomerPrices(const std::shared_ptr<const Party>& customer) {
    // A null customer is passed on as an empty id. A count of 0 empties the note, so that the one
    // of the customer chosen before does not stay on screen.
    const int count = cart_.applyCustomerPrices(customer ? customer->id : QString(), store_);
    priceNote_ = count > 0 ? QStringLiteral("تم تطبيق آخر سعر للعميل على ") + QString::number(count) +
                                 QStringLiteral(" صنف")
                           : QString();
}

void CheckoutSheet::changeQty(std::size_t index, int delta) {
    if (index >= cart_.size()) return;
    const CartEdit edit = cart_.changeQty(index, delta, store_);
    if (edit.message) setError(*edit.message);
    // When a removal empties the cart nothing is left to sell, so the sheet closes with a null
    // invoice instead of being redrawn. With other lines left, refresh drops one card and rewrites
    // the rest.
    if (edit.removed && cart_.empty()) {
        closeWith(nullptr);
        return;
    }
    refresh();
}

QCoro::Task<> CheckoutSheet::editPrice(std::size_t index) {
    if (index >= cart_.size()) co_return;
    // The dialog suspends this coroutine, and by the time it is answered the sheet may be gone.
    // self is therefore tested before a member is touched. The name and the product id are copies,
    // because a reference into the cart could dangle by then.
    QPointer<CheckoutSheet> self(this);
    const QString name = cart_[index].name;
    const QString productId = cart_[index].productId;
    const QString title = QStringLiteral("سعر ") + name;
    const QString label = QStringLiteral("السعر");
    const std::optional<double> price = cart_[index].price;
    auto amount = co_await askAmount(this, title, price, label);
    if (!self || !amount) co_return;
    // The cart may have changed under the dialog.
    if (index >= cart_.size() || cart_[index].productId != productId) co_return;
    // The below-cost setting is read after the dialog is answered, so a change made while it was
    // open counts.
    const CartEdit edit = cart_.setPrice(index, *amount, store_.settings.allowBelowCost);
    if (!edit.message) co_return;  // 0 or less: ignored without a word
    setError(*edit.message);
    refresh();
}

// An empty draft takes the trade-in away; a filled one adds it or replaces the one before. Nothing
// is recorded yet: the draft waits in the sheet until the sale carries it.
void CheckoutSheet::setTradeIn(std::optional<UsedDraft> draft) {
    tradeIn_ = std::move(draft);
    refresh();
}

void CheckoutSheet::setWallet(std::shared_ptr<const Wallet> wallet) {
    wallet_ = std::move(wallet);
    refresh();
}

QCoro::Task<> CheckoutSheet::openTradeIn() {
    // refresh hides the button when the context has no opener; this test covers a direct call.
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
    // A cancelled form gives no draft and leaves the trade-in as it was.
    if (self && draft) setTradeIn(std::move(draft));
}

QCoro::Task<> CheckoutSheet::pickFirstDue() {
    QPointer<CheckoutSheet> self(this);
    // The choice runs from today to 365 days on: opened on 10 March 2025, it ends at 10 March
    // 2026. A cancelled dialog leaves the date as it was.
    const QDate today = store_.clock().now().date();
    const QDate current = firstDue_.date();
    const QDate last = today.addDays(365);
    const QString title = QStringLiteral("أول قسط");
    auto picked = co_await askDate(this, title, current, today, last);
    if (self && picked) setFirstDue(DateTime(*picked, 0));
}

void CheckoutSheet::closeWith(std::shared_ptr<const Invoice> invoice) {
    // Set before the signal and before finish, since the guard in save reads invoice_ to tell a
    // closed sheet from one still open. With null the signal still goes out, and the dialog's
    // result is 0 instead of 1.
    invoice_ = std::move(invoice);
    emit saved(invoice_);
    finish(invoice_ ? 1 : 0);
}

CheckoutRequest CheckoutSheet::request() const {
    CheckoutRequest r;
    r.mode = installments_ ? CheckoutMode::installments : credit_ ? CheckoutMode::credit : CheckoutMode::cash;
    r.customer = customer_;
    r.discount = parseNum(discountField_->text());
    r.paid = parseNum(paidField_->text());
    // The purchase is made with payFromCash false: the old device is paid for by a smaller bill,
    // not by money handed out.
    if (tradeIn_) r.tradeIn = tradeIn_->purchase(false);
    r.wallet = wallet_;
    // The terms and the guarantor are copied whatever the mode is, from fields that may be hidden
    // at the time; r.mode travels with them in the same request.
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
    // Raised before checkout, so that what the store tells of during the sale is put off. After a
    // SerialError the sheet stays open with its fields as typed and the message over the button.
    recording_ = true;
    // The guard runs on every way out, an exception included; left true, recording_ would stop the
    // sheet from following the store for good. After a sale closeWith has already set invoice_, so
    // the closing sheet is not redrawn. After a refusal the refresh keeps the message, since
    // error_ holds it.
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
    // Row 0 is the cash customer with an empty id, and row i is customer i - 1 in the store's
    // order. Rows already there are rewritten and the difference alone is added or removed: with 3
    // customers n is 4, so a box of 6 rows loses 2 from its end, and a box of 2 rows gains 2.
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
        // The balance is part of the row's text, so a payment or a new debt makes the row out of
        // date just as a new name does.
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
    // This runs at each refresh, so at each keystroke in some fields. In the usual case the box
    // already shows the customer, and the method ends before findData has to walk the rows.
    if (customerBox_->currentData().toString() == chosen) return;
    const QSignalBlocker block(customerBox_);
    // findData gives -1 for an id without a row; setting that would leave the box blank, so it
    // becomes row 0.
    customerBox_->setCurrentIndex(std::max(0, customerBox_->findData(chosen)));
}

// One line's card: name, devices, the price to tap, and its minus and plus.
QWidget* CheckoutSheet::addLineCard(std::size_t i) {
    // The parent is the scrolled body, reached through the summary, so addSummary must have run.
    // syncLines places the card in its column and fills in the texts.
    auto* card = new QFrame(summary_->parentWidget());
    card->setObjectName(QStringLiteral("line_%1").arg(i));
    // The number in the selector keeps the border to this frame; the labels inside are QFrames too
    // and would otherwise get one each.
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
    // The buttons hold the position and not the line. This stays right because syncLines ties card
    // i to cart line i, whichever line that is at the moment.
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
    // The radius of 18 is half of the fixed 36, which makes a circle. Minimum height and padding
    // are set to 0 so that values from a wider button style cannot work against that size.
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
    return card;
}

void CheckoutSheet::syncLines() {
    // Cards go from the end, whichever line has left the cart. When the first of 3 lines is
    // removed, the third card is deleted and the other two are given the texts of the lines that
    // moved up, so the positions held by their buttons still fit.
    while (lineCards_.size() > cart_.size()) {
        delete lineCards_.back();
        lineCards_.pop_back();
    }
    while (lineCards_.size() < cart_.size()) {
        QWidget* card = addLineCard(lineCards_.size());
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
        // An empty label would still take up a line in the card, so it is hidden for a product
        // without serials.
        sl->setVisible(!serials.isEmpty());
        // Price first, then quantity and total: 2 pieces at 150 read as 150 × 2 = 300.
        card->findChild<QPushButton*>(QStringLiteral("price"))
            ->setText(money(l.price) + QStringLiteral(" × ") + qty(l.qty) + QStringLiteral(" = ") +
                      money(l.qty * l.price) + QStringLiteral("  ✎"));
        card->findChild<QLabel*>(QStringLiteral("qty"))->setText(qty(l.qty));
    }
}

void CheckoutSheet::syncSummary(const CheckoutAmounts& a) {
    // With nothing left to finance, the plan's rows stay hidden even in installment mode and no
    // schedule is built.
    const bool plan = installments_ && a.financed > 0;
    // What the installments have to bring in together: 8000 financed with a markup of 1200 make
    // 9200 to spread over the months.
    const double spread = a.financed + a.markup;
    const auto schedule = plan ? buildSchedule(firstDue_, months_, spread) : std::vector<Installment>{};
    // front and back below are undefined on an empty schedule, so both are read under this flag.
    const bool hasSchedule = plan && !schedule.empty();
    const QString monthly = hasSchedule ? money(schedule.front().amount) : QString();
    const QString last = hasSchedule ? money(schedule.back().amount) : QString();
    // A schedule of 383, 383 and 384 shows 383 as the monthly amount and 384 in a row of its own;
    // with equal amounts that row is hidden.
    const bool lastDiffers = hasSchedule && schedule.back().amount != schedule.front().amount;
    // For a net of 5000 and a trade-in of 1000, the cash row shows 4000; on credit with 1500 paid,
    // the remaining row shows 5000 - 1500 - 1000 = 2500. The values are made for hidden rows too,
    // and the flag alone decides what is seen.
    const struct {
        const char* name;
        QString key, value;
        bool shown;
    } rows[] = {
        {"sum_subtotal", QStringLiteral("الإجمالي"), money(a.subtotal), true},
        {"sum_discount", QStringLiteral("الخصم"), money(a.discount), a.discount > 0},
        {"sum_net", QStringLiteral("الصافي"), money(a.net), true},
        {"sum_trade", QStringLiteral("قيمة الجهاز القديم"), QStringLiteral("− ") + money(a.tradeValue),
         bool(tradeIn_)},
        {"sum_cashDue", QStringLiteral("المطلوب كاش"), money(a.net - a.tradeValue), tradeIn_ && !credit_},
        {"sum_remaining", QStringLiteral("المتبقي على العميل"), money(a.net - a.paid - a.tradeValue),
         credit_},
        {"sum_financed", QStringLiteral("المتقسّط"), money(a.financed), plan},
        {"sum_markup", QStringLiteral("الزيادة"), money(a.markup), plan},
        {"sum_monthly", QStringLiteral("القسط الشهري"), monthly, hasSchedule},
        {"sum_last", QStringLiteral("  والقسط الأخير"), last, lastDiffers},
        {"sum_installments",
         QStringLiteral("إجمالي الأقساط (") + QString::number(months_) + QStringLiteral(" شهر)"),
         money(spread), plan},
    };
    // SumRow declares no Q_OBJECT, so findChild cannot look for its type and the widget found by
    // name is cast. The cast holds because these names belong to rows made in addSummary; a name
    // without a row would give null here.
    for (const auto& r : rows)
        static_cast<SumRow*>(summary_->findChild<QWidget*>(QLatin1String(r.name)))
            ->set(r.key, r.value, r.shown);
    // Made from the net, before the trade-in is taken off.
    tafqeet_->setText(tafqeet(a.net));
}

void CheckoutSheet::syncWallets() {
    // The chips are made again only when the set of active wallets changes.
    const auto wallets = store_.activeWallets();
    // The ids are compared in their order with those stored on the chips, so a wallet added,
    // removed or moved makes new chips. A keystroke leaves the list as it was and keeps them.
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
        // The cash chip was added with an empty value, so its object name is the bare prefix.
        if (auto* cash = walletChips_->findChild<QAbstractButton*>(QStringLiteral("chip_")))
            connect(cash, &QAbstractButton::clicked, this, [this] { setWallet(nullptr); });
        walletBox_->layout()->addWidget(walletChips_);
    }
    // The chosen wallet may have stopped being active since it was picked. Payment then falls back
    // to cash, before setValue would ask for a chip that no longer exists.
    if (wallet_ && !ids.contains(wallet_->id)) wallet_.reset();
    walletChips_->setValue(wallet_ ? wallet_->id : QString());
    // Without an active wallet cash is the one choice left, so the label and the chips are hidden
    // together.
    walletBox_->setVisible(!wallets.empty());
    walletLabel_->setText(cashMode() ? QStringLiteral("الدفع:") : QStringLiteral("المقدم اتدفع:"));
}

void CheckoutSheet::refresh() {
    // Computed once and handed on, so that the trade-in card, the summary and the save button show
    // figures of the same moment. refresh writes no text into the input fields; doing so would
    // send textChanged, which calls refresh again.
    const CheckoutAmounts a = amounts();
    syncChosenCustomer();
    priceNoteLabel_->setText(priceNote_);
    syncLines();
    {
        // setMode calls refresh, so a selectedChanged sent from here would come straight back into
        // this method.
        const QSignalBlocker block(mode_);
        mode_->setSelected(installments_ ? 2 : credit_ ? 1 : 0);
    }
    tradeInButton_->setVisible(!tradeIn_ && bool(ctx_.openTradeIn));
    tradeInCard_->setVisible(bool(tradeIn_));
    if (tradeIn_) {
        tradeInName_->setText(QStringLiteral("استبدال: ") +
                              (tradeIn_->product ? tradeIn_->product->name : QString()));
        tradeInImei_->setText(QStringLiteral("IMEI ") + tradeIn_->imei);
        tradeInValue_->setText(QStringLiteral("− ") + money(a.tradeValue));
    }
    paidField_->setVisible(!cashMode());
    paidField_->setLabel(installments_ ? QStringLiteral("المقدم كاش") : QStringLiteral("المدفوع مقدماً"));
    installmentBox_->setVisible(installments_);
    monthsChips_->setValue(QString::number(months_));
    firstDueButton_->setText(QStringLiteral("أول قسط: ") + fmtDay(firstDue_));

    syncWallets();
    syncSummary(a);
    // Written again from the member, so a message stays through refreshes until setError replaces
    // it.
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    // The button names the sum that goes with the mode: the down payment for installments, the
    // whole net on credit, and the net less the trade-in for cash, such as 5000 - 1000 = 4000.
    if (installments_)
        saveButton_->setText(QStringLiteral("حفظ التقسيط  •  مقدم ") + money(a.paid));
    else
        saveButton_->setText(QStringLiteral("حفظ الفاتورة  •  ") +
                             money(credit_ ? a.net : a.net - a.tradeValue));
    // The new texts resize their rows: laid out now, the sheet is painted once for a keystroke
    // rather than once before and once after its layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace zv
