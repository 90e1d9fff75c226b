/*
 * Builds a purchase invoice in memory and hands it to the store only in save(). The state is
 * supplier_ and lines_; the combo box, line cards and total are redrawn from them by
 * syncSuppliers() and syncLines(), so a change to the state is followed by the matching sync.
 * addLine() runs the product picker, then a number dialog, then appendLine(), and hands serialized
 * products to addSerialLine(). Both are coroutines that the screen may not outlive, so they check
 * a QPointer after their waits before touching members. A store change to parties or products
 * redraws everything through refresh().
 */
#include "screens/stock/purchase_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <unordered_set>

#include "data/app_store.h"
#include "data/store_errors.h"
#include "screens/common/device_dialogs.h"
#include "screens/counter/invoices_screen.h"
#include "screens/stock/product_form_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// A dialog titled with the product's name holding number fields; gives their texts, or nothing
// when cancelled.
QCoro::Task<std::optional<QStringList>> askNumbers(QWidget* context, QString title,
                                                   QList<std::pair<QString, QString>> fields, QString yes) {
    auto* dlg = new KitDialog(context, title);
    dlg->setObjectName(QStringLiteral("lineDialog"));
    QList<TextField*> edits;
    // The texts come back in the order of `fields`, and the callers read them by that position.
    for (int i = 0; i < fields.size(); ++i) {
        auto* f = new TextField(fields[i].first, dlg);
        f->setObjectName(QStringLiteral("field_%1").arg(i));
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        f->setText(fields[i].second);
        dlg->body()->addWidget(f);
        edits << f;
    }
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(yes);
    askBeforeLeaving(dlg);
    if (!edits.isEmpty()) edits.front()->setFocus();
    // The dialog can be destroyed while this coroutine waits, and its edits go with it. The guard
    // is null then, and the result stays empty as if cancelled.
    QPointer<QDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    std::optional<QStringList> out;
    if (guard && r == QDialog::Accepted) {
        // An accepted dialog gives one text per field, blank ones included, so callers can tell a
        // blank answer from a cancelled one.
        out.emplace();
        for (auto* e : edits) out->append(e->text());
    }
    // Deletion is left to the event loop, because the wait may resume from inside one of the
    // dialog's own signals.
    if (guard) guard->deleteLater();
    co_return out;
}
}  // namespace

PurchaseScreen::PurchaseScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page = makePageFrame(this, "purchaseScreen", QStringLiteral("فاتورة شراء"),
                                         {.margins = {16, 16, 16, 24}, .spacing = 12});
    QWidget* body = page.body;
    QVBoxLayout* lay = page.column;

    auto* supplierRow = new QHBoxLayout();
    auto* truck = new QLabel(body);
    truck->setPixmap(iconPixmap(Icon::Truck, colors::grey, 22));
    supplierRow->addWidget(truck);
    supplierRow->addWidget(new QLabel(QStringLiteral("المورد *"), body));
    suppliers_ = new QComboBox(body);
    suppliers_->setObjectName(QStringLiteral("supplier"));
    supplierRow->addWidget(suppliers_, 1);
    lay->addLayout(supplierRow);
    // `activated` fires for a choice by the user and not for an index set in code, so
    // syncSuppliers() does not come back here.
    connect(suppliers_, &QComboBox::activated, this,
            [this](int i) { chooseSupplier(ctx_.store.partyById(suppliers_->itemData(i).toString())); });

    lay->addWidget(new SectionTitle(QStringLiteral("الأصناف"), nullptr, body));
    linesBox_ = new QVBoxLayout();
    linesBox_->setSpacing(8);
    QVBoxLayout* noneLay = nullptr;
    auto* none = makeCard(body, &noneLay);
    none->setObjectName(QStringLiteral("noLines"));
    noneLay->addWidget(new QLabel(QStringLiteral("لم تتم إضافة أصناف بعد"), none));
    // This card stays first in linesBox_ for the screen's life. syncLines() only shows or hides
    // it, and takes its parent as the parent of the line cards.
    noLines_ = none;
    linesBox_->addWidget(none);
    lay->addLayout(linesBox_);

    auto* add = new QPushButton(brandIcon(Icon::Add), QStringLiteral("إضافة صنف"), body);
    add->setObjectName(QStringLiteral("addLine"));
    add->setProperty("variant", QStringLiteral("outlined"));
    connect(add, &QPushButton::clicked, this, [this] { addLine(); });
    lay->addWidget(add);

    QVBoxLayout* totalLay = nullptr;
    auto* totalCard = makeCard(body, &totalLay);
    auto* totalRow = new QHBoxLayout();
    auto* totalKey = new QLabel(QStringLiteral("إجمالي الفاتورة"), totalCard);
    totalKey->setFont(appFont(15, QFont::Bold));
    total_ = new QLabel(totalCard);
    total_->setObjectName(QStringLiteral("total"));
    total_->setFont(appFont(16, QFont::ExtraBold));
    totalRow->addWidget(totalKey, 1);
    totalRow->addWidget(total_);
    totalLay->addLayout(totalRow);
    payFull_ = new QCheckBox(QStringLiteral("دفع كامل المبلغ من الخزنة"), totalCard);
    payFull_->setObjectName(QStringLiteral("payFull"));
    payFull_->setChecked(true);
    totalLay->addWidget(payFull_);
    paid_ = new TextField(QStringLiteral("المدفوع (والباقي آجل على حساب المورد)"), totalCard);
    paid_->setObjectName(QStringLiteral("paid"));
    paid_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The box was checked before its signal is connected below, so the handler has not run and the
    // field must be hidden by hand to match.
    paid_->hide();
    totalLay->addWidget(paid_);
    connect(payFull_, &QCheckBox::toggled, paid_, [this](bool on) { paid_->setVisible(!on); });
    lay->addWidget(totalCard);

    auto* saveButton =
        new QPushButton(makeIcon(Icon::Check, Qt::white), QStringLiteral("حفظ فاتورة الشراء"), body);
    saveButton->setObjectName(QStringLiteral("save"));
    saveButton->setStyleSheet(
        QStringLiteral("QPushButton#save { background: %1; color: white; padding: 12px; }")
            .arg(colors::green.name()));
    connect(saveButton, &QPushButton::clicked, this, &PurchaseScreen::save);
    lay->addWidget(saveButton);
    lay->addStretch(1);

    // The suppliers to choose from and the products of the lines.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Party, Product>(); },
        [this] { refresh(); });
    refresh();
    // Entered lines are what counts as unsaved work; a chosen supplier alone does not.
    askBeforeLeaving(this, [this] { return !lines_.empty(); });
}

