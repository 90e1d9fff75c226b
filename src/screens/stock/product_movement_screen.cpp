/*
 * Shows what moved one product's stock: cards for the balance, the sold and bought quantities and
 * the count, above a list of its invoice lines. The product comes in through the constructor, or
 * through pick and setProduct, and refresh then loads its movements into the model and works the
 * figures out from those same rows. The free functions turn an invoice and its line into the
 * title, signed quantity and colour of a row. Store changes that concern the product, the
 * categories or the invoices run refresh again. While product_ is null, a prompt takes the place
 * of the cards and the list.
 */
#include "screens/stock/product_movement_screen.h"

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

#include "screens/stock/product_picker_sheet.h"
#include "ui/card_list.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {}  // namespace

// Sums the signed quantities, so a negative line lowers its side: sale lines of 5 and -2 give sold
// 3, yet count 2, because every line counts as a movement. An empty list leaves all three at 0.
MovementFigures movementFigures(const std::vector<Movement>& movements) {
    MovementFigures f;
    for (const Movement& m : movements) {
        if (m.invoice->isSale())
            f.sold += m.line->qty;
        else
            f.bought += m.line->qty;
    }
    f.count = int(movements.size());
    return f;
}

// A sale takes its quantity out of stock, so its sign is turned round; other invoices keep theirs.
// A sale line of 2 has effect -2 and gives false, one of -2 (goods returned) has effect 2 and
// gives true. A quantity of 0 gives true for both kinds.
bool movementAddsStock(const Invoice& invoice, const Line& line) {
    const double effect = invoice.isSale() ? -line.qty : line.qty;
    return effect >= 0;
}

// The sign shows the direction of the stock, not the sign stored in the line, so the quantity is
// made absolute first. A sale line of -2 reads as plus 2, where the raw value would put two signs
// side by side.
QString movementEffectText(const Invoice& invoice, const Line& line) {
    return (movementAddsStock(invoice, line) ? QStringLiteral("+") : QStringLiteral("\u2212")) +
           qty(std::abs(line.qty));
}

QString movementTitle(const Invoice& invoice) {
    // The whole && chain is the condition of the ?:. A return of an online sale has returnOf set
    // and therefore falls to the type label.
    const QString label = invoice.isSale() && invoice.isOnline() && !invoice.returnOf ? invoice.sourceLabel()
                                                                                      : invoice.typeLabel();
    return label + QStringLiteral(" #") + QString::number(invoice.number);
}

QVariant MovementModel::rowData(const Movement& m, int role) const {
    const Invoice& inv = *m.invoice;
    // The arrow follows the kind of invoice; the effect's colour follows its sign.
    const bool outgoingSale = inv.isSale() && !inv.returnOf;
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole:
            return movementTitle(inv);
        case CardRole::Subtitle:
            return inv.partyName + QStringLiteral("  •  ") + fmtDate(inv.date);
        case CardRole::Trailing:
            return movementEffectText(inv, *m.line);
        case CardRole::TrailingColor:
            return movementAddsStock(inv, *m.line) ? colors::green : colors::error;
        case CardRole::Lead:
            return int(CardLead::Icon);
        case CardRole::LeadIcon:
            return int(outgoingSale ? Icon::ArrowUpRight : Icon::ArrowDownLeft);
        case CardRole::LeadColor:
            // Can differ from TrailingColor: a purchase line of -3 keeps the green incoming arrow
            // while its effect is shown in the error colour.
            return outgoingSale ? colors::error : colors::green;
        default:
            return {};
    }
}

