/*
 * Builds two wallet pages, one listing the wallets and one for a single wallet, out of widgets
 * laid out in the constructors and filled by a refresh() that re-reads the store. Each constructor
 * ends by following the store for the changes that concern it and calling refresh() once. Taps go
 * on through the Navigator to a detail or form screen, or open the transaction sheet, and the
 * pages learn what was recorded from the store's change, not from the sheet. The list page puts
 * its refresh off while it is hidden and catches up in showEvent(); the detail page refreshes at
 * once.
 */
#include "screens/money/wallets_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/app_store.h"
#include "screens/money/wallet_form_screen.h"
#include "screens/money/wallet_kit.h"
#include "screens/money/wallet_tx_list.h"
#include "screens/money/wallet_tx_sheet.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// Counts back from today to the 1st: on the 17th it adds 1 - 17 = -16 days, on the 1st it adds 0.
// Starting from todayStart() keeps the month on the same day boundary the store uses for today.
DateTime monthStart(const AppStore& store) {
    const DateTime today = store.todayStart();
    return today.addDays(1 - today.date().day());
}

// Empties a layout for rebuilding. It takes item 0 until takeAt() gives null, since the rest move
// up each time. Widgets are deleted at once, not with deleteLater(), so it must not run from
// inside an event of a widget it removes.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        // Deleting a layout does not delete the widgets it manages, so a nested one is emptied
        // first. It is its own layout item, and the delete below then frees it.
        if (QLayout* l = item->layout()) {
            clearLayout(l);
        }
        delete item;
    }
}

// The style rule is tied to the "card" property because QLabel is a QFrame too: a plain QFrame
// rule here would also draw a border round the labels inside.
QFrame* card(QWidget* parent, const QString& name = {}) {
    auto* f = new QFrame(parent);
    if (!name.isEmpty()) f->setObjectName(name);
    f->setProperty("card", true);
    f->setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: white; border: 1px solid %1; "
                                    "border-radius: 16px; }")
                         .arg(colors::border.name()));
    return f;
}

