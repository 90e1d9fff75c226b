/*
 * Shows the shop's installment plans in three tabs, due, running and finished, under cards with
 * their totals. installmentsView gathers the lists and sums from the store in one pass, and
 * refresh puts them into the cards, the tab labels and the three list models. Tapping a plan
 * pushes its detail screen. The due list handles its taps in an event filter, because one part of
 * each row opens a WhatsApp reminder instead, with the text made by installmentReminder.
 */
#include "screens/devices/installments_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "screens/common/page_kit.h"
#include "screens/devices/plan_detail_screen.h"
#include "ui/card_list.h"
#include "ui/choices.h"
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
constexpr int kDueRowHeight = 76;
constexpr int kChatZone = 56;  // the width at the row's end edge that is its chat button

// What is still to be paid after part payments: 1000 with 400 paid leaves 600.
double openAmount(const Installment& i) {
    return i.amount - i.paid;
}
}  // namespace

QString installmentReminder(const AppStore& store, const InstallmentPlan& plan, const Installment& inst,
                            const Party& customer) {
    // The time is read once, so the late test and the number of days late are judged at the same
    // moment.
    const DateTime now = store.clock().now();
    QString s;
    auto line = [&s](const QString& l) { s += l + u'\n'; };
    line(QStringLiteral("أهلًا ") + customer.name + QStringLiteral(" 👋"));
    const bool late = inst.isLate(now);
    // arg is applied to the literal before the other pieces are joined on, so a percent sign in
    // the amount or date cannot be taken for a placeholder.
    if (late)
        line(QStringLiteral("بنفكّرك إن القسط رقم %1 (").arg(inst.index) + money(openAmount(inst)) +
             QStringLiteral(") كان مستحق يوم ") + fmtDay(inst.due) +
             QStringLiteral(" ومتأخر %1 يوم.").arg(inst.daysLate(now)));
    else
        line(QStringLiteral("بنفكّرك إن القسط رقم %1 بقيمة ").arg(inst.index) + money(openAmount(inst)) +
             QStringLiteral(" مستحق يوم ") + fmtDay(inst.due) + u'.');
    // Counts the installments not yet paid: a schedule of 12 with 5 paid gives 7. The size is cast
    // first to keep the subtraction signed.
    line(QStringLiteral("خطة التقسيط ") + plan.code() + QStringLiteral(" — المتبقي ") +
         money(plan.remaining()) +
         QStringLiteral(" (%1 قسط).").arg(int(plan.schedule.size()) - plan.paidCount()));
    // The fee is mentioned only when this installment is late and the plan charges one.
    if (late && plan.lateFee > 0)
        line(QStringLiteral("غرامة التأخير: ") + money(plan.lateFee) + QStringLiteral(" لكل قسط متأخر."));
    // WhatsApp shows text between asterisks in bold.
    line(u'*' + store.settings.storeName + u'*');
    return s;
}

InstallmentsView installmentsView(const AppStore& store) {
    InstallmentsView v;
    const DateTime now = store.clock().now();
    v.due = store.dueInstallments();
    // Each due installment goes into exactly one of the two sums, with its open amount. One that
    // is due but not yet late, such as today's, belongs to soonTotal.
    for (const auto& [plan, inst] : v.due)
        (inst->isLate(now) ? v.lateTotal : v.soonTotal) += openAmount(*inst);
    for (const auto& p : store.plans) {
        if (p->closed()) {
            v.finished.push_back(p);
        } else {
            v.running.push_back(p);
            // Finished plans add nothing to `owed`, so the sum matches the count of running plans
            // shown beside it.
            v.owed += p->remaining();
        }
    }
    return v;
}

// ---- DueListModel ----

DueListModel::DueListModel(AppStore& store, QObject* parent) : RowListModel(parent), store_(store) {}

std::shared_ptr<const Party> DueListModel::remindable(int row) const {
    return remindable(at(row));
}

// Gives the customer a reminder can go to, or null when the customer is not in the store or has no
// phone. The chat icon's colour and the tap both ask here, so a grey icon is also one that does
// nothing.
std::shared_ptr<const Party> DueListModel::remindable(const DueInstallment& due) const {
    auto c = store_.partyById(due.first->customerId);
    return c && !c->phone.isEmpty() ? c : nullptr;
}

