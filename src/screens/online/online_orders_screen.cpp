/*
 * Draws the online orders as one card each, sorted into four tabs by status, with the buttons that
 * move an order on to its next status. The screen reads the orders from the store, and both the
 * store's change signal and the sync's signal bring it back to redraw, so cards never update
 * themselves: a changed order gets a new card. A button on a local order writes its new status
 * straight to the store, while one on a Tovrix order goes through the sync and waits for the
 * answer. Since either path can replace the card that started it, code running after such a step
 * relies on weak pointers and its own copies.
 */
#include "screens/online/online_orders_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/app_store.h"
#include "data/online_order.h"
#include "data/tovrix/tovrix_sync.h"
#include "screens/common/page_kit.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/page_frame.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

// Red covers cancelled and returned, and also any status not listed here.
QColor orderStatusColor(const QString& status) {
    if (status == OrderStatus::fresh) return colors::orange;
    if (status == OrderStatus::preparing) return colors::blue;
    if (status == OrderStatus::delivering) return colors::purple;
    if (status == OrderStatus::delivered) return colors::green;
    return colors::red;
}

namespace {

// An amount in the order's own currency when it is foreign, else in pounds.
QString amountOf(const OnlineOrder& o, double amount) {
    return o.foreignCurrency() ? qty(amount) + u' ' + o.currency : money(amount);
}

// The name becomes the widget's object name. An invalid colour, the default, sets no style sheet,
// so the label keeps the colour of the surrounding theme.
QLabel* label(const QString& text, QWidget* parent, const char* name, int px = 13, bool bold = false,
              const QColor& color = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    l->setFont(appFont(px, bold ? QFont::Bold : QFont::Normal));
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}

}  // namespace

// The result is both the index of the segment in the tab bar and the index into the counts of
// refreshCards, so the order here must match the order of setSegments. The three finished statuses
// share tab 3. An unknown status gives -1, and the caller must test for that before indexing.
int orderTab(const QString& status) {
    if (status == OrderStatus::fresh) return 0;
    if (status == OrderStatus::preparing) return 1;
    if (status == OrderStatus::delivering) return 2;
    if (status == OrderStatus::delivered || status == OrderStatus::cancelled ||
        status == OrderStatus::returned)
        return 3;
    return -1;
}

// ---- OrderCard ----

