/*
 * Shows the used phones already taken in, as a list of cards and as a page for one buy. The list
 * model holds no rows of its own but reads the store's usedBuys on demand, so refreshing it is a
 * bare reset that makes the view ask again. Both screens build their widgets once and then follow
 * the store, whose relevant changes run refresh() to rewrite texts and visibility. A tap on a card
 * pushes the page of that buy, and the floating button pushes the form for a new one.
 */
#include "screens/devices/used_screen.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "screens/common/page_kit.h"
#include "screens/devices/devices_screen.h"
#include "screens/devices/used_buy_form.h"
#include "ui/card_list.h"
#include "ui/flow_layout.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

namespace {
// Walks the invoices until the id matches. Null means either a plain purchase or an id that is not
// in the list, and the detail page words both as a plain purchase.
std::shared_ptr<const Invoice> tradeInvoice(const AppStore& store, const UsedBuy& buy) {
    if (!buy.tradeInInvoiceId) return nullptr;
    for (const auto& inv : store.invoices)
        if (inv->id == *buy.tradeInInvoiceId) return inv;
    return nullptr;
}
}  // namespace

// ---- UsedBuyListModel ----

UsedBuyListModel::UsedBuyListModel(AppStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {}

// The list is flat: a valid parent is one of its rows, and it must report no children.
int UsedBuyListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(store_.usedBuys.size());
}

// Does not test the range, so the row must lie between 0 and rowCount() - 1. The shared pointer
// keeps the buy alive for a page that holds it, whatever happens to the list.
std::shared_ptr<const UsedBuy> UsedBuyListModel::buyAt(int row) const {
    return store_.usedBuys[std::size_t(row)];
}

QVariant UsedBuyListModel::data(const QModelIndex& index, int role) const {
    // The store's list may already be shorter than the view believes, between a change and the
    // reset that follows it, so the row is tested against the present size.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const UsedBuy& b = *buyAt(index.row());
    // The id alone decides here, which spares a search through the invoices for every role of
    // every card; the detail page does look the invoice up.
    const bool trade = bool(b.tradeInInvoiceId);
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole: {
            // The accessible text is the title, so a screen reader names the card by its product.
            // A product that is no longer found gives a dash.
            const auto p = store_.productById(b.productId);
            return p ? p->name : QStringLiteral("—");
        }
        case CardRole::Subtitle: {
            QString s = b.sellerName + QStringLiteral(" • ") + fmtDay(b.date);
            // Added only when failed() has entries: two of them append "• 2 ملاحظة", none leaves
            // the line ending at the day.
            if (const auto n = b.failed().size()) s += QStringLiteral(" • %1 ملاحظة").arg(n);
            return s;
        }
        case CardRole::Trailing:
            return money(b.price);
        case CardRole::Lead:
            // Enums leave the model as int, so whoever reads the lead roles has to cast them back.
            return int(CardLead::Icon);
        case CardRole::LeadIcon:
            return int(trade ? Icon::Money : Icon::Phone);
        case CardRole::LeadColor:
            return trade ? colors::purple : colors::orange;
        default:
            return {};
    }
}

// Nothing stands between the two calls because the data has already changed in the store. A reset
// also drops the view's selection and current row, which costs nothing in a list that is only
// tapped.
void UsedBuyListModel::refresh() {
    beginResetModel();
    endResetModel();
}

// ---- UsedBuysScreen ----

