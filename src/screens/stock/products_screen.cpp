/*
 * Lists the catalogue under a search, a company and a stock filter, and lets managers re-price it
 * by a percentage. The screen holds the three filter values; a filter control changes one and
 * calls syncList, which hands all three to the model and shows either the list or the empty
 * message. refresh also renews the figures and the company chips before it calls syncList, and it
 * runs on store changes and on the online engine's signal. The model keeps plain pointers into the
 * store's products and does not follow the store itself, so it relies on that refresh. bulkPrices
 * awaits two dialogs before it changes the store.
 */
#include "screens/stock/products_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"
#include "screens/stock/catalog_screen.h"
#include "screens/stock/product_form_screen.h"
#include "ui/card_list.h"
#include "ui/chips.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {

namespace {}  // namespace

// ---- ProductListModel ----

ProductListModel::ProductListModel(AppStore& store, const TovrixSync* online, QObject* parent)
    : RowListModel(parent), store_(store), online_(online) {
    // Fills the rows at once, so the model is usable before the first setFilter.
    refresh();
}

// Finds the shared pointer whose address equals the row's plain pointer, so the caller gets a
// share in the ownership that the row itself does not have. Null when the store's list no longer
// holds that product. The search is linear, which suits a click but not painting.
std::shared_ptr<const Product> ProductListModel::productAt(int row) const {
    for (const auto& p : store_.products)
        if (p.get() == rowAt(row)) return p;
    return nullptr;
}

QVariant ProductListModel::rowData(const Product* const& product, int role) const {
    const Product& p = *product;
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole:
        case CardRole::LeadText:
            return p.name;
        case CardRole::Subtitle:
            return store_.companyName(p) + QStringLiteral("  •  ") + store_.categoryName(p.categoryId);
        case CardRole::Trailing:
            return money(p.price);
        case CardRole::Pill:
            return qty(p.totalStock()) + u' ' + p.unit;
        case CardRole::PillColor:
            // Uses the same boundary as the "low" filter: with a minimum of 5, a stock of 5 is red
            // and 6 is green.
            return p.stock > p.minStock ? colors::green : colors::error;
        case CardRole::Lead:
            return int(CardLead::ProductBadge);
        case CardRole::LeadColor: {
            const auto company = store_.companyOf(p);
            // A product without a company still gets a badge, in blue.
            return company ? argbColor(company->color) : colors::blue;
        }
        // online_ may be null, and then no row is marked.
        case CardRole::Marked:
            // The engine's link and selection decide, not the product's own flag.
            return online_ && online_->isOnline(p.id);
        default:
            return {};
    }
}

// Takes all three values together, so one call refills the rows once. An empty company or query
// means no limit; the query is expected trimmed, since it is only tested for emptiness here.
void ProductListModel::setFilter(const QString& filter, const QString& companyId, const QString& query) {
    filter_ = filter;
    companyId_ = companyId;
    query_ = query;
    refresh();
}

void ProductListModel::refresh() {
    refillChanged([this](std::vector<const Product*>& shown) {
        // The ids of the company's products are gathered once per refill, so keep needs only a
        // hash lookup for each product instead of asking the store again.
        std::unordered_set<QString> ofCompany;
        if (!companyId_.isEmpty())
            for (const auto& p : store_.productsOfCompany(companyId_)) ofCompany.insert(p->id);
        const auto keep = [&](const Product* p) {
            if (!companyId_.isEmpty() && !ofCompany.count(p->id)) return;
            // Keys other than "low" and "online", such as "all", pass both tests and limit
            // nothing.
            if (filter_ == u"low" && !(p->stock <= p->minStock)) return;
            if (filter_ == u"online" && !p->online) return;
            shown.push_back(p);
        };
        if (query_.isEmpty()) {
            for (const auto& p : store_.products) keep(p.get());
        } else {
            // The search must read the store's current products before it matches. Its results
            // then go through the same keep, so the company and stock filters hold during a search
            // too, and the rows stay in the order the search gives.
            search_.update(store_);
            search_.matching(query_, found_);
            for (const Product* p : found_) keep(p);
        }
    });
}

