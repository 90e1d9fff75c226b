/*
 * Lists the shop's products behind a company filter and a text search, lets the user choose which
 * of them go online, and starts the run that links the chosen ones. The choice lives in TovrixSync
 * and not in the widgets: clicks call setSelected, and refresh() fills the model, the chips, the
 * box and the button again from the store and the engine. It runs on typing, on a picked chip, on
 * matching store commits and on the engine's changed signal. link() can outlast the screen, so
 * after its await it checks that the screen still exists.
 */
#include "screens/online/tovrix_products_screen.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"
#include "screens/common/page_kit.h"
#include "ui/card_list.h"
#include "ui/chips.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/page_frame.h"
#include "ui/spinner.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

// ---- TovrixProductsModel ----

TovrixProductsModel::TovrixProductsModel(AppStore& store, TovrixSync& sync, QObject* parent)
    : RowListModel(parent), store_(store), sync_(sync) {
    refresh();
}

// A link wins over the choice: a product that is both linked and chosen reads as linked, and the
// waiting text needs a chosen product without a link. With neither, the line keeps its three parts
// of price, stock and barcode.
QString TovrixProductsModel::line(const Product& p) const {
    QStringList parts{
        money(p.price), QStringLiteral("رصيد ") + QString::number(TovrixSync::wholeStock(p)),
        p.barcode.isEmpty() ? QStringLiteral("بدون باركود") : QStringLiteral("SKU ") + p.barcode};
    if (const TovrixLink* link = sync_.links.find(p.id))
        parts << (link->matched ? QStringLiteral("مربوط بمنتج موجود") : QStringLiteral("مربوط"));
    else if (sync_.selected.contains(p.id))
        parts << QStringLiteral("مستني الربط");
    return parts.join(QStringLiteral("  •  "));
}

// The icon and the switch show two separate states. A chosen product keeps the grey cloud with its
// switch on until it has a link, and a linked one can have its switch off.
QVariant TovrixProductsModel::rowData(const std::shared_ptr<const Product>& product, int role) const {
    const Product& p = *product;
    const bool linked = sync_.isLinked(p.id);
    switch (role) {
        case Qt::DisplayRole:
        case CardRole::Title:
            return p.name;
        case CardRole::Subtitle:
            return line(p);
        case CardRole::Lead:
            return int(CardLead::Icon);
        case CardRole::LeadIcon:
            return int(linked ? Icon::CloudCheck : Icon::Cloud);
        case CardRole::LeadColor:
            return linked ? colors::blue : colors::lightGrey;
        case CardRole::Switch:
            return sync_.selected.contains(p.id);
    }
    // An invalid QVariant tells the view that there is nothing for this role.
    return {};
}

// Both values are taken together so that the list is built once. The screen also calls this with
// unchanged values, because the products behind them may have changed.
void TovrixProductsModel::setFilter(const QString& companyId, const QString& search) {
    companyId_ = companyId;
    search_ = search;
    refresh();
}

// The company's ids go into a set first, so each product costs one lookup. The test is on
// companyId_ and not on the set: a company without products gives an empty list, not the whole
// store.
void TovrixProductsModel::refresh() {
    QSet<QString> ofCompany;
    if (!companyId_.isEmpty())
        for (const auto& p : store_.productsOfCompany(companyId_)) ofCompany.insert(p->id);
    std::vector<std::shared_ptr<const Product>> shown;
    for (const auto& p : store_.products) {
        if (!companyId_.isEmpty() && !ofCompany.contains(p->id)) continue;
        // A match in either field is enough: "62" keeps a product with 62 anywhere in its name or
        // its barcode.
        if (!search_.isEmpty() && !p->name.contains(search_) && !p->barcode.contains(search_)) continue;
        shown.push_back(p);
    }
    show(std::move(shown));
}

// ---- TovrixProductsScreen ----

TovrixProductsScreen::TovrixProductsScreen(AppContext& ctx, TovrixSync& sync, QWidget* parent)
    : QWidget(parent), ctx_(ctx), sync_(sync) {
    const PageFrame page = makePageFrame(this, "tovrixProductsScreen", QStringLiteral("ربط المنتجات"),
                                         {.body = PageBody::fixed});
    QWidget* body = page.body;
    QVBoxLayout* col = page.column;

    col->addWidget(
        makeNote(QStringLiteral("اللي بالباركود بيتربط بالمنتج اللي بنفس الـSKU لو موجود أونلاين (من غير "
                                "تكرار)، والباقي بيترفع جديد."),
                 body));

    search_ = new QLineEdit(body);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الباركود"));
    search_->addAction(makeIcon(Icon::Search, colors::grey), QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    col->addWidget(search_);

    col->addWidget(chipRow(body, &chipsRow_));

    all_ = new QCheckBox(body);
    all_->setObjectName(QStringLiteral("chooseAll"));
    all_->setFont(appFont(14, QFont::Bold));
    // A click chooses or unchooses the shown products; the box then shows what the engine holds.
    connect(all_, &QCheckBox::clicked, this, [this](bool on) { chooseAll(on); });
    col->addWidget(all_);
    col->addWidget(makeDivider(body));

    model_ = new TovrixProductsModel(ctx_.store, sync_, this);
    pages_ = new QStackedWidget(body);
    list_ = makeCardList(pages_, model_, 76, QStringLiteral("products"));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { toggle(i.row()); });
    pages_->addWidget(list_);
    empty_ = new EmptyState(Icon::Box, QStringLiteral("لا توجد منتجات"), pages_);
    empty_->setObjectName(QStringLiteral("empty"));
    pages_->addWidget(empty_);
    // The stretch gives the list all the spare height and keeps the link button below it.
    col->addWidget(pages_, 1);

    link_ = new QPushButton(makeIcon(Icon::CloudUpload, Qt::white, 20), QString(), body);
    link_->setObjectName(QStringLiteral("link"));
    link_->setAutoDefault(false);
    link_->setMinimumHeight(48);
    link_->setStyleSheet(QStringLiteral("QPushButton#link { background: %1; color: white; }"
                                        "QPushButton#link:disabled { background: %2; }")
                             .arg(colors::blue.name(), colors::blue.lighter(160).name()));
    spinner_ = new ButtonSpinner(link_);
    connect(link_, &QPushButton::clicked, this, [this] { link(); });
    col->addWidget(link_);

    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Company, ProductCategory, Product>(); },
        [this] { refresh(); });
    connect(&sync_, &TovrixSync::changed, this, &TovrixProductsScreen::refresh);
    // This comes last because refresh() writes to the widgets and the model made above.
    refresh();
}

