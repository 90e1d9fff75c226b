/*
 * Lets a customer browse the online products as a grid of cards, fill a cart and place an order.
 * The model filters the store's products and reads the quantities from the screen's own cart by
 * reference; the delegate paints the cards and turns clicks into actions for step(), which changes
 * the cart and calls syncCart() to redraw. checkout() collects delivery data in a sheet, builds
 * the order lines from the store's current products and remembers the id of the placed order,
 * which is how myOrders() finds it. Store changes and new filters go through refresh(), which sets
 * page, chips, grid and cart in that order.
 */
#include "screens/online/customer_shop_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "data/app_store.h"
#include "data/online_order.h"
#include "data/store_errors.h"
#include "screens/common/page_kit.h"
#include "screens/online/online_orders_screen.h"
#include "ui/bidi.h"
#include "ui/bottom_sheet.h"
#include "ui/card_list.h"
#include "ui/chips.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

namespace {

// Must hold what paint() stacks up. After the margins the card is 204 high; badge, name and price
// end 136 below its top, and the button band starts at 160. Making any part taller uses up those
// 24 pixels.
constexpr int kCardHeight = 214;
constexpr int kButtonHeight = 34;

// The parts of a card, from the cell the grid gives it.
QRectF cardRect(const QRect& cell) {
    // Five pixels on each side leave a gap of ten between neighbouring cards.
    return QRectF(cell).adjusted(5, 5, -5, -5);
}

QRectF buttonBand(const QRectF& card) {
    // In a QRectF, bottom() is top plus height, so the band ends exactly ten pixels above the
    // card's lower edge.
    return QRectF(card.left() + 10, card.bottom() - 10 - kButtonHeight, card.width() - 20, kButtonHeight);
}

// The button of an action on a card: "add" takes the whole band; minus and plus are squares at
// its two ends, minus first in reading order.
QRectF actionArea(const QRect& cell, ShopCardAction action, bool rtl) {
    // Painting, hit testing and actionRect() all get their rectangles from here, so what is drawn
    // and what reacts cannot drift apart. With a band from x 100 to 200, left to right, minus
    // covers 100 to 134 and plus 166 to 200; right to left they swap.
    const QRectF band = buttonBand(cardRect(cell));
    const QRectF start(rtl ? band.right() - kButtonHeight : band.left(), band.top(), kButtonHeight,
                       kButtonHeight);
    const QRectF end(rtl ? band.left() : band.right() - kButtonHeight, band.top(), kButtonHeight,
                     kButtonHeight);
    switch (action) {
        case ShopCardAction::Add:
            return band;
        case ShopCardAction::Minus:
            return start;
        case ShopCardAction::Plus:
            return end;
        case ShopCardAction::None:
            break;
    }
    // An empty rectangle contains no point, so no action can be hit by it.
    return {};
}

// Draws the sign as strokes of 14 pixels instead of a glyph, so it sits in the centre whatever the
// font. The horizontal stroke is drawn for any sign; only "+" adds the vertical one.
void paintRoundButton(QPainter& p, const QRectF& r, const QColor& fill, const QString& sign) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
    if (sign == u"+") p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
}

// One product: badge, name on two lines, wholesale price per unit, then "add" or the steps.
class ShopCardDelegate final : public QStyledItemDelegate {
  public:
    using Tap = std::function<void(const QModelIndex&, ShopCardAction)>;
    ShopCardDelegate(Tap tap, QObject* parent) : QStyledItemDelegate(parent), tap_(std::move(tap)) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The last row can have cells beyond the last product; the model reports a null product
        // there and the cell stays blank.
        if (!index.data(CustomerShopModel::ProductRole).value<const void*>()) return;
        // The view uses one painter for many cells, so pen, brush, font and hints are put back at
        // the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = cardRect(option.rect);
        paintCard(*p, card);

        const QString name = index.data(CustomerShopModel::NameRole).toString();
        const QRectF badge(card.center().x() - 26, card.top() + 12, 52, 52);
        ProductBadge::paint(*p, badge, name, index.data(CustomerShopModel::ColorRole).value<QColor>());