// ---- bulk price helpers ----

std::optional<double> readPercent(const QString& text) {
    // Accepts the whole text or nothing: "10", "-5", "5.", ".5" and "1e2" pass, while "10%", "1,5"
    // and a lone "." do not. Without this check strtod would read "10abc" as 10, and would also
    // take words such as "inf" and "nan". Being static, the pattern is built once.
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    const QString t = text.trimmed();
    if (!decimal.match(t).hasMatch()) return std::nullopt;
    // Read as the C library does: a number too large for a double reads as infinite (and is then
    // refused with a message) instead of as no number at all.
    const QByteArray latin = t.toLatin1();
    const double v = std::strtod(latin.constData(), nullptr);
    // A change of 0 % has nothing to apply and counts as no number. A value too small for a
    // double, such as "1e-400", ends here as well.
    if (v == 0) return std::nullopt;
    return v;
}

// Whole numbers keep one decimal, others get the shortest digits that read back to the same value:
// 10 gives "10.0", -5 gives "-5.0" and 2.5 gives "2.5". From 1e21 upwards the ".0" is left out.
QString decimalText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// ---- ProductsScreen ----

ProductsScreen::ProductsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page = makePageFrame(this, "productsScreen", QStringLiteral("المخزون والمنتجات"),
                                         {.body = PageBody::none, .back = TopBar::Back::none});
    QVBoxLayout* col = page.screen;
    TopBar* bar = page.bar;
    auto* catalog = bar->addAction(Icon::Tree, QStringLiteral("الشركات والأقسام والتصنيفات"));
    catalog->setObjectName(QStringLiteral("catalog"));
    connect(catalog, &QToolButton::clicked, this, [this] {
        // Navigator::of can give null, in which case the click does nothing.
        if (auto* nav = Navigator::of(this)) nav->push(new CatalogScreen(ctx_));
    });
    pricesButton_ = bar->addAction(Icon::Percent, QStringLiteral("تعديل الأسعار بنسبة"));
    pricesButton_->setObjectName(QStringLiteral("bulkPrices"));
    connect(pricesButton_, &QToolButton::clicked, this, [this] { bulkPrices(); });

    auto* stats = new QHBoxLayout();
    stats->setContentsMargins(12, 12, 12, 4);
    stats->setSpacing(10);
    count_ = new StatCard(QStringLiteral("عدد الأصناف"), QString(), Icon::Grid, Tint::brand(), {}, this);
    count_->setObjectName(QStringLiteral("countCard"));
    // Shares its place with the low-stock card: refresh shows one of the two, depending on who is
    // signed in.
    value_ = new StatCard(QStringLiteral("قيمة المخزن (بالتكلفة)"), QString(), Icon::Box, colors::purple, {},
                          this);
    value_->setObjectName(QStringLiteral("valueCard"));
    low_ = new StatCard(QStringLiteral("أصناف ناقصة"), QString(), Icon::Warning, colors::error, {}, this);
    low_->setObjectName(QStringLiteral("lowCard"));
    stats->addWidget(count_, 1);
    stats->addWidget(value_, 1);
    stats->addWidget(low_, 1);
    col->addLayout(stats);

    auto* searchBox = new QWidget(this);
    auto* searchLay = new QVBoxLayout(searchBox);
    searchLay->setContentsMargins(12, 8, 12, 0);
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الباركود"));
    search_->addAction(makeIcon(Icon::Search, colors::grey), QLineEdit::LeadingPosition);
    // A keystroke only filters again; the figures and chips follow the store.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Trimmed here because the model takes the query as it comes; a search of spaces alone
        // thus lists everything.
        query_ = t.trimmed();
        syncList();
    });
    searchLay->addWidget(search_);
    col->addWidget(searchBox);

    col->addWidget(chipRow(this, &companyRow_));
    auto* filterBox = new QWidget(this);
    auto* filterLay = new QVBoxLayout(filterBox);
    filterLay->setContentsMargins(12, 0, 12, 6);
    filters_ = new ChoiceChips(filterBox);
    filters_->setObjectName(QStringLiteral("filters"));
    filters_->addChoice(QStringLiteral("all"), QStringLiteral("الكل"));
    filters_->addChoice(QStringLiteral("low"), QStringLiteral("قارب على النفاد"));
    filters_->addChoice(QStringLiteral("online"), QStringLiteral("معروض أونلاين"));
    // Set before the connection below: selectFilter ends in syncList, which needs the model, list
    // and empty message, and these do not exist yet.
    filters_->setValue(filter_);
    connect(filters_, &ChoiceChips::chosen, this, &ProductsScreen::selectFilter);
    filterLay->addWidget(filters_);
    col->addWidget(filterBox);

    // The engine pointer may be null; the model then marks nothing.
    model_ = new ProductListModel(ctx_.store, ctx_.tovrix, this);
    list_ = makeCardList(this, model_, 74, QStringLiteral("list"));
    setCardListBackdrop(list_, colors::background);  // the page
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (auto* nav = Navigator::of(this))
            nav->push(new ProductFormScreen(ctx_, model_->productAt(i.row())));
    });
    col->addWidget(list_, 1);
    empty_ = new EmptyState(Icon::Empty, QStringLiteral("لا توجد منتجات"), this);
    empty_->setObjectName(QStringLiteral("empty"));
    col->addWidget(empty_, 1);

    auto* fab = new FloatingButton(Icon::Add, QStringLiteral("إضافة منتج"), Tint::brand(), this);
    connect(fab, &QPushButton::clicked, this, [this] {
        // A null product makes the form one for a new entry.
        if (auto* nav = Navigator::of(this)) nav->push(new ProductFormScreen(ctx_, nullptr));
    });

    // The catalogue, its figures and the stores the stock is counted in.
    followStore(
        this, ctx_.store,
        [](const StoreChange& c) { return c.touches<Company, Section, ProductCategory, Product, Cashier>(); },
        [this] { refresh(); });
    // A new link or selection changes the badges without any change in the store.
    if (ctx_.tovrix) connect(ctx_.tovrix, &TovrixSync::changed, this, &ProductsScreen::refresh);
    // Must follow the creation of the model and all the widgets, since it fills the figures and
    // chips and then syncs the list.
    refresh();
}