// Counts over the whole choice, whatever the filter shows. With 5 chosen, 2 of them linked and 1
// other no longer in the store, it gives 2.
int TovrixProductsScreen::waiting() const {
    int n = 0;
    for (const QString& id : sync_.selected.ids())
        if (!sync_.links.contains(id) && ctx_.store.productById(id)) ++n;
    return n;
}

void TovrixProductsScreen::selectCompany(const QString& id) {
    company_ = id;
    refresh();
}

void TovrixProductsScreen::syncChips() {
    // The first chip has an empty id, the same value company_ has when no company is picked.
    std::vector<ChipChoice> choices{{QString(), QStringLiteral("كل الشركات")}};
    for (const auto& c : ctx_.store.companies) choices.push_back({c->id, c->name});
    setChoiceChips(chipsRow_, chips_, choices, company_, QStringLiteral("company_"), this,
                   [this](const QString& id) { selectCompany(id); });
}

void TovrixProductsScreen::refresh() {
    // A company that is gone shows every product again.
    if (!company_.isEmpty() && !ctx_.store.companyById(company_)) company_.clear();
    syncChips();
    // The model is filtered before its rows are read below; the box's state and count describe the
    // new list.
    model_->setFilter(company_, search_->text().trimmed());
    const auto& shown = model_->shown();
    // all_of is true for an empty range, so an empty list is ruled out first and the box stays
    // unticked.
    const bool allChosen = !shown.empty() && std::all_of(shown.begin(), shown.end(), [this](const auto& p) {
        return sync_.selected.contains(p->id);
    });
    all_->setChecked(allChosen);
    all_->setText((allChosen ? QStringLiteral("إلغاء اختيار الكل (") : QStringLiteral("اختيار الكل (")) +
                  QString::number(shown.size()) + u')');
    pages_->setCurrentWidget(shown.empty() ? static_cast<QWidget*>(empty_) : list_);

    const int n = waiting();
    link_->setText(n > 0 ? QStringLiteral("ربط ورفع المختار (") + QString::number(n) + u')'
                         : QStringLiteral("كل المختار مربوط"));
    link_->setEnabled(n > 0 && !sync_.busy);
    spinner_->setRunning(sync_.busy, makeIcon(Icon::CloudUpload, Qt::white, 20));
}

// Acts on the shown products only; the choice of those hidden by the filter is not passed on. The
// ids are gathered before the engine is called, since a changed signal rebuilds the rows being
// walked.
void TovrixProductsScreen::chooseAll(bool on) {
    QStringList ids;
    for (const auto& p : model_->shown()) ids << p->id;
    sync_.setSelected(ids, on);
}

void TovrixProductsScreen::toggle(int row) {
    const auto& shown = model_->shown();
    if (row < 0 || row >= int(shown.size())) return;
    // The id is copied, because a changed signal during setSelected would replace the rows it
    // comes from.
    const QString id = shown[size_t(row)]->id;
    sync_.setSelected({id}, !sync_.selected.contains(id));
}

QCoro::Task<> TovrixProductsScreen::link() {
    // The engine and a guarded pointer are taken before the await; afterwards the screen may be
    // gone and its members with it.
    TovrixSync& sync = sync_;
    QPointer<TovrixProductsScreen> self(this);
    TovrixSync::LinkCounts counts;
    try {
        counts = co_await sync.linkSelected();
    } catch (const TovrixException& e) {
        if (self) showRefusal(self, e);
        co_return;
    }
    if (!self) co_return;
    QString message = QStringLiteral("اتربط ") + QString::number(counts.linked) +
                      QStringLiteral(" بمنتجات موجودة • اترفع ") + QString::number(counts.created) +
                      QStringLiteral(" جديد");
    // The third part appears only when something was skipped: 3 linked, 2 created and 0 skipped
    // give two counts.
    if (counts.skipped > 0)
        message +=
            QStringLiteral(" • ") + QString::number(counts.skipped) + QStringLiteral(" اتخطى (شوف السجل)");
    toast(this, message, counts.skipped > 0);
}

}  // namespace zv
