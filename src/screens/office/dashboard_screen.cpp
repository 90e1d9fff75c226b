/*
 * Builds the office's start page once and from then on changes only texts, counts, colours and
 * visibility in refresh(). Tiles start as Items holding a title, an icon, a manager flag and a tap
 * action; one without an action gets no widget, and the rest are kept in quick_ and modules_,
 * where refresh() shows or hides them by role. A tap either pushes a screen made by a factory or
 * hands a tab number to the onTab callback. Store changes run the whole refresh(), while the rep
 * tracker's signal runs only refreshReps(), which refresh() also calls at its end.
 */
#include "screens/office/dashboard_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/reps/rep_tracker.h"
#include "screens/office/dashboard_views.h"
#include "ui/choices.h"
#include "ui/color_picker.h"
#include "ui/flow_layout.h"
#include "ui/format.h"
#include "ui/live_dot.h"
#include "ui/navigator.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// These numbers are handed to onTab_ as they are, so they must agree with the tab order of whoever
// supplies the callback.
enum Tab { kSalesTab = 1, kStockTab = 2, kCustomersTab = 3 };

// The header's background: the brand gradient with rounded bottom corners. It paints every pixel,
// the corners with the screen's own background, so that a figure changed in the header repaints the
// header alone rather than each widget behind it too.
class HeaderPanel final : public QWidget {
  public:
    // With this attribute Qt draws nothing beneath the widget before its paint event, so a pixel
    // that paintEvent() left out would keep old content.
    explicit HeaderPanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        // The corners come first because the smoothed edge of the curve is blended with whatever
        // is already there.
        paintCorners(p, e->region());
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        // At 400 by 300 the right side runs down to y = 272, then bends to x = 372 on the bottom
        // edge with the corner itself as the control point. The left side mirrors it.
        path.lineTo(r.right(), r.bottom() - kRadius);
        path.quadTo(r.bottomRight(), QPointF(r.right() - kRadius, r.bottom()));
        path.lineTo(r.left() + kRadius, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - kRadius));
        path.closeSubpath();
        p.fillPath(path, BrandContext::brandGradient(r));
    }

  private:
    static constexpr int kRadius = 28;

    // Paints the screen's own background into the two bottom corners, where the rounded shape
    // leaves gaps. The screen is the nearest ancestor with the "page" property, which the
    // DashboardScreen constructor sets.
    void paintCorners(QPainter& p, const QRegion& dirty) {
        QWidget* screen = parentWidget();
        while (screen && !screen->property("page").toBool()) screen = screen->parentWidget();
        const QRegion corners = QRegion(0, height() - kRadius, kRadius, kRadius) +
                                QRegion(width() - kRadius, height() - kRadius, kRadius, kRadius);
        // A repaint that misses both corners, such as one for a changed figure in the middle,
        // stops here and skips the background drawing.
        if (!screen || !dirty.intersects(corners)) return;
        p.save();
        // The clip is in the header's coordinates, so it must be set before the shift below.
        p.setClipRegion(corners, Qt::IntersectClip);
        // Moves the painter's origin to the screen's top left, so that the background lines up
        // with what surrounds the header. When the page is scrolled by 40 the header sits at y =
        // -40 in the screen, and the shift is +40.
        p.translate(-mapTo(screen, QPoint()));
        QStyleOption opt;
        opt.initFrom(screen);
        // This draws the background the screen's style sheet gives it, so the corners follow the
        // theme without a colour written here.
        screen->style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, screen);
        p.restore();
    }
};

// The reps' card: dark navy running into a mix of navy and the primary colour.
class RepsPanel final : public TapFrame {
  public:
    using TapFrame::TapFrame;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const QColor navy = colors::ink;
        const QColor primary = BrandContext::primary();
        // Each channel is the plain average of the two colours: 20 and 120 give 70.
        const QColor mix((navy.red() + primary.red()) / 2, (navy.green() + primary.green()) / 2,
                         (navy.blue() + primary.blue()) / 2);
        QLinearGradient g(r.topRight(), r.bottomLeft());
        g.setColorAt(0, navy);
        g.setColorAt(1, mix);
        QPainterPath path;
        path.addRoundedRect(r, 18, 18);
        p.fillPath(path, g);
    }
};

