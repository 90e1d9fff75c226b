/*
 * Adds a product or edits an existing one in a single form. A null product_ means a new one, and
 * this decides which fields exist, what they start with and what is written. Three ids, for
 * company, section and category, are the state behind the pickers: choosing at one level clears
 * the levels below, and the boxes are then refilled from the ids. Store changes update the
 * pickers, the serial switch and the margin but leave typed text alone. Saving fills a copy of the
 * product and passes it to the store with the old one, then closes the page.
 */
#include "screens/stock/product_form_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {

namespace {

QLabel* formNote(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors::grey.name()));
    return l;
}

// A row of a switch: title and subtitle at the start, the switch at the end.
ToggleSwitch* switchRow(QVBoxLayout* form, QWidget* parent, const char* name, const QString& title,
                        const QString& subtitle) {
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout();
    auto* t = new QLabel(title, row);
    t->setFont(appFont(14, QFont::Bold));
    texts->addWidget(t);
    // Without a subtitle no label is made, so the row does not keep an empty line.
    if (!subtitle.isEmpty()) texts->addWidget(formNote(subtitle, row));
    lay->addLayout(texts, 1);
    auto* sw = new ToggleSwitch(row);
    sw->setObjectName(QLatin1String(name));
    lay->addWidget(sw);
    form->addWidget(row);
    return sw;
}
}  // namespace

// Text for an input field: the number as qty() writes it, with the grouping commas taken out, so
// "1,250" becomes "1250".
QString fieldNumber(double value) {
    return qty(value).remove(u',');
}

// Drops the first four digits, the ones that change most slowly, and keeps the rest: 1712345678901
// gives "345678901". A number of four digits or fewer gives an empty string.
QString defaultBarcode(qint64 epochMillis) {
    return QString::number(epochMillis).mid(4);
}

