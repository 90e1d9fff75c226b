/*
 * Builds the intake form, keeps it in step with the store, and turns what was typed into a repair
 * ticket. Two values outlive a single call: customer_, the picked customer or null for a new one,
 * and error_, the last refusal. Picking a customer, typing an IMEI, a change of customers or
 * tickets and a refused save all lead to refresh(), which sets the customer box, the name fields,
 * the banner and the error line again from that state. save() checks the texts, hands them to the
 * store and, once the ticket exists, replaces the form with the ticket's screen.
 */
#include "screens/devices/new_repair_screen.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/store_errors.h"
#include "print/print_actions.h"
#include "screens/common/page_kit.h"
#include "screens/devices/repair_detail_screen.h"
#include "ui/choices.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"

namespace zv {

using namespace kit;

namespace {

// One message for the three required texts; it does not say which of them is missing.
const QString kRefused = QStringLiteral("اكتب اسم العميل والجهاز والعطل");
const QString kBadAmount = QStringLiteral("المبلغ غير صحيح");

// Suggestions computed by the screen: the completer only shows the list it is given.
class Suggestions final : public QObject {
  public:
    // The object is a child of its field and is deleted with it, so callers create it with new and
    // keep no pointer. The sources passed in capture the screen, which is fine because the field
    // belongs to the form.
    Suggestions(TextField* field, std::function<QStringList(const QString&)> source, bool onFocus)
        : QObject(field), field_(field), source_(std::move(source)), onFocus_(onFocus) {
        model_ = new QStringListModel(this);
        completer_ = new QCompleter(model_, this);
        // The source has already matched names anywhere in their text, so Qt must not filter the
        // rows again by prefix.
        completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        // The completer is tied to the field with setWidget and not with QLineEdit::setCompleter,
        // so the line edit does not drive it: opening the popup and writing the chosen text back
        // are done by hand below.
        completer_->setWidget(field);
        // The popup is a window of its own: it takes the application's font, so that its rows
        // are as tall as the Arabic letters with their dots need.
        completer_->popup()->setFont(appFont(14));
        connect(completer_, qOverload<const QString&>(&QCompleter::activated), field,
                [field](const QString& text) { field->setText(text); });
        // textEdited fires for the user's typing but not for setText, so writing a chosen
        // suggestion into the field does not open the list again.
        connect(field, &QLineEdit::textEdited, this, &Suggestions::show);
        field->installEventFilter(this);
    }

  protected:
    // Watches the field for focus and returns false throughout, so the field still handles each
    // event itself.
    bool eventFilter(QObject*, QEvent* e) override {
        // With onFocus the whole list opens as soon as an empty field is entered. A field that
        // already has text waits for an edit.
        if (e->type() == QEvent::FocusIn && onFocus_ && field_->text().isEmpty()) show(QString());
        return false;
    }