// Icon and white bold text on a translucent chip; the text label is returned.
QLabel* glassChip(QWidget* parent, Icon icon, QWidget** chipOut = nullptr) {
    // The frame is what goes into a layout and what has to be hidden, while the label only takes
    // the text. A caller that needs the frame passes chipOut.
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("glassChip"));
    // The rule names the frame because QLabel is a QFrame too, and both labels inside would
    // otherwise get a translucent box of their own.
    chip->setStyleSheet(
        QStringLiteral("QFrame#glassChip { background: rgba(255,255,255,46); border-radius: 14px; }"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    auto* pic = new QLabel(chip);
    pic->setPixmap(iconPixmap(icon, Qt::white, 16));
    row->addWidget(pic);
    auto* text = new QLabel(chip);
    text->setFont(appFont(12, QFont::Bold));
    text->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(text);
    if (chipOut) *chipOut = chip;
    return text;
}

QLabel* label(QWidget* parent, const QString& text, int size, int weight,
              const QColor& color = colors::text) {
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(size, weight));
    // HexArgb keeps a translucent colour translucent: white with alpha 210 becomes #d2ffffff,
    // where the plain name() would give solid white.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

// The style is matched by object name, so a caller that renames the card must also give it a new
// style sheet, as buildLowStock() does.
QFrame* whiteCard(QWidget* parent, const QColor& border = colors::border) {
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("dashCard"));
    c->setStyleSheet(
        QStringLiteral("QFrame#dashCard { background: white; border: 1px solid %1; border-radius: 18px; }"
                       "QFrame#dashCard QLabel { border: none; }")
            .arg(border.name()));
    return c;
}

}  // namespace

