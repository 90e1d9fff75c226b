#include "screens/counter/invoices_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/money.h"
#include "print/print_actions.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/controls.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/tafqeet.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// Above 0.01, where a remainder of exactly 0.01 that subtraction left a bit over still counts as none.
bool owes(double remaining) {
    return remaining > kMoneyEps + 1e-9;
}

// Card row: number badge, party and date, total over the pill.
class InvoiceTileDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override {
        return {o.rect.width(), 76};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(10, 4, -10, -4);
        paintCard(*p, card);
        const bool rtl = option.direction == Qt::RightToLeft;
        const QColor badgeColor =
            index.data(InvoiceListModel::SaleRole).toBool() ? colors::blue : colors::purple;
        const QRectF badge(rtl ? card.right() - 54 : card.left() + 10, card.center().y() - 22, 44, 44);
        QColor tint = badgeColor;
        tint.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawEllipse(badge);
        p->setPen(badgeColor);
        p->setFont(appFont(13, QFont::ExtraBold));
        p->drawText(badge, Qt::AlignCenter, index.data(InvoiceListModel::NumberRole).toString());

        const QRectF text =
            rtl ? QRectF(card.left() + 130, card.top() + 8, card.width() - 130 - 64, card.height() - 16)
                : QRectF(card.left() + 64, card.top() + 8, card.width() - 130 - 64, card.height() - 16);
        p->setPen(colors::text);
        p->setFont(appFont(14, QFont::Bold));
        p->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignVCenter | Qt::AlignLeading,
                    index.data(InvoiceListModel::TitleRole).toString());
        p->setPen(colors::grey);
        p->setFont(appFont(12));
        p->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignVCenter | Qt::AlignLeading,
                    isolateLtrRuns(index.data(InvoiceListModel::DateRole).toString()));

        const QRectF end = rtl ? QRectF(card.left() + 10, card.top() + 8, 120, card.height() - 16)
                               : QRectF(card.right() - 130, card.top() + 8, 120, card.height() - 16);
        p->setPen(colors::text);
        p->setFont(appFont(14, QFont::ExtraBold));
        p->drawText(end.adjusted(0, 0, 0, -end.height() / 2), Qt::AlignCenter,
                    isolateLtrRuns(index.data(InvoiceListModel::TotalRole).toString()));
        const QColor pc = index.data(InvoiceListModel::PillColorRole).value<QColor>();
        const QString pt = isolateLtrRuns(index.data(InvoiceListModel::PillRole).toString());
        p->setFont(appFont(11, QFont::Bold));
        const double w = p->fontMetrics().horizontalAdvance(pt) + 16;
        const QRectF pill(end.center().x() - w / 2, end.center().y() + 4, w, 22);
        QColor pbg = pc;
        pbg.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(pbg);
        p->drawRoundedRect(pill, 11, 11);
        p->setPen(pc);
        p->drawText(pill, Qt::AlignCenter, pt);
        p->restore();
    }
};

// The look of a label of the invoice card, named for the card's sheet: a colour ("grey",
// "green", "purple", "error" or none), bold, small.
void look(QLabel* label, const char* tone, bool bold = false, bool small = false) {
    if (tone) label->setProperty("tone", QLatin1String(tone));
    if (bold) label->setProperty("bold", true);
    if (small) label->setProperty("small", true);
}

bool inTab(const Invoice& inv, InvoiceListModel::Tab tab) {
    switch (tab) {
        case InvoiceListModel::Tab::Sales:
            return inv.type == u"sale" && inv.source == u"pos";
        case InvoiceListModel::Tab::Online:
            return inv.type == u"sale" && inv.isOnline();
        case InvoiceListModel::Tab::Purchases:
            return inv.type != u"sale";
    }
    return false;
}

}  // namespace

InvoicePill invoicePill(const Invoice& invoice) {
    const double remaining = invoiceRemaining(invoice);
    if (invoice.returnOf) return {QStringLiteral("مرتجع"), colors::orange};
    if (owes(remaining)) return {QStringLiteral("متبقي ") + money(remaining), colors::error};
    if (invoice.source == u"tovrix") return {QStringLiteral("Tovrix"), colors::blue};
    return {QStringLiteral("مدفوعة"), colors::green};
}