// A frame that acts on a tap anywhere on it.
class TapCard final : public QFrame {
  public:
    TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    // Acts on release, and only if the pointer is still inside, so sliding off the card cancels
    // the tap. A child that takes the mouse itself, such as a quick service button, keeps its
    // click from also opening the card.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

// A null wallet is passed to add a new one, an existing wallet to edit it. Nothing opens when the
// widget has no navigator.
void openForm(QWidget* from, AppContext& ctx, std::shared_ptr<const Wallet> wallet) {
    if (auto* nav = Navigator::of(from)) nav->push(new WalletFormScreen(ctx, std::move(wallet)));
}

// The wallet's card on the overview: head with name, number and balance, the daily limit's use
// and the quick services.
QWidget* walletCard(AppContext& ctx, const std::shared_ptr<const Wallet>& w, const WalletFigures& figures,
                    QWidget* page) {
    const QColor color = walletColor(*w);
    // The lambda shares ownership of the wallet, so the record outlives a change to the store's
    // list. It looks up the navigator from the page rather than from the card, because the next
    // refresh() deletes the card while the page stays.
    auto* c = new TapCard(
        [&ctx, w, page] {
            if (auto* nav = Navigator::of(page)) nav->push(new WalletDetailScreen(ctx, w));
        },
        page);
    c->setObjectName(QStringLiteral("walletCard_") + w->id);
    c->setStyleSheet(QStringLiteral("QFrame#walletCard_%1 { background: white; border: 1px solid %2; "
                                    "border-radius: 18px; }")
                         .arg(w->id, colors::border.name()));
    auto* col = new QVBoxLayout(c);
    col->setContentsMargins(0, 0, 0, 10);
    col->setSpacing(8);

    auto* head = new QFrame(c);
    head->setObjectName(QStringLiteral("head"));
    QColor faded = color;
    faded.setAlphaF(0.78);
    // Both colours are written with HexArgb because the plain name() drops the alpha, and the fade
    // to 78 % would be lost.
    head->setStyleSheet(QStringLiteral("QFrame#head { border-radius: 18px; background: qlineargradient("
                                       "x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                            .arg(color.name(QColor::HexArgb), faded.name(QColor::HexArgb)));
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(14, 12, 14, 12);
    auto* icon = new QLabel(head);
    icon->setPixmap(iconPixmap(Icon::Wallet, Qt::white, 26));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    hl->addWidget(icon);
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    auto* name = plainText(w->name, 15, QFont::Bold, Qt::white, head);
    name->setObjectName(QStringLiteral("name"));
    names->addWidget(name);
    QColor dim(255, 255, 255, 200);
    auto* number = plainText(ltr(w->number), 12, QFont::Normal, dim, head);
    number->setObjectName(QStringLiteral("number"));
    names->addWidget(number);
    hl->addLayout(names, 1);
    auto* balance = plainText(money(figures.balance), 20, QFont::Black, Qt::white, head);
    balance->setObjectName(QStringLiteral("balance"));
    hl->addWidget(balance);
    col->addWidget(head);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(14, 0, 14, 0);
    body->setSpacing(6);
    col->addLayout(body);
    // A stopped wallet's card ends here, with no limit bar and no quick services. It can still be
    // tapped to open its details.
    if (!w->active) {
        auto* off = plainText(QStringLiteral("متوقفة"), 13, QFont::Normal, colors::grey, c);
        off->setObjectName(QStringLiteral("stopped"));
        body->addWidget(off);
        return c;
    }
    // A limit of 0 means there is none. The test also keeps the division below from dividing by
    // zero.
    if (w->dailyLimit > 0) {
        const double used = figures.usedToday;
        auto* text = plainText(QStringLiteral("الخارج النهارده ") + money(used) + QStringLiteral(" من حد ") +
                                   money(w->dailyLimit),
                               12, QFont::Normal, colors::grey, c);
        text->setObjectName(QStringLiteral("usedToday"));
        body->addWidget(text);
        // With a limit of 6000, 5100 used gives 0.85 and keeps the wallet's colour, while 5200
        // gives about 0.87 and turns red. The clamp holds the bar at full width when the use
        // passes the limit, as 7000 would give 1.17.
        const double share = std::clamp(used / w->dailyLimit, 0.0, 1.0);
        auto* bar = new LimitBar(share, share > 0.85 ? colors::red : color, c);
        bar->setObjectName(QStringLiteral("limitBar"));
        body->addWidget(bar);
    }
    auto* quick = new QHBoxLayout();
    quick->setSpacing(4);
    const std::pair<QString, QString> buttons[] = {
        {WalletTxKind::send, QStringLiteral("تحويل")},
        {WalletTxKind::receive, QStringLiteral("سحب")},
        {WalletTxKind::bill, QStringLiteral("فاتورة")},
        {WalletTxKind::topup, QStringLiteral("تغذية")},
    };
    for (const auto& [kind, text] : buttons) {
        auto* b = new QToolButton(c);
        b->setObjectName(QStringLiteral("quick_") + kind);
        b->setText(text);
        // The result of walletKindIcon() is dereferenced, so a kind added to the table above needs
        // an icon there as well.
        b->setIcon(makeIcon(*walletKindIcon(kind), color, 20));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The wallet and the kind are copied into the lambda, as the table is gone when this
        // function returns. The page is the sheet's context because recording a transaction
        // rebuilds the cards while the sheet may still be open. The returned task is dropped: a
        // QCoro task starts at once and runs on without its handle.
        QObject::connect(b, &QToolButton::clicked, c,
                         [&ctx, w, page, kind] { showWalletTxSheet(page, ctx, kind, w); });
        quick->addWidget(b);
    }
    body->addLayout(quick);
    return c;
}

}  // namespace

// ---- LimitBar ----

LimitBar::LimitBar(double share, const QColor& color, QWidget* parent)
    : QWidget(parent), share_(share), color_(color) {
    setFixedHeight(6);
}

// Draws the full track first and the used share over it. The radius of 4 is more than half the
// height of 6, so Qt caps it at 3 and the ends come out round.
void LimitBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::border);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    // The fill grows from the reading side. At a width of 200 and a share of 0.25 it is 50 wide,
    // from x = 150 in a right-to-left layout and from x = 0 otherwise. A share of 0 leaves the
    // bare track.
    const double w = width() * share_;
    if (w <= 0) return;
    const QRectF fill = layoutDirection() == Qt::RightToLeft ? QRectF(width() - w, 0, w, height())
                                                             : QRectF(0, 0, w, height());
    p.setBrush(color_);
    p.drawRoundedRect(fill, 4, 4);
}