        const QRectF text(card.left() + 10, badge.bottom() + 8, card.width() - 20, 40);
        p->setPen(colors::text);
        p->setFont(appFont(13, QFont::Bold));
        // The name is cut to the width of two lines before it is wrapped, less eight pixels
        // because wrapping at words seldom fills the first line. A text width of 170 gives a limit
        // of 332.
        p->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                    QFontMetrics(p->font()).elidedText(isolateLtrRuns(name), Qt::ElideRight,
                                                       int(text.width() * 2 - 8)));
        p->setPen(colors::orange);
        p->drawText(QRectF(card.left() + 6, text.bottom() + 2, card.width() - 12, 22), Qt::AlignCenter,
                    isolateLtrRuns(index.data(CustomerShopModel::PriceTextRole).toString()));

        const bool rtl = option.direction == Qt::RightToLeft;
        const double inCart = index.data(CustomerShopModel::CartQtyRole).toDouble();
        // The same test decides in editorEvent() which buttons can be hit; change both together,
        // or taps will not match what is shown.
        if (inCart <= 0) {
            const QRectF add = actionArea(option.rect, ShopCardAction::Add, rtl);
            p->setPen(Qt::NoPen);
            p->setBrush(BrandContext::primary());
            p->drawRoundedRect(add, 10, 10);
            p->setPen(Qt::white);
            p->setFont(appFont(13, QFont::Bold));
            p->drawText(add, Qt::AlignCenter, QStringLiteral("أضف للسلة"));
        } else {
            paintRoundButton(*p, actionArea(option.rect, ShopCardAction::Minus, rtl), colors::grey,
                             QStringLiteral("-"));
            paintRoundButton(*p, actionArea(option.rect, ShopCardAction::Plus, rtl), BrandContext::primary(),
                             QStringLiteral("+"));
            p->setPen(colors::text);
            p->setFont(appFont(15, QFont::Bold));
            p->drawText(buttonBand(card), Qt::AlignCenter, qty(inCart));
        }
        p->restore();
    }

    bool editorEvent(QEvent* e, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Acts on the release alone, so one click gives one step.
        if (e->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton ||
            !index.data(CustomerShopModel::ProductRole).value<const void*>())
            return false;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QPointF at = me->position();
        ShopCardAction hit = ShopCardAction::None;
        // The quantity has to be asked before the position: "add" covers the whole band, including
        // the places where minus and plus appear later.
        if (index.data(CustomerShopModel::CartQtyRole).toDouble() <= 0) {
            if (actionArea(option.rect, ShopCardAction::Add, rtl).contains(at)) hit = ShopCardAction::Add;
        } else if (actionArea(option.rect, ShopCardAction::Minus, rtl).contains(at)) {
            hit = ShopCardAction::Minus;
        } else if (actionArea(option.rect, ShopCardAction::Plus, rtl).contains(at)) {
            hit = ShopCardAction::Plus;
        }
        // A click on the name, the badge or the number between the buttons is left unhandled.
        if (hit == ShopCardAction::None) return false;
        tap_(index, hit);
        return true;
    }

  private:
    Tap tap_;
};

// The banner over the catalogue: the brand gradient, the shop's mark and the two lines.
class ShopBanner final : public QWidget {
  public:
    // The logo is an empty widget that only reserves 52 by 52 pixels in the row. The layout places
    // it, on the correct side for the reading direction, and paintEvent() draws the mark where it
    // ended up.
    explicit ShopBanner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("banner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        auto* logo = new QWidget(this);
        logo->setFixedSize(52, 52);
        row->addWidget(logo);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = new QLabel(QStringLiteral("كل احتياجات محلك بسعر الجملة"), this);
        title->setFont(appFont(16, QFont::Bold));
        auto* line = new QLabel(QStringLiteral("وتوصلك لحد باب المحل"), this);
        line->setFont(appFont(13));
        for (auto* l : {title, line}) {
            // White because the labels lie directly on the gradient that paintEvent() draws under
            // them.
            l->setStyleSheet(QStringLiteral("color: white;"));
            l->setWordWrap(true);
            texts->addWidget(l);
        }
        row->addLayout(texts, 1);
        logo_ = logo;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(BrandContext::brandGradient(QRectF(rect())));
        p.drawRoundedRect(QRectF(rect()), 18, 18);
        // The shop's mark in white on the gradient.
        const QRectF mark(logo_->geometry());
        p.setBrush(Qt::white);
        p.drawRoundedRect(mark, 12, 12);
        p.setPen(BrandContext::primary());
        p.setFont(appFont(28, QFont::Bold));
        // Raising the top edge by three pixels lifts the centred letter by one and a half.
        p.drawText(mark.adjusted(0, -3, 0, 0), Qt::AlignCenter, QStringLiteral("ز"));
    }

