/*
 * Shows one installment plan with its totals, schedule and guarantor, and collects money on it.
 * The constructor builds empty rows and buttons once; refresh() then fills them from the plan and
 * the store and decides which are visible. The plan is held as const and is not changed here: the
 * collecting methods ask for an amount and pass it to the store. They do not redraw anything
 * themselves, as the subscription made in the constructor calls refresh() when the store reports a
 * relevant change.
 */
#include "screens/devices/plan_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/money.h"
#include "screens/common/page_kit.h"
#include "screens/counter/invoices_screen.h"
#include "screens/devices/contract_screen.h"
#include "screens/devices/installments_screen.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

namespace {

// Searches the invoices by id and gives null when the plan's sale is not among them; callers hide
// or skip the invoice link then.
std::shared_ptr<const Invoice> saleInvoice(const AppStore& store, const InstallmentPlan& plan) {
    for (const auto& inv : store.invoices)
        if (inv->id == plan.invoiceId) return inv;
    return nullptr;
}

// One installment of the schedule: a badge with its state, its due day and amount, and where it stands.
QWidget* scheduleCard(QWidget* parent, const Installment& i, const DateTime& now) {
    // Paid wins over late, so an installment settled after its day is green. Red is left for
    // unpaid late ones, grey for the rest.
    const bool paid = i.isPaid(), late = !paid && i.isLate(now);
    const QColor state = paid ? colors::green : late ? colors::red : colors::blueGrey;
    // namedCard hands back the card's column through this pointer, and the row below is put into
    // it.
    QVBoxLayout* unused = nullptr;
    QFrame* card = namedCard(parent, &unused, "installment");
    auto* row = new QHBoxLayout();
    unused->addLayout(row);
    auto* badge = new QLabel(paid ? QStringLiteral("✓") : QString::number(i.index), card);
    badge->setObjectName(QStringLiteral("badge"));
    // A square of 36 with a corner radius of 18 makes a circle.
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("border-radius: 18px; background: rgba(%1,%2,%3,0.12); color: %4;"
                                        " font-weight: 800;")
                             .arg(state.red())
                             .arg(state.green())
                             .arg(state.blue())
                             .arg(state.name()));
    row->addWidget(badge);
    auto* texts = new QVBoxLayout();
    auto* title = new QLabel(fmtDay(i.due) + QStringLiteral("  •  ") + money(i.amount), card);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(appFont(14, QFont::Bold));
    texts->addWidget(title);
    QString sub;
    // The order of the cases matters. A part payment is tested before lateness, so 200 paid of 500
    // reads as 200 paid and 300 left even when late, and only the red badge tells that it is. The
    // days late appear just for installments with nothing paid. A paid one without a date shows
    // the word alone.
    if (paid)
        sub = QStringLiteral("اتدفع ") + (i.paidAt ? fmtDay(*i.paidAt) : QString());
    else if (i.paid > 0)
        sub = QStringLiteral("اتدفع منه ") + money(i.paid) + QStringLiteral(" — باقي ") +
              money(i.amount - i.paid);
    else if (!late)
        sub = i.isDueToday(now) ? QStringLiteral("مستحق النهارده") : QStringLiteral("لسه");
    else
        sub = QStringLiteral("متأخر %1 يوم").arg(i.daysLate(now));
    auto* subtitle = makeNote(sub, card);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    return card;
}

}  // namespace