OrderCard::OrderCard(AppContext& ctx, TovrixSync& sync, std::shared_ptr<const OnlineOrder> order,
                     QWidget* parent)
    : QFrame(parent), ctx_(ctx), sync_(sync), order_(std::move(order)) {
    // This reference and the one to the status further down serve only while the card is being
    // built. The button handlers capture the card or copies instead, because they run long after
    // the constructor has returned.
    const OnlineOrder& o = *order_;
    setObjectName(QStringLiteral("orderCard"));
    setProperty("card", true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);

    auto* head = new QHBoxLayout();
    head->addWidget(label(QStringLiteral("طلب #") + o.displayCode(), this, "code", 16, true));
    auto* status = new Pill(o.statusLabel(), orderStatusColor(o.status), this);
    status->setObjectName(QStringLiteral("statusPill"));
    head->addWidget(status);
    if (o.isTovrix()) {
        auto* p = new Pill(QStringLiteral("Tovrix"), colors::blue, this);
        p->setObjectName(QStringLiteral("tovrixPill"));
        head->addWidget(p);
    }
    if (o.foreignCurrency()) {
        auto* p = new Pill(QStringLiteral("عملة مختلفة"), colors::orange, this);
        p->setObjectName(QStringLiteral("currencyPill"));
        head->addWidget(p);
    }
    head->addStretch(1);
    auto* time = label(fmtTime(o.date), this, "time", 11, false, colors::grey);
    // label() turns wrapping on. The time shares its row with the pills and a stretch, where a
    // wrapping label could be squeezed onto several lines.
    time->setWordWrap(false);
    head->addWidget(time);
    col->addLayout(head);

    col->addWidget(label(o.customerName + QStringLiteral("  •  ") + o.phone, this, "customer", 13, true));
    col->addWidget(label(QStringLiteral("العنوان: ") + o.address, this, "address"));
    if (!o.note.isEmpty()) col->addWidget(label(QStringLiteral("ملاحظات: ") + o.note, this, "note"));

    col->addWidget(makeDivider(this));
    // Each row shows quantity times unit price: 3 pieces at 20 read as 3 × the name with 60 beside
    // it. The total below comes from the order's own total() and is not summed here.
    for (const Line& l : o.lines) {
        auto* row = new RowKV(qty(l.qty) + QStringLiteral(" × ") + l.name, amountOf(o, l.qty * l.price),
                              false, {}, this);
        row->setObjectName(QStringLiteral("line"));
        col->addWidget(row);
    }
    col->addWidget(makeDivider(this));
    auto* total = new RowKV(QStringLiteral("الإجمالي"), amountOf(o, o.total()), true, {}, this);
    total->setObjectName(QStringLiteral("total"));
    col->addWidget(total);

    if (o.isTovrix() && o.foreignCurrency())
        col->addWidget(label(QStringLiteral("عملة مختلفة — مش بيتعمله فاتورة تلقائي ولا بيدخل الخزنة"), this,
                             "currencyWarning", 12, true, colors::orange));
    // Three cases, tested in this order: the stock is deducted now; it was tracked but is no
    // longer deducted, so it went back; or it was never tracked, as for an order from before the
    // link. Testing stockTracked first would report goods still deducted as returned.
    if (o.isTovrix())
        col->addWidget(label(
            o.stockApplied ? QStringLiteral("الكميات مخصومة من المخزن الرئيسي • الحالة بتتحدث من Tovrix")
            : o.stockTracked ? QStringLiteral("الكميات رجعت المخزن • الحالة بتتحدث من Tovrix")
                             : QStringLiteral("طلب من قبل الربط — مش مخصوم من المخزون"),
            this, "stockLine", 12, false, colors::grey));
    if (o.invoiceNumber)
        col->addWidget(label(QStringLiteral("فاتورة بيع رقم %1").arg(*o.invoiceNumber), this, "invoice", 13,
                             false, colors::green));
    if (o.returnInvoiceNumber)
        col->addWidget(label(QStringLiteral("مرتجع مبيعات رقم %1").arg(*o.returnInvoiceNumber), this,
                             "returnInvoice", 13, false, colors::orange));

    // The row needs its layout before the first button, since addButton puts each button into
    // row->layout().
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("actions"));
    new FlowLayout(actions);
    const QString& s = o.status;
    // A local order offers only the next step of fresh, preparing, delivering, delivered, and can
    // be cancelled only while fresh. Finished orders get no step button. A Tovrix order follows
    // the same steps but can still be cancelled while preparing, and shows these buttons only when
    // the sync may write orders.
    if (!o.isTovrix()) {
        if (s == OrderStatus::fresh) {
            connect(addButton(actions, "accept", QStringLiteral("قبول وتجهيز"), nullptr),
                    &QPushButton::clicked, this, [this] { setLocal(OrderStatus::preparing); });
            connect(addButton(actions, "cancel", QStringLiteral("إلغاء"), "outlined", colors::red),
                    &QPushButton::clicked, this, [this] { cancelLocal(); });
        } else if (s == OrderStatus::preparing) {
            connect(addButton(actions, "ship", QStringLiteral("خرج للتوصيل"), nullptr, colors::purple),
                    &QPushButton::clicked, this, [this] { setLocal(OrderStatus::delivering); });
        } else if (s == OrderStatus::delivering) {
            connect(addButton(actions, "deliver", QStringLiteral("تم التسليم"), nullptr, colors::green),
                    &QPushButton::clicked, this, [this] { setLocal(OrderStatus::delivered); });
        }
    } else if (sync_.canWriteOrders()) {
        // One button of a Tovrix order. name is the object name, from which addButton also picks
        // the icon; action is the word handed to the sync; done is the message shown after
        // success. The two words can differ: the button named accept sends confirm, and ship sends
        // fulfill.
        struct Act {
            const char* name;
            QString text, action, done;
            const char* variant;
            QColor fill;
        };
        std::vector<Act> acts;
        if (s == OrderStatus::fresh)
            acts.push_back({"accept",
                            QStringLiteral("قبول"),
                            QStringLiteral("confirm"),
                            QStringLiteral("تم قبول الطلب على Tovrix"),
                            nullptr,
                            {}});
        if (s == OrderStatus::preparing)
            acts.push_back({"ship", QStringLiteral("شحن"), QStringLiteral("fulfill"),
                            QStringLiteral("الطلب اتشحن"), nullptr, colors::purple});
        if (s == OrderStatus::delivering)
            acts.push_back({"deliver", QStringLiteral("تم التسليم"), QStringLiteral("deliver"),
                            QStringLiteral("تم تسليم الطلب على Tovrix"), nullptr, colors::green});
        // An order placed before the link took nothing from the store, so nothing goes back.
        if (s == OrderStatus::fresh || s == OrderStatus::preparing)
            acts.push_back({"cancel", QStringLiteral("إلغاء"), QStringLiteral("cancel"),
                            o.stockTracked ? QStringLiteral("الطلب اتلغى والكميات رجعت المخزن")
                                           : QStringLiteral("الطلب اتلغى"),
                            "outlined", colors::red});
        for (const Act& a : acts) {
            auto* b = addButton(actions, a.name, a.text, a.variant, a.fill);
            // Read once, when the card is built. A full refresh builds every card anew, and that
            // is how the buttons follow the sync's busy state.
            b->setEnabled(!sync_.busy);
            // The strings are copied into the handler because the list of actions is gone by the
            // time of a click.
            connect(b, &QPushButton::clicked, this,
                    [this, action = a.action, done = a.done] { platform(action, done); });
        }
    }
    // Available for delivered and returned orders too; only a cancelled order or a missing phone
    // number leaves it out.
    if (s != OrderStatus::cancelled && !o.phone.isEmpty())
        connect(addButton(actions, "whatsapp", QStringLiteral("واتساب"), "outlined"), &QPushButton::clicked,
                this, [this] { whatsApp(); });
    col->addWidget(actions);
}

