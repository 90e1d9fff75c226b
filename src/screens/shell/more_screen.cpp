/*
 * Turns the store's state into a list of entries and shows them as cards that each push a screen.
 * moreEntries decides which entries exist and writes their one-line summaries; refresh hides the
 * cards, then creates or updates one for each entry that has a screen factory. It runs again on
 * the store changes listed in the constructor and when the online link changes. Cards are kept in
 * a map keyed by target, so the enum's order is also their order on the page.
 */
#include "screens/shell/more_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"
#include "ui/card_list.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {

namespace {

// QString::number ignores the locale, so counts come out in Latin digits.
QString n(qsizetype v) {
    return QString::number(v);
}
}  // namespace

QString onlineStoreSubtitle(const OnlineLinkSummary& link) {
    // Both flags are needed: a link that is set up but has no connection time still shows the
    // general line, and the shop's name and counts are left out.
    if (!link.configured || !link.connected) return QStringLiteral("بيع في المحل وأونلاين بمخزون واحد");
    QString t = QStringLiteral("متصل بـ ") + link.shopName + QStringLiteral(" • ") + n(link.selected) +
                QStringLiteral(" منتج أونلاين");
    // With 12 products chosen and 3 jobs waiting the line ends in both figures; with 0 waiting it
    // stops after the 12.
    if (link.queued > 0) t += QStringLiteral(" • ") + n(link.queued) + QStringLiteral(" مستني");
    return t;
}

// Entries must be added in the order of MoreTarget, because refresh places cards by the enum's
// value. With the module switches off, a cashier gets five entries and a manager eight; with them
// on, a manager gets all thirteen.
std::vector<MoreEntry> moreEntries(const AppStore& store, const OnlineLinkSummary& link) {
    const AppSettings& s = store.settings;
    const bool manager = store.isAdmin();
    std::vector<MoreEntry> out;
    if (s.modRepairs) {
        // Two separate tests on each ticket, so one that passes both counts in both figures.
        qsizetype open = 0, ready = 0;
        for (const auto& r : store.repairs) {
            if (r->isOpen()) ++open;
            if (r->status == RepairStatus::ready) ++ready;
        }
        out.push_back(
            {MoreTarget::Repairs, Icon::Tools, colors::purple, QStringLiteral("الصيانة"),
             n(open) + QStringLiteral(" جهاز في الورشة • ") + n(ready) + QStringLiteral(" جاهز للتسليم")});
    }
    if (s.modInstallments) {
        qsizetype running = 0;
        for (const auto& p : store.plans)
            if (!p->closed()) ++running;
        // The first figure counts due instalments and the second counts plans, so one plan can add
        // several to the first.
        out.push_back({MoreTarget::Installments, Icon::Calendar, colors::orange, QStringLiteral("التقسيط"),
                       n(qsizetype(store.dueInstallments().size())) +
                           QStringLiteral(" قسط مستحق أو متأخر • ") + n(running) +
                           QStringLiteral(" خطة شغالة")});
    }
    if (s.modWallets) {
        out.push_back({MoreTarget::Wallets, Icon::Wallet, colors::green, QStringLiteral("المحافظ"),
                       n(qsizetype(store.activeWallets().size())) + QStringLiteral(" محفظة • رصيد ") +
                           money(store.walletsTotal())});
    }
    out.push_back({MoreTarget::OnlineOrders, Icon::Shop, colors::orange, QStringLiteral("الطلبات الأونلاين"),
                   n(store.newOrdersCount()) + QStringLiteral(" طلب جديد")});
    if (manager)
        out.push_back({MoreTarget::OnlineStore, Icon::Share, colors::blue, QStringLiteral("متجرك الإلكتروني"),
                       onlineStoreSubtitle(link)});
    // One switch governs two entries, the device register and the used-device purchases.
    if (s.modDevices) {
        qsizetype available = 0;
        for (const auto& d : store.devices)
            if (d->status == DeviceStatus::available) ++available;
        out.push_back({MoreTarget::Devices, Icon::Phone, colors::green, QStringLiteral("سجل الأجهزة (IMEI)"),
                       n(available) + QStringLiteral(" جهاز متاح • دوّر بالـIMEI")});
        out.push_back({MoreTarget::UsedBuys, Icon::Phone, colors::orange,
                       QStringLiteral("المستعمل والاستبدال"),
                       QStringLiteral("شراء جهاز من عميل • فحص • بيانات البايع")});
    }
    out.push_back({MoreTarget::Invoices, Icon::Receipt, colors::ink, QStringLiteral("الفواتير"),
                   QStringLiteral("مبيعات • أونلاين • مشتريات")});
    out.push_back({MoreTarget::Purchase, Icon::Cart, colors::purple, QStringLiteral("فاتورة شراء"),
                   QStringLiteral("استلام بضاعة من مورد")});
    out.push_back({MoreTarget::Suppliers, Icon::Truck, colors::teal, QStringLiteral("الموردين"),
                   QStringLiteral("الحسابات والمستحقات")});
    out.push_back({MoreTarget::Safe, Icon::Wallet, colors::green, QStringLiteral("الخزنة والمصروفات"),
                   QStringLiteral("الوارد والمنصرف")});
    // These last two, like the online store above, are left out for a cashier who is not an admin.
    if (manager) {
        out.push_back({MoreTarget::Reports, Icon::Chart, colors::indigo, QStringLiteral("التقارير"),
                       QStringLiteral("أرباح ومبيعات وتحليلات")});
        out.push_back({MoreTarget::Settings, Icon::Settings, colors::blueGrey, QStringLiteral("الإعدادات"),
                       QStringLiteral("بيانات المحل والكاشير")});
    }
    return out;
}