// The plan must not be null: its code goes into the page title straight away.
PlanDetailScreen::PlanDetailScreen(AppContext& ctx, std::shared_ptr<const InstallmentPlan> plan,
                                   QWidget* parent)
    : QWidget(parent), ctx_(ctx), plan_(std::move(plan)) {
    const PageFrame page = makePageFrame(this, "planDetailScreen", QStringLiteral("تقسيط ") + plan_->code());
    QWidget* body = page.body;
    QVBoxLayout* col = page.column;
    QVBoxLayout* c = nullptr;
    col->addWidget(namedCard(body, &c, "card"));
    customer_ = new QLabel(body);
    customer_->setObjectName(QStringLiteral("customer"));
    customer_->setFont(appFont(20, QFont::ExtraBold));
    c->addWidget(customer_);
    phone_ = new QLabel(body);
    phone_->setObjectName(QStringLiteral("phone"));
    phone_->setAlignment(Qt::AlignTrailing);
    phone_->setLayoutDirection(Qt::LeftToRight);
    c->addWidget(phone_);
    c->addWidget(makeDivider(body));
    // Makes a row with an empty value for refresh() to fill and returns it to be kept in a member.
    // The lambda captures locals by reference, so it is for use within the constructor only.
    auto row = [&](QVBoxLayout* to, const char* name, const QString& key, bool bold = false,
                   QColor color = {}) {
        auto* r = new RowKV(key, QString(), bold, color, body);
        r->setObjectName(QLatin1String(name));
        to->addWidget(r);
        return r;
    };
    goods_ = row(c, "r_goods", QStringLiteral("تمن البضاعة"));
    down_ = row(c, "r_down", QStringLiteral("المقدم"), false, colors::green);
    // Without a key here, because the key contains the plan's percentage and is written in
    // refresh().
    markup_ = row(c, "r_markup", QString());
    total_ = row(c, "r_total", QStringLiteral("إجمالي الأقساط"), true);
    paid_ = row(c, "r_paid", QStringLiteral("اتدفع"), false, colors::green);
    remaining_ = row(c, "r_remaining", QStringLiteral("المتبقي"), true);
    lateFee_ = row(c, "r_lateFee", QStringLiteral("غرامة القسط المتأخر"));
    feesDue_ = row(c, "r_feesDue", QStringLiteral("غرامات مستحقة"), false, colors::red);

    collect_ = new QPushButton(makeIcon(Icon::Money, Qt::white), QString(), body);
    collect_->setObjectName(QStringLiteral("collect"));
    collect_->setMinimumHeight(48);
    collect_->setStyleSheet(
        QStringLiteral("QPushButton#collect { background: %1; color: white; }").arg(colors::green.name()));
    // collect() is a coroutine. The returned task is dropped and the coroutine goes on by itself
    // once the dialog answers, so it has to check on its own that the screen still exists.
    connect(collect_, &QPushButton::clicked, this, [this] { collect(); });
    col->addWidget(collect_);
    collectFee_ = new QPushButton(makeIcon(Icon::Warning, colors::red), QString(), body);
    collectFee_->setObjectName(QStringLiteral("collectFee"));
    collectFee_->setProperty("variant", QStringLiteral("text"));
    collectFee_->setStyleSheet(QStringLiteral("color: %1;").arg(colors::red.name()));
    connect(collectFee_, &QPushButton::clicked, this, [this] { collectLateFee(); });
    col->addWidget(collectFee_);
    auto* buttons = new QHBoxLayout();
    remind_ = new QPushButton(brandIcon(Icon::Chat), QStringLiteral("تذكير واتساب"), body);
    remind_->setObjectName(QStringLiteral("remind"));
    remind_->setProperty("variant", QStringLiteral("outlined"));
    connect(remind_, &QPushButton::clicked, this, &PlanDetailScreen::remind);
    auto* contract = new QPushButton(brandIcon(Icon::Receipt), QStringLiteral("العقد"), body);
    contract->setObjectName(QStringLiteral("contract"));
    contract->setProperty("variant", QStringLiteral("outlined"));
    connect(contract, &QPushButton::clicked, this, [this] {
        if (auto* nav = Navigator::of(this)) nav->push(new ContractScreen(ctx_, plan_));
    });
    buttons->addWidget(remind_, 1);
    buttons->addWidget(contract, 1);
    col->addLayout(buttons);
    invoice_ = new QPushButton(brandIcon(Icon::Receipt), QString(), body);
    invoice_->setObjectName(QStringLiteral("invoice"));
    invoice_->setProperty("variant", QStringLiteral("text"));
    // The invoice is looked up again at the click and not captured, so the button opens what the
    // store holds at that moment.
    connect(invoice_, &QPushButton::clicked, this, [this] {
        if (auto inv = saleInvoice(ctx_.store, *plan_))
            if (auto* nav = Navigator::of(this)) nav->push(new InvoiceDetailScreen(ctx_, inv));
    });
    col->addWidget(invoice_);

    col->addWidget(new SectionTitle(QStringLiteral("جدول الأقساط"), nullptr, body));
    auto* scheduleBox = new QWidget(body);
    scheduleBox->setObjectName(QStringLiteral("schedule"));
    // The layout belongs to scheduleBox, which rebuildSchedule() gets back through parentWidget()
    // as the parent of the cards.
    schedule_ = new QVBoxLayout(scheduleBox);
    schedule_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(scheduleBox);

    QVBoxLayout* gc = nullptr;
    // Built whether or not the plan has a guarantor; refresh() hides the card when there is none.
    guarantor_ = namedCard(body, &gc, "guarantor");
    auto* head = new QLabel(QStringLiteral("الكفيل"), guarantor_);
    head->setFont(appFont(15, QFont::Bold));
    gc->addWidget(head);
    gName_ = row(gc, "g_name", QStringLiteral("الاسم"));
    gPhone_ = row(gc, "g_phone", QStringLiteral("الموبايل"));
    gIdNo_ = row(gc, "g_idNo", QStringLiteral("رقم البطاقة"));
    col->addWidget(guarantor_);
    col->addStretch(1);

    // The plan, its customer and its sale.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            // A change to any customer or invoice counts, not just this plan's, because refresh()
            // looks both up by id again and either may appear or disappear.
            return c.names(*plan_) || c.listMoved<InstallmentPlan>() || c.touches<Party, Invoice>();
        },
        [this] { refresh(); });
    refresh();
}