// Entered lines survive a store change and just get new cards; the supplier survives only while
// the store still lists it.
void PurchaseScreen::refresh() {
    syncSuppliers();
    syncLines();
}

void PurchaseScreen::syncSuppliers() {
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from reaching listeners.
    const QSignalBlocker block(suppliers_);
    suppliers_->clear();
    int at = -1;
    for (const auto& s : ctx_.store.suppliers) {
        // Compared by pointer, not by id: the choice is kept only if the list holds this same
        // object.
        if (s == supplier_) at = suppliers_->count();
        suppliers_->addItem(s->name, s->id);
    }
    // A supplier removed meanwhile (a restore) is no longer a choice.
    if (at < 0) supplier_.reset();
    // A combo box selects its first item by itself when filled. Setting -1 undoes that, so no
    // supplier looks chosen while supplier_ is null.
    suppliers_->setCurrentIndex(at);
}

void PurchaseScreen::chooseSupplier(const std::shared_ptr<const Party>& supplier) {
    // A null party, or one not flagged as a supplier, clears the choice instead of being kept.
    supplier_ = supplier && supplier->supplier ? supplier : nullptr;
    syncSuppliers();
}

double PurchaseScreen::total() const {
    double t = 0;
    // The sum is not rounded: 3 at 12.5 and 2 at 40 give 37.5 + 80 = 117.5. save() allows for the
    // tiny error such sums can carry.
    for (const Line& l : lines_) t += l.qty * l.price;
    return t;
}

void PurchaseScreen::syncLines() {
    // Cards are rebuilt as a whole because each remove button captures its line's index, which
    // goes stale once an earlier line is removed. Deleting a card also takes it out of the layout.
    for (QWidget* w : lineCards_) delete w;
    lineCards_.clear();
    noLines_->setVisible(lines_.empty());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        auto* card = new QFrame(noLines_->parentWidget());
        card->setProperty("card", true);
        card->setObjectName(QStringLiteral("line_%1").arg(i));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 8, 10);
        auto* texts = new QVBoxLayout();
        auto* name = new QLabel(l.name, card);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(appFont(14, QFont::Bold));
        auto* sub =
            new QLabel(qty(l.qty) + QStringLiteral(" × ") + qty(l.price) + QStringLiteral(" ج.م"), card);
        sub->setObjectName(QStringLiteral("subtitle"));
        setTone(sub, "grey");
        texts->addWidget(name);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* amount = new QLabel(qty(l.qty * l.price) + QStringLiteral(" ج.م"), card);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setFont(appFont(15, QFont::ExtraBold));
        row->addWidget(amount);
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setIcon(makeIcon(Icon::Close, colors::error));
        remove->setAutoRaise(true);
        // Queued: the card holding the button is made anew.
        connect(
            remove, &QToolButton::clicked, this, [this, i] { removeLine(int(i)); }, Qt::QueuedConnection);
        row->addWidget(remove);
        linesBox_->addWidget(card);
        lineCards_.push_back(card);
    }
    total_->setText(money(total()));
}