QString invoiceShareText(const AppSettings& settings, const Invoice& inv, const UsedBuy* tradeIn,
                         const QString& tradeInProductName) {
    QString t;
    auto line = [&t](const QString& s) { t += s + u'\n'; };
    line(u'*' + settings.storeName + u'*');
    line(inv.typeLabel() + QStringLiteral(" رقم ") + QString::number(inv.number));
    line(QStringLiteral("التاريخ: ") + fmtDate(inv.date));
    line(QStringLiteral("العميل: ") + inv.partyName);
    line(QStringLiteral("----------------"));
    for (const Line& l : inv.lines) {
        line(QStringLiteral("• ") + l.name + QStringLiteral(" × ") + qty(l.qty) + QStringLiteral(" = ") +
             money(l.qty * l.price));
        for (const QString& s : l.serials) line(QStringLiteral("   IMEI ") + s);
    }
    line(QStringLiteral("----------------"));
    if (inv.discount > 0) line(QStringLiteral("الخصم: ") + money(inv.discount));
    line(QStringLiteral("*الإجمالي: ") + money(inv.total()) + u'*');
    line(QStringLiteral("المدفوع: ") + money(inv.paid));
    if (tradeIn) {
        line(QStringLiteral("منها استبدال جهاز ") + tradeInProductName + QStringLiteral(": ") +
             money(tradeIn->price));
        line(QStringLiteral("والكاش: ") + money(inv.paid - tradeIn->price));
    }
    const double remaining = invoiceRemaining(inv);
    if (owes(remaining)) line(QStringLiteral("المتبقي: ") + money(remaining));
    line(settings.footer);
    return t;
}

// ---- InvoiceListModel ----

InvoiceListModel::InvoiceListModel(AppStore& store, Tab tab, QObject* parent)
    : RowListModel(parent), store_(store), tab_(tab) {
    refresh();
}

QVariant InvoiceListModel::rowData(const std::shared_ptr<Invoice>& invoice, int role) const {
    const Invoice& inv = *invoice;
    switch (role) {
        case NumberRole:
            return QString::number(inv.number);
        case TitleRole:
        case Qt::AccessibleTextRole:
            return inv.partyName;
        case DateRole:
            return fmtDate(inv.date);
        case TotalRole:
            return money(inv.total());
        case PillRole:
            return invoicePill(inv).text;
        case PillColorRole:
            return invoicePill(inv).color;
        case SaleRole:
            return inv.type == u"sale";
        default:
            return {};
    }
}

void InvoiceListModel::refresh() {
    refill([this](std::vector<std::shared_ptr<Invoice>>& shown) {
        for (const auto& inv : store_.invoices)
            if (inTab(*inv, tab_)) shown.push_back(inv);
    });
}

// ---- InvoicesScreen ----

InvoicesScreen::InvoicesScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* col =
        makePageFrame(this, "invoicesScreen", QStringLiteral("الفواتير"), {.body = PageBody::none}).screen;
    auto* tabRow = new QHBoxLayout();
    tabRow->setContentsMargins(12, 6, 12, 6);
    const QStringList names{QStringLiteral("مبيعات"), QStringLiteral("أونلاين"), QStringLiteral("مشتريات")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(names[i], this);
        b->setObjectName(QStringLiteral("tab_%1").arg(i));
        b->setCheckable(true);
        b->setProperty("variant", QStringLiteral("text"));
        // The open tab is underlined; the others are grey.
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-radius: 0;"
                                        " border-bottom: 2px solid transparent; }"
                                        "QPushButton:checked { color: %2; border-bottom: 2px solid %2; }")
                             .arg(colors::grey.name(), BrandContext::primary().name()));
        connect(b, &QPushButton::clicked, this, [this, i] { setTab(i); });
        tabRow->addWidget(b);
        tabs_.push_back(b);
    }
    col->addLayout(tabRow);
    pages_ = new QStackedWidget(this);
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(pages_);
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        pages_->addWidget(page);
    }
    col->addWidget(pages_, 1);
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Invoice>(); }, [this] { refresh(); });
    setTab(0);
}