void ProductsScreen::selectCompany(const QString& id) {
    company_ = id;
    // The chips stand in the order syncCompanyChips builds them: chip 0 is "all companies" with
    // the empty id, and chip i belongs to companies[i - 1], so chip 3 checks against companies[2].
    // A change to the order there must be made here too.
    for (std::size_t i = 0; i < companyChips_.size(); ++i)
        companyChips_[i]->setChecked((i == 0 ? QString() : ctx_.store.companies[i - 1]->id) == company_);
    syncList();
}

void ProductsScreen::selectFilter(const QString& key) {
    filter_ = key;
    // Sets the chips as well, so that a call from code leaves them in step with the list.
    filters_->setValue(filter_);
    syncList();
}

// The one place where the filter values reach the model. The row count is read after setFilter, so
// list and message never show together.
void ProductsScreen::syncList() {
    model_->setFilter(filter_, company_, query_);
    const bool none = model_->rowCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
}

void ProductsScreen::syncCompanyChips() {
    // The empty id of the first choice is what setFilter takes as no company limit. company_ is
    // passed along, so a rebuild keeps the current selection.
    std::vector<ChipChoice> choices{{QString(), QStringLiteral("كل الشركات")}};
    for (const auto& c : ctx_.store.companies) choices.push_back({c->id, c->name});
    setChoiceChips(companyRow_, companyChips_, choices, company_, QStringLiteral("company_"), this,
                   [this](const QString& id) { selectCompany(id); });
}