// A null variant means a filled button, with fill as its background if valid. With a variant, fill
// colours the text, border and icon instead. So cancel, outlined in red, gets red text and border
// and no icon, while accept, with neither, keeps the theme's look and a white check.
QPushButton* OrderCard::addButton(QWidget* row, const char* name, const QString& text, const char* variant,
                                  const QColor& fill) {
    auto* b = new QPushButton(text, row);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    // Each action's mark; cancelling has none.
    const QLatin1String n(name);
    std::optional<Icon> icon;
    if (n == QLatin1String("accept")) icon = Icon::Check;
    if (n == QLatin1String("ship")) icon = Icon::Truck;
    if (n == QLatin1String("deliver")) icon = Icon::Check;
    if (n == QLatin1String("whatsapp")) icon = Icon::Chat;
    if (icon) {
        // Three cases: a variant without a colour takes the brand icon, a variant with a colour
        // takes an icon in that colour, and a filled button takes a white one to stand out on its
        // background.
        if (variant && !fill.isValid())
            b->setIcon(brandIcon(*icon, 18));
        else
            b->setIcon(makeIcon(*icon, variant ? fill : QColor(Qt::white), 18));
    }
    if (variant) {
        b->setProperty("variant", QLatin1String(variant));
        // An outlined button in a colour takes it for its text and border.
        if (fill.isValid()) b->setStyleSheet(QStringLiteral("color: %1; border-color: %1;").arg(fill.name()));
    } else if (fill.isValid()) {
        // The first rule applies to a disabled button as well, so without the second one a button
        // blocked by a running sync would look as if it could be pressed.
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }"
                                        "QPushButton:disabled { background: %2; }")
                             .arg(fill.name(), fill.lighter(160).name()));
    }
    row->layout()->addWidget(b);
    return b;
}

// Asks the store for the new status and shows its reason if it refuses, leaving the order as it
// was on screen. Also the last step of cancelLocal.
void OrderCard::setLocal(const QString& status) {
    // The store's commit rebuilds the cards, this one included (it goes at the next turn of the
    // event loop): the messages go to the list that holds the cards.
    QWidget* list = parentWidget();
    // A share of its own in the order, so nothing after the commit has to be read from the card.
    const auto order = order_;
    if (const auto refused = ctx_.store.setOrderStatus(order, status)) {
        showRefusal(list, *refused);
        return;
    }
    if (status == OrderStatus::delivered && order->invoiceNumber)
        toast(list, QStringLiteral("تم التسليم وتسجيل فاتورة بيع رقم %1").arg(*order->invoiceNumber));
}