  private:
    QWidget* logo_;
};

// What the sheet hands back to checkout(); filled only by a successful submit, with the texts
// trimmed.
struct Delivery {
    QString name, phone, address, note;
};

// "بيانات التوصيل": the four fields, the total and "تأكيد الطلب", which closes the sheet only once
// the name, a phone of ten characters or more and the address are given.
class DeliverySheet final : public BottomSheet {
  public:
    // Keeps a reference to the caller's Delivery, which must therefore outlive the sheet. A phone
    // number given here is only a first value and can be edited.
    DeliverySheet(QWidget* context, const std::optional<QString>& phone, double total, Delivery& out)
        : BottomSheet(context, QStringLiteral("بيانات التوصيل")), out_(out) {
        setObjectName(QStringLiteral("deliverySheet"));
        auto field = [this](const char* name, const QString& label) {
            auto* f = new TextField(label, this);
            f->setObjectName(QLatin1String(name));
            content()->addWidget(f);
            return f;
        };
        name_ = field("name", QStringLiteral("اسم المحل / العميل"));
        phone_ = field("phone", QStringLiteral("رقم الموبايل"));
        phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        if (phone) phone_->setText(*phone);
        address_ = field("address", QStringLiteral("العنوان بالتفصيل"));
        note_ = field("note", QStringLiteral("ملاحظات (اختياري)"));
        auto* sum = new RowKV(QStringLiteral("إجمالي الطلب"), money(total), true, {}, this);
        sum->setObjectName(QStringLiteral("total"));
        content()->addWidget(sum);
        auto* cod = makeNote(QStringLiteral("الدفع عند الاستلام"), this, 13);
        cod->setObjectName(QStringLiteral("payment"));
        content()->addWidget(cod);
        auto* confirm =
            new QPushButton(makeIcon(Icon::Send, Qt::white, 20), QStringLiteral("تأكيد الطلب"), this);
        confirm->setObjectName(QStringLiteral("confirmOrder"));
        // In a dialog, Enter can press an auto-default button; switching that off leaves sending
        // the order to a deliberate click.
        confirm->setAutoDefault(false);
        confirm->setMinimumHeight(48);
        confirm->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; }").arg(colors::orange.name()));
        connect(confirm, &QPushButton::clicked, this, [this] { submit(); });
        content()->addWidget(confirm);
    }

  private:
    void submit() {
        const QString name = name_->text().trimmed();
        const QString phone = phone_->text().trimmed();
        const QString address = address_->text().trimmed();
        // An incomplete form keeps the sheet open and says nothing.
        if (name.isEmpty() || phone.size() < 10 || address.isEmpty()) return;
        // Written before finish(), because the answer 1 tells checkout() that the data is ready to
        // be read.
        out_ = Delivery{name, phone, address, note_->text().trimmed()};
        finish(1);
    }

    Delivery& out_;
    TextField* name_;
    TextField* phone_;
    TextField* address_;
    TextField* note_;
};

}  // namespace

// ---- CustomerShopModel ----

CustomerShopModel::CustomerShopModel(AppStore& store, const Cart& cart, QObject* parent)
    : QAbstractTableModel(parent), store_(store), cart_(cart) {}

// Rounds up so that a partly filled last row counts. With two columns, five products give (5 + 1)
// / 2 = 3 rows, and none give 0.
int CustomerShopModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a cell has no children, as Qt expects to be told for a valid parent.
    if (parent.isValid()) return 0;
    return (productCount() + kColumns - 1) / kColumns;
}

int CustomerShopModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// Maps a cell to its place in shown_, row by row. With two columns and five products, row 2,
// column 1 is place 5, past the end, and gives null. The returned pointer shares ownership, so the
// product survives a later change of the filter.
std::shared_ptr<const Product> CustomerShopModel::productAt(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    const int i = index.row() * kColumns + index.column();
    return i < productCount() ? shown_[std::size_t(i)] : nullptr;
}