QVariant DueListModel::rowData(const DueInstallment& due, int role) const {
    const auto& [plan, inst] = due;
    const DateTime now = store_.clock().now();
    const bool late = inst->isLate(now), today = inst->isDueToday(now);
    // Late is tested first and wins, then today, then upcoming. The subtitle below follows the
    // same order, so colour and wording agree.
    const QColor state = late ? colors::red : today ? colors::orange : colors::blue;
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole: {
            const auto c = store_.partyById(plan->customerId);
            return c ? c->name : QStringLiteral("—");
        }
        case CardRole::Subtitle:
            return plan->code() + QStringLiteral(" • ") + fmtDay(inst->due) + QStringLiteral(" • ") +
                   (late    ? QStringLiteral("متأخر %1 يوم").arg(inst->daysLate(now))
                    : today ? QStringLiteral("النهارده")
                            : QStringLiteral("قريب"));
        case CardRole::Lead:
            return int(CardLead::Text);
        case CardRole::LeadText:
            return QString::number(inst->index);
        case CardRole::LeadColor:
        case CardRole::TrailingColor:
            return state;
        case CardRole::Trailing:
            return money(openAmount(*inst));
        case CardRole::EndIcon:
            return int(Icon::Chat);
        case CardRole::EndIconColor:
            return remindable(due) ? colors::green : colors::lightGrey;
        case Qt::ToolTipRole:
            return QStringLiteral("تذكير واتساب");
        default:
            return {};
    }
}

// ---- PlanListModel ----

PlanListModel::PlanListModel(AppStore& store, QObject* parent) : RowListModel(parent), store_(store) {}

QVariant PlanListModel::rowData(const std::shared_ptr<const InstallmentPlan>& plan, int role) const {
    const InstallmentPlan& p = *plan;
    // Used by the subtitle, the end icon and its colour, so the three agree on whether the plan is
    // late.
    const auto lateCount = p.late(store_.clock().now()).size();
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole: {
            const auto c = store_.partyById(p.customerId);
            return (c ? c->name : QStringLiteral("—")) + QStringLiteral(" • ") + p.code();
        }
        case CardRole::Progress:
            // A schedule that totals zero would divide by zero, so it reads as no progress. 3000
            // paid of 12000 gives 0.25.
            return p.scheduleTotal() == 0 ? 0.0 : p.paidTotal() / p.scheduleTotal();
        case CardRole::Subtitle: {
            QString s = QStringLiteral("%1/%2 قسط • المتبقي ").arg(p.paidCount()).arg(p.schedule.size()) +
                        money(p.remaining());
            if (lateCount > 0) s += QStringLiteral(" • %1 متأخر").arg(lateCount);
            return s;
        }
        case CardRole::EndIcon:
            // Lateness comes before closure, so the warning wins if both hold. A running plan with
            // nothing late has no end icon.
            if (lateCount > 0) return int(Icon::Warning);
            if (p.closed()) return int(Icon::Check);
            return {};
        case CardRole::EndIconColor:
            return lateCount > 0 ? colors::red : colors::green;
        default:
            return {};
    }
}

// ---- InstallmentsScreen ----

InstallmentsScreen::InstallmentsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page =
        makePageFrame(this, "installmentsScreen", QStringLiteral("التقسيط"), {.body = PageBody::fixed});
    QWidget* body = page.body;
    auto* cards = new QHBoxLayout();
    late_ = new StatCard(QStringLiteral("متأخر"), QString(), Icon::Warning, colors::red, {}, body);
    late_->setObjectName(QStringLiteral("lateCard"));
    soon_ = new StatCard(QStringLiteral("مستحق خلال 3 أيام"), QString(), Icon::Calendar, colors::orange, {},
                         body);
    soon_->setObjectName(QStringLiteral("soonCard"));
    cards->addWidget(late_, 1);
    cards->addWidget(soon_, 1);
    page.column->addLayout(cards);
    owed_ = new StatCard(QString(), QString(), Icon::Wallet, Tint::brand(), {}, body);
    owed_->setObjectName(QStringLiteral("owedCard"));
    page.column->addWidget(owed_);
    tabs_ = new SegmentedButtons(body);
    tabs_->setObjectName(QStringLiteral("tabs"));
    // Three segments without text, since the labels carry counts that refresh writes. Their order
    // must match the pages added below, as one index selects both.
    tabs_->setSegments({{QString(), std::nullopt}, {QString(), std::nullopt}, {QString(), std::nullopt}});
    connect(tabs_, &SegmentedButtons::selectedChanged, this, &InstallmentsScreen::setTab);
    page.column->addWidget(tabs_);

    pages_ = new QStackedWidget(body);
    due_ = new DueListModel(ctx_.store, this);
    running_ = new PlanListModel(ctx_.store, this);
    finished_ = new PlanListModel(ctx_.store, this);
    // The due tab is a stack within the stack, which lets it swap its list for the empty message
    // without disturbing the outer tab index.
    auto* duePage = new QStackedWidget(pages_);
    dueList_ = makeCardList(duePage, due_, kDueRowHeight, QStringLiteral("dueList"));
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // not see the taps.
    dueList_->viewport()->installEventFilter(this);
    noDue_ = new EmptyState(Icon::Calendar, QStringLiteral("مفيش أقساط مستحقة دلوقتي 👌"), duePage);
    noDue_->setObjectName(QStringLiteral("noDue"));
    duePage->addWidget(dueList_);
    duePage->addWidget(noDue_);
    pages_->addWidget(duePage);
    for (auto [model, name] : {std::pair{running_, "runningList"}, std::pair{finished_, "finishedList"}}) {
        auto* list = makeCardList(pages_, model, 84, QLatin1String(name));
        connect(list, &QListView::clicked, this,
                [this, model = model](const QModelIndex& i) { openPlan(model->planAt(i.row())); });
        pages_->addWidget(list);
    }
    page.column->addWidget(pages_, 1);
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<InstallmentPlan, Party>(); },
        [this] { refresh(); });
    // Also does the first refresh, so it has to wait until the cards, tabs, pages and models
    // exist.
    setTab(0);
}

