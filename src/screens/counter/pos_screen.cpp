/*
 * Shows the products as a grid of tiles and fills a cart from it by tap, by a barcode typed into
 * the search, or by picking single devices, then hands the cart to a checkout sheet. The model
 * filters the store's products into a list of bare pointers and answers for each cell by role, and
 * the delegate paints a tile from those roles. The screen owns the cart and the model only reads
 * it by reference, so a change to the cart has to be followed by syncCart, which repaints the
 * tiles and the cart bar. A store change takes a longer way: the model is marked stale first, then
 * refresh runs the filter and ends in syncCart.
 */
#include "screens/counter/pos_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "screens/common/device_dialogs.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/chips.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/paint_cache.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {

namespace {
// Row height including the 5 pixels the delegate leaves free above and below: 168 - 10 gives a
// card of 158, and its lowest text ends 142 below the card's top.
constexpr int kTileHeight = 168;

// One tile: badge, name on two lines, level price, stock; orange frame and count while in the cart.
class TileDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The last row may have fewer than three products. data() answers with nothing for its
        // spare cells, so the pointer reads as null and they stay blank.
        if (!index.data(PosCatalogModel::ProductRole).value<const void*>()) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(5, 5, -5, -5);
        const double inCart = index.data(PosCatalogModel::CartQtyRole).toDouble();
        // Every tile has the same frame, in one of two looks.
        const QPen frame = inCart > 0 ? QPen(colors::orange, 2.5) : QPen(colors::border, 1);
        // The key names the colours and the width that the drawing below uses. A further input to
        // the drawing has to join the key, or tiles that differ in it would share one picture.
        paintCached(*p, card,
                    QStringLiteral("tile|%1|%2|%3")
                        .arg(colors::surface.rgba())
                        .arg(frame.color().rgba())
                        .arg(frame.widthF()),
                    [&](QPainter& q, const QRectF& r) {
                        QPainterPath path;
                        path.addRoundedRect(r, 14, 14);
                        q.fillPath(path, colors::surface);
                        q.setPen(frame);
                        q.drawPath(path);
                    });

        const QString name = index.data(PosCatalogModel::NameRole).toString();
        const QRectF badge(card.center().x() - 22, card.top() + 12, 44, 44);
        ProductBadge::paint(*p, badge, name, index.data(PosCatalogModel::ColorRole).value<QColor>());

        QRectF text(card.left() + 8, badge.bottom() + 6, card.width() - 16, 40);
        p->setPen(colors::text);
        p->setFont(appFont(13, QFont::Bold));
        const QFontMetrics fm(p->font());
        // Two lines at most, the second cut with an ellipsis.
        QString first = name, second;
        if (fm.horizontalAdvance(name) > text.width()) {
            // Drops one character at a time until the rest fits, but keeps at least one, so the
            // loop ends even on a very narrow tile.
            int cut = name.size();
            while (cut > 1 && fm.horizontalAdvance(name.left(cut)) > text.width()) --cut;
            // Goes back to the last space that fits, to keep words whole. If 14 characters of
            // "Blue cotton shirt" fit, the space at 11 splits it into "Blue cotton" and "shirt".
            // Without a usable space the word itself is cut.
            const int space = name.left(cut).lastIndexOf(u' ');
            if (space > 0) cut = space;
            first = name.left(cut);
            second = fm.elidedText(name.mid(cut).trimmed(), Qt::ElideRight, int(text.width()));
        }
        // A short name takes the upper line and leaves the lower one empty, so prices stay level
        // across a row.
        p->drawText(QRectF(text.left(), text.top(), text.width(), 20), Qt::AlignCenter,
                    isolateLtrRuns(first));
        if (!second.isEmpty())
            p->drawText(QRectF(text.left(), text.top() + 20, text.width(), 20), Qt::AlignCenter,
                        isolateLtrRuns(second));

        p->setPen(BrandContext::primary());
        p->setFont(appFont(13, QFont::Bold));
        p->drawText(QRectF(card.left(), text.bottom() + 2, card.width(), 20), Qt::AlignCenter,
                    isolateLtrRuns(index.data(PosCatalogModel::PriceTextRole).toString()));
        p->setPen(index.data(PosCatalogModel::LowStockRole).toBool() ? colors::error : colors::grey);
        p->setFont(appFont(11));
        p->drawText(QRectF(card.left(), text.bottom() + 22, card.width(), 18), Qt::AlignCenter,
                    isolateLtrRuns(index.data(PosCatalogModel::StockTextRole).toString()));