MoreScreen::MoreScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page = makePageFrame(this, "moreScreen", QStringLiteral("المزيد"),
                                         {.margins = {14, 14, 14, 14}, .back = TopBar::Back::none});
    QWidget* content = page.body;
    QVBoxLayout* lay = page.column;
    // The cards have their own layout, so the positions refresh works out count cards alone and
    // the sign-out card stays below them.
    list_ = new QVBoxLayout();
    list_->setSpacing(10);
    lay->addLayout(list_);
    lay->addSpacing(8);
    signOut_ = new LinkCard(Icon::Logout, colors::red, QStringLiteral("تسجيل الخروج"), QString(), content);
    signOut_->setObjectName(QStringLiteral("signOut"));
    signOut_->setAccent(colors::red, false);
    connect(signOut_, &LinkCard::clicked, this, [this] { ctx_.store.logout(); });
    lay->addWidget(signOut_);
    lay->addStretch(1);

    // The cards count repairs, plans, wallets, orders and devices; the settings choose the cards and
    // the signed-in cashier the manager's ones.
    followStore(
        this, ctx_.store,
        [](const StoreChange& c) {
            return c.settings() ||
                   c.touches<RepairTicket, InstallmentPlan, Wallet, WalletTx, OnlineOrder, Device, Cashier>();
        },
        [this] { refresh(); });
    // The online card follows the link, which changes without the store.
    if (ctx_.tovrix) connect(ctx_.tovrix, &TovrixSync::changed, this, &MoreScreen::refresh);
    refresh();
}

OnlineLinkSummary onlineLinkSummary(const TovrixSync* sync) {
    OnlineLinkSummary link;
    if (!sync) return link;
    link.configured = sync->configured();
    // The engine keeps an optional time rather than a flag; having one counts as connected.
    link.connected = sync->connectedAt.has_value();
    link.shopName = sync->shopName;
    link.selected = int(sync->selected.size());
    link.queued = int(sync->queue.size());
    return link;
}

void MoreScreen::refresh() {
    const auto entries = moreEntries(ctx_.store, onlineLinkSummary(ctx_.tovrix));
    // Every card is made once, in the table's order, and shown while its entry is.
    for (auto& [target, card] : cards_) card->hide();
    for (const MoreEntry& e : entries) {
        auto make = moreScreenFactory(e.target);
        if (!make) continue;
        // A reference into the map, so assigning the new card below also stores it; a new key
        // starts as null.
        LinkCard*& card = cards_[e.target];
        if (!card) {
            card = new LinkCard(e.icon, e.color, e.title, e.subtitle, list_->parentWidget());
            card->setObjectName(QStringLiteral("card_%1").arg(int(e.target)));
            // The factory is captured by value because the click comes long after this loop's copy
            // is gone.
            connect(card, &LinkCard::clicked, this, [this, make] {
                if (auto* nav = Navigator::of(this)) nav->push(make(ctx_));
            });
            // Counts the cards with a smaller target, hidden ones included, since those keep their
            // place in the layout. With Repairs and Wallets already made, Installments finds one
            // smaller card and goes in at 1, between them.
            int at = 0;
            for (const auto& [t, c] : cards_)
                if (t < e.target && c) ++at;
            list_->insertWidget(at, card);
        }
        // Only the subtitle is refreshed; icon, colour and title stay as they were when the card
        // was made.
        card->setSubtitle(e.subtitle);
        card->show();
    }
    const auto& who = ctx_.store.currentCashier;
    // After a sign-out there may be no cashier, and the name is then left empty.
    signOut_->setSubtitle(QStringLiteral("المستخدم الحالي: ") + (who ? who->name : QString()));
}

QStringList MoreScreen::shownTitles() const {
    QStringList out;
    // The map iterates in the enum's order, which is the order on the page.
    for (const auto& [target, card] : cards_)
        if (!card->isHidden()) out << card->title();
    return out;
}

// Also returns a card that is hidden now; null means its entry has not been shown so far.
LinkCard* MoreScreen::card(MoreTarget target) const {
    auto it = cards_.find(target);
    return it == cards_.end() ? nullptr : it->second;
}

}  // namespace zv