// Runs as a coroutine: the click handler returns at the confirmation, and the rest continues once
// the user has answered. The card may have been replaced meanwhile, so self is tested before
// setLocal touches any member.
QCoro::Task<> OrderCard::cancelLocal() {
    QPointer<OrderCard> self(this);
    const QString text = QStringLiteral("هل تريد إلغاء الطلب #%1؟").arg(order_->number);
    const QString title = QStringLiteral("إلغاء الطلب");
    const bool yes = co_await confirm(this, title, text);
    if (!self || !yes) co_return;
    setLocal(OrderStatus::cancelled);
}

// Carries out one action on a Tovrix order. Shipping first asks for a tracking number and
// cancelling asks for confirmation; the other actions are sent at once. The strings are taken by
// value so that they live in the coroutine's frame, even after the button whose handler held them
// is deleted.
QCoro::Task<> OrderCard::platform(QString action, QString done) {
    QPointer<OrderCard> self(this);
    const auto order = order_;
    QPointer<QWidget> screen(parentWidget());
    // Stays unset for every action but shipping. An accepted dialog with nothing typed gives a set
    // but empty string, which is not the same as unset.
    std::optional<QString> tracking;
    if (action == u"fulfill") {
        auto* dialog = new KitDialog(this, QStringLiteral("شحن الطلب"));
        dialog->setObjectName(QStringLiteral("fulfillDialog"));
        auto* field = new TextField(QStringLiteral("رقم التتبع (اختياري)"), dialog);
        field->setObjectName(QStringLiteral("tracking"));
        dialog->body()->addWidget(field);
        dialog->addNoAction(QStringLiteral("إلغاء"));
        dialog->addYesAction(QStringLiteral("شحن"));
        // The dialog is a child of the card and dies with it if the card is replaced while the
        // dialog is open. The field belongs to the dialog, so its text is read only while the
        // guard holds, and before the dialog is handed over for deletion.
        QPointer<KitDialog> guard(dialog);
        const int answer = co_await runDialog(dialog);
        const QString typed = guard ? field->text() : QString();
        if (guard) guard->deleteLater();
        if (!self || answer != QDialog::Accepted) co_return;
        tracking = typed;
    } else if (action == u"cancel") {
        const QString text =
            QStringLiteral("الطلب #") + order->displayCode() +
            (order->stockTracked ? QStringLiteral(" هيتلغي على Tovrix والكميات هترجع المخزن. متأكد؟")
                                 : QStringLiteral(" هيتلغي على Tovrix. متأكد؟"));
        const QString title = QStringLiteral("إلغاء الطلب");
        const bool yes = co_await confirm(this, title, text);
        if (!self || !yes) co_return;
    }
    // The platform's answer rebuilds the screen and with it this card, so messages go to the list.
    try {
        // From here on the card may be gone, so the code below uses only what the frame holds: the
        // weak pointer to the list and the message. A TovrixException is shown as a refusal and
        // ends the action without the success message.
        co_await sync_.orderAction(order, action, tracking);
    } catch (const TovrixException& e) {
        if (screen) showRefusal(screen, e);
        co_return;
    }
    if (screen) toast(screen, done);
}

QCoro::Task<> OrderCard::whatsApp() {
    const OnlineOrder& o = *order_;
    const QString text = QStringLiteral("مرحباً ") + o.customerName + QStringLiteral("، بخصوص طلبك رقم ") +
                         o.displayCode() + QStringLiteral(": ") + o.statusLabel();
    co_await openWhatsApp(this, ctx_.urls, o.phone, text);
}

// ---- OnlineOrdersScreen ----