// ---- WalletsScreen ----

WalletsScreen::WalletsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page = makePageFrame(this, "walletsScreen", QStringLiteral("المحافظ"),
                                         {.margins = {14, 14, 14, 80}, .spacing = 12});
    QVBoxLayout* body = page.column;
    QWidget* content = page.body;

    auto* figures = new QHBoxLayout();
    figures->setSpacing(10);
    total_ =
        new StatCard(QStringLiteral("رصيد كل المحافظ"), QString(), Icon::Wallet, Tint::brand(), {}, content);
    total_->setObjectName(QStringLiteral("total"));
    today_ =
        new StatCard(QStringLiteral("عمولات النهارده"), QString(), Icon::Chart, colors::green, {}, content);
    today_->setObjectName(QStringLiteral("todayProfit"));
    figures->addWidget(total_, 1);
    figures->addWidget(today_, 1);
    body->addLayout(figures);
    month_ = new StatCard(QStringLiteral("مكسب العمولات الشهر ده"), QString(), Icon::Calendar, colors::purple,
                          {}, content);
    month_->setObjectName(QStringLiteral("monthProfit"));
    body->addWidget(month_);

    // The cards have a layout of their own, so refresh() can clear it without touching the figures
    // above or the add button below.
    cards_ = new QVBoxLayout();
    cards_->setSpacing(12);
    body->addLayout(cards_);

    auto* add = new QPushButton(brandIcon(Icon::Add), QStringLiteral("إضافة محفظة / خط"), content);
    add->setObjectName(QStringLiteral("addWallet"));
    add->setProperty("variant", QStringLiteral("outlined"));
    connect(add, &QPushButton::clicked, this, [this] { openForm(this, ctx_, nullptr); });
    body->addWidget(add);

    todayBox_ = new QWidget(content);
    todayBox_->setObjectName(QStringLiteral("todayBox"));
    auto* tb = new QVBoxLayout(todayBox_);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->addWidget(new SectionTitle(QStringLiteral("عمليات النهارده"), nullptr, todayBox_));
    todayModel_ = new WalletTxModel(ctx_.store, true, this);
    todayList_ = makeWalletTxList(todayBox_, todayModel_);
    // The rows run the page's width, as the cards above them do.
    todayList_->setStyleSheet(
        QStringLiteral("QListView { background: transparent; border: none; padding: 0; }"));
    tb->addWidget(todayList_);
    body->addWidget(todayBox_);
    body->addStretch(1);

    auto* fab = new QPushButton(makeIcon(Icon::ArrowUpRight, Qt::white), QStringLiteral("عملية جديدة"), this);
    fab->setObjectName(QStringLiteral("newTx"));
    setRole(fab, "solid");
    fab->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; border-radius: 16px; min-height: 52px; padding: 0 18px; }"));
    // No wallet is given, so the sheet falls back to the first active one. refresh() hides this
    // button while no wallet is active.
    connect(fab, &QPushButton::clicked, this, [this] { showWalletTxSheet(this, ctx_); });
    auto* fabRow = new QHBoxLayout();
    fabRow->setContentsMargins(14, 0, 14, 14);
    fabRow->addStretch(1);
    fabRow->addWidget(fab);
    // The button joins the screen's own layout, after what makePageFrame() put there, instead of
    // the page's column. The cast relies on that layout being a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(fabRow);
    fab_ = fab;

    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Wallet, WalletTx>(); },
        [this] { refresh(); });
    // The screen is not visible during construction, so this call only leaves stale_ set; the
    // first showEvent() fills the page.
    refresh();
}