UsedBuysScreen::UsedBuysScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page = makePageFrame(this, "usedBuysScreen", QStringLiteral("المستعمل والاستبدال"),
                                         {.body = PageBody::fixed});
    model_ = new UsedBuyListModel(ctx_.store, this);
    list_ = makeCardList(page.body, model_, 76, QStringLiteral("usedList"));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (auto* nav = Navigator::of(this)) nav->push(new UsedBuyDetailScreen(ctx_, model_->buyAt(i.row())));
    });
    page.column->addWidget(list_, 1);
    // Room under the list so that the floating button never covers the last card.
    page.column->addSpacing(64);
    empty_ = new EmptyState(
        Icon::Phone,
        QStringLiteral("لسه مفيش أجهزة مستعملة\nاشتري جهاز من عميل أو اعمل استبدال من شاشة البيع"),
        page.body);
    empty_->setObjectName(QStringLiteral("empty"));
    // List and empty text have the same stretch; since refresh() shows just one of them, that one
    // takes the free height.
    page.column->addWidget(empty_, 1);
    // A child of the screen itself and not added to the column, so it lies over the list instead
    // of taking room in it.
    auto* buy = new FloatingButton(Icon::Add, QStringLiteral("شراء مستعمل"), Tint::brand(), this);
    connect(buy, &QPushButton::clicked, this, [this] {
        if (auto* nav = Navigator::of(this)) nav->push(new UsedBuyScreen(ctx_));
    });
    // Products matter too, because the card titles are product names.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<UsedBuy, Product>(); },
        [this] { refresh(); });
    refresh();
}

void UsedBuysScreen::refresh() {
    model_->refresh();
    // Counted after the reset; this also makes the first choice between list and empty text when
    // the constructor calls refresh().
    const bool none = model_->rowCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
}

// ---- UsedBuyDetailScreen ----

UsedBuyDetailScreen::UsedBuyDetailScreen(AppContext& ctx, std::shared_ptr<const UsedBuy> buy, QWidget* parent)
    : QWidget(parent), ctx_(ctx), buy_(std::move(buy)) {
    // The parameter was moved into buy_ above and is null by now, so the member is read.
    const PageFrame page =
        makePageFrame(this, "usedBuyDetailScreen", QStringLiteral("مستعمل رقم %1").arg(buy_->number));
    QWidget* body = page.body;
    QVBoxLayout* c = nullptr;
    page.column->addWidget(namedCard(body, &c, "card"));
    product_ = new QLabel(body);
    product_->setObjectName(QStringLiteral("product"));
    product_->setAlignment(Qt::AlignCenter);
    product_->setFont(appFont(20, QFont::ExtraBold));
    c->addWidget(product_);
    imei_ = new QLabel(body);
    imei_->setObjectName(QStringLiteral("imei"));
    imei_->setAlignment(Qt::AlignCenter);
    // The spacing sets the digits apart for reading aloud or comparing, and the direction below
    // keeps them left to right on a right-to-left page.
    QFont f = appFont(16, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    imei_->setFont(f);
    imei_->setLayoutDirection(Qt::LeftToRight);
    imei_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c->addWidget(imei_);
    tradePill_ = new Pill(QString(), colors::purple, body);
    tradePill_->setObjectName(QStringLiteral("tradePill"));
    c->addWidget(tradePill_, 0, Qt::AlignHCenter);
    c->addWidget(makeDivider(body));
    // Captures by reference, which is fine because it is used only within this constructor. The
    // values stay empty until refresh().
    auto row = [&](const char* name, const QString& key, bool bold = false) {
        auto* r = new RowKV(key, QString(), bold, {}, body);
        r->setObjectName(QLatin1String(name));
        c->addWidget(r);
        return r;
    };
    // The key is left empty because refresh() chooses between purchase price and trade-in value.
    price_ = row("r_price", QString(), true);
    date_ = row("r_date", QStringLiteral("التاريخ"));
    cashier_ = row("r_cashier", QStringLiteral("الكاشير"));
    battery_ = row("r_battery", QStringLiteral("صحة البطارية"));
    c->addWidget(makeDivider(body));
    seller_ = row("r_seller", QStringLiteral("البايع"));
    phone_ = row("r_phone", QStringLiteral("الموبايل"));
    idNo_ = row("r_idNo", QStringLiteral("رقم البطاقة"));
    notes_ = new QLabel(body);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setWordWrap(true);
    c->addWidget(notes_);

    QVBoxLayout* cc = nullptr;
    page.column->addWidget(namedCard(body, &cc, "checksCard"));
    auto* checksBox = new QWidget(body);
    checksBox->setObjectName(QStringLiteral("checks"));
    auto* flow = new FlowLayout(checksBox);
    for (const auto& [label, passed] : buy_->checks) {  // a buy never changes its inspection
        auto* pill = new Pill((passed ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + label,
                              passed ? colors::green : colors::red, checksBox);
        pill->setObjectName(QStringLiteral("check"));
        flow->addWidget(pill);
    }
    cc->addWidget(checksBox);

    history_ = new QPushButton(brandIcon(Icon::Calendar), QString(), body);
    history_->setObjectName(QStringLiteral("deviceHistory"));
    history_->setProperty("variant", QStringLiteral("outlined"));
    connect(history_, &QPushButton::clicked, this, [this] {
        // Looked up again at the tap, since the device may have changed since the button was last
        // drawn.
        if (auto device = ctx_.store.deviceBySerial(buy_->imei))
            if (auto* nav = Navigator::of(this)) nav->push(new DeviceDetailScreen(ctx_, device));
    });
    page.column->addWidget(history_);
    page.column->addStretch(1);
    // The buy, its product, the sale it was traded into and its device.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            // The buy is matched exactly, the other kinds as a whole, because the filter does not
            // work out which invoice or device belongs to it. A needless refresh merely writes the
            // same texts again.
            return c.names(*buy_) || c.listMoved<UsedBuy>() || c.touches<Product, Invoice, Device>();
        },
        [this] { refresh(); });
    refresh();
}