ProductMovementScreen::ProductMovementScreen(AppContext& ctx, std::shared_ptr<const Product> product,
                                             QWidget* parent)
    : QWidget(parent), ctx_(ctx), product_(std::move(product)) {
    QVBoxLayout* col =
        makePageFrame(this, "productMovementScreen", QStringLiteral("حركة منتج"), {.body = PageBody::none})
            .screen;

    auto* top = new QWidget(this);
    auto* topLay = new QVBoxLayout(top);
    topLay->setContentsMargins(14, 14, 14, 4);
    topLay->setSpacing(10);
    pickCard_ = new LinkCard(Icon::Search, Tint::brand(), QString(), QString(), top);
    pickCard_->setObjectName(QStringLiteral("pickCard"));
    // The task pick returns is dropped here; a QCoro task starts at once and runs on without an
    // owner.
    connect(pickCard_, &LinkCard::clicked, this, [this] { pick(); });
    topLay->addWidget(pickCard_);
    col->addWidget(top);

    none_ = new EmptyState(Icon::Chart, QStringLiteral("اختر منتج لعرض كل حركاته من بيع وشراء"), this);
    none_->setObjectName(QStringLiteral("noProduct"));
    col->addWidget(none_, 1);

    details_ = new QWidget(this);
    auto* dl = new QVBoxLayout(details_);
    dl->setContentsMargins(14, 0, 14, 0);
    dl->setSpacing(10);
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    stock_ = new StatCard(QStringLiteral("الرصيد الحالي"), QString(), Icon::Box, Tint::brand(), {}, details_);
    sold_ =
        new StatCard(QStringLiteral("المباع"), QString(), Icon::ArrowUpRight, colors::error, {}, details_);
    bought_ =
        new StatCard(QStringLiteral("المشترى"), QString(), Icon::ArrowDownLeft, colors::green, {}, details_);
    count_ =
        new StatCard(QStringLiteral("عدد الحركات"), QString(), Icon::Chart, colors::purple, {}, details_);
    stock_->setObjectName(QStringLiteral("stockCard"));
    sold_->setObjectName(QStringLiteral("soldCard"));
    bought_->setObjectName(QStringLiteral("boughtCard"));
    count_->setObjectName(QStringLiteral("countCard"));
    grid->addWidget(stock_, 0, 0);
    grid->addWidget(sold_, 0, 1);
    grid->addWidget(bought_, 1, 0);
    grid->addWidget(count_, 1, 1);
    dl->addLayout(grid);
    dl->addWidget(new SectionTitle(QStringLiteral("الحركات"), nullptr, details_));
    QVBoxLayout* noneLay = nullptr;
    auto* noMoves = makeCard(details_, &noneLay);
    noMoves->setObjectName(QStringLiteral("noMovements"));
    noneLay->addWidget(new QLabel(QStringLiteral("لا توجد حركات لهذا المنتج بعد"), noMoves));
    noMovements_ = noMoves;
    dl->addWidget(noMoves);
    col->addWidget(details_);
    model_ = new MovementModel(this);
    list_ = makeCardList(this, model_, 70, QStringLiteral("list"));
    col->addWidget(list_, 1);

    // The product chosen, its category and the invoices it moved in.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            // product_ is read at the time of each change, so a product set later is followed
            // without connecting again. The null test must stay first, since names takes the
            // dereferenced product.
            return (product_ && c.names(*product_)) || c.listMoved<Product>() ||
                   c.touches<ProductCategory, Invoice>();
        },
        [this] { refresh(); });
    // Comes last because refresh uses every card, the model and the list created above.
    refresh();
}

void ProductMovementScreen::setProduct(std::shared_ptr<const Product> product) {
    product_ = std::move(product);
    refresh();
}

QCoro::Task<> ProductMovementScreen::pick() {
    QPointer<ProductMovementScreen> self(this);
    auto product = co_await ProductPickerSheet::choose(this, ctx_.store);
    // The screen may be gone by the time the sheet closes, so self is tested before any member is
    // used. A dismissed sheet gives null and keeps the present product.
    if (self && product) setProduct(product);
}

void ProductMovementScreen::refresh() {
    const AppStore& store = ctx_.store;
    const Product* p = product_.get();
    pickCard_->setTitle(p ? p->name : QStringLiteral("اختر المنتج"));
    pickCard_->setSubtitle(p ? store.categoryName(p->categoryId) + QStringLiteral("  •  ") + p->barcode
                             : QStringLiteral("اضغط للبحث بالاسم أو الباركود"));
    none_->setVisible(!p);
    details_->setVisible(p);
    if (!p) {
        // Empties the model too, so that no rows of an earlier product stay behind the hidden
        // list. The list lies outside details_ and needs its own hide.
        model_->show({});
        list_->hide();
        return;
    }
    model_->show(store.movementsOf(p->id));
    // Read back from the model after show, so the cards and the list rest on the same rows.
    const MovementFigures f = movementFigures(model_->rows());
    // The balance is the product's own total, not bought minus sold from the figures below.
    stock_->setValue(qty(p->totalStock()) + u' ' + p->unit);
    sold_->setValue(qty(f.sold));
    bought_->setValue(qty(f.bought));
    count_->setValue(QString::number(f.count));
    noMovements_->setVisible(f.count == 0);
    list_->setVisible(f.count > 0);
}

}  // namespace zv
