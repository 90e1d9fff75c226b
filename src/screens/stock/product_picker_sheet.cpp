#include "screens/stock/product_picker_sheet.h"

#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "ui/bottom_sheet.h"
#include "ui/card_list.h"
#include "ui/format.h"
#include "ui/store_follow.h"
#include "ui/theme.h"

namespace zv {

PickerModel::PickerModel(AppStore& store, QObject* parent) : RowListModel(parent), store_(store) {
    setQuery(QString());
    // The rows point into the store's list: follow every change of the products.
    followStore(
        this, store_, [](const StoreChange& c) { return c.touches<Product, Cashier>(); },
        [this] { setQuery(query_); });
}

std::shared_ptr<const Product> PickerModel::productAt(int row) const {
    for (const auto& p : store_.products)
        if (p.get() == rowAt(row)) return p;
    return nullptr;
}

QVariant PickerModel::rowData(const Product* const& product, int role) const {
    const Product& p = *product;
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole:
            return p.name;
        case CardRole::Subtitle: {
            QString t = QStringLiteral("متوفر: ") + qty(p.stock);
            // Costs are shown to managers only, as everywhere else.
            if (store_.isAdmin()) t += QStringLiteral("  •  تكلفة ") + money(p.cost);
            return t;
        }
        default:
            return {};
    }
}

void PickerModel::setQuery(const QString& query) {
    query_ = query.trimmed();
    refillChanged([this](std::vector<const Product*>& shown) {
        if (query_.isEmpty()) {
            shown.reserve(store_.products.size());
            for (const auto& p : store_.products) shown.push_back(p.get());
        } else {
            search_.update(store_);
            search_.matching(query_, shown);
        }
    });
}

ProductPickerSheet::ProductPickerSheet(QWidget* context, AppStore& store) : BottomSheet(context) {
    setObjectName(QStringLiteral("productPicker"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("ابحث عن الصنف"));
    search_->addAction(makeIcon(Icon::Search, colors::grey), QLineEdit::LeadingPosition);
    content()->addWidget(search_);
    model_ = new PickerModel(store, this);
    list_ = makeCardList(this, model_, 66, QStringLiteral("list"));
    setCardListBackdrop(list_, Qt::white);  // the sheet's panel
    content()->addWidget(list_, 1);
    // Four fifths of the window's height, whatever the list holds.
    if (QWidget* w = parentWidget()) list_->setMinimumHeight(std::max(160, int(w->height() * 0.8) - 110));
    connect(search_, &QLineEdit::textChanged, model_, &PickerModel::setQuery);
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& i) { pick(model_->productAt(i.row())); });
    // Enter on a search that leaves one product (a scanned barcode, a unique name) picks it.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (model_->rowCount() == 1) pick(model_->productAt(0));
    });
}

void ProductPickerSheet::pick(const std::shared_ptr<const Product>& product) {
    if (onPick_) onPick_(product);
    finish(1);
}

QCoro::Task<std::shared_ptr<const Product>> ProductPickerSheet::choose(QWidget* context, AppStore& store) {
    auto* sheet = new ProductPickerSheet(context, store);
    // The sheet deletes itself on closing; the choice outlives it here.
    auto chosen = std::make_shared<std::shared_ptr<const Product>>();
    sheet->onPick_ = [chosen](std::shared_ptr<const Product> p) { *chosen = std::move(p); };
    // The search field takes the focus once the sheet is up.
    QMetaObject::invokeMethod(sheet->search_, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    co_await sheet->run();
    co_return *chosen;
}

}  // namespace zv