  private:
    // Asks the source afresh on each call, so the rows follow the store without any subscription.
    // An empty result has to hide the popup, or the rows of the previous text would stay open.
    void show(const QString& text) {
        const QStringList list = source_(text);
        model_->setStringList(list);
        if (list.isEmpty())
            completer_->popup()->hide();
        else
            completer_->complete();
    }
    TextField* field_;
    std::function<QStringList(const QString&)> source_;
    bool onFocus_;
    QStringListModel* model_;
    QCompleter* completer_;
};

TextField* field(QWidget* parent, const char* name, const QString& label, std::optional<Icon> icon = {}) {
    auto* f = new TextField(label, parent);
    f->setObjectName(QLatin1String(name));
    if (icon) f->setLeadingIcon(*icon);
    return f;
}

// Equal stretch gives both widgets half of the row. The layout has no parent yet; the caller's
// addLayout takes it over.
QHBoxLayout* pair(QWidget* a, QWidget* b) {
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    return row;
}

}  // namespace

QStringList repairDeviceSuggestions(const AppStore& store, const QString& typed) {
    QStringList out;
    if (typed.isEmpty()) return out;
    // Both sides are lowered before comparing, so "a5" finds "Galaxy A54". The order is that of
    // the store's products.
    const QString t = typed.toLower();
    for (const auto& p : store.products)
        if (p->serialized && p->name.toLower().contains(t)) out << p->name;
    return out;
}

QStringList technicianSuggestions(const AppStore& store, const QString& typed) {
    QStringList names;
    // Skips empty names and those already listed, which keeps the first place a name was seen. The
    // comparison is exact, so "Ali" and "ali" would both stay.
    auto add = [&](const QString& n) {
        if (!n.isEmpty() && !names.contains(n)) names << n;
    };
    // Cashiers go in before the tickets' technicians, and that decides the order. With cashiers
    // Mona and Ali and tickets by Ali, nobody and Sami, the list is Mona, Ali, Sami; typing "Al"
    // leaves Ali, while "al" leaves nothing.
    for (const auto& c : store.cashiers) add(c->name);
    for (const auto& t : store.repairs) add(t->technician);
    if (typed.isEmpty()) return names;
    QStringList out;
    for (const QString& n : names)
        if (n.contains(typed, Qt::CaseSensitive)) out << n;
    return out;
}

QString warrantyBanner(const AppStore& store, const QString& imei) {
    const auto t = store.warrantyFor(imei);
    if (!t) return {};
    // The end date is read without a check, which relies on warrantyFor returning only tickets
    // that have one.
    return QStringLiteral("🛡️ الجهاز ده في الضمان من تذكرة ") + t->code() +
           QStringLiteral(" (لحد ") + fmtDay(*t->warrantyUntil()) + QStringLiteral(") — كان: ") + t->issue;
}

NewRepairScreen::NewRepairScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page = makePageFrame(this, "newRepairScreen", QStringLiteral("استلام جهاز للصيانة"));
    QWidget* body = page.body;
    QVBoxLayout* col = page.column;