bool InstallmentsScreen::eventFilter(QObject* o, QEvent* e) {
    // A tap on the due row opens the plan; a tap on its end edge is the chat button.
    if (o == dueList_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        const QModelIndex index = dueList_->indexAt(pos);
        if (index.isValid()) {
            const QRect r = dueList_->visualRect(index);
            const bool rtl = dueList_->layoutDirection() == Qt::RightToLeft;
            // The chat zone is at the left in a right-to-left list and at the right otherwise. In
            // a row with x from 0 to 399, that is x below 56 or above 343.
            const bool chat = rtl ? pos.x() < r.left() + kChatZone : pos.x() > r.right() - kChatZone;
            if (chat)
                remind(index.row());
            else
                openPlan(due_->at(index.row()).first);
            // Reports the release as handled, so the view does not act on it too. A release below
            // the last row has no valid index and goes on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Serves both the tab buttons and the constructor, so it sets the selected segment as well as the
// page. The refresh reads the store again, so days late are worked out against the present time.
void InstallmentsScreen::setTab(int tab) {
    tab_ = tab;
    tabs_->setSelected(tab);
    pages_->setCurrentIndex(tab);
    refresh();
}

void InstallmentsScreen::remind(int row) {
    const auto customer = due_->remindable(row);
    if (!customer) return;  // the button is disabled
    // The row is the one remindable was just asked about, so the customer belongs to this plan and
    // installment.
    const auto& [plan, inst] = due_->at(row);
    openWhatsApp(this, ctx_.urls, customer->phone, installmentReminder(ctx_.store, *plan, *inst, *customer));
}

void InstallmentsScreen::openPlan(const std::shared_ptr<const InstallmentPlan>& plan) {
    if (auto* nav = Navigator::of(this)) nav->push(new PlanDetailScreen(ctx_, plan));
}

void InstallmentsScreen::refresh() {
    InstallmentsView v = installmentsView(ctx_.store);
    late_->setValue(money(v.lateTotal));
    soon_->setValue(money(v.soonTotal));
    owed_->setTitle(QStringLiteral("إجمالي المتبقي على العملاء (%1 خطة)").arg(v.running.size()));
    owed_->setValue(money(v.owed));
    tabs_->segment(0)->setText(QStringLiteral("مستحق (%1)").arg(v.due.size()));
    tabs_->segment(1)->setText(QStringLiteral("شغالة (%1)").arg(v.running.size()));
    tabs_->segment(2)->setText(QStringLiteral("خلصت (%1)").arg(v.finished.size()));
    // Relies on the due list being a direct child of its stack, as addWidget makes it.
    auto* duePage = static_cast<QStackedWidget*>(dueList_->parentWidget());
    // The emptiness test and the counts above have to come before the lists are moved into the
    // models, as a moved-from list no longer tells its size.
    duePage->setCurrentWidget(v.due.empty() ? static_cast<QWidget*>(noDue_) : dueList_);
    due_->show(std::move(v.due));
    running_->show(std::move(v.running));
    finished_->show(std::move(v.finished));
}

}  // namespace zv