void InvoicesScreen::setTab(int tab) {
    for (int i = 0; i < 3; ++i) tabs_[i]->setChecked(i == tab);
    pages_->setCurrentIndex(tab);
    if (!models_[tab]) {  // each tab's list is made when first shown
        QWidget* page = pages_->widget(tab);
        models_[tab] = new InvoiceListModel(ctx_.store, InvoiceListModel::Tab(tab), this);
        auto* list = new QListView(page);
        list->setObjectName(QStringLiteral("list_%1").arg(tab));
        list->setModel(models_[tab]);
        list->setItemDelegate(new InvoiceTileDelegate(list));
        list->setUniformItemSizes(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        connect(list, &QListView::clicked, this, [this, tab](const QModelIndex& i) {
            if (auto* nav = Navigator::of(this))
                nav->push(new InvoiceDetailScreen(ctx_, models_[tab]->invoiceAt(i.row())));
        });
        lists_[tab] = list;
        empties_[tab] = new EmptyState(Icon::Receipt, QStringLiteral("لا توجد فواتير"), page);
        page->layout()->addWidget(list);
        page->layout()->addWidget(empties_[tab]);
    }
    refresh();
}

void InvoicesScreen::refresh() {
    for (int i = 0; i < 3; ++i) {
        if (!models_[i]) continue;
        models_[i]->refresh();
        const bool none = models_[i]->rowCount() == 0;
        lists_[i]->setVisible(!none);
        empties_[i]->setVisible(none);
    }
}

// ---- InvoiceDetailScreen ----

InvoiceDetailScreen::InvoiceDetailScreen(AppContext& ctx, std::shared_ptr<Invoice> invoice, QWidget* parent)
    : QWidget(parent), ctx_(ctx), store_(ctx.store), invoice_(std::move(invoice)) {
    const PageFrame page =
        makePageFrame(this, "invoiceDetailScreen", QString(), {.margins = {14, 14, 14, 14}, .spacing = -1});
    // The invoice stands the style's spacing below the bar.
    page.screen->setSpacing(-1);
    bar_ = page.bar;
    QWidget* body = page.body;
    QVBoxLayout* bodyCol = page.column;

    card_ = new QFrame(body);
    card_->setObjectName(QStringLiteral("card"));
    // One sheet for the whole card, its labels picking their look by property: a sheet of each
    // label's own would be read and matched label by label each time an invoice is shown.
    card_->setStyleSheet(
        QStringLiteral("QFrame#card { background: white; border-radius: 16px; }"
                       "QLabel[tone=\"grey\"] { color: %1; }"
                       "QLabel[tone=\"green\"] { color: %2; }"
                       "QLabel[tone=\"purple\"] { color: %3; }"
                       "QLabel[tone=\"error\"] { color: %4; }"
                       "QLabel[small=\"true\"] { font-size: 12px; }"
                       "QLabel[bold=\"true\"] { font-weight: 700; }"
                       "QLabel[head=\"true\"] { font-size: 12px; font-weight: 800; }")
            .arg(colors::grey.name(), colors::green.name(), colors::purple.name(), colors::error.name()));
    auto* c = new QVBoxLayout(card_);
    c->setContentsMargins(16, 16, 16, 16);
    c->addWidget(new AppLogo(60, card_), 0, Qt::AlignHCenter);
    auto* shop = new QLabel(card_);
    shop->setObjectName(QStringLiteral("shopName"));
    shop->setAlignment(Qt::AlignCenter);
    shop->setFont(appFont(20, QFont::ExtraBold));
    c->addWidget(shop);
    auto* contact = new QLabel(card_);
    contact->setObjectName(QStringLiteral("shopContact"));
    contact->setAlignment(Qt::AlignCenter);
    look(contact, "grey", false, true);
    c->addWidget(contact);
    c->addWidget(makeDivider(card_));
    row("r_number", QStringLiteral("رقم الفاتورة"));
    row("r_date", QStringLiteral("التاريخ"));
    row("r_cashier", QStringLiteral("الكاشير"));
    row("r_party", QString());
    row("r_method", QStringLiteral("طريقة الدفع"));
    row("r_store", QStringLiteral("المخزن"));
    row("r_source", QStringLiteral("المصدر"));
    c->addWidget(makeDivider(card_));

    // The lines never change once the invoice exists: they are laid out once.
    auto* grid = new QGridLayout();
    const QStringList heads{QStringLiteral("الصنف"), QStringLiteral("الكمية"), QStringLiteral("السعر"),
                            QStringLiteral("الإجمالي")};
    for (int i = 0; i < 4; ++i) {
        auto* h = new QLabel(heads[i], card_);
        look(h, "grey");
        h->setProperty("head", true);
        h->setAlignment(i == 0 ? Qt::AlignLeading : i == 3 ? Qt::AlignTrailing : Qt::AlignHCenter);
        grid->addWidget(h, 0, i);
    }
    int r = 1;
    for (const Line& l : invoice_->lines) {
        auto* name = new QLabel(card_);
        name->setFont(appFont(13));
        QStringList serials;
        for (const auto& s : l.serials) serials << ltr(QStringLiteral("IMEI ") + s.toHtmlEscaped());
        // Names are shown as typed, even with "<" or "&" in them.
        if (serials.isEmpty()) {
            name->setTextFormat(Qt::PlainText);
            name->setText(rtlText(l.name));
        } else {
            name->setTextFormat(Qt::RichText);
            name->setText(rtlText(l.name).toHtmlEscaped() +
                          QStringLiteral("<br><span style='color:%1; font-size:10.5pt;'>%2</span>")
                              .arg(colors::grey.name(), serials.join(QStringLiteral("<br>"))));
        }
        name->setObjectName(QStringLiteral("lineName"));
        grid->addWidget(name, r, 0);
        auto* q = new QLabel(rtlText(formatNumber(l.qty)), card_);
        q->setAlignment(Qt::AlignHCenter);
        grid->addWidget(q, r, 1);
        auto* pr = new QLabel(rtlText(formatNumber(l.price)), card_);
        pr->setAlignment(Qt::AlignHCenter);
        grid->addWidget(pr, r, 2);
        auto* t = new QLabel(rtlText(formatNumber(l.qty * l.price)), card_);
        t->setAlignment(Qt::AlignTrailing);
        look(t, nullptr, true);
        grid->addWidget(t, r, 3);
        ++r;
    }
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 3);
    c->addLayout(grid);
    c->addWidget(makeDivider(card_));

    row("r_subtotal", QStringLiteral("الإجمالي قبل الخصم"));
    row("r_discount", QStringLiteral("الخصم"));
    row("r_total", QStringLiteral("الإجمالي"), true);
    row("r_paid", QStringLiteral("المدفوع"), false, "green");
    row("r_trade", QString(), false, "purple");
    row("r_tradeCash", QStringLiteral("  والكاش"));
    row("r_settled", QStringLiteral("سُدد لاحقاً"), false, "green");
    row("r_remaining", QStringLiteral("المتبقي"), false, "error");
    auto* words = new QLabel(card_);
    words->setObjectName(QStringLiteral("tafqeet"));
    words->setWordWrap(true);
    look(words, "grey", false, true);
    c->addWidget(words);
    auto* footer = new QLabel(card_);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAlignment(Qt::AlignCenter);
    look(footer, "grey");
    c->addWidget(footer);
    bodyCol->addWidget(card_);

    planButton_ = new QPushButton(body);
    planButton_->setObjectName(QStringLiteral("planButton"));
    planButton_->setProperty("variant", QStringLiteral("outlined"));
    planButton_->setIcon(makeIcon(Icon::Calendar, BrandContext::primary()));
    connect(planButton_, &QPushButton::clicked, this, [this] {
        if (auto p = plan(); p && ctx_.openPlan) ctx_.openPlan(this, p);
    });
    bodyCol->addWidget(planButton_);
    auto* buttons = new QHBoxLayout();
    auto* share = new QPushButton(makeIcon(Icon::Share, Qt::white), QStringLiteral("إرسال واتساب"), body);
    share->setObjectName(QStringLiteral("share"));
    share->setStyleSheet(
        QStringLiteral(
            "QPushButton#share { background: %1; color: white; border-radius: 12px; padding: 10px; }")
            .arg(colors::whatsApp.name()));
    connect(share, &QPushButton::clicked, this, [this] {
        const auto party = store_.partyById(invoice_->partyId);
        openWhatsApp(this, ctx_.urls, party ? party->phone : QString(), shareText());
    });
    auto* print =
        new QPushButton(makeIcon(Icon::Print, BrandContext::primary()), QStringLiteral("طباعة"), body);
    print->setObjectName(QStringLiteral("print"));
    print->setProperty("variant", QStringLiteral("outlined"));
    connect(print, &QPushButton::clicked, this, [this] {
        // Without the printing service (tests of other screens) the button does nothing.
        if (ctx_.print && ctx_.files)
            showInvoicePrintSheet(this, PrintEnv{store_, *ctx_.print, *ctx_.files}, invoice_);
    });
    buttons->addWidget(share, 1);
    buttons->addWidget(print, 1);
    bodyCol->addLayout(buttons);
    bodyCol->addStretch(1);

    // The invoice, the shop's header, its store, its trade-in and its installment plan.
    followStore(
        this, store_,
        [this](const StoreChange& c) {
            return c.names(*invoice_) || c.listMoved<Invoice>() || c.settings() ||
                   c.touches<Product, Party, Cashier, UsedBuy, InstallmentPlan>();
        },
        [this] { refresh(); });
    refresh();
}