void PurchaseScreen::removeLine(int index) {
    // The index comes from a queued click or an outside caller, so it is checked against the lines
    // as they are now.
    if (index < 0 || index >= int(lines_.size())) return;
    lines_.erase(lines_.begin() + index);
    syncLines();
}

void PurchaseScreen::appendLine(const Product& product, double qty, double price,
                                std::vector<QString> serials) {
    // The entered price fills two arguments of the line in a row, so neither takes the product's
    // stored cost.
    lines_.emplace_back(product.id, product.name, qty, price, price, std::move(serials));
    syncLines();
}

QCoro::Task<> PurchaseScreen::addLine() {
    QPointer<PurchaseScreen> self(this);
    auto product = co_await ProductPickerSheet::choose(this, ctx_.store);
    if (!self || !product) co_return;
    // No quantity is asked for a serialized product; it follows from the number of serials
    // entered.
    if (product->serialized) {
        co_await addSerialLine(product);
        co_return;
    }
    QList<std::pair<QString, QString>> fields;
    fields.append({QString::fromUtf8("الكمية"), QString::fromUtf8("1")});
    fields.append({QString::fromUtf8("سعر الشراء للوحدة"), fieldNumber(product->cost)});
    const QString action = QString::fromUtf8("إضافة");
    const auto texts = co_await askNumbers(this, product->name, fields, action);
    if (!self || !texts) co_return;
    const double q = parseNum(texts->at(0)), price = parseNum(texts->at(1));
    // Written as a negated test so that NaN is refused along with zero and negative quantities. It
    // ends without a message, while a price of 0 is accepted.
    if (!(q > 0)) co_return;
    // A negative unit price would corrupt the averaged cost.
    if (price < 0) {
        toast(this, QStringLiteral("سعر الشراء غير صحيح"), true);
        co_return;
    }
    appendLine(*product, q, price);
}

// The product is taken by value, so the coroutine's own copy of the pointer keeps it alive across
// both dialogs.
QCoro::Task<> PurchaseScreen::addSerialLine(std::shared_ptr<const Product> product) {
    QPointer<PurchaseScreen> self(this);
    QList<std::pair<QString, QString>> fields;
    fields.append({QString::fromUtf8("سعر شراء الجهاز"), fieldNumber(product->cost)});
    const QString action = QString::fromUtf8("التالي: الـIMEI");
    const auto texts = co_await askNumbers(this, product->name, fields, action);
    if (!self || !texts) co_return;
    const double price = parseNum(texts->at(0));
    if (price < 0) {
        toast(this, QStringLiteral("سعر الشراء غير صحيح"), true);
        co_return;
    }
    const std::vector<QString> none;
    auto serials = co_await enterSerialsDialog(this, ctx_.store, *product, none);
    // A cancelled dialog and an empty list both end here, so a serial line has a quantity of at
    // least 1.
    if (!self || !serials || serials->empty()) co_return;
    // Serials are gathered from all lines, whatever their product. One match refuses the whole
    // entry: with A1 and A2 on the invoice, entering A2 and A3 adds nothing and names A2.
    std::unordered_set<QString> onInvoice;
    for (const Line& l : lines_)
        for (const QString& s : l.serials) onInvoice.insert(s);
    for (const QString& s : *serials)
        if (onInvoice.count(s)) {
            toast(this, QStringLiteral("السيريال ") + s + QStringLiteral(" مضاف بالفعل في الفاتورة"), true);
            co_return;
        }
    // Counted before the list is moved into the line; three serials give a quantity of 3.
    const double count = double(serials->size());
    appendLine(*product, count, price, std::move(*serials));
}

void PurchaseScreen::save() {
    if (!supplier_ || lines_.empty()) {
        toast(this, QStringLiteral("اختر المورد وأضف صنف واحد على الأقل"), true);
        return;
    }
    const double sum = total();
    // With the box checked the paid amount is the sum itself, and anything typed in the hidden
    // field is ignored.
    const double paid = payFull_->isChecked() ? sum : parseNum(paid_->text());
    // The margin absorbs binary rounding: lines of 0.1 and 0.7 add up to just under 0.8, and a
    // typed 0.8 must still pass as full payment.
    if (paid < 0 || paid > sum + 1e-9) {
        toast(this, QStringLiteral("المبلغ المدفوع غير صحيح"), true);
        return;
    }
    // Filled inside the callback, so it is read only after goesAhead() reports success. Otherwise
    // the screen stays with its lines and supplier untouched.
    std::shared_ptr<const Invoice> invoice;
    if (!goesAhead<SerialError>(this, [&] { invoice = ctx_.store.savePurchase(lines_, supplier_, paid); }))
        return;
    // The detail takes this screen's place, so going back leaves both.
    if (auto* nav = Navigator::of(this)) {
        nav->popTo(this);
        nav->push(new InvoiceDetailScreen(ctx_, invoice));
    }
}

}  // namespace zv