ProductFormScreen::ProductFormScreen(AppContext& ctx, std::shared_ptr<const Product> product, QWidget* parent)
    : QWidget(parent), ctx_(ctx), product_(std::move(product)) {
    AppStore& store = ctx_.store;
    const PageFrame page = makePageFrame(
        this, "productFormScreen", isNew() ? QStringLiteral("إضافة منتج") : QStringLiteral("تعديل منتج"),
        {.margins = {16, 16, 16, 24}, .spacing = 12});
    TopBar* bar = page.bar;
    // Deleting a product is for managers only.
    if (!isNew() && store.isAdmin()) {
        auto* del = bar->addAction(Icon::Delete, QStringLiteral("حذف"));
        del->setObjectName(QStringLiteral("delete"));
        connect(del, &QToolButton::clicked, this, [this] { remove(); });
    }
    auto* saveAction = bar->addAction(Icon::Check, QStringLiteral("حفظ"));
    saveAction->setObjectName(QStringLiteral("saveAction"));
    connect(saveAction, &QToolButton::clicked, this, [this] { save(); });
    QWidget* body = page.body;
    QVBoxLayout* form = page.column;

    // Makes a field without placing it; the caller adds it to the form or to a row. The number
    // hint only guides an on-screen keyboard and does not restrict what is typed, so numeric
    // fields are read through parseNum().
    auto field = [&](const char* name, const QString& label, bool number) {
        auto* f = new TextField(label, body);
        f->setObjectName(QLatin1String(name));
        if (number) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(f, &QLineEdit::textChanged, this, &ProductFormScreen::syncMargin);
        return f;
    };
    auto pair = [&](QWidget* a, QWidget* b, QWidget* c = nullptr) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        if (c) row->addWidget(c, 1);
        form->addLayout(row);
    };

    name_ = field("name", QStringLiteral("اسم المنتج *"), false);
    name_->setLeadingIcon(Icon::Tag);
    form->addWidget(name_);
    // Typing starts in the name whenever the form is shown.
    setFocusProxy(name_);
    description_ = field("description", QStringLiteral("الوصف"), false);
    form->addWidget(description_);

    // Builds a label, a box and a "+" button, and returns the last two through pointers. The
    // company's button can stay a local because it is always enabled; the other two are members,
    // since syncPickers() switches them on and off.
    auto picker = [&](const char* name, const QString& label, QComboBox** box, QToolButton** add) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        auto* lab = new QLabel(label, body);
        lab->setMinimumWidth(56);
        row->addWidget(lab);
        *box = new QComboBox(body);
        (*box)->setObjectName(QLatin1String(name));
        row->addWidget(*box, 1);
        *add = new QToolButton(body);
        (*add)->setObjectName(QStringLiteral("add_") + QLatin1String(name));
        (*add)->setText(QStringLiteral("+"));
        (*add)->setToolTip(QStringLiteral("إضافة ") + label);
        (*add)->setProperty("variant", QStringLiteral("tonal"));
        (*add)->setFixedSize(40, 40);
        row->addWidget(*add);
        form->addLayout(row);
    };
    QToolButton* addCompanyButton = nullptr;
    picker("company", QStringLiteral("الشركة"), &companyBox_, &addCompanyButton);
    picker("section", QStringLiteral("القسم"), &sectionBox_, &addSection_);
    picker("category", QStringLiteral("التصنيف"), &categoryBox_, &addCategory_);
    connect(addCompanyButton, &QToolButton::clicked, this, [this] { addCompany(); });
    connect(addSection_, &QToolButton::clicked, this, [this] { addSection(); });
    connect(addCategory_, &QToolButton::clicked, this, [this] { addCategory(); });
    // activated comes only from the user's choice, not from an index set in code, so refilling the
    // boxes cannot clear the lower levels. The item's data carries the id, which means that two
    // entries may share a name.
    connect(companyBox_, &QComboBox::activated, this,
            [this](int i) { chooseCompany(companyBox_->itemData(i).toString()); });
    connect(sectionBox_, &QComboBox::activated, this,
            [this](int i) { chooseSection(sectionBox_->itemData(i).toString()); });
    connect(categoryBox_, &QComboBox::activated, this,
            [this](int i) { chooseCategory(categoryBox_->itemData(i).toString()); });

    form->addWidget(new SectionTitle(QStringLiteral("أسعار البيع"), nullptr, body));
    price1_ = field("price1", QStringLiteral("سعر أول *"), true);
    price2_ = field("price2", QStringLiteral("سعر ثاني"), true);
    price3_ = field("price3", QStringLiteral("سعر ثالث"), true);
    pair(price1_, price2_, price3_);
    form->addWidget(
        formNote(QStringLiteral("«آخر سعر للفاتورة» يُحسب تلقائياً لكل عميل من سجل مبيعاته."), body));

    // Cost and opening quantity are entered only for a new product. An existing one gets a stock
    // card in their place, so code that reads these two fields must first check which case it is
    // in.
    if (isNew()) {
        cost_ = field("cost", QStringLiteral("سعر الشراء - التكلفة"), true);
        opening_ = field("openingQty", QStringLiteral("الكمية الافتتاحية"), true);
        pair(cost_, opening_);
    } else {
        const Product& p = *product_;
        QVBoxLayout* lay = nullptr;
        stockCard_ = makeCard(body, &lay);
        stockCard_->setObjectName(QStringLiteral("stockCard"));
        // The cost is for managers; other users get the card with its quantities alone.
        if (store.isAdmin()) {
            auto* avg =
                new RowKV(QStringLiteral("متوسط التكلفة المرجح"), money(p.cost), true, {}, stockCard_);
            avg->setObjectName(QStringLiteral("averageCost"));
            lay->addWidget(avg);
            lay->addWidget(formNote(QStringLiteral("بيتحدّث تلقائياً مع كل فاتورة شراء"), stockCard_));
            auto* line = new QWidget(stockCard_);
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(colors::border.name()));
            lay->addWidget(line);
        }
        for (const QString& id : store.storeIds()) {
            const double q = p.qtyIn(id);
            // A store without stock gets no row, except the main one, which is listed even at 0.
            // With 0 in the main store and 0 and 4 in two others, two rows appear.
            if (q == 0 && id != QLatin1String(AppStore::kMainStore)) continue;
            auto* row =
                new RowKV(store.storeName(id), formatNumber(q) + u' ' + p.unit, false, {}, stockCard_);
            row->setObjectName(QStringLiteral("store_") + id);
            lay->addWidget(row);
        }
        auto* total = new RowKV(QStringLiteral("إجمالي الكمية"), qty(p.totalStock()) + u' ' + p.unit, true,
                                {}, stockCard_);
        total->setObjectName(QStringLiteral("totalStock"));
        lay->addWidget(total);
        form->addWidget(stockCard_);
    }

    unit_ = field("unit", QStringLiteral("الوحدة"), false);
    minStock_ = field("minStock", QStringLiteral("حد التنبيه"), true);
    pair(unit_, minStock_);
    barcode_ = field("barcode", QStringLiteral("الباركود"), false);
    barcode_->setLeadingIcon(Icon::Scanner);
    form->addWidget(barcode_);

    margin_ = new Pill(QString(), colors::green, body);
    margin_->setObjectName(QStringLiteral("margin"));
    form->addWidget(margin_, 0, Qt::AlignLeading);

    serialized_ = switchRow(form, body, "serialized", QStringLiteral("جهاز بسيريال (IMEI)"),
                            QStringLiteral("كل قطعة بتتسجل برقمها وقت الشراء والبيع"));
    online_ = switchRow(form, body, "online", QStringLiteral("يظهر في المتجر الأونلاين"), QString());
    // Serialised units come in through a purchase with their IMEIs, never as an opening quantity.
    connect(serialized_, &QAbstractButton::toggled, this, [this](bool on) {
        // The field exists only for a new product, hence the test. Hiding it keeps its text, so
        // save() does not take a hidden quantity into account.
        if (opening_) opening_->setVisible(!on);
    });

    auto* saveButton = new QPushButton(makeIcon(Icon::Check, Qt::white), QStringLiteral("حفظ المنتج"), body);
    saveButton->setObjectName(QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    form->addWidget(saveButton);
    form->addStretch(1);

    // Setting a text runs syncMargin() at once, and that reads the first price, the cost and the
    // margin pill. The starting values can therefore be set only after all of these widgets exist.
    if (isNew()) {
        unit_->setText(QStringLiteral("كرتونة"));
        minStock_->setText(QStringLiteral("5"));
        online_->setChecked(true);
    } else {
        const Product& p = *product_;
        name_->setText(p.name);
        description_->setText(p.description);
        price1_->setText(fieldNumber(p.price));
        price2_->setText(fieldNumber(p.wholesalePrice));
        price3_->setText(fieldNumber(p.price3));
        unit_->setText(p.unit);
        minStock_->setText(fieldNumber(p.minStock));
        barcode_->setText(p.barcode);
        serialized_->setChecked(p.serialized);
        online_->setChecked(p.online);
        // The product names only its category; the company and the section are worked out from it.
        // If a lookup finds nothing, that id stays empty and its picker has no selection.
        if (auto c = store.companyOfCategory(p.categoryId)) company_ = c->id;
        if (auto s = store.sectionOfCategory(p.categoryId)) section_ = s->id;
        category_ = p.categoryId;
    }
    // The pickers, the switch locked by the devices and the margin where costs are shown.
    followStore(
        this, store,
        [](const StoreChange& c) {
            return c.settings() || c.touches<Company, Section, ProductCategory, Device, Cashier>();
        },
        [this] { refresh(); });
    // Fills the pickers and sets the lock and the margin for the first time, so it has to follow
    // the ids set above.
    refresh();
    // Enter in any field saves, as the save button does.
    for (auto* f : body->findChildren<TextField*>())
        connect(f, &QLineEdit::returnPressed, this, [this] { save(); });
    askBeforeLeaving(this);
}