        if (inCart > 0) {
            const bool rtl = option.direction == Qt::RightToLeft;
            // The painter does not mirror coordinates for right-to-left layouts, so the side is
            // chosen here. On the right, 30 is the disc's 24 plus the same gap of 6 as on the
            // left.
            const QRectF disc(rtl ? card.right() - 30 : card.left() + 6, card.top() + 6, 24, 24);
            p->setPen(Qt::NoPen);
            p->setBrush(colors::orange);
            p->drawEllipse(disc);
            p->setPen(Qt::white);
            p->setFont(appFont(11, QFont::Bold));
            p->drawText(disc, Qt::AlignCenter, qty(inCart));
        }
        p->restore();
    }
};

}  // namespace

// Any level other than 2 and 3 reads as the first price, so 1 needs no case of its own.
QString levelLabel(int level) {
    switch (level) {
        case 2:
            return QStringLiteral("سعر ثاني");
        case 3:
            return QStringLiteral("سعر ثالث");
        default:
            return QStringLiteral("سعر أول");
    }
}

// ---- PosCatalogModel ----

PosCatalogModel::PosCatalogModel(AppStore& store, const Cart& cart, QObject* parent)
    : QAbstractTableModel(parent), store_(store), cart_(cart) {}

// Rounds up so that a partly filled row counts: 7 products give (7 + 2) / 3 = 3 rows, none give 2
// / 3 = 0. A valid parent means a cell, and the cells of a table have no children.
int PosCatalogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int((shown_.size() + kColumns - 1) / kColumns);
}

int PosCatalogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// Turns a clicked cell into an owning pointer, which the device picker needs while it waits. The
// shown list holds bare addresses, so the store's list is searched for the same address. A spare
// cell, or a product no longer in that list, gives null.
std::shared_ptr<const Product> PosCatalogModel::productAt(const QModelIndex& index) const {
    const int i = index.row() * kColumns + index.column();
    if (!index.isValid() || i >= int(shown_.size())) return nullptr;
    // The store owns the product; hand out its own shared pointer.
    for (const auto& p : store_.products)
        if (p.get() == shown_[i]) return p;
    return nullptr;
}

// Each answer is worked out on the spot from the product, the store and the cart, so dataChanged
// alone is enough to show a new level, stock or quantity.
QVariant PosCatalogModel::data(const QModelIndex& index, int role) const {
    const int i = index.row() * kColumns + index.column();
    if (!index.isValid() || i >= int(shown_.size())) return {};
    const Product& p = *shown_[i];
    switch (role) {
        // Stored as const void* because the delegate asks for exactly that type; it only tests the
        // pointer for null.
        case ProductRole:
            return QVariant::fromValue(static_cast<const void*>(shown_[i]));
        case NameRole:
        case Qt::AccessibleTextRole:
            return p.name;
        case PriceTextRole:
            return money(Cart::levelPrice(p, cart_.level()));
        case StockTextRole:
            return QStringLiteral("متوفر ") + qty(p.qtyIn(store_.currentStore()));
        case LowStockRole:
            return p.qtyIn(store_.currentStore()) <= p.minStock;
        // A product whose company is not found gets the blue badge.
        case ColorRole: {
            const auto company = store_.companyOf(p);
            return company ? argbColor(company->color) : colors::blue;
        }
        case CartQtyRole:
            return cart_.qtyOf(p.id);
        default:
            return {};
    }
}

void PosCatalogModel::setFilter(const QString& query, const QString& companyId, const QString& categoryId) {
    query_ = query;
    companyId_ = companyId;
    categoryId_ = categoryId;
    run();
}

// Unlike storeChanged, which only sets the mark, this also runs the filter at once, with the
// values last given to setFilter.
void PosCatalogModel::refresh() {
    stale_ = true;
    run();
}