    customerBox_ = new QComboBox(body);
    customerBox_->setObjectName(QStringLiteral("customer"));
    customerBox_->setToolTip(QStringLiteral("العميل"));
    customerBox_->setIconSize({20, 20});
    // Row 0 is the new customer, so row i stands for customers[i - 1]: row 3 picks customers[2].
    // This holds only while the box lists the customers in the store's order, which
    // syncCustomers() sees to.
    connect(customerBox_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { setCustomer(i <= 0 ? nullptr : ctx_.store.customers[std::size_t(i - 1)]); });
    auto* customerLabel = new QLabel(QStringLiteral("العميل"), body);
    customerLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors::grey.name()));
    col->addWidget(customerLabel);
    col->addWidget(customerBox_);
    name_ = field(body, "name", QStringLiteral("الاسم"));
    phone_ = field(body, "phone", QStringLiteral("الموبايل (للواتساب)"));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    col->addLayout(pair(name_, phone_));
    device_ = field(body, "device", QStringLiteral("الجهاز (الموديل)"), Icon::Phone);
    // Without opening on focus, as the source gives nothing for an empty text anyway.
    new Suggestions(
        device_, [this](const QString& t) { return repairDeviceSuggestions(ctx_.store, t); }, false);
    col->addWidget(device_);
    imei_ = field(body, "imei", QStringLiteral("IMEI (اختياري)"), Icon::Scanner);
    imei_->setInputMethodHints(Qt::ImhDigitsOnly);
    imei_->setLayoutDirection(Qt::LeftToRight);
    // textChanged also covers text set by code, so the warranty banner follows however the number
    // gets into the field.
    connect(imei_, &QLineEdit::textChanged, this, &NewRepairScreen::refresh);
    col->addWidget(imei_);
    banner_ = new QLabel(body);
    banner_->setObjectName(QStringLiteral("warrantyBanner"));
    banner_->setWordWrap(true);
    banner_->setStyleSheet(
        QStringLiteral("color: %1; background: rgba(22,163,74,0.10); border-radius: 10px; padding: 8px;"
                       " font-weight: 700;")
            .arg(colors::green.name()));
    col->addWidget(banner_);
    issue_ = field(body, "issue", QStringLiteral("العطل (كلام العميل)"));
    col->addWidget(issue_);
    accessories_ = field(body, "accessories", QStringLiteral("استلمنا معاه (شاحن، جراب…)"));
    passcode_ = field(body, "passcode", QStringLiteral("باسورد الجهاز (لو اداه)"));
    passcode_->setSecret(true);
    reveal_ = new QToolButton(body);
    reveal_->setObjectName(QStringLiteral("revealPasscode"));
    reveal_->setCheckable(true);
    reveal_->setText(QStringLiteral("إظهار"));
    reveal_->setToolTip(QStringLiteral("إظهار"));
    connect(reveal_, &QToolButton::toggled, this, [this](bool on) {
        passcode_->setSecret(!on);
        reveal_->setText(on ? QStringLiteral("إخفاء") : QStringLiteral("إظهار"));
    });
    auto* passRow = new QHBoxLayout();
    passRow->addWidget(passcode_, 1);
    passRow->addWidget(reveal_);
    // pair() takes widgets, so the passcode and its button are wrapped in one. The wrapper's
    // margins are zero to keep the field in line with its neighbour.
    auto* passBox = new QWidget(body);
    passBox->setLayout(passRow);
    passRow->setContentsMargins(0, 0, 0, 0);
    col->addLayout(pair(accessories_, passBox));
    estimate_ = field(body, "estimate", QStringLiteral("التكلفة المبدئية"));
    deposit_ = field(body, "deposit", QStringLiteral("المقدم"));
    for (auto* f : {estimate_, deposit_}) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addLayout(pair(estimate_, deposit_));
    technician_ = field(body, "technician", QStringLiteral("الفني"), Icon::Person);
    new Suggestions(
        technician_, [this](const QString& t) { return technicianSuggestions(ctx_.store, t); }, true);
    col->addWidget(technician_);

    auto* wRow = new QHBoxLayout();
    wRow->addWidget(new QLabel(QStringLiteral("ضمان الصيانة:"), body));
    warranty_ = new ChoiceChips(body);
    warranty_->setObjectName(QStringLiteral("warranty"));
    // The chip's key is the number of days as text, which save() turns back with toInt(): "7"
    // becomes 7 and "0" means no warranty. A new choice needs a numeric key too.
    for (int days : {0, 7, 30, 90})
        warranty_->addChoice(QString::number(days),
                             days == 0 ? QStringLiteral("بدون") : QStringLiteral("%1 يوم").arg(days));
    // Must be one of the keys added above.
    warranty_->setValue(QStringLiteral("30"));
    wRow->addWidget(warranty_, 1);
    col->addLayout(wRow);

    errorLabel_ = makeErrorLabel(body);
    col->addWidget(errorLabel_);
    auto* saveButton =
        new QPushButton(makeIcon(Icon::Print, Qt::white), QStringLiteral("حفظ وطباعة إيصال الاستلام"), body);
    saveButton->setObjectName(QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, &NewRepairScreen::save);
    col->addWidget(saveButton);
    col->addStretch(1);

    // The customers to choose from and the warranty of the device typed.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Party, RepairTicket>(); },
        [this] { refresh(); });
    // The first fill; with no error and no IMEI yet it also hides the error line and the banner.
    refresh();
    // The picked customer lives in customer_ and not in a text field, so it is reported here
    // separately.
    askBeforeLeaving(this, [this] { return bool(customer_); });
}

// A non-null customer has to be the very object in the store's list, since syncCustomers(), called
// through refresh(), looks it up by pointer and drops a stranger.
void NewRepairScreen::setCustomer(std::shared_ptr<const Party> customer) {
    customer_ = std::move(customer);
    refresh();
}