DashboardScreen::DashboardScreen(AppContext& ctx, std::function<void(int)> onTab, QWidget* parent)
    : QWidget(parent), ctx_(ctx), onTab_(std::move(onTab)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    // paintCorners() in the header searches for this property to find the screen whose background
    // it copies.
    setProperty("page", true);
    // A plain QWidget subclass does not draw a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Without a tracker there is no reps card, no connection to its signal, and refreshReps()
    // returns at once.
    if (ctx_.reps) reps_ = ctx_.reps();

    auto* page = scrollPage(this);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    buildHeader(page, col);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 14, 16, 0);
    body->setSpacing(12);
    col->addLayout(body);
    // Returns the widget it was given, so the call can be wrapped inside addWidget(). The index
    // numbers the sections from the top; 2 is left unused when there is no reps card.
    auto fade = [](int index, QWidget* w) {
        new FadeInEffect(index, w);
        return w;
    };
    body->addWidget(fade(0, new ThemeColorPicker(ctx_.store, page)));

    // Quick tiles, in their order; a tile whose screen is not part of the application is left out.
    auto screen = [this](DashTarget t) -> std::function<void()> {
        // An empty factory gives an empty action, which the loops below take as the sign to leave
        // the tile out.
        ScreenFactory make = dashboardScreenFactory(t);
        if (!make) return {};
        return [this, make] { push(make); };
    };
    // This action is never empty, so tab tiles are always built. Whether a callback exists is
    // checked only at the tap.
    auto tab = [this](int index) -> std::function<void()> {
        return [this, index] {
            if (onTab_) onTab_(index);
        };
    };
    // The third value marks a tile for managers alone. Titles may share a target, as the three
    // customer tiles here do, because each is a separate way in for the user.
    const std::vector<Item> quick = {
        {QStringLiteral("الموقف المالي"), Icon::Chart, true, screen(DashTarget::FinancialPosition)},
        {QStringLiteral("المتبقي في المخازن"), Icon::Box, false, tab(kStockTab)},
        {QStringLiteral("حركة الصندوق"), Icon::Swap, false, screen(DashTarget::Safe)},
        {QStringLiteral("عرض الفواتير"), Icon::Receipt, false, screen(DashTarget::Invoices)},
        {QStringLiteral("حركة منتج"), Icon::Tree, false, screen(DashTarget::ProductMovement)},
        {QStringLiteral("استلام من العملاء"), Icon::Money, false, tab(kCustomersTab)},
        {QStringLiteral("تسديد عميل"), Icon::Tag, false, tab(kCustomersTab)},
        {QStringLiteral("كشف حساب عميل"), Icon::Receipt, false, tab(kCustomersTab)},
    };
    const std::vector<Item> modules = {
        {QStringLiteral("المبيعات"), Icon::Cart, false, tab(kSalesTab)},
        {QStringLiteral("المشتريات"), Icon::Truck, false, screen(DashTarget::Purchase)},
        {QStringLiteral("العملاء"), Icon::Person, false, tab(kCustomersTab)},
        {QStringLiteral("الموردين"), Icon::People, false, screen(DashTarget::Suppliers)},
        {QStringLiteral("الصندوق"), Icon::Wallet, false, screen(DashTarget::Safe)},
        {QStringLiteral("المصروفات"), Icon::Money, false, screen(DashTarget::Safe)},
        {QStringLiteral("المخزن"), Icon::Box, false, tab(kStockTab)},
        {QStringLiteral("الأونلاين"), Icon::Shop, false, screen(DashTarget::OnlineOrders)},
        {QStringLiteral("المناديب"), Icon::Truck, false, screen(DashTarget::Reps)},
        {QStringLiteral("التقارير"), Icon::Chart, true, screen(DashTarget::Reports)},
        {QStringLiteral("تطبيق العميل"), Icon::Shop, false, screen(DashTarget::CustomerShop)},
        {QStringLiteral("الإعدادات"), Icon::Settings, true, screen(DashTarget::Settings)},
    };

    body->addWidget(new SectionTitle(QStringLiteral("أساسيات اليوم"), nullptr, page));
    auto* quickScroll = new QScrollArea(page);
    quickScroll->setObjectName(QStringLiteral("quickRow"));
    quickScroll->setFixedHeight(98);
    quickScroll->setFrameShape(QFrame::NoFrame);
    quickScroll->setWidgetResizable(true);
    // The row scrolls sideways only; its fixed height leaves no room for a vertical bar.
    quickScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* quickRow = new QWidget(quickScroll);
    auto* qr = new QHBoxLayout(quickRow);
    qr->setContentsMargins(0, 0, 0, 0);
    qr->setSpacing(10);
    for (const Item& item : quick) {
        if (!item.tap) continue;
        auto* tile = new QuickTile(item.icon, item.title, quickRow);
        tile->onTap = item.tap;
        qr->addWidget(tile);
        // The Item is copied into quick_ and the copy is given its tile. Only built tiles get
        // there, so refresh() can use the pointer without a check.
        quick_.push_back(item);
        quick_.back().tile = tile;
    }
    // The stretch takes the spare width, so a few tiles keep their size at the leading edge.
    qr->addStretch(1);
    quickScroll->setWidget(quickRow);
    body->addWidget(fade(1, quickScroll));

    if (reps_) body->addWidget(fade(2, buildRepsCard(page)));
    body->addWidget(fade(3, buildOnlineCard(page)));

    body->addWidget(new SectionTitle(QStringLiteral("الأقسام"), nullptr, page));
    auto* grid = new QWidget(page);
    moduleGrid_ = new QGridLayout(grid);
    moduleGrid_->setContentsMargins(0, 0, 0, 0);
    moduleGrid_->setSpacing(10);
    for (int c = 0; c < 3; ++c) moduleGrid_->setColumnStretch(c, 1);
    for (const Item& item : modules) {
        if (!item.tap) continue;
        // The tile belongs to the grid widget but has no cell yet. refresh() places it, because
        // the cell depends on which tiles the user may see.
        auto* tile = new ModuleTile(item.icon, item.title, grid);
        tile->onTap = item.tap;
        // The two comparisons use the titles from the table above, so renaming an entry there
        // means changing it here as well, or it loses its badge. onlineTile_ is for the count that
        // refresh() puts on it.
        if (item.title == QStringLiteral("المناديب")) tile->setBadge(QStringLiteral("جديد"));
        if (item.title == QStringLiteral("الأونلاين")) onlineTile_ = tile;
        modules_.push_back(item);
        modules_.back().tile = tile;
    }
    body->addWidget(fade(4, grid));

    body->addWidget(new SectionTitle(QStringLiteral("نظرة مالية"), nullptr, page));
    auto* statsBox = new QWidget(page);
    auto* sg = new QGridLayout(statsBox);
    sg->setContentsMargins(0, 0, 0, 0);
    sg->setSpacing(10);
    const ScreenFactory safe = dashboardScreenFactory(DashTarget::Safe);
    const ScreenFactory suppliers = dashboardScreenFactory(DashTarget::Suppliers);
    // The order is fixed: refresh() fills the cards by index, and the object names below follow
    // the same order. Unlike the tiles, these cards stay even when their screen is absent, since
    // push() ignores an empty factory.
    stats_ = {
        new StatCard(
            QStringLiteral("رصيد الخزنة"), QString(), Icon::Wallet, colors::green,
            [this, safe] { push(safe); }, statsBox),
        new StatCard(
            QStringLiteral("مستحقات العملاء"), QString(), Icon::People, Tint::brand(),
            [this] { onTab_ ? onTab_(kCustomersTab) : void(); }, statsBox),
        new StatCard(
            QStringLiteral("مستحقات الموردين"), QString(), Icon::Truck, colors::error,
            [this, suppliers] { push(suppliers); }, statsBox),
        new StatCard(
            QStringLiteral("قيمة المخزون"), QString(), Icon::Box, colors::purple,
            [this] { onTab_ ? onTab_(kStockTab) : void(); }, statsBox),
    };
    const char* statNames[] = {"statCash", "statCustomers", "statSuppliers", "statStock"};
    for (int i = 0; i < 4; ++i) {
        stats_[size_t(i)]->setObjectName(QLatin1String(statNames[i]));
        // Fills two columns row by row: card 2 goes to row 1, column 0 and card 3 to row 1, column
        // 1.
        sg->addWidget(stats_[size_t(i)], i / 2, i % 2);
    }
    body->addWidget(fade(5, statsBox));

    auto* all = new QPushButton(QStringLiteral("عرض الكل"), page);
    all->setObjectName(QStringLiteral("showAllStock"));
    all->setProperty("variant", QStringLiteral("text"));
    connect(all, &QPushButton::clicked, this, [this] {
        if (onTab_) onTab_(kStockTab);
    });
    body->addWidget(new SectionTitle(QStringLiteral("أصناف قاربت على النفاد"), all, page));
    body->addWidget(buildLowStock(page));
    col->addStretch(1);

    // The day's sales, the cash, the debts, the stock and its low items, the new orders, the switch.
    followStore(
        this, ctx_.store,
        [](const StoreChange& c) {
            // settings() is included for the store's open state, and Cashier for the name in the
            // greeting and the manager's tiles.
            return c.settings() ||
                   c.touches<Product, ProductCategory, Party, Invoice, CashMove, OnlineOrder, Cashier>();
        },
        [this] { refresh(); });
    // A rep on the move changes only the reps card, so the store's figures are not worked out
    // again for it.
    if (reps_) connect(reps_, &RepTracker::changed, this, &DashboardScreen::refreshReps);
    refresh();
}