void PosCatalogModel::run() {
    // The search is brought up to date only after a store change, so keystrokes filter what it
    // already holds.
    if (stale_) {
        search_.update(store_);
        stale_ = false;
    }
    std::vector<const Product*> next;
    // The narrowest wish wins: a typed query ignores the chosen company and category, a category
    // ignores the company, and with neither the company's categories are gathered into one
    // request.
    if (!query_.isEmpty()) {
        search_.matching(query_, next);
    } else if (!categoryId_.isEmpty()) {
        search_.inCategories({categoryId_}, next);
    } else {
        std::vector<QString> ids;
        for (const auto& c : store_.categoriesOfCompany(companyId_)) ids.push_back(c->id);
        search_.inCategories(ids, next);
    }
    // The same products (a sale, a keystroke that keeps the list): only their texts may differ.
    if (next == shown_) {
        repaintAll();
        return;
    }
    // Views must not read the list while it is exchanged, and the row count may change with it, so
    // the swap has to stay between these two calls.
    beginResetModel();
    shown_.swap(next);
    endResetModel();
}

void PosCatalogModel::repaintAll() {
    // Without rows there is no valid last cell to name, hence the test.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

// ---- PosScreen ----

PosScreen::PosScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx), store_(ctx.store) {
    const PageFrame page =
        makePageFrame(this, "posScreen", QString(), {.body = PageBody::none, .back = TopBar::Back::none});
    QVBoxLayout* col = page.screen;
    bar_ = page.bar;
    QToolButton* levelButton = bar_->addAction(Icon::Tag, QStringLiteral("مستوى السعر"));
    levelButton->setObjectName(QStringLiteral("levelMenu"));
    levelMenu_ = new QMenu(levelButton);
    for (int level = 1; level <= 3; ++level) {
        QAction* a = levelMenu_->addAction(levelLabel(level));
        a->setCheckable(true);
        // refresh compares this name to find the action of the current level, so both places have
        // to build it the same way.
        a->setObjectName(QStringLiteral("level_%1").arg(level));
        // The level is captured by value, since the loop variable is gone when the action fires.
        connect(a, &QAction::triggered, this, [this, level] { setLevel(level); });
    }
    levelButton->setMenu(levelMenu_);
    levelButton->setPopupMode(QToolButton::InstantPopup);
    clearButton_ = bar_->addAction(Icon::Sweep, QStringLiteral("تفريغ السلة"));
    clearButton_->setObjectName(QStringLiteral("clearCart"));
    connect(clearButton_, &QToolButton::clicked, this, [this] { clearCart(); });
    auto* invoices = bar_->addAction(Icon::Receipt, QStringLiteral("الفواتير"));
    invoices->setObjectName(QStringLiteral("invoices"));
    connect(invoices, &QToolButton::clicked, this, &PosScreen::openInvoices);

    auto* searchBox = new QWidget(this);
    auto* searchLay = new QVBoxLayout(searchBox);
    searchLay->setContentsMargins(12, 10, 12, 4);
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("ابحث عن منتج أو امسح الباركود"));
    search_->addAction(makeIcon(Icon::Search, colors::grey), QLineEdit::LeadingPosition);
    QAction* scanner = search_->addAction(makeIcon(Icon::Scanner, colors::grey), QLineEdit::TrailingPosition);
    scanner->setObjectName(QStringLiteral("scanner"));
    connect(scanner, &QAction::triggered, this, [this] {
        toast(this, QStringLiteral(
                        "قارئ الباركود بالكاميرا متاح في نسخة الأندرويد — والقارئ الخارجي يكتب هنا مباشرة"));
    });
    // The handler uses the model and the grid, which are created further down, so nothing may
    // change the search text before then.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        query_ = t.trimmed();
        model_->setFilter(query_, company_, category_);
        // Laid out now rather than on the view's later timer, so that a keystroke paints once.
        grid_->doItemsLayout();
        // The new filter may have gone to or from zero products, which swaps the grid and the
        // empty state.
        syncCart();
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] { onSubmit(search_->text()); });
    searchLay->addWidget(search_);
    col->addWidget(searchBox);
    // A scanner types into the search whenever the counter is shown.
    setFocusProxy(search_);

    // Icon and text sit in one widget so that refresh can hide the whole row.
    storeRow_ = new QWidget(this);
    {
        auto* row = new QHBoxLayout(storeRow_);
        row->setContentsMargins(16, 2, 16, 2);
        row->setSpacing(6);
        auto* box = new QLabel(storeRow_);
        setBrandPixmap(box, Icon::Box, 18);
        row->addWidget(box);
        storeLine_ = new QLabel(storeRow_);
        storeLine_->setObjectName(QStringLiteral("storeLine"));
        storeLine_->setStyleSheet(QStringLiteral("font-weight: 600;"));
        setTone(storeLine_, "brand");
        row->addWidget(storeLine_, 1);
    }
    col->addWidget(storeRow_);

    chips_.addTo(col, this);

    model_ = new PosCatalogModel(store_, cart_, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("catalog"));
    grid_->setModel(model_);
    grid_->setItemDelegate(new TileDelegate(grid_));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(kTileHeight);
    grid_->setShowGrid(false);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    // A tap on a tile leaves the keyboard focus where it is, so a scan after it still lands in the
    // search.
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // Spare cells can be clicked too; they give null and add nothing.
        if (auto p = model_->productAt(i)) add(p);
    });
    col->addWidget(grid_, 1);
    empty_ = new EmptyState(Icon::SearchOff, QStringLiteral("لا توجد منتجات"), this);
    empty_->setObjectName(QStringLiteral("empty"));
    // The grid and the empty state have the same stretch and syncCart shows exactly one of them,
    // so whichever is shown fills the column.
    col->addWidget(empty_, 1);

    cartButton_ = new QPushButton(this);
    cartButton_->setObjectName(QStringLiteral("cartButton"));
    cartButton_->setMinimumHeight(54);
    // Fills in the two label pointers that syncCart writes through, so it has to come before the
    // refresh at the end of the constructor.
    layCartButton(cartButton_, &cartText_, &cartTotal_);
    connect(cartButton_, &QPushButton::clicked, this, [this] { checkout(); });
    // The button gets a box of its own so that the margins vanish with it when the cart is empty.
    auto* cartBox = new QWidget(this);
    auto* cartBoxLay = new QVBoxLayout(cartBox);
    cartBoxLay->setContentsMargins(12, 6, 12, 10);
    cartBoxLay->addWidget(cartButton_);
    col->addWidget(cartBox);

    // The catalogue and its chips, and the store sold from.
    followStore(
        this, store_,
        [](const StoreChange& c) { return c.touches<Company, Section, ProductCategory, Product, Cashier>(); },
        [this] { onStoreChanged(); });
    // Comes last because it writes to nearly all the widgets made above.
    refresh();
}