// Brings the box in line with the store and finds the row of customer_ again, because rows shift
// when customers are added or removed. It may reset customer_, so code that depends on the choice
// has to run after it.
void NewRepairScreen::syncCustomers() {
    const auto& customers = ctx_.store.customers;
    QStringList items{QStringLiteral("عميل جديد (اكتب بياناته)")};
    for (const auto& c : customers) items << c->name + QStringLiteral(" • ") + c->phone;
    int at = 0;
    if (customer_) {
        const auto it = std::find(customers.begin(), customers.end(), customer_);
        if (it == customers.end())
            customer_.reset();  // removed meanwhile
        else
            at = int(it - customers.begin()) + 1;
    }
    // refresh() runs on each change of the IMEI, so the rows are compared first and rebuilt only
    // when a text or their number differs.
    bool same = customerBox_->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i) same = customerBox_->itemText(i) == items[i];
    if (!same) {
        customerBox_->clear();
        customerBox_->addItems(items);
    }
    // Setting the index from code does not emit activated, so this does not come back through
    // setCustomer().
    customerBox_->setCurrentIndex(at);
}

void NewRepairScreen::refresh() {
    // Goes first: it can drop a customer who is gone, and the name and phone fields below must
    // then appear.
    syncCustomers();
    // Hiding keeps the typed text, so going back to a new customer shows it again.
    name_->setVisible(!customer_);
    phone_->setVisible(!customer_);
    const QString banner = warrantyBanner(ctx_.store, imei_->text());
    banner_->setText(banner);
    banner_->setVisible(!banner.isEmpty());
    // error_ is changed only by save(), so a refusal stays on show while the user corrects the
    // fields, until the next attempt.
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
}

void NewRepairScreen::save() {
    // A picked customer's stored name wins over anything still typed in the hidden field.
    const QString customerName = customer_ ? customer_->name : name_->text().trimmed();
    const double estimate = parseNum(estimate_->text());
    const double deposit = parseNum(deposit_->text());
    // Missing texts are reported before bad amounts, one message at a time. Spaces alone count as
    // empty, and zero is an accepted amount: an estimate of -50 is refused, 0 passes.
    if (customerName.isEmpty() || device_->text().trimmed().isEmpty() || issue_->text().trimmed().isEmpty())
        error_ = kRefused;
    else if (estimate < 0 || deposit < 0)  // a negative deposit would make the delivery collect too much
        error_ = kBadAmount;
    else
        error_.clear();
    if (!error_.isEmpty()) {
        refresh();
        return;
    }
    RepairIntake in;
    // No id tells the store that the customer was typed in; the name and phone then come from the
    // form.
    in.customerId = customer_ ? std::optional<QString>(customer_->id) : std::nullopt;
    in.imei = imei_->text();
    in.accessories = accessories_->text();
    in.passcode = passcode_->text();
    in.deposit = deposit;
    in.technician = technician_->text();
    in.warrantyDays = warranty_->value().toInt();
    std::shared_ptr<const RepairTicket> ticket;
    // The store can refuse with a SerialError. Its message goes to the error line and the form
    // stays open with everything typed.
    try {
        ticket = ctx_.store.openRepair(customerName, device_->text(), issue_->text(),
                                       customer_ ? customer_->phone : phone_->text(), estimate, in);
    } catch (const SerialError& e) {
        error_ = e.message;
        refresh();
        return;
    }
    // The ticket is already saved at this point; without a navigator only the change of screen and
    // the receipt are left out.
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // Taken before pop(), after which no member may be read, because the form may be gone. nav,
    // ctx and ticket are locals and stay usable.
    AppContext& ctx = ctx_;
    nav->pop();  // the form goes; the ticket takes its place
    nav->push(new RepairDetailScreen(ctx, ticket));
    // Printing needs both services. The navigator serves as the widget here, since the form has
    // left the screen.
    if (ctx.print && ctx.files) printRepair(nav, PrintEnv{ctx.store, *ctx.print, *ctx.files}, ticket, false);
}

}  // namespace zv