// Creates the header's labels empty; their texts come from refresh() at the end of the
// constructor.
void DashboardScreen::buildHeader(QWidget* page, QVBoxLayout* col) {
    auto* header = new HeaderPanel(page);
    header->setObjectName(QStringLiteral("header"));
    auto* hc = new QVBoxLayout(header);
    hc->setContentsMargins(18, 18, 18, 20);
    hc->setSpacing(8);

    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(new AppLogo(42, header));
    auto* hello = new QVBoxLayout();
    hello->setSpacing(0);
    greeting_ = label(header, QString(), 16, QFont::Bold, Qt::white);
    greeting_->setObjectName(QStringLiteral("greeting"));
    date_ = label(header, QString(), 12, QFont::Normal, QColor(255, 255, 255, 210));
    date_->setObjectName(QStringLiteral("date"));
    hello->addWidget(greeting_);
    hello->addWidget(date_);
    top->addLayout(hello, 1);
    // Without an orders screen there is no bell, and refresh() checks bell_ before it sets the
    // count.
    if (ScreenFactory orders = dashboardScreenFactory(DashTarget::OnlineOrders)) {
        bell_ = new HeaderButton(Icon::Bell, header);
        bell_->setObjectName(QStringLiteral("bell"));
        bell_->onTap = [this, orders] { push(orders); };
        top->addWidget(bell_);
    }
    auto* out = new HeaderButton(Icon::Logout, header);
    out->setObjectName(QStringLiteral("logout"));
    // At once, without a question: the root then shows the sign-in screen.
    out->onTap = [this] { ctx_.store.logout(); };
    top->addWidget(out);
    hc->addLayout(top);

    hc->addWidget(
        label(header, QStringLiteral("مبيعات اليوم"), 13, QFont::Normal, QColor(255, 255, 255, 220)));
    todaySales_ = label(header, QString(), 30, QFont::ExtraBold, Qt::white);
    todaySales_->setObjectName(QStringLiteral("todaySales"));
    hc->addWidget(todaySales_);

    auto* chips = new QWidget(header);
    auto* flow = new FlowLayout(chips, 8);
    QWidget* chip = nullptr;
    invoicesChip_ = glassChip(chips, Icon::Receipt, &chip);
    invoicesChip_->setObjectName(QStringLiteral("invoicesChip"));
    flow->addWidget(chip);
    // The profit chip's frame is kept in a member because refresh() hides the whole chip from
    // non-managers. The other two are always shown, so one local serves for both. The object name
    // "profitChip" is on the label, not on the frame.
    profitText_ = glassChip(chips, Icon::ArrowUpRight, &profitChip_);
    profitText_->setObjectName(QStringLiteral("profitChip"));
    flow->addWidget(profitChip_);
    cashChip_ = glassChip(chips, Icon::Wallet, &chip);
    cashChip_->setObjectName(QStringLiteral("cashChip"));
    flow->addWidget(chip);
    hc->addWidget(chips);

    chart_ = new SalesLineChart(Qt::white, false, header);
    chart_->setObjectName(QStringLiteral("salesChart"));
    chart_->setFixedHeight(64);
    hc->addWidget(chart_);
    col->addWidget(header);
}