// The mark has to come first: refresh runs the filter, and without the mark that run would still
// use the product list read before the change.
void PosScreen::onStoreChanged() {
    model_->storeChanged();
    refresh();
}

// Picks the first company only while none is chosen. In a store without companies the id stays
// empty, and the next refresh tries again.
void PosScreen::ensureCompany() {
    if (company_.isEmpty() && !store_.companies.empty()) company_ = store_.companies.front()->id;
}

// The order counts: the chips and the filter need the company that ensureCompany settles, and
// syncCart reads the product count that setFilter leaves.
void PosScreen::refresh() {
    ensureCompany();
    bar_->setTitle(QStringLiteral("المبيعات — ") + levelLabel(level()));
    // The actions form no exclusive group, so a click toggles just its own tick. Setting all of
    // them here clears the old one and restores the tick when the current level is clicked again.
    for (QAction* a : levelMenu_->actions())
        a->setChecked(a->objectName() == QStringLiteral("level_%1").arg(level()));
    const QString current = store_.currentStore();
    // The line appears only when selling from a store other than the main one.
    storeRow_->setVisible(current != QLatin1String(AppStore::kMainStore));
    storeLine_->setText(QStringLiteral("البيع من: ") + store_.storeName(current));
    syncChips();
    model_->setFilter(query_, company_, category_);
    syncCart();
}

void PosScreen::syncChips() {
    chips_.sync(
        store_, company_, category_, true, this, [this](const QString& id) { selectCompany(id); },
        [this](const QString& id) { selectCategory(id); });
}

void PosScreen::syncCart() {
    const bool none = model_->productCount() == 0;
    grid_->setVisible(!none);
    empty_->setVisible(none);
    clearButton_->setVisible(!cart_.empty());
    cartButton_->parentWidget()->setVisible(!cart_.empty());
    cartText_->setText(QStringLiteral("السلة (") + QString::number(cart_.size()) + QStringLiteral(" صنف)"));
    cartTotal_->setText(money(total()));
    // Tiles carry the cart's quantity and level price, so they are repainted even when the list is
    // unchanged.
    model_->repaintAll();
}