void ProductsScreen::refresh() {
    AppStore& store = ctx_.store;
    // Asked again on each refresh, so a change of the signed-in user swaps the cards and the
    // prices button without reopening the screen.
    const bool manager = store.isAdmin();
    count_->setValue(QString::number(store.products.size()));
    value_->setVisible(manager);
    low_->setVisible(!manager);
    if (manager)
        value_->setValue(money(store.stockValue()));
    else
        low_->setValue(QString::number(store.lowStock().size()));
    // Re-pricing everything is for managers only.
    pricesButton_->setVisible(manager);
    syncCompanyChips();
    filters_->setValue(filter_);
    syncList();
}

QCoro::Task<> ProductsScreen::bulkPrices() {
    // Each await below can outlast the screen, so self is tested after it and before members are
    // used.
    QPointer<ProductsScreen> self(this);
    AppStore& store = ctx_.store;
    // The hidden button guards only the click; this check covers calls from elsewhere.
    if (!store.isAdmin()) co_return;
    auto* dlg = new KitDialog(this, QStringLiteral("تعديل الأسعار بنسبة"));
    dlg->setObjectName(QStringLiteral("bulkPricesDialog"));
    auto* companyLabel = new QLabel(QStringLiteral("الشركة"), dlg);
    auto* company = new QComboBox(dlg);
    company->setObjectName(QStringLiteral("company"));
    company->addItem(QStringLiteral("كل الشركات"), QString());
    // The id travels as item data, so companies with the same name stay distinct.
    for (const auto& c : store.companies) company->addItem(c->name, c->id);
    auto* percent = new TextField(QStringLiteral("النسبة % (مثال: 10 أو -5)"), dlg);
    percent->setObjectName(QStringLiteral("percent"));
    percent->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* note = new QLabel(QStringLiteral("بيتطبّق على السعر الأول والثاني والثالث"), dlg);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors::grey.name()));
    dlg->body()->addWidget(companyLabel);
    dlg->body()->addWidget(company);
    dlg->body()->addWidget(percent);
    dlg->body()->addWidget(note);
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("تطبيق"));
    // The dialog is a child of the screen and may be destroyed with it while awaited; the guard
    // then turns null and its fields must not be read.
    QPointer<QDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    if (!guard) co_return;
    // Both inputs are copied out before the dialog is scheduled for deletion, which happens on
    // acceptance and cancelling alike.
    const QString text = percent->text();
    const QString companyId = company->currentData().toString();
    guard->deleteLater();
    if (!self || r != QDialog::Accepted) co_return;
    const auto pct = readPercent(text);
    // An empty field, text that is no number and 0 all end here without a message.
    if (!pct) co_return;
    // A cut of 100 % or more would make every price 0 or negative.
    if (!std::isfinite(*pct) || *pct <= -100) {
        // "-100" and "1e400", which reads as infinite, are refused here, while -99.5 goes on.
        toast(this, QStringLiteral("النسبة غير صحيحة"), true);
        co_return;
    }
    // No value means every product; an empty id is not passed on as a company.
    const std::optional<QString> target =
        companyId.isEmpty() ? std::nullopt : std::optional<QString>(companyId);
    // Counted before the question so that the user sees how many products the change concerns, for
    // instance all of them when no company is chosen.
    const std::size_t affected = target ? store.productsOfCompany(*target).size() : store.products.size();
    const QString title = QStringLiteral("تعديل الأسعار بنسبة");
    const QString question = QStringLiteral("هيتم تعديل أسعار ") + QString::number(affected) +
                             QStringLiteral(" منتج بنسبة ") + decimalText(*pct) + QStringLiteral("%");
    const bool yes = co_await confirm(this, title, question);
    if (!self || !yes) co_return;
    // The first change to the store; every earlier exit leaves the prices as they were. self is
    // tested once more afterwards, because store changes call back into the screens that follow
    // it.
    store.adjustPrices(target, *pct);
    if (self)
        toast(this, QStringLiteral("تم تعديل الأسعار بنسبة ") + decimalText(*pct) + QStringLiteral("%"));
}

}  // namespace zv