void WalletsScreen::refresh() {
    // A hidden screen waits to be shown: built in place, its cards and tiles are polished once,
    // where built before its push they would be polished again as the navigator takes it in.
    stale_ = !isVisible();
    if (stale_) return;
    const AppStore& store = ctx_.store;
    const DateTime today = store.todayStart();
    const WalletsOverview overview = store.walletsOverview();
    total_->setValue(money(overview.total));
    today_->setValue(money(overview.profitToday));
    month_->setValue(money(overview.profitMonth));

    clearLayout(cards_);
    // The cards are built anew rather than updated, so wallets that were added, removed, reordered
    // or stopped need no separate handling.
    for (const auto& w : store.wallets)
        cards_->addWidget(walletCard(ctx_, w, overview.byWallet.value(w->id), this));

    ConstRecords<WalletTx> todays;
    for (const auto& tx : store.walletTxs)
        if (!(tx->date < today)) todays.push_back(tx);
    // The second argument is the day's own count, where the detail page passes the fixed kShown.
    // The loop above keeps a transaction dated exactly at the start of the day, and keeps the
    // store's order.
    todayModel_->setTransactions(todays, todays.size(), false);
    // The fit comes after the model has its new rows, so it must stay below setTransactions().
    fitWalletTxList(todayList_);
    setShown(todayBox_, !todays.empty());
    setShown(fab_, !store.activeWallets().empty());
}

// Qt already reports the widget as visible when this event arrives, so refresh() goes through.
// Nothing is rebuilt if no change came in while the screen was hidden.
void WalletsScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (stale_) refresh();
}

// ---- WalletDetailScreen ----

WalletDetailScreen::WalletDetailScreen(AppContext& ctx, std::shared_ptr<const Wallet> wallet, QWidget* parent)
    : QWidget(parent), ctx_(ctx), wallet_(std::move(wallet)) {
    // The name is read from the member because the parameter has been moved from. The wallet must
    // not be null, here or in refresh().
    const PageFrame page = makePageFrame(this, "walletDetailScreen", wallet_->name,
                                         {.margins = {14, 14, 14, 14}, .spacing = 12});
    bar_ = page.bar;
    QToolButton* edit = bar_->addAction(Icon::Edit, QStringLiteral("تعديل"));
    edit->setObjectName(QStringLiteral("edit"));
    connect(edit, &QToolButton::clicked, this, [this] { openForm(this, ctx_, wallet_); });
    QVBoxLayout* body = page.column;
    QWidget* content = page.body;

    QFrame* info = card(content, QStringLiteral("info"));
    auto* ic = new QVBoxLayout(info);
    ic->setContentsMargins(14, 12, 14, 12);
    provider_ = new QLabel(info);
    provider_->setObjectName(QStringLiteral("provider"));
    provider_->setFont(appFont(15, QFont::Bold));
    ic->addWidget(provider_);
    number_ = new QLabel(info);
    number_->setObjectName(QStringLiteral("number"));
    number_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    ic->addWidget(number_);
    ic->addWidget(makeDivider(info));
    rows_ = new QVBoxLayout();
    rows_->setSpacing(4);
    ic->addLayout(rows_);
    body->addWidget(info);

    auto* buttons = new QHBoxLayout();
    auto* tx = new QPushButton(makeIcon(Icon::ArrowUpRight, Qt::white), QStringLiteral("عملية"), content);
    tx->setObjectName(QStringLiteral("newTx"));
    connect(tx, &QPushButton::clicked, this,
            [this] { showWalletTxSheet(this, ctx_, WalletTxKind::send, wallet_); });
    auto* rec = new QPushButton(brandIcon(Icon::Check), QStringLiteral("ضبط الرصيد"), content);
    rec->setObjectName(QStringLiteral("reconcile"));
    rec->setProperty("variant", QStringLiteral("outlined"));
    connect(rec, &QPushButton::clicked, this, [this] { reconcile(); });
    buttons->addWidget(tx, 1);
    buttons->addWidget(rec, 1);
    body->addLayout(buttons);

    heading_ = new SectionTitle(QString(), nullptr, content);
    heading_->setObjectName(QStringLiteral("txHeading"));
    body->addWidget(heading_);
    empty_ = new EmptyState(Icon::Receipt, QStringLiteral("لسه مفيش حركة"), content);
    empty_->setObjectName(QStringLiteral("empty"));
    body->addWidget(empty_);
    model_ = new WalletTxModel(ctx_.store, false, this);
    list_ = makeWalletTxList(content, model_);
    body->addWidget(list_);
    body->addStretch(1);

    // The wallet's own values and its moves.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            // Any transaction counts, even one on another wallet, while a change to a wallet's own
            // values counts only for this one.
            return c.names(*wallet_) || c.listMoved<Wallet>() || c.touches<WalletTx>();
        },
        [this] { refresh(); });
    refresh();
}