// The inverse of productAt(): with two columns, place 3 is row 1, column 1. A product that is
// filtered out gives an invalid index.
QModelIndex CustomerShopModel::indexOf(const QString& productId) const {
    for (int i = 0; i < productCount(); ++i)
        if (shown_[std::size_t(i)]->id == productId) return index(i / kColumns, i % kColumns);
    return {};
}

QVariant CustomerShopModel::data(const QModelIndex& index, int role) const {
    const auto p = productAt(index);
    // Blank cells answer each role, not just ProductRole, so callers need no check of their own
    // before asking.
    if (!p) return role == ProductRole ? QVariant::fromValue<const void*>(nullptr) : QVariant();
    switch (role) {
        case ProductRole:
            // The delegate only tests this address for null; code that needs the product itself
            // calls productAt().
            return QVariant::fromValue<const void*>(p.get());
        case NameRole:
        case Qt::DisplayRole:
            return p->name;
        case PriceTextRole:
            return money(p->wholesalePrice) + QStringLiteral(" / ") + p->unit;
        case ColorRole: {
            // A product whose company cannot be found gets the default blue.
            const auto company = store_.companyOf(*p);
            return company ? argbColor(company->color) : colors::blue;
        }
        case CartQtyRole:
            // Looked up at each call in the screen's live cart, so a change needs a repaint but no
            // copying into the model.
            for (const auto& [id, q] : cart_)
                if (id == p->id) return q;
            // A product that is not in the cart reports zero, which makes the delegate show "add".
            return 0.0;
        default:
            return {};
    }
}

// Rebuilds the list of shown products in the store's order. A search text outranks the chips and
// runs across all companies; without one a chosen category counts, and without that the company's
// whole range.
void CustomerShopModel::setFilter(const QString& search, const QString& companyId,
                                  const QString& categoryId) {
    // A new filter can change the number of rows and the product in each cell, so the view is told
    // to start over rather than to update single cells.
    beginResetModel();
    shown_.clear();
    std::vector<QString> companyCats;
    // The company's categories are needed only in the last of the three cases, so they are not
    // gathered for the other two.
    if (search.isEmpty() && categoryId.isEmpty())
        for (const auto& c : store_.categoriesOfCompany(companyId)) companyCats.push_back(c->id);
    for (const auto& p : store_.products) {
        // Applies before any filter: a product that is not online or has no stock does not turn up
        // in a search either. Its entry in the cart, if there is one, is not touched here.
        if (!p->online || p->stock <= 0) continue;
        if (!search.isEmpty()) {
            // Matches any part of the name, with upper and lower case kept apart.
            if (!p->name.contains(search, Qt::CaseSensitive)) continue;
        } else if (!categoryId.isEmpty()) {
            if (p->categoryId != categoryId) continue;
        } else if (std::find(companyCats.begin(), companyCats.end(), p->categoryId) == companyCats.end()) {
            continue;
        }
        shown_.push_back(p);
    }
    endResetModel();
}