QLabel* InvoiceDetailScreen::row(const char* name, const QString& key, bool bold, const char* tone) {
    auto* w = new QWidget(card_);
    w->setObjectName(QLatin1String(name));
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 2, 0, 2);
    auto* k = new QLabel(key, w);
    k->setObjectName(QStringLiteral("key"));
    auto* v = new QLabel(w);
    v->setObjectName(QStringLiteral("value"));
    for (auto* l : {k, v}) look(l, tone, bold);
    lay->addWidget(k, 1);
    lay->addWidget(v);
    static_cast<QVBoxLayout*>(card_->layout())->addWidget(w);
    return v;
}

std::shared_ptr<UsedBuy> InvoiceDetailScreen::tradeIn() const {
    for (const auto& u : store_.usedBuys)
        if (u->tradeInInvoiceId == invoice_->id) return u;
    return nullptr;
}

std::shared_ptr<InstallmentPlan> InvoiceDetailScreen::plan() const {
    for (const auto& p : store_.plans)
        if (p->invoiceId == invoice_->id) return p;
    return nullptr;
}

QString InvoiceDetailScreen::paymentMethod() const {
    if (auto p = plan()) return QStringLiteral("تقسيط ") + p->code();
    return owes(invoice_->total() - invoice_->paid) ? QStringLiteral("آجل") : QStringLiteral("نقدي");
}