QWidget* DashboardScreen::buildRepsCard(QWidget* parent) {
    auto* card = new RepsPanel(parent);
    card->setObjectName(QStringLiteral("repsCard"));
    // Without a map screen the card still shows its figures but has no tap action.
    if (ScreenFactory map = dashboardScreenFactory(DashTarget::RepsMap))
        card->onTap = [this, map] { push(map); };
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(new LiveDot(card));
    titleRow->addWidget(label(card, QStringLiteral("تتبّع المناديب مباشر"), 15, QFont::Bold, Qt::white));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    repsLine_ = label(card, QString(), 13, QFont::DemiBold, QColor(255, 255, 255, 220));
    repsLine_->setObjectName(QStringLiteral("repsLine"));
    texts->addWidget(repsLine_);
    repsCollected_ = label(card, QString(), 13, QFont::Bold, Qt::white);
    repsCollected_->setObjectName(QStringLiteral("repsCollected"));
    texts->addWidget(repsCollected_);
    row->addLayout(texts, 1);
    auto* map = new QLabel(card);
    map->setPixmap(iconPixmap(Icon::Location, Qt::white, 30));
    row->addWidget(map);
    return card;
}

QWidget* DashboardScreen::buildOnlineCard(QWidget* parent) {
    auto* card = new TapFrame(parent);
    card->setObjectName(QStringLiteral("onlineCard"));
    setRole(card, "brandOutline");
    if (ScreenFactory orders = dashboardScreenFactory(DashTarget::OnlineOrders))
        card->onTap = [this, orders] { push(orders); };
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* box = new ModuleTile(Icon::Shop, QString(), card);  // only its gradient icon box shows
    box->setStyleSheet(QStringLiteral("QFrame#moduleTile { background: transparent; border: none; }"));
    box->setMinimumHeight(0);
    box->setFixedSize(56, 56);
    // The tile only lends its icon box and has no action, so taps on it must pass through to the
    // card beneath.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(label(card, QStringLiteral("متجر الأونلاين"), 15, QFont::Bold));
    onlineLine_ = label(card, QString(), 12, QFont::Normal, colors::grey);
    onlineLine_->setObjectName(QStringLiteral("onlineLine"));
    texts->addWidget(onlineLine_);
    onlinePill_ = new Pill(QString(), colors::green, card);
    onlinePill_->setObjectName(QStringLiteral("onlinePill"));
    texts->addWidget(onlinePill_, 0, Qt::AlignLeading);
    row->addLayout(texts, 1);
    storeOpen_ = new ToggleSwitch(card);
    storeOpen_->setObjectName(QStringLiteral("storeOpen"));
    // Tells the store what the user chose. refresh() sets the switch from settings.storeOpen, so
    // the stored state decides what it shows.
    connect(storeOpen_, &ToggleSwitch::clicked, this, [this](bool on) { ctx_.store.setStoreOpen(on); });
    row->addWidget(storeOpen_);
    return card;
}