void ProductFormScreen::refresh() {
    AppStore& store = ctx_.store;
    // The switch is locked once any device record of the shop names the product.
    bool locked = false;
    if (product_)
        for (const auto& d : store.devices)
            if (d->productId == product_->id) {
                locked = true;
                break;
            }
    // For a new product the search is skipped and the switch stays free, as no device can name it
    // yet.
    serialized_->setEnabled(!locked);
    syncPickers();
    syncMargin();
}

// Data flows one way here, from the three ids to the boxes. Code that changes an id has to call
// this afterwards, or the boxes keep showing the old choice.
void ProductFormScreen::syncPickers() {
    AppStore& store = ctx_.store;
    auto fill = [](QComboBox* box, const std::vector<std::pair<QString, QString>>& entries,
                   const QString& chosen) {
        // clear() and addItem() move the current index by themselves; the box's signals stay
        // blocked until the lambda returns, so these steps are not reported as changes.
        const QSignalBlocker block(box);
        box->clear();
        int at = -1;
        for (const auto& [id, name] : entries) {
            // count() is read before the item goes in, so it is that item's own index: ids a, b
            // and c with b chosen give 1. Without a match the index becomes -1, which undoes the
            // selection of the first entry that addItem() makes in an empty box.
            if (id == chosen) at = box->count();
            box->addItem(name, id);
        }
        box->setCurrentIndex(at);
    };
    std::vector<std::pair<QString, QString>> companies, sections, categories;
    for (const auto& c : store.companies) companies.emplace_back(c->id, c->name);
    // Without a company the list of sections stays empty and its "+" is disabled below; categories
    // depend on the section in the same way. A new entry thus has a parent to go under.
    if (!company_.isEmpty())
        for (const auto& s : store.sectionsOf(company_)) sections.emplace_back(s->id, s->name);
    if (!section_.isEmpty())
        for (const auto& c : store.categoriesOfSection(section_)) categories.emplace_back(c->id, c->name);
    fill(companyBox_, companies, company_);
    fill(sectionBox_, sections, section_);
    fill(categoryBox_, categories, category_);
    addSection_->setEnabled(!company_.isEmpty());
    addCategory_->setEnabled(!section_.isEmpty());
}