void CustomerShopModel::repaintAll() {
    // With no rows there is no last cell to name, hence the check. No roles are given, which tells
    // the view that any of them may have changed.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

// ---- CustomerShopScreen ----

CustomerShopScreen::CustomerShopScreen(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), store_(ctx.store) {
    const PageFrame page = makePageFrame(this, "customerShopScreen", QStringLiteral("اطلب بضاعتك أونلاين"),
                                         {.body = PageBody::fixed});
    // Looked up by object name and possibly null, which is why showEvent() tests it.
    back_ = page.bar->findChild<QWidget*>(QStringLiteral("back"));
    QToolButton* orders = page.bar->addAction(Icon::Receipt, QStringLiteral("طلباتي"));
    orders->setObjectName(QStringLiteral("myOrders"));
    connect(orders, &QToolButton::clicked, this, &CustomerShopScreen::myOrders);
    page.column->setContentsMargins(0, 0, 0, 0);
    page.column->setSpacing(0);

    // Both pages are built here once; refresh() only chooses which is on top, so the cart and the
    // search text survive a closing of the shop.
    pages_ = new QStackedWidget(page.body);
    page.column->addWidget(pages_, 1);

    auto* closed = new EmptyState(Icon::Shop, QStringLiteral("المتجر مغلق مؤقتاً"), pages_);
    closed->setObjectName(QStringLiteral("closedPage"));
    auto* later =
        new QLabel(QStringLiteral("لا يمكن تقديم طلبات جديدة حالياً، سنعود قريباً بإذن الله."), closed);
    later->setObjectName(QStringLiteral("closedNote"));
    later->setAlignment(Qt::AlignCenter);
    later->setWordWrap(true);
    later->setFont(appFont(13));
    setTone(later, "grey");
    // Relies on EmptyState having a vertical box as its layout; the cast does not check this.
    static_cast<QVBoxLayout*>(closed->layout())->addWidget(later);
    closedPage_ = closed;
    pages_->addWidget(closedPage_);

    openPage_ = new QWidget(pages_);
    openPage_->setObjectName(QStringLiteral("openPage"));
    auto* col = new QVBoxLayout(openPage_);
    col->setContentsMargins(0, 10, 0, 0);
    col->setSpacing(6);
    auto* bannerBox = new QHBoxLayout();
    bannerBox->setContentsMargins(14, 0, 14, 0);
    bannerBox->addWidget(new ShopBanner(openPage_));
    col->addLayout(bannerBox);

    searchField_ = new QLineEdit(openPage_);
    searchField_->setObjectName(QStringLiteral("search"));
    searchField_->setPlaceholderText(QStringLiteral("ابحث عن منتج"));
    searchField_->addAction(makeIcon(Icon::Search, colors::grey), QLineEdit::LeadingPosition);
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Trimmed, so that a field with only spaces counts as no search and the chips stay in
        // force.
        search_ = t.trimmed();
        refresh();
    });
    auto* searchBox = new QHBoxLayout();
    searchBox->setContentsMargins(14, 4, 14, 0);
    searchBox->addWidget(searchField_);
    col->addLayout(searchBox);

    chips_.addTo(col, openPage_);

    // Gets the cart by reference, so syncCart() only has to ask for a repaint.
    model_ = new CustomerShopModel(store_, cart_, this);
    grid_ = new QTableView(openPage_);
    grid_->setObjectName(QStringLiteral("catalog"));
    grid_->setModel(model_);
    grid_->setItemDelegate(new ShopCardDelegate(
        [this](const QModelIndex& i, ShopCardAction a) {
            // "Add" and plus are the same step of +1; adding is simply the step from zero.
            if (auto p = model_->productAt(i)) step(p, a == ShopCardAction::Minus ? -1 : 1);
        },
        grid_));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    // The columns share the width of the view evenly, while the row height is fixed to that of a
    // card.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(kCardHeight);
    grid_->setShowGrid(false);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->setFrameShape(QFrame::NoFrame);
    // Scrolling by item would jump a whole card of 214 pixels at a time.
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setContentsMargins(9, 0, 9, 0);
    col->addWidget(grid_, 1);

    // A box around the button, so that hiding it for an empty cart gives its margins back to the
    // grid too.
    cartBox_ = new QWidget(openPage_);
    auto* cartBoxLay = new QVBoxLayout(cartBox_);
    cartBoxLay->setContentsMargins(12, 6, 12, 10);
    auto* cartButton = new QPushButton(cartBox_);
    cartButton->setObjectName(QStringLiteral("checkout"));
    cartButton->setAutoDefault(false);
    cartButton->setFixedHeight(54);
    cartButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border-radius: 14px; }").arg(colors::orange.name()));
    // Puts the two labels into the button and returns them through the pointers; syncCart() writes
    // to them.
    layCartButton(cartButton, &cartText_, &cartTotal_);
    connect(cartButton, &QPushButton::clicked, this, [this] { checkout(); });
    cartBoxLay->addWidget(cartButton);
    col->addWidget(cartBox_);
    pages_->addWidget(openPage_);

    // Open or closed, the catalogue and its chips, and the cart's prices.
    followStore(
        this, store_,
        [](const StoreChange& c) {
            return c.settings() || c.touches<Company, Section, ProductCategory, Product>();
        },
        [this] { refresh(); });
    // The first fill; model, chips, stack and cart labels must all exist by now.
    refresh();
}

// Decided on showing and not in the constructor, because a screen cannot be the navigator's home
// before it has been built. Without a navigator the button stays visible.
void CustomerShopScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // As the home screen of the customers' demonstration there is nowhere to go back to.
    const Navigator* nav = Navigator::of(this);
    if (back_) back_->setVisible(!nav || nav->home() != this);
}