OnlineOrdersScreen::OnlineOrdersScreen(AppContext& ctx, TovrixSync& sync, QWidget* parent)
    : QWidget(parent), ctx_(ctx), sync_(sync) {
    const PageFrame page = makePageFrame(this, "onlineOrdersScreen", QStringLiteral("الطلبات الأونلاين"),
                                         {.body = PageBody::fixed});
    QWidget* body = page.body;
    refresh_ = page.bar->addAction(Icon::Refresh, QStringLiteral("تحديث طلبات Tovrix"));
    refresh_->setObjectName(QStringLiteral("refresh"));
    connect(refresh_, &QToolButton::clicked, this, [this] { syncNow(); });
    // Kept because refresh() replaces the button's icon with an empty one during a sync and needs
    // the original to put back.
    refreshIcon_ = refresh_->icon();
    spinner_ = new Spinner(20, 2, Qt::white, refresh_);
    spinner_->setObjectName(QStringLiteral("refreshSpinner"));
    // Centres the spinner on the button it is a child of: a button 40 wide and a spinner 20 wide
    // give x = 10. The position is worked out once, here.
    spinner_->move((refresh_->width() - spinner_->width()) / 2,
                   (refresh_->height() - spinner_->height()) / 2);
    spinner_->hide();

    tabs_ = new SegmentedButtons(body);
    tabs_->setObjectName(QStringLiteral("tabs"));
    // The first three texts are blank because refreshCards writes them together with their counts.
    // The finished tab has a fixed text, so its count is never shown.
    tabs_->setSegments({{QString(), std::nullopt},
                        {QString(), std::nullopt},
                        {QString(), std::nullopt},
                        {QStringLiteral("منتهية"), std::nullopt}});
    connect(tabs_, &SegmentedButtons::selectedChanged, this, &OnlineOrdersScreen::setTab);
    page.column->addWidget(tabs_);

    auto* openRow = new QWidget(body);
    openRow->setObjectName(QStringLiteral("storeOpenRow"));
    auto* orl = new QHBoxLayout(openRow);
    orl->setContentsMargins(4, 4, 4, 4);
    openIcon_ = new QLabel(openRow);
    orl->addWidget(openIcon_);
    auto* texts = new QVBoxLayout();
    openTitle_ = label(QString(), openRow, "storeOpenTitle", 14, true);
    texts->addWidget(openTitle_);
    texts->addWidget(label(QStringLiteral("التحكم في استقبال طلبات تطبيق العميل"), openRow, "storeOpenNote",
                           12, false, colors::grey));
    orl->addLayout(texts, 1);
    open_ = new ToggleSwitch(openRow);
    open_->setObjectName(QStringLiteral("storeOpen"));
    // The handler only writes the setting. The title and icon are redrawn by refreshOpen when the
    // store reports a settings change.
    connect(open_, &ToggleSwitch::clicked, this, [this](bool on) { ctx_.store.setStoreOpen(on); });
    orl->addWidget(open_);
    page.column->addWidget(openRow);

    // The scrolling list must be added before the empty state, since refreshCards reaches it as
    // page 0.
    pages_ = new QStackedWidget(body);
    auto* holder = new QWidget(pages_);
    QWidget* content = scrollPage(holder);
    // Parent of all the cards, and so also the widget that a card finds as parentWidget() and
    // shows its messages on.
    list_ = content;
    cards_ = new QVBoxLayout(content);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(10);
    pages_->addWidget(holder);
    empty_ = new EmptyState(Icon::Cart, QStringLiteral("لا توجد طلبات"), pages_);
    empty_->setObjectName(QStringLiteral("noOrders"));
    pages_->addWidget(empty_);
    page.column->addWidget(pages_, 1);

    // A store change says what it touched and can be answered in part; a change in the sync
    // redraws everything, including the buttons' enabled state.
    connect(&ctx_.store, &AppStore::changedWith, this, &OnlineOrdersScreen::storeChanged);
    connect(&sync_, &TovrixSync::changed, this, &OnlineOrdersScreen::refresh);
    // Comes last because it runs a full refresh, which uses the button, spinner, switch, tabs and
    // pages created above.
    setTab(0);
}

void OnlineOrdersScreen::setTab(int tab) {
    tab_ = tab;
    tabs_->setSelected(tab);
    refresh();
}

// Redraws everything. Passing no change to refreshCards makes it build every card again, which is
// needed here because cards read the sync's state only while being built.
void OnlineOrdersScreen::refresh() {
    refresh_->setVisible(sync_.connected());
    refresh_->setEnabled(!sync_.busy);
    // While a sync runs the spinner stands in for the icon.
    refresh_->setIcon(sync_.busy ? QIcon() : refreshIcon_);
    spinner_->setVisible(sync_.busy);
    refreshOpen();
    refreshCards(nullptr);
}