// Runs on each edit of a text field and on each refresh. The pill needs the showCost setting, a
// manager and a first price above 0; otherwise it is hidden and its old text is left as it was.
void ProductFormScreen::syncMargin() {
    const AppStore& store = ctx_.store;
    const double price = parseNum(price1_->text());
    const bool shown = store.settings.showCost && store.isAdmin() && price > 0;
    margin_->setVisible(shown);
    if (!shown) return;
    // An existing product has no cost field, so its stored cost is used; a new one is measured
    // against the cost typed so far.
    const double cost = product_ ? product_->cost : parseNum(cost_->text());
    // A price of 120 with a cost of 100 gives 20 in green, and with a cost of 130 it gives -10 in
    // the error colour. Selling exactly at cost counts as green.
    const double m = price - cost;
    margin_->setText(QStringLiteral("هامش الربح على السعر الأول: ") + money(m) + QStringLiteral(" للوحدة"));
    margin_->setColor(m >= 0 ? colors::green : colors::error);
}

// The old section and category belong to another company, so keeping them would let save() store a
// category that the pickers do not show. Picking the same company again clears them too.
void ProductFormScreen::chooseCompany(const QString& id) {
    company_ = id;
    section_.clear();
    category_.clear();
    syncPickers();
}

void ProductFormScreen::chooseSection(const QString& id) {
    section_ = id;
    category_.clear();
    syncPickers();
}

void ProductFormScreen::chooseCategory(const QString& id) {
    category_ = id;
    syncPickers();
}

// Creates the company and selects it, which empties the two lower pickers. self guards the members
// after the wait, because the form can be closed while the dialog is open.
QCoro::Task<> ProductFormScreen::addCompany() {
    QPointer<ProductFormScreen> self(this);
    const QString title = QStringLiteral("شركة جديدة");
    const QString label = QStringLiteral("الاسم");
    const auto name = co_await askText(this, title, label);
    if (!self || !name || name->isEmpty()) co_return;
    auto company = ctx_.store.addCompany(*name);
    chooseCompany(company->id);
}

QCoro::Task<> ProductFormScreen::addSection() {
    if (company_.isEmpty()) co_return;
    QPointer<ProductFormScreen> self(this);
    const QString title = QStringLiteral("قسم جديد");
    const QString label = QStringLiteral("الاسم");
    const auto name = co_await askText(this, title, label);
    // company_ is a member and can change during the wait, so it is tested again. The section goes
    // under the company selected at this moment, not the one selected when the dialog opened.
    if (!self || !name || name->isEmpty() || company_.isEmpty()) co_return;
    auto section = ctx_.store.addSection(company_, *name);
    chooseSection(section->id);
}