void CustomerShopScreen::refresh() {
    const bool open = store_.settings.storeOpen;
    pages_->setCurrentWidget(open ? openPage_ : closedPage_);
    // Falls back to the first company only while none is chosen. If the store has no companies
    // yet, a later refresh tries again.
    if (company_.isEmpty() && !store_.companies.empty()) company_ = store_.companies.front()->id;
    syncChips();
    // Comes after the company has been settled, since an empty company id would be used as the
    // filter otherwise.
    model_->setFilter(search_, company_, category_);
    syncCart();
}

void CustomerShopScreen::syncChips() {
    chips_.sync(
        store_, company_, category_, false, this, [this](const QString& id) { selectCompany(id); },
        [this](const QString& id) { selectCategory(id); });
}

void CustomerShopScreen::syncCart() {
    cartBox_->setVisible(!cart_.empty());
    // Counts different products, not pieces: three of one and two of another show as 2.
    cartText_->setText(QStringLiteral("إتمام الطلب (") + QString::number(cart_.size()) + u')');
    cartTotal_->setText(isolateLtrRuns(money(total())));
    // The cards show the quantities too, so they are redrawn together with the button.
    model_->repaintAll();
}

void CustomerShopScreen::selectCompany(const QString& id) {
    company_ = id;
    // A category chosen under the previous company would otherwise stay in force, as setFilter()
    // puts it before the company.
    category_.clear();
    refresh();
}

void CustomerShopScreen::selectCategory(const QString& id) {
    category_ = id;
    refresh();
}

double CustomerShopScreen::cartQty(const QString& productId) const {
    for (const auto& [id, q] : cart_)
        if (id == productId) return q;
    return 0;
}

// The one place where quantities in the cart change. With a stock of 5 and 5 in the cart, plus
// asks for 6 and is refused with a message; if the stock has dropped to 3, minus still takes the
// cart from 5 to 4.
void CustomerShopScreen::step(const std::shared_ptr<const Product>& product, int step) {
    const double next = cartQty(product->id) + step;
    // Lowering is always allowed, so a cart left above a stock that fell can still come down.
    if (step > 0 && next > product->stock) {
        toast(this, QStringLiteral("الكمية المتاحة: ") + qty(product->stock), true);
        return;
    }
    auto it = std::find_if(cart_.begin(), cart_.end(), [&](const auto& e) { return e.first == product->id; });
    // Entries that reach zero are removed, so the cart holds only positive quantities. The count
    // on the button and the hiding of its box depend on that.
    if (next <= 0) {
        if (it != cart_.end()) cart_.erase(it);
    } else if (it != cart_.end()) {
        it->second = next;
    } else {
        cart_.emplace_back(product->id, next);
    }
    syncCart();
}

// Uses the store's current wholesale prices, so a price change shows at the next syncCart(). A
// product that no longer exists adds nothing, in line with checkout(), which leaves it out of the
// order.
double CustomerShopScreen::total() const {
    double sum = 0;
    for (const auto& [id, q] : cart_)
        if (const auto p = store_.productById(id)) sum += p->wholesalePrice * q;
    return sum;
}

QRect CustomerShopScreen::actionRect(const QString& productId, ShopCardAction action) const {
    const QModelIndex i = model_->indexOf(productId);
    if (!i.isValid()) return {};
    // The result is in the coordinates of the grid's viewport. toAlignedRect() rounds outwards, so
    // one pixel is taken off each side to stay inside the painted button.
    return actionArea(grid_->visualRect(i), action, grid_->layoutDirection() == Qt::RightToLeft)
        .toAlignedRect()
        .adjusted(1, 1, -1, -1);
}