void WalletDetailScreen::refresh() {
    const AppStore& store = ctx_.store;
    // wallet_ is not replaced after construction, so each refresh reads the same record the page
    // was opened with.
    const Wallet& w = *wallet_;
    const QColor color = walletColor(w);
    bar_->setTitle(w.name);
    provider_->setText(providerLabel(w.provider));
    provider_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    number_->setText(ltr(w.number));
    setTone(number_, "grey");
    // The button has no member and is found by its object name. Renaming it in the constructor
    // alone would leave it without the wallet's colour, with no error.
    if (auto* tx = findChild<QPushButton*>(QStringLiteral("newTx")))
        tx->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(color.name()));

    clearLayout(rows_);
    // The rows are made without a parent; adding them to rows_, which sits inside the info card,
    // gives them one. clearLayout() above removes the previous set first, or each refresh would
    // add the rows again.
    auto row = [this](const char* name, const QString& key, const QString& value, bool bold = false,
                      const QColor& c = {}) {
        auto* r = new RowKV(key, value, bold, c);
        r->setObjectName(QLatin1String(name));
        rows_->addWidget(r);
    };
    row("balance", QStringLiteral("الرصيد في السيستم"), money(store.walletBalance(w)), true);
    QString today = money(store.walletUsedToday(w));
    // The limit follows the used amount after a slash only when one is set, and the month's row
    // below does the same.
    if (w.dailyLimit > 0) today += QStringLiteral(" / ") + money(w.dailyLimit);
    row("usedToday", QStringLiteral("الخارج النهارده"), today);
    QString month = money(store.walletUsedMonth(w));
    if (w.monthlyLimit > 0) month += QStringLiteral(" / ") + money(w.monthlyLimit);
    row("usedMonth", QStringLiteral("الخارج الشهر ده"), month);
    row("rates", QStringLiteral("عمولتك"),
        QStringLiteral("تحويل ") + qty(w.sendFeePct) + QStringLiteral("% • سحب ") + qty(w.receiveFeePct) +
            QStringLiteral("% • أقل حاجة ") + money(w.minFee));
    // A wallet with no provider fee gets no row. With 1 % and a maximum of 15 the row shows both,
    // the maximum in brackets; a maximum of 0 adds no brackets.
    if (w.providerFeePct > 0) {
        QString pf = qty(w.providerFeePct) + u'%';
        if (w.providerFeeMax > 0) pf += QStringLiteral(" (بحد ") + money(w.providerFeeMax) + u')';
        row("providerFee", QStringLiteral("رسوم الشركة"), pf);
    }
    const DateTime from = monthStart(store);
    double profit = 0;
    // The month's profit is summed over all of the wallet's transactions from the 1st on, not just
    // over those the list is asked to show. The heading's count is the full number too.
    const auto txs = store.txsOf(w);
    for (const auto& t : txs)
        if (!(t->date < from)) profit += t->feeProfit();
    row("monthProfit", QStringLiteral("مكسب الشهر ده"), money(profit), false, colors::purple);

    heading_->setTitle(QStringLiteral("الحركة (") + QString::number(txs.size()) + u')');
    // Exactly one of the two is shown, the notice or the list.
    empty_->setVisible(txs.empty());
    list_->setVisible(!txs.empty());
    model_->setTransactions(txs, kShown);
    fitWalletTxList(list_);
}

// Asks for the balance counted on the phone, with the store's balance as the starting value, and
// hands the answer to the store. The page itself changes only through the store's notification.
QCoro::Task<> WalletDetailScreen::reconcile() {
    // The page may be closed while the dialog is open, so after the wait it is reached through
    // this pointer and no longer through this.
    QPointer<WalletDetailScreen> self(this);
    const double balance = ctx_.store.walletBalance(*wallet_);
    const QString title = QStringLiteral("ضبط الرصيد");
    const QString label = QStringLiteral("الرصيد الفعلي على الموبايل");
    // These locals live in the coroutine's frame, so they stay valid across the wait even where
    // they are taken by reference.
    const std::optional<double> initial = balance;
    const auto counted = co_await askAmount(this, title, initial, label);
    if (!self || !counted) co_return;
    // The counted amount is passed on, not its difference from the balance read above, which may
    // be out of date by now.
    goesAhead<WalletError>(self, [&] { self->ctx_.store.reconcileWallet(*self->wallet_, *counted); });
}

}  // namespace zv