void PosScreen::selectCompany(const QString& id) {
    company_ = id;
    // A category left from the former company would win over the new company in the model's
    // filter.
    category_.clear();
    query_.clear();
    {
        // The signal would run the filter and syncCart once more just before refresh does the
        // same. As the handler is silenced, query_ is cleared by hand above.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    refresh();
}

void PosScreen::selectCategory(const QString& id) {
    category_ = id;
    refresh();
}

double PosScreen::total() const {
    return cart_.subtotal();
}

// The title, the menu's ticks and the price on each tile depend on the level, so a full refresh
// follows rather than syncCart alone.
void PosScreen::setLevel(int level) {
    cart_.setLevel(level, store_);
    refresh();
}

// Serialized products go through the picker, because the cart needs to know which units are sold.
// For others the cart answers with a refusal text, shown as an error, or with nothing on success.
void PosScreen::add(const std::shared_ptr<const Product>& product) {
    if (product->serialized) {
        addDevices(product);
        return;
    }
    if (auto refusal = cart_.add(*product, store_)) {
        toast(this, *refusal, true);
        return;
    }
    syncCart();
}

// The product is taken by value: a coroutine keeps its parameters in its own frame, so the pointer
// holds the product while the dialog is open, where a reference could dangle.
QCoro::Task<> PosScreen::addDevices(std::shared_ptr<const Product> product) {
    QPointer<PosScreen> self(this);
    const std::vector<QString> serials = cart_.serialsOf(product->id);
    const auto storeId = store_.currentStore();
    auto picked = co_await pickDevicesDialog(this, store_, *product, storeId, serials);
    // self is tested first, since isVisible() on a destroyed screen would be invalid. No result,
    // or a screen that has gone out of sight, leaves the cart as it was.
    if (!self || !picked || !isVisible()) co_return;
    // The cart may have changed while the picker was open: the cart finds the line again.
    cart_.setDevices(*product, std::move(*picked));
    syncCart();
}

// Wants the whole barcode, matched case-sensitively, and the first product that has it wins.
// Without a match the text stays and goes on filtering the grid.
void PosScreen::onSubmit(const QString& text) {
    const QString code = text.trimmed();
    // An empty code would match the first product that has no barcode.
    if (code.isEmpty()) return;
    for (const auto& p : store_.products) {
        if (p->barcode == code) {
            // The field is cleared even if the cart refuses the product, so the next scan does not
            // append to this code.
            add(p);
            search_->clear();  // the query follows through textChanged
            return;
        }
    }
}

QCoro::Task<> PosScreen::clearCart() {
    QPointer<PosScreen> self(this);
    const QString title = QStringLiteral("تفريغ السلة");
    const QString question = QStringLiteral("هل تريد حذف كل الأصناف من السلة؟");
    const bool yes = co_await confirm(this, title, question);
    // The screen may be destroyed while the question is open, so self is tested before the cart is
    // touched.
    if (!self || !yes) co_return;
    cart_.clear();
    syncCart();
}

void PosScreen::openInvoices() {
    if (auto* nav = Navigator::of(this)) nav->push(new InvoicesScreen(ctx_));
}

QCoro::Task<> PosScreen::checkout() {
    QPointer<PosScreen> self(this);
    auto* sheet = new CheckoutSheet(this, ctx_, cart_);
    // The sale's detail goes up while the sheet still covers the screen, so that the closing
    // sheet uncovers it at once rather than the catalog painted in between.
    connect(sheet, &CheckoutSheet::saved, this, &PosScreen::showSaved);
    // The next scan goes to the search, not to the cart bar the sheet was opened from.
    sheet->setReturnFocus(search_);
    co_await sheet->run();
    // Runs however the sheet was closed; after a sale, showSaved has already emptied the cart.
    if (self) syncCart();
}

void PosScreen::showSaved(const std::shared_ptr<const Invoice>& invoice) {
    if (!invoice) return;
    // A saved sale empties the cart even if the screen went out of sight meanwhile.
    cart_.clear();
    syncCart();
    // When the user has moved elsewhere, no detail page is pushed on top of what they are looking
    // at.
    if (isVisible())
        if (auto* nav = Navigator::of(this))
            nav->push(new InvoiceDetailScreen(ctx_, invoice, nav->screenParent()));
}

}  // namespace zv