QCoro::Task<> CustomerShopScreen::checkout() {
    QPointer<CustomerShopScreen> self(this);
    // Lives in the coroutine's frame and so remains valid for the sheet's reference throughout the
    // wait.
    Delivery d;
    auto* sheet = new DeliverySheet(this, lastPhone_, total(), d);
    const int answer = co_await sheet->run();
    // Any answer other than 1 means the form was not submitted, and the cart stays as it is.
    if (!self || answer != 1) co_return;

    std::vector<Line> lines;
    lines.reserve(cart_.size());
    // Built after the wait, from the products as they are now. Name, price and cost are copied
    // into the line together with the quantity.
    for (const auto& [id, q] : cart_)
        if (const auto p = store_.productById(id))
            lines.emplace_back(p->id, p->name, q, p->wholesalePrice, p->cost);
    if (lines.empty()) {
        // Every product of the cart went meanwhile: there is nothing left to order.
        cart_.clear();
        syncCart();
        co_return;
    }
    // Set inside the function passed to goesAhead() and used only after that has returned true.
    std::shared_ptr<const OnlineOrder> order;
    // A refusal leaves the cart as it was.
    if (!goesAhead<SerialError>(
            this, [&] { order = store_.placeOrder(d.name, d.phone, d.address, d.note, std::move(lines)); }))
        co_return;
    // Emptied only after the order exists, and before the closing message, so the screen behind
    // the message already shows an empty cart.
    cart_.clear();
    // Fills in the phone field the next time the sheet opens.
    lastPhone_ = order->phone;
    // myOrders() lists only ids noted here, so orders in the store from elsewhere do not appear
    // there.
    placed_.push_back(order->id);
    syncCart();
    co_await placed(order->number);
}

// Shows the order number and waits for the dialog to close. It needs nothing from the screen after
// the wait, so only the dialog itself is guarded.
QCoro::Task<> CustomerShopScreen::placed(qint64 number) {
    auto* dlg = new KitDialog(this, QStringLiteral("تم استلام طلبك رقم #") + QString::number(number));
    dlg->setObjectName(QStringLiteral("orderPlaced"));
    auto* icon = new QLabel(dlg);
    icon->setPixmap(iconPixmap(Icon::Check, colors::green, 56));
    icon->setAlignment(Qt::AlignCenter);
    dlg->body()->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("هيتم تجهيز الطلب وهيوصلك إشعار بكل تحديث في حالته."), dlg);
    text->setObjectName(QStringLiteral("message"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    dlg->body()->addWidget(text);
    dlg->addYesAction(QStringLiteral("تمام"));
    QPointer<QDialog> guard(dlg);
    co_await runDialog(dlg);
    // The dialog is a child of the screen and may already have gone with it; otherwise it has to
    // be disposed of here.
    if (guard) guard->deleteLater();
}

void CustomerShopScreen::myOrders() {
    auto* sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("myOrdersSheet"));
    // Taken now, in the store's order; the sheet does not follow later changes.
    std::vector<std::shared_ptr<const OnlineOrder>> mine;
    // Walks the store's orders and not placed_, so the cards show the current status and an order
    // no longer in the store is left out.
    for (const auto& o : store_.orders)
        if (std::find(placed_.begin(), placed_.end(), o->id) != placed_.end()) mine.push_back(o);
    if (mine.empty()) {
        auto* none = new EmptyState(Icon::Receipt, QStringLiteral("لا توجد طلبات بعد"), sheet);
        none->setObjectName(QStringLiteral("noOrders"));
        sheet->content()->addWidget(none);
    }
    for (const auto& o : mine) {
        QVBoxLayout* texts = nullptr;
        QFrame* card = makeCard(sheet, &texts, 12);
        card->setObjectName(QStringLiteral("myOrder"));
        auto* row = new QHBoxLayout();
        auto* title = new QLabel(QStringLiteral("طلب #") + QString::number(o->number), card);
        title->setObjectName(QStringLiteral("title"));
        title->setFont(appFont(14, QFont::Bold));
        auto* sub =
            new QLabel(isolateLtrRuns(fmtDate(o->date) + QStringLiteral("  •  ") + money(o->total())), card);
        sub->setObjectName(QStringLiteral("subtitle"));
        setTone(sub, "grey");
        auto* col = new QVBoxLayout();
        col->addWidget(title);
        col->addWidget(sub);
        row->addLayout(col, 1);
        auto* pill = new Pill(o->statusLabel(), orderStatusColor(o->status), card);
        pill->setObjectName(QStringLiteral("status"));
        row->addWidget(pill, 0, Qt::AlignVCenter);
        texts->addLayout(row);
        sheet->content()->addWidget(card);
    }
    // Opened without waiting for an answer, since the list only informs and nothing follows from
    // closing it.
    sheet->open();
}

}  // namespace zv