// Can be called at any time and sets each value and visibility anew, so nothing depends on what
// was shown before. A customer who no longer exists becomes a dash, with the phone and the
// reminder hidden.
void PlanDetailScreen::refresh() {
    const AppStore& store = ctx_.store;
    const InstallmentPlan& p = *plan_;
    const DateTime now = store.clock().now();
    const auto customer = store.partyById(p.customerId);
    customer_->setText(customer ? customer->name : QStringLiteral("—"));
    phone_->setText(customer ? customer->phone : QString());
    phone_->setVisible(customer && !customer->phone.isEmpty());
    goods_->setValue(money(p.goodsTotal));
    down_->setValue(money(p.downPayment));
    markup_->setKey(QStringLiteral("الزيادة (") + qty(p.markupPercent) + QStringLiteral("%)"));
    markup_->setValue(money(p.markup()));
    total_->setValue(money(p.scheduleTotal()));
    paid_->setValue(money(p.paidTotal()));
    remaining_->setValue(money(p.remaining()));
    // Compared with kDueEps and not with zero, so that a tiny remainder left by floating-point
    // sums still shows as settled, in green.
    remaining_->setColor(p.remaining() > kDueEps ? colors::red : colors::green);
    lateFee_->setValue(money(p.lateFee));
    lateFee_->setVisible(p.lateFee > 0);
    // Depends on the time as well as on the plan, so the figure is that of the last refresh;
    // collectLateFee() works it out again when pressed.
    const double fees = p.lateFeesDue(now);
    feesDue_->setValue(money(fees));
    feesDue_->setVisible(fees > 0);

    // Null when no installment is left to pay, so each use below is guarded by it.
    const Installment* next = p.nextDue();
    collect_->setVisible(!p.closed() && next);
    // The button names what is still open on the next installment: number 3 of 500 with 200
    // already paid shows 300.
    if (next)
        collect_->setText(QStringLiteral("تحصيل القسط %1 • ").arg(next->index) +
                          money(next->amount - next->paid));
    // Follows the fees alone and does not ask whether the plan is closed, unlike the button for
    // installments.
    collectFee_->setVisible(fees > 0);
    collectFee_->setText(QStringLiteral("تحصيل غرامة التأخير (") + money(fees) + u')');
    // The same conditions as the early return in remind(); change them together, or the button
    // would show and do nothing.
    remind_->setVisible(next && customer && !customer->phone.isEmpty());
    const auto inv = saleInvoice(store, p);
    invoice_->setVisible(bool(inv));
    if (inv) invoice_->setText(QStringLiteral("فاتورة البيع رقم %1").arg(inv->number));
    rebuildSchedule();
    guarantor_->setVisible(!p.guarantor.isEmpty());
    // The values are set even while the card is hidden; an empty phone or ID number hides just its
    // own row.
    gName_->setValue(p.guarantor.name);
    gPhone_->setValue(p.guarantor.phone);
    gPhone_->setVisible(!p.guarantor.phone.isEmpty());
    gIdNo_->setValue(p.guarantor.idNo);
    gIdNo_->setVisible(!p.guarantor.idNo.isEmpty());
}