// Makes the "all well" card and four rows once, with empty texts. refresh() fills the rows in
// place, so a stock change creates no widgets, and at most four products are listed.
QWidget* DashboardScreen::buildLowStock(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* ok = whiteCard(box);
    ok->setObjectName(QStringLiteral("stockOk"));
    // whiteCard()'s rule matched the old object name and no longer applies after the renaming, so
    // the style is set again for the new one. The rows below do the same.
    ok->setStyleSheet(
        QStringLiteral("QFrame#stockOk { background: white; border: 1px solid %1; border-radius: 18px; }")
            .arg(colors::border.name()));
    auto* okRow = new QHBoxLayout(ok);
    okRow->setContentsMargins(16, 14, 16, 14);
    okRow->addWidget(label(ok, QStringLiteral("المخزون سليم ✅"), 14, QFont::DemiBold));
    col->addWidget(ok);
    stockOk_ = ok;
    for (int i = 0; i < 4; ++i) {
        auto* row = whiteCard(box);
        row->setObjectName(QStringLiteral("low_%1").arg(i));
        row->setStyleSheet(
            QStringLiteral("QFrame#low_%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                .arg(i)
                .arg(colors::border.name()));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(12, 8, 12, 8);
        auto* warn = new QLabel(row);
        warn->setPixmap(iconPixmap(Icon::Warning, colors::error, 22));
        r->addWidget(warn);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        auto* name = label(row, QString(), 14, QFont::Bold);
        // refresh() finds the labels by these names within one row at a time, so the rows can all
        // use the same names.
        name->setObjectName(QStringLiteral("name"));
        auto* category = label(row, QString(), 12, QFont::Normal, colors::grey);
        category->setObjectName(QStringLiteral("category"));
        texts->addWidget(name);
        texts->addWidget(category);
        r->addLayout(texts, 1);
        auto* pill = new Pill(QString(), colors::error, row);
        // refresh() looks this pill up as a QLabel and uses the result directly, so Pill has to
        // remain a QLabel and keep this name.
        pill->setObjectName(QStringLiteral("stock"));
        r->addWidget(pill);
        col->addWidget(row);
        lowRows_.push_back(row);
    }
    return box;
}

// The screen is made only once a navigator is found, so there is never one built with nobody to
// take it.
void DashboardScreen::push(const ScreenFactory& make) {
    if (!make) return;
    if (auto* nav = Navigator::of(this)) nav->push(make(ctx_));
}

void DashboardScreen::refresh() {
    const AppStore& store = ctx_.store;
    const bool manager = store.isAdmin();
    const DateTime now = store.clock().now();

    greeting_->setText(QStringLiteral("أهلاً، ") +
                       (store.currentCashier ? store.currentCashier->name : QString()));
    date_->setText(fmtDay(now));
    // From the store's digest by day: the day's sales cost its own invoices, not a pass over all.
    const SalesSums today = store.salesSums(store.todayStart(), std::nullopt);
    // Profit here is sales less the cost of the goods sold, with no expenses taken off: sales of
    // 1000 on goods that cost 700 give 300.
    const double sales = today.sales, profit = today.sales - today.cogs;
    const qint64 count = today.saleCount;
    const int newOrders = store.newOrdersCount();
    const double cash = store.cashBalance();
    todaySales_->setText(money(sales));
    invoicesChip_->setText(QString::number(count) + QStringLiteral(" فاتورة"));
    profitText_->setText(QStringLiteral("ربح ") + money(profit));
    profitChip_->setVisible(manager);
    cashChip_->setText(QStringLiteral("الخزنة ") + money(cash));
    chart_->setValues(store.dailySales(7));
    if (bell_) bell_->setCount(newOrders);

    for (Item& item : quick_) item.tile->setVisible(!item.managerOnly || manager);
    // The grid packs the tiles the user may see, in their order.
    int cell = 0;
    // cell counts only the tiles shown, so hiding one closes the gap. With all twelve built, the
    // customer app's tile is in cell 10 (row 3, column 1) for a manager; for others the reports
    // tile before it is hidden, and it moves to cell 9 (row 3, column 0).
    for (Item& item : modules_) {
        const bool shown = !item.managerOnly || manager;
        const int at = moduleGrid_->indexOf(item.tile);
        if (!shown) {
            // Taking a tile out of the layout does not hide it, so it is hidden as well. It stays
            // a child of the grid widget and can be put back when a manager signs in.
            if (at >= 0) moduleGrid_->removeWidget(item.tile);
            item.tile->hide();
            continue;
        }
        // The -1 start values match no cell, so a tile that is not in the grid yet always goes on
        // to be added.
        int r = -1, c = -1, rs, cs;
        if (at >= 0) moduleGrid_->getItemPosition(at, &r, &c, &rs, &cs);
        // A tile already in its cell is left alone, so an ordinary refresh does not disturb the
        // layout. When tiles come back, two may share a cell until the loop reaches the later one
        // and moves it on.
        if (r != cell / 3 || c != cell % 3) {
            if (at >= 0) moduleGrid_->removeWidget(item.tile);
            moduleGrid_->addWidget(item.tile, cell / 3, cell % 3);
        }
        item.tile->show();
        ++cell;
    }
    // An empty text clears the badge when no new order is waiting.
    if (onlineTile_) onlineTile_->setBadge(newOrders >= 1 ? QString::number(newOrders) : QString());

    onlineLine_->setText(newOrders == 0
                             ? QStringLiteral("لا توجد طلبات جديدة")
                             : QString::number(newOrders) + QStringLiteral(" طلب بانتظار التأكيد"));
    const bool open = store.settings.storeOpen;
    onlinePill_->setText(open ? QStringLiteral("المتجر مفتوح") : QStringLiteral("المتجر مغلق"));
    onlinePill_->setColor(open ? colors::green : colors::error);
    storeOpen_->setChecked(open);

    // Uses the same cash figure as the header's chip, so the two cannot differ.
    stats_[0]->setValue(money(cash));
    stats_[1]->setValue(money(store.customersDebt()));
    stats_[2]->setValue(money(store.suppliersDebt()));
    stats_[3]->setValue(money(store.stockValue()));

    const ConstRecords<Product> low = store.lowStock();
    stockOk_->setVisible(low.empty());
    // With two low products, rows 0 and 1 are filled and 2 and 3 hidden; with six, the first four
    // in the store's order are shown.
    for (size_t i = 0; i < lowRows_.size(); ++i) {
        QWidget* row = lowRows_[i];
        if (i >= low.size()) {
            row->hide();
            continue;
        }
        const Product& p = *low[i];
        // A product may have no category that can be found, and the row then says so instead of
        // naming one.
        const auto category = store.categoryById(p.categoryId);
        row->findChild<QLabel*>(QStringLiteral("name"))->setText(p.name);
        row->findChild<QLabel*>(QStringLiteral("category"))
            ->setText(category ? category->name : QStringLiteral("بدون تصنيف"));
        row->findChild<QLabel*>(QStringLiteral("stock"))->setText(qty(p.stock) + u' ' + p.unit);
        row->show();
    }
    // The tracker's signal may not have come yet, so the first refresh() fills the reps card from
    // its current figures.
    refreshReps();
}

void DashboardScreen::refreshReps() {
    // The tracker and the label exist together or not at all, as the card is built only when there
    // is a tracker.
    if (!reps_ || !repsLine_) return;
    repsLine_->setText(
        QString::number(reps_->count(QStringLiteral("moving"))) + QStringLiteral(" في الطريق  •  ") +
        QString::number(reps_->count(QStringLiteral("stopped"))) + QStringLiteral(" عند عملاء"));
    repsCollected_->setText(QStringLiteral("تحصيلات اليوم ") + money(reps_->totalCollections()));
}

// Asks isHidden() rather than isVisible(), which would be false for every tile while the screen
// itself is not shown. The result is therefore what the role allows, in the tiles' order.
QStringList DashboardScreen::quickTitles() const {
    QStringList out;
    for (const Item& item : quick_)
        if (!item.tile->isHidden()) out << item.title;
    return out;
}

// Follows the order of modules_, which is also the order in which refresh() fills the grid.
QStringList DashboardScreen::moduleTitles() const {
    QStringList out;
    for (const Item& item : modules_)
        if (!item.tile->isHidden()) out << item.title;
    return out;
}

}  // namespace zv