QString InvoiceDetailScreen::shareText() const {
    const auto t = tradeIn();
    QString name;
    if (t)
        if (auto p = store_.productById(t->productId)) name = p->name;
    return invoiceShareText(store_.settings, *invoice_, t.get(), name);
}

void InvoiceDetailScreen::refresh() {
    const Invoice& inv = *invoice_;
    const AppSettings& s = store_.settings;
    bar_->setTitle(inv.typeLabel() + QStringLiteral(" #") + QString::number(inv.number));
    card_->findChild<QLabel*>(QStringLiteral("shopName"))->setText(rtlText(s.storeName));
    card_->findChild<QLabel*>(QStringLiteral("shopContact"))
        ->setText(rtlText(s.address + QStringLiteral("  •  ") + s.phone));
    auto set = [this](const char* name, const QString& value, bool shown = true, const QString& key = {}) {
        auto* w = card_->findChild<QWidget*>(QLatin1String(name));
        w->findChild<QLabel*>(QStringLiteral("value"))->setText(rtlText(value));
        if (!key.isNull()) w->findChild<QLabel*>(QStringLiteral("key"))->setText(rtlText(key));
        w->setVisible(shown);
    };
    set("r_number", QString::number(inv.number));
    set("r_date", fmtDate(inv.date));
    set("r_cashier", inv.cashier);
    set("r_party", inv.partyName, true,
        inv.type == u"sale" ? QStringLiteral("العميل") : QStringLiteral("المورد"));
    set("r_method", paymentMethod());
    set("r_store", store_.storeName(inv.storeId));
    set("r_source", inv.sourceLabel(), inv.isOnline());
    set("r_subtotal", money(inv.subtotal()));
    set("r_discount", money(inv.discount), inv.discount > 0);
    set("r_total", money(inv.total()));
    set("r_paid", money(inv.paid));
    const auto t = tradeIn();
    QString tradeName;
    if (t)
        if (auto p = store_.productById(t->productId)) tradeName = p->name;
    set("r_trade", t ? money(t->price) : QString(), bool(t),
        QStringLiteral("  منها جهاز استبدال (") + tradeName + QStringLiteral(")"));
    set("r_tradeCash", t ? money(inv.paid - t->price) : QString(), bool(t));
    set("r_settled", money(inv.settled), owes(inv.settled));
    const double remaining = invoiceRemaining(inv);
    set("r_remaining", money(remaining), owes(remaining));
    card_->findChild<QLabel*>(QStringLiteral("tafqeet"))->setText(tafqeet(inv.total()));
    card_->findChild<QLabel*>(QStringLiteral("footer"))->setText(s.footer);
    const auto p = plan();
    planButton_->setVisible(bool(p));
    if (p)
        planButton_->setText(isolateLtrRuns(QStringLiteral("خطة التقسيط ") + p->code() +
                                            QStringLiteral(" • ") + QString::number(p->paidCount()) +
                                            QStringLiteral("/") + QString::number(p->schedule.size()) +
                                            QStringLiteral(" قسط")));
}

}  // namespace zv