// Throws the old cards away and builds one for each installment in the plan's order. Without
// clearing first, each refresh would add the whole schedule again.
void PlanDetailScreen::rebuildSchedule() {
    clearLayout(schedule_);
    // Read once for the loop, so all the cards are judged late or due against the same moment.
    const DateTime now = ctx_.store.clock().now();
    for (const Installment& i : plan_->schedule)
        schedule_->addWidget(scheduleCard(schedule_->parentWidget(), i, now));
}

// Suspends while the amount dialog is open, and the screen or the plan's data may change
// meanwhile. What is needed afterwards is therefore checked or read again after the wait.
QCoro::Task<> PlanDetailScreen::collect() {
    QPointer<PlanDetailScreen> self(this);
    const Installment* next = plan_->nextDue();
    if (!next) co_return;
    // Title, label and amount are locals of the coroutine, so they live on in its frame while the
    // dialog is open.
    const QString title = QStringLiteral("تحصيل أقساط");
    const QString label = QStringLiteral("المبلغ المحصّل");
    // The open part is copied out as the suggested amount before the wait, and next is not used
    // after it. With 200 paid of 500 the dialog starts at 300.
    const std::optional<double> due = next->amount - next->paid;
    const auto amount = co_await askAmount(this, title, due, label);
    // self comes first: if the screen was destroyed during the wait, ctx_ and plan_ must not be
    // touched. No answer, zero or a negative amount collects nothing.
    if (!self || !amount || *amount <= 0) co_return;
    // The amount is not limited to the suggested one: 700 typed where 300 was open goes to the
    // store whole.
    ctx_.store.payInstallments(*plan_, *amount);
}

// Works like collect(), with the fees due at the moment of the click as the suggested amount.
QCoro::Task<> PlanDetailScreen::collectLateFee() {
    QPointer<PlanDetailScreen> self(this);
    const double fees = plan_->lateFeesDue(ctx_.store.clock().now());
    const QString title = QStringLiteral("تحصيل غرامة تأخير");
    const QString label = QStringLiteral("المبلغ");
    const std::optional<double> initial = fees;
    const auto amount = co_await askAmount(this, title, initial, label);
    // The screen is checked before its members are used, as in collect().
    if (!self || !amount || *amount <= 0) co_return;
    ctx_.store.collectLateFee(*plan_, *amount);
}

// Looks the customer and the next installment up again instead of relying on the button's
// visibility, as both are dereferenced for the message. The reminder is about the next unpaid
// installment, the one the collect button names.
void PlanDetailScreen::remind() {
    const auto customer = ctx_.store.partyById(plan_->customerId);
    const Installment* next = plan_->nextDue();
    if (!customer || customer->phone.isEmpty() || !next) return;
    openWhatsApp(this, ctx_.urls, customer->phone, installmentReminder(ctx_.store, *plan_, *next, *customer));
}

}  // namespace zv