// Rewrites what may differ after a store change; the inspection pills stay as the constructor made
// them.
void UsedBuyDetailScreen::refresh() {
    const AppStore& store = ctx_.store;
    const UsedBuy& b = *buy_;
    const auto product = store.productById(b.productId);
    product_->setText(product ? product->name : QStringLiteral("—"));
    imei_->setText(b.imei);
    // The found invoice drives both the pill and the price caption, so the two agree: with invoice
    // 12 the pill names 12 and the caption says trade-in value; without one the pill is hidden and
    // the caption says purchase price.
    const auto invoice = tradeInvoice(store, b);
    tradePill_->setVisible(bool(invoice));
    if (invoice) tradePill_->setText(QStringLiteral("استبدال في فاتورة بيع %1").arg(invoice->number));
    price_->setKey(invoice ? QStringLiteral("قيمة الاستبدال") : QStringLiteral("سعر الشراء"));
    price_->setValue(money(b.price));
    date_->setValue(fmtDate(b.date));
    cashier_->setValue(b.cashier);
    // Tests whether a reading exists, not its value, so a battery at 0 still gets its row.
    battery_->setVisible(bool(b.battery));
    if (b.battery) {
        battery_->setValue(QStringLiteral("%1%").arg(*b.battery));
        // The limit itself counts as good: 79 is orange, 80 is green.
        battery_->setColor(*b.battery < 80 ? colors::orange : colors::green);
    }
    seller_->setValue(b.sellerName);
    phone_->setValue(b.sellerPhone);
    phone_->setVisible(!b.sellerPhone.isEmpty());
    idNo_->setValue(b.sellerIdNo);
    idNo_->setVisible(!b.sellerIdNo.isEmpty());
    notes_->setText(QStringLiteral("ملاحظات: ") + b.notes);
    // Decided by the notes themselves, as the label's text is never empty with its caption in
    // front.
    notes_->setVisible(!b.notes.isEmpty());
    const auto device = store.deviceBySerial(b.imei);
    // Without a device there is no history to open, so the button is hidden and its old text does
    // not matter.
    history_->setVisible(bool(device));
    if (device)
        history_->setText(QStringLiteral("تاريخ الجهاز (") + DeviceStatus::label(device->status) + u')');
}

}  // namespace zv