// Does the least work the change allows. Settings and orders are tested separately because one
// change can touch both; a change that touches neither redraws nothing.
void OnlineOrdersScreen::storeChanged(const StoreChange& change) {
    if (change.all()) {
        refresh();
        return;
    }
    if (change.settings()) refreshOpen();
    if (change.touches<OnlineOrder>()) refreshCards(&change);
}

void OnlineOrdersScreen::refreshOpen() {
    const bool open = ctx_.store.settings.storeOpen;
    open_->setChecked(open);
    openTitle_->setText(open ? QStringLiteral("المتجر الأونلاين مفتوح")
                             : QStringLiteral("المتجر الأونلاين مغلق مؤقتاً"));
    openIcon_->setPixmap(
        iconPixmap(Icon::Shop, open ? colors::green : colors::red, 24, false, devicePixelRatioF()));
}

// Recounts the tabs and rebuilds the list of the selected one, reusing cards where it can. With a
// null change no card is reused. Otherwise a card stays if the change doesn't name its order and
// it holds the very same order object. With cards A, B and C and a change naming B, A and C are
// kept, B gets a new card and its old one is dropped.
void OnlineOrdersScreen::refreshCards(const StoreChange* change) {
    int counts[4] = {0, 0, 0, 0};
    std::vector<std::shared_ptr<const OnlineOrder>> shown;
    for (const auto& o : ctx_.store.orders) {
        const int t = orderTab(o->status);
        // Must come before the count, as -1 would index outside the array. Such an order appears
        // in no tab.
        if (t < 0) continue;
        ++counts[t];
        if (t == tab_) shown.push_back(o);
    }
    tabs_->segment(0)->setText(QStringLiteral("جديدة (%1)").arg(counts[0]));
    tabs_->segment(1)->setText(QStringLiteral("تجهيز (%1)").arg(counts[1]));
    tabs_->segment(2)->setText(QStringLiteral("في الطريق (%1)").arg(counts[2]));

    // The old cards are set aside so that each can be claimed by its order; whatever is left
    // unclaimed is removed below. The clear() is there because a moved-from vector is not
    // guaranteed to be empty.
    std::vector<OrderCard*> old = std::move(shownCards_);
    shownCards_.clear();
    shownCards_.reserve(shown.size());
    for (const auto& o : shown) {
        auto kept = old.end();
        if (change && !change->names(*o))
            kept = std::ranges::find_if(old, [&](const OrderCard* c) { return c && c->order() == o; });
        // A claimed slot is set to null, so the search skips it from then on and the clean-up loop
        // doesn't delete a card that is still in use.
        if (kept != old.end()) {
            shownCards_.push_back(*kept);
            *kept = nullptr;
        } else {
            shownCards_.push_back(new OrderCard(ctx_, sync_, o, list_));
        }
    }
    // A card whose button is being handled is only hidden now and deleted once control is back
    // in the event loop.
    for (OrderCard* c : old)
        if (c) {
            c->hide();
            c->deleteLater();
        }
    while (QLayoutItem* item = cards_->takeAt(0)) delete item;
    // Emptying the layout deleted only its items, not the cards, which belong to the list. Adding
    // them all again puts kept and new cards in the store's order, and the stretch, also removed
    // each time, keeps a short list at the top.
    for (OrderCard* c : shownCards_) cards_->addWidget(c);
    cards_->addStretch(1);
    // Depends on the selected tab alone: the empty state can show while other tabs have orders.
    pages_->setCurrentWidget(shown.empty() ? static_cast<QWidget*>(empty_) : pages_->widget(0));
}

// Waits for the sync and then reports how it went, judging by lastError. The screen may have been
// closed during the wait, so self is tested before any member is read.
QCoro::Task<> OnlineOrdersScreen::syncNow() {
    QPointer<OnlineOrdersScreen> self(this);
    co_await sync_.syncNow();
    if (!self) co_return;
    if (sync_.lastError)
        toast(this, *sync_.lastError, true);
    else
        toast(this, QStringLiteral("تم تحديث طلبات Tovrix"));
}

}  // namespace zv