// Works like addSection, one level down, with the same second test after the wait. Choosing the
// new category completes the set of ids that save() asks for.
QCoro::Task<> ProductFormScreen::addCategory() {
    if (section_.isEmpty()) co_return;
    QPointer<ProductFormScreen> self(this);
    const QString title = QStringLiteral("تصنيف جديد");
    const QString label = QStringLiteral("الاسم");
    const auto name = co_await askText(this, title, label);
    if (!self || !name || name->isEmpty() || section_.isEmpty()) co_return;
    auto category = ctx_.store.addCategory(section_, *name);
    chooseCategory(category->id);
}

// Returns false, with a message and the form left open, when the name, the first price or the
// category is missing. True means that the product was handed to the store and the page was told
// to close.
bool ProductFormScreen::save() {
    AppStore& store = ctx_.store;
    const double price1 = parseNum(price1_->text());
    // Written as !(price1 > 0), the test rejects zero, negative numbers and NaN alike. Checking
    // the category is enough for the pickers, where it can be chosen only after a company and a
    // section.
    if (name_->text().trimmed().isEmpty() || !(price1 > 0) || category_.isEmpty()) {
        toast(this, QStringLiteral("اكتب اسم المنتج وسعر أول واختر الشركة والقسم والتصنيف"), true);
        return false;
    }
    // The form fills a copy: the store puts it in place in one step.
    Product p = product_ ? *product_ : Product{};
    // Only a new product gets an id; an edit keeps the one it was copied with. The barcode set
    // here is a default that a typed one replaces further down.
    if (!product_) {
        p.id = store.newId();
        p.barcode = defaultBarcode(store.clock().now().toEpochMillis());
    }
    p.name = name_->text().trimmed();
    p.description = description_->text().trimmed();
    // A blank field leaves the barcode already in the copy: the generated one for a new product,
    // the stored one for an edit.
    if (!barcode_->text().trimmed().isEmpty()) p.barcode = barcode_->text().trimmed();
    p.categoryId = category_;
    p.unit = unit_->text().trimmed().isEmpty() ? QStringLiteral("كرتونة") : unit_->text().trimmed();
    p.price = price1;
    const double price2 = parseNum(price2_->text()), price3 = parseNum(price3_->text());
    // A second or third price that is not above 0 falls back to the first: 100, 0 and 90 are saved
    // as 100, 100 and 90.
    p.wholesalePrice = price2 > 0 ? price2 : price1;
    p.price3 = price3 > 0 ? price3 : price1;
    p.minStock = parseNum(minStock_->text());
    p.online = online_->isChecked();
    p.serialized = serialized_->isChecked();
    // An edit does not write cost or stock, so both keep the values copied from product_. A new
    // serialised product starts at 0 even if a quantity was typed before the switch was turned on.
    if (!product_) {
        p.cost = parseNum(cost_->text());
        p.stock = p.serialized ? 0 : parseNum(opening_->text());
    }
    store.saveProduct(product_, p);
    // Taken before the page is popped, because the message has to appear on a window that outlasts
    // this form.
    QWidget* window = this->window();
    if (auto* nav = Navigator::of(this)) nav->popTo(this);
    toast(window, QStringLiteral("تم حفظ المنتج"));
    return true;
}

// Checks for a manager again at the click, since the button was added according to who was signed
// in when the form was built. Nothing is deleted unless the user confirms and the form still
// exists after the wait.
QCoro::Task<> ProductFormScreen::remove() {
    if (!product_ || !ctx_.store.isAdmin()) co_return;
    QPointer<ProductFormScreen> self(this);
    const QString title = QStringLiteral("حذف المنتج");
    const QString question = QStringLiteral("هل تريد حذف ") + product_->name + QStringLiteral("؟");
    const bool yes = co_await confirm(this, title, question);
    if (!self || !yes) co_return;
    ctx_.store.deleteProduct(product_);
    if (auto* nav = Navigator::of(this)) nav->popTo(this);
}

}  // namespace zv
